/*
 * Turns BLE scan results and the modules the system already holds connected into one stream of
 * device signals. start() asks for permission, checks the adapter and scans; connected modules go
 * out through the discovery's results signal, while scan hits travel from the central straight to
 * each stream. Signals are not replayed, so a stream has to exist when they are emitted to hear of
 * a module. Starts and stops share a generation counter that makes an outdated start give up.
 */
#include "core/ble/ble_discovery.h"

#include "core/ble/ble_control_transport.h"

#include <algorithm>

namespace vesk {

BleScanResultStream::BleScanResultStream(BleDiscovery& discovery, BleCentral& central)
{
    _scan = connect(&central, &BleCentral::scanResult, this, [this](const BleScanResult& r) {
        const auto& services = r.serviceUuids;
        if (std::find(services.begin(), services.end(), controlServiceUuid()) != services.end()) {
            emit device(BleDiscovery::_describe(r.deviceId));
        }
    });
    _scanErrors = connect(&central, &BleCentral::scanFailed, this, &BleScanResultStream::error);
    _connected = connect(&discovery, &BleDiscovery::results, this, &BleScanResultStream::device);
}

BleScanResultStream::~BleScanResultStream()
{
    cancel();
}

void BleScanResultStream::cancel()
{
    QObject::disconnect(_scan);
    QObject::disconnect(_scanErrors);
    QObject::disconnect(_connected);
}

BleDiscovery::BleDiscovery(std::shared_ptr<BleCentral> central) : _central(std::move(central)) {}

DiscoveredDevice BleDiscovery::_describe(const QString& deviceId)
{
    return DiscoveredDevice{deviceId};
}

QCoro::Task<void> BleDiscovery::start()
{
    auto self = shared_from_this();
    // Each start and stop takes a new number: if this start holds 1 and stop() makes it 2 during
    // the permission request, the check below returns before any scan begins.
    const uint64_t generation = ++_scanGeneration;
    co_await _central->requestPermission();
    const BleAdapterState state = co_await _central->adapterState();
    if (_scanGeneration != generation) {
        co_return;
    }
    if (state != BleAdapterState::poweredOn) {
        throw StateError(QStringLiteral("Enable Bluetooth and try again"));
    }
    std::vector<QBluetoothUuid> filter{controlServiceUuid()};
    co_await _central->startScan(std::move(filter));
    // Not awaited, so start() ends without waiting for the list; the coroutine keeps the discovery
    // alive through its own self.
    emitConnectedDevices(generation);
}

QCoro::Task<void> BleDiscovery::emitConnectedDevices(uint64_t generation)
{
    auto self = shared_from_this();
    try {
        const std::vector<QString> ids = co_await _central->connectedDevices(controlServiceUuid());
        if (_scanGeneration != generation) {
            co_return;
        }
        for (const QString& id : ids) {
            emit results(_describe(id));
        }
    } catch (...) {
        // A missing list of connected modules only means fewer finds.
    }
}

QCoro::Task<void> BleDiscovery::stop()
{
    auto self = shared_from_this();
    ++_scanGeneration;
    co_await _central->stopScan();
}

std::unique_ptr<BleScanResultStream> BleDiscovery::scanResults()
{
    return std::make_unique<BleScanResultStream>(*this, *_central);
}

} // namespace vesk
