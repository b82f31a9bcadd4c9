/*
 * Plays the module's side of a BLE link in memory. Written fragments are gathered by the assembler
 * until a request frame is complete, the responder answers it, and the reply is cut up again and
 * notified from a timer. The operations suspend at least once before they finish, either for a
 * turn of the event loop or on the clock, and hold the object meanwhile. Most knobs are read after
 * that suspension, so a test can still change them while a call is pending. Requests and replies
 * need a connected device, and replies also need notifications enabled.
 */
#include "support/fake_ble_central.h"

#include "core/ble/ble_control_transport.h"
#include "platform/async/time_limit.h"

#include <algorithm>

namespace vesk::test {

FakeBleCentral::FakeBleCentral(std::shared_ptr<Clock> clock,
                               std::shared_ptr<FrameResponder> responder)
    : _clock(std::move(clock)), _responder(std::move(responder)), _assembler(_clock)
{}

std::vector<BleService> FakeBleCentral::moduleServices()
{
    return {BleService{QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::GenericAccess), {}},
            BleService{controlServiceUuid(),
                       {requestCharacteristicUuid(), replyCharacteristicUuid(),
                        pairingCharacteristicUuid()}}};
}

void FakeBleCentral::dropConnection(const QString& deviceId)
{
    // The signal goes out only for a device that was connected, so dropping it twice reports one
    // loss. `notificationsEnabled` is left as it was; `disconnectDevice` clears it itself.
    if (_connected.erase(deviceId) > 0) {
        emit connectionStateChanged(deviceId, false);
    }
}

void FakeBleCentral::notifyReply(const QString& deviceId, const QByteArray& fragment)
{
    emit notification(deviceId, BleCharacteristic{controlServiceUuid(), replyCharacteristicUuid()},
                      fragment);
}

void FakeBleCentral::reportScanResult(BleScanResult result)
{
    emit scanResult(result);
}

void FakeBleCentral::reportScanError(const BleError& error)
{
    emit scanFailed(error);
}

QCoro::Task<void> FakeBleCentral::requestPermission()
{
    auto self = shared_from_this();
    co_await yieldToEventLoop();
    if (!permissionGranted) {
        throw BleError(BleError::Kind::permission, QStringLiteral("Bluetooth permission denied"));
    }
}

QCoro::Task<BleAdapterState> FakeBleCentral::adapterState()
{
    auto self = shared_from_this();
    co_await _clock->sleep(adapterStateDelayMs);
    co_return adapter;
}

QCoro::Task<void> FakeBleCentral::startScan(std::vector<QBluetoothUuid> serviceFilter)
{
    auto self = shared_from_this();
    co_await yieldToEventLoop();
    if (scanStartFails) {
        // A failed start leaves the filter, the count and `scanning` untouched.
        throw BleError(BleError::Kind::scan, QStringLiteral("Scan could not start"));
    }
    lastScanFilter = std::move(serviceFilter);
    ++scanStarts;
    scanning = true;
}

QCoro::Task<void> FakeBleCentral::stopScan()
{
    auto self = shared_from_this();
    co_await yieldToEventLoop();
    ++scanStops;
    scanning = false;
}

QCoro::Task<std::vector<QString>> FakeBleCentral::connectedDevices(QBluetoothUuid)
{
    auto self = shared_from_this();
    co_await _clock->sleep(connectedListDelayMs);
    if (connectedListFails) {
        throw BleError(BleError::Kind::unavailable, QStringLiteral("No list"));
    }
    std::vector<QString> ids = alreadyConnected;
    co_return ids;
}

QCoro::Task<void> FakeBleCentral::connectDevice(QString deviceId)
{
    auto self = shared_from_this();
    // Counted before the outcome is known, so failed attempts are included. The device joins the
    // connected set only after the delay, and calls made in between still find it unconnected.
    ++connects;
    co_await _clock->sleep(connectDelayMs);
    if (connectFailure) {
        throw BleError(BleError::Kind::connection, *connectFailure);
    }
    _connected.insert(deviceId);
    emit connectionStateChanged(deviceId, true);
}

QCoro::Task<void> FakeBleCentral::disconnectDevice(QString deviceId)
{
    auto self = shared_from_this();
    ++disconnects;
    co_await yieldToEventLoop();
    // Cleared before the loss is signalled, so listeners to the signal already see notifications
    // off.
    notificationsEnabled = false;
    dropConnection(deviceId);
}

QCoro::Task<std::vector<BleService>> FakeBleCentral::discoverServices(QString deviceId, bool fresh)
{
    auto self = shared_from_this();
    // Counted before the connection check, so a discovery that fails for want of a connection
    // still shows up in its counter.
    ++(fresh ? freshDiscoveries : cachedDiscoveries);
    co_await yieldToEventLoop();
    if (!_connected.contains(deviceId)) {
        throw BleError(BleError::Kind::disconnected, QStringLiteral("Device not connected"));
    }
    // Copies: g++ 12 moves from a member named in co_return.
    std::vector<BleService> found = services;
    co_return found;
}

QCoro::Task<QByteArray> FakeBleCentral::read(QString deviceId, BleCharacteristic characteristic)
{
    auto self = shared_from_this();
    co_await yieldToEventLoop();
    if (pairingReadStalls) {
        co_await _clock->sleep(pairingStallMs);
    }
    // The connection is checked after any stall, so a drop during the stall fails the read.
    if (pairingReadFails || !_connected.contains(deviceId) ||
        characteristic.characteristic != pairingCharacteristicUuid()) {
        throw BleError(BleError::Kind::read, QStringLiteral("Read failed"));
    }
    QByteArray value = pairingValue;
    co_return value;
}

QCoro::Task<void> FakeBleCentral::writeWithResponse(QString deviceId,
                                                    BleCharacteristic characteristic,
                                                    QByteArray value, int64_t timeLimitMs)
{
    auto self = shared_from_this();
    // The index is taken before the value is stored, which makes the first write number 0. Failed
    // and timed-out writes are stored too and use up an index.
    const int index = static_cast<int>(writes.size());
    writes.push_back(value);
    // An unset index equals no number, so by default no write is singled out. A delay of 500 ms
    // under a limit of 400 times out after 400; a delay equal to the limit still goes through. The
    // fragment of a timed-out write never reaches the assembler.
    if (stallWriteAt == index || writeDelayMs > timeLimitMs) {
        co_await _clock->sleep(timeLimitMs);
        throw TimeoutError(QStringLiteral("BLE write timed out"));
    }
    co_await _clock->sleep(writeDelayMs);
    // Checked after the delay, so a connection lost while the write was under way fails it.
    if (failWriteAt == index || !_connected.contains(deviceId) ||
        characteristic.characteristic != requestCharacteristicUuid()) {
        throw BleError(BleError::Kind::write, QStringLiteral("Write failed"));
    }
    // The module reassembles like the application does; a broken request gets no answer.
    std::optional<QByteArray> frame;
    try {
        frame = _assembler.addFragment(value);
    } catch (const std::exception&) {
        // The write itself still succeeds; the sender notices the broken request only by the
        // missing reply.
        co_return;
    }
    // The assembler yields a frame once the last missing fragment is in. The transfer id is read
    // from that fragment, low byte first: bytes 0x34 and 0x12 give 0x1234. The size check keeps
    // both reads inside the value.
    if (frame && value.size() > 3) {
        const uint32_t transferId = uint32_t(uint8_t(value[2])) | uint32_t(uint8_t(value[3])) << 8;
        answer(deviceId, *frame, transferId);
    }
}

void FakeBleCentral::answer(QString deviceId, QByteArray frame, uint32_t transferId)
{
    std::optional<QByteArray> reply = _responder->respond(frame);
    if (!reply) {
        return;
    }
    // Three bytes of the MTU go to the notification's own header. An MTU of 23 leaves 20, 185
    // leaves 182, and 517 is capped at 244; with no MTU known the size is 20.
    const int64_t size = mtu ? std::clamp<int64_t>(*mtu - 3, 20, 244) : 20;
    std::vector<QByteArray> fragments;
    FragmentSequence sequence = splitIntoFragments(*reply, transferId, size);
    while (std::optional<QByteArray> f = sequence.next()) {
        fragments.push_back(*f);
    }
    // Reversed before the drops are applied, so `dropReplyFragments` counts in sending order: with
    // three fragments reversed, index 0 leaves out the reply's last one.
    if (reverseReplyFragments) {
        std::reverse(fragments.begin(), fragments.end());
    }
    // Notifications follow the write's response, on a later turn.
    std::weak_ptr<FakeBleCentral> weak = weak_from_this();
    // The timer holds a weak pointer so that a pending reply does not keep the central alive.
    // Connection and notifications are checked when it fires, so a reply is lost if either has
    // gone since the write.
    _clock->startTimer(0, [weak, deviceId, fragments, transferId] {
        auto self = weak.lock();
        if (!self || !self->_connected.contains(deviceId) || !self->notificationsEnabled) {
            return;
        }
        if (self->beforeReply) {
            self->beforeReply(transferId);
        }
        for (int i = 0; i < static_cast<int>(fragments.size()); ++i) {
            if (!self->dropReplyFragments.contains(i)) {
                self->notifyReply(deviceId, fragments[static_cast<size_t>(i)]);
            }
        }
    });
}

QCoro::Task<void> FakeBleCentral::setNotifications(QString deviceId,
                                                   BleCharacteristic characteristic, bool enabled)
{
    auto self = shared_from_this();
    co_await yieldToEventLoop();
    // Applies to switching off as well as on; a failure leaves the earlier setting in place.
    if (notificationSetupFails || !_connected.contains(deviceId) ||
        characteristic.characteristic != replyCharacteristicUuid()) {
        throw BleError(BleError::Kind::notification,
                       QStringLiteral("Notifications could not be changed"));
    }
    notificationsEnabled = enabled;
}

QCoro::Task<std::optional<int64_t>> FakeBleCentral::requestMtu(QString)
{
    auto self = shared_from_this();
    co_await yieldToEventLoop();
    if (mtuFails) {
        throw BleError(BleError::Kind::connection, QStringLiteral("MTU request failed"));
    }
    co_return mtu;
}

} // namespace vesk::test
