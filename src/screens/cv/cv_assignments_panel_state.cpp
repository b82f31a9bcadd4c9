/*
 * Drives the CV assignments panel: it reads the module's list, shows it as rows, writes or clears
 * outputs and steps through a learn. The module is reached through the link's operations in
 * coroutines that hold the panel by QPointer and check it again after waiting. An outdated read is
 * recognised by _loadGeneration and an outdated learn by _learnToken, while _busy counts the
 * writes under way. Writes go through _runBusy, which takes over the list the module returns or
 * reads again after a failure. The panel doesn't set its own selection: it asks the page, and the
 * answer arrives through setSelectedOutput.
 */
#include "screens/cv/cv_assignments_panel_state.h"

#include "connection/view_models/error_text.h"
#include "platform/async/detached.h"
#include "platform/motion/reduced_motion.h"
#include "platform/services/platform_services.h"
#include "platform/vesk_error.h"
#include "ui/guide_preference.h"

#include <QQmlEngine>
#include <QTimer>
#include <QVariantMap>

namespace vesk {

namespace {

const QString separator = QStringLiteral("  •  ");

// Keeps the low 16 bits and pads to four lower-case digits, so 0x5E reads "005e". The gamepad
// summary calls it for the upper and the lower half of hidExtra.
QString hex4(int64_t value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QChar(u'0'));
}

// The low byte of hidWord is the number shown: a button by its number, an axis by its USB HID
// usage name where listed. 48 reads "X", 54 reads "Axis 54".
QString gamepadControl(const CvAssignment& a)
{
    const int64_t usage = a.hidWord & 0xFF;
    if (a.event == CvEvent::hidButton) {
        return QStringLiteral("Button ") + QString::number(usage);
    }
    switch (usage) {
    case 48:
        return QStringLiteral("X");
    case 49:
        return QStringLiteral("Y");
    case 50:
        return QStringLiteral("Z");
    case 51:
        return QStringLiteral("Rx");
    case 52:
        return QStringLiteral("Ry");
    case 53:
        return QStringLiteral("Rz");
    case 196:
        return QStringLiteral("Accelerator");
    case 197:
        return QStringLiteral("Brake");
    default:
        return QStringLiteral("Axis ") + QString::number(usage);
    }
}

// The ratio is stored around 8: 4 reads "/4" and 12 reads "×4".
QString clockRatioText(int64_t parameter)
{
    const int64_t r = parameter - 8;
    return r < 0 ? QStringLiteral("/") + QString::number(-r)
                 : QStringLiteral("×") + QString::number(r);
}

// Names one input, the first of USB, TRS and BLE that is both assigned and enabled. Inputs 5 (TRS
// and BLE) read "TRS" with mask 7 and "BLE" with mask 1; inputs 4 with mask 1 share no bit and
// read as disabled.
QString inputName(const CvAssignment& a, int64_t enabledInputs)
{
    const int64_t active = a.inputs & enabledInputs;
    for (const auto& [bit, name] :
         {std::pair{2, "USB"}, std::pair{4, "TRS"}, std::pair{1, "BLE"}}) {
        if (active & bit) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("MIDI input disabled");
}

bool inRange(int64_t output)
{
    return output >= 0 && output < cvOutputCount;
}

// This pair of overloads lets _runBusy find the list in either kind of write result. The reference
// is valid only as long as the result it came from.
const CvPanelOperations::Assignments& assignmentsOf(const CvPanelOperations::Assignments& list)
{
    return list;
}

const CvPanelOperations::Assignments& assignmentsOf(const CvPlacementResult& result)
{
    return result.assignments;
}

} // namespace

// Unassigned outputs, gamepad events and poly aftertouch without voice support return early with a
// text of their own. The rest is joined from parts, and a part that doesn't apply is left out:
// controller 74 over USB begins "CC 74  •  USB", and voice 0 or smoothing off adds nothing.
QString assignmentSummary(const CvAssignment& a, int64_t enabledInputs,
                          bool supportsPolyAftertouchVoices)
{
    if (a.event == CvEvent::unassigned) {
        return QStringLiteral("Unassigned");
    }
    if (isGamepadEvent(a.event)) {
        return cvEventLabel(a.event) + QStringLiteral(" · ") + gamepadControl(a) +
               QStringLiteral(" · ") + hex4(a.hidExtra >> 16) + QChar(u':') + hex4(a.hidExtra);
    }
    if (a.event == CvEvent::polyAftertouch && !supportsPolyAftertouchVoices) {
        return QStringLiteral("Poly Aftertouch · Update firmware");
    }
    QStringList parts;
    if (a.event == CvEvent::clock) {
        parts.append(QStringLiteral("Clock · ") + clockRatioText(a.parameter));
    } else if (a.event == CvEvent::controlChange) {
        parts.append(QStringLiteral("CC ") + QString::number(a.parameter));
    } else {
        parts.append(cvEventLabel(a.event));
    }
    // Start, stop and clock follow the sync clock source, so the enabled inputs have no bearing on
    // their text.
    const bool sync =
        a.event == CvEvent::start || a.event == CvEvent::stop || a.event == CvEvent::clock;
    parts.append(sync ? QStringLiteral("Sync clock source") : inputName(a, enabledInputs));
    if (usesMidiChannel(a.event)) {
        parts.append(a.channel == 0 ? QStringLiteral("All channels")
                                    : QStringLiteral("Ch ") + QString::number(a.channel));
    }
    if (a.voice != 0) {
        parts.append(QStringLiteral("Voice ") + QString::number(a.voice) + QStringLiteral(" · ") +
                     cvAllocationLabel(a.allocation));
    }
    if (a.smoothing != CvSmooth::off) {
        parts.append(QStringLiteral("Smooth ") + QString::number(cvSmoothMs(a.smoothing)) +
                     QStringLiteral(" ms"));
    }
    return parts.join(separator);
}

CvAssignmentsPanelState::CvAssignmentsPanelState(QObject* parent)
    : QObject(parent), _clearSweep(static_cast<int>(kCvSweepMs))
{
    connect(&_clearSweep, &AnimationValue::valueChanged, this,
            &CvAssignmentsPanelState::sweepProgressChanged);
    // The row counts as sweeping until the animation ends. The check keeps an end without a
    // sweeping row from rebuilding the rows.
    connect(_clearSweep.animation(), &QAbstractAnimation::finished, this, [this] {
        if (_sweepOutput) {
            _sweepOutput.reset();
            emit changed();
        }
    });
}

CvAssignmentsPanelState::~CvAssignmentsPanelState() = default;

// Swaps the link and drops the old one's notices first, so that a change reported by an earlier
// connection can't start a read. The learn guide flag comes from the link, or is created here when
// the link brings none.
void CvAssignmentsPanelState::setLink(CvPanelLink* link)
{
    if (_link == link) {
        return;
    }
    if (_link) {
        disconnect(_link, nullptr, this, nullptr);
    }
    _link = link;
    if (_link) {
        connect(_link, &CvPanelLink::assignmentsChanged, this,
                &CvAssignmentsPanelState::_assignmentsChanged);
    }
    _hidePreference = link ? link->operations().hideGuide : nullptr;
    if (!_hidePreference) {
        _hidePreference =
            GuidePreference::create(QString::fromLatin1(GuidePreference::cvMidiLearnHideGuide),
                                    PlatformServices::preferenceStore());
    }
    emit linkChanged();
    emit changed();
    // The first read needs both a link and a completed component. They may come in either order,
    // so the later of the two starts it and _started keeps the other from doing so again.
    if (_complete && !_started && _link) {
        _started = true;
        _startLoad();
    }
}

// Until QML has finished setting up the component, setLink only stores the link; a link that came
// early gets its first read here.
void CvAssignmentsPanelState::componentComplete()
{
    _complete = true;
    if (!_started && _link) {
        _started = true;
        _startLoad();
    }
}

void CvAssignmentsPanelState::setEnabledInputs(int mask)
{
    if (_enabledInputs == mask) {
        return;
    }
    _enabledInputs = mask;
    emit changed();
}

// Takes over what the page has decided; a number outside the outputs means no selection. The
// editor key contains the output, so it changes as well.
void CvAssignmentsPanelState::setSelectedOutput(int output)
{
    const std::optional<int64_t> next =
        inRange(output) ? std::optional<int64_t>(output) : std::nullopt;
    if (_selectedOutput == next) {
        return;
    }
    _selectedOutput = next;
    emit changed();
    emit editorKeyChanged();
}

// The request is a counter, so asking for the same output twice still counts as two requests. In
// the pick phase it learns the selected output, outside a learn it scrolls to it, and in other
// phases it does nothing.
void CvAssignmentsPanelState::setSelectionRequest(int request)
{
    if (_lastSelectionRequest == request) {
        return;
    }
    _selectionRequest = request;
    _lastSelectionRequest = request;
    emit selectionRequestChanged();
    // Remembered now so that a learn restarted or moved on before the timer fires isn't taken over
    // by this older request.
    const int64_t token = _learnToken;
    QPointer<CvAssignmentsPanelState> self(this);
    // The page sets the selection and the counter in one turn, and QML may hand them over in
    // either order: read the selection once both have arrived.
    QTimer::singleShot(0, this, [self, token] {
        if (!self || !self->_selectedOutput) {
            return;
        }
        const int64_t selection = *self->_selectedOutput;
        if (self->_phase == CvLearnPhase::pick) {
            if (!self->busy() && self->_learnToken == token) {
                self->learnOutput(selection);
            }
        } else if (!self->_phase) {
            emit self->scrollToSelected();
        }
    });
}

QString CvAssignmentsPanelState::loadErrorText() const
{
    return _loadError ? QStringLiteral("Could not load CV assignments. ") + *_loadError : QString();
}

// Empty as long as no list is held. An output being cleared stays selected but loses its editor
// until the module has answered, which is why editorShown is separate from selected.
QVariantList CvAssignmentsPanelState::rows() const
{
    QVariantList list;
    if (!_rows) {
        return list;
    }
    const bool polyVoices = supportsPolyAftertouchVoices();
    for (int output = 0; output < cvOutputCount; ++output) {
        const CvAssignment& a = (*_rows)[static_cast<size_t>(output)];
        const bool selected = _selectedOutput == output;
        list.append(QVariantMap{
            {QStringLiteral("output"), output},
            {QStringLiteral("title"), QStringLiteral("CV ") + QString::number(output + 1)},
            {QStringLiteral("summary"), assignmentSummary(a, _enabledInputs, polyVoices)},
            {QStringLiteral("event"), static_cast<int>(a.event)},
            {QStringLiteral("assigned"), a.event != CvEvent::unassigned},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("sweeping"), _sweepOutput == output},
            {QStringLiteral("editorShown"), selected && _clearingOutput != output},
        });
    }
    return list;
}

QString CvAssignmentsPanelState::learnText() const
{
    return _phase ? QStringLiteral("Stop Learning") : QStringLiteral("Learn");
}

bool CvAssignmentsPanelState::learnEnabled() const
{
    // A running learn can always be stopped; a new one waits for the current list.
    return loaded() && !busy() && (_phase || !_stale) && _phase != CvLearnPhase::loading &&
           _phase != CvLearnPhase::applying;
}

bool CvAssignmentsPanelState::helpEnabled() const
{
    return loaded() && !_phase && !busy() && !_stale;
}

bool CvAssignmentsPanelState::clearAllEnabled() const
{
    if (!loaded() || busy() || _phase || _stale) {
        return false;
    }
    return std::any_of(_rows->begin(), _rows->end(),
                       [](const CvAssignment& a) { return a.event != CvEvent::unassigned; });
}

bool CvAssignmentsPanelState::rowsTappable() const
{
    return !busy() && !_stale && (!_phase || _phase == CvLearnPhase::pick);
}

// The key joins the output and a generation, for example "2:5". A new generation changes it to
// "2:6" although the output is the same, which marks the open editor's fields as outdated.
QString CvAssignmentsPanelState::editorKey() const
{
    return QStringLiteral("%1:%2").arg(selectedOutput()).arg(_editorGeneration);
}

// A missing link and an operation that was never filled in both read as unsupported, here and in
// the two queries below; calling an empty std::function would throw.
bool CvAssignmentsPanelState::supportsVoltageRange() const
{
    return _link && _ops().supportsVoltageRange && _ops().supportsVoltageRange();
}

bool CvAssignmentsPanelState::supportsVoiceAllocation() const
{
    return _link && _ops().supportsVoiceAllocation && _ops().supportsVoiceAllocation();
}

bool CvAssignmentsPanelState::supportsPolyAftertouchVoices() const
{
    return _link && _ops().supportsPolyAftertouchVoices && _ops().supportsPolyAftertouchVoices();
}

bool CvAssignmentsPanelState::supportsCvClock() const
{
    return _link && _ops().supportsCvClock;
}

CvAssignmentValue CvAssignmentsPanelState::assignmentAt(int output) const
{
    if (!_rows || !inRange(output)) {
        return {};
    }
    return {(*_rows)[static_cast<size_t>(output)]};
}

// Made on first request and kept, so QML gets the same object for an output each time. The write
// callback holds the panel by QPointer and passes its captures by value, so the coroutine works on
// copies of its own.
CvEditorLink* CvAssignmentsPanelState::editorLink(int output)
{
    if (!inRange(output) || !_link) {
        return nullptr;
    }
    auto& link = _editorLinks[static_cast<size_t>(output)];
    if (!link) {
        QPointer<CvAssignmentsPanelState> self(this);
        const int64_t target = output;
        link = std::make_unique<CvEditorLink>(
            [self, target](CvAssignment assignment) {
                return _writeAssignment(self, target, std::move(assignment));
            },
            _ops().clock);
        // Handed to QML without a parent: without this the engine would take it and collect it
        // while the panel still holds it.
        QQmlEngine::setObjectOwnership(link.get(), QQmlEngine::CppOwnership);
    }
    return link.get();
}

// --- Reading ---

void CvAssignmentsPanelState::retryLoad()
{
    // A read still under way is left to answer, so repeated presses don't pile up.
    if (_link && !_loadPending) {
        _startLoad();
    }
}

// An earlier read isn't stopped; raising the generation makes its reply count for nothing. If read
// 2 starts while read 1 is out, reply 1 is dropped and the panel stays pending until reply 2. The
// state is set first because a QCoro task runs at once up to its first suspension.
void CvAssignmentsPanelState::_startLoad()
{
    _loadPending = true;
    _loadError.reset();
    emit changed();
    runDetached(_load(QPointer(this), ++_loadGeneration), QStringLiteral("CV assignments read"));
}

QCoro::Task<void> CvAssignmentsPanelState::_load(QPointer<CvAssignmentsPanelState> self,
                                                 int64_t generation)
{
    std::optional<Assignments> list;
    std::optional<QString> error;
    try {
        list = co_await self->_ops().loadAssignments();
    } catch (const std::exception& e) {
        error = userErrorText(e);
    }
    // A newer read or a finished write has raised the generation, and the pending flag is no
    // longer this read's to clear.
    if (!self || self->_loadGeneration != generation) {
        co_return;
    }
    self->_loadPending = false;
    if (error) {
        self->_loadError = error;
    } else if (!list) {
        self->_unsupported = true;
        self->_rows.reset();
    } else if (list->size() == cvOutputCount) {
        // A write that finished meanwhile already holds the newer list.
        if (self->_busy == 0 || !self->_rows) {
            self->_adopt(std::move(*list));
        }
    } else {
        self->_loadError = QStringLiteral("Invalid value");
    }
    if (self->_stale && self->_loadError) {
        // An outdated list is not shown beside the error.
        self->_rows.reset();
    }
    // Only a list that is held can be outdated. Left set, the flag would go on blocking writes and
    // make the next list count as a change under the editor.
    if (!self->_rows) {
        self->_stale = false;
    }
    emit self->changed();
}

// --- Writing ---

void CvAssignmentsPanelState::_assignmentsChanged()
{
    // During the panel's own write the notice is that write, whose reply is the newer list.
    if (!_started || busy()) {
        return;
    }
    // With a list on show, the flag holds back writes, clearing and new learns until the read has
    // answered. Without one this is simply another read.
    _stale = _rows.has_value();
    _startLoad();
}

// The editor is rebuilt only if the list replaced was outdated, so a user's own write doesn't
// reset the editor they are working in.
void CvAssignmentsPanelState::_adopt(Assignments assignments)
{
    _rows = std::move(assignments);
    if (_stale) {
        _stale = false;
        // The open editor's fields came from the outdated list.
        ++_editorGeneration;
        emit editorKeyChanged();
    }
}

// A list of the wrong length is ignored and the rows stay as they are.
void CvAssignmentsPanelState::_storeAssignments(Assignments assignments)
{
    if (assignments.size() == cvOutputCount) {
        _adopt(std::move(assignments));
        // The write's list is newer than any read still on its way.
        if (_loadPending) {
            // The pending flag has to be cleared here too: the outdated reply returns before it
            // reaches that step, and the panel would stay pending.
            ++_loadGeneration;
            _loadPending = false;
        }
        _loadError.reset();
    }
}

// An error doesn't tell whether the module took the change before it failed, so the list is read
// again.
void CvAssignmentsPanelState::_failedWrite()
{
    _startLoad();
}

// Wraps a write so that the panel is busy while it runs and has settled before the caller learns
// the outcome. The panel must exist on entry, as it is used before the first wait. Writes may
// overlap, since _writeAssignment doesn't check busy(), hence a counter and not a flag.
template <typename T>
QCoro::Task<T> CvAssignmentsPanelState::_runBusy(QPointer<CvAssignmentsPanelState> self,
                                                 QCoro::Task<T> write)
{
    ++self->_busy;
    emit self->changed();
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        result = co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the panel gone only its state is skipped; the result or the error still goes to the
    // caller, which checks self itself.
    if (self) {
        if (failure) {
            self->_failedWrite();
        } else {
            // Stores a copy, because the result is still to be moved out to the caller.
            self->_storeAssignments(assignmentsOf(*result));
        }
        // Lowered only after the list is stored, so that a change notice arriving before then
        // still counts as the panel's own write.
        --self->_busy;
        emit self->changed();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

// Carries out an edit from an output's editor link; errors go back to the editor through the task
// and aren't shown in a snack bar. An edit for an output being cleared is dropped without an
// error, or it could bring back the assignment just removed.
QCoro::Task<void> CvAssignmentsPanelState::_writeAssignment(QPointer<CvAssignmentsPanelState> self,
                                                            int64_t output, CvAssignment assignment)
{
    if (!self || !self->_link || self->_clearingOutput == output) {
        co_return;
    }
    if (self->_stale) {
        throw StateError(QStringLiteral("CV assignments changed on the module. Try again."));
    }
    co_await _runBusy(self,
                      self->_ops().setAssignment(output, std::move(assignment), std::nullopt));
}

void CvAssignmentsPanelState::clearOutput(int output)
{
    if (!inRange(output) || !_link || !_rows || _stale || busy() || _phase) {
        return;
    }
    // Set before the write starts: it hides the row's editor and makes _writeAssignment drop edits
    // the editor still sends.
    _clearingOutput = output;
    emit changed();
    runDetached(_clearOutputBody(QPointer(this), output), QStringLiteral("CV clear"));
}

QCoro::Task<void> CvAssignmentsPanelState::_clearOutputBody(QPointer<CvAssignmentsPanelState> self,
                                                            int64_t output)
{
    try {
        co_await _runBusy(self,
                          self->_ops().setAssignment(output, unassignedCvAssignment, std::nullopt));
        if (!self) {
            co_return;
        }
        if (!ReducedMotion::instance()->reduced()) {
            self->_sweepOutput = output;
            // Back to the start first, so that a sweep still running for another output begins
            // anew for this one.
            self->_clearSweep.jumpTo(0);
            self->_clearSweep.forward();
        }
        if (self->_selectedOutput == output) {
            self->_select(std::nullopt);
        }
    } catch (const std::exception& e) {
        if (self) {
            self->_snack(QStringLiteral("Could not clear CV %1. ").arg(output + 1) +
                         userErrorText(e));
        }
    }
    if (self) {
        // Reached after success and failure alike; otherwise the row's editor would stay hidden.
        self->_clearingOutput.reset();
        emit self->changed();
    }
}

void CvAssignmentsPanelState::clearAllAssignments()
{
    if (!_link || !_rows || _stale || busy() || _phase) {
        return;
    }
    runDetached(_clearAllBody(QPointer(this)), QStringLiteral("CV clear all"));
}

QCoro::Task<void> CvAssignmentsPanelState::_clearAllBody(QPointer<CvAssignmentsPanelState> self)
{
    try {
        co_await _runBusy(self, self->_ops().clearAssignments());
        // The selection goes only after the module has confirmed, so a failed clear leaves the
        // open editor in place.
        if (self && self->_selectedOutput) {
            self->_select(std::nullopt);
        }
    } catch (const std::exception& e) {
        if (self) {
            self->_snack(QStringLiteral("Could not clear all CV assignments. ") + userErrorText(e));
        }
    }
}

// Only asks: _selectedOutput keeps its old value until the page hands the new one to
// setSelectedOutput.
void CvAssignmentsPanelState::_select(std::optional<int64_t> output)
{
    if (_link && _ops().onSelectOutput) {
        _ops().onSelectOutput(output);
    }
}

void CvAssignmentsPanelState::_snack(const QString& text)
{
    if (_link && _ops().showSnackBar) {
        _ops().showSnackBar(text);
    }
}

// Outside a learn a tap toggles the row. In the pick phase it chooses the output to learn, and
// tapping the selected row learns it instead of closing it.
void CvAssignmentsPanelState::tapRow(int output)
{
    if (!inRange(output) || !_rows || !rowsTappable()) {
        return;
    }
    if (!_phase) {
        _select(_selectedOutput == output ? std::nullopt : std::optional<int64_t>(output));
        return;
    }
    if (_selectedOutput != output) {
        _select(output);
    }
    // Gets the output directly, since the selection asked for above may not have come back yet.
    learnOutput(output);
}

// --- Learning ---

void CvAssignmentsPanelState::pressLearn()
{
    if (!learnEnabled()) {
        return;
    }
    if (_phase) {
        cancelLearn();
    } else {
        startLearn(false);
    }
}

// The new token outdates whatever an earlier learn still has running. With showGuideAgain the
// stored "hide the guide" flag is taken back first.
void CvAssignmentsPanelState::startLearn(bool showGuideAgain)
{
    if (!_link || !_rows || _stale || _phase || busy()) {
        return;
    }
    const int64_t token = ++_learnToken;
    _learnOutputs.clear();
    setLearnPhase(CvLearnPhase::loading);
    runDetached(_startLearnBody(QPointer(this), token, showGuideAgain),
                QStringLiteral("CV learn start"));
}

// With the guide shown, the next step is its confirmation. With it hidden, the learn goes straight
// to the selected output, or else the zoomed one, or else asks for a jack: with nothing selected
// and CV 3 zoomed, it learns output 2.
QCoro::Task<void> CvAssignmentsPanelState::_startLearnBody(QPointer<CvAssignmentsPanelState> self,
                                                           int64_t token, bool showGuideAgain)
{
    // A share of its own keeps the preference alive during the wait, even if the panel is
    // destroyed.
    std::shared_ptr<GuidePreference> preference = self->_hidePreference;
    bool hidden = false;
    if (showGuideAgain) {
        co_await preference->markSeen(false);
    } else {
        hidden = co_await preference->readSeen();
    }
    if (!self || self->_learnToken != token) {
        co_return;
    }
    self->_hideGuide = hidden;
    if (!hidden) {
        self->setLearnPhase(CvLearnPhase::confirm);
        co_return;
    }
    std::optional<int64_t> output = self->_selectedOutput;
    if (!output && self->_ops().zoomedOutput) {
        output = self->_ops().zoomedOutput();
    }
    if (!output || !inRange(*output)) {
        self->_chooseJack();
        co_return;
    }
    if (self->_selectedOutput != output) {
        self->_select(output);
    }
    self->learnOutput(*output);
}

// Returns to the choice of a jack, also after a failed attempt, so the learn stays open for
// another try. With the guide hidden there is nowhere to show the detail, so it goes to the snack
// bar and the page is asked for the overview.
void CvAssignmentsPanelState::_chooseJack(std::optional<QString> detail)
{
    _learnOutputs.clear();
    setLearnPhase(CvLearnPhase::pick, detail);
    if (_hideGuide) {
        if (_ops().requestOverview) {
            _ops().requestOverview();
        }
        if (detail) {
            _snack(*detail);
        }
    }
}

// Each attempt gets its own token, which makes an earlier attempt's callbacks do nothing and its
// cancelled query answer true.
void CvAssignmentsPanelState::learnOutput(int64_t output)
{
    if (!inRange(output) || !_link) {
        return;
    }
    const int64_t token = ++_learnToken;
    _learnOutputs = {output};
    setLearnPhase(CvLearnPhase::prepare);
    runDetached(_learnBody(QPointer(this), output, token), QStringLiteral("CV learn"));
}

QCoro::Task<void> CvAssignmentsPanelState::_learnBody(QPointer<CvAssignmentsPanelState> self,
                                                      int64_t output, int64_t token)
{
    // May refer to self by reference because it is used only within this coroutine. The callbacks
    // below are handed away and hold their own copies.
    const auto current = [&self, token] { return self && self->_learnToken == token; };
    CvLearnCallbacks callbacks;
    callbacks.armed = [self, token] {
        if (self && self->_learnToken == token) {
            self->setLearnPhase(CvLearnPhase::listen);
        }
    };
    callbacks.noteStarted = [self, token] {
        if (self && self->_learnToken == token) {
            self->setLearnPhase(CvLearnPhase::listen,
                                QStringLiteral("Release all keys to assign voices."));
        }
    };
    // This is how a cancel reaches the running learn: cancelLearn only raises the token, and the
    // operation finds out by asking here.
    callbacks.cancelled = [self, token] { return !self || self->_learnToken != token; };

    const QString failed = QStringLiteral("Could not complete Learn. ");
    std::optional<Assignments> learned;
    try {
        learned = co_await self->_ops().learn(std::move(callbacks));
    } catch (const std::exception& e) {
        if (current()) {
            self->_chooseJack(failed + userErrorText(e));
        }
        co_return;
    }
    if (!current()) {
        co_return;
    }
    if (!learned || learned->empty()) {
        self->_chooseJack(QStringLiteral("No supported input received."));
        co_return;
    }
    // One learned assignment is written to the chosen output; two or more are placed together by
    // applyLearnedGroup, which reports the outputs it used. A group that begins with a stick is an
    // X/Y pair and changes only the texts.
    const bool group = learned->size() >= 2;
    const bool stickPair = group && learned->front().event == CvEvent::hidStick;
    const CvEvent single = learned->front().event;

    // From here cancelLearn refuses, so the learn can't be dropped in the middle of a write.
    self->setLearnPhase(CvLearnPhase::applying);
    std::vector<int64_t> used;
    try {
        if (group) {
            CvPlacementResult result =
                co_await _runBusy(self, self->_ops().applyLearnedGroup(output, *learned));
            used = std::move(result.outputs);
        } else {
            co_await _runBusy(self,
                              self->_ops().setAssignment(output, learned->front(), std::nullopt));
            used = {output};
        }
    } catch (const std::exception& e) {
        if (current()) {
            self->_chooseJack(failed + userErrorText(e));
        }
        co_return;
    }
    if (!current()) {
        co_return;
    }
    // No outputs used isn't an error: the group found no room. The learn ends here instead of
    // going back to the choice of a jack.
    if (used.empty()) {
        self->_finishLearn();
        self->_snack(stickPair ? QStringLiteral("No free CV OUT for the Y axis.")
                               : QStringLiteral("No free Pitch/Gate pair."));
        co_return;
    }
    // The assignment came from the learn and not from the editor, and _adopt raises the generation
    // only for an outdated list, so an open editor is told here.
    ++self->_editorGeneration;
    emit self->editorKeyChanged();
    self->_learnOutputs = used;
    // A group may be placed elsewhere than on the chosen jack, so the selection follows the first
    // output used.
    if (self->_selectedOutput != used.front()) {
        self->_select(used.front());
    }
    QString detail = stickPair ? cvStickPairDetail(used)
                     : group   ? cvChordDetail(used)
                               : cvSingleDetail(output, single);
    if (self->_hideGuide) {
        self->_finishLearn();
    } else {
        self->setLearnPhase(CvLearnPhase::result, detail, stickPair);
    }
}

// Raising the token is enough to stop the learn: its coroutines find themselves outdated after
// their next wait and return. Refused during a write, whose result still has to be taken over.
void CvAssignmentsPanelState::cancelLearn()
{
    if (busy() || _phase == CvLearnPhase::applying) {
        return;
    }
    ++_learnToken;
    setLearnPhase(std::nullopt);
}

// Takes the preference by value, so it lives in the coroutine until the flag is stored, even if
// the panel goes first.
QCoro::Task<void> CvAssignmentsPanelState::_markHidden(std::shared_ptr<GuidePreference> preference)
{
    co_await preference->markSeen(true);
}

// Makes a new guide for each step instead of changing the old one. Loading has none, and with the
// guide hidden only the applying step has one, which lets the page see that a write is under way.
// The guide is given _learnOutputs as they are now, so callers set them first.
void CvAssignmentsPanelState::setLearnPhase(std::optional<CvLearnPhase> phase,
                                            std::optional<QString> detail, bool stickPair)
{
    _phase = phase;
    emit changed();
    CvLearnGuide* guide = nullptr;
    if (phase && *phase != CvLearnPhase::loading &&
        (!_hideGuide || *phase == CvLearnPhase::applying)) {
        QPointer<CvAssignmentsPanelState> self(this);
        CvLearnGuide::Actions actions;
        switch (*phase) {
        case CvLearnPhase::confirm:
            actions.primary = [self] {
                if (self) {
                    self->_chooseJack();
                }
            };
            break;
        // The result leads on to the ready step with the same detail; the primary action there
        // falls under the default and ends the learn.
        case CvLearnPhase::result:
            actions.primary = [self, detail, stickPair] {
                if (self) {
                    self->setLearnPhase(CvLearnPhase::ready, detail, stickPair);
                }
            };
            break;
        default:
            actions.primary = [self] {
                if (self) {
                    self->_finishLearn();
                }
            };
            break;
        }
        actions.cancel = [self] {
            if (self) {
                self->cancelLearn();
            }
        };
        actions.hide = [self] {
            if (!self) {
                return;
            }
            // Takes effect at once, while the stored flag is written on its own; the learn doesn't
            // wait for it.
            self->_hideGuide = true;
            runDetached(_markHidden(self->_hidePreference), QStringLiteral("CV learn guide flag"));
            self->_finishLearn();
        };
        guide = new CvLearnGuide(*phase, stickPair, std::move(detail), _learnOutputs,
                                 std::move(actions), this);
    }
    CvLearnGuide* old = _guide;
    _guide = guide;
    // The page gets the new guide before the old one is given up, because setCvLearnGuide still
    // reads the old guide's phase.
    if (_link && _ops().onLearnGuide) {
        _ops().onLearnGuide(guide);
    }
    if (old) {
        // Its action may be the one running now.
        old->deleteLater();
    }
}

} // namespace vesk
