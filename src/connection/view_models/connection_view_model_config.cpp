// Configuration edits: each a guarded write based on the snapshot's revision, saved at once when
// the module reports its configuration dirty.

#include "connection/view_models/connection_view_model.h"

namespace vesk {

// Stores the config a write returned, then saves it when it is still dirty. The result is the
// config stored last, so its revision is the one the next write or restart has to send;
// _usbRoleBody depends on that.
QCoro::Task<ConfigSnapshot>
ConnectionViewModel::_applyConfig(std::shared_ptr<ActiveConnection> connection,
                                  ConfigSnapshot config)
{
    // Stored ahead of the save, so a save that throws still leaves the written config and its
    // revision with the connection.
    connection->storeConfig(config);
    // The connection may have ended while the caller's write was awaited; in that case nothing
    // more is sent to the module.
    if (!config.dirty || !connection->current()) {
        co_return ConfigSnapshot(config);
    }
    const ConfigSnapshot saved = co_await connection->session()->saveConfig(config.revision);
    connection->storeConfig(saved);
    co_return ConfigSnapshot(saved);
}

// Write is a pointer to a DeviceSession member that takes the new value and the expected revision
// and returns the resulting config. The revision is read when this body runs, not when the setter
// was called, so it reflects a config stored in between.
template <typename Write, typename Value>
QCoro::Task<void> ConnectionViewModel::_settingBody(Write write, Value value)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const std::shared_ptr<DeviceSession> session = connection->session();
    const int64_t revision = connection->snapshot()->config.revision;
    const ConfigSnapshot written = co_await ((*session).*write)(value, revision);
    co_await _applyConfig(connection, written);
}

// The setters below pass a member pointer and a value here, and share one path: runGuarded,
// _settingBody, _applyConfig.
template <typename Write, typename Value>
QCoro::Task<void> ConnectionViewModel::_writeSetting(Write write, Value value)
{
    // Captured by copy, and handed on by value: _settingBody keeps its own copies in its coroutine
    // frame and does not rely on the lambda living until it ends.
    GuardedOperation operation = [this, write, value] { return _settingBody(write, value); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_refreshBody()
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    DeviceSnapshot reloaded = co_await connection->repository()->reloadSnapshot();
    // This replaces the whole snapshot, including the config revision that the next edit will
    // send.
    connection->setSnapshot(std::move(reloaded));
    // The assignments are not part of the snapshot: their readers read them again.
    emit cvAssignmentsChanged();
}

QCoro::Task<void> ConnectionViewModel::refresh()
{
    GuardedOperation operation = [this] { return _refreshBody(); };
    co_await runGuarded(std::move(operation));
}

// An empty optional means "keep the current value". The four settings go out in one write, so each
// gap is filled from the current config.
QCoro::Task<void> ConnectionViewModel::_midiRoutingBody(std::optional<int64_t> inputs,
                                                        std::optional<int64_t> clockSource,
                                                        std::optional<int64_t> outputs,
                                                        std::optional<bool> midiClockOut)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const ConfigSnapshot current = connection->snapshot()->config;
    const int64_t internalClock = wire(ClockSource::internal);
    // The same three ports carry MIDI out as MIDI in; Clock OUT is the fourth output bit.
    const int64_t midiOutputs = allMidiInputs;
    // An empty clockSource compares unequal to any value, so edits of other settings skip this
    // block. Choosing the internal clock when it is already in use skips it too, which leaves
    // outputs the user has since turned off alone.
    if (clockSource == internalClock && current.clockSource != internalClock) {
        // The internal clock must reach something: Clock OUT, and TRS when no MIDI output is on.
        if (!outputs) {
            // Existing outputs are kept and bits are added. With current.outputs at 0 the result
            // is Clock OUT plus TRS; with one MIDI output already on, just Clock OUT is added.
            int64_t chosen = current.outputs | wire(MidiPort::clockOut);
            if ((current.outputs & midiOutputs) == 0) {
                chosen |= wire(MidiPort::trs);
            }
            outputs = chosen;
        }
        // An explicit false from the caller is respected; the default applies when nothing was
        // passed.
        if (!midiClockOut) {
            midiClockOut = true;
        }
    }
    const ConfigSnapshot written = co_await connection->session()->writeMidiRouting(
        inputs.value_or(current.midiInputs), clockSource.value_or(current.clockSource),
        outputs.value_or(current.outputs), midiClockOut.value_or(current.midiClockOut),
        current.revision);
    co_await _applyConfig(connection, written);
    // _applyConfig returns normally for a connection that has ended, so this has to be checked
    // again before the link status is read.
    if (!connection->current()) {
        co_return;
    }
    // Tests the requested source, not the stored one: an edit that leaves the clock source out
    // does not trigger the read, even while Link is in use.
    if (clockSource == wire(ClockSource::abletonLink)) {
        co_await _readLinkStatus();
    }
}

QCoro::Task<void> ConnectionViewModel::setMidiRouting(std::optional<int64_t> inputs,
                                                      std::optional<int64_t> clockSource,
                                                      std::optional<int64_t> outputs,
                                                      std::optional<bool> midiClockOut)
{
    GuardedOperation operation = [this, inputs, clockSource, outputs, midiClockOut] {
        return _midiRoutingBody(inputs, clockSource, outputs, midiClockOut);
    };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::setBleBufferMs(int64_t milliseconds)
{
    return _writeSetting(&DeviceSession::writeBleBufferMs, milliseconds);
}

QCoro::Task<void> ConnectionViewModel::setClockRatio(int64_t ratio)
{
    return _writeSetting(&DeviceSession::writeClockRatio, ratio);
}

QCoro::Task<void> ConnectionViewModel::setLinkSnap(bool snap)
{
    return _writeSetting(&DeviceSession::writeLinkSnap, snap);
}

QCoro::Task<void> ConnectionViewModel::setInternalBpm(int64_t bpm)
{
    return _writeSetting(&DeviceSession::writeInternalBpm, bpm);
}

// The order matters: write the role, save it, restart the module, then end the connection. A
// failure before the end leaves the connection open, with the error passing to runGuarded.
QCoro::Task<void> ConnectionViewModel::_usbRoleBody(int64_t role)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const ConfigSnapshot current = connection->snapshot()->config;
    // Repeats the check of setUsbRole on the snapshot at the time the operation runs.
    if (current.usbRole == role) {
        co_return;
    }
    const std::shared_ptr<DeviceSession> session = connection->session();
    const ConfigSnapshot written = co_await session->writeUsbRole(role, current.revision);
    // The restart below needs the revision that results from the save, which may differ from
    // written.revision.
    const ConfigSnapshot stored = co_await _applyConfig(connection, written);
    if (!connection->current()) {
        co_return;
    }
    connection->midiMonitor()->stop();
    co_await session->restartModule(stored.revision);
    if (!connection->current()) {
        co_return;
    }
    // Ended here without waiting for the transport to report the loss. Ending raises the
    // connection generation, so a loss event that arrives later is ignored and cannot replace the
    // message set below. Passing false also drops the reconnect offer.
    _endConnection(false);
    _message = QStringLiteral("USB role changed. The module is restarting; reconnect to continue.");
}

QCoro::Task<void> ConnectionViewModel::setUsbRole(int64_t role)
{
    // An unchanged role returns without entering runGuarded. The connected() test comes first
    // because snapshot() is dereferenced.
    if (connected() && snapshot()->config.usbRole == role) {
        co_return;
    }
    GuardedOperation operation = [this, role] { return _usbRoleBody(role); };
    co_await runGuarded(std::move(operation));
}

// Unlike the config edits, this sends no config revision and stores no result. The lambda shares
// ownership of the session, which keeps it alive until the operation has been called.
QCoro::Task<void> ConnectionViewModel::setUsbHostPort(UsbStatus status, int64_t port)
{
    const std::shared_ptr<DeviceSession> current = session();
    GuardedOperation operation = [current, status, port] {
        // The new port shows with the next status poll.
        return current->selectUsbHostPort(status, port);
    };
    co_await runGuarded(std::move(operation));
}

} // namespace vesk
