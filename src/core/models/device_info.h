#pragma once
// Typed records decoded from the module's replies: who the module is, what it can do, how its
// radio, Link, USB port, BLE MIDI and firmware update stand, and its activity (the configuration is
// config_snapshot.h's).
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

} // namespace vesk
