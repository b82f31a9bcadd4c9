/*
 * Runs the user's BLE MIDI operations and keeps a copy of the module's link state and scan
 * results. The public operations wrap a call in an Action for _runOnce(), which runs it, marks the
 * state stale and refreshes. refresh() can also be called directly, and `_refreshing` keeps two
 * reads from overlapping. Listeners hear of changes through _notify(), which stays silent after
 * dispose().
 */
#include "connection/view_models/ble_midi_setup.h"

#include "connection/view_models/error_text.h"
#include "core/device_session/device_session.h"
#include "core/protocol/protocol_exception.h"

namespace vesk {

namespace {

// These phases move on without a user action, so refresh() keeps reading while one lasts. No state
// counts as not in progress.
bool inProgress(const std::optional<BleMidiState>& state)
{
    return state &&
           (state->phase == BleMidiPhase::scanning || state->phase == BleMidiPhase::connecting ||
            state->phase == BleMidiPhase::closing);
}

// Busy and not-ready answers are the module's "ask again later".
bool isRetryLater(std::exception_ptr error)
{
    // Rethrowing is how the type behind an exception_ptr is examined; the exception does not leave
    // this function.
    try {
        std::rethrow_exception(error);
    } catch (const CommandException& e) {
        return e.is(ReplyStatus::busy) || e.is(ReplyStatus::notReady);
    } catch (...) {
        return false;
    }
}

} // namespace

SessionBleMidiOperations::SessionBleMidiOperations(std::shared_ptr<DeviceSession> session)
    : _session(std::move(session))
{}

QCoro::Task<std::optional<BleMidiState>> SessionBleMidiOperations::readBleMidiState()
{
    return _session->readBleMidiState();
}

QCoro::Task<std::vector<BleMidiScanEntry>>
SessionBleMidiOperations::readBleMidiScanList(BleMidiState state)
{
    return _session->readBleMidiScanList(std::move(state));
}

QCoro::Task<void> SessionBleMidiOperations::startBleMidiScan()
{
    return _session->startBleMidiScan();
}

QCoro::Task<void> SessionBleMidiOperations::stopBleMidiScan()
{
    return _session->stopBleMidiScan();
}

QCoro::Task<void> SessionBleMidiOperations::disconnectBleMidi()
{
    return _session->disconnectBleMidi();
}

QCoro::Task<void> SessionBleMidiOperations::connectBleMidi(BleMidiScanEntry entry)
{
    return _session->connectBleMidi(std::move(entry));
}

QCoro::Task<void> SessionBleMidiOperations::setBleMidiRole(BleMidiRole role)
{
    return _session->setBleMidiRole(role);
}

BleMidiSetup::BleMidiSetup(std::shared_ptr<BleMidiOperations> operations)
    : _operations(std::move(operations))
{}

void BleMidiSetup::_notify()
{
    if (!_disposed) {
        emit changed();
    }
}

// Nothing is cancelled: a read that is already waiting finishes, and refresh() then drops its
// result.
void BleMidiSetup::dispose()
{
    _disposed = true;
}

QCoro::Task<void> BleMidiSetup::scan()
{
    // The action captures the shared pointer, so it keeps the operations alive by itself; the
    // other operations do the same.
    std::shared_ptr<BleMidiOperations> ops = _operations;
    Action action = [ops] { return ops->startBleMidiScan(); };
    return _runOnce(std::move(action));
}

QCoro::Task<void> BleMidiSetup::cancel()
{
    std::shared_ptr<BleMidiOperations> ops = _operations;
    Action action = [ops] { return ops->stopBleMidiScan(); };
    return _runOnce(std::move(action));
}

QCoro::Task<void> BleMidiSetup::disconnect()
{
    std::shared_ptr<BleMidiOperations> ops = _operations;
    Action action = [ops] { return ops->disconnectBleMidi(); };
    return _runOnce(std::move(action));
}

QCoro::Task<void> BleMidiSetup::connectResult(BleMidiScanEntry result)
{
    std::shared_ptr<BleMidiOperations> ops = _operations;
    Action action = [ops, result] { return ops->connectBleMidi(result); };
    return _runOnce(std::move(action));
}

QCoro::Task<void> BleMidiSetup::setRole(BleMidiRole role)
{
    std::shared_ptr<BleMidiOperations> ops = _operations;
    Action action = [ops, role] { return ops->setBleMidiRole(role); };
    return _runOnce(std::move(action));
}

QCoro::Task<void> BleMidiSetup::_runOnce(Action action)
{
    // A second operation is dropped, not queued, and its task finishes without an error.
    if (_running || _disposed) {
        co_return;
    }
    auto self = shared_from_this();
    _running = true;
    _error.reset();
    _notify();
    std::exception_ptr failure;
    try {
        co_await action();
        // Forces a read even when the phase looks settled. If another refresh is already waiting,
        // the call below returns at once and the flag stays set for the next one.
        _stale = true;
        co_await refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Also covers a failed refresh, so an operation the module accepted can still end with an
        // error text.
        _error = userErrorText(failure);
    }
    _running = false;
    _notify();
}

QCoro::Task<void> BleMidiSetup::refresh(bool changed)
{
    if (_disposed || _refreshing || !(_stale || changed || inProgress(_state))) {
        co_return;
    }
    auto self = shared_from_this();
    _refreshing = true;
    // Cleared before the read, so an operation that finishes during the wait can set it again
    // without the mark being lost.
    _stale = false;
    std::exception_ptr failure;
    try {
        // A single pass: `break` skips the remaining steps but still reaches the reset of
        // `_refreshing`, which co_return would bypass.
        do {
            std::optional<BleMidiState> state = co_await _operations->readBleMidiState();
            if (_disposed || state == _state) {
                break;
            }
            std::vector<BleMidiScanEntry> results;
            // Without a state, or with a count of 0, the list stays empty and replaces the old
            // results below.
            if (state && state->count >= 1) {
                results = co_await _operations->readBleMidiScanList(*state);
            }
            if (_disposed) {
                break;
            }
            // State and results are stored together after both reads. If the list read fails, the
            // old state remains, so the next read still sees a difference and tries the list
            // again.
            _state = std::move(state);
            _results = std::move(results);
            _error.reset();
            // While an operation runs, _runOnce() sends the notification once it has finished.
            if (!_running) {
                _notify();
            }
        } while (false);
    } catch (...) {
        failure = std::current_exception();
    }
    _refreshing = false;
    if (failure) {
        // The caller sees no error here; the stale mark makes the next call read again.
        if (isRetryLater(failure)) {
            _stale = true;
        } else {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace vesk
