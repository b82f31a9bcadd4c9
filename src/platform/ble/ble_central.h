#pragma once
// The BLE central client the module transports and discovery run on: permission, adapter
// state, scanning, connections, GATT service discovery, reads, writes with response,
// notifications and the MTU. One implementation runs on Qt Bluetooth, a fake serves tests.

#include "platform/vesk_error.h"

#include <QBluetoothUuid>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

enum class BleAdapterState { unknown, unsupported, unauthorized, poweredOff, poweredOn };

// A failure of the BLE client; the text is the message alone.
class BleError : public VeskError {
public:
    enum class Kind {
        permission,
        unavailable,
        scan,
        connection,
        serviceNotFound,
        characteristicNotFound,
        read,
        write,
        notification,
        disconnected,
    };
    BleError(Kind kind, QString message);
    Kind kind() const noexcept { return _kind; }

private:
    Kind _kind;
};

struct BleScanResult {
    QString deviceId;
    // The services the device advertises.
    std::vector<QBluetoothUuid> serviceUuids;

    bool operator==(const BleScanResult&) const = default;
};

struct BleService {
    QBluetoothUuid uuid;
    std::vector<QBluetoothUuid> characteristics;

    bool operator==(const BleService&) const = default;
};

// A characteristic of a discovered service.
struct BleCharacteristic {
    QBluetoothUuid service;
    QBluetoothUuid characteristic;

    bool operator==(const BleCharacteristic&) const = default;
};

// Owned by std::shared_ptr; implementations keep themselves alive across their own waits.
class BleCentral : public QObject {
    Q_OBJECT
public:
    ~BleCentral() override = default;

    // Fails with a BleError of kind permission when the user refuses.
    virtual QCoro::Task<void> requestPermission() = 0;
    virtual QCoro::Task<BleAdapterState> adapterState() = 0;

    // Completes once the scan runs; results arrive on scanResult, keeping only devices that
    // advertise one of `serviceFilter` (an empty filter keeps all).
    virtual QCoro::Task<void> startScan(std::vector<QBluetoothUuid> serviceFilter) = 0;
    virtual QCoro::Task<void> stopScan() = 0;
    // Devices the system already holds connected that offer `service`.
    virtual QCoro::Task<std::vector<QString>> connectedDevices(QBluetoothUuid service) = 0;

    virtual QCoro::Task<void> connectDevice(QString deviceId) = 0;
    virtual QCoro::Task<void> disconnectDevice(QString deviceId) = 0;
    // The device's services with their characteristics; `fresh` skips any cached result.
    virtual QCoro::Task<std::vector<BleService>> discoverServices(QString deviceId, bool fresh) = 0;
    virtual QCoro::Task<QByteArray> read(QString deviceId, BleCharacteristic characteristic) = 0;
    // Fails with a TimeoutError when no response came within `timeLimitMs`.
    virtual QCoro::Task<void> writeWithResponse(QString deviceId, BleCharacteristic characteristic,
                                                QByteArray value, int64_t timeLimitMs) = 0;
    virtual QCoro::Task<void> setNotifications(QString deviceId, BleCharacteristic characteristic,
                                               bool enabled) = 0;
    // The negotiated ATT MTU of a connected device, or none when it is not known.
    virtual QCoro::Task<std::optional<int64_t>> requestMtu(QString deviceId) = 0;

signals:
    void scanResult(const vesk::BleScanResult& result);
    void scanFailed(const vesk::BleError& error);
    void connectionStateChanged(const QString& deviceId, bool connected);
    void notification(const QString& deviceId, const vesk::BleCharacteristic& characteristic,
                      const QByteArray& value);
    void notificationFailed(const QString& deviceId, const vesk::BleCharacteristic& characteristic,
                            const vesk::BleError& error);
};

} // namespace vesk
