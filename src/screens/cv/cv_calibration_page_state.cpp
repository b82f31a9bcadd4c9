/*
 * Walks the user through a calibration run whose progress the module reports: each answer brings
 * the token and step from which later requests are built, and the stage with its texts is derived
 * from them and the saved flag. runPrimary() picks the action for the stage, measure() first
 * checks the typed reading, and both go through _run(), which uses _busy to let one request run at
 * a time. _runBody() awaits the session and stores either the new progress or an error text.
 * Leaving goes through back() or exit(), and _exitBody() cancels a run that was begun but not
 * saved before closed() is emitted.
 */
#include "screens/cv/cv_calibration_page_state.h"

#include "connection/view_models/error_text.h"
#include "core/device_session/device_session.h"
#include "core/protocol/protocol_exception.h"
#include "platform/async/detached.h"

#include <cmath>

namespace vesk {

namespace {

// Indexed by step % 3, so the order here must match the order in which the module expects an
// output's three points.
const char* const levels[] = {"+5 V", "0 V", "−5 V"};

} // namespace

// "−4,987" becomes "-4.987" and gives -4987. Empty text, or text with two separators such as
// "1,234.5", does not parse and gives none.
std::optional<int64_t> parseCalibrationReading(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.replace(QChar(u','), QChar(u'.'));
    cleaned.replace(QChar(0x2212), QChar(u'-'));
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 6.0) {
        return std::nullopt;
    }
    // Rounds rather than truncates, because a product such as 4.987 * 1000 may land just below the
    // whole number.
    return static_cast<int64_t>(std::lround(value * 1000.0));
}

// Rethrows the failure to sort it by type, so the pointer must hold an exception. Codes from the
// module get their own advice, and a failure that is no CommandException is shown as a lost
// connection.
QString calibrationErrorText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CommandException& e) {
        switch (e.code()) {
        case 1:
            return QStringLiteral("Check the jack, meter polarity and reading. If the channel "
                                  "still cannot reach both endpoints, cancel and check the "
                                  "hardware.");
        case 2:
            return QStringLiteral("This firmware does not support DAC8568C calibration.");
        case 3:
            return QStringLiteral("Calibration session ended. Close this screen and start again.");
        case 6:
            return QStringLiteral("The CV output is unavailable. Check the module and reconnect.");
        default:
            return userErrorText(e);
        }
    } catch (...) {
        return QStringLiteral("Could not reach the module. Try again.");
    }
}

CvCalibrationPageState::CvCalibrationPageState(std::shared_ptr<DeviceSession> session,
                                               QObject* parent)
    : QObject(parent), _session(std::move(session))
{}

CvCalibrationPageState::~CvCalibrationPageState() = default;

// The saved flag is tested first, so it wins whatever token and step the last answer left. While
// begin is still running there is no token yet, and the stage stays notBegun.
CvCalibrationPageState::Stage CvCalibrationPageState::stage() const
{
    if (_saved) {
        return Stage::saved;
    }
    if (!_token) {
        return Stage::notBegun;
    }
    return _step < cvCalibrationMaxStep ? Stage::measuring : Stage::allMeasured;
}

QString CvCalibrationPageState::title() const
{
    switch (stage()) {
    case Stage::saved:
        return QStringLiteral("Calibration saved");
    case Stage::notBegun:
        return QStringLiteral("Recalibrate CV outputs?");
    case Stage::measuring:
        // Three steps belong to each output: step 7 gives 7 / 3 + 1 = 3 and 7 % 3 = 1, which reads
        // "CV 3 · 0 V".
        return QStringLiteral("CV %1 · %2")
            .arg(_step / 3 + 1)
            .arg(QString::fromUtf8(levels[_step % 3]));
    case Stage::allMeasured:
        return QStringLiteral("Save calibration?");
    }
    return {};
}

QString CvCalibrationPageState::text() const
{
    switch (stage()) {
    case Stage::saved:
        return QStringLiteral("Calibration for all eight outputs is saved on the module.");
    case Stage::notBegun:
        return QStringLiteral("This module was calibrated at the factory. Are you sure you want "
                              "to recalibrate?");
    case Stage::measuring:
        return QStringLiteral("Measure CV %1 at the output jack and enter the reading in volts.")
            .arg(_step / 3 + 1);
    case Stage::allMeasured:
        return QStringLiteral("All eight outputs have been measured. Save the new calibration to "
                              "the module.");
    }
    return {};
}

QString CvCalibrationPageState::secondText() const
{
    if (stage() != Stage::notBegun) {
        return {};
    }
    return QStringLiteral("Unpatch the CV outputs from your other modules. Set a multimeter to DC "
                          "volts and connect it to CV 1. MIDI will pause on the CV outputs. "
                          "Calibration ends after two minutes of inactivity.");
}

QString CvCalibrationPageState::primaryText() const
{
    switch (stage()) {
    case Stage::saved:
        return {};
    case Stage::notBegun:
        return QStringLiteral("Recalibrate");
    case Stage::measuring:
        return QStringLiteral("Record reading");
    case Stage::allMeasured:
        return QStringLiteral("Save calibration");
    }
    return {};
}

QString CvCalibrationPageState::outputText() const
{
    // Step 23 is the last point of the last output: 23 / 3 + 1 = 8.
    return measuring() ? QStringLiteral("Output %1 of 8").arg(_step / 3 + 1) : QString();
}

QString CvCalibrationPageState::exitText() const
{
    return _saved ? QStringLiteral("Done") : QStringLiteral("Cancel");
}

void CvCalibrationPageState::setReading(const QString& reading)
{
    // Unchanged text emits nothing, so a field bound in both directions does not loop.
    if (_reading == reading) {
        return;
    }
    _reading = reading;
    emit readingChanged();
}

void CvCalibrationPageState::runPrimary()
{
    switch (stage()) {
    case Stage::notBegun:
        _run(CvCalibrationAction::begin);
        break;
    case Stage::measuring:
        measure();
        break;
    case Stage::allMeasured:
        _run(CvCalibrationAction::save);
        break;
    case Stage::saved:
        break;
    }
}

// Can be called from the field in any stage, so it checks the stage itself instead of relying on
// runPrimary().
void CvCalibrationPageState::measure()
{
    if (_busy || !measuring()) {
        return;
    }
    const std::optional<int64_t> mv = parseCalibrationReading(_reading);
    // A reading that does not parse never reaches the module: the step and the typed text stay,
    // and the next _run() clears the message.
    if (!mv) {
        _error = QStringLiteral("Enter the signed voltage shown on the meter.");
        emit changed();
        return;
    }
    _run(CvCalibrationAction::measure, mv);
}

void CvCalibrationPageState::_run(CvCalibrationAction action, std::optional<int64_t> measuredMv)
{
    if (_busy || !_session) {
        return;
    }
    // Set before the coroutine starts, so a second press is refused from here on; _runBody()
    // clears it again.
    _busy = true;
    _error.reset();
    emit changed();
    runDetached(_runBody(QPointer(this), action, measuredMv), QStringLiteral("CV calibration"));
}

QCoro::Task<void> CvCalibrationPageState::_runBody(QPointer<CvCalibrationPageState> self,
                                                   CvCalibrationAction action,
                                                   std::optional<int64_t> measuredMv)
{
    // Only a measurement names the step it belongs to. The members are read here without a check
    // because the page can go away only once the coroutine is suspended.
    const std::optional<int64_t> step =
        action == CvCalibrationAction::measure ? std::optional<int64_t>(self->_step) : std::nullopt;
    // This copy keeps the session alive during the request even if the page, which holds the other
    // reference, is destroyed.
    std::shared_ptr<DeviceSession> session = self->_session;
    std::optional<CvCalibrationProgress> progress;
    std::exception_ptr failure;
    try {
        progress = co_await session->runCalibrationStep(action, measuredMv, step, self->_token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // The step is taken from the answer and not counted up here, so page and module cannot drift
    // apart. The typed reading is cleared only on success; after a failure it stays for
    // correction.
    if (progress) {
        self->_token = progress->token;
        self->_step = progress->step;
        self->_saved = action == CvCalibrationAction::save;
        self->setReading(QString());
        // Focus returns to the field only while a further point remains to be measured.
        if (self->_step <= cvCalibrationMaxStep - 1 && action != CvCalibrationAction::cancel) {
            emit self->refocus();
        }
    } else {
        // Token and step keep their values, so the same action can be tried again.
        self->_error = calibrationErrorText(failure);
    }
    self->_busy = false;
    emit self->changed();
}

// _closing is never reset, so the cancel request and closed() run once however often the button is
// pressed. A running step must finish first.
void CvCalibrationPageState::exit()
{
    if (_busy || _closing) {
        return;
    }
    _closing = true;
    runDetached(_exitBody(QPointer(this)), QStringLiteral("CV calibration exit"));
}

QCoro::Task<void> CvCalibrationPageState::_exitBody(QPointer<CvCalibrationPageState> self)
{
    // A page with no run begun, or with its run saved, has nothing to cancel and goes straight to
    // closed().
    if (self->_token && !self->_saved && self->_session) {
        // Blocks back() and the step actions while the cancel request is under way.
        self->_busy = true;
        emit self->changed();
        std::shared_ptr<DeviceSession> session = self->_session;
        try {
            co_await session->runCalibrationStep(CvCalibrationAction::cancel, std::nullopt,
                                                 std::nullopt, self->_token);
        } catch (...) {
            // The module also ends an idle run by itself; leaving must not be held up.
        }
        if (!self) {
            co_return;
        }
        self->_busy = false;
        emit self->changed();
    }
    emit self->closed();
}

// Before begin and after save this closes at once; with a run open it takes the same way as the
// Cancel button, so that the module is told.
void CvCalibrationPageState::back()
{
    if (_busy) {
        return;
    }
    if (backAllowed()) {
        emit closed();
    } else {
        exit();
    }
}

} // namespace vesk
