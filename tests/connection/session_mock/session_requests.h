/*
 * Adapts one shared session to three request interfaces. Single commands, configuration reads and
 * writes are forwarded directly, while the scan start and the scan pages are wrapped as operations
 * and handed to the session's queue. Support flags are read from and written to the session
 * itself, so the adapter keeps no copy that could drift from it.
 */
#pragma once
// Gives a real device session the request face that the CV, preset and auxiliary operations
// are written against, so that they run through the session's queue, framing and correlation
// against the simulated module. Every call goes straight to the session's own primitives and
// support flags; the ones that queue themselves do so through runSerialized.

#include "core/device_session/device_session.h"
#include "core/models/ble_midi_state.h"
#include "core/models/device_preset_operations.h"
#include "core/models/wifi_scan.h"

#include <memory>
#include <stdexcept>

namespace vesk::test {

namespace detail {
// Takes the pointer by value: the coroutine keeps its own reference, so the session lives until
// the task ends.
inline QCoro::Task<void> identifyBody(std::shared_ptr<DeviceSession> session)
{
    // A known session id means the module was already identified, and a second information read
    // would only cost a request.
    if (!session->sessionId()) {
        co_await session->_info();
    }
}
// Body of a queued operation. It may be suspended for long, so its parameters are values held in
// the coroutine and not references into the caller.
inline QCoro::Task<PayloadMap> queuedPlain(std::shared_ptr<DeviceSession> session, int64_t command,
                                           PayloadMap request)
{
    co_return co_await session->sendCommand(command, std::move(request));
}
// Same as above, but for commands that have to go out as session commands, such as the scan start.
inline QCoro::Task<PayloadMap> queuedWithSession(std::shared_ptr<DeviceSession> session,
                                                 int64_t command, PayloadMap request)
{
    co_return co_await session->sendSessionCommand(command, std::move(request));
}
} // namespace detail

class SessionRequests final : public PresetApplyCommands<ConfigSnapshot>,
                              public WifiScanRequests,
                              public BleMidiScanPages {
public:
    explicit SessionRequests(std::shared_ptr<DeviceSession> session) : _session(std::move(session))
    {}

    QCoro::Task<PayloadMap> sendCommand(Command command, PayloadMap request) override
    {
        // Not passed through runSerialized, unlike the scan requests below, so order against other
        // operations is up to the caller.
        return _session->sendCommand(commandNumber(command), std::move(request));
    }
    QCoro::Task<PayloadMap> sendSessionCommand(Command command, PayloadMap request) override
    {
        return _session->sendSessionCommand(commandNumber(command), std::move(request));
    }
    QCoro::Task<PayloadMap> transact(Command command, QByteArray payload) override
    {
        return _session->transact(commandNumber(command), std::move(payload));
    }
    QCoro::Task<void> identify() override { return detail::identifyBody(_session); }
    QCoro::Task<void> requirePairedTransport() override
    {
        // Only the BLE link knows pairing; this face is used over the simulated module alone.
        if (_session->transport()->kind() != TransportKind::mock) {
            // Inside a coroutine this does not leave the call itself; it is stored in the task and
            // appears when the task is awaited.
            throw std::logic_error("pairing is checked over the simulated module only");
        }
        // Makes the function a coroutine. Without it there would be no task to return, and the
        // exception above would be thrown straight from the call.
        co_return;
    }

    std::optional<int64_t> sessionId() const override { return _session->sessionId(); }
    CvAssignmentSupport cvAssignmentSupport() const override
    {
        // Filled by position: gamepad, voice, voltage. The order must match the struct's fields,
        // because swapped flags would still compile.
        return {_session->gamepadAssignmentsSupported, _session->voiceAllocationSupported,
                _session->voltageRangeSupported};
    }
    void setCvAssignmentSupport(CvAssignmentSupport support) override
    {
        _session->gamepadAssignmentsSupported = support.gamepadAssignments;
        _session->voiceAllocationSupported = support.voiceAllocation;
        _session->voltageRangeSupported = support.voltageRange;
    }
    bool monitorFilterSupported() const override { return _session->monitorFilterSupported; }
    void setMonitorFilterSupported(bool supported) override
    {
        _session->monitorFilterSupported = supported;
    }

    QCoro::Task<ConfigSnapshot> readConfigSnapshot() override { return _session->_readConfig(); }
    QCoro::Task<ConfigSnapshot> writeConfigEntries(int64_t revision, PayloadMap entries) override
    {
        // Writing and saving share one session call and differ in the command number and the
        // entries. The revision is passed on unchanged for both.
        return _session->writeConfig(commandNumber(Command::writeConfig), revision,
                                     std::move(entries));
    }
    QCoro::Task<ConfigSnapshot> saveConfigSnapshot(int64_t revision) override
    {
        // No entries are passed: a save concerns what the module already holds.
        return _session->writeConfig(commandNumber(Command::saveConfig), revision);
    }

    // Each page and the scan start are queued requests of their own.
    QCoro::Task<PayloadMap> startWifiScan() override
    {
        // The start goes out as a session command, while the page reads below are plain ones.
        return queued(&detail::queuedWithSession, Command::wifiScanStart, {});
    }
    QCoro::Task<PayloadMap> readWifiScanPage(PayloadMap request) override
    {
        return queued(&detail::queuedPlain, Command::wifiScanPage, std::move(request));
    }
    QCoro::Task<PayloadMap> readBleMidiScanPage(PayloadMap request) override
    {
        return queued(&detail::queuedPlain, Command::bleMidi, std::move(request));
    }

private:
    using Body = QCoro::Task<PayloadMap> (*)(std::shared_ptr<DeviceSession>, int64_t, PayloadMap);
    // Shared path of the scan requests; the body decides how the command is sent once its turn
    // comes.
    QCoro::Task<PayloadMap> queued(Body body, Command command, PayloadMap request)
    {
        // Captures copies and not the adapter, because the operation may run after this function
        // has returned. The session stays alive through the copied pointer.
        DeviceSession::Operation<PayloadMap> op = [s = _session, body, command, request] {
            return body(s, commandNumber(command), request);
        };
        return _session->runSerialized<PayloadMap>(std::move(op));
    }

    std::shared_ptr<DeviceSession> _session;
};

} // namespace vesk::test
