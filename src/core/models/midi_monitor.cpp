#include "core/models/midi_monitor.h"

#include "core/protocol/control_frame.h"

#include <array>

namespace vesk {

namespace {

[[noreturn]] void failSchema()
{
    throwProtocolError(QStringLiteral("monitor_schema"));
}

bool isInteger(const PayloadMap& map, int64_t key)
{
    const PayloadValue* v = map.find(key);
    return v != nullptr && v->isInteger();
}

} // namespace

QString toString(MidiMonitorFilter filter)
{
    static constexpr std::array<const char*, 5> members = {"all", "cvLearn", "bleNotes", "usbNotes",
                                                           "trsNotes"};
    return QStringLiteral("MidiMonitorFilter.") +
           QString::fromLatin1(members[static_cast<size_t>(filter)]);
}

bool isValidMonitorMessage(int64_t message)
{
    return message >= 0 && message < (int64_t{1} << 27) && ((message >> 3) & 3) <= 2 &&
           ((message >> 5) & 0xFF) >= 0x80;
}

MidiMonitorRequest buildMidiMonitorRequest(int64_t cursor, int64_t limit, MidiMonitorFilter filter,
                                           std::optional<int64_t> padToken, bool filterSupported)
{
    if (cursor < 0 || cursor > 0xFFFFFFFFLL || limit < 0 || limit > midiMonitorMaxEvents) {
        throwProtocolError(QStringLiteral("argument"));
    }
    MidiMonitorRequest request;
    request.map = PayloadMap{{0, PayloadValue::integer(cursor)}, {1, PayloadValue::integer(limit)}};
    if (filterSupported && filter != MidiMonitorFilter::all) {
        request.filtered = true;
        request.map.insert(3, PayloadValue::integer(static_cast<int64_t>(filter)));
        if (padToken) {
            request.map.insert(4, PayloadValue::integer(*padToken));
            request.gamepadAllowed = true;
        }
    }
    return request;
}

MidiMonitorBatch decodeMidiMonitorBatch(const PayloadMap& map, bool gamepadAllowed)
{
    MidiMonitorBatch batch;
    const bool captureShape = isInteger(map, 0) && isInteger(map, 1) &&
                              (map.size() == 2 || (map.size() == 3 && isInteger(map, 2)));
    if (gamepadAllowed && captureShape) {
        batch.binding = GamepadBinding{map.integer(0), map.integer(1)};
        if (map.size() == 3) {
            batch.pairWord = map.integer(2);
        }
        return batch;
    }
    if (!isInteger(map, 3)) {
        failSchema();
    }
    const int64_t n = map.integer(3);
    if (n < 0 || n > midiMonitorMaxEvents || static_cast<int64_t>(map.size()) != 2 * n + 4) {
        failSchema();
    }
    for (int64_t key = 0; key < 2 * n + 4; ++key) {
        if (!isInteger(map, key) || map.integer(key) < 0) {
            failSchema();
        }
    }
    batch.cursor = map.integer(0);
    batch.latest = map.integer(1);
    batch.lost = map.integer(2);
    for (int64_t j = 0; j < n; ++j) {
        const MidiMonitorEvent event{map.integer(4 + 2 * j), map.integer(5 + 2 * j)};
        if (!isValidMonitorMessage(event.message)) {
            failSchema();
        }
        batch.events.push_back(event);
    }
    return batch;
}

} // namespace vesk
