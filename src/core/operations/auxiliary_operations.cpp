#include "core/operations/auxiliary_operations.h"

#include "core/models/firmware_update.h"
#include "core/models/gamepad_learn.h"
#include "core/models/usb_host_port.h"
#include "core/models/wifi_scan.h"
#include "core/protocol/protocol_exception.h"

namespace vesk {

QCoro::Task<MidiMonitorBatch> readMidiMonitor(std::shared_ptr<DeviceCommands> commands,
                                              int64_t cursor, MidiMonitorFilter filter,
                                              int64_t limit, std::optional<int64_t> padToken)
{
    MidiMonitorRequest request = buildMidiMonitorRequest(cursor, limit, filter, padToken,
                                                         commands->monitorFilterSupported());
    if (request.filtered) {
        bool refused = false;
        PayloadMap reply;
        try {
            reply = co_await commands->sendSessionCommand(Command::midiMonitor, request.map);
        } catch (const CommandException& e) {
            if (e.code() != statusCode(ReplyStatus::notAccepted)) {
                throw;
            }
            refused = true;
        }
        if (!refused) {
            co_return decodeMidiMonitorBatch(reply, request.gamepadAllowed);
        }
        commands->setMonitorFilterSupported(false);
        request = buildMidiMonitorRequest(cursor, limit, filter, padToken, false);
    }
    const PayloadMap reply =
        co_await commands->sendSessionCommand(Command::midiMonitor, std::move(request.map));
    co_return decodeMidiMonitorBatch(reply, false);
}

QCoro::Task<std::optional<int64_t>> startGamepadLearn(std::shared_ptr<DeviceCommands> commands)
{
    if (commands->cvAssignmentSupport().gamepadAssignments == false) {
        co_return std::nullopt;
    }
    std::optional<PayloadMap> reply;
    int refusedWith = 0;
    try {
        reply = co_await commands->sendSessionCommand(Command::gamepadLearn,
                                                      gamepadLearnStartRequest());
    } catch (const CommandException& e) {
        if (e.code() != statusCode(ReplyStatus::notAccepted) &&
            e.code() != statusCode(ReplyStatus::unknownCommand)) {
            throw;
        }
        refusedWith = e.code();
    }
    if (refusedWith == statusCode(ReplyStatus::notAccepted)) {
        // Older firmware knows only the first form of the start.
        try {
            reply = co_await commands->sendSessionCommand(Command::gamepadLearn,
                                                          gamepadLearnLegacyStartRequest());
            refusedWith = 0;
        } catch (const CommandException& e) {
            if (e.code() != statusCode(ReplyStatus::unknownCommand)) {
                throw;
            }
            refusedWith = statusCode(ReplyStatus::unknownCommand);
        }
    }
    if (refusedWith == statusCode(ReplyStatus::unknownCommand)) {
        CvAssignmentSupport support = commands->cvAssignmentSupport();
        support.gamepadAssignments = false;
        commands->setCvAssignmentSupport(support);
        co_return std::nullopt;
    }
    co_return decodeGamepadLearnToken(*reply);
}

QCoro::Task<void> stopGamepadLearn(std::shared_ptr<DeviceCommands> commands, int64_t token)
{
    co_await commands->sendSessionCommand(Command::gamepadLearn, gamepadLearnStopRequest(token));
}

QCoro::Task<void> setWifiCredentials(std::shared_ptr<DeviceCommands> commands, QString ssid,
                                     QString password)
{
    co_await commands->requirePairedTransport();
    co_await commands->sendSessionCommand(Command::wifiJoin,
                                          wifiCredentialsRequest(ssid, password));
}

QCoro::Task<void> disconnectWifi(std::shared_ptr<DeviceCommands> commands)
{
    co_await commands->requirePairedTransport();
    co_await commands->sendSessionCommand(Command::wifiJoin, wifiDisconnectRequest());
}

QCoro::Task<void> startWifiUpdate(std::shared_ptr<DeviceCommands> commands, bool install,
                                  std::optional<QString> version)
{
    co_await commands->requirePairedTransport();
    co_await commands->sendSessionCommand(Command::wifiUpdateStart,
                                          wifiUpdateRequest(install, version));
}

QCoro::Task<void> confirmOtaRestart(std::shared_ptr<DeviceCommands> commands)
{
    co_await commands->sendSessionCommand(Command::otaStatus, otaRestartConfirmRequest());
}

QCoro::Task<void> writeFirmwareImage(std::shared_ptr<DeviceCommands> commands, QByteArray image,
                                     std::function<void(int)> onProgress)
{
    FirmwareChunker chunker(std::move(image));
    co_await commands->requirePairedTransport();
    co_await commands->sendCommand(Command::firmwareImage, PayloadMap{});
    while (!chunker.done()) {
        QByteArray chunk = chunker.nextChunk();
        co_await commands->transact(Command::firmwareImage, std::move(chunk));
        if (const std::optional<int> percent = chunker.progress(); percent && onProgress) {
            onProgress(*percent);
        }
    }
}

QCoro::Task<CvCalibrationProgress> runCalibrationStep(std::shared_ptr<DeviceCommands> commands,
                                                      CvCalibrationAction action,
                                                      std::optional<int64_t> measuredMv,
                                                      std::optional<int64_t> step,
                                                      std::optional<int64_t> token)
{
    const PayloadMap reply = co_await commands->sendSessionCommand(
        Command::calibrationStep, cvCalibrationRequest(action, measuredMv, step, token));
    co_return decodeCvCalibrationProgress(reply, step, token);
}

namespace {

// The reply (an empty map) carries nothing to read.
QCoro::Task<void> bleMidiOperation(std::shared_ptr<DeviceCommands> commands, PayloadMap request)
{
    co_await commands->sendSessionCommand(Command::bleMidi, std::move(request));
}

} // namespace

QCoro::Task<void> setBleMidiRole(std::shared_ptr<DeviceCommands> commands, BleMidiRole role)
{
    co_await bleMidiOperation(std::move(commands), bleMidiRoleRequest(role));
}

QCoro::Task<void> startBleMidiScan(std::shared_ptr<DeviceCommands> commands)
{
    co_await bleMidiOperation(std::move(commands), bleMidiStartScanRequest());
}

QCoro::Task<void> stopBleMidiScan(std::shared_ptr<DeviceCommands> commands)
{
    co_await bleMidiOperation(std::move(commands), bleMidiStopScanRequest());
}

QCoro::Task<void> disconnectBleMidi(std::shared_ptr<DeviceCommands> commands)
{
    co_await bleMidiOperation(std::move(commands), bleMidiDisconnectRequest());
}

QCoro::Task<void> connectBleMidi(std::shared_ptr<DeviceCommands> commands, BleMidiScanEntry entry)
{
    PayloadMap request = bleMidiConnectRequest(entry, commands->sessionId());
    co_await bleMidiOperation(std::move(commands), std::move(request));
}

QCoro::Task<void> selectUsbHostPort(std::shared_ptr<DeviceCommands> commands, int64_t vid,
                                    int64_t pid, int64_t portCount, int64_t port)
{
    PayloadMap request = usbHostPortRequest(port, portCount, vid, pid);
    co_await commands->sendSessionCommand(Command::usbHostPorts, std::move(request));
}

} // namespace vesk
