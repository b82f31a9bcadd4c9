// The connection page's side of the CV screens: the panel's operations per connection, the
// selected output and its focus counter, the learn guide the panel reports, the back branch
// that cancels a learn, and the calibration page.

#include "screens/connection/connection_page_state.h"

#include "platform/services/platform_services.h"
#include "platform/vesk_error.h"
#include "ui/guide_preference.h"

namespace vesk {

namespace {

inline constexpr int64_t kCvSnackBarMs = 4000;

// The throw happens inside a coroutine, so the error is kept in the returned task and reaches the
// caller at its co_await, just like a failed module call. The co_return is never reached; it makes
// the body a coroutine.
template <typename T> QCoro::Task<T> connectionLost()
{
    throw StateError(QStringLiteral("Connection lost. Please reconnect."));
    co_return T{};
}

} // namespace

// Builds the set of calls for one connection. The lambdas hold QPointers because the panel may
// call them after the view model or the page is gone: the module calls then fail with "Connection
// lost", the queries answer false or nothing, and the page calls do nothing. The module lambdas
// are plain functions that hand on a task, so their captures are needed only during the call
// itself.
CvPanelOperations ConnectionPageState::_cvPanelOperations()
{
    using Assignments = CvPanelOperations::Assignments;
    QPointer<ConnectionViewModel> vm = _viewModel;
    QPointer<ConnectionPageState> page(this);
    CvPanelOperations ops;
    ops.loadAssignments = [vm]() -> QCoro::Task<std::optional<Assignments>> {
        return vm ? vm->getCvAssignments() : connectionLost<std::optional<Assignments>>();
    };
    ops.setAssignment = [vm](int64_t output, CvAssignment assignment,
                             std::optional<CvAssignment> next) -> QCoro::Task<Assignments> {
        return vm ? vm->setCvAssignment(output, std::move(assignment), std::move(next))
                  : connectionLost<Assignments>();
    };
    ops.clearAssignments = [vm]() -> QCoro::Task<Assignments> {
        return vm ? vm->clearCvAssignments() : connectionLost<Assignments>();
    };
    ops.learn = [vm](CvLearnCallbacks callbacks) -> QCoro::Task<std::optional<Assignments>> {
        return vm ? vm->learnCv(std::move(callbacks))
                  : connectionLost<std::optional<Assignments>>();
    };
    ops.applyLearnedGroup = [vm](int64_t output,
                                 Assignments learned) -> QCoro::Task<CvPlacementResult> {
        return vm ? vm->applyLearnedCvGroup(output, std::move(learned))
                  : connectionLost<CvPlacementResult>();
    };
    ops.supportsVoltageRange = [vm] { return vm && vm->voltageRangeSupported(); };
    ops.supportsVoiceAllocation = [vm] { return vm && vm->voiceAllocationSupported(); };
    ops.supportsPolyAftertouchVoices = [vm] { return vm && vm->supportsPolyAftertouchVoices(); };
    // Read once here, unlike the three queries above, which ask the view model at each call. It
    // keeps this answer for as long as these operations are in use.
    ops.supportsCvClock = _viewModel && _viewModel->supportsCvClock();
    // Answers nothing until setZoomedOutputQuery has stored a query.
    ops.zoomedOutput = [page]() -> std::optional<int64_t> {
        return page && page->_zoomedOutput ? page->_zoomedOutput() : std::nullopt;
    };
    ops.requestOverview = [page] {
        if (page) {
            ++page->_cvOverviewRequest;
            emit page->cvOverviewRequested();
        }
    };
    ops.onLearnGuide = [page](CvLearnGuide* guide) {
        if (page) {
            page->setCvLearnGuide(guide);
        }
    };
    // No selection travels as -1, which selectCvOutput turns back into an empty one.
    ops.onSelectOutput = [page](std::optional<int64_t> output) {
        if (page) {
            page->selectCvOutput(output ? static_cast<int>(*output) : -1);
        }
    };
    ops.showSnackBar = [page](QString text) {
        if (page) {
            page->_snackBar.show(text, false, false, kCvSnackBarMs);
        }
    };
    ops.hideGuide =
        GuidePreference::create(QString::fromLatin1(GuidePreference::cvMidiLearnHideGuide),
                                PlatformServices::preferenceStore());
    ops.clock = _viewModel ? _viewModel->clock() : nullptr;
    return ops;
}

// Gives the panel a new link for each connection generation. A reconnect from generation 3 to 4
// replaces the link even if no disconnected state was seen in between, while a repeated call
// within 3 returns early. Without a connection the generation is -1 and there is no link.
void ConnectionPageState::_updateCvPanelLink()
{
    const bool connected = _viewModel && _viewModel->connected();
    const int64_t generation = connected ? _viewModel->connectionGeneration() : -1;
    if (generation == _cvPanelGeneration && (connected == (_cvPanelLink != nullptr))) {
        return;
    }
    // Deleted later, since code of the old link may still be on the call stack.
    if (_cvPanelLink) {
        _cvPanelLink->deleteLater();
    }
    _cvPanelGeneration = generation;
    _cvPanelLink = connected ? new CvPanelLink(_cvPanelOperations(), this) : nullptr;
    if (_cvPanelLink) {
        connect(_viewModel, &ConnectionViewModel::cvAssignmentsChanged, _cvPanelLink,
                &CvPanelLink::assignmentsChanged);
    }
    // Only a lost connection drops the selection; swapping one link for the next keeps it.
    if (!connected) {
        _selectedCvOutput.reset();
        if (_cvCalibration) {
            closeCvCalibration();
        }
    }
    // The guide signal is needed although _cvLearnGuide is untouched: activeCvLearnGuide also
    // depends on the connection and its generation, so its answer may have changed.
    emit cvPanelChanged();
    emit cvSelectionChanged();
    emit cvLearnGuideChanged();
}

int ConnectionPageState::cvEnabledInputs() const
{
    return _viewModel && _viewModel->deviceConfig()
               ? static_cast<int>(_viewModel->deviceConfig()->midiInputs())
               : 0;
}

// A guide counts only under the generation it was reported in. One reported under 3 is treated as
// absent once the view model is at 4, so a learn from an earlier connection can't block or steer
// the page.
CvLearnGuide* ConnectionPageState::activeCvLearnGuide() const
{
    if (!_viewModel || !_viewModel->connected() || !_cvLearnGuide ||
        _cvLearnGeneration != _viewModel->connectionGeneration()) {
        return nullptr;
    }
    return _cvLearnGuide;
}

bool ConnectionPageState::cvLearnWriting() const
{
    CvLearnGuide* guide = activeCvLearnGuide();
    return guide && guide->phase() == CvLearnPhase::applying;
}

QVariantList ConnectionPageState::cvLearnOutputs() const
{
    CvLearnGuide* guide = activeCvLearnGuide();
    if (!guide || guide->phase() == CvLearnPhase::confirm) {
        return {};
    }
    return guide->outputList();
}

// Differs from cvLearnOutputs in answering null instead of an empty list, which lets QML tell "no
// learn past the confirmation" from "a learn with no output chosen yet".
QVariant ConnectionPageState::cvLearnTargets() const
{
    CvLearnGuide* guide = activeCvLearnGuide();
    if (!guide || guide->phase() == CvLearnPhase::confirm) {
        return QVariant::fromValue(nullptr);
    }
    return guide->outputList();
}

// Takes the guide of each learn step, or null when there is none, and stamps it with the current
// generation for activeCvLearnGuide.
void ConnectionPageState::setCvLearnGuide(CvLearnGuide* guide)
{
    // The phase tested is that of the outgoing guide, so this has to run before _cvLearnGuide is
    // overwritten.
    if (!guide && _cvLearnGuide && _cvLearnGuide->phase() != CvLearnPhase::confirm) {
        // The panel brings its selected row back into view.
        ++_cvFocusCount;
        emit cvSelectionChanged();
    }
    _cvLearnGuide = guide;
    _cvLearnGeneration = _viewModel ? _viewModel->connectionGeneration() : -1;
    emit cvLearnGuideChanged();
}

// Any number outside the outputs clears the selection, and choosing the selected output again
// emits nothing.
void ConnectionPageState::selectCvOutput(int output)
{
    const std::optional<int64_t> next =
        output >= 0 && output < cvOutputCount ? std::optional<int64_t>(output) : std::nullopt;
    if (next == _selectedCvOutput) {
        return;
    }
    _selectedCvOutput = next;
    emit cvSelectionChanged();
    if (next) {
        emit focusCvJack(static_cast<int>(*next));
    }
}

// In contrast to selectCvOutput, a number out of range is ignored and an output already selected
// still raises both counters, so asking twice brings it into view twice.
void ConnectionPageState::showCvOutput(int output)
{
    if (output < 0 || output >= cvOutputCount) {
        return;
    }
    _selectedCvOutput = output;
    ++_cvFocusCount;
    ++_scrollRequest;
    emit cvSelectionChanged();
    emit focusCvJack(output);
}

// During a learn a jack can be chosen only in the pick phase; while it prepares, listens or
// writes, the tap is dropped so that the selection doesn't move away from the output being
// learned.
void ConnectionPageState::inspectCvJack(int output)
{
    CvLearnGuide* guide = activeCvLearnGuide();
    if (guide && guide->phase() != CvLearnPhase::pick) {
        return;
    }
    showCvOutput(output);
}

// True whenever a guide is active, which tells the caller that the press was used.
bool ConnectionPageState::cancelCvLearnOnBack()
{
    CvLearnGuide* guide = activeCvLearnGuide();
    if (!guide) {
        return false;
    }
    guide->cancel();
    return true;
}

void ConnectionPageState::setZoomedOutputQuery(std::function<std::optional<int64_t>()> query)
{
    _zoomedOutput = std::move(query);
}

// True also when the page is already open, in which case no second one is made. The page gets a
// share in the session.
bool ConnectionPageState::openCvCalibration()
{
    if (_cvCalibration) {
        return true;
    }
    std::shared_ptr<DeviceSession> session =
        _viewModel && _viewModel->connected() ? _viewModel->session() : nullptr;
    if (!session) {
        return false;
    }
    _cvCalibration = new CvCalibrationPageState(std::move(session), this);
    connect(_cvCalibration, &CvCalibrationPageState::closed, this,
            &ConnectionPageState::closeCvCalibration);
    emit calibrationChanged();
    return true;
}

void ConnectionPageState::closeCvCalibration()
{
    if (!_cvCalibration) {
        return;
    }
    // The page's own signal may be the caller.
    _cvCalibration->deleteLater();
    // Cleared before the signal, so that a slot reading the page finds none and a repeated close
    // returns at the top.
    _cvCalibration = nullptr;
    emit calibrationChanged();
}

} // namespace vesk
