#pragma once
// The module over Bluetooth LE: the control transport on its GATT control service, and the
// discovery that finds modules offering that service.

#include "core/ble/discovered_device.h"
#include "core/protocol/fragment_assembler.h"
#include "core/transport/control_transport.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "platform/ble/ble_central.h"

#include <QBluetoothUuid>
#include <QMetaObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace vesk {

QBluetoothUuid controlServiceUuid();
QBluetoothUuid requestCharacteristicUuid();
QBluetoothUuid replyCharacteristicUuid();
QBluetoothUuid pairingCharacteristicUuid();

// Limit of one request, counted from its start, writes included.
inline constexpr int64_t bleRequestLimitMs = 5000;

class BleControlTransport final : public ControlTransport {
    Q_OBJECT
public:
    // No I/O: the device is reached on open().
    BleControlTransport(QString deviceId, std::shared_ptr<BleCentral> central,
                        std::shared_ptr<Clock> clock);
    ~BleControlTransport() override;

    TransportKind kind() const override { return TransportKind::ble; }
    QCoro::Task<void> open() override;
    QCoro::Task<QByteArray> request(QByteArray frame) override;
    QCoro::Task<void> close() override;

    // True only when the module's pairing characteristic holds exactly the byte 1; any other
    // value, failure or time-out answers false.
    QCoro::Task<bool> checkPairing();

    const QString& deviceId() const { return _deviceId; }
    int64_t payloadSize() const { return _payloadSize; }
    uint32_t transferId() const { return _transferId; }
    bool isConnected() const { return _connected; }

private:
    std::shared_ptr<BleControlTransport> self();
    QCoro::Task<void> openSequence();
    QCoro::Task<void> closeSequence();
    QCoro::Task<bool> readPairing();
    void onNotification(const QByteArray& bytes);
    void markDisconnected();
    void dropNotificationSubscription();

    QString _deviceId;
    std::shared_ptr<BleCentral> _central;
    std::shared_ptr<Clock> _clock;
    FragmentAssembler _assembler;
    std::optional<BleCharacteristic> _requestCharacteristic;
    std::optional<BleCharacteristic> _replyCharacteristic;
    std::optional<QMetaObject::Connection> _notificationSubscription;
    std::optional<QMetaObject::Connection> _notificationErrorSubscription;
    std::optional<QMetaObject::Connection> _connectionStateSubscription;
    std::optional<Completer<QByteArray>> _pendingReply;
    uint32_t _transferId = 0;
    int64_t _payloadSize = 20;
    bool _connected = false;
    std::optional<SharedCompletion<void>> _opening;
    std::optional<SharedCompletion<void>> _closing;
};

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
