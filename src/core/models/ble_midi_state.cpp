/*
 * Builds the request maps for the module's BLE MIDI operations and turns its replies into a
 * checked state record and scan list. A list read starts from a decoded BleMidiState, whose count
 * and scanId say how many entries to expect and which scan to ask for; readBleMidiScanList then
 * alternates nextRequest and addPage until that count is reached. Entries keep the session they
 * were read in, and bleMidiConnectRequest refuses one whose session is no longer current.
 */
#include "core/models/ble_midi_state.h"

#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <array>

namespace vesk {

namespace {

using Kind = PayloadValue::Kind;

bool hasKind(const PayloadMap& map, int64_t key, Kind kind)
{
    const PayloadValue* v = map.find(key);
    return v != nullptr && v->kind() == kind;
}

// Key 0 holds the operation number: 1 and 2 set the role, 3 and 4 start and stop a scan, 5
// connects and 6 disconnects.
PayloadMap operation(int64_t op)
{
    return PayloadMap{{0, PayloadValue::integer(op)}};
}

} // namespace

QString toString(BleMidiPhase phase)
{
    static constexpr std::array<const char*, 7> members = {
        "idle", "scanning", "connecting", "ready", "waiting", "failed", "closing"};
    return QStringLiteral("BleMidiPhase.") +
           QString::fromLatin1(members[static_cast<size_t>(phase)]);
}

BleMidiState decodeBleMidiState(const PayloadMap& map)
{
    static constexpr std::array<Kind, 7> kinds = {Kind::boolean, Kind::integer, Kind::text,
                                                  Kind::integer, Kind::integer, Kind::boolean,
                                                  Kind::boolean};
    // An eighth entry is optional but must be a boolean under key 7; without it outputReady stays
    // false.
    bool ok = map.size() == 7 || (map.size() == 8 && hasKind(map, 7, Kind::boolean));
    for (size_t key = 0; ok && key < kinds.size(); ++key) {
        ok = hasKind(map, static_cast<int64_t>(key), kinds[key]);
    }
    if (!ok) {
        throwProtocolError(QStringLiteral("BLE MIDI state"));
    }
    const int64_t phase = map.integer(1);
    const int64_t scanId = map.integer(3);
    const int64_t count = map.integer(4);
    // The phase limit keeps the enum cast below valid. Held results need a scan they belong to, so
    // count 3 with scanId 0 is refused while count 0 with scanId 0 passes.
    if (phase < 0 || phase > 6 || scanId < 0 || count < 0 || count > bleMidiMaxScanEntries ||
        (count >= 1 && scanId == 0)) {
        throwProtocolError(QStringLiteral("BLE MIDI state"));
    }
    BleMidiState state;
    state.role = map.boolean(0) ? BleMidiRole::central : BleMidiRole::peripheral;
    state.phase = static_cast<BleMidiPhase>(phase);
    state.name = map.text(2);
    state.scanId = scanId;
    state.count = count;
    state.storageError = map.boolean(5);
    state.reconnect = map.boolean(6);
    state.outputReady = map.size() == 8 && map.boolean(7);
    return state;
}

PayloadMap bleMidiRoleRequest(BleMidiRole role)
{
    return operation(role == BleMidiRole::peripheral ? 1 : 2);
}

PayloadMap bleMidiStartScanRequest()
{
    return operation(3);
}

PayloadMap bleMidiStopScanRequest()
{
    return operation(4);
}

PayloadMap bleMidiDisconnectRequest()
{
    return operation(6);
}

PayloadMap bleMidiConnectRequest(const BleMidiScanEntry& entry, std::optional<int64_t> sessionId)
{
    if (!sessionId || entry.sessionId != *sessionId) {
        throw CommandException(ReplyStatus::sessionInvalid);
    }
    return PayloadMap{{0, PayloadValue::integer(5)},
                      {1, PayloadValue::integer(entry.scanId)},
                      {3, PayloadValue::integer(entry.index)}};
}

BleMidiScanListReader::BleMidiScanListReader(const BleMidiState& state,
                                             std::optional<int64_t> sessionId)
    : _state(state), _sessionId(0)
{
    if (!sessionId) {
        throw StateError(QStringLiteral("Identify the device first"));
    }
    _sessionId = *sessionId;
}

bool BleMidiScanListReader::needsMore() const
{
    return static_cast<int64_t>(_entries.size()) < _state.count;
}

PayloadMap BleMidiScanListReader::nextRequest() const
{
    return PayloadMap{{0, PayloadValue::integer(_state.scanId)},
                      {1, PayloadValue::integer(static_cast<int64_t>(_entries.size()))}};
}

void BleMidiScanListReader::addPage(const PayloadMap& map, std::optional<int64_t> currentSessionId)
{
    const auto fail = [] { throwProtocolError(QStringLiteral("BLE MIDI page")); };
    const auto m = static_cast<int64_t>(_entries.size());
    // A page is one cursor plus three values per entry, so integer division gives the entry count:
    // with 5 entries held, a map of 10 adds 10 / 3 = 3 and n is 8. Key 0 must then be 8, the next
    // start, or 0 if 8 completes the list. An empty page fails m < n, so an accepted page makes
    // progress and the read loop ends.
    const int64_t n = m + static_cast<int64_t>(map.size() / 3);
    if (!(m < n) || n > _state.count || n > bleMidiMaxScanEntries ||
        static_cast<int64_t>(map.size()) != 1 + 3 * (n - m) || !hasKind(map, 0, Kind::integer) ||
        map.integer(0) != (n == _state.count ? 0 : n) || currentSessionId != _sessionId) {
        fail();
    }
    // Entries are gathered aside first, so a bad one in mid-page leaves the reader as it was.
    std::vector<BleMidiScanEntry> page;
    for (int64_t i = 0; i < n - m; ++i) {
        const int64_t key = 1 + 3 * i;
        if (!hasKind(map, key, Kind::text) || !hasKind(map, key + 1, Kind::integer) ||
            !hasKind(map, key + 2, Kind::integer)) {
            fail();
        }
        page.push_back({m + i, map.text(key), map.integer(key + 1), _state.scanId, _sessionId,
                        map.integer(key + 2)});
    }
    _entries.insert(_entries.end(), page.begin(), page.end());
}

// Both parameters are taken by value so that they live in the coroutine and stay valid across its
// suspensions.
QCoro::Task<std::vector<BleMidiScanEntry>>
readBleMidiScanList(std::shared_ptr<BleMidiScanPages> pages, BleMidiState state)
{
    BleMidiScanListReader reader(state, pages->sessionId());
    while (reader.needsMore()) {
        PayloadMap request = reader.nextRequest();
        const PayloadMap reply = co_await pages->readBleMidiScanPage(std::move(request));
        reader.addPage(reply, pages->sessionId());
    }
    co_return reader.entries();
}

} // namespace vesk
