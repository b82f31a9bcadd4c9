#pragma once
// The module's own BLE MIDI link (command 34): its state record, the operations that change it,
// and the scan result list read page by page.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"
#include "core/protocol/payload_map.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

inline constexpr int64_t bleMidiMaxScanEntries = 12;

enum class BleMidiPhase { idle = 0, scanning, connecting, ready, waiting, failed, closing };
QString toString(BleMidiPhase phase);

struct BleMidiState {
    int64_t count = 0; // scan results held by the module, 0..12
    QString name;
    bool outputReady = false;
    BleMidiPhase phase = BleMidiPhase::idle;
    bool reconnect = false;
    BleMidiRole role = BleMidiRole::peripheral;
    int64_t scanId = 0;
    bool storageError = false;
    bool operator==(const BleMidiState&) const = default;
};

// Raises ProtocolException "BLE MIDI state" for a reply of the wrong shape or range.
BleMidiState decodeBleMidiState(const PayloadMap& map);

struct BleMidiScanEntry {
    int64_t index = 0;
    QString name;
    int64_t rssi = 0;
    int64_t scanId = 0;
    int64_t sessionId = 0; // the module session the entry was read in
    int64_t suffix = 0;
    bool operator==(const BleMidiScanEntry&) const = default;
};

// Request maps of the operations (session commands).
PayloadMap bleMidiRoleRequest(BleMidiRole role);
PayloadMap bleMidiStartScanRequest();
PayloadMap bleMidiStopScanRequest();
PayloadMap bleMidiDisconnectRequest();
// A CommandException of code 8 when the entry comes from an earlier module session.
PayloadMap bleMidiConnectRequest(const BleMidiScanEntry& entry, std::optional<int64_t> sessionId);

// Collects the scan list of one state record, one page per request.
class BleMidiScanListReader {
public:
    // A state error "Identify the device first" without a known session identifier.
    BleMidiScanListReader(const BleMidiState& state, std::optional<int64_t> sessionId);

    bool needsMore() const;
    // The next page request (plain command).
    PayloadMap nextRequest() const;
    // Raises ProtocolException "BLE MIDI page" for an inconsistent page or a changed session.
    void addPage(const PayloadMap& map, std::optional<int64_t> currentSessionId);
    const std::vector<BleMidiScanEntry>& entries() const { return _entries; }

private:
    BleMidiState _state;
    int64_t _sessionId;
    std::vector<BleMidiScanEntry> _entries;
};

// What reading the scan list asks of the device session. Each page is one queued request of its
// own, so other operations may run between pages; the session identifier is compared across
// them to notice a module restart.
class BleMidiScanPages {
public:
    virtual ~BleMidiScanPages() = default;
    // Command 34 through sendCommand.
    virtual QCoro::Task<PayloadMap> readBleMidiScanPage(PayloadMap request) = 0;
    virtual std::optional<int64_t> sessionId() const = 0;
};

QCoro::Task<std::vector<BleMidiScanEntry>>
readBleMidiScanList(std::shared_ptr<BleMidiScanPages> pages, BleMidiState state);

} // namespace vesk
