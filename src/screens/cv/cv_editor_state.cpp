/*
 * Holds the fields of one output's editor and turns each change into a complete assignment that is
 * written without a save button. componentComplete() fills the fields once from the given
 * assignment; after that the choose methods change a field, emit changed() and call submit(),
 * while typed numbers first wait for a pause and a dragged slider for its release. submit() builds
 * the assignment from the fields, drops what the event does not use and compares the encoded words
 * with _lastRequested, so that only a real change is sent. _write() awaits the link and reports a
 * failure only if no newer request has replaced it.
 */
#include "screens/cv/cv_editor_state.h"

#include "connection/view_models/error_text.h"
#include "platform/async/detached.h"

#include <QVariantMap>

#include <algorithm>

namespace vesk {

namespace {

const QString parameterError = QStringLiteral("Enter a number from 0 to 127.");

// The inputs menu in its order: USB, TRS, BLE.
constexpr int64_t inputOrder[] = {2, 4, 1};

QVariantMap entry(const QString& text, int value, bool enabled = true)
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("value"), value},
            {QStringLiteral("enabled"), enabled}};
}

QVariantList entries(const std::vector<CvEditorState::Entry>& list)
{
    QVariantList result;
    for (const auto& [text, value] : list) {
        result.append(entry(text, value));
    }
    return result;
}

// Looks a row up by its value, since values and row numbers differ in several menus: clock ratio 1
// sits at row 7, after the seven divisions. A value that is not listed gives -1, so the menu has
// no current row.
int indexOf(const QVariantList& list, int value)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].toMap().value(QStringLiteral("value")).toInt() == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// These events start with 30 ms of smoothing when chosen; submit() sends off for the others.
bool usesSmoothing(CvEvent e)
{
    return e == CvEvent::pitchBend || e == CvEvent::channelAftertouch ||
           e == CvEvent::polyAftertouch || e == CvEvent::controlChange;
}

// For these events a voice of 0 means monophonic, except for polyAftertouch, which chooseEvent()
// gives a voice of at least 1.
bool usesVoice(CvEvent e)
{
    return e == CvEvent::notePitch || e == CvEvent::noteGate || e == CvEvent::velocity ||
           e == CvEvent::polyAftertouch;
}

bool isTransportEvent(CvEvent e)
{
    return e == CvEvent::start || e == CvEvent::stop || e == CvEvent::clock;
}

// Events whose parameter is typed as text. The clock also fills the parameter, but from its ratio,
// in submit().
bool takesParameter(CvEvent e)
{
    return e == CvEvent::notePitch || e == CvEvent::controlChange;
}

// 0..127, or none for text that is empty, not digits or too large to hold.
std::optional<int64_t> parseParameter(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > 127) {
        return std::nullopt;
    }
    return value;
}

std::vector<CvEditorState::Entry> voiceAllocationList()
{
    std::vector<CvEditorState::Entry> list;
    for (int i = 0; i < cvAllocationCount; ++i) {
        list.emplace_back(cvAllocationLabel(static_cast<CvAllocation>(i)), i);
    }
    return list;
}

} // namespace

CvEditorState::CvEditorState(QObject* parent) : QObject(parent) {}

// Stops a typing pause that is still running, so the clock does not keep a callback for an editor
// that is gone.
CvEditorState::~CvEditorState()
{
    _cancelTimer();
}

// The shorter lists are made from the longer ones, so an event added to the first list appears in
// all three unless it is erased. With supportsCvClock set, the second flag is not looked at. The
// lists are static, so the returned references stay valid.
const std::vector<CvEvent>& CvEditorState::eventEntries(bool supportsCvClock,
                                                        bool supportsPolyAftertouchVoices)
{
    using E = CvEvent;
    static const std::vector<CvEvent> all = {
        E::noteGate,       E::notePitch,     E::velocity, E::pitchBend, E::channelAftertouch,
        E::polyAftertouch, E::controlChange, E::clock,    E::start,     E::stop};
    static const std::vector<CvEvent> preClock = [] {
        std::vector<CvEvent> list = all;
        std::erase(list, E::clock);
        return list;
    }();
    static const std::vector<CvEvent> legacy = [] {
        std::vector<CvEvent> list = preClock;
        std::erase(list, E::polyAftertouch);
        return list;
    }();
    if (supportsCvClock) {
        return all;
    }
    return supportsPolyAftertouchVoices ? preClock : legacy;
}

// The value 0 stands for all channels, so here each value equals its row number.
const std::vector<CvEditorState::Entry>& CvEditorState::channelEntryList()
{
    static const std::vector<Entry> list = [] {
        std::vector<Entry> result{{QStringLiteral("All channels"), 0}};
        for (int n = 1; n <= 16; ++n) {
            result.emplace_back(QStringLiteral("Ch ") + QString::number(n), n);
        }
        return result;
    }();
    return list;
}

const std::vector<CvEditorState::Entry>& CvEditorState::clockRatioEntryList()
{
    static const std::vector<Entry> list = [] {
        std::vector<Entry> result;
        // Negative values divide and positive ones multiply: -8 reads "/8" and 3 reads "×3". -1
        // and 0 are left out, and chooseClockRatio() refuses what is not in this list.
        for (int r : {-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8}) {
            result.emplace_back(r < 0 ? QStringLiteral("/") + QString::number(-r)
                                      : QStringLiteral("\u00D7") + QString::number(r),
                                r);
        }
        return result;
    }();
    return list;
}

// Half the height less 42, kept within 64 and 280: 400 gives 158, 100 gives 64 and 900 gives 280.
qreal CvEditorState::menuPopupHeightFor(qreal availableHeight)
{
    return std::clamp(availableHeight / 2 - 42, 64.0, 280.0);
}

// Used when no range is set. setVoltageRange() turns an equal range back into none, so changing
// these numbers also changes which choices count as the default.
CvVoltageRange CvEditorState::defaultVoltageRange(CvEvent event)
{
    if (event == CvEvent::notePitch || event == CvEvent::pitchBend) {
        return {50, -50};
    }
    return {50, 0};
}

// Replaces only the assignment that chooseEvent() looks back to; fields already filled, and
// perhaps edited, are left alone.
void CvEditorState::setAssignment(const CvAssignmentValue& value)
{
    if (_assignment == value.assignment) {
        return;
    }
    _assignment = value.assignment;
    emit changed();
}

// The chosen input is kept even if it is no longer enabled; inputIndex() then shows no selection.
void CvEditorState::setEnabledInputs(int mask)
{
    if (_enabledInputs != mask) {
        _enabledInputs = mask;
        emit changed();
    }
}

void CvEditorState::setDisabled(bool disabled)
{
    if (_disabled != disabled) {
        _disabled = disabled;
        emit changed();
    }
}

void CvEditorState::setSupport(bool voltageRange, bool voiceAllocation, bool polyAftertouchVoices,
                               bool cvClock)
{
    _supportsVoltageRange = voltageRange;
    _supportsVoiceAllocation = voiceAllocation;
    _supportsPolyAftertouchVoices = polyAftertouchVoices;
    _supportsCvClock = cvClock;
    emit changed();
}

void CvEditorState::setLink(CvEditorLink* link)
{
    if (_link != link) {
        _link = link;
        emit changed();
    }
}

// QML sets the properties in no fixed order, so the fields are filled only here, when the
// assignment and the enabled inputs have both arrived.
void CvEditorState::componentComplete()
{
    _initialise();
}

void CvEditorState::_initialise()
{
    const CvAssignment& a = _assignment;
    _event = a.event;
    // These events bring no MIDI input of their own to keep, so the first enabled one is
    // preselected for the event chosen next.
    const bool anyInput = a.event == CvEvent::unassigned || isGamepadEvent(a.event);
    const int64_t present = anyInput ? _enabledInputs : (a.inputs & _enabledInputs);
    _source = 0;
    // The editor offers one input, so the first match in menu order wins: inputs 7 with 5 enabled
    // leaves bits 4 and 1, and TRS (4) is taken. If nothing matches, 0 remains and means no input
    // chosen.
    for (int64_t bit : inputOrder) {
        if (present & bit) {
            _source = bit;
            break;
        }
    }
    _channel = a.channel;
    _voice = a.voice;
    _allocation = a.allocation;
    _smooth = a.smoothing;
    _voltageRange = a.voltageRange;
    // The reverse of the + 8 in submit(): parameter 0 is ratio -8, 9 is 1 and 16 is 8.
    _clockRatio = a.event == CvEvent::clock ? a.parameter - 8 : 1;
    _parameterText = QString::number(a.parameter);
    // The module holds the given assignment already: submitting untouched fields sends nothing.
    // One that does not encode leaves no request, so the first change is always sent.
    try {
        _lastRequested = Request{encodeWord(a), voltageRangeWord(a)};
    } catch (const std::exception&) {
        _lastRequested.reset();
    }
    _pendingWrites = 0;
    _error.reset();
    _failed = false;
    emit changed();
}

// --- What shows ---

QVariantList CvEditorState::eventEntries() const
{
    QVariantList list;
    // The current event is added in front when the menu would not otherwise offer it, so that its
    // name can still be shown.
    if (isGamepadEvent(_event) || unsupported()) {
        list.append(entry(cvEventLabel(_event), static_cast<int>(_event)));
    }
    for (CvEvent e : eventEntries(_supportsCvClock, _supportsPolyAftertouchVoices)) {
        list.append(entry(cvEventLabel(e), static_cast<int>(e)));
    }
    return list;
}

int CvEditorState::eventIndex() const
{
    if (_event == CvEvent::unassigned) {
        return -1;
    }
    return indexOf(eventEntries(), static_cast<int>(_event));
}

// An event that the module's firmware cannot take stays visible, but it hides most of the other
// fields and stops submit().
bool CvEditorState::unsupported() const
{
    return (_event == CvEvent::polyAftertouch && !_supportsPolyAftertouchVoices) ||
           (_event == CvEvent::clock && !_supportsCvClock);
}

QString CvEditorState::unsupportedText() const
{
    return unsupported() ? QStringLiteral("Update the module firmware to assign ") +
                               cvEventLabel(_event) + QStringLiteral(".")
                         : QString();
}

bool CvEditorState::showInputs() const
{
    // Transport events have no input menu because submit() gives them all three inputs.
    return _event != CvEvent::unassigned && !isGamepadEvent(_event) && !unsupported() &&
           !isTransportEvent(_event);
}

QVariantList CvEditorState::inputEntries() const
{
    QVariantList list;
    for (int64_t bit : inputOrder) {
        const QString text = bit == 2   ? QStringLiteral("USB")
                             : bit == 4 ? QStringLiteral("TRS")
                                        : QStringLiteral("BLE");
        // An input that is off stays in the list as a disabled row, so the row numbers do not
        // depend on the mask.
        list.append(entry(text, static_cast<int>(bit), (_enabledInputs & bit) != 0));
    }
    return list;
}

int CvEditorState::inputIndex() const
{
    if (!(_source & _enabledInputs)) {
        return -1;
    }
    return indexOf(inputEntries(), static_cast<int>(_source));
}

QString CvEditorState::inputHint() const
{
    return _enabledInputs == 0 ? QStringLiteral("No enabled inputs")
                               : QStringLiteral("Select an input");
}

bool CvEditorState::inputMenuEnabled() const
{
    // The mask 7 covers the three input bits 1, 2 and 4.
    return !_disabled && (_enabledInputs & 7) != 0;
}

bool CvEditorState::showChannel() const
{
    return _event != CvEvent::unassigned && !unsupported() && usesMidiChannel(_event);
}

QVariantList CvEditorState::channelEntries() const
{
    return entries(channelEntryList());
}

int CvEditorState::channelIndex() const
{
    return indexOf(channelEntries(), static_cast<int>(_channel));
}

bool CvEditorState::showAllocation() const
{
    return _supportsVoiceAllocation && !unsupported() && usesVoice(_event);
}

// The extra row -1 stands for voice 0. polyAftertouch lacks it because it needs a voice.
QVariantList CvEditorState::allocationEntries() const
{
    static const std::vector<Entry> allocations = voiceAllocationList();
    static const std::vector<Entry> withMonophonic = [] {
        std::vector<Entry> list{{QStringLiteral("Monophonic"), -1}};
        list.insert(list.end(), allocations.begin(), allocations.end());
        return list;
    }();
    return entries(_event == CvEvent::polyAftertouch ? allocations : withMonophonic);
}

int CvEditorState::allocationIndex() const
{
    // The allocation is kept while the voice is 0, so the voice has to be asked first to show the
    // monophonic row.
    return indexOf(allocationEntries(), _voice == 0 ? -1 : static_cast<int>(_allocation));
}

bool CvEditorState::showVoice() const
{
    return showAllocation() && _voice != 0;
}

QVariantList CvEditorState::voiceEntries() const
{
    static const std::vector<Entry> list = [] {
        std::vector<Entry> result;
        for (int v = 1; v <= 8; ++v) {
            result.emplace_back(QStringLiteral("Voice ") + QString::number(v), v);
        }
        return result;
    }();
    return entries(list);
}

int CvEditorState::voiceIndex() const
{
    return indexOf(voiceEntries(), static_cast<int>(_voice));
}

bool CvEditorState::showClockRatio() const
{
    return _event == CvEvent::clock && !unsupported();
}

QVariantList CvEditorState::clockRatioEntries() const
{
    return entries(clockRatioEntryList());
}

int CvEditorState::clockRatioIndex() const
{
    return indexOf(clockRatioEntries(), static_cast<int>(_clockRatio));
}

bool CvEditorState::showParameter() const
{
    return takesParameter(_event);
}

QString CvEditorState::parameterLabel() const
{
    return _event == CvEvent::notePitch ? QStringLiteral("MIDI note at 0 V")
                                        : QStringLiteral("CC number");
}

bool CvEditorState::showSmooth() const
{
    return !unsupported() && usesSmoothing(_event);
}

QString CvEditorState::smoothText() const
{
    const int ms = cvSmoothMs(_smooth);
    return ms == 0 ? QStringLiteral("Off") : QString::number(ms) + QStringLiteral(" ms");
}

bool CvEditorState::showVoltageRange() const
{
    return _supportsVoltageRange && !unsupported() && supportsVoltageRange(_event);
}

int CvEditorState::rangeMax() const
{
    return static_cast<int>(_voltageRange.value_or(defaultVoltageRange(_event)).max);
}

int CvEditorState::rangeMin() const
{
    return static_cast<int>(_voltageRange.value_or(defaultVoltageRange(_event)).min);
}

QString CvEditorState::rangeKey() const
{
    // Changes with the event only, so moving the range itself leaves the key as it is.
    return QStringLiteral("voltage-") + QString::number(static_cast<int>(_event));
}

// --- User actions ---

void CvEditorState::chooseEvent(int value)
{
    const std::optional<CvEvent> chosen = cvEventFromIndex(value);
    if (!chosen || *chosen == _event) {
        // A refused choice still tells the menu to show the current event again.
        emit changed();
        return;
    }
    const CvEvent e = *chosen;
    _event = e;
    // Smoothing and voltage range start from their defaults for the new event, even when it is the
    // stored one; of the stored assignment only the parameter text is brought back. The voice is
    // carried over between events that use one.
    _smooth = usesSmoothing(e) ? CvSmooth::ms30 : CvSmooth::off;
    if (!usesVoice(e)) {
        _voice = 0;
    }
    // Coming from a monophonic or voiceless event, the voice would be 0, which this event's menu
    // cannot show.
    if (e == CvEvent::polyAftertouch && _voice == 0) {
        _voice = 1;
        _allocation = CvAllocation::standard;
    }
    _voltageRange.reset();
    if (e == _assignment.event) {
        _parameterText = QString::number(_assignment.parameter);
    } else if (e == CvEvent::notePitch) {
        _parameterText = QStringLiteral("60");
    } else if (e == CvEvent::controlChange) {
        _parameterText = QStringLiteral("1");
    } else {
        // Empty text does no harm here, since submit() does not parse it for events without a
        // typed parameter.
        _parameterText.clear();
    }
    _error.reset();
    emit changed();
    submit();
}

void CvEditorState::chooseInput(int input)
{
    // The mask test alone would accept a combination: 3 shares bits with the enabled inputs, but
    // it is not one of the single bits 2, 4 or 1.
    if (!(input & _enabledInputs) ||
        std::find(std::begin(inputOrder), std::end(inputOrder), input) == std::end(inputOrder)) {
        emit changed();
        return;
    }
    _source = input;
    emit changed();
    submit();
}

void CvEditorState::chooseChannel(int channel)
{
    if (channel < 0 || channel > 16 || channel == _channel) {
        emit changed();
        return;
    }
    _channel = channel;
    emit changed();
    submit();
}

void CvEditorState::chooseAllocation(int allocation)
{
    // Monophonic is stored as voice 0, not as an allocation. For polyAftertouch, -1 falls through
    // to the refusal below.
    if (allocation == -1 && _event != CvEvent::polyAftertouch) {
        _voice = 0;
    } else if (allocation >= 0 && allocation < cvAllocationCount) {
        _allocation = static_cast<CvAllocation>(allocation);
        // Leaving monophonic needs a voice, so it starts at 1; a voice already chosen is kept.
        if (_voice == 0) {
            _voice = 1;
        }
    } else {
        emit changed();
        return;
    }
    emit changed();
    submit();
}

void CvEditorState::chooseVoice(int voice)
{
    if (voice < 1 || voice > 8) {
        emit changed();
        return;
    }
    // Choosing the current voice again passes through, and submit() finds the request unchanged
    // and sends nothing.
    _voice = voice;
    emit changed();
    submit();
}

void CvEditorState::chooseClockRatio(int ratio)
{
    const auto& list = clockRatioEntryList();
    const bool known = std::any_of(list.begin(), list.end(),
                                   [ratio](const Entry& e) { return e.second == ratio; });
    if (!known || ratio == _clockRatio) {
        emit changed();
        return;
    }
    _clockRatio = ratio;
    emit changed();
    submit();
}

void CvEditorState::parameterChanged(const QString& text)
{
    // Each keystroke restarts the pause, so typing 7 and then 4 quickly sends 74 and not 7 first.
    _cancelTimer();
    _parameterText = text;
    // Invalid text shows its error at once and starts no pause, so a half-typed value is not sent.
    if (!parseParameter(text)) {
        _error = parameterError;
        emit changed();
        return;
    }
    _error.reset();
    _failed = false;
    emit changed();
    if (_link && _link->clock()) {
        // Kept apart from the link, because the timer must be cancelled on the clock that started
        // it even if the link has changed since.
        _timerClock = _link->clock();
        _timer = _timerClock->startTimer(kCvParameterPauseMs, [self = QPointer(this)] {
            if (self) {
                // The timer has fired, so its id is dropped before submit() would try to cancel
                // it.
                self->_timer.reset();
                self->submit();
            }
        });
    }
}

void CvEditorState::parameterFocusChanged(bool focused)
{
    // Leaving the field does not wait for the pause: submit() cancels it and sends now.
    if (!focused && !_disabled) {
        submit();
    }
}

void CvEditorState::smoothMoved(int index)
{
    if (index < 0 || index >= cvSmoothCount) {
        return;
    }
    _smooth = static_cast<CvSmooth>(index);
    emit changed();
    // While dragging, only the shown value follows; the release in setSmoothDragging() sends the
    // final one, so a drag makes one write instead of one per step.
    if (!_smoothDragging) {
        submit();
    }
}

void CvEditorState::setSmoothDragging(bool dragging)
{
    if (_smoothDragging == dragging) {
        return;
    }
    _smoothDragging = dragging;
    if (!dragging) {
        submit();
    }
}

void CvEditorState::setVoltageRange(int max, int min)
{
    const CvVoltageRange range{max, min};
    // The default is stored as no range, so dragging back to it makes the same request as never
    // having moved it. For pitchBend that is 50 and -50.
    if (range == defaultVoltageRange(_event)) {
        _voltageRange.reset();
    } else {
        _voltageRange = range;
    }
    emit changed();
    submit();
}

void CvEditorState::_cancelTimer()
{
    // Does nothing when no pause is running, so callers need not check.
    if (_timer && _timerClock) {
        _timerClock->cancelTimer(*_timer);
    }
    _timer.reset();
}

void CvEditorState::_setError(std::optional<QString> error)
{
    _error = std::move(error);
    emit changed();
}

// Every user change ends here, and repeated calls cost nothing because an unchanged request is
// dropped. Cancelling the pause first keeps a typed value from being submitted a second time.
void CvEditorState::submit()
{
    _cancelTimer();
    if (_disabled || _event == CvEvent::unassigned || isGamepadEvent(_event) || unsupported()) {
        return;
    }
    // Events without a parameter send 0; none is left only for typed text that does not parse.
    std::optional<int64_t> parameter = 0;
    if (_event == CvEvent::clock) {
        // Shifts -8..8 to 0..16, since the parameter cannot be negative: ratio 1 is sent as 9.
        parameter = _clockRatio + 8;
    } else if (takesParameter(_event)) {
        parameter = parseParameter(_parameterText);
    }
    if (!parameter || *parameter >= 128) {
        _setError(parameterError);
        return;
    }
    const bool voiced = usesVoice(_event);
    CvAssignment a;
    a.event = _event;
    // Fields the event does not use are set to fixed values instead of what an earlier event left
    // behind, so the same choice encodes to the same words. Transport events take all three input
    // bits, 2 + 4 + 1 = 7.
    a.inputs = isTransportEvent(_event) ? 7 : _source;
    a.channel = usesMidiChannel(_event) ? _channel : 0;
    a.parameter = *parameter;
    a.smoothing = usesSmoothing(_event) ? _smooth : CvSmooth::off;
    a.voltageRange = supportsVoltageRange(_event) ? _voltageRange : std::nullopt;
    a.voice = voiced ? _voice : 0;
    a.allocation = voiced && a.voice != 0 ? _allocation : CvAllocation::standard;
    // This ends without an error text; the fields keep the choice, and the next change tries
    // again.
    if (!usesOneEnabledInput(a, _enabledInputs)) {
        return;
    }
    Request request;
    // Encoding can throw for values that do not fit; the message is shown and _lastRequested
    // stays, as nothing was sent.
    try {
        request = {encodeWord(a), voltageRangeWord(a)};
    } catch (const std::exception& error) {
        _setError(QStringLiteral("Could not confirm assignment. ") + userErrorText(error));
        return;
    }
    // After a failed write the same request may go out again, which is how the user retries
    // without changing a value.
    if (_lastRequested == request && !_failed) {
        return;
    }
    if (!_link) {
        return;
    }
    // Recorded before the write starts, so that later changes are compared with what is under way
    // and _write() can tell whether its request is still the newest.
    _lastRequested = request;
    _error.reset();
    _failed = false;
    ++_pendingWrites;
    emit changed();
    runDetached(_write(std::move(a), request), QStringLiteral("CV assignment write"));
}

QCoro::Task<void> CvEditorState::_write(CvAssignment assignment, Request request)
{
    // The editor may be destroyed while the module answers, so no member is touched after the wait
    // until this pointer has been checked.
    QPointer<CvEditorState> self(this);
    std::exception_ptr failure;
    try {
        co_await _link->write(std::move(assignment));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // If write A fails after B was requested, A's failure is ignored, because the fields already
    // show B and B's own result decides.
    if (failure && _lastRequested == request) {
        _failed = true;
        _error = QStringLiteral("Could not confirm assignment. ") + userErrorText(failure);
    }
    // Counted down after success and failure alike, since several writes can overlap.
    --_pendingWrites;
    emit changed();
}

} // namespace vesk
