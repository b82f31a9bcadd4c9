#pragma once
// Typed records decoded from the module's replies: who the module is, what it can do, how its
// radio, Link, USB port, BLE MIDI and firmware update stand, its activity, and its configuration.
// Every decoder runs the schema check first, then its own range checks, and raises
// ProtocolException with a reason word instead of producing a partial record.

#include "core/models/version_parts.h"
#include "core/protocol/payload_map.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vesk {

// --- Firmware version gates ---

using FirmwareVersion = VersionParts;

// Read with parseGateVersion. False for a text that is not three decimal parts: such a version
// passes no gate.
bool firmwareAtLeast(const QString& text, FirmwareVersion minimum);

inline constexpr FirmwareVersion schemaCeilingFirmware{1, 0, 5};
inline constexpr FirmwareVersion polyAftertouchVoicesFirmware{0, 2, 46};
inline constexpr FirmwareVersion cvClockFirmware{0, 2, 48};

// --- Device information (command 1) ---

struct DeviceInfo {
    QString model;
    QString hardwareRevision;
    QString firmwareVersion;
    int64_t sessionId = 0;

    // The firmware gates; derived from the version text, which never changes in a record.
    bool supportsPolyAftertouchVoices() const
    {
        return firmwareAtLeast(firmwareVersion, polyAftertouchVoicesFirmware);
    }
    bool supportsCvClock() const { return firmwareAtLeast(firmwareVersion, cvClockFirmware); }

    // Raises "schema" for the wrong entries or a session identifier of 0 or below.
    static DeviceInfo fromMap(const PayloadMap& map);

    bool operator==(const DeviceInfo&) const = default;
};

// --- Capabilities (command 2) ---

struct DeviceCapabilities {
    bool bleMidi = false;
    bool usbMidi = false;
    bool cvOutput = false;
    bool moduleAutoDetect = false;
    int64_t configuredModules = 0;
    int64_t outputChannels = 0;
    int64_t channelsPerDac = 0;
    int64_t minCvMv = 0;
    int64_t maxCvMv = 0;
    int64_t maxPayloadBytes = 0;

    static DeviceCapabilities fromMap(const PayloadMap& map);

    bool operator==(const DeviceCapabilities&) const = default;
};

// --- Ableton Link and Wi-Fi (command 9, part of command 28) ---

struct LinkStatus {
    bool wifiOnline = false;
    bool enabled = false;
    int64_t peers = 0;
    int64_t tempoMillibpm = 0;

    static LinkStatus fromMap(const PayloadMap& map);

    bool operator==(const LinkStatus&) const = default;
};

// --- USB port (command 7, keys 0 to 12 of command 28) ---

struct UsbStatus {
    int64_t role = 0; // current role: 0 negotiating, 1 device, 2 host
    bool enabled = false;
    bool mounted = false;
    bool vbus = false;
    int64_t vid = 0;
    int64_t pid = 0;
    int64_t port = 0;
    int64_t cable = 0;
    int64_t received = 0;
    int64_t dropped = 0;
    int64_t errors = 0;
    QString product;
    int64_t policy = 1; // configured role: 1 device, 2 host, 3 automatic
    // Filled in by the session from command 29; not part of the reply.
    int64_t portCount = 0;

    bool host() const { return role == 2; }
    // The key under which the attached device's port count is cached.
    int64_t deviceKey() const { return int64_t((uint64_t(vid) << 16) | uint64_t(pid)); }

    // Twelve entries (policy then follows role) or thirteen.
    static UsbStatus fromMap(const PayloadMap& map);

    // The traffic counters take no part: a change of the counters alone is not a change of
    // status.
    bool operator==(const UsbStatus& other) const;
};

// --- Enumerations ---

enum class BleMidiStatus { idle, discoverable, connected };
enum class OtaPhase { idle, checking, ready, writing, rebooting, failed, current };
enum class BleMidiRole { peripheral, central };

inline constexpr std::array<const char*, 3> bleMidiStatusNames{"idle", "discoverable", "connected"};
inline constexpr std::array<const char*, 7> otaPhaseNames{
    "idle", "checking", "ready", "writing", "rebooting", "failed", "current"};
inline constexpr std::array<const char*, 2> bleMidiRoleNames{"peripheral", "central"};

// "Type.member", for example "BleMidiStatus.connected".
QString toString(BleMidiStatus value);
QString toString(OtaPhase value);
QString toString(BleMidiRole value);

// Command 23: one int under key 0; out of range gives "BLE MIDI status".
BleMidiStatus bleMidiStatusFromMap(const PayloadMap& map);
BleMidiStatus bleMidiStatusFromIndex(int64_t index);

// --- Firmware update status (command 26) ---

struct OtaStatus {
    OtaPhase phase = OtaPhase::idle;
    int64_t bytes = 0;
    int64_t size = 0;
    int64_t error = 0;
    QString version;

    bool operator==(const OtaStatus&) const = default;
};

OtaStatus decodeOtaStatus(const PayloadMap& map);

// --- Combined status (command 28) ---

struct StatusSnapshot {
    BleMidiStatus ble = BleMidiStatus::idle;
    LinkStatus link;
    UsbStatus usb;

    bool operator==(const StatusSnapshot&) const = default;
};

StatusSnapshot decodeStatusSnapshot(const PayloadMap& map);

// --- Activity (command 17, or 13 on older firmware) ---

struct ActivityRecord {
    int64_t cv = 0;   // eight 4-bit fields, output i in bits 4i..4i+3, each 0..13
    int64_t midi = 0; // MIDI activity mask 0..63

    bool operator==(const ActivityRecord&) const = default;
};

ActivityRecord decodeActivity(const PayloadMap& map);
ActivityRecord decodeLegacyActivity(const PayloadMap& map);

// --- USB MIDI port count (command 29 read) ---

int64_t decodeUsbPortCount(const PayloadMap& map);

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
