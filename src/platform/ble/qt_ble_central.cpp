/*
 * Turns Qt's signal-driven Bluetooth LE classes into coroutines that finish or throw when a
 * matching signal arrives. Operations that wait follow one pattern: connect the outcome signals to
 * a local SharedCompletion, start the Qt call, then wait under a time limit. Calls share one Link
 * per device, holding its controller, service objects and last discovery result. A caller connects
 * first, then discovers services, and only then reads, writes or changes notifications, because
 * those look up the service objects that discovery stored. A disconnect empties the link's
 * services, so discovery has to run again after a reconnect.
 */
#include "platform/ble/qt_ble_central.h"

#include "platform/async/shared_completion.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyDescriptor>

#include <algorithm>

namespace vesk {

namespace {

// Waits for one completion, failing it with a TimeoutError when the clock's limit passes.
QCoro::Task<void> waitWithin(std::shared_ptr<Clock> clock, int64_t limitMs,
                             SharedCompletion<void> done, QString message)
{
    // The callback's copy of `done` shares its state with the caller's, so failing it here wakes
    // the wait below. If the operation has already completed, fail() returns false and changes
    // nothing.
    const Clock::TimerId timer = clock->startTimer(limitMs, [done, message]() mutable {
        done.fail(std::make_exception_ptr(TimeoutError(message)));
    });
    // co_await rethrows whatever the completion was failed with, a Qt error or the time-out. The
    // timer is cancelled on this path too, so that a failed operation leaves none behind.
    try {
        co_await done;
    } catch (...) {
        clock->cancelTimer(timer);
        throw;
    }
    clock->cancelTimer(timer);
}

// BlueZ answers most GATT operations within a second; these limits only stop a silent stack
// from holding a caller for good.
constexpr int64_t connectLimitMs = 20'000;
// Applies to each wait on its own, not to a whole call. Service discovery waits once for the
// service list and once per service, so a device with 5 services that answers each step just in
// time can take nearly 10 + 5 * 10 = 60 s.
constexpr int64_t gattLimitMs = 10'000;
constexpr int64_t disconnectLimitMs = 3'000;

// Wraps the error for SharedCompletion::fail(), which stores it until the waiting coroutine
// rethrows it. Throwing inside a signal handler instead would unwind into Qt's event handling and
// never reach the caller.
std::exception_ptr bleFailure(BleError::Kind kind, const QString& message)
{
    return std::make_exception_ptr(BleError(kind, message));
}

} // namespace

QtBleCentral::QtBleCentral(std::shared_ptr<Clock> clock) : _clock(std::move(clock)) {}

QtBleCentral::~QtBleCentral()
{
    for (auto& [id, link] : _links) {
        dropServices(link);
    }
}

// The result is also the key of _seen and _links, so its text form must stay the same between
// scanning and connecting. linkFor() parses an unseen id back into an address.
QString QtBleCentral::deviceIdOf(const QBluetoothDeviceInfo& info)
{
    if (!info.address().isNull()) {
        return info.address().toString();
    }
    return info.deviceUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<void> QtBleCentral::requestPermission()
{
    // Linux has no Bluetooth permission prompt: access is the user's group membership, which
    // shows up as an unavailable adapter.
    co_return;
}

QCoro::Task<BleAdapterState> QtBleCentral::adapterState()
{
    QBluetoothLocalDevice local;
    // A default-constructed local device stands for the system's default adapter and is invalid
    // when there is none. Every host mode other than powered off counts as poweredOn, whether the
    // adapter is discoverable or merely connectable.
    if (!local.isValid()) {
        co_return BleAdapterState::unsupported;
    }
    co_return local.hostMode() == QBluetoothLocalDevice::HostPoweredOff
        ? BleAdapterState::poweredOff
        : BleAdapterState::poweredOn;
}

QCoro::Task<void> QtBleCentral::startScan(std::vector<QBluetoothUuid> serviceFilter)
{
    auto self = shared_from_this();
    // Set before the agent starts, because onDeviceSeen() checks each report against this member.
    // A later call replaces the filter for the one shared agent; filters are not merged.
    _filter = std::move(serviceFilter);
    // The agent is created once and kept across scans. Connecting its signals only here keeps a
    // second startScan() from delivering each device twice.
    if (!_agent) {
        _agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
        // Scan until stopped.
        _agent->setLowEnergyDiscoveryTimeout(0);
        connect(_agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                &QtBleCentral::onDeviceSeen);
        // A device's services may appear only in a later advertisement. Passing updates through
        // the same check reports a device that did not match at first, and it also means one
        // device can be reported several times in a scan.
        connect(_agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) {
                    onDeviceSeen(info);
                });
        connect(_agent.get(), &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                [this](QBluetoothDeviceDiscoveryAgent::Error) {
                    emit scanFailed(BleError(BleError::Kind::scan, _agent->errorString()));
                });
    }
    // The agent ignores start() while it is active, so a running scan has to be stopped first.
    if (_agent->isActive()) {
        _agent->stop();
    }
    _agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // A start that fails at once is thrown to the caller. Errors that come up later in the scan
    // have no caller waiting and arrive through scanFailed alone.
    if (_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError) {
        throw BleError(BleError::Kind::scan, _agent->errorString());
    }
    co_return;
}

void QtBleCentral::onDeviceSeen(const QBluetoothDeviceInfo& info)
{
    // The flags are a bit set, so a dual-mode device passes as well; only devices without low
    // energy support are left out.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) {
        return;
    }
    const QString id = deviceIdOf(info);
    // Remembered before the filter is applied, so linkFor() can use the full scan record even for
    // a device that was not reported. The newest record replaces the older one.
    _seen[id] = info;
    const QList<QBluetoothUuid> advertised = info.serviceUuids();
    // Qt 6.4 scans without a service filter: keep only what the caller asked for.
    const bool wanted =
        _filter.empty() || std::any_of(_filter.begin(), _filter.end(),
                                       [&](const auto& uuid) { return advertised.contains(uuid); });
    // One shared service is enough. With a filter of {A, B} and a device advertising {B, C}, the
    // device is reported with both B and C, not just the match.
    if (wanted) {
        emit scanResult(
            BleScanResult{id, std::vector<QBluetoothUuid>(advertised.begin(), advertised.end())});
    }
}

QCoro::Task<void> QtBleCentral::stopScan()
{
    if (_agent && _agent->isActive()) {
        _agent->stop();
    }
    co_return;
}

QCoro::Task<std::vector<QString>> QtBleCentral::connectedDevices(QBluetoothUuid)
{
    // Qt Bluetooth on BlueZ cannot tell which connected devices offer a service without
    // connecting to each: answer none, and modules are found by their advertising.
    co_return std::vector<QString>{};
}

QtBleCentral::Link* QtBleCentral::existingLink(const QString& deviceId)
{
    auto it = _links.find(deviceId);
    return it == _links.end() ? nullptr : &it->second;
}

// Returns the device's link, creating it with its controller on first use. The link outlives a
// disconnect, so a reconnect uses the same controller and its signal connections are made once.
// References stay valid while other devices are added, since std::map does not move its elements.
QtBleCentral::Link& QtBleCentral::linkFor(const QString& deviceId)
{
    if (Link* link = existingLink(deviceId)) {
        return *link;
    }
    QBluetoothDeviceInfo info;
    if (auto seen = _seen.find(deviceId); seen != _seen.end()) {
        info = seen->second;
    } else {
        // A device that was not scanned in this run is described by its address alone. Such a
        // record carries no core configuration, so it is marked as low energy by hand.
        info = QBluetoothDeviceInfo(QBluetoothAddress(deviceId), QString(), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    Link& link = _links[deviceId];
    link.controller.reset(QLowEnergyController::createCentral(info));
    QLowEnergyController* controller = link.controller.get();
    connect(controller, &QLowEnergyController::connected, this,
            [this, deviceId] { emit connectionStateChanged(deviceId, true); });
    // The services are dropped before the signal goes out, so a listener that reacts to the
    // disconnect already finds the link without service objects or a cached discovery.
    connect(controller, &QLowEnergyController::disconnected, this, [this, deviceId] {
        if (Link* l = existingLink(deviceId)) {
            dropServices(*l);
        }
        emit connectionStateChanged(deviceId, false);
    });
    return link;
}

void QtBleCentral::dropServices(Link& link)
{
    for (auto& [uuid, service] : link.services) {
        // Deletion is deferred because this can run while a signal of the controller or a service
        // is still being handled. Clearing the map right away keeps serviceFor() from handing out
        // an object that is about to go.
        service->deleteLater();
    }
    link.services.clear();
    link.discovered.clear();
    link.hasDiscovery = false;
}

// The id is taken by value because the coroutine continues after its caller's statement has ended;
// a reference could dangle by then. The same holds for the other coroutines here that wait.
QCoro::Task<void> QtBleCentral::connectDevice(QString deviceId)
{
    // Holds the object alive until the coroutine ends, even if its last outside owner lets go
    // during the wait. It requires that a std::shared_ptr already owns the object; otherwise
    // shared_from_this() throws.
    auto self = shared_from_this();
    QLowEnergyController* controller = linkFor(deviceId).controller.get();
    const auto state = controller->state();
    if (state == QLowEnergyController::ConnectedState ||
        state == QLowEnergyController::DiscoveredState) {
        co_return;
    }
    SharedCompletion<void> done;
    // Receiver of the temporary connections below. It is destroyed with the coroutine's locals, on
    // success or on an exception, which disconnects the handlers so they do not pile up on the
    // long-lived controller.
    QObject scope;
    connect(controller, &QLowEnergyController::connected, &scope,
            [done]() mutable { done.complete(); });
    connect(controller, &QLowEnergyController::errorOccurred, &scope,
            [done, controller](QLowEnergyController::Error) mutable {
                done.fail(bleFailure(BleError::Kind::connection, controller->errorString()));
            });
    // A failed attempt may raise both an error and a disconnect. Whichever arrives first settles
    // the completion and the other is dropped, so the caller gets a single outcome.
    connect(controller, &QLowEnergyController::disconnected, &scope, [done]() mutable {
        done.fail(bleFailure(BleError::Kind::connection, QStringLiteral("Connection failed")));
    });
    // Called only after the handlers are in place, because a signal raised during the call itself
    // would otherwise be missed. If that happens the completion is already done and the wait
    // returns at once.
    controller->connectToDevice();
    co_await waitWithin(_clock, connectLimitMs, done, QStringLiteral("BLE connection timed out"));
}

QCoro::Task<void> QtBleCentral::disconnectDevice(QString deviceId)
{
    auto self = shared_from_this();
    Link* link = existingLink(deviceId);
    if (link == nullptr || link->controller->state() == QLowEnergyController::UnconnectedState) {
        co_return;
    }
    QLowEnergyController* controller = link->controller.get();
    SharedCompletion<void> done;
    QObject scope;
    connect(controller, &QLowEnergyController::disconnected, &scope,
            [done]() mutable { done.complete(); });
    controller->disconnectFromDevice();
    // The controller may reach the unconnected state within the call above; there is then nothing
    // left to wait for.
    if (controller->state() == QLowEnergyController::UnconnectedState) {
        co_return;
    }
    try {
        co_await waitWithin(_clock, disconnectLimitMs, done,
                            QStringLiteral("BLE disconnect timed out"));
    } catch (const TimeoutError&) {
        // The stack drops the link on its own; nothing is left for the caller to do.
    }
}

QCoro::Task<std::vector<BleService>> QtBleCentral::discoverServices(QString deviceId, bool fresh)
{
    auto self = shared_from_this();
    Link* link = existingLink(deviceId);
    if (link == nullptr || (link->controller->state() != QLowEnergyController::ConnectedState &&
                            link->controller->state() != QLowEnergyController::DiscoveredState)) {
        throw BleError(BleError::Kind::disconnected, QStringLiteral("Device not connected"));
    }
    // The cache is used only when a whole discovery has finished since the link was last up,
    // because dropServices() resets the flag on a disconnect and ahead of a new discovery.
    if (!fresh && link->hasDiscovery) {
        std::vector<BleService> cached = link->discovered;
        co_return cached;
    }
    QLowEnergyController* controller = link->controller.get();
    dropServices(*link);
    if (controller->state() == QLowEnergyController::ConnectedState) {
        SharedCompletion<void> done;
        QObject scope;
        connect(controller, &QLowEnergyController::discoveryFinished, &scope,
                [done]() mutable { done.complete(); });
        connect(controller, &QLowEnergyController::errorOccurred, &scope,
                [done, controller](QLowEnergyController::Error) mutable {
                    done.fail(
                        bleFailure(BleError::Kind::serviceNotFound, controller->errorString()));
                });
        connect(controller, &QLowEnergyController::disconnected, &scope, [done]() mutable {
            done.fail(bleFailure(BleError::Kind::disconnected, QStringLiteral("Disconnected")));
        });
        controller->discoverServices();
        co_await waitWithin(_clock, gattLimitMs, done,
                            QStringLiteral("BLE service discovery timed out"));
    }
    std::vector<BleService> found;
    for (const QBluetoothUuid& uuid : controller->services()) {
        QLowEnergyService* service = controller->createServiceObject(uuid, controller);
        if (service == nullptr) {
            continue;
        }
        // Looked up anew in each round, since the coroutine may have been suspended in the round
        // before and other code may have run meanwhile.
        link = existingLink(deviceId);
        if (link == nullptr) {
            service->deleteLater();
            throw BleError(BleError::Kind::disconnected, QStringLiteral("Disconnected"));
        }
        // Stored before the details are requested, so a disconnect during that wait also cleans up
        // this service.
        link->services[uuid] = service;
        // This connection lasts as long as the service object and is the source of the
        // notification signal. setNotifications() only switches the device's sending on or off,
        // and the captured uuid supplies the service half of the identifier.
        connect(service, &QLowEnergyService::characteristicChanged, this,
                [this, deviceId, uuid](const QLowEnergyCharacteristic& c, const QByteArray& v) {
                    emit notification(deviceId, BleCharacteristic{uuid, c.uuid()}, v);
                });
        BleService entry{uuid, {}};
        try {
            co_await discoverDetails(deviceId, service);
            for (const QLowEnergyCharacteristic& c : service->characteristics()) {
                entry.characteristics.push_back(c.uuid());
            }
        } catch (const BleError& e) {
            // A lost link ends the whole discovery, while another BleError costs only this service
            // its characteristics. If the second of three services fails that way, the result
            // still has three entries, the second with an empty list.
            if (e.kind() == BleError::Kind::disconnected) {
                throw;
            }
            // A service whose details cannot be read is listed without characteristics.
        }
        found.push_back(std::move(entry));
    }
    link = existingLink(deviceId);
    if (link == nullptr) {
        throw BleError(BleError::Kind::disconnected, QStringLiteral("Disconnected"));
    }
    // Written only after the loop has gone through all services. A discovery that throws midway
    // leaves hasDiscovery false, so the next call starts over rather than returning a partial
    // list.
    link->discovered = found;
    link->hasDiscovery = true;
    co_return found;
}

QCoro::Task<void> QtBleCentral::discoverDetails(QString deviceId, QLowEnergyService* service)
{
    auto self = shared_from_this();
    SharedCompletion<void> done;
    QObject scope;
    connect(service, &QLowEnergyService::stateChanged, &scope,
            [done](QLowEnergyService::ServiceState state) mutable {
                // The state also changes when the discovery begins; only the final state means
                // that the characteristics can be read.
                if (state == QLowEnergyService::RemoteServiceDiscovered) {
                    done.complete();
                }
            });
    connect(service, &QLowEnergyService::errorOccurred, &scope,
            [done](QLowEnergyService::ServiceError) mutable {
                done.fail(bleFailure(BleError::Kind::characteristicNotFound,
                                     QStringLiteral("Service details unavailable")));
            });
    // Reported as disconnected, apart from the service's own error above, because
    // discoverServices() decides by the kind whether to go on.
    connect(linkFor(deviceId).controller.get(), &QLowEnergyController::disconnected, &scope,
            [done]() mutable {
                done.fail(bleFailure(BleError::Kind::disconnected, QStringLiteral("Disconnected")));
            });
    service->discoverDetails();
    co_await waitWithin(_clock, gattLimitMs, done,
                        QStringLiteral("BLE service discovery timed out"));
}

// Needs an earlier discoverServices(). A device that never had a link gives kind disconnected;
// after a dropped connection the link remains but is empty, so the kind is then serviceNotFound.
QLowEnergyService& QtBleCentral::serviceFor(const QString& deviceId, const QBluetoothUuid& uuid)
{
    Link* link = existingLink(deviceId);
    if (link == nullptr) {
        throw BleError(BleError::Kind::disconnected, QStringLiteral("Device not connected"));
    }
    auto it = link->services.find(uuid);
    if (it == link->services.end()) {
        throw BleError(BleError::Kind::serviceNotFound,
                       QStringLiteral("Service \"%1\" not available")
                           .arg(uuid.toString(QUuid::WithoutBraces)));
    }
    return *it->second;
}

QLowEnergyCharacteristic QtBleCentral::characteristicFor(const QString& deviceId,
                                                         const BleCharacteristic& ref)
{
    const QLowEnergyCharacteristic c =
        serviceFor(deviceId, ref.service).characteristic(ref.characteristic);
    // Qt returns an invalid object instead of an error for an unknown characteristic, and also for
    // a service whose details were not discovered.
    if (!c.isValid()) {
        throw BleError(BleError::Kind::characteristicNotFound,
                       QStringLiteral("Characteristic \"%1\" not available")
                           .arg(ref.characteristic.toString(QUuid::WithoutBraces)));
    }
    return c;
}

QCoro::Task<QByteArray> QtBleCentral::read(QString deviceId, BleCharacteristic ref)
{
    auto self = shared_from_this();
    QLowEnergyService* service = &serviceFor(deviceId, ref.service);
    const QLowEnergyCharacteristic characteristic = characteristicFor(deviceId, ref);
    SharedCompletion<void> done;
    auto value = std::make_shared<QByteArray>();
    QObject scope;
    connect(service, &QLowEnergyService::characteristicRead, &scope,
            [done, value, ref](const QLowEnergyCharacteristic& c, const QByteArray& v) mutable {
                // The signal belongs to the service, so it also fires for reads of its other
                // characteristics. The value is stored before complete(), as the waiting coroutine
                // takes it from there once resumed.
                if (c.uuid() == ref.characteristic) {
                    *value = v;
                    done.complete();
                }
            });
    connect(service, &QLowEnergyService::errorOccurred, &scope,
            [done](QLowEnergyService::ServiceError) mutable {
                done.fail(bleFailure(BleError::Kind::read, QStringLiteral("Read failed")));
            });
    service->readCharacteristic(characteristic);
    co_await waitWithin(_clock, gattLimitMs, done, QStringLiteral("BLE read timed out"));
    QByteArray result = *value;
    co_return result;
}

QCoro::Task<void> QtBleCentral::writeWithResponse(QString deviceId, BleCharacteristic ref,
                                                  QByteArray value, int64_t timeLimitMs)
{
    auto self = shared_from_this();
    QLowEnergyService* service = &serviceFor(deviceId, ref.service);
    const QLowEnergyCharacteristic characteristic = characteristicFor(deviceId, ref);
    SharedCompletion<void> done;
    QObject scope;
    connect(service, &QLowEnergyService::characteristicWritten, &scope,
            [done, ref](const QLowEnergyCharacteristic& c, const QByteArray&) mutable {
                if (c.uuid() == ref.characteristic) {
                    done.complete();
                }
            });
    connect(service, &QLowEnergyService::errorOccurred, &scope,
            [done](QLowEnergyService::ServiceError) mutable {
                done.fail(bleFailure(BleError::Kind::write, QStringLiteral("Write failed")));
            });
    // Qt emits characteristicWritten only for writes with response; in another write mode the wait
    // below would run into its limit. That limit is the caller's, not gattLimitMs.
    service->writeCharacteristic(characteristic, value, QLowEnergyService::WriteWithResponse);
    co_await waitWithin(_clock, timeLimitMs, done, QStringLiteral("BLE write timed out"));
}

QCoro::Task<void> QtBleCentral::setNotifications(QString deviceId, BleCharacteristic ref,
                                                 bool enabled)
{
    auto self = shared_from_this();
    QLowEnergyService* service = &serviceFor(deviceId, ref.service);
    // Notifications are switched through this descriptor on the device. A characteristic without
    // it cannot notify, so the call fails before anything is sent.
    const QLowEnergyDescriptor config =
        characteristicFor(deviceId, ref).clientCharacteristicConfiguration();
    if (!config.isValid()) {
        throw BleError(BleError::Kind::notification,
                       QStringLiteral("Characteristic does not notify"));
    }
    SharedCompletion<void> done;
    QObject scope;
    connect(service, &QLowEnergyService::descriptorWritten, &scope,
            [done](const QLowEnergyDescriptor&, const QByteArray&) mutable { done.complete(); });
    connect(service, &QLowEnergyService::errorOccurred, &scope,
            [done](QLowEnergyService::ServiceError) mutable {
                done.fail(bleFailure(BleError::Kind::notification,
                                     QStringLiteral("Notifications could not be changed")));
            });
    service->writeDescriptor(config, enabled ? QLowEnergyCharacteristic::CCCDEnableNotification
                                             : QLowEnergyCharacteristic::CCCDDisable);
    co_await waitWithin(_clock, gattLimitMs, done,
                        QStringLiteral("BLE notification set-up timed out"));
}

QCoro::Task<std::optional<int64_t>> QtBleCentral::requestMtu(QString deviceId)
{
    // Qt 6.4 cannot ask for an MTU; BlueZ negotiates one during connection and discovery.
    Link* link = existingLink(deviceId);
    if (link == nullptr) {
        co_return std::nullopt;
    }
    const int mtu = link->controller->mtu();
    // Qt gives -1 while the MTU is unknown or the device is not connected. So -1 becomes no value,
    // while 247 is returned as 247.
    if (mtu <= 0) {
        co_return std::nullopt;
    }
    co_return static_cast<int64_t>(mtu);
}

} // namespace vesk
