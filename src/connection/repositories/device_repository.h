#pragma once
// Turns an unopened device session into a DeviceSnapshot, and refuses a module whose firmware
// this application does not know how to drive (UpdateRequired).

#include "connection/repositories/device_snapshot.h"
#include "core/device_session/device_session.h"
#include "platform/vesk_error.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace vesk {

// The module runs firmware newer than this application knows, or a configuration schema it
// cannot decode: the application must be updated. Screens show the update prompt, never this
// text.
class UpdateRequired : public VeskError {
public:
    explicit UpdateRequired(QString firmwareVersion);
    const QString& firmwareVersion() const noexcept { return _firmwareVersion; }

private:
    QString _firmwareVersion;
};

// Owned by std::shared_ptr: its coroutines keep it alive across their waits. Owns the session.
class DeviceRepository : public std::enable_shared_from_this<DeviceRepository> {
public:
    explicit DeviceRepository(std::shared_ptr<DeviceSession> session);

    const std::shared_ptr<DeviceSession>& session() const { return _session; }

    // Opens and confirms the session (waiting for the module's button exactly when a callback
    // is given), then reads the snapshot; closes the session when the reads fail.
    QCoro::Task<DeviceSnapshot> openDevice(std::function<void(bool)> awaitingConfirmation = {});
    // The reads after the device information, with the compatibility checks.
    QCoro::Task<DeviceSnapshot> readDeviceSnapshot(DeviceInfo info);
    // Reads the device information again (queued, no confirmation), then the snapshot. Does
    // not close the session on failure.
    QCoro::Task<DeviceSnapshot> reloadSnapshot();
    QCoro::Task<void> close();

private:
    std::shared_ptr<DeviceSession> _session;
};

} // namespace vesk
