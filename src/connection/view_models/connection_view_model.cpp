#include "connection/view_models/connection_view_model.h"

#include "connection/update/offer.h"
#include "connection/update/release_version.h"
#include "connection/view_models/error_text.h"
#include "platform/async/detached.h"
#include "platform/async/time_limit.h"

#include <QDebug>

#include <algorithm>

namespace vesk {

namespace {

QString connectionLostMessage()
{
    return QStringLiteral(
        "Connection lost. Reconnect and reload to confirm changes and save status.");
}

QString appRelease()
{
    return QString::fromUtf16(kAppRelease);
}

const std::optional<DeviceSnapshot> kNoSnapshot;
const std::optional<BleMidiStatus> kNoBleMidiStatus;
const std::optional<OtaStatus> kNoOtaStatus;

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

} // namespace

QString toString(ConnectionMethod method)
{
    return method == ConnectionMethod::usb ? QStringLiteral("ConnectionMethod.usb")
                                           : QStringLiteral("ConnectionMethod.bluetooth");
}

ConnectionViewModel::ConnectionViewModel(ConnectionDependencies dependencies, QObject* parent)
    : QObject(parent), _deps(std::move(dependencies)), _deviceConfig(new DeviceConfigModel(this))
{
    _shown = _shownNow();
}

ConnectionViewModel::~ConnectionViewModel()
{
    if (!_disposed) {
        dispose();
    }
}

ConnectionViewModel::Shown ConnectionViewModel::_shownNow() const
{
    Shown now;
    now.discovery = std::tuple(methodName(), deviceIds(), _scanning, _refreshingUsb);
    now.activity = std::tuple(_busy, _connecting, _awaitingConfirmation, _working);
    now.connection = std::tuple(connected(), _connectionLabel, _demo, midiMonitorObject());
    now.message = messageText();
    now.update =
        std::tuple(hasUpdateRequired(), hasUpdatePrompt(), _appUpdateOffered, latestReleaseText(),
                   pendingFirmwareOfferText(), firmwareProgressValue(), otaStatus());
    now.foreground = _foreground;
    return now;
}

template <typename T>
void ConnectionViewModel::_publish(T& shown, T now, void (ConnectionViewModel::*signal)())
{
    if (shown != now) {
        shown = std::move(now);
        emit(this->*signal)();
    }
}

void ConnectionViewModel::_notify()
{
    if (_disposed) {
        return;
    }
    Shown now = _shownNow();
    _publish(_shown.discovery, std::move(now.discovery), &ConnectionViewModel::discoveryChanged);
    _publish(_shown.activity, now.activity, &ConnectionViewModel::activityChanged);
    _publish(_shown.connection, std::move(now.connection), &ConnectionViewModel::connectionChanged);
    _publish(_shown.message, std::move(now.message), &ConnectionViewModel::messageChanged);
    _publish(_shown.update, std::move(now.update), &ConnectionViewModel::updateChanged);
    _publish(_shown.foreground, now.foreground, &ConnectionViewModel::foregroundChanged);
    const std::optional<DeviceSnapshot>& shownSnapshot = snapshot();
    _deviceConfig->show(shownSnapshot ? std::optional<ConfigSnapshot>(shownSnapshot->config)
                                      : std::nullopt);
    emit changed();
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

const std::optional<DeviceSnapshot>& ConnectionViewModel::snapshot() const
{
    return _connection ? _connection->snapshot() : kNoSnapshot;
}

std::shared_ptr<DeviceRepository> ConnectionViewModel::repository() const
{
    return _connection ? _connection->repository() : _opening;
}

std::shared_ptr<DeviceSession> ConnectionViewModel::session() const
{
    const std::shared_ptr<DeviceRepository> current = repository();
    return current ? current->session() : nullptr;
}

std::shared_ptr<MidiMonitorViewModel> ConnectionViewModel::midiMonitorModel() const
{
    return _connection ? _connection->midiMonitor() : nullptr;
}

std::shared_ptr<BleMidiSetup> ConnectionViewModel::bleMidiSetup() const
{
    return _connection ? _connection->bleMidiSetup() : nullptr;
}

std::shared_ptr<WifiSetup> ConnectionViewModel::wifiSetup() const
{
    return _connection ? _connection->wifiSetup() : nullptr;
}

std::optional<SharedCompletion<void>> ConnectionViewModel::wifiConnectWaiter() const
{
    const std::shared_ptr<WifiSetup> setup = wifiSetup();
    return setup ? setup->onlineWaiter() : std::nullopt;
}

const std::optional<BleMidiStatus>& ConnectionViewModel::bleMidiStatus() const
{
    return _connection ? _connection->bleMidiStatus() : kNoBleMidiStatus;
}

const std::optional<OtaStatus>& ConnectionViewModel::otaStatus() const
{
    return _connection ? _connection->otaStatus() : kNoOtaStatus;
}

std::optional<QString> ConnectionViewModel::pendingFirmwareOffer() const
{
    if (_appUpdateOffered || _updateRequired || _updateCheck) {
        return std::nullopt;
    }
    return _firmwareOffer;
}

QString ConnectionViewModel::latestReleaseText() const
{
    return _deps.updateService ? _deps.updateService->latestRelease().value_or(QString())
                               : QString();
}

QString ConnectionViewModel::updatePhaseName() const
{
    const std::optional<OtaStatus>& status = otaStatus();
    if (!status) {
        return {};
    }
    switch (status->phase) {
    case OtaPhase::idle:
        return QStringLiteral("idle");
    case OtaPhase::checking:
        return QStringLiteral("checking");
    case OtaPhase::ready:
        return QStringLiteral("ready");
    case OtaPhase::writing:
        return QStringLiteral("writing");
    case OtaPhase::rebooting:
        return QStringLiteral("rebooting");
    case OtaPhase::failed:
        return QStringLiteral("failed");
    case OtaPhase::current:
        return QStringLiteral("current");
    }
    return {};
}

// --- Discovery ---

QCoro::Task<void> ConnectionViewModel::selectMethod(std::optional<ConnectionMethod> method)
{
    if (_busy || connected()) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    const int64_t generation = ++_discoveryGeneration;
    const SharedCompletion<void> stopping = stopScan();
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
    if (!_disposed && _discoveryGeneration == generation && method == ConnectionMethod::usb) {
        co_await refreshUsb();
    }
}

QCoro::Task<void> ConnectionViewModel::scan()
{
    QPointer<ConnectionViewModel> guard(this);
    if (_stoppingScan) {
        const int64_t generation = _discoveryGeneration;
        const SharedCompletion<void> stopping = *_stoppingScan;
        co_await stopping;
        if (!guard || _discoveryGeneration != generation) {
            co_return;
        }
    }
    if (_disposed || _busy || _scanning || connected() || _method != ConnectionMethod::bluetooth) {
        co_return;
    }
    _message.reset();
    _devices.clear();
    _scanning = true;
    _notify();

    co_await _startScanning(++_scanSerial);
}

void ConnectionViewModel::_subscribeDiscovery(uint64_t serial)
{
    QPointer<ConnectionViewModel> guard(this);
    _activeScan = serial;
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
}

QCoro::Task<void> ConnectionViewModel::_startScanning(uint64_t serial)
{
    QPointer<ConnectionViewModel> guard(this);
    std::exception_ptr failure;
    try {
        _subscribeDiscovery(serial);
        co_await _deps.startBleScan();
        if (!guard || _activeScan != serial) {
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
    stopScan();
}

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
        if (failure && !_disposed && _discoveryGeneration == generation &&
            _method == ConnectionMethod::bluetooth) {
            _message = userErrorText(failure);
            _notify();
        }
        if (_stoppingScan && *_stoppingScan == done) {
            _stoppingScan.reset();
        }
    }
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
    if (_discoveryGeneration == generation) {
        _refreshingUsb = false;
        _notify();
    }
}

// --- Connection ---

QCoro::Task<void> ConnectionViewModel::connectBluetooth(DiscoveredDevice device)
{
    return _connect({ConnectTarget::Method::bluetooth, std::move(device)});
}

QCoro::Task<void> ConnectionViewModel::connectUsb(DiscoveredDevice device)
{
    return _connect({ConnectTarget::Method::usb, std::move(device)});
}

QCoro::Task<void> ConnectionViewModel::connectMock()
{
    return _connect({ConnectTarget::Method::mock, std::nullopt});
}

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

QCoro::Task<void> ConnectionViewModel::_connect(ConnectTarget target)
{
    if (_busy || connected() || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _beginConnect();
    const int64_t generation = ++_connectionGeneration;
    std::exception_ptr failure;
    try {
        co_await _openConnection(std::move(target), generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    if (failure) {
        _connectFailed(failure);
    }
    _busy = false;
    _connecting = false;
    _notify();
}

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
    if (_disconnecting) {
        const SharedCompletion<void> disconnecting = *_disconnecting;
        co_await disconnecting;
        if (!guard) {
            co_return false;
        }
    }
    const SharedCompletion<void> stopping = stopScan();
    co_await stopping;
    co_return guard && !_disposed && _connectionGeneration == generation;
}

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
    _opening = repository;
    _watchConnectionEvents(transport, generation);
    std::function<void(bool)> confirmation = _confirmationCallback(target, generation);
    DeviceSnapshot snapshot = co_await repository->openDevice(std::move(confirmation));
    if (!guard) {
        co_return;
    }
    if (_disposed || _connectionGeneration != generation) {
        co_await repository->close();
        co_return;
    }
    if (target.device) {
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

void ConnectionViewModel::_watchConnectionEvents(const std::shared_ptr<ControlTransport>& transport,
                                                 int64_t generation)
{
    _connectionEvents = QObject::connect(
        transport.get(), &ControlTransport::events, this,
        [this, generation] { _connectionLost(generation); }, Qt::QueuedConnection);
}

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

void ConnectionViewModel::_adoptConnection(const ConnectTarget& target,
                                           std::shared_ptr<DeviceRepository> repository,
                                           DeviceSnapshot snapshot, int64_t generation)
{
    std::shared_ptr<DeviceSession> session = repository->session();
    auto monitor = std::make_shared<MidiMonitorViewModel>(session);
    monitor->setActive(_foreground);
    QPointer<ConnectionViewModel> owner(this);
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
    _opening.reset();
    _connection = ActiveConnection::create({target, std::move(repository), std::move(snapshot),
                                            std::move(monitor), std::move(wifiSetup),
                                            std::make_shared<BleMidiSetup>(std::move(bleMidi))},
                                           _deps.clock, _pollerHooks(generation));
    _demo = !target.device.has_value();
    _connectionLabel = target.label();
    if (target.device && _deps.updateService) {
        SharedCompletion<void> check;
        _firmwareOfferCheck = check;
        _runFirmwareOfferCheck(check);
    }
    _restartPoll();
}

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
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateRequired& required) {
        _endConnection(false);
        _updateRequired = required;
        _appUpdateOffered = false;
    } catch (...) {
        _message = userErrorText(failure);
        _endConnection(false);
    }
}

void ConnectionViewModel::_connectionLost(int64_t generation)
{
    if (_connectionGeneration != generation || _disposed) {
        return;
    }
    const std::optional<OtaStatus> ota = otaStatus();
    const bool rebooting = ota && ota->phase == OtaPhase::rebooting;
    const bool resumable = !((_foreground && !_resumeRefreshing) || rebooting);
    _endConnection(resumable);
    if (!rebooting) {
        _message = connectionLostMessage();
    } else if (ota->error != 0) {
        _message = QStringLiteral("Update failed (code %1).").arg(ota->error);
    }
    _notify();
}

SharedCompletion<void> ConnectionViewModel::_endConnection(bool resumable)
{
    if (!resumable) {
        _reconnect.reset();
    }
    if (!_connection && !_opening) {
        return _disconnecting ? *_disconnecting : SharedCompletion<void>::completed();
    }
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
    _message.reset();
    _notify();
}

// --- Status poll ---

void ConnectionViewModel::_restartPoll()
{
    if (_connection) {
        _connection->poller().restart(_foreground && !_disposed);
    }
}

// --- Foreground and background ---

QCoro::Task<void> ConnectionViewModel::setForeground(bool foreground)
{
    if (foreground == _foreground || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _foreground = foreground;
    if (foreground && _deps.updateService && _deps.updateService->isCheckDue()) {
        runDetached(checkForUpdates(false), QStringLiteral("Update check"));
    }
    _restartPoll();
    if (const std::shared_ptr<MidiMonitorViewModel> monitor = midiMonitorModel();
        !foreground && monitor) {
        monitor->setActive(false);
    }
    _refreshAfterOperation = foreground && _working;
    _notify();
    if (foreground && !_busy) {
        co_await _resumeRefresh();
    }
}

QCoro::Task<void> ConnectionViewModel::_resumeRefresh()
{
    QPointer<ConnectionViewModel> guard(this);
    if (_reconnect) {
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
    } else if (failure && connection->current()) {
        try {
            std::rethrow_exception(failure);
        } catch (const UpdateRequired& required) {
            _endConnection(false);
            _updateRequired = required;
            _appUpdateOffered = false;
        } catch (...) {
            _endConnection(true);
        }
    }
    // Cleared on every outcome: a flag left set would refuse every later operation.
    _resumeRefreshing = false;
    _busy = false;
    _notify();
    co_return kept;
}

QCoro::Task<void> ConnectionViewModel::_reconnectOnResume(uint64_t action)
{
    QPointer<ConnectionViewModel> guard(this);
    if (_disconnecting) {
        const SharedCompletion<void> disconnecting = *_disconnecting;
        co_await disconnecting;
        if (!guard) {
            co_return;
        }
    }
    if (!_disposed && _foreground && !_busy && _reconnect && _reconnect->id == action) {
        const ConnectTarget target = _reconnect->target;
        co_await _connect(target);
    }
}

void ConnectionViewModel::dispose()
{
    if (_disposed) {
        return;
    }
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
    const int64_t generation = _connectionGeneration;
    const bool hadSnapshot = connected();
    const auto before = std::make_pair(_appUpdateOffered, pendingFirmwareOffer());

    const SharedCompletion<bool> check = service->checkRelease();
    _updateCheck = check;
    const bool result = co_await check;
    if (!guard) {
        co_return false;
    }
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
    const bool sameConnection = _connectionGeneration == generation;
    if (releaseOffer == Offer::control) {
        const bool heldOffer = std::exchange(_firmwareOffer, std::nullopt).has_value();
        if (!(_demo && connected())) {
            _appUpdateOffered =
                _appOfferAfterCheck(*service, manual, sameConnection, hadSnapshot, heldOffer);
        }
    } else if (manual && sameConnection && connected() && !_demo) {
        co_await offerBundledFirmware(true);
        if (!guard) {
            co_return false;
        }
    }
    if (std::make_pair(_appUpdateOffered, pendingFirmwareOffer()) != before) {
        _notify();
    }
    co_return result;
}

void ConnectionViewModel::dismissUpdatePrompt(bool remember)
{
    const std::shared_ptr<UpdateService>& service = _deps.updateService;
    if (_updateRequired) {
        _updateRequired.reset();
    } else if (_appUpdateOffered) {
        if (remember && service && service->latestRelease()) {
            service->declineOffer(Offer::control, *service->latestRelease());
        }
        _appUpdateOffered = false;
    } else if (_firmwareOffer && remember && service) {
        service->declineOffer(Offer::firmware, appRelease());
    }
    _firmwareOffer.reset();
    _notify();
}

QCoro::Task<void> ConnectionViewModel::awaitUpdateChecks()
{
    QPointer<ConnectionViewModel> guard(this);
    if (std::optional<SharedCompletion<bool>> check = _updateCheck) {
        co_await *check;
        if (!guard) {
            co_return;
        }
    }
    if (std::optional<SharedCompletion<void>> offerCheck = _firmwareOfferCheck) {
        co_await *offerCheck;
    }
}

bool ConnectionViewModel::_appOfferAfterCheck(const UpdateService& service, bool manual,
                                              bool sameConnection, bool hadSnapshot,
                                              bool heldOffer) const
{
    if (manual && sameConnection) {
        return true;
    }
    if (service.isDeclined(Offer::control, *service.latestRelease())) {
        return false;
    }
    // An automatic check does not interrupt a connected session.
    return !(hadSnapshot && connected() && !heldOffer && !_appUpdateOffered && sameConnection);
}

QCoro::Task<void> ConnectionViewModel::offerBundledFirmware(bool manual)
{
    if (!connected() || !_deps.updateService) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<UpdateService> service = _deps.updateService;
    const std::shared_ptr<ActiveConnection> connection = _connection;
    const QString firmware = connection->snapshot()->info.firmwareVersion;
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
    if (offer != Offer::firmware ||
        (!manual && service->isDeclined(Offer::firmware, appRelease()))) {
        co_return;
    }
    if (connection->target().method == ConnectTarget::Method::usb) {
        const bool bundled = co_await _bundledFirmwareMatches(firmware);
        if (!guard || !bundled) {
            co_return;
        }
    }
    if (!connection->current()) {
        co_return;
    }
    try {
        if (offerFor(service->latestRelease(), firmware) != Offer::firmware) {
            co_return;
        }
    } catch (const FormatError&) {
        co_return;
    }
    _firmwareOffer = appRelease();
    if (!manual && !_updateCheck) {
        _notify();
    }
}

// The image built into the host is this release's firmware.
QCoro::Task<bool> ConnectionViewModel::_bundledFirmwareMatches(QString firmware)
{
    std::optional<QString> bundled;
    try {
        bundled = co_await _deps.newerBundledFirmware(std::move(firmware));
    } catch (...) {
        bundled.reset();
    }
    co_return bundled == appRelease();
}

QCoro::Task<void> ConnectionViewModel::_runFirmwareOfferCheck(SharedCompletion<void> done)
{
    QPointer<ConnectionViewModel> guard(this);
    try {
        co_await offerBundledFirmware(false);
    } catch (...) {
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
