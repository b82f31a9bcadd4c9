// Foreground and background: the status poll runs only in the foreground, and the return to it
// reloads the connection or reconnects after a loss in the background.

#include "connection/view_models/connection_view_model.h"

#include "platform/async/detached.h"

namespace vesk {

// Takes the foreground flag as it is now, so callers must update _foreground before calling.
void ConnectionViewModel::_restartPoll()
{
    if (_connection) {
        _connection->poller().restart(_foreground && !_disposed);
    }
}

QCoro::Task<void> ConnectionViewModel::setForeground(bool foreground)
{
    if (foreground == _foreground || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _foreground = foreground;
    // Runs detached, so a slow release check does not hold up the reload of the connection.
    if (foreground && _deps.updateService && _deps.updateService->isCheckDue()) {
        runDetached(checkForUpdates(false), QStringLiteral("Update check"));
    }
    _restartPoll();
    if (const std::shared_ptr<MidiMonitorViewModel> monitor = midiMonitorModel();
        !foreground && monitor) {
        monitor->setActive(false);
    }
    // With an operation running, the refresh is left to runGuarded, which does it once the
    // operation ends. Going to the background again withdraws the request. _working is tested
    // instead of _busy because a reload on resume sets only the latter and needs no second
    // refresh.
    _refreshAfterOperation = foreground && _working;
    _notify();
    if (foreground && !_busy) {
        co_await _resumeRefresh();
    }
}

// With no reconnect request, only the MIDI monitor is switched back on. Otherwise a connection
// still held is reloaded first, and a new one is made only if that fails.
QCoro::Task<void> ConnectionViewModel::_resumeRefresh()
{
    QPointer<ConnectionViewModel> guard(this);
    if (_reconnect) {
        // Remembered so that a request replaced during the awaits is not acted on.
        const uint64_t action = _reconnect->id;
        bool reconnectNeeded = true;
        if (std::shared_ptr<ActiveConnection> connection = _connection) {
            reconnectNeeded = !(co_await _reloadOnResume(std::move(connection)));
            if (!guard) {
                co_return;
            }
        }
        if (reconnectNeeded) {
            co_await _reconnectOnResume(action);
            if (!guard) {
                co_return;
            }
        }
    }
    if (const std::shared_ptr<MidiMonitorViewModel> monitor = midiMonitorModel()) {
        monitor->setActive(_foreground);
    }
}

// Returns true only if a fresh snapshot arrived and the connection is still the current one. On
// false, _resumeRefresh goes on to reconnect.
QCoro::Task<bool> ConnectionViewModel::_reloadOnResume(std::shared_ptr<ActiveConnection> connection)
{
    QPointer<ConnectionViewModel> guard(this);
    _resumeRefreshing = true;
    _busy = true;
    std::optional<DeviceSnapshot> reloaded;
    std::exception_ptr failure;
    try {
        reloaded = co_await connection->repository()->reloadSnapshot();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return false;
    }
    const bool kept = reloaded && connection->current();
    if (kept) {
        connection->setSnapshot(std::move(*reloaded));
        emit cvAssignmentsChanged();
    } else if (failure && connection->current() && !_endForRequiredUpdate(failure)) {
        _endConnection(true);
    }
    // Cleared on every outcome: a flag left set would refuse every later operation.
    _resumeRefreshing = false;
    _busy = false;
    _notify();
    co_return kept;
}

QCoro::Task<void> ConnectionViewModel::_reconnectOnResume(uint64_t action)
{
    if (!(co_await _awaitEnding())) {
        co_return;
    }
    // Everything is tested again, because the wait may have seen a new operation, a move to the
    // background or another reconnect request.
    if (!_disposed && _foreground && !_busy && _reconnect && _reconnect->id == action) {
        const ConnectTarget target = _reconnect->target;
        co_await _connect(target);
    }
}

} // namespace vesk
