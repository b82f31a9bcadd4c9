#pragma once
// The module's MIDI monitor as the CV learn reads it: the batch request (with filter and
// gamepad pad token) and the decoders of event batches and gamepad captures.

#include "core/protocol/payload_map.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

inline constexpr int64_t midiMonitorMaxEvents = 6;

enum class MidiMonitorFilter { all = 0, cvLearn, bleNotes, usbNotes, trsNotes };
QString toString(MidiMonitorFilter filter);

struct MidiMonitorEvent {
    int64_t stamp = 0;   // module time in milliseconds
    int64_t message = 0; // source, flag, data-byte count, status byte and data bytes
    bool operator==(const MidiMonitorEvent&) const = default;
};

// Below 2^27, at most two data bytes (bits 3-4), a status byte (bits 5-12) of 0x80 or more.
bool isValidMonitorMessage(int64_t message);

// The two words of a captured gamepad control.
struct GamepadBinding {
    int64_t word = 0;
    int64_t extra = 0;
    bool operator==(const GamepadBinding&) const = default;
};

struct MidiMonitorBatch {
    int64_t cursor = 0;
    int64_t latest = 0;
    int64_t lost = 0;
    std::vector<MidiMonitorEvent> events;
    std::optional<GamepadBinding> binding; // gamepad capture form only
    std::optional<int64_t> pairWord;
    bool operator==(const MidiMonitorBatch&) const = default;
};

struct MidiMonitorRequest {
    // Without the session identifier.
    PayloadMap map;
    // The request carries the filter entries: a status 1 answer means the module knows none,
    // and the plain request follows.
    bool filtered = false;
    // The reply may be a gamepad capture.
    bool gamepadAllowed = false;
};

// Raises ProtocolException "argument" unless cursor is 0..0xFFFFFFFF and limit 0..6.
MidiMonitorRequest buildMidiMonitorRequest(int64_t cursor, int64_t limit, MidiMonitorFilter filter,
                                           std::optional<int64_t> padToken, bool filterSupported);

// Raises ProtocolException "monitor_schema" for a reply of the wrong shape.
MidiMonitorBatch decodeMidiMonitorBatch(const PayloadMap& map, bool gamepadAllowed);

} // namespace vesk
