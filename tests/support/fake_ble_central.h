#pragma once
// A BLE central for tests that serves the module's GATT control service: request fragments
// are reassembled and answered by a FrameResponder, and the reply goes back as notified
// fragments. Knobs cover the MTU, lost or reordered notifications, failing or stalled writes,
// connection drops, scanning and the adapter.

#include "core/protocol/fragment_assembler.h"
#include "core/transport/frame_responder.h"
#include "platform/async/clock.h"
#include "platform/ble/ble_central.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vesk::test {

class FakeBleCentral final : public BleCentral,
                             public std::enable_shared_from_this<FakeBleCentral> {
public:
    FakeBleCentral(std::shared_ptr<Clock> clock, std::shared_ptr<FrameResponder> responder);

    // The GATT table of a module: the control service with its three characteristics.
    static std::vector<BleService> moduleServices();

    // --- knobs ---
    bool permissionGranted = true;
    BleAdapterState adapter = BleAdapterState::poweredOn;
    int64_t adapterStateDelayMs = 0;
    bool scanStartFails = false;
    std::vector<QString> alreadyConnected;
    bool connectedListFails = false;
    int64_t connectedListDelayMs = 0;
    int64_t connectDelayMs = 0;
    std::optional<QString> connectFailure;
    std::vector<BleService> services = moduleServices();
    std::optional<int64_t> mtu = 23;
    bool mtuFails = false;
    bool notificationSetupFails = false;
    QByteArray pairingValue = QByteArray(1, '\x01');
    bool pairingReadFails = false;
    bool pairingReadStalls = false;
    // How long a stalled read takes before it fails.
    static constexpr int64_t pairingStallMs = 10'000;
    int64_t writeDelayMs = 0;
    // Zero-based index (counted over all writes) of a write that fails, or that never answers.
    std::optional<int> failWriteAt;
    std::optional<int> stallWriteAt;
    // Zero-based indexes of reply fragments left out of every reply.
    std::set<int> dropReplyFragments;
    // Sends the fragments of every reply last to first.
    bool reverseReplyFragments = false;
    // Runs just before the fragments of a reply are notified (for stray notifications).
    std::function<void(uint32_t transferId)> beforeReply;

    // --- controls ---
    void dropConnection(const QString& deviceId);
    void notifyReply(const QString& deviceId, const QByteArray& fragment);
    void reportScanResult(BleScanResult result);
    void reportScanError(const BleError& error);

    // --- what happened ---
    std::vector<QByteArray> writes;
    std::vector<QBluetoothUuid> lastScanFilter;
    int scanStarts = 0;
    int scanStops = 0;
    int connects = 0;
    int disconnects = 0;
    int freshDiscoveries = 0;
    int cachedDiscoveries = 0;
    bool notificationsEnabled = false;
    bool scanning = false;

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

private:
    void answer(QString deviceId, QByteArray frame, uint32_t transferId);
    std::set<QString> _connected;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<FrameResponder> _responder;
    FragmentAssembler _assembler;
};

} // namespace vesk::test
