// The auxiliary operations of the device session: MIDI monitor, gamepad learn, Wi-Fi, firmware,
// calibration, USB host port and the module's BLE MIDI link. Each is queued around the
// operation bodies of the models; the two scans queue each of their requests on its own.

#include "core/operations/auxiliary_operations.h"
#include "core/device_session/device_session.h"
#include "core/device_session/session_commands.h"

namespace vesk {

namespace {

// Each attempt of a Wi-Fi scan is a queued operation of its own, so that status polls may run
// between them.
class QueuedWifiScanRequests final : public WifiScanRequests {
public:
    explicit QueuedWifiScanRequests(std::shared_ptr<DeviceSession> session)
        : _session(std::move(session))
    {}

    QCoro::Task<PayloadMap> startWifiScan() override
    {
        // Copied to a local so that the lambda holds the session itself and not this: the
        // operation may still be queued when the requests object is gone.
        const std::shared_ptr<DeviceSession> session = _session;
        return session->runSerialized<PayloadMap>([session] {
            // Starting a scan takes the session path, which adds the session id and first reads
            // the device information if no id is known.
            return session->sendSessionCommand(commandNumber(Command::wifiScanStart));
        });
    }

    QCoro::Task<PayloadMap> readWifiScanPage(PayloadMap request) override
    {
        const std::shared_ptr<DeviceSession> session = _session;
        // The request is captured by value because it may wait in the queue after this call has
        // returned.
        return session->runSerialized<PayloadMap>([session, request] {
            return session->sendCommand(commandNumber(Command::wifiScanPage), request);
        });
    }

private:
    std::shared_ptr<DeviceSession> _session;
};

// Each page of the BLE MIDI scan list is a queued operation of its own.
class QueuedBleMidiScanPages final : public BleMidiScanPages {
public:
    explicit QueuedBleMidiScanPages(std::shared_ptr<DeviceSession> session)
        : _session(std::move(session))
    {}

    QCoro::Task<PayloadMap> readBleMidiScanPage(PayloadMap request) override
    {
        const std::shared_ptr<DeviceSession> session = _session;
        return session->runSerialized<PayloadMap>([session, request] {
            // Scan pages and the link state share the bleMidi command, so the request map has to
            // make the difference.
            return session->sendCommand(commandNumber(Command::bleMidi), request);
        });
    }

    // Read at once, without queueing: between two pages it can change or turn empty, for instance
    // after a close or a reply that the session is invalid.
    std::optional<int64_t> sessionId() const override { return _session->sessionId(); }

private:
    std::shared_ptr<DeviceSession> _session;
};

// Not queued as a whole; only the requests inside are, so other operations can run between two
// attempts. Its by-value parameter keeps the session alive in the coroutine frame until the scan
// ends.
QCoro::Task<std::vector<WifiNetwork>> wifiScanBody(std::shared_ptr<DeviceSession> session,
                                                   std::function<bool()> isCancelled)
{
    // Held here so the clock outlives the scan that borrows it.
    const std::shared_ptr<Clock> clock = session->clock();
    auto requests = std::make_shared<QueuedWifiScanRequests>(session);
    co_return co_await scanWifiNetworks(std::move(requests), *clock, std::move(isCancelled));
}

} // namespace

// --- MIDI monitor and gamepad learn ---

QCoro::Task<MidiMonitorBatch> DeviceSession::readMidiMonitor(int64_t cursor,
                                                             MidiMonitorFilter filter,
                                                             int64_t limit,
                                                             std::optional<int64_t> padToken)
{
    // The operation owns the session through self, so the session stays alive while queued even if
    // the caller drops its last reference. The other queued methods here do the same.
    auto self = shared_from_this();
    return runSerialized<MidiMonitorBatch>([self, cursor, filter, limit, padToken] {
        // The vesk:: prefix is required: inside the class the plain name finds this method, which
        // takes no command sender, instead of the model's function.
        return vesk::readMidiMonitor(sessionCommands(self), cursor, filter, limit, padToken);
    });
}

QCoro::Task<std::optional<int64_t>> DeviceSession::startGamepadLearn()
{
    auto self = shared_from_this();
    return runSerialized<std::optional<int64_t>>(
        [self] { return vesk::startGamepadLearn(sessionCommands(self)); });
}

QCoro::Task<void> DeviceSession::stopGamepadLearn(int64_t token)
{
    auto self = shared_from_this();
    return runSerialized<void>(
        [self, token] { return vesk::stopGamepadLearn(sessionCommands(self), token); });
}

// --- Wi-Fi and firmware updates ---

QCoro::Task<std::vector<WifiNetwork>>
DeviceSession::scanWifiNetworks(std::function<bool()> isCancelled)
{
    // No runSerialized here, since the scan queues each request itself; wrapping it as well would
    // hold the queue for the whole scan.
    return wifiScanBody(shared_from_this(), std::move(isCancelled));
}

QCoro::Task<void> DeviceSession::setWifiCredentials(QString ssid, QString password)
{
    auto self = shared_from_this();
    return runSerialized<void>([self, ssid, password] {
        return vesk::setWifiCredentials(sessionCommands(self), ssid, password);
    });
}

QCoro::Task<void> DeviceSession::disconnectWifi()
{
    auto self = shared_from_this();
    return runSerialized<void>([self] { return vesk::disconnectWifi(sessionCommands(self)); });
}

QCoro::Task<void> DeviceSession::startWifiUpdate(bool install, std::optional<QString> version)
{
    auto self = shared_from_this();
    return runSerialized<void>([self, install, version] {
        return vesk::startWifiUpdate(sessionCommands(self), install, version);
    });
}

QCoro::Task<void> DeviceSession::confirmOtaRestart()
{
    auto self = shared_from_this();
    return runSerialized<void>([self] { return vesk::confirmOtaRestart(sessionCommands(self)); });
}

QCoro::Task<void> DeviceSession::writeFirmwareImage(QByteArray image,
                                                    std::function<void(int)> onProgress)
{
    auto self = shared_from_this();
    // The whole image is one queued operation, unlike the scans, so status reads queued meanwhile
    // wait until the write ends or fails. Capturing the image copies no bytes, as QByteArray
    // shares its data until one side modifies it.
    return runSerialized<void>([self, image, onProgress] {
        return vesk::writeFirmwareImage(sessionCommands(self), image, onProgress);
    });
}

// --- Calibration and USB host port ---

QCoro::Task<CvCalibrationProgress>
DeviceSession::runCalibrationStep(CvCalibrationAction action, std::optional<int64_t> measuredMv,
                                  std::optional<int64_t> step, std::optional<int64_t> token)
{
    auto self = shared_from_this();
    return runSerialized<CvCalibrationProgress>([self, action, measuredMv, step, token] {
        return vesk::runCalibrationStep(sessionCommands(self), action, measuredMv, step, token);
    });
}

QCoro::Task<void> DeviceSession::selectUsbHostPort(UsbStatus status, int64_t port)
{
    auto self = shared_from_this();
    return runSerialized<void>([self, status, port] {
        // Identity and port count come from the status the caller read earlier, not from a fresh
        // read, so a device swapped since then is still described by its old values.
        return vesk::selectUsbHostPort(sessionCommands(self), status.vid, status.pid,
                                       status.portCount, port);
    });
}

// --- The module's BLE MIDI link ---

QCoro::Task<std::optional<BleMidiState>> DeviceSession::readBleMidiState()
{
    return requestIfSupported<BleMidiState>(commandNumber(Command::bleMidi), &decodeBleMidiState);
}

QCoro::Task<void> DeviceSession::setBleMidiRole(BleMidiRole role)
{
    auto self = shared_from_this();
    return runSerialized<void>(
        [self, role] { return vesk::setBleMidiRole(sessionCommands(self), role); });
}

QCoro::Task<void> DeviceSession::startBleMidiScan()
{
    auto self = shared_from_this();
    return runSerialized<void>([self] { return vesk::startBleMidiScan(sessionCommands(self)); });
}

QCoro::Task<void> DeviceSession::stopBleMidiScan()
{
    auto self = shared_from_this();
    return runSerialized<void>([self] { return vesk::stopBleMidiScan(sessionCommands(self)); });
}

QCoro::Task<void> DeviceSession::disconnectBleMidi()
{
    auto self = shared_from_this();
    return runSerialized<void>([self] { return vesk::disconnectBleMidi(sessionCommands(self)); });
}

QCoro::Task<void> DeviceSession::connectBleMidi(BleMidiScanEntry entry)
{
    auto self = shared_from_this();
    // The entry is captured by value, so the scan list it came from may be replaced while this
    // waits.
    return runSerialized<void>(
        [self, entry] { return vesk::connectBleMidi(sessionCommands(self), entry); });
}

QCoro::Task<std::vector<BleMidiScanEntry>> DeviceSession::readBleMidiScanList(BleMidiState state)
{
    // Like the Wi-Fi scan, this is not queued as a whole: the pages object queues each page and
    // keeps the session alive. The state is the caller's earlier reading, handed on without a new
    // request.
    return vesk::readBleMidiScanList(std::make_shared<QueuedBleMidiScanPages>(shared_from_this()),
                                     std::move(state));
}

} // namespace vesk
