#pragma once
// The module over Bluetooth LE: the control transport on its GATT control service.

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

} // namespace vesk
