#pragma once
// Keeps the state of the module's own BLE MIDI link for the BLE MIDI settings panel: starts the
// user's operations (scan, cancel, disconnect, connect to a result, role) one at a time, and
// follows the module's progress through the connection's status poll.

#include "core/models/ble_midi_state.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// What BLE MIDI setup asks of the connection's device session (command 34).
class BleMidiOperations {
public:
    virtual ~BleMidiOperations() = default;
    // None when the module does not know the request.
    virtual QCoro::Task<std::optional<BleMidiState>> readBleMidiState() = 0;
    virtual QCoro::Task<std::vector<BleMidiScanEntry>> readBleMidiScanList(BleMidiState state) = 0;
    virtual QCoro::Task<void> startBleMidiScan() = 0;
    virtual QCoro::Task<void> stopBleMidiScan() = 0;
    virtual QCoro::Task<void> disconnectBleMidi() = 0;
    virtual QCoro::Task<void> connectBleMidi(BleMidiScanEntry entry) = 0;
    virtual QCoro::Task<void> setBleMidiRole(BleMidiRole role) = 0;
};

class DeviceSession;

// The operations as the device session runs them.
class SessionBleMidiOperations final : public BleMidiOperations {
public:
    explicit SessionBleMidiOperations(std::shared_ptr<DeviceSession> session);
    QCoro::Task<std::optional<BleMidiState>> readBleMidiState() override;
    QCoro::Task<std::vector<BleMidiScanEntry>> readBleMidiScanList(BleMidiState state) override;
    QCoro::Task<void> startBleMidiScan() override;
    QCoro::Task<void> stopBleMidiScan() override;
    QCoro::Task<void> disconnectBleMidi() override;
    QCoro::Task<void> connectBleMidi(BleMidiScanEntry entry) override;
    QCoro::Task<void> setBleMidiRole(BleMidiRole role) override;

private:
    std::shared_ptr<DeviceSession> _session;
};

// Owned by std::shared_ptr (its coroutines keep it alive across their waits); one per
// connection, disposed when the connection ends.
class BleMidiSetup : public QObject, public std::enable_shared_from_this<BleMidiSetup> {
    Q_OBJECT
public:
    explicit BleMidiSetup(std::shared_ptr<BleMidiOperations> operations);

    const std::optional<BleMidiState>& state() const { return _state; }
    const std::vector<BleMidiScanEntry>& results() const { return _results; }
    const std::optional<QString>& error() const { return _error; }
    bool running() const { return _running; }
    bool refreshing() const { return _refreshing; }
    bool stale() const { return _stale; }
    bool disposed() const { return _disposed; }

    QCoro::Task<void> scan();
    QCoro::Task<void> cancel();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> connectResult(BleMidiScanEntry result);
    QCoro::Task<void> setRole(BleMidiRole role);

    // Reads the state when it is stale, when `changed` (the module's BLE MIDI status moved), or
    // while a scan, connect or disconnect is in progress. Busy (4) and not-ready (6) answers
    // leave it stale for the next call; other failures go to the caller.
    QCoro::Task<void> refresh(bool changed = false);
    void dispose();

signals:
    void changed();

private:
    using Action = std::function<QCoro::Task<void>()>;
    QCoro::Task<void> _runOnce(Action action);
    void _notify();

    std::shared_ptr<BleMidiOperations> _operations;
    std::optional<BleMidiState> _state;
    std::vector<BleMidiScanEntry> _results;
    std::optional<QString> _error;
    bool _running = false;
    bool _refreshing = false;
    bool _stale = true;
    bool _disposed = false;
};

} // namespace vesk
