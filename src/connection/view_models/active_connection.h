#pragma once
// One connection to a module, from a successful open until it ends: its repository and session,
// the snapshot, the status poller and the connection's own view models (MIDI activity, Wi-Fi and
// BLE MIDI setup). A coroutine that keeps a connection asks `current()` after each wait.

#include "connection/repositories/device_repository.h"
#include "connection/view_models/ble_midi_setup.h"
#include "connection/view_models/midi_monitor_view_model.h"
#include "connection/view_models/status_poller.h"
#include "connection/view_models/wifi_setup.h"
#include "core/ble/discovered_device.h"

#include <QString>

#include <memory>
#include <optional>

namespace vesk {

// What a connect reaches and how; a reconnect repeats it.
struct ConnectTarget {
    enum class Method { bluetooth, usb, mock };

    Method method = Method::mock;
    std::optional<DiscoveredDevice> device; // none for the simulated module

    // "Bluetooth", "USB" or "Mock", as the screens show it.
    QString label() const;
};

// Owned by std::shared_ptr; the connection view model holds the current one and drops it when
// the connection ends. The view model ends its connection when it is destroyed, so a connection
// that is still current also means that its view model is alive.
class ActiveConnection : public std::enable_shared_from_this<ActiveConnection> {
public:
    struct Parts {
        ConnectTarget target;
        std::shared_ptr<DeviceRepository> repository;
        DeviceSnapshot snapshot;
        std::shared_ptr<MidiMonitorViewModel> midiMonitor;
        std::shared_ptr<WifiSetup> wifiSetup;
        std::shared_ptr<BleMidiSetup> bleMidiSetup;
    };

    // The connection and its status poller, which is not started yet.
    static std::shared_ptr<ActiveConnection> create(Parts parts, std::shared_ptr<Clock> clock,
                                                    StatusPoller::Hooks hooks);
    explicit ActiveConnection(Parts parts);

    bool current() const { return !_ended; }
    // Disposes the connection's view models and stops its poll; the repository, for the
    // caller to close.
    std::shared_ptr<DeviceRepository> end();

    const ConnectTarget& target() const { return _parts.target; }
    const std::shared_ptr<DeviceRepository>& repository() const { return _parts.repository; }
    std::shared_ptr<DeviceSession> session() const { return _parts.repository->session(); }
    // Present while current.
    const std::optional<DeviceSnapshot>& snapshot() const { return _snapshot; }
    // The setters below change nothing once the connection has ended: a late reply belongs to
    // no snapshot on screen.
    void setSnapshot(DeviceSnapshot snapshot);
    void storeConfig(const ConfigSnapshot& config);
    void storeLinkStatus(const std::optional<LinkStatus>& link);

    const std::shared_ptr<MidiMonitorViewModel>& midiMonitor() const { return _parts.midiMonitor; }
    const std::shared_ptr<WifiSetup>& wifiSetup() const { return _parts.wifiSetup; }
    const std::shared_ptr<BleMidiSetup>& bleMidiSetup() const { return _parts.bleMidiSetup; }
    bool wifiConnectPending() const { return _parts.wifiSetup && _parts.wifiSetup->waiting(); }
    StatusPoller& poller() const { return *_poller; }

    // Last statuses read by the poll (or by a firmware update's follow-up).
    const std::optional<BleMidiStatus>& bleMidiStatus() const { return _bleMidiStatus; }
    void setBleMidiStatus(std::optional<BleMidiStatus> status) { _bleMidiStatus = status; }
    const std::optional<OtaStatus>& otaStatus() const { return _otaStatus; }
    void setOtaStatus(std::optional<OtaStatus> status) { _otaStatus = std::move(status); }

private:
    Parts _parts;
    std::optional<DeviceSnapshot> _snapshot;
    std::shared_ptr<StatusPoller> _poller;
    std::optional<BleMidiStatus> _bleMidiStatus;
    std::optional<OtaStatus> _otaStatus;
    bool _ended = false;
};

} // namespace vesk
