/*
 * Forwards the requests of a multi-step operation to one shared DeviceSession, turning a Command
 * into its number where one is passed. The object holds nothing but that session pointer, so what
 * a step learns, such as the support flags, is stored on the session and is still there when a
 * later operation builds a new adapter. Only identify and requirePairedTransport make decisions of
 * their own.
 */
#include "core/device_session/session_commands.h"

#include "core/ble/ble_control_transport.h"
#include "core/protocol/protocol_exception.h"

namespace vesk {

SessionCommands::SessionCommands(std::shared_ptr<DeviceSession> session)
    : _session(std::move(session))
{}

QCoro::Task<PayloadMap> SessionCommands::sendCommand(Command command, PayloadMap request)
{
    return _session->sendCommand(commandNumber(command), std::move(request));
}

QCoro::Task<PayloadMap> SessionCommands::sendSessionCommand(Command command, PayloadMap request)
{
    return _session->sendSessionCommand(commandNumber(command), std::move(request));
}

QCoro::Task<PayloadMap> SessionCommands::transact(Command command, QByteArray payload)
{
    return _session->transact(commandNumber(command), std::move(payload));
}

QCoro::Task<void> SessionCommands::identify()
{
    // The coroutine keeps its own reference, so the session outlives the wait even if this adapter
    // is released meanwhile.
    const std::shared_ptr<DeviceSession> session = _session;
    // With a session identifier already known no request is sent, so repeated calls cost nothing.
    if (!session->sessionId()) {
        co_await session->_info();
    }
}

QCoro::Task<void> SessionCommands::requirePairedTransport()
{
    const std::shared_ptr<ControlTransport> transport = _session->transport();
    if (transport->kind() != TransportKind::ble) {
        co_return;
    }
    bool paired = false;
    // A transport that reports the BLE kind but is not a BleControlTransport leaves paired false
    // and ends in the rejection below.
    if (const auto ble = std::dynamic_pointer_cast<BleControlTransport>(transport)) {
        paired = co_await ble->checkPairing();
    }
    if (!paired) {
        throw CommandException(ReplyStatus::rejected);
    }
}

std::optional<int64_t> SessionCommands::sessionId() const
{
    return _session->sessionId();
}

CvAssignmentSupport SessionCommands::cvAssignmentSupport() const
{
    return CvAssignmentSupport{_session->gamepadAssignmentsSupported,
                               _session->voiceAllocationSupported, _session->voltageRangeSupported};
}

void SessionCommands::setCvAssignmentSupport(CvAssignmentSupport support)
{
    _session->gamepadAssignmentsSupported = support.gamepadAssignments;
    _session->voiceAllocationSupported = support.voiceAllocation;
    _session->voltageRangeSupported = support.voltageRange;
}

bool SessionCommands::monitorFilterSupported() const
{
    return _session->monitorFilterSupported;
}

void SessionCommands::setMonitorFilterSupported(bool supported)
{
    _session->monitorFilterSupported = supported;
}

QCoro::Task<ConfigSnapshot> SessionCommands::readConfigSnapshot()
{
    return _session->_readConfig();
}

QCoro::Task<ConfigSnapshot> SessionCommands::writeConfigEntries(int64_t revision,
                                                                PayloadMap entries)
{
    return _session->writeConfig(commandNumber(Command::writeConfig), revision, std::move(entries));
}

QCoro::Task<ConfigSnapshot> SessionCommands::saveConfigSnapshot(int64_t revision)
{
    // Saving goes through the same session call as a write, with another command number and no
    // entries; the revision is all it passes.
    return _session->writeConfig(commandNumber(Command::saveConfig), revision);
}

} // namespace vesk
