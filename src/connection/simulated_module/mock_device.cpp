/*
 * Plays the part of a module in memory: a request frame is decoded, dispatched on its command
 * number and answered from the state held here. Settings, CV assignments, the session number and
 * the monitor events belong to the device, while the stream lease and its queued frames belong to
 * the MockLink passed along with the request. Configuration writes, saves and restarts check the
 * shape of the request first, then the session, then the revision, and change state only when all
 * three are right. Time comes from the given clock.
 */
#include "connection/simulated_module/mock_device.h"

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"
#include "core/protocol/commands.h"
#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

namespace vesk {

namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;
// Counted per link; stream replies report how much of it is still free.
constexpr int64_t cvQueueCapacity = 64;
// Older events are dropped beyond this number, and a reader who was behind them is told how many
// it missed.
constexpr int64_t monitorRetained = 512;
// Limits the events examined by one request, whether or not they pass its filter.
constexpr int64_t monitorScanWindow = 64;
constexpr int64_t minFrameIntervalUs = 1000;
// Applies to the last frame of a batch, not only to the first.
constexpr int64_t maxQueueAheadUs = 2'000'000;
constexpr int64_t attachedUsbVendor = 0x1235;
constexpr int64_t attachedUsbProduct = 0x0113;
constexpr int64_t moduleUsbVendor = 0x303A;
constexpr int64_t moduleUsbProduct = 0x4009;

PayloadValue integer(int64_t v)
{
    return PayloadValue::integer(v);
}
PayloadValue boolean(bool v)
{
    return PayloadValue::boolean(v);
}
PayloadValue text(const char* v)
{
    return PayloadValue::text(QString::fromUtf8(v));
}

// True when the map's keys are exactly `keys` (in any order).
bool hasExactKeys(const PayloadMap& map, std::initializer_list<int64_t> keys)
{
    // Equal sizes make the key check below sufficient: when each of the distinct expected keys is
    // present, there is no room for an extra one.
    if (map.size() != keys.size()) {
        return false;
    }
    return std::all_of(keys.begin(), keys.end(), [&](int64_t k) { return map.contains(k); });
}

// A missing key and a value of another type both give nullopt, so comparing the result with a
// number is simply false in either case.
std::optional<int64_t> intAt(const PayloadMap& map, int64_t key)
{
    const PayloadValue* v = map.find(key);
    if (v == nullptr || !v->isInteger()) {
        return std::nullopt;
    }
    return v->toInteger();
}

bool isIntIn(const PayloadMap& map, int64_t key, int64_t lo, int64_t hi)
{
    const auto v = intAt(map, key);
    return v && *v >= lo && *v <= hi;
}

bool isBoolAt(const PayloadMap& map, int64_t key)
{
    const PayloadValue* v = map.find(key);
    return v != nullptr && v->isBool();
}

int64_t writeKey(ConfigField field)
{
    return configField(field).writeKey;
}

// A setting entry of a write request within its value rule.
bool isSettingAt(const PayloadMap& map, ConfigField field)
{
    if (configField(field).kind == PayloadValue::Kind::boolean) {
        return isBoolAt(map, writeKey(field));
    }
    const auto v = intAt(map, writeKey(field));
    return v && configWriteInRange(field, *v);
}

// The keys of a write of command 4: revision, session identifier and one group of settings.
bool isWriteOf(const PayloadMap& map, std::initializer_list<ConfigField> fields)
{
    // Two entries are the revision and the session identifier, the rest one per field, so a write
    // of a single setting has exactly three. Only the presence of those two is tested here;
    // writeConfig checks their values.
    if (map.size() != fields.size() + 2 || !map.contains(0) || !map.contains(sessionIdKey)) {
        return false;
    }
    return std::all_of(fields.begin(), fields.end(),
                       [&](ConfigField f) { return isSettingAt(map, f); });
}

// Conversion to unsigned wraps modulo 2^32 and is defined for negative values too: -1 becomes
// 4294967295.
uint32_t low32(int64_t v)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

int64_t modulo32(int64_t v)
{
    return static_cast<int64_t>(low32(v));
}

MockDevice::Reply status(ReplyStatus s, PayloadMap map = {})
{
    return {statusCode(s), std::move(map)};
}

MockDevice::Reply done(PayloadMap map = {})
{
    return {statusCode(ReplyStatus::done), std::move(map)};
}

// Event word fields, as the monitor lays them out.
int64_t wordSource(int64_t w)
{
    // Bits 0-1 hold the source, bit 2 the flag, bits 5-12 the status and bits 13-19 the first data
    // byte. The word 105353744 gives source 0, no flag, status 0x90 and data byte 60.
    return w & 3;
}
bool wordFlagged(int64_t w)
{
    return (w >> 2) & 1;
}
int64_t wordStatus(int64_t w)
{
    return (w >> 5) & 0xFF;
}
int64_t wordData1(int64_t w)
{
    return (w >> 13) & 0x7F;
}

bool passesFilter(int64_t filter, int64_t word)
{
    // Filter 0 lets everything through and is the only one that shows flagged events.
    if (filter == 0) {
        return true;
    }
    if (wordFlagged(word)) {
        return false;
    }
    const int64_t st = wordStatus(word);
    const int64_t source = wordSource(word);
    if (filter == 1) {
        // MIDI start and stop pass filter 1 from whatever source, which is why they are tested
        // before the source is.
        if (st == 0xFA || st == 0xFC) {
            return true;
        }
        const bool programChange = st >= 0xC0 && st <= 0xCF;
        // Below 0xF0 are the channel messages; filter 1 keeps them for sources 0 to 2, apart from
        // program changes.
        return source <= 2 && st < 0xF0 && !programChange;
    }
    // Filters 2, 3 and 4 select the sources 0, 1 and 2.
    if (source != filter - 2) {
        return false;
    }
    const bool note = st >= 0x80 && st <= 0x9F;
    // Controllers 120 and 123 are MIDI's All Sound Off and All Notes Off. They end notes, so they
    // are shown along with the notes.
    const bool resetController =
        st >= 0xB0 && st <= 0xBF && (wordData1(word) == 120 || wordData1(word) == 123);
    return note || resetController;
}

} // namespace

// --- MockLink ---

MockLink::MockLink(std::shared_ptr<Clock> clock, int64_t startMicros)
    : _clock(std::move(clock)), _origin(_clock->nowMicros() - startMicros)
{}

int64_t MockLink::nowMicros() const
{
    // The origin is the clock reading at construction minus startMicros, so link time begins at
    // startMicros and then runs with the clock. A start just below 2^32 makes the 32-bit times in
    // stream replies wrap soon afterwards.
    return _clock->nowMicros() - _origin;
}

int64_t MockLink::epochMillis() const
{
    return _clock->epochMillis();
}

void MockLink::reset()
{
    // leaseCounter is left alone on purpose of uniqueness: the next lease on this link gets a new
    // number, and requests that still carry the old one are refused.
    queuedFrames.clear();
    lease = 0;
    leaseMask = 0;
}

// --- MockDevice ---

MockDevice::MockDevice(std::shared_ptr<Clock> clock, MockDeviceOptions options)
    : _options(options), _clock(std::move(clock)), _ownLink(_clock)
{
    // Only the first output is given an assignment; the others keep the default CvAssignment.
    CvAssignment pitch;
    pitch.event = CvEvent::notePitch;
    pitch.inputs = 7;
    pitch.parameter = 60;
    _assignments[0] = pitch;
}

QByteArray MockDevice::answer(const QByteArray& requestFrame, MockLink& link)
{
    // Both decoding steps come before handle(), so a frame that fails to decode throws before any
    // state has changed. The reply repeats the command and sequence of the request, by which the
    // sender can match the two.
    const ControlFrame request = decodeControlFrame(requestFrame);
    const PayloadMap map = decodePayloadMap(request.payload);
    Reply reply = handle(request.command, map, link);
    ControlFrame frame;
    frame.kind = frameKindResponse;
    frame.command = request.command;
    frame.status = reply.status;
    frame.sequence = request.sequence;
    frame.payload = encodePayloadMap(reply.map);
    return encodeControlFrame(frame);
}

std::optional<QByteArray> MockDevice::respond(const QByteArray& requestFrame)
{
    try {
        // The device's own link is used for each call, so a lease taken in one call still holds in
        // the next, until resetResponderLink.
        return answer(requestFrame, _ownLink);
    } catch (const VeskError&) {
        // A failure reported as VeskError turns into no answer at all, not into a reply with an
        // error status.
        return std::nullopt;
    }
}

void MockDevice::resetResponderLink()
{
    // Replaces the whole link, lease counter included, while the settings and the session of the
    // device stay as they are.
    _ownLink = MockLink(_clock);
}

bool MockDevice::sessionMatches(const PayloadMap& request) const
{
    // An absent or non-integer identifier gives nullopt, which equals no number, so it counts as a
    // mismatch.
    return intAt(request, sessionIdKey) == _sessionId;
}

MockDevice::Reply MockDevice::handle(int64_t command, const PayloadMap& request, MockLink& link)
{
    switch (command) {
    case commandNumber(Command::deviceInfo):
        return deviceInfo();
    case commandNumber(Command::capabilities):
        // No CV output calibration is reported: the simulated module has none.
        return done({{0, boolean(true)},
                     {1, boolean(true)},
                     {2, boolean(false)},
                     {3, boolean(false)},
                     {4, integer(0)},
                     {5, integer(0)},
                     {6, integer(8)},
                     {7, integer(-5000)},
                     {8, integer(5000)},
                     {9, integer(256)}});
    case commandNumber(Command::readConfig):
        return done(configMap());
    case commandNumber(Command::writeConfig):
        return writeConfig(request);
    case commandNumber(Command::saveConfig):
        return saveConfig(request);
    case commandNumber(Command::midiMonitor):
        return midiMonitor(request);
    case commandNumber(Command::usbStatus):
        // The map is sent in both cases; unexpected entries in the request change only the status.
        return {request.isEmpty() ? 0 : statusCode(ReplyStatus::notAccepted), usbMap()};
    case commandNumber(Command::restart):
        return restart(request);
    case commandNumber(Command::linkStatus):
        return {request.isEmpty() ? 0 : statusCode(ReplyStatus::notAccepted), linkMap()};
    case commandNumber(Command::wifiScanStart):
        // Any other shape is answered 8 too: the module only knows the session form.
        if (!hasExactKeys(request, {sessionIdKey}) || !sessionMatches(request)) {
            return status(ReplyStatus::sessionInvalid);
        }
        // Opens the scan page command, which is refused until a scan was started and again after a
        // restart.
        _wifiScanStarted = true;
        return done({{0, integer(1)}});
    case commandNumber(Command::wifiScanPage):
        // Key 0 has to repeat the 1 that the start reply gave, and key 1 can only ask for page 0.
        if (!_wifiScanStarted || !hasExactKeys(request, {0, 1}) || intAt(request, 0) != 1 ||
            intAt(request, 1) != 0) {
            return status(ReplyStatus::notAccepted);
        }
        return done({{0, integer(0)},
                     {1, text("Studio 2.4G")},
                     {2, integer(-42)},
                     {3, boolean(true)},
                     {4, text("Guest Wi-Fi")},
                     {5, integer(-65)},
                     {6, boolean(false)}});
    case commandNumber(Command::wifiJoin):
        return wifiJoin(request);
    case commandNumber(Command::midiActivityLegacy):
        if (!request.isEmpty()) {
            return status(ReplyStatus::notAccepted);
        }
        return done({{0, integer(activityMask(link))}});
    case commandNumber(Command::activity):
        if (!request.isEmpty()) {
            return status(ReplyStatus::notAccepted);
        }
        return done({{0, integer(activityMask(link))}, {1, integer(0)}});
    case commandNumber(Command::readCvBasic):
    case commandNumber(Command::readCvRanges):
    case commandNumber(Command::readCvVoices):
    case commandNumber(Command::readCvGamepad): {
        if (!request.isEmpty()) {
            return status(ReplyStatus::notAccepted);
        }
        const CvForm form = command == commandNumber(Command::readCvBasic)    ? CvForm::basic
                            : command == commandNumber(Command::readCvRanges) ? CvForm::ranges
                            : command == commandNumber(Command::readCvVoices) ? CvForm::voices
                                                                              : CvForm::gamepad;
        return done(cvReadMap(form));
    }
    case commandNumber(Command::writeCvBasic):
    case commandNumber(Command::writeCvRanges):
    case commandNumber(Command::writeCvVoices):
    case commandNumber(Command::writeCvGamepad):
        return writeCv(command, request);
    case commandNumber(Command::writeGamepadStickPair):
        return writeStickPair(request);
    case commandNumber(Command::bleMidiStatus):
        if (!request.isEmpty()) {
            return status(ReplyStatus::notAccepted);
        }
        return done({{0, integer(static_cast<int64_t>(_bleMidiStatus))}});
    case commandNumber(Command::cvStream):
        return cvStream(request, link);
    case commandNumber(Command::combinedStatus): {
        // The USB entries take keys 0 to 12, so the three added below start at 13.
        PayloadMap map = usbMap();
        const PayloadMap linkStatus = linkMap();
        // Bit 0 is Wi-Fi, bit 1 Link as a clock source, and the BLE status sits from bit 2
        // upwards. A BLE status of 3 with Wi-Fi online and no Link gives 3 * 4 + 1 = 13.
        const int64_t flags = static_cast<int64_t>(_bleMidiStatus) << 2 |
                              (_working.clockFrom(ClockSource::abletonLink) ? 2 : 0) |
                              (_wifiOnline ? 1 : 0);
        map.insert(13, integer(flags));
        map.insert(14, integer(linkStatus.integer(2)));
        map.insert(15, integer(linkStatus.integer(3)));
        return {statusCode(request.isEmpty() ? ReplyStatus::done : ReplyStatus::notAccepted),
                std::move(map)};
    }
    case commandNumber(Command::usbHostPorts):
        return usbHostPorts(request);
    case commandNumber(Command::gamepadLearn):
        return gamepadLearn(request);
    case commandNumber(Command::bleMidi):
        return bleMidi(request);
    default:
        // 0, 14, calibration (20), the firmware update commands (25-27) and anything above
        // 34: the simulated module has neither calibration nor firmware updates.
        return status(ReplyStatus::unknownCommand);
    }
}

MockDevice::Reply MockDevice::deviceInfo() const
{
    // Key 3 carries the session number that later requests have to repeat; a restart changes it.
    return done({{0, text(_options.reportHardwareModel ? "QV Vesk" : "QV Vesk Mock")},
                 {1, text("mock")},
                 {2, text("0.1.1")},
                 {3, integer(_sessionId)}});
}

PayloadMap MockDevice::configMap() const
{
    PayloadMap map;
    // Settings are reported under their read keys, which are looked up apart from the write keys
    // that writeConfig expects.
    const auto put = [&map](ConfigField field, PayloadValue value) {
        map.insert(configField(field).readKey, std::move(value));
    };
    put(ConfigField::schemaVersion, integer(newestConfigSchema));
    put(ConfigField::revision, integer(_revision));
    put(ConfigField::unnamedFlag, boolean(true));
    put(ConfigField::storageReady, boolean(true));
    put(ConfigField::savedValid, boolean(true));
    put(ConfigField::savedRevision, integer(_savedRevision));
    put(ConfigField::dirty, boolean(dirty()));
    put(ConfigField::midiInputs, integer(_working.midiInputs));
    put(ConfigField::bleBufferMs, integer(_working.bleBufferMs));
    put(ConfigField::clockSource, integer(_working.clockSource));
    put(ConfigField::outputs, integer(_working.outputs));
    put(ConfigField::midiClockOut, boolean(_working.midiClockOut));
    put(ConfigField::usbRole, integer(_working.usbRole));
    put(ConfigField::clockRatio, integer(_working.clockRatio));
    put(ConfigField::linkSnap, boolean(_working.linkSnap));
    put(ConfigField::internalBpm, integer(_working.internalBpm));
    return map;
}

MockDevice::Reply MockDevice::writeConfig(const PayloadMap& request)
{
    // Refusals carry the current configuration as well, so the sender learns the revision it
    // should have named.
    const auto refuse = [this](ReplyStatus s) { return status(s, configMap()); };
    const bool baseOk =
        isIntIn(request, 0, 0, INT64_MAX) && isIntIn(request, sessionIdKey, 1, INT64_MAX);
    const auto has = [&request](ConfigField field) { return request.contains(writeKey(field)); };
    const auto value = [&request](ConfigField field) { return request.integer(writeKey(field)); };

    // Changes are collected in a copy and reach _working only after all checks, so a refused write
    // leaves nothing half done.
    Settings next = _working;
    bool shapeOk = false;
    // The first field found decides which group the request is taken for, and isWriteOf then
    // demands exactly that group. A request with both internalBpm and linkSnap is taken for a
    // tempo write and refused for its extra key.
    if (has(ConfigField::internalBpm)) {
        shapeOk = isWriteOf(request, {ConfigField::internalBpm});
        if (shapeOk) {
            next.internalBpm = value(ConfigField::internalBpm);
        }
    } else if (has(ConfigField::linkSnap)) {
        shapeOk = isWriteOf(request, {ConfigField::linkSnap});
        if (shapeOk) {
            next.linkSnap = request.boolean(writeKey(ConfigField::linkSnap));
        }
    } else if (has(ConfigField::clockRatio)) {
        shapeOk = isWriteOf(request, {ConfigField::clockRatio});
        if (shapeOk) {
            next.clockRatio = value(ConfigField::clockRatio);
        }
    } else if (has(ConfigField::usbRole)) {
        shapeOk = isWriteOf(request, {ConfigField::usbRole});
        if (shapeOk) {
            next.usbRole = value(ConfigField::usbRole);
        }
    } else if (has(ConfigField::midiInputs) || has(ConfigField::clockSource) ||
               has(ConfigField::outputs) || has(ConfigField::midiClockOut)) {
        // These four travel together: leaving one out, or sending one outside its range, refuses
        // the whole write.
        shapeOk = isWriteOf(request, {ConfigField::midiInputs, ConfigField::clockSource,
                                      ConfigField::outputs, ConfigField::midiClockOut});
        if (shapeOk) {
            next.midiInputs = value(ConfigField::midiInputs);
            next.clockSource = value(ConfigField::clockSource);
            next.outputs = value(ConfigField::outputs);
            next.midiClockOut = request.boolean(writeKey(ConfigField::midiClockOut));
        }
    } else if (has(ConfigField::midiInput)) {
        shapeOk = isWriteOf(request, {ConfigField::midiInput});
        if (shapeOk) {
            // One port number sets two things: midiInputs becomes the bit of that port alone, and
            // clockSource takes the number itself.
            next.midiInputs = midiPortBit(value(ConfigField::midiInput));
            next.clockSource = value(ConfigField::midiInput);
        }
    } else if (has(ConfigField::bleBufferMs)) {
        shapeOk = isWriteOf(request, {ConfigField::bleBufferMs});
        if (shapeOk) {
            next.bleBufferMs = value(ConfigField::bleBufferMs);
        }
    }
    if (!baseOk || !shapeOk) {
        return refuse(ReplyStatus::notAccepted);
    }
    if (!sessionMatches(request)) {
        return refuse(ReplyStatus::sessionInvalid);
    }
    // A write has to name the revision it was based on. If another write has moved the revision
    // from 4 to 5, one based on 4 is refused instead of overwriting settings its sender has not
    // seen.
    if (request.integer(0) != _revision) {
        return refuse(ReplyStatus::refused);
    }
    // Writing the values already held succeeds without raising the revision, so the revision that
    // other clients hold stays usable.
    if (next != _working) {
        _working = next;
        ++_revision;
    }
    return done(configMap());
}

MockDevice::Reply MockDevice::saveConfig(const PayloadMap& request)
{
    if (!hasExactKeys(request, {0, 2}) || !isIntIn(request, 0, 0, INT64_MAX) ||
        !isIntIn(request, 2, 1, INT64_MAX)) {
        return status(ReplyStatus::notAccepted, configMap());
    }
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid, configMap());
    }
    if (request.integer(0) != _revision) {
        return status(ReplyStatus::refused, configMap());
    }
    // Saving does not raise the revision; the saved one catches up with it. With nothing to save
    // the request still succeeds and changes nothing.
    if (dirty()) {
        _saved = _working;
        _savedRevision = _revision;
    }
    return done(configMap());
}

MockDevice::Reply MockDevice::restart(const PayloadMap& request)
{
    if (!hasExactKeys(request, {0, 2}) || !intAt(request, 0) || !intAt(request, 2)) {
        return status(ReplyStatus::notAccepted, configMap());
    }
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid, configMap());
    }
    // Unsaved changes block a restart, because the working settings are replaced by the saved ones
    // below.
    if (request.integer(0) != _revision || dirty()) {
        return status(ReplyStatus::refused, configMap());
    }
    // Built before the reset, so the reply still shows the revision from before the restart, not
    // 0.
    Reply reply = done(configMap());
    // Requests with the old number fail from here on; the sender has to read the device
    // information again. The CV assignments and the Wi-Fi state are not touched by a restart.
    ++_sessionId;
    _monitorTotal = 0;
    _monitorEvents.clear();
    _wifiScanStarted = false;
    _revision = 0;
    _savedRevision = 0;
    _working = _saved;
    // A written usbRole takes effect only here: until a restart, the USB status goes on reporting
    // the role that is active.
    _usbHostActive = _saved.usbRole == wire(UsbRole::host);
    _usbPolicy = _saved.usbRole;
    return reply;
}

MockDevice::Reply MockDevice::midiMonitor(const PayloadMap& request)
{
    const size_t n = request.size();
    // Key 3 may be added to the three required keys, and key 4 only together with key 3. Keys 0,
    // 1, 2 and 4 without 3 are refused.
    const bool keysOk = request.contains(0) && request.contains(1) && request.contains(2) &&
                        (n == 3 || (n == 4 && request.contains(3)) ||
                         (n == 5 && request.contains(3) && request.contains(4)));
    const bool filterOk = !request.contains(3) || isIntIn(request, 3, 0, 4);
    // The form with five keys is accepted for filter 1 only.
    const bool tokenOk = n != 5 || (intAt(request, 3) == 1 && intAt(request, 4).has_value());
    if (!keysOk || !filterOk || !tokenOk || !isIntIn(request, 0, 0, INT64_MAX) ||
        !isIntIn(request, 1, 0, 6) || !intAt(request, 2)) {
        return status(ReplyStatus::notAccepted);
    }
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid);
    }
    const int64_t cursor = request.integer(0);
    const int64_t limit = request.integer(1);
    const int64_t filter = intAt(request, 3).value_or(0);

    // Each reading request produces one new event, so a client that keeps polling keeps getting
    // data. A limit of 0 produces none.
    if (limit > 0) {
        // A BLE note-on and a flagged USB note-on of velocity 0, alternately, 100 ms apart.
        const int64_t word = _monitorTotal % 2 == 0 ? 105353744 : 496149;
        _monitorEvents.push_back({(_monitorTotal + 1) * 100, word});
        ++_monitorTotal;
        while (static_cast<int64_t>(_monitorEvents.size()) > monitorRetained) {
            _monitorEvents.pop_front();
        }
    }
    // With limit 0 the cursor is ignored and the reply gives the current end, from which a client
    // can start reading.
    int64_t start = limit > 0 ? cursor : _monitorTotal;
    if (start > _monitorTotal) {
        return status(ReplyStatus::notAccepted);
    }
    // Positions count from the first event of the session, not from the front of the queue. After
    // 600 events 512 are kept and the first retained is 88; a cursor of 50 has lost 38, and
    // reading starts at 88.
    const int64_t firstRetained = _monitorTotal - static_cast<int64_t>(_monitorEvents.size());
    const int64_t lost = start < firstRetained ? firstRetained - start : 0;
    start += lost;

    const int64_t end = std::min(start + monitorScanWindow, _monitorTotal);
    int64_t next = start;
    std::vector<MonitorEvent> collected;
    // The new cursor moves past events that the filter rejects, so they are not examined again.
    // With filter 2, limit 2 and ten unread events from position 0, events 0 and 2 are collected,
    // 1 is skipped and next ends at 3.
    while (next < end && static_cast<int64_t>(collected.size()) < limit) {
        const MonitorEvent& e = _monitorEvents[static_cast<size_t>(next - firstRetained)];
        ++next;
        if (passesFilter(filter, e.word)) {
            collected.push_back(e);
        }
    }
    PayloadMap map{{0, integer(next)},
                   {1, integer(_monitorTotal)},
                   {2, integer(lost)},
                   {3, integer(static_cast<int64_t>(collected.size()))}};
    for (size_t j = 0; j < collected.size(); ++j) {
        // Events follow the four header entries in pairs of time and word: the first at keys 4 and
        // 5, the second at 6 and 7. The limit of 6 makes 15 the highest key.
        map.insert(4 + 2 * static_cast<int64_t>(j), integer(collected[j].time));
        map.insert(5 + 2 * static_cast<int64_t>(j), integer(collected[j].word));
    }
    return done(std::move(map));
}

PayloadMap MockDevice::usbMap() const
{
    // The active role decides whose identity is reported: the attached device's when hosting,
    // otherwise the module's own.
    const bool host = _usbHostActive;
    return {{0, integer(wire(host ? UsbRole::host : UsbRole::device))},
            {1, boolean(true)},
            {2, boolean(true)},
            {3, boolean(host)},
            {4, integer(host ? attachedUsbVendor : moduleUsbVendor)},
            {5, integer(host ? attachedUsbProduct : moduleUsbProduct)},
            {6, integer(host ? _hostPort : 0)},
            {7, integer(host ? _hostPort : 0)},
            {8, integer(0)},
            {9, integer(0)},
            {10, integer(0)},
            {11, text(host ? "Demo Keys 25" : "QV Vesk USB Control")},
            {12, integer(_usbPolicy.value_or(host ? 2 : 1))}};
}

PayloadMap MockDevice::linkMap() const
{
    // Follows the working settings, so a clock source that was written but not yet saved shows at
    // once.
    const bool on = _working.clockFrom(ClockSource::abletonLink);
    return {{0, boolean(_wifiOnline)},
            {1, boolean(on)},
            {2, integer(on ? 1 : 0)},
            {3, integer(on ? 120000 : 0)}};
}

MockDevice::Reply MockDevice::wifiJoin(const PayloadMap& request)
{
    const PayloadValue* first = request.find(0);
    // hasExactKeys has to stay first: it proves that key 0 exists, and only then may the pointer
    // be dereferenced. The same holds for the join form below.
    const bool leave = hasExactKeys(request, {0, 2}) && first->isBool() && !first->toBool();
    const bool join =
        hasExactKeys(request, {0, 1, 2}) && first->isText() && request.find(1)->isText();
    if (!leave && !join) {
        return status(ReplyStatus::notAccepted);
    }
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid);
    }
    // Exactly one of the two forms holds at this point, so a false join means the request was to
    // leave. Any two texts put the simulated module online.
    _wifiOnline = join;
    return done();
}

int64_t MockDevice::activityMask(const MockLink& link) const
{
    static constexpr std::array<int64_t, 4> pattern{1, 0, 36, 0};
    // The pattern moves on every 450 ms: 1000 ms gives step 2 and the mask 36, and 1800 ms is back
    // at step 0. Adding 4 and taking the remainder again keeps the index within 0 to 3 for a
    // negative time, where the C++ remainder is negative.
    const int64_t phase = ((link.epochMillis() / 450) % 4 + 4) % 4;
    return pattern[static_cast<size_t>(phase)];
}

PayloadMap MockDevice::cvReadMap(CvForm form) const
{
    PayloadMap map;
    for (size_t i = 0; i < _assignments.size(); ++i) {
        const CvAssignment& a = _assignments[i];
        const bool gamepad = isGamepadEvent(a.event);
        int64_t word = encodeWord(a);
        if (form == CvForm::basic || form == CvForm::ranges) {
            // Each form shows only as much of the word as it can carry: 22 bits here, 28 for
            // voices, all of it for gamepad. Gamepad events read as 0 in the three other forms.
            word = gamepad ? 0 : word & 0x3FFFFF;
        } else if (form == CvForm::voices) {
            word = gamepad ? 0 : word & 0xFFFFFFF;
        }
        map.insert(static_cast<int64_t>(i), integer(word));
    }
    if (form == CvForm::basic) {
        return map;
    }
    for (size_t i = 0; i < _assignments.size(); ++i) {
        const CvAssignment& a = _assignments[i];
        const int64_t second = form == CvForm::gamepad   ? secondWord(a)
                               : isGamepadEvent(a.event) ? 0
                                                         : voltageRangeWord(a);
        // The offset of 8 keeps the second words clear of the first ones: output 3 is found at
        // keys 3 and 11.
        map.insert(8 + static_cast<int64_t>(i), integer(second));
    }
    return map;
}

MockDevice::Reply MockDevice::writeCv(int64_t command, const PayloadMap& request)
{
    const bool basic = command == commandNumber(Command::writeCvBasic);
    // Key 3 holds the word for a second output, so its presence alone tells a pair from a single
    // write. Forms other than basic add a second word per output, at keys 4 and 5.
    const bool pair = request.contains(3);
    const bool keysOk =
        basic ? (pair ? hasExactKeys(request, {0, 1, 2, 3}) : hasExactKeys(request, {0, 1, 2}))
              : (pair ? hasExactKeys(request, {0, 1, 2, 3, 4, 5})
                      : hasExactKeys(request, {0, 1, 2, 4}));
    const bool kindsOk =
        std::all_of(request.begin(), request.end(),
                    [](const PayloadMap::Entry& e) { return e.second.isInteger(); });
    if (!keysOk || !kindsOk) {
        return status(ReplyStatus::notAccepted);
    }
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid);
    }
    const int64_t index = request.integer(0);
    // A pair also writes index + 1, so it can start at 6 at the latest.
    if (index < 0 || index >= (pair ? 7 : 8)) {
        return status(ReplyStatus::notAccepted);
    }
    // The upper limit follows the form: 22 bits for basic and ranges, 31 for voices, and no limit
    // beyond the integer itself for gamepad.
    const int64_t limit = command == commandNumber(Command::writeCvVoices)    ? 0x7FFFFFFF
                          : command == commandNumber(Command::writeCvGamepad) ? INT64_MAX
                                                                              : 0x3FFFFF;
    const int64_t word = request.integer(1);
    const int64_t partnerWord = pair ? request.integer(3) : 0;
    if (word > limit || partnerWord > limit) {
        return status(ReplyStatus::notAccepted);
    }
    CvAssignment first;
    CvAssignment second;
    // Both words are decoded before either is stored, so an invalid partner leaves both outputs as
    // they were.
    try {
        first = fromWord(word, basic ? 0 : request.integer(4));
        if (pair) {
            second = fromWord(partnerWord, basic ? 0 : request.integer(5));
        }
    } catch (const ProtocolException&) {
        return status(ReplyStatus::notAccepted);
    }
    _assignments[static_cast<size_t>(index)] = first;
    if (pair) {
        _assignments[static_cast<size_t>(index + 1)] = second;
    }
    const CvForm form = basic                                              ? CvForm::basic
                        : command == commandNumber(Command::writeCvRanges) ? CvForm::ranges
                        : command == commandNumber(Command::writeCvVoices) ? CvForm::voices
                                                                           : CvForm::gamepad;
    return done(cvReadMap(form));
}

MockDevice::Reply MockDevice::writeStickPair(const PayloadMap& request)
{
    const bool kindsOk =
        std::all_of(request.begin(), request.end(),
                    [](const PayloadMap::Entry& e) { return e.second.isInteger(); });
    if (!hasExactKeys(request, {0, 1, 2, 3, 4, 5}) || !kindsOk) {
        return status(ReplyStatus::notAccepted);
    }
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid);
    }
    const int64_t index = request.integer(0);
    const int64_t partner = request.integer(5);
    if (index < 0 || index >= 8) {
        return status(ReplyStatus::notAccepted);
    }
    // One second word serves both outputs of the pair.
    const int64_t shared = request.integer(4);
    CvAssignment first;
    CvAssignment second;
    try {
        first = fromWord(request.integer(1), shared);
        second = fromWord(request.integer(3), shared);
    } catch (const ProtocolException&) {
        return status(ReplyStatus::notAccepted);
    }
    // The partner can be any other output, not just the next one. Its range has to be settled
    // here, before it is used as an array index.
    if (partner == index || partner < 0 || partner >= 8 || first.event != CvEvent::hidStick ||
        second.event != CvEvent::hidStick || first.hidWord == second.hidWord) {
        return status(ReplyStatus::notAccepted);
    }
    const auto p = static_cast<size_t>(partner);
    const auto i = static_cast<size_t>(index);
    // Only the partner must be free; whatever the output at index holds is overwritten when the
    // partner is unassigned.
    if (_assignments[p].event != CvEvent::unassigned) {
        // Only a repeat of the very same pair may land on an assigned partner.
        const auto same = [](const CvAssignment& held, const CvAssignment& wanted) {
            return isGamepadEvent(held.event) && held.hidWord == wanted.hidWord &&
                   held.hidExtra == wanted.hidExtra;
        };
        // Repeating a request that already went through therefore succeeds again, while a partner
        // in other use is refused before either output changes.
        if (!same(_assignments[p], second) || !same(_assignments[i], first)) {
            return status(ReplyStatus::refused);
        }
    }
    _assignments[i] = first;
    _assignments[p] = second;
    return done(cvReadMap(CvForm::gamepad));
}

MockDevice::Reply MockDevice::usbHostPorts(const PayloadMap& request)
{
    // An empty request asks for the number of ports and needs no session; one with entries selects
    // a port.
    if (request.isEmpty()) {
        return done({{0, integer(_usbHostActive ? 2 : 0)}});
    }
    const bool ok = _usbHostActive && hasExactKeys(request, {0, 1, 2}) &&
                    intAt(request, 1) == (attachedUsbVendor << 16 | attachedUsbProduct) &&
                    sessionMatches(request) && isIntIn(request, 0, 0, 1);
    if (!ok) {
        return status(ReplyStatus::refused);
    }
    // The selected port then appears in the USB status under keys 6 and 7 while the module is
    // hosting.
    _hostPort = request.integer(0);
    return done();
}

MockDevice::Reply MockDevice::gamepadLearn(const PayloadMap& request)
{
    // The session is judged before the operation, so even an empty request is answered with
    // sessionInvalid.
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid);
    }
    const auto op = intAt(request, 0);
    if (op == 1 || op == 3) {
        // Operations 1 and 3 each hand out a new token; operation 0 answers 0 and leaves the
        // counter as it is.
        ++_padLearnToken;
        return done({{0, integer(_padLearnToken)}});
    }
    if (op == 0) {
        return done({{0, integer(0)}});
    }
    return status(ReplyStatus::notAccepted);
}

MockDevice::Reply MockDevice::cvStream(const PayloadMap& request, MockLink& link)
{
    const int64_t now = link.nowMicros();
    auto& queue = link.queuedFrames;
    // The queue is in ascending order, so everything up to now can be cut off its front; a frame
    // due exactly now is gone too. This comes first because the free space reported and checked
    // below depends on it.
    queue.erase(queue.begin(), std::upper_bound(queue.begin(), queue.end(), now));
    // Captures by reference and is evaluated when called, so each reply shows the lease and the
    // queue as they are after the operation.
    const auto streamRecord = [&] {
        return PayloadMap{{0, integer(link.lease)},
                          {1, integer(cvQueueCapacity - static_cast<int64_t>(queue.size()))},
                          {2, integer(modulo32(now))}};
    };

    // The clock status can be read without a session or a lease.
    if (hasExactKeys(request, {0}) && intAt(request, 0) == 0) {
        int64_t period = _working.clockFrom(ClockSource::internal)
                             ? 2'500'000 / _working.internalBpm
                         : _working.clockFrom(ClockSource::clockIn)     ? 500'000
                         : _working.clockFrom(ClockSource::abletonLink) ? 500'000
                                                                        : 20'833;
        // A negative ratio lengthens the period and a positive one shortens it: 500'000 becomes
        // 1'000'000 at -2 and 125'000 at 4. Neither the ratio nor internalBpm may be 0 here, as
        // both are divisors.
        period =
            _working.clockRatio < 0 ? period * -_working.clockRatio : period / _working.clockRatio;
        // Whole periods since link time 0. At 1'700'000 with a period of 500'000 there are 3, and
        // key 6 reports the latest tick as 1'500'000. Multiplying before the reduction to 32 bits
        // keeps the two consistent.
        const int64_t ticks = now / period;
        PayloadMap map = streamRecord();
        map.insert(3, integer(_working.clockSource));
        map.insert(4, integer(_working.clockRatio));
        // Packs source and ratio into one number; the 8 keeps small negative ratios from reaching
        // into the source's part. Source 1 with ratio -2 gives 32 - 2 + 8 = 38.
        map.insert(5, integer(_working.clockSource * 32 + _working.clockRatio + 8));
        map.insert(6, integer(modulo32(period * ticks)));
        map.insert(7, integer(period));
        map.insert(8, integer(modulo32(ticks)));
        map.insert(9, integer(_working.clockFrom(ClockSource::abletonLink) ? 0 : 1));
        map.insert(10, boolean(true));
        map.insert(11, integer(0));
        map.insert(12, integer(0));
        map.insert(13, integer(0));
        map.insert(14, integer(0));
        map.insert(15, integer(link.leaseMask));
        return done(std::move(map));
    }
    if (!sessionMatches(request)) {
        return status(ReplyStatus::sessionInvalid);
    }
    const auto op = intAt(request, 0);
    if (op == 1) {
        // The mask must have at least one bit set, which also keeps the frame size computed below
        // from being 0.
        if (!isIntIn(request, 1, 1, 255)) {
            return status(ReplyStatus::notAccepted);
        }
        // A link holds one lease at a time; a second request has to wait until the first lease is
        // released.
        if (link.lease != 0) {
            return status(ReplyStatus::busy);
        }
        link.leaseMask = request.integer(1);
        // Incremented before use, so no lease gets the number the counter started from, and 0 can
        // go on meaning that there is none.
        link.lease = ++link.leaseCounter;
        return done(streamRecord());
    }
    if (op != 2 && op != 3) {
        return status(ReplyStatus::notAccepted);
    }
    // The test for 0 is needed as well: without it, a request carrying 0 would match a link that
    // has no lease.
    if (link.lease == 0 || intAt(request, 1) != link.lease) {
        return status(ReplyStatus::refused);
    }
    // Releasing also discards frames still queued, and the reply then shows lease 0.
    if (op == 3) {
        link.reset();
        return done(streamRecord());
    }

    const auto startUs = intAt(request, 3);
    const auto intervalUs = intAt(request, 4);
    const PayloadValue* samples = request.find(5);
    if (!startUs || !intervalUs || samples == nullptr || !samples->isText()) {
        return status(ReplyStatus::notAccepted);
    }
    // Each output in the mask takes four characters per frame. Mask 5 has two bits, so a frame is
    // 8 characters, and a text of 24 holds three frames.
    const int64_t frameChars = 4 * std::popcount(static_cast<uint64_t>(link.leaseMask));
    const int64_t length = samples->toText().size();
    if (length == 0 || length % frameChars != 0) {
        return status(ReplyStatus::notAccepted);
    }
    const int64_t frames = length / frameChars;
    const int64_t interval = *intervalUs;
    // Without an interval, several frames would all fall on the same moment.
    if (frames > 1 && interval == 0) {
        return status(ReplyStatus::notAccepted);
    }
    // A single frame with start and interval 0 empties the queue, and its samples go unused. This
    // has to come before the timing check, which treats start 0 as an ordinary time.
    if (frames == 1 && *startUs == 0 && interval == 0) {
        queue.clear();
        return done(streamRecord());
    }
    // The difference is taken modulo 2^32 and read as signed, so it survives the wrap: now at 2^32
    // - 50 and a start of 100 give 150. A start in the past comes out negative and is refused.
    const int64_t delta = static_cast<int32_t>(low32(*startUs) - low32(now));
    // The interval is bounded before it is multiplied, so the span cannot overflow.
    const bool timingOk = delta > 0 && (interval == 0 || interval >= minFrameIntervalUs) &&
                          interval <= maxQueueAheadUs &&
                          delta + (frames - 1) * interval <= maxQueueAheadUs;
    if (!timingOk) {
        return status(ReplyStatus::notAccepted);
    }
    // A batch is queued whole or not at all: with 60 frames waiting, four more fit and five are
    // answered with busy.
    if (static_cast<int64_t>(queue.size()) + frames > cvQueueCapacity) {
        return status(ReplyStatus::busy);
    }
    // A batch has to begin after the last queued frame. This keeps the queue ascending, which the
    // search at the top of this method relies on.
    if (!queue.empty() && queue.back() >= now + delta) {
        return status(ReplyStatus::refused);
    }
    for (int64_t i = 0; i < frames; ++i) {
        // Stores full link time, not the 32-bit start, so later comparisons are not affected by
        // the wrap.
        queue.push_back(now + delta + i * interval);
    }
    return done(streamRecord());
}

MockDevice::Reply MockDevice::bleMidi(const PayloadMap& request)
{
    const bool connected = _bleCentral && _bleMidiStatus == BleMidiStatus::connected;
    // An empty request reads the state and needs no session.
    if (request.isEmpty()) {
        return done({{0, boolean(_bleCentral)},
                     {1, integer(connected ? 3 : 0)},
                     {2, text(connected ? "MIDI Keyboard" : "")},
                     {3, integer(_bleScanning ? _bleScanId : 0)},
                     {4, integer(_bleScanning ? 1 : 0)},
                     {5, boolean(false)},
                     {6, boolean(connected)},
                     {7, boolean(_bleMidiStatus == BleMidiStatus::connected)}});
    }
    // A session identifier marks the request as an operation; without one it can only be a query
    // for scan results, handled at the end.
    if (request.contains(sessionIdKey)) {
        if (!sessionMatches(request)) {
            return status(ReplyStatus::sessionInvalid);
        }
        const auto op = intAt(request, 0);
        bool accepted = true;
        // Operation 2 turns the central role on and 1 turns it off; either way the connection is
        // dropped.
        if (op == 1 || op == 2) {
            _bleCentral = op == 2;
            _bleMidiStatus = BleMidiStatus::idle;
        } else if (op == 3) {
            // A new number for each scan makes connect and result requests that refer to an
            // earlier scan fail.
            ++_bleScanId;
        } else if (op == 5 && _bleScanning && intAt(request, 1) == _bleScanId &&
                   intAt(request, 3) == 0) {
            _bleMidiStatus = BleMidiStatus::connected;
        } else if (op == 4 || op == 6) {
            _bleMidiStatus = BleMidiStatus::idle;
        } else {
            accepted = false;
        }
        // Every operation except 3 ends the scan, even one that is refused. This must follow the
        // chain above, because operation 5 still needs to see whether a scan was running.
        _bleScanning = op == 3;
        return accepted ? done() : status(ReplyStatus::notAccepted);
    }
    // Results exist only while the scan runs, under its current number, and entry 0 is the single
    // one there is.
    if (_bleScanning && hasExactKeys(request, {0, 1}) && intAt(request, 0) == _bleScanId &&
        intAt(request, 1) == 0) {
        return done(
            {{0, integer(0)}, {1, text("MIDI Keyboard")}, {2, integer(-59)}, {3, integer(0xABCD)}});
    }
    return status(ReplyStatus::refused);
}

} // namespace vesk
