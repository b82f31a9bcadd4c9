#pragma once
// Finds modules over Bluetooth LE: scan results that offer the control service, and the modules
// the system already holds connected.

#include "core/ble/discovered_device.h"
#include "platform/ble/ble_central.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <memory>

namespace vesk {

class BleDiscovery;

// One listener's stream of discovered modules: scan results that advertise the control
// service and the already-connected modules of each start. Cancelling or destroying it ends
// both subscriptions.
class BleScanResultStream : public QObject {
    Q_OBJECT
public:
    BleScanResultStream(BleDiscovery& discovery, BleCentral& central);
    ~BleScanResultStream() override;
    void cancel();

signals:
    void device(const vesk::DiscoveredDevice& device);
    void error(const vesk::BleError& error);

private:
    QMetaObject::Connection _scan;
    QMetaObject::Connection _scanErrors;
    QMetaObject::Connection _connected;
};

// Lives as long as the application; owned by std::shared_ptr.
class BleDiscovery final : public QObject, public std::enable_shared_from_this<BleDiscovery> {
    Q_OBJECT
public:
    explicit BleDiscovery(std::shared_ptr<BleCentral> central);

    // Permission, the adapter check, a scan filtered to the control service, then the modules
    // the system already holds connected.
    QCoro::Task<void> start();
    // Invalidates running starts and stops the scan.
    QCoro::Task<void> stop();
    std::unique_ptr<BleScanResultStream> scanResults();

    static DiscoveredDevice _describe(const QString& deviceId);

signals:
    // The already-connected modules found at each start.
    void results(const vesk::DiscoveredDevice& device);

private:
    QCoro::Task<void> emitConnectedDevices(uint64_t generation);

    std::shared_ptr<BleCentral> _central;
    uint64_t _scanGeneration = 0;
};

} // namespace vesk
