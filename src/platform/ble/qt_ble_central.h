#pragma once
// The BLE central on Qt Bluetooth (BlueZ on Linux). What Qt 6.4 does not offer is built here
// on top: the scan's service filter, write time limits through the clock, and the MTU read
// after discovery. BlueZ through Qt cannot list devices the system already holds connected, so
// that list is always empty and only scanning finds modules.

#include "platform/async/clock.h"
#include "platform/ble/ble_central.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QLowEnergyController>
#include <QLowEnergyService>

#include <map>
#include <memory>

namespace vesk {

// Owned by std::shared_ptr; lives on the main thread.
class QtBleCentral final : public BleCentral, public std::enable_shared_from_this<QtBleCentral> {
    Q_OBJECT
public:
    explicit QtBleCentral(std::shared_ptr<Clock> clock);
    ~QtBleCentral() override;

    QCoro::Task<void> requestPermission() override;
    QCoro::Task<BleAdapterState> adapterState() override;
    QCoro::Task<void> startScan(std::vector<QBluetoothUuid> serviceFilter) override;
    QCoro::Task<void> stopScan() override;
    QCoro::Task<std::vector<QString>> connectedDevices(QBluetoothUuid service) override;
    QCoro::Task<void> connectDevice(QString deviceId) override;
    QCoro::Task<void> disconnectDevice(QString deviceId) override;
    QCoro::Task<std::vector<BleService>> discoverServices(QString deviceId, bool fresh) override;
    QCoro::Task<QByteArray> read(QString deviceId, BleCharacteristic characteristic) override;
    QCoro::Task<void> writeWithResponse(QString deviceId, BleCharacteristic characteristic,
                                        QByteArray value, int64_t timeLimitMs) override;
    QCoro::Task<void> setNotifications(QString deviceId, BleCharacteristic characteristic,
                                       bool enabled) override;
    QCoro::Task<std::optional<int64_t>> requestMtu(QString deviceId) override;

    // The identifier of a scanned device: its address, or the platform's device UUID where
    // addresses are hidden.
    static QString deviceIdOf(const QBluetoothDeviceInfo& info);

private:
    struct Link {
        std::unique_ptr<QLowEnergyController> controller;
        // Children of the controller; cleared when the link drops.
        std::map<QBluetoothUuid, QLowEnergyService*> services;
        std::vector<BleService> discovered;
        bool hasDiscovery = false;
    };

    void onDeviceSeen(const QBluetoothDeviceInfo& info);
    Link& linkFor(const QString& deviceId);
    Link* existingLink(const QString& deviceId);
    QLowEnergyService& serviceFor(const QString& deviceId, const QBluetoothUuid& service);
    QLowEnergyCharacteristic characteristicFor(const QString& deviceId,
                                               const BleCharacteristic& characteristic);
    void dropServices(Link& link);
    QCoro::Task<void> discoverDetails(QString deviceId, QLowEnergyService* service);

    std::shared_ptr<Clock> _clock;
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> _agent;
    std::vector<QBluetoothUuid> _filter;
    std::map<QString, QBluetoothDeviceInfo> _seen;
    std::map<QString, Link> _links;
};

} // namespace vesk
