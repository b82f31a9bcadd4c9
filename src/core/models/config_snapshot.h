#pragma once
// The module's configuration as read and written (commands 3, 4, 5 and 8): the field table, the
// enumerations it holds and the decoded snapshot. The decoder runs the schema check first, then
// its range checks, and raises ProtocolException with a reason word instead of producing a
// partial record.

#include "core/protocol/payload_map.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vesk {

// --- Configuration snapshot (replies of commands 3, 4, 5 and 8) ---

inline constexpr int64_t newestConfigSchema = 11;

// Where the module's clock comes from; the value is the wire value.
enum class ClockSource : int64_t {
    bleMidi = 0,
    usbMidi = 1,
    trsMidi = 2,
    clockIn = 3,
    abletonLink = 4,
    internal = 5,
};
// The sources a schema knows: the MIDI sources and Clock IN from the start, Ableton Link from
// schema 7, the internal clock from schema 10.
inline constexpr int64_t abletonLinkClockSchema = 7;
inline constexpr int64_t internalClockSchema = 10;
// The combined status read (command 28) and the Link status exist from schema 7 on.
inline constexpr int64_t combinedStatusSchema = 7;

// Bits of the MIDI input mask (`midiInputs`, BLE, USB and TRS) and of the output mask
// (`outputs`, which adds Clock OUT); a single input of older schemas is the bit's position.
enum class MidiPort : int64_t { ble = 1, usb = 2, trs = 4, clockOut = 8 };
// BLE MIDI out is an output from schema 11 on.
inline constexpr int64_t bleMidiOutSchema = 11;

// The configured USB role; a USB status's current role is negotiating, device or host.
enum class UsbRole : int64_t { negotiating = 0, device = 1, host = 2, automatic = 3 };
// Automatic is a configured role from schema 6 on.
inline constexpr int64_t automaticUsbRoleSchema = 6;

inline constexpr int64_t wire(ClockSource source)
{
    return static_cast<int64_t>(source);
}
inline constexpr int64_t wire(MidiPort port)
{
    return static_cast<int64_t>(port);
}
inline constexpr int64_t wire(UsbRole role)
{
    return static_cast<int64_t>(role);
}
// The bit of a single MIDI input (0 BLE, 1 USB, 2 TRS) in the input mask.
inline constexpr int64_t midiPortBit(int64_t singleInput)
{
    return int64_t{1} << singleInput;
}

inline constexpr int64_t allMidiInputs =
    wire(MidiPort::ble) | wire(MidiPort::usb) | wire(MidiPort::trs);
inline constexpr int64_t allOutputs = allMidiInputs | wire(MidiPort::clockOut);

// Clock ratios the module takes: multiplications 1 to 8, divisions -2 to -8.
inline constexpr bool isClockRatio(int64_t ratio)
{
    return (ratio >= -8 && ratio <= -2) || (ratio >= 1 && ratio <= 8);
}

// The entries of the configuration reply, in read-key order, and the settings a write of
// command 4 carries. The write keys are not the read keys.
enum class ConfigField {
    schemaVersion,
    revision,
    unnamedFlag, // checked for its kind only
    storageReady,
    savedValid,
    savedRevision,
    dirty,
    midiInput, // schemas 2 and 3: the single input, also the clock source
    midiInputs,
    bleBufferMs,
    clockSource,
    outputs,
    midiClockOut,
    usbRole,
    clockRatio,
    linkSnap,
    internalBpm,
};

struct ConfigFieldInfo {
    ConfigField field;
    int64_t readKey;
    PayloadValue::Kind kind;
    int64_t firstSchema;
    int64_t writeKey; // -1: not written
    // The write's value rule, and the widest rule a reply's value meets (newest schema);
    // unused for bools.
    int64_t lowest;
    int64_t highest;
};

inline constexpr int64_t notWritten = -1;

inline constexpr std::array<ConfigFieldInfo, 17> configFields{{
    {ConfigField::schemaVersion, 0, PayloadValue::Kind::integer, 1, notWritten, 1,
     newestConfigSchema},
    {ConfigField::revision, 1, PayloadValue::Kind::integer, 1, notWritten, 0, 0xFFFFFFFFLL},
    {ConfigField::unnamedFlag, 2, PayloadValue::Kind::boolean, 1, notWritten, 0, 0},
    {ConfigField::storageReady, 3, PayloadValue::Kind::boolean, 1, notWritten, 0, 0},
    {ConfigField::savedValid, 4, PayloadValue::Kind::boolean, 1, notWritten, 0, 0},
    {ConfigField::savedRevision, 5, PayloadValue::Kind::integer, 1, notWritten, 0, 0xFFFFFFFFLL},
    {ConfigField::dirty, 6, PayloadValue::Kind::boolean, 1, notWritten, 0, 0},
    {ConfigField::midiInput, 7, PayloadValue::Kind::integer, 2, 3, 0, 2},
    {ConfigField::midiInputs, 7, PayloadValue::Kind::integer, 4, 5, 0, allMidiInputs},
    {ConfigField::bleBufferMs, 8, PayloadValue::Kind::integer, 3, 4, 0, 250},
    {ConfigField::clockSource, 9, PayloadValue::Kind::integer, 4, 6, 0,
     wire(ClockSource::internal)},
    {ConfigField::outputs, 10, PayloadValue::Kind::integer, 4, 7, 0, allOutputs},
    {ConfigField::midiClockOut, 11, PayloadValue::Kind::boolean, 4, 8, 0, 0},
    {ConfigField::usbRole, 12, PayloadValue::Kind::integer, 5, 9, wire(UsbRole::device),
     wire(UsbRole::automatic)},
    {ConfigField::clockRatio, 13, PayloadValue::Kind::integer, 8, 10, -8, 8},
    {ConfigField::linkSnap, 14, PayloadValue::Kind::boolean, 9, 11, 0, 0},
    {ConfigField::internalBpm, 15, PayloadValue::Kind::integer, 10, 12, 20, 300},
}};

constexpr const ConfigFieldInfo& configField(ConfigField field)
{
    return configFields[static_cast<size_t>(field)];
}

static_assert([] {
    for (size_t i = 0; i < configFields.size(); ++i) {
        if (static_cast<size_t>(configFields[i].field) != i ||
            (i > 0 && configFields[i].readKey < configFields[i - 1].readKey)) {
            return false;
        }
    }
    return true;
}());

// True when a reply of `schema` carries the field.
constexpr bool configFieldPresent(ConfigField field, int64_t schema)
{
    return schema >= configField(field).firstSchema;
}

// The value rule of a write of this setting.
constexpr bool configWriteInRange(ConfigField field, int64_t value)
{
    const ConfigFieldInfo& info = configField(field);
    return value >= info.lowest && value <= info.highest &&
           (field != ConfigField::clockRatio || isClockRatio(value));
}

struct ConfigSnapshot {
    int64_t schemaVersion = newestConfigSchema;
    int64_t revision = 0;
    int64_t savedRevision = 0;
    bool storageReady = false;
    bool savedValid = false;
    bool dirty = false;
    int64_t midiInput = 2;                    // single input of older schemas: 0 BLE, 1 USB, 2 TRS
    int64_t midiInputs = wire(MidiPort::trs); // MidiPort bits
    int64_t clockSource = wire(ClockSource::trsMidi);                 // a ClockSource
    int64_t outputs = wire(MidiPort::trs) | wire(MidiPort::clockOut); // MidiPort bits
    bool midiClockOut = true;
    int64_t usbRole = wire(UsbRole::device); // a UsbRole
    int64_t clockRatio = 1;
    int64_t internalBpm = 120;
    bool linkSnap = true;
    int64_t bleBufferMs = 0;

    bool clockFrom(ClockSource source) const { return clockSource == wire(source); }

    bool operator==(const ConfigSnapshot&) const = default;
};

// Accepts schemas 1 to 11, filling what an older schema lacks with fixed defaults; anything
// else, or any value out of its rule, raises "schema".
ConfigSnapshot decodeConfigSnapshot(const PayloadMap& map);

} // namespace vesk
