#pragma once
// The once-a-second status poll of one connection: reads the module's USB, BLE MIDI, Link and
// firmware update status, lets the BLE MIDI and Wi-Fi setups follow them, stores what changed in
// the connection and says when the screens must rebuild. A poll that times out probes the
// module once and closes the session when the probe is not answered either.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"
#include "platform/async/clock.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

inline constexpr int64_t kStatusPollMs = 1000;

class ActiveConnection;

// Owned by std::shared_ptr through its connection; its polls keep it alive across their reads.
class StatusPoller : public std::enable_shared_from_this<StatusPoller> {
public:
    struct Hooks {
        // A poll may run and go on: in the foreground, no operation running, not disposed.
        std::function<bool()> allowed;
        // Something the screens show has changed.
        std::function<void()> changed;
        // The module answered neither the poll nor the probe; the session has been closed.
        std::function<void()> lost;
    };

    StatusPoller(std::weak_ptr<ActiveConnection> connection, std::shared_ptr<Clock> clock,
                 Hooks hooks);
    ~StatusPoller();

    // Cancels the timer, then starts the 1 s timer when `run`; every tick starts one poll.
    void restart(bool run);
    void stop() { restart(false); }
    bool polling() const { return _polling; }

private:
    struct Reading {
        std::optional<UsbStatus> usb;
        std::optional<BleMidiStatus> ble;
        std::optional<LinkStatus> link;
        std::optional<OtaStatus> ota;
    };

    void _arm();
    QCoro::Task<void> _poll();
    // Reads every status in turn; ends early, storing nothing, once interrupted.
    QCoro::Task<void> _read(std::shared_ptr<ActiveConnection> connection);
    // A failed state read stays local to this step: the setup keeps its last state.
    QCoro::Task<void> _refreshBleMidi(std::shared_ptr<ActiveConnection> connection, bool changed);
    QCoro::Task<std::optional<OtaStatus>> _readOta(std::shared_ptr<ActiveConnection> connection);
    void _store(ActiveConnection& connection, const Reading& reading);
    QCoro::Task<void> _probe(std::shared_ptr<ActiveConnection> connection);
    bool _interrupted(const ActiveConnection& connection) const;

    std::weak_ptr<ActiveConnection> _connection;
    std::shared_ptr<Clock> _clock;
    Hooks _hooks;
    std::optional<Clock::TimerId> _timer;
    bool _polling = false;
};

} // namespace vesk
