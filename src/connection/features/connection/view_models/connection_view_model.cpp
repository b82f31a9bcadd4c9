/*
 * Finds devices, opens and watches a connection to one of them, ends it, and decides which updates
 * to offer. The work runs in coroutines that share this object's state, so they take a QPointer
 * and often a generation number beforehand and compare both after an await. _busy keeps connection
 * operations apart, and _repository stands for the current connection. stopScan and _endConnection
 * change the state at once and return a completion for the slower rest, which a new connection
 * waits for.
 */
#include "connection/features/connection/view_models/connection_view_model.h"

#include "connection/data/offer.h"
#include "connection/data/release_version.h"
#include "connection/features/connection/view_models/error_text.h"
#include "platform/async/detached.h"
#include "platform/async/time_limit.h"

#include <QDebug>

#include <algorithm>

namespace vesk {

namespace {

const QString kBluetoothLabel = QStringLiteral("Bluetooth");
const QString kUsbLabel = QStringLiteral("USB");
const QString kMockLabel = QStringLiteral("Mock");

QString connectionLostMessage()
{
    return QStringLiteral(
        "Connection lost. Reconnect and reload to confirm changes and save status.");
}

QString appRelease()
{
    return QString::fromUtf16(kAppRelease);
}

bool isTimeout(std::exception_ptr error)
{
    // The type of a held exception can only be learned by rethrowing it.
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Absent on both sides counts as equal; only what the screens show is compared.
bool linkDiffers(const std::optional<LinkStatus>& a, const std::optional<LinkStatus>& b)
{
    if (a.has_value() != b.has_value()) {
        return true;
    }
    if (!a) {
        return false;
    }
    return a->wifiOnline != b->wifiOnline || a->enabled != b->enabled || a->peers != b->peers ||
           a->tempoMillibpm != b->tempoMillibpm;
}

bool countersEqual(const std::optional<UsbStatus>& a, const std::optional<UsbStatus>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    return a->received == b->received && a->dropped == b->dropped && a->errors == b->errors;
}

// Adds a device, or replaces the entry with its id; true when it was not listed yet.
bool putDevice(std::vector<DiscoveredDevice>& devices, DiscoveredDevice device)
{
    auto known = std::find_if(devices.begin(), devices.end(),
                              [&](const DiscoveredDevice& d) { return d.id == device.id; });
    if (known != devices.end()) {
        *known = std::move(device);
        return false;
    }
    devices.push_back(std::move(device));
    return true;
}

void runOperation(QCoro::Task<void> task)
{
    runDetached(std::move(task), QStringLiteral("Connection operation"));
}

bool otaFollowed(const std::optional<OtaStatus>& status)
{
    return status && (status->phase == OtaPhase::checking || status->phase == OtaPhase::writing ||
                      status->phase == OtaPhase::rebooting);
}

} // namespace

QString toString(ConnectionMethod method)
{
    return method == ConnectionMethod::usb ? QStringLiteral("ConnectionMethod.usb")
                                           : QStringLiteral("ConnectionMethod.bluetooth");
}

ConnectionViewModel::ConnectionViewModel(ConnectionDependencies dependencies, QObject* parent)
    : QObject(parent), _deps(std::move(dependencies))
{}

ConnectionViewModel::~ConnectionViewModel()
{
    if (!_disposed) {
        dispose();
    }
}

void ConnectionViewModel::_notify()
{
    // Nothing is emitted after disposal, so a coroutine that finishes late may still call this.
    if (!_disposed) {
        emit changed();
    }
}

QString ConnectionViewModel::methodName() const
{
    if (!_method) {
        return {};
    }
    return *_method == ConnectionMethod::usb ? QStringLiteral("usb") : QStringLiteral("bluetooth");
}

QStringList ConnectionViewModel::deviceIds() const
{
    QStringList ids;
    for (const DiscoveredDevice& device : _devices) {
        ids.append(device.id);
    }
    return ids;
}

std::shared_ptr<DeviceSession> ConnectionViewModel::session() const
{
    return _repository ? _repository->session() : nullptr;
}

std::optional<QString> ConnectionViewModel::pendingFirmwareOffer() const
{
    // The offer is withheld, not dropped, while an app update is offered or required or while a
    // check runs that could still replace it.
    if (_appUpdateOffered || _updateRequired || _updateCheck) {
        return std::nullopt;
    }
    return _firmwareOffer;
}

// --- Discovery ---

QCoro::Task<void> ConnectionViewModel::selectMethod(std::optional<ConnectionMethod> method)
{
    if (_busy || connected()) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    // Outdates discovery work already under way: a USB refresh or scan stop that resumes later
    // sees another number and leaves the new selection alone.
    const int64_t generation = ++_discoveryGeneration;
    const SharedCompletion<void> stopping = stopScan();
    // A refresh under way will see the new generation and not clear this flag itself.
    _refreshingUsb = false;
    _reconnect.reset();
    _method = method;
    _devices.clear();
    _message.reset();
    _notify();

    co_await stopping;
    if (!guard) {
        co_return;
    }
    // If the method was changed again during the wait, only the latest call goes on to list USB
    // devices.
    if (!_disposed && _discoveryGeneration == generation && method == ConnectionMethod::usb) {
        co_await refreshUsb();
    }
}

QCoro::Task<void> ConnectionViewModel::scan()
{
    QPointer<ConnectionViewModel> guard(this);
    // Lets a stop under way finish first; otherwise its platform call could end the scan about to
    // begin.
    if (_stoppingScan) {
        const int64_t generation = _discoveryGeneration;
        const SharedCompletion<void> stopping = *_stoppingScan;
        co_await stopping;
        if (!guard || _discoveryGeneration != generation) {
            co_return;
        }
    }
    // Tested after the wait, since each of these may have changed during it.
    if (_disposed || _busy || _scanning || connected() || _method != ConnectionMethod::bluetooth) {
        co_return;
    }
    _message.reset();
    _devices.clear();
    _scanning = true;
    _notify();

    // Callbacks carry the serial of their scan. _activeScan goes to 0 on a stop, so results and
    // errors of an ended scan no longer match.
    const uint64_t serial = ++_scanSerial;
    std::exception_ptr failure;
    try {
        _activeScan = serial;
        // Subscribed before the scan starts, so early results are not missed.
        _scanSubscription = _deps.discoveryResults(
            [guard, serial](const DiscoveredDevice& device) {
                if (guard) {
                    guard->_onDiscovered(serial, device);
                }
            },
            [guard, serial](std::exception_ptr error) {
                if (guard) {
                    guard->_onDiscoveryError(serial, error);
                }
            });
        co_await _deps.startBleScan();
        if (!guard) {
            co_return;
        }
        // The scan was stopped while it was starting. A timer set now could end a later scan.
        if (_activeScan != serial) {
            co_return;
        }
        _scanTimer = _deps.clock->startTimer(kBleScanMs, [guard] {
            if (guard) {
                guard->_scanTimer.reset();
                guard->stopScan();
            }
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled outside the catch block, where awaiting is allowed, and ignored when the scan has
    // meanwhile been stopped or replaced.
    if (failure && guard && _activeScan == serial) {
        _message = userErrorText(failure);
        const SharedCompletion<void> stopping = stopScan();
        co_await stopping;
    }
}

void ConnectionViewModel::_onDiscovered(uint64_t subscription, const DiscoveredDevice& device)
{
    if (subscription != _activeScan) {
        return;
    }
    // A device seen again is updated in the list without a notification.
    if (putDevice(_devices, device)) {
        _notify();
    }
}

void ConnectionViewModel::_onDiscoveryError(uint64_t subscription, std::exception_ptr error)
{
    if (subscription != _activeScan) {
        return;
    }
    _message = userErrorText(error);
    // The scan is still active here, so stopScan notifies and thereby also publishes the message.
    stopScan();
}

// Clears the scan state at once and returns a completion for the platform's part. Calls made
// during a stop share its completion, and with no scan at all the returned one is already
// complete.
SharedCompletion<void> ConnectionViewModel::stopScan()
{
    if (_scanning) {
        std::unique_ptr<QObject> subscription = std::move(_scanSubscription);
        if (_scanTimer) {
            _deps.clock->cancelTimer(*_scanTimer);
            _scanTimer.reset();
        }
        _activeScan = 0;
        _scanning = false;
        SharedCompletion<void> done;
        // Stored before _runStop is called, because without a subscription that finishes right
        // away and clears this member itself.
        _stoppingScan = done;
        _runStop(std::move(subscription), done);
        _notify();
        return done;
    }
    if (_stoppingScan) {
        return *_stoppingScan;
    }
    return SharedCompletion<void>::completed();
}

QCoro::Task<void> ConnectionViewModel::_runStop(std::unique_ptr<QObject> subscription,
                                                SharedCompletion<void> done)
{
    QPointer<ConnectionViewModel> guard(this);
    const int64_t generation = _discoveryGeneration;
    // There is no subscription when subscribing itself failed; the platform scan was then not
    // started and needs no stop.
    const bool hadSubscription = subscription != nullptr;
    // Cancelling the subscription: no result reaches the list after this point.
    subscription.reset();
    std::exception_ptr failure;
    if (hadSubscription) {
        try {
            co_await _deps.stopBleScan();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (guard) {
        // A failed stop is shown only while the user is still at the same Bluetooth discovery.
        if (failure && !_disposed && _discoveryGeneration == generation &&
            _method == ConnectionMethod::bluetooth) {
            _message = userErrorText(failure);
            _notify();
        }
        // A later stop may have stored its own completion here, which must stay.
        if (_stoppingScan && *_stoppingScan == done) {
            _stoppingScan.reset();
        }
    }
    // Reached after a failure and after the object's end too, or those awaiting the stop would
    // hang.
    done.complete();
}

QCoro::Task<void> ConnectionViewModel::refreshUsb()
{
    if (_busy || _refreshingUsb || connected() || _method != ConnectionMethod::usb) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    const int64_t generation = _discoveryGeneration;
    _refreshingUsb = true;
    _message.reset();
    _notify();

    std::exception_ptr failure;
    try {
        std::vector<DiscoveredDevice> listed = co_await _deps.usbDevices();
        if (!guard) {
            co_return;
        }
        if (!_disposed && _discoveryGeneration == generation) {
            _devices.clear();
            for (DiscoveredDevice& device : listed) {
                // Ids stay unique: of two listed devices with the same id, the later one replaces
                // the earlier.
                putDevice(_devices, std::move(device));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    if (failure && _discoveryGeneration == generation) {
        _message = userErrorText(failure);
    }
    // An outdated refresh leaves the flag alone, since whoever raised the generation cleared it
    // and a newer refresh may have set it again.
    if (_discoveryGeneration == generation) {
        _refreshingUsb = false;
        _notify();
    }
}

// --- Connection ---

QCoro::Task<void> ConnectionViewModel::connectBluetooth(DiscoveredDevice device)
{
    return _connect({kBluetoothLabel, std::move(device)});
}

QCoro::Task<void> ConnectionViewModel::connectUsb(DiscoveredDevice device)
{
    return _connect({kUsbLabel, std::move(device)});
}

QCoro::Task<void> ConnectionViewModel::connectMock()
{
    return _connect({kMockLabel, std::nullopt});
}

std::shared_ptr<ControlTransport>
ConnectionViewModel::_makeTransport(const ConnectTarget& target) const
{
    if (!target.device) {
        return _deps.mockTransportFactory();
    }
    if (target.label == kBluetoothLabel) {
        return _deps.bleTransportFactory(target.device->id);
    }
    return _deps.usbTransportFactory(target.device->id);
}

// Carries one attempt from waiting for earlier work to the helpers that belong to an open
// connection. Failures are collected and turned into state at the end, where _busy is released for
// success and failure alike.
QCoro::Task<void> ConnectionViewModel::_connect(ConnectTarget target)
{
    if (_busy || connected() || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _reconnect.reset();
    // Keeps a USB list that arrives late from changing the devices or the message during the
    // attempt.
    ++_discoveryGeneration;
    _refreshingUsb = false;
    _busy = true;
    _connecting = true;
    _message.reset();
    _notify();
    // _endConnection raises this number when it takes a repository down, which is how the attempt
    // notices a loss during the open.
    const int64_t generation = ++_connectionGeneration;

    std::exception_ptr failure;
    try {
        // The previous connection's close and a running scan stop are both awaited before a new
        // transport is made.
        if (_disconnecting) {
            const SharedCompletion<void> disconnecting = *_disconnecting;
            co_await disconnecting;
            if (!guard) {
                co_return;
            }
        }
        const SharedCompletion<void> stopping = stopScan();
        co_await stopping;
        if (!guard) {
            co_return;
        }

        if (!_disposed && _connectionGeneration == generation) {
            std::shared_ptr<ControlTransport> transport = _makeTransport(target);
            std::shared_ptr<DeviceSession> session = DeviceSession::create(transport, _deps.clock);
            auto repository = std::make_shared<DeviceRepository>(session);
            // Published before the open, so that a disconnect during the open closes it.
            _repository = repository;
            // Queued, so a loss is handled from the event loop and not in the middle of a
            // transport call. The captured generation lets _connectionLost ignore an event from an
            // earlier transport.
            _connectionEvents = QObject::connect(
                transport.get(), &ControlTransport::events, this,
                [this, generation] { _connectionLost(generation); }, Qt::QueuedConnection);

            std::function<void(bool)> confirmation;
            if (target.label == kBluetoothLabel) {
                confirmation = [guard, generation](bool awaiting) {
                    // Reports for an outdated attempt are ignored, and a repeated value does not
                    // notify again.
                    if (guard && guard->_connectionGeneration == generation &&
                        awaiting != guard->_awaitingConfirmation) {
                        guard->_awaitingConfirmation = awaiting;
                        guard->_notify();
                    }
                };
            }

            DeviceSnapshot snapshot = co_await repository->openDevice(std::move(confirmation));
            if (!guard) {
                co_return;
            }
            bool current = !_disposed && _connectionGeneration == generation;
            if (current && target.device) {
                // Kept for real devices only, so a mock connection is not reopened on resume. The
                // serial lets _resumeRefresh recognise this very target later.
                _reconnect = ReconnectAction{++_reconnectSerial, target};
                // Lets a loss that arrived with the last reply be heard before connecting.
                co_await yieldToEventLoop();
                if (!guard) {
                    co_return;
                }
                if (_connectionGeneration != generation) {
                    current = false;
                    // The generation moved on through an end that closed the repository.
                    repository.reset();
                }
            }
            if (current) {
                _snapshot = std::move(snapshot);
                _midiMonitor = std::make_shared<MidiMonitorViewModel>(session);
                // A connection that opens while the app is in the background begins with its
                // monitor paused; _resumeRefresh switches it on.
                _midiMonitor->setActive(_foreground);
                QPointer<ConnectionViewModel> owner(this);
                std::shared_ptr<WifiOperations> wifi =
                    _deps.wifiOperations ? _deps.wifiOperations(session)
                                         : std::make_shared<SessionWifiOperations>(session);
                _wifiSetup = std::make_shared<WifiSetup>(std::move(wifi), _deps.clock, [owner] {
                    if (owner) {
                        owner->_notify();
                    }
                });
                std::shared_ptr<BleMidiOperations> bleMidi =
                    _deps.bleMidiOperations ? _deps.bleMidiOperations(session)
                                            : std::make_shared<SessionBleMidiOperations>(session);
                _bleMidiSetup = std::make_shared<BleMidiSetup>(std::move(bleMidi));
                _demo = !target.device.has_value();
                _connectionLabel = target.label;
                if (target.device && _deps.updateService) {
                    SharedCompletion<void> check;
                    // Stored before the check starts, because the check can finish without
                    // suspending and then clears this member.
                    _firmwareOfferCheck = check;
                    _runFirmwareOfferCheck(check);
                }
                _restartPoll();
            } else if (repository) {
                // The attempt was overtaken, so its repository is closed instead of being put to
                // use.
                co_await repository->close();
                if (!guard) {
                    co_return;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const UpdateRequired& required) {
            // UpdateRequired is kept as a state of its own instead of a message, and it displaces
            // a mere update offer.
            _endConnection(false);
            _updateRequired = required;
            _appUpdateOffered = false;
        } catch (...) {
            _message = userErrorText(failure);
            _endConnection(false);
        }
    }
    _busy = false;
    _connecting = false;
    _notify();
}

void ConnectionViewModel::_connectionLost(int64_t generation)
{
    // Ending a connection raises the generation, so a loss reported twice, or after a wanted
    // disconnect, is dropped here.
    if (_connectionGeneration != generation || _disposed) {
        return;
    }
    // Copied first, because _endConnection clears the status that the message below depends on.
    const std::optional<OtaStatus> ota = _otaStatus;
    const bool rebooting = ota && ota->phase == OtaPhase::rebooting;
    // A loss in the background, or during the reload after a resume, keeps the reconnect target so
    // that _resumeRefresh can connect again. A loss in ordinary foreground use or during an
    // update's reboot does not.
    const bool resumable = !((_foreground && !_resumeRefreshing) || rebooting);
    _endConnection(resumable);
    // A reboot is an expected part of an update, so it leaves no message unless the status carries
    // an error; error 5 reads "Update failed (code 5).".
    if (!rebooting) {
        _message = connectionLostMessage();
    } else if (ota->error != 0) {
        _message = QStringLiteral("Update failed (code %1).").arg(ota->error);
    }
    _notify();
}

// Takes the connection's state down in one step; only the repository's close runs on, and the
// returned completion tells when it is done. Without a repository it returns the close still
// running or a completed one, so a second call closes nothing twice.
SharedCompletion<void> ConnectionViewModel::_endConnection(bool resumable)
{
    if (!resumable) {
        _reconnect.reset();
    }
    if (!_repository) {
        return _disconnecting ? *_disconnecting : SharedCompletion<void>::completed();
    }
    // Raised before anything is taken down, so that coroutines and queued events of this
    // connection find themselves outdated.
    ++_connectionGeneration;
    _awaitingConfirmation = false;
    if (_pollTimer) {
        _deps.clock->cancelTimer(*_pollTimer);
        _pollTimer.reset();
    }
    if (_wifiSetup) {
        _wifiSetup->dispose();
        _wifiSetup.reset();
    }
    if (_midiMonitor) {
        _midiMonitor->dispose();
        _midiMonitor.reset();
    }
    _snapshot.reset();
    _firmwareOffer.reset();
    _firmwareOfferCheck.reset();
    if (_bleMidiSetup) {
        _bleMidiSetup->dispose();
        _bleMidiSetup.reset();
    }
    _bleMidiStatus.reset();
    _otaStatus.reset();
    // The close needs the repository after the member is emptied; _finishDisconnect owns it until
    // then.
    std::shared_ptr<DeviceRepository> repository = std::move(_repository);
    _repository.reset();
    if (_connectionEvents) {
        QObject::disconnect(*_connectionEvents);
        _connectionEvents.reset();
    }
    SharedCompletion<void> done;
    // Stored first, as the close may finish at once and then clears this member.
    _disconnecting = done;
    _finishDisconnect(QPointer<ConnectionViewModel>(this), std::move(repository), done);
    return done;
}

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
    // Cleared only while it is still this close's own completion. Those waiting are released in
    // either case, also after the view model is gone.
    if (guard && guard->_disconnecting && *guard->_disconnecting == done) {
        guard->_disconnecting.reset();
    }
    done.complete();
}

QCoro::Task<void> ConnectionViewModel::disconnect()
{
    if (_busy) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _busy = true;
    _notify();
    const SharedCompletion<void> ending = _endConnection(false);
    co_await ending;
    if (!guard) {
        co_return;
    }
    _busy = false;
    // Cleared after the close, so that nothing reported on the way outlives a disconnect the user
    // asked for.
    _message.reset();
    _notify();
}

// --- Status poll ---

void ConnectionViewModel::_restartPoll()
{
    if (_pollTimer) {
        _deps.clock->cancelTimer(*_pollTimer);
        _pollTimer.reset();
    }
    // Polling needs the foreground and a connection; in other states the call merely stops the
    // timer.
    if (_foreground && connected() && !_disposed) {
        _armPoll();
    }
}

void ConnectionViewModel::_armPoll()
{
    QPointer<ConnectionViewModel> guard(this);
    _pollTimer = _deps.clock->startTimer(kStatusPollMs, [guard] {
        if (!guard) {
            return;
        }
        guard->_pollTimer.reset();
        // Armed again before the poll runs, so the interval does not depend on how long the
        // replies take. _poll itself refuses to overlap an earlier one.
        guard->_armPoll();
        runOperation(guard->_poll());
    });
}

// Asked in _poll after an await. A reply is discarded once the app has left the foreground, the
// connection was replaced or another operation has begun.
bool ConnectionViewModel::_pollInterrupted(
    const QPointer<ConnectionViewModel>& guard,
    const std::shared_ptr<DeviceRepository>& repository) const
{
    return !guard || !_foreground || _disposed || _repository != repository || _busy;
}

QCoro::Task<void> ConnectionViewModel::_poll()
{
    // Skips this turn while an operation runs, while the last poll of this repository is
    // unfinished or while the session still has open requests, so polls do not pile up.
    if (_disposed || _busy || !connected() || !_repository || _pollingRepository == _repository ||
        _repository->session()->pendingRequests() != 0) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _repository;
    std::shared_ptr<DeviceSession> session = repository->session();
    // Names the repository instead of setting a flag, so a poll stuck on an old connection does
    // not block polling on a new one.
    _pollingRepository = repository;

    std::exception_ptr failure;
    try {
        // Runs once; the loop exists so that break can leave the sequence early and still reach
        // the steps after the try block.
        do {
            const std::optional<StatusSnapshot> status = co_await session->readStatus();
            if (_pollInterrupted(guard, repository)) {
                break;
            }
            std::optional<UsbStatus> usb;
            // The combined status serves USB, Bluetooth and Link with one request. When it yields
            // none, each is read on its own.
            if (status) {
                usb = status->usb;
            } else {
                usb = co_await session->readUsbStatus();
                if (_pollInterrupted(guard, repository)) {
                    break;
                }
            }
            std::optional<BleMidiStatus> ble;
            if (status) {
                ble = status->ble;
            } else {
                ble = co_await session->readBleMidiStatus();
                if (_pollInterrupted(guard, repository)) {
                    break;
                }
            }
            // The local pointer keeps the setup alive during the await, even if the connection
            // ends and the member is reset.
            if (std::shared_ptr<BleMidiSetup> setup = _bleMidiSetup) {
                co_await setup->refresh(ble != _bleMidiStatus);
                if (_pollInterrupted(guard, repository)) {
                    break;
                }
            }
            std::optional<LinkStatus> link;
            if (status) {
                link = status->link;
            } else if ((_snapshot && _snapshot->linkStatus) || wifiConnectPending()) {
                link = co_await session->readLinkStatus();
                if (_pollInterrupted(guard, repository)) {
                    break;
                }
            }
            std::optional<OtaStatus> ota = _otaStatus;
            // Over Bluetooth the update status is read once and then again only while an update is
            // checking, writing or rebooting; on other connections each poll reads it.
            if (_connectionLabel != kBluetoothLabel || !_otaStatus || otaFollowed(_otaStatus)) {
                ota = co_await session->readOtaStatus();
                if (_pollInterrupted(guard, repository)) {
                    break;
                }
            }
            // Compared before the new value is stored, or the change would be lost to the
            // notification below.
            const bool otaChanged = ota != _otaStatus;
            _otaStatus = ota;

            if (!_snapshot) {
                break;
            }
            // Taken before the setup sees the new status, so that a pending connect it settles
            // counts as a change.
            const bool pendingBefore = wifiConnectPending();
            if (_wifiSetup) {
                _wifiSetup->onLinkStatus(link);
            }
            const bool linkChanged = linkDiffers(_snapshot->linkStatus, link);
            const bool bleChanged = ble != _bleMidiStatus;
            _bleMidiStatus = ble;
            const bool usbSame = _snapshot->usbStatus == usb;
            // When only the counters differ, the snapshot is renewed but no notification is sent.
            if (linkChanged || !usbSame || !countersEqual(_snapshot->usbStatus, usb)) {
                _snapshot = _snapshot->withStatus(usb, link);
            }
            if (!usbSame || bleChanged || otaChanged || linkChanged ||
                pendingBefore != wifiConnectPending()) {
                _notify();
            }
        } while (false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    const auto stillCurrent = [&] {
        return _foreground && !_disposed && _repository == repository && !_busy;
    };
    // Only a timeout leads to the second question; after another failure the next poll tries
    // again.
    if (failure && isTimeout(failure) && stillCurrent()) {
        // A reply that did not come may be a lost module: ask once more before giving up.
        bool probeFailed = false;
        try {
            co_await session->readInfo();
        } catch (...) {
            probeFailed = true;
        }
        if (!guard) {
            co_return;
        }
        if (probeFailed && stillCurrent()) {
            // Read before the close: if the transport's event ends the connection meanwhile, the
            // number moves on and the call to _connectionLost below does nothing.
            const int64_t generation = _connectionGeneration;
            try {
                co_await session->close();
            } catch (...) {
                // Closing is the last step either way.
            }
            if (!guard) {
                co_return;
            }
            // The transport's own event usually ends the connection; one that stays silent
            // on its own close must not leave a dead connection on the screen.
            _connectionLost(generation);
        }
    }
    // A poll on a newer connection may have put its own repository here.
    if (_pollingRepository == repository) {
        _pollingRepository.reset();
    }
}

// --- Foreground and background ---

QCoro::Task<void> ConnectionViewModel::setForeground(bool foreground)
{
    // A repeated value is ignored, so one resume brings one refresh.
    if (foreground == _foreground || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _foreground = foreground;
    if (foreground && _deps.updateService && _deps.updateService->isCheckDue()) {
        // Detached, so the connection's refresh does not wait for the release check.
        runDetached(checkForUpdates(false), QStringLiteral("Update check"));
    }
    _restartPoll();
    // The monitor is paused at once on leaving, but on return it is switched on only at the end of
    // _resumeRefresh, when the connection has been reloaded or replaced.
    if (!foreground && _midiMonitor) {
        _midiMonitor->setActive(false);
    }
    _refreshAfterOperation = foreground && _working;
    _notify();
    if (foreground && !_busy) {
        co_await _resumeRefresh();
    }
}

// Brings the connection up to date after a return to the foreground. A repository that is still
// there is asked for a new snapshot; if that fails, or the connection was lost in the background,
// the remembered target is connected again. Without a target, as with the mock, only the monitor
// is set.
QCoro::Task<void> ConnectionViewModel::_resumeRefresh()
{
    QPointer<ConnectionViewModel> guard(this);
    if (_reconnect) {
        const uint64_t action = _reconnect->id;
        bool reconnectNeeded = true;
        if (_repository) {
            std::shared_ptr<DeviceRepository> repository = _repository;
            // While this is set, _connectionLost treats a loss as resumable although the app is
            // already in the foreground.
            _resumeRefreshing = true;
            _busy = true;
            std::optional<DeviceSnapshot> reloaded;
            std::exception_ptr failure;
            try {
                reloaded = co_await repository->reloadSnapshot();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!guard) {
                co_return;
            }
            // If the connection ended during the reload, the snapshot is dropped and the reconnect
            // stays necessary.
            if (reloaded && _repository == repository && _snapshot) {
                _snapshot = std::move(*reloaded);
                reconnectNeeded = false;
            } else if (failure && _repository == repository) {
                try {
                    std::rethrow_exception(failure);
                } catch (const UpdateRequired& required) {
                    // Also discards the reconnect target, which keeps the code below from
                    // connecting again.
                    _endConnection(false);
                    _updateRequired = required;
                    _appUpdateOffered = false;
                } catch (...) {
                    // Resumable, so that the target survives for the reconnect below.
                    _endConnection(true);
                }
            }
            // Cleared on every outcome: a flag left set would refuse every later operation.
            _resumeRefreshing = false;
            _busy = false;
            _notify();
        }
        if (reconnectNeeded) {
            if (_disconnecting) {
                const SharedCompletion<void> disconnecting = *_disconnecting;
                co_await disconnecting;
                if (!guard) {
                    co_return;
                }
            }
            // A connect or disconnect made during the waits has replaced or cleared the target,
            // and the id comparison then stops this one.
            if (!_disposed && _foreground && !_busy && _reconnect && _reconnect->id == action) {
                // Copied, because _connect clears _reconnect as it begins.
                const ConnectTarget target = _reconnect->target;
                co_await _connect(target);
                if (!guard) {
                    co_return;
                }
            }
        }
    }
    if (_midiMonitor) {
        // Read again here, since the app may have gone back to the background during the waits.
        _midiMonitor->setActive(_foreground);
    }
}

void ConnectionViewModel::dispose()
{
    if (_disposed) {
        return;
    }
    // Set first, so that stopScan below no longer notifies and resuming coroutines see the
    // disposal.
    _disposed = true;
    stopScan();
    _endConnection(false);
}

// --- Updates ---

QCoro::Task<bool> ConnectionViewModel::checkForUpdates(bool manual)
{
    if (!_deps.updateService || _disposed) {
        co_return false;
    }
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<UpdateService> service = _deps.updateService;
    // Together with the two values below, this records the state before the request, to tell later
    // whether the connection or the visible offers changed during it.
    const int64_t generation = _connectionGeneration;
    const bool hadSnapshot = _snapshot.has_value();
    const auto before = std::make_pair(_appUpdateOffered, pendingFirmwareOffer());

    const SharedCompletion<bool> check = service->checkRelease();
    _updateCheck = check;
    const bool result = co_await check;
    if (!guard) {
        co_return false;
    }
    // A later check may have stored its own completion here and will clear that itself.
    if (_updateCheck && *_updateCheck == check) {
        _updateCheck.reset();
    }
    if (_disposed) {
        co_return false;
    }
    if (_updateRequired) {
        _notify();
        co_return result;
    }
    Offer releaseOffer = Offer::none;
    try {
        releaseOffer = offerFor(service->latestRelease(), std::nullopt);
    } catch (const FormatError&) {
        // A stored release always passed the grammar; nothing to offer otherwise.
    }
    if (releaseOffer == Offer::control) {
        // An app update takes precedence, so the firmware offer is dropped. That one was held is
        // remembered, because an automatic check may then replace it even during a session.
        const std::optional<QString> heldOffer = std::move(_firmwareOffer);
        // Moving from an optional leaves it engaged, so it needs an explicit reset.
        _firmwareOffer.reset();
        if (!(_demo && _snapshot)) {
            const bool sameConnection = _connectionGeneration == generation;
            // A manual check offers the release again even if it was declined before.
            if (manual && sameConnection) {
                _appUpdateOffered = true;
            } else if (service->isDeclined(Offer::control, *service->latestRelease())) {
                _appUpdateOffered = false;
            } else if (hadSnapshot && _snapshot && !heldOffer && !_appUpdateOffered &&
                       sameConnection) {
                // An automatic check does not interrupt a connected session.
                _appUpdateOffered = false;
            } else {
                _appUpdateOffered = true;
            }
        }
    } else if (manual && _connectionGeneration == generation && _snapshot && !_demo) {
        co_await offerBundledFirmware(true);
        if (!guard) {
            co_return false;
        }
    }
    // Both values are compared with those from before the check, so an unchanged outcome sends no
    // notification here.
    if (std::make_pair(_appUpdateOffered, pendingFirmwareOffer()) != before) {
        _notify();
    }
    co_return result;
}

QCoro::Task<void> ConnectionViewModel::offerBundledFirmware(bool manual)
{
    if (!_snapshot || !_deps.updateService) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<UpdateService> service = _deps.updateService;
    const int64_t generation = _connectionGeneration;
    // Copied, as the snapshot can disappear during the lookup below.
    const QString firmware = _snapshot->info.firmwareVersion;
    Offer offer = Offer::none;
    try {
        offer = offerFor(service->latestRelease(), firmware);
    } catch (const FormatError&) {
        co_return;
    }
    if (offer == Offer::control) {
        _appUpdateOffered = !service->isDeclined(Offer::control, *service->latestRelease());
        _notify();
        co_return;
    }
    if (offer != Offer::firmware) {
        co_return;
    }
    // A declined firmware stays hidden from automatic checks but not from a manual one.
    if (!manual && service->isDeclined(Offer::firmware, appRelease())) {
        co_return;
    }
    // Over USB the firmware is offered only if the newer bundled one is exactly the app's own
    // release. A failed lookup counts as none and ends the offer.
    if (_connectionLabel == kUsbLabel) {
        std::optional<QString> bundled;
        try {
            bundled = co_await _deps.newerBundledFirmware(firmware);
        } catch (...) {
            bundled.reset();
        }
        if (!guard) {
            co_return;
        }
        if (bundled != appRelease()) {
            co_return;
        }
    }
    // The lookup may have taken long enough for the connection to end or be replaced.
    if (_disposed || _connectionGeneration != generation || !_snapshot) {
        co_return;
    }
    try {
        // The latest release is weighed again, since it too can have changed during the lookup.
        if (offerFor(service->latestRelease(), firmware) != Offer::firmware) {
            co_return;
        }
    } catch (const FormatError&) {
        co_return;
    }
    _firmwareOffer = appRelease();
    // In the other cases checkForUpdates notifies when it finishes and finds the offer changed.
    if (!manual && !_updateCheck) {
        _notify();
    }
}

QCoro::Task<void> ConnectionViewModel::_runFirmwareOfferCheck(SharedCompletion<void> done)
{
    QPointer<ConnectionViewModel> guard(this);
    try {
        co_await offerBundledFirmware(false);
    } catch (...) {
        // Nobody asked for this check, so its failure goes to the log and not to the screen.
        qWarning("Firmware offer check failed: %s",
                 qPrintable(userErrorText(std::current_exception())));
    }
    if (guard && guard->_firmwareOfferCheck && *guard->_firmwareOfferCheck == done) {
        guard->_firmwareOfferCheck.reset();
    }
    done.complete();
}

// --- Screen entry points ---

void ConnectionViewModel::chooseMethod(const QString& method)
{
    std::optional<ConnectionMethod> chosen;
    if (method == QStringLiteral("usb")) {
        chosen = ConnectionMethod::usb;
    } else if (method == QStringLiteral("bluetooth")) {
        chosen = ConnectionMethod::bluetooth;
    }
    // An unknown name leaves the choice empty, which clears the selected method.
    runOperation(selectMethod(chosen));
}

void ConnectionViewModel::startScan()
{
    runOperation(scan());
}

void ConnectionViewModel::startRefreshUsb()
{
    runOperation(refreshUsb());
}

void ConnectionViewModel::startConnect(const QString& deviceId)
{
    // The device is built from its id alone, which is all _makeTransport reads of it. With no
    // method chosen nothing happens.
    if (_method == ConnectionMethod::bluetooth) {
        runOperation(connectBluetooth(DiscoveredDevice{deviceId}));
    } else if (_method == ConnectionMethod::usb) {
        runOperation(connectUsb(DiscoveredDevice{deviceId}));
    }
}

void ConnectionViewModel::startConnectMock()
{
    runOperation(connectMock());
}

void ConnectionViewModel::startDisconnect()
{
    runOperation(disconnect());
}

} // namespace vesk
