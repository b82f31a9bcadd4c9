#include "core/ble/ble_control_transport.h"

#include "core/protocol/commands.h"
#include "core/protocol/frame_layout.h"
#include "platform/async/shared_call.h"
#include "platform/async/time_limit.h"

#include <algorithm>

namespace vesk {

QBluetoothUuid controlServiceUuid()
{
    return QBluetoothUuid(QStringLiteral("a5e2a226-fe1a-4b03-aaec-2b6ce886e2f5"));
}

QBluetoothUuid requestCharacteristicUuid()
{
    return QBluetoothUuid(QStringLiteral("a5e2a226-fe1a-4b03-aaec-2b6c00000002"));
}

QBluetoothUuid replyCharacteristicUuid()
{
    return QBluetoothUuid(QStringLiteral("a5e2a226-fe1a-4b03-aaec-2b6c00000003"));
}

QBluetoothUuid pairingCharacteristicUuid()
{
    return QBluetoothUuid(QStringLiteral("a5e2a226-fe1a-4b03-aaec-2b6c00000004"));
}

namespace {

QString uuidText(const QBluetoothUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

const BleService* findControlService(const std::vector<BleService>& services)
{
    if (services.empty()) {
        throw BleError(BleError::Kind::serviceNotFound, QStringLiteral("No services found"));
    }
    const auto it = std::find_if(services.begin(), services.end(), [](const BleService& s) {
        return s.uuid == controlServiceUuid();
    });
    if (it == services.end()) {
        throw BleError(
            BleError::Kind::serviceNotFound,
            QStringLiteral("Service \"%1\" not available").arg(uuidText(controlServiceUuid())));
    }
    return &*it;
}

BleCharacteristic takeCharacteristic(const BleService& service, const QBluetoothUuid& uuid)
{
    if (std::find(service.characteristics.begin(), service.characteristics.end(), uuid) ==
        service.characteristics.end()) {
        throw BleError(BleError::Kind::characteristicNotFound,
                       QStringLiteral("Characteristic \"%1\" not available").arg(uuidText(uuid)));
    }
    return BleCharacteristic{service.uuid, uuid};
}

// Replies to these may legitimately be slow (status polls the module answers when it can), so
// their time-out keeps the connection.
bool keepsConnectionOnTimeout(const QByteArray& frame)
{
    const std::optional<FrameHeader> header = peekFrameHeader(frame);
    if (!header) {
        return false;
    }
    switch (static_cast<Command>(header->command)) {
    case Command::usbStatus:
    case Command::linkStatus:
    case Command::activity:
    case Command::bleMidiStatus:
    case Command::otaStatus:
    case Command::combinedStatus:
        return true;
    default:
        return false;
    }
}

} // namespace

BleControlTransport::BleControlTransport(QString deviceId, std::shared_ptr<BleCentral> central,
                                         std::shared_ptr<Clock> clock)
    : _deviceId(std::move(deviceId)), _central(std::move(central)), _clock(std::move(clock)),
      _assembler(_clock)
{}

BleControlTransport::~BleControlTransport()
{
    dropNotificationSubscription();
    if (_connectionStateSubscription) {
        QObject::disconnect(*_connectionStateSubscription);
    }
}

std::shared_ptr<BleControlTransport> BleControlTransport::self()
{
    return std::static_pointer_cast<BleControlTransport>(shared_from_this());
}

QCoro::Task<void> BleControlTransport::open()
{
    auto self = this->self();
    if (_closing || _opening || _connectionStateSubscription) {
        throw StateError(QStringLiteral("Use a new BLE transport for each connection"));
    }
    SharedCompletion<void> opening;
    _opening = opening;
    detail::forwardOutcome(openSequence(), opening);
    std::exception_ptr failure;
    try {
        co_await opening;
        if (_closing || !_connected) {
            throw StateError(QStringLiteral("Bluetooth connection closed"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await close();
        } catch (...) {
            // The open's own failure is what the caller needs.
        }
    }
    _opening.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> BleControlTransport::openSequence()
{
    auto self = this->self();
    _connectionStateSubscription =
        connect(_central.get(), &BleCentral::connectionStateChanged, this,
                [this](const QString& deviceId, bool connected) {
                    if (deviceId == _deviceId && !connected && _connected) {
                        markDisconnected();
                    }
                });
    co_await _central->connectDevice(_deviceId);
    _connected = true;

    const std::vector<BleService> services = co_await _central->discoverServices(_deviceId, true);
    const BleService service = *findControlService(services);
    _requestCharacteristic = takeCharacteristic(service, requestCharacteristicUuid());

    _payloadSize = 20;
    try {
        const std::optional<int64_t> mtu = co_await _central->requestMtu(_deviceId);
        if (mtu) {
            _payloadSize = std::clamp<int64_t>(*mtu - 3, 20, 244);
        }
    } catch (...) {
        // Without a negotiated MTU the smallest fragments always fit.
    }

    const BleCharacteristic reply = takeCharacteristic(service, replyCharacteristicUuid());
    _notificationSubscription =
        connect(_central.get(), &BleCentral::notification, this,
                [this, reply](const QString& deviceId, const BleCharacteristic& characteristic,
                              const QByteArray& value) {
                    if (deviceId == _deviceId && characteristic == reply) {
                        onNotification(value);
                    }
                });
    _notificationErrorSubscription =
        connect(_central.get(), &BleCentral::notificationFailed, this,
                [this, reply](const QString& deviceId, const BleCharacteristic& characteristic,
                              const BleError& error) {
                    if (deviceId == _deviceId && characteristic == reply && _pendingReply &&
                        !_pendingReply->isCompleted()) {
                        _pendingReply->fail(std::make_exception_ptr(error));
                    }
                });
    co_await _central->setNotifications(_deviceId, reply, true);
    _replyCharacteristic = reply;
}

QCoro::Task<QByteArray> BleControlTransport::request(QByteArray frame)
{
    auto self = this->self();
    if (!_connected || !_requestCharacteristic) {
        throw StateError(QStringLiteral("Bluetooth not connected"));
    }
    // Fails before touching anything: the running request keeps its reply slot.
    if (_pendingReply) {
        throw StateError(QStringLiteral("BLE transaction already active"));
    }
    _transferId = (_transferId % 65535) + 1;
    _assembler.reset();
    Completer<QByteArray> pending;
    _pendingReply = pending;
    const int64_t startedMicros = _clock->nowMicros();
    const auto remainingMs = [this, startedMicros] {
        return bleRequestLimitMs - (_clock->nowMicros() - startedMicros) / 1000;
    };

    QByteArray reply;
    std::exception_ptr failure;
    bool keepConnection = false;
    try {
        FragmentSequence fragments = splitIntoFragments(frame, _transferId, _payloadSize);
        while (std::optional<QByteArray> fragment = fragments.next()) {
            if (!_connected || !_requestCharacteristic) {
                throw StateError(QStringLiteral("Bluetooth disconnected"));
            }
            const int64_t remaining = remainingMs();
            if (remaining <= 0) {
                throw TimeoutError(QStringLiteral("BLE request timed out"));
            }
            const BleCharacteristic target = *_requestCharacteristic;
            co_await _central->writeWithResponse(_deviceId, target, *fragment, remaining);
        }
        try {
            reply = co_await waitWithTimeLimit(_clock, std::max<int64_t>(remainingMs(), 0), pending,
                                               QStringLiteral("BLE request timed out"));
        } catch (const TimeoutError&) {
            keepConnection = keepsConnectionOnTimeout(frame);
            throw;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !keepConnection) {
        try {
            co_await close();
        } catch (...) {
            // The request's own failure is what the caller needs.
        }
    }
    pending.fail(std::make_exception_ptr(StateError(QStringLiteral("Transaction ended"))));
    if (_pendingReply && *_pendingReply == pending) {
        _pendingReply.reset();
    }
    _assembler.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return reply;
}

void BleControlTransport::onNotification(const QByteArray& bytes)
{
    if (!_pendingReply || _pendingReply->isCompleted() || bytes.size() <= 3) {
        return;
    }
    const uint32_t transfer = uint32_t(uint8_t(bytes[2])) | uint32_t(uint8_t(bytes[3])) << 8;
    if (transfer != _transferId) {
        return;
    }
    try {
        if (std::optional<QByteArray> frame = _assembler.addFragment(bytes)) {
            _pendingReply->complete(std::move(*frame));
        }
    } catch (...) {
        _pendingReply->fail(std::current_exception());
    }
}

void BleControlTransport::markDisconnected()
{
    if (!_connected) {
        return;
    }
    _connected = false;
    _assembler.reset();
    if (_pendingReply && !_pendingReply->isCompleted()) {
        _pendingReply->fail(std::make_exception_ptr(
            StateError(QStringLiteral("Bluetooth disconnected. Please reconnect"))));
    }
    emit events();
}

void BleControlTransport::dropNotificationSubscription()
{
    if (_notificationSubscription) {
        QObject::disconnect(*_notificationSubscription);
        _notificationSubscription.reset();
    }
    if (_notificationErrorSubscription) {
        QObject::disconnect(*_notificationErrorSubscription);
        _notificationErrorSubscription.reset();
    }
}

QCoro::Task<void> BleControlTransport::close()
{
    auto self = this->self();
    const SharedCompletion<void> closing =
        joinOrStart(_closing, [this] { return closeSequence(); });
    co_await closing;
}

QCoro::Task<void> BleControlTransport::closeSequence()
{
    auto self = this->self();
    // The open reports its own failure.
    co_await settled(_opening);
    if (!_connectionStateSubscription) {
        co_return;
    }
    const std::optional<BleCharacteristic> reply = _connected ? _replyCharacteristic : std::nullopt;
    markDisconnected();
    _requestCharacteristic.reset();
    _replyCharacteristic.reset();
    // Signal connections end at once; the record of the state subscription stays, marking a
    // transport that was opened.
    dropNotificationSubscription();
    QObject::disconnect(*_connectionStateSubscription);
    if (reply) {
        try {
            co_await _central->setNotifications(_deviceId, *reply, false);
        } catch (...) {
            // The link is going away anyway.
        }
    }
    co_await _central->disconnectDevice(_deviceId);
}

QCoro::Task<bool> BleControlTransport::checkPairing()
{
    auto self = this->self();
    try {
        co_return co_await withTimeLimit(_clock, bleRequestLimitMs, readPairing(),
                                         QStringLiteral("BLE pairing check timed out"));
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BleControlTransport::readPairing()
{
    auto self = this->self();
    const std::vector<BleService> services = co_await _central->discoverServices(_deviceId, false);
    const BleService service = *findControlService(services);
    const BleCharacteristic pairing = takeCharacteristic(service, pairingCharacteristicUuid());
    const QByteArray value = co_await _central->read(_deviceId, pairing);
    co_return value.size() == 1 && value[0] == 1;
}

} // namespace vesk
