// A connection's life: the connect from the chosen target to the adopted connection, the
// transport's loss, and the end that closes its repository.

#include "connection/view_models/connection_view_model.h"

#include "connection/view_models/error_text.h"
#include "platform/async/time_limit.h"

namespace vesk {

namespace {

QString connectionLostMessage()
{
    return QStringLiteral(
        "Connection lost. Reconnect and reload to confirm changes and save status.");
}

} // namespace

QCoro::Task<void> ConnectionViewModel::connectBluetooth(DiscoveredDevice device)
{
    return _connect({ConnectTarget::Method::bluetooth, std::move(device)});
}

QCoro::Task<void> ConnectionViewModel::connectUsb(DiscoveredDevice device)
{
    return _connect({ConnectTarget::Method::usb, std::move(device)});
}

// The missing device is what later marks the connection as the demo, and it also rules out a
// reconnect offer and a firmware check.
QCoro::Task<void> ConnectionViewModel::connectMock()
{
    return _connect({ConnectTarget::Method::mock, std::nullopt});
}

// Bluetooth and USB targets must carry a device, since its id is read unchecked; connectBluetooth
// and connectUsb fill it in.
std::shared_ptr<ControlTransport>
ConnectionViewModel::_makeTransport(const ConnectTarget& target) const
{
    switch (target.method) {
    case ConnectTarget::Method::bluetooth:
        return _deps.bleTransportFactory(target.device->id);
    case ConnectTarget::Method::usb:
        return _deps.usbTransportFactory(target.device->id);
    case ConnectTarget::Method::mock:
        break;
    }
    return _deps.mockTransportFactory();
}

// Runs one connect attempt and turns any failure into state for the user, so no exception from
// opening reaches the caller. A call while busy, connected or disposed does nothing.
QCoro::Task<void> ConnectionViewModel::_connect(ConnectTarget target)
{
    if (_busy || connected() || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _beginConnect();
    // Identifies this attempt. Every end of a connection raises the counter again, so a later step
    // or callback that finds a different value knows its attempt is over.
    const int64_t generation = ++_connectionGeneration;
    std::exception_ptr failure;
    try {
        co_await _openConnection(std::move(target), generation);
    } catch (...) {
        failure = std::current_exception();
    }
    // The view model may have been destroyed during the wait; members must not be touched before
    // this check.
    if (!guard) {
        co_return;
    }
    if (failure) {
        _connectFailed(failure);
    }
    // Cleared after the failure was handled, so the single notification shows the message and the
    // idle state together.
    _busy = false;
    _connecting = false;
    _notify();
}

// Raising the discovery generation makes a running USB listing drop its result. That listing then
// no longer resets _refreshingUsb either, so the flag is cleared here.
void ConnectionViewModel::_beginConnect()
{
    _reconnect.reset();
    ++_discoveryGeneration;
    _refreshingUsb = false;
    _busy = true;
    _connecting = true;
    _message.reset();
    _notify();
}

// Waits for a running end and the scan's stop; false when the connect must not go on.
QCoro::Task<bool> ConnectionViewModel::_settleBeforeConnect(int64_t generation)
{
    QPointer<ConnectionViewModel> guard(this);
    // The previous repository must have finished closing before a new transport is made.
    if (!(co_await _awaitEnding())) {
        co_return false;
    }
    const SharedCompletion<void> stopping = stopScan();
    co_await stopping;
    // The guard is tested first because the other operands read members. An end or a disposal
    // during either wait also makes the answer false.
    co_return guard && !_disposed && _connectionGeneration == generation;
}

// After each wait the view model is checked first, then the generation. Returning early is not an
// error: whoever ended the attempt has already set the state.
QCoro::Task<void> ConnectionViewModel::_openConnection(ConnectTarget target, int64_t generation)
{
    QPointer<ConnectionViewModel> guard(this);
    const bool settled = co_await _settleBeforeConnect(generation);
    if (!guard || !settled) {
        co_return;
    }
    std::shared_ptr<ControlTransport> transport = _makeTransport(target);
    auto repository =
        std::make_shared<DeviceRepository>(DeviceSession::create(transport, _deps.clock));
    // Lets _endConnection find and close the repository while the device is still opening and no
    // _connection exists.
    _opening = repository;
    // Connected before openDevice, so a loss during opening is heard as well.
    _watchConnectionEvents(transport, generation);
    std::function<void(bool)> confirmation = _confirmationCallback(target, generation);
    DeviceSnapshot snapshot = co_await repository->openDevice(std::move(confirmation));
    if (!guard) {
        co_return;
    }
    // Opening succeeded, but for an attempt that has ended: the repository is closed and not
    // adopted.
    if (_disposed || _connectionGeneration != generation) {
        co_await repository->close();
        co_return;
    }
    if (target.device) {
        // Set before the yield, so that a loss heard there can keep the offer or clear it in
        // _endConnection. The new serial tells this offer from earlier ones.
        _reconnect = ReconnectAction{++_reconnectSerial, target};
        // Lets a loss that arrived with the last reply be heard before connecting.
        co_await yieldToEventLoop();
        if (!guard || _connectionGeneration != generation) {
            // The generation moved on through an end that closed the repository.
            co_return;
        }
    }
    _adoptConnection(target, std::move(repository), std::move(snapshot), generation);
}

// The queued connection runs the handler in a later turn of the event loop, not inside the
// transport's own emit. Ending the connection there cannot pull the transport away from under its
// signal. With this as context object, the handler is dropped when the view model is destroyed.
void ConnectionViewModel::_watchConnectionEvents(const std::shared_ptr<ControlTransport>& transport,
                                                 int64_t generation)
{
    _connectionEvents = QObject::connect(
        transport.get(), &ControlTransport::events, this,
        [this, generation] { _connectionLost(generation); }, Qt::QueuedConnection);
}

// USB and mock targets get an empty function. For Bluetooth, the callback ignores calls from an
// ended attempt and notifies just when the waiting state changes.
std::function<void(bool)> ConnectionViewModel::_confirmationCallback(const ConnectTarget& target,
                                                                     int64_t generation)
{
    if (target.method != ConnectTarget::Method::bluetooth) {
        return {};
    }
    QPointer<ConnectionViewModel> guard(this);
    return [guard, generation](bool awaiting) {
        if (guard && guard->_connectionGeneration == generation &&
            awaiting != guard->_awaitingConfirmation) {
            guard->_awaitingConfirmation = awaiting;
            guard->_notify();
        }
    };
}

// Has no wait inside, so nothing can end the attempt between the check in _openConnection and the
// stored connection.
void ConnectionViewModel::_adoptConnection(const ConnectTarget& target,
                                           std::shared_ptr<DeviceRepository> repository,
                                           DeviceSnapshot snapshot, int64_t generation)
{
    // Taken before the repository is moved into the connection below; the monitor and both setups
    // share this session.
    std::shared_ptr<DeviceSession> session = repository->session();
    auto monitor = std::make_shared<MidiMonitorViewModel>(session);
    monitor->setActive(_foreground);
    QPointer<ConnectionViewModel> owner(this);
    // A factory in _deps takes precedence; without one the operations run directly on the session.
    std::shared_ptr<WifiOperations> wifi = _deps.wifiOperations
                                               ? _deps.wifiOperations(session)
                                               : std::make_shared<SessionWifiOperations>(session);
    auto wifiSetup = std::make_shared<WifiSetup>(std::move(wifi), _deps.clock, [owner] {
        if (owner) {
            owner->_notify();
        }
    });
    std::shared_ptr<BleMidiOperations> bleMidi =
        _deps.bleMidiOperations ? _deps.bleMidiOperations(session)
                                : std::make_shared<SessionBleMidiOperations>(session);
    // From here on the repository is reached through _connection, whose end() hands it back for
    // closing.
    _opening.reset();
    _connection = ActiveConnection::create({target, std::move(repository), std::move(snapshot),
                                            std::move(monitor), std::move(wifiSetup),
                                            std::make_shared<BleMidiSetup>(std::move(bleMidi))},
                                           _deps.clock, _pollerHooks(generation));
    _demo = !target.device.has_value();
    _connectionLabel = target.label();
    // The check is started but not awaited, so it does not delay the connect. Its completion is
    // stored first, because the coroutine begins to run at the call.
    if (target.device && _deps.updateService) {
        SharedCompletion<void> check;
        _firmwareOfferCheck = check;
        _runFirmwareOfferCheck(check);
    }
    _restartPoll();
}

// The hooks hold the view model weakly and so may outlive it. Polling is allowed in the foreground
// while no operation is busy; the generation keeps a late loss from ending a newer connection.
StatusPoller::Hooks ConnectionViewModel::_pollerHooks(int64_t generation)
{
    QPointer<ConnectionViewModel> guard(this);
    StatusPoller::Hooks hooks;
    hooks.allowed = [guard] {
        return guard && guard->_foreground && !guard->_busy && !guard->_disposed;
    };
    hooks.changed = [guard] {
        if (guard) {
            guard->_notify();
        }
    };
    hooks.lost = [guard, generation] {
        if (guard) {
            guard->_connectionLost(generation);
        }
    };
    return hooks;
}

void ConnectionViewModel::_connectFailed(std::exception_ptr failure)
{
    if (!_endForRequiredUpdate(failure)) {
        _message = userErrorText(failure);
        _endConnection(false);
    }
}

// Rethrows the failure to test its type. Anything but UpdateRequired returns false with the state
// untouched, and _connectFailed then shows it as an ordinary error.
bool ConnectionViewModel::_endForRequiredUpdate(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateRequired& required) {
        _endConnection(false);
        _updateRequired = required;
        _appUpdateOffered = false;
        return true;
    } catch (...) {
        return false;
    }
}

void ConnectionViewModel::_connectionLost(int64_t generation)
{
    if (_connectionGeneration != generation || _disposed) {
        return;
    }
    // Read before _endConnection drops the connection, because the message below depends on it.
    const std::optional<OtaStatus> ota = otaStatus();
    const bool rebooting = ota && ota->phase == OtaPhase::rebooting;
    // The reconnect offer survives a loss in the background or during the refresh after a resume,
    // but not a reboot for an update. In the foreground with no such refresh it is false; in the
    // background with no reboot it is true.
    const bool resumable = !((_foreground && !_resumeRefreshing) || rebooting);
    _endConnection(resumable);
    // A reboot with error 0 is the expected course of an update and leaves the message as it was.
    if (!rebooting) {
        _message = connectionLostMessage();
    } else if (ota->error != 0) {
        _message = QStringLiteral("Update failed (code %1).").arg(ota->error);
    }
    _notify();
}

// Drops the connection, or the one still opening, at once and closes its repository in the
// background. The returned completion finishes with that close. A repeated call starts no second
// close: it returns the running completion, or a finished one.
SharedCompletion<void> ConnectionViewModel::_endConnection(bool resumable)
{
    // Done before the early return, so the offer is cleared even when nothing is open.
    if (!resumable) {
        _reconnect.reset();
    }
    if (!_connection && !_opening) {
        return _disconnecting ? *_disconnecting : SharedCompletion<void>::completed();
    }
    // Invalidates queued losses, poller hooks and a connect still waiting in _openConnection.
    ++_connectionGeneration;
    _awaitingConfirmation = false;
    _firmwareOffer.reset();
    _firmwareOfferCheck.reset();
    std::shared_ptr<DeviceRepository> repository =
        _connection ? _connection->end() : std::move(_opening);
    _connection.reset();
    _opening.reset();
    if (_connectionEvents) {
        QObject::disconnect(*_connectionEvents);
        _connectionEvents.reset();
    }
    SharedCompletion<void> done;
    // Must be set before _finishDisconnect is called: that coroutine starts at once, and if the
    // close does not suspend it clears this field before returning.
    _disconnecting = done;
    _finishDisconnect(QPointer<ConnectionViewModel>(this), std::move(repository), done);
    return done;
}

// Owns the repository by value, so the close runs to its end even if the view model is destroyed
// meanwhile.
QCoro::Task<void>
ConnectionViewModel::_finishDisconnect(QPointer<ConnectionViewModel> guard,
                                       std::shared_ptr<DeviceRepository> repository,
                                       SharedCompletion<void> done)
{
    try {
        co_await repository->close();
    } catch (...) {
        // The connection is being dropped; how its close went changes nothing.
    }
    // A later end may have stored its own completion; that one must stay.
    if (guard && guard->_disconnecting && *guard->_disconnecting == done) {
        guard->_disconnecting.reset();
    }
    // Reached after a failed close and without a view model too, so waiters are not left hanging.
    done.complete();
}

QCoro::Task<bool> ConnectionViewModel::_awaitEnding()
{
    if (!_disconnecting) {
        co_return true;
    }
    QPointer<ConnectionViewModel> guard(this);
    // Copied, because _finishDisconnect resets the member before it completes.
    const SharedCompletion<void> disconnecting = *_disconnecting;
    co_await disconnecting;
    co_return !guard.isNull();
}

QCoro::Task<void> ConnectionViewModel::disconnect()
{
    if (_busy) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    // Blocks a new connect until the close has finished.
    _busy = true;
    _notify();
    const SharedCompletion<void> ending = _endConnection(false);
    co_await ending;
    if (!guard) {
        co_return;
    }
    _busy = false;
    _message.reset();
    _notify();
}

void ConnectionViewModel::dispose()
{
    if (_disposed) {
        return;
    }
    // Set first, so that the stop and the end started below find the view model disposed; neither
    // is awaited.
    _disposed = true;
    stopScan();
    _endConnection(false);
}

} // namespace vesk
