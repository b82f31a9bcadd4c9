#pragma once
// The device session seen through the request primitives that the multi-step operations of the
// models are written over. Used only inside one queued operation of the session.

#include "core/device_session/device_session.h"
#include "core/operations/preset_apply_commands.h"

#include <memory>

namespace vesk {

class SessionCommands final : public PresetApplyCommands {
public:
    explicit SessionCommands(std::shared_ptr<DeviceSession> session);

    QCoro::Task<PayloadMap> sendCommand(Command command, PayloadMap request) override;
    QCoro::Task<PayloadMap> sendSessionCommand(Command command, PayloadMap request) override;
    QCoro::Task<PayloadMap> transact(Command command, QByteArray payload) override;
    QCoro::Task<void> identify() override;
    // Over BLE the pairing characteristic must report a paired link; a BLE transport whose
    // pairing cannot be read counts as unpaired.
    QCoro::Task<void> requirePairedTransport() override;

    std::optional<int64_t> sessionId() const override;
    CvAssignmentSupport cvAssignmentSupport() const override;
    void setCvAssignmentSupport(CvAssignmentSupport support) override;
    bool monitorFilterSupported() const override;
    void setMonitorFilterSupported(bool supported) override;

    QCoro::Task<ConfigSnapshot> readConfigSnapshot() override;
    QCoro::Task<ConfigSnapshot> writeConfigEntries(int64_t revision, PayloadMap entries) override;
    QCoro::Task<ConfigSnapshot> saveConfigSnapshot(int64_t revision) override;

private:
    std::shared_ptr<DeviceSession> _session;
};

inline std::shared_ptr<SessionCommands> sessionCommands(std::shared_ptr<DeviceSession> session)
{
    return std::make_shared<SessionCommands>(std::move(session));
}

} // namespace vesk
