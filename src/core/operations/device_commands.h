#pragma once
// The request primitives of a device session that the multi-step operations of the models are
// built from. DeviceSession provides them; they are used only inside one of its queued
// operations, so that every step of an operation runs before the next operation starts.

#include "core/models/cv_assignment.h"
#include "core/protocol/commands.h"
#include "core/protocol/payload_map.h"

#include <QByteArray>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vesk {

// Owned by std::shared_ptr; the operations below keep it alive while they run.
class DeviceCommands {
public:
    virtual ~DeviceCommands() = default;

    // One request with a payload map; a non-zero status is a CommandException.
    virtual QCoro::Task<PayloadMap> sendCommand(Command command, PayloadMap request) = 0;
    // The same with key 2 = the module's session identifier, read first when unknown.
    virtual QCoro::Task<PayloadMap> sendSessionCommand(Command command, PayloadMap request) = 0;
    // One request whose payload is not a map (firmware chunks).
    virtual QCoro::Task<PayloadMap> transact(Command command, QByteArray payload) = 0;
    // Reads the device information when the session identifier is not known.
    virtual QCoro::Task<void> identify() = 0;
    // Over BLE the link must be paired (encrypted) before Wi-Fi credentials or firmware go out:
    // else a CommandException of code 7 with empty details, and nothing is sent.
    virtual QCoro::Task<void> requirePairedTransport() = 0;

    // The module's session identifier from the last device information, none when forgotten.
    virtual std::optional<int64_t> sessionId() const = 0;

    // Per-connection knowledge the session keeps (reset at every open).
    virtual CvAssignmentSupport cvAssignmentSupport() const = 0;
    virtual void setCvAssignmentSupport(CvAssignmentSupport support) = 0;
    virtual bool monitorFilterSupported() const = 0;
    virtual void setMonitorFilterSupported(bool supported) = 0;
};

// sendCommand, with none when the module does not know the command (status 2).
QCoro::Task<std::optional<PayloadMap>> tryCommand(std::shared_ptr<DeviceCommands> commands,
                                                  Command command, PayloadMap request);

} // namespace vesk
