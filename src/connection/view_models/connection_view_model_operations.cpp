#include "connection/view_models/connection_view_model.h"

#include "connection/view_models/error_text.h"
#include "core/protocol/protocol_errors.h"

#include <algorithm>

namespace vesk {

namespace {

QString connectionLost()
{
    return QStringLiteral("Connection lost. Please reconnect.");
}

bool anyEvent(const DevicePreset& preset, CvEvent event)
{
    if (!preset.cvAssignments()) {
        return false;
    }
    const std::vector<CvAssignment>& all = *preset.cvAssignments();
    return std::any_of(all.begin(), all.end(),
                       [event](const CvAssignment& a) { return a.event == event; });
}

} // namespace

QCoro::Task<void> ConnectionViewModel::runGuarded(GuardedOperation operation)
{
    if (_busy || !connected() || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _busy = true;
    _working = true;
    const std::shared_ptr<ActiveConnection> connection = _connection;
    _message.reset();
    _notify();

    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    std::exception_ptr handlingFailure;
    if (failure) {
        try {
            _handleOperationFailure(failure, connection);
        } catch (...) {
            handlingFailure = std::current_exception();
        }
    }
    _busy = false;
    _working = false;
    _notify();
    if (_refreshAfterOperation) {
        _refreshAfterOperation = false;
        co_await _resumeRefresh();
        if (!guard) {
            co_return;
        }
    }
    if (handlingFailure) {
        std::rethrow_exception(handlingFailure);
    }
}

void ConnectionViewModel::_handleOperationFailure(
    std::exception_ptr failure, const std::shared_ptr<ActiveConnection>& connection)
{
    // Hidden: always resumable; shown: only when it came back to the front meanwhile.
    const bool resumable = _foreground ? _refreshAfterOperation : true;
    try {
        _handleModuleFailure(failure, connection, resumable);
    } catch (...) {
        // Not an answer of the module, or a malformed one: the connection is gone.
        _message = userErrorText(std::current_exception());
        if (connection->current()) {
            _endConnection(resumable);
        }
    }
}

// Handles what the module answered; rethrows every other failure.
void ConnectionViewModel::_handleModuleFailure(std::exception_ptr failure,
                                               const std::shared_ptr<ActiveConnection>& connection,
                                               bool resumable)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateRequired& required) {
        if (connection->current()) {
            _endConnection(false);
        }
        _updateRequired = required;
        _appUpdateOffered = false;
    } catch (const CommandException& refused) {
        if (refused.is(ReplyStatus::refused) && refused.details().contains(0)) {
            // The details are the module's current values; ones that do not decode make the
            // reply malformed.
            connection->storeConfig(decodeConfigSnapshot(refused.details()));
        }
        if (refused.is(ReplyStatus::sessionInvalid) && connection->current()) {
            _endConnection(resumable);
        }
        _message = commandErrorText(refused.code());
    }
}

// --- Configuration ---

std::shared_ptr<ActiveConnection> ConnectionViewModel::_requireConnection() const
{
    if (!_connection) {
        throw StateError(connectionLost());
    }
    return _connection;
}

std::shared_ptr<DeviceSession> ConnectionViewModel::_requireSession() const
{
    const std::shared_ptr<DeviceRepository> current = repository();
    if (!current) {
        throw StateError(connectionLost());
    }
    return current->session();
}

QCoro::Task<ConfigSnapshot>
ConnectionViewModel::_applyConfig(std::shared_ptr<ActiveConnection> connection,
                                  ConfigSnapshot config)
{
    connection->storeConfig(config);
    if (!config.dirty || !connection->current()) {
        co_return ConfigSnapshot(config);
    }
    const ConfigSnapshot saved = co_await connection->session()->saveConfig(config.revision);
    connection->storeConfig(saved);
    co_return ConfigSnapshot(saved);
}

template <typename Write, typename Value>
QCoro::Task<void> ConnectionViewModel::_settingBody(Write write, Value value)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const std::shared_ptr<DeviceSession> session = connection->session();
    const int64_t revision = connection->snapshot()->config.revision;
    const ConfigSnapshot written = co_await ((*session).*write)(value, revision);
    co_await _applyConfig(connection, written);
}

template <typename Write, typename Value>
QCoro::Task<void> ConnectionViewModel::_writeSetting(Write write, Value value)
{
    GuardedOperation operation = [this, write, value] { return _settingBody(write, value); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_refreshBody()
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    DeviceSnapshot reloaded = co_await connection->repository()->reloadSnapshot();
    connection->setSnapshot(std::move(reloaded));
}

QCoro::Task<void> ConnectionViewModel::refresh()
{
    GuardedOperation operation = [this] { return _refreshBody(); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_midiRoutingBody(std::optional<int64_t> inputs,
                                                        std::optional<int64_t> clockSource,
                                                        std::optional<int64_t> outputs,
                                                        std::optional<bool> midiClockOut)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const ConfigSnapshot current = connection->snapshot()->config;
    const int64_t internalClock = wire(ClockSource::internal);
    // The same three ports carry MIDI out as MIDI in; Clock OUT is the fourth output bit.
    const int64_t midiOutputs = allMidiInputs;
    if (clockSource == internalClock && current.clockSource != internalClock) {
        // The internal clock must reach something: Clock OUT, and TRS when no MIDI output is on.
        if (!outputs) {
            int64_t chosen = current.outputs | wire(MidiPort::clockOut);
            if ((current.outputs & midiOutputs) == 0) {
                chosen |= wire(MidiPort::trs);
            }
            outputs = chosen;
        }
        if (!midiClockOut) {
            midiClockOut = true;
        }
    }
    const ConfigSnapshot written = co_await connection->session()->writeMidiRouting(
        inputs.value_or(current.midiInputs), clockSource.value_or(current.clockSource),
        outputs.value_or(current.outputs), midiClockOut.value_or(current.midiClockOut),
        current.revision);
    co_await _applyConfig(connection, written);
    if (!connection->current()) {
        co_return;
    }
    if (clockSource == wire(ClockSource::abletonLink)) {
        co_await _readLinkStatus();
    }
}

QCoro::Task<void> ConnectionViewModel::setMidiRouting(std::optional<int64_t> inputs,
                                                      std::optional<int64_t> clockSource,
                                                      std::optional<int64_t> outputs,
                                                      std::optional<bool> midiClockOut)
{
    GuardedOperation operation = [this, inputs, clockSource, outputs, midiClockOut] {
        return _midiRoutingBody(inputs, clockSource, outputs, midiClockOut);
    };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::setBleBufferMs(int64_t milliseconds)
{
    return _writeSetting(&DeviceSession::writeBleBufferMs, milliseconds);
}

QCoro::Task<void> ConnectionViewModel::setClockRatio(int64_t ratio)
{
    return _writeSetting(&DeviceSession::writeClockRatio, ratio);
}

QCoro::Task<void> ConnectionViewModel::setLinkSnap(bool snap)
{
    return _writeSetting(&DeviceSession::writeLinkSnap, snap);
}

QCoro::Task<void> ConnectionViewModel::setInternalBpm(int64_t bpm)
{
    return _writeSetting(&DeviceSession::writeInternalBpm, bpm);
}

QCoro::Task<void> ConnectionViewModel::_usbRoleBody(int64_t role)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const ConfigSnapshot current = connection->snapshot()->config;
    if (current.usbRole == role) {
        co_return;
    }
    const std::shared_ptr<DeviceSession> session = connection->session();
    const ConfigSnapshot written = co_await session->writeUsbRole(role, current.revision);
    const ConfigSnapshot stored = co_await _applyConfig(connection, written);
    if (!connection->current()) {
        co_return;
    }
    connection->midiMonitor()->stop();
    co_await session->restartModule(stored.revision);
    if (!connection->current()) {
        co_return;
    }
    _endConnection(false);
    _message = QStringLiteral("USB role changed. The module is restarting; reconnect to continue.");
}

QCoro::Task<void> ConnectionViewModel::setUsbRole(int64_t role)
{
    if (connected() && snapshot()->config.usbRole == role) {
        co_return;
    }
    GuardedOperation operation = [this, role] { return _usbRoleBody(role); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::setUsbHostPort(UsbStatus status, int64_t port)
{
    const std::shared_ptr<DeviceSession> current = session();
    GuardedOperation operation = [current, status, port] {
        // The new port shows with the next status poll.
        return current->selectUsbHostPort(status, port);
    };
    co_await runGuarded(std::move(operation));
}

// --- Link and Wi-Fi ---

QCoro::Task<void> ConnectionViewModel::_readLinkStatus()
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const std::optional<LinkStatus> link = co_await connection->session()->readLinkStatus();
    if (!connection->current()) {
        co_return;
    }
    connection->wifiSetup()->onLinkStatus(link);
    connection->storeLinkStatus(link);
}

QCoro::Task<void> ConnectionViewModel::refreshLinkStatus()
{
    GuardedOperation operation = [this] { return _readLinkStatus(); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_disconnectWifiBody()
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    bool unknownToFirmware = false;
    try {
        co_await connection->session()->disconnectWifi();
    } catch (const CommandException& refused) {
        if (!refused.is(ReplyStatus::notAccepted) && !refused.is(ReplyStatus::unknownCommand)) {
            throw;
        }
        unknownToFirmware = true;
    }
    if (!connection->current()) {
        co_return;
    }
    if (unknownToFirmware) {
        _message = QStringLiteral("Update the module firmware to disconnect Wi-Fi.");
        co_return;
    }
    co_await _readLinkStatus();
}

QCoro::Task<void> ConnectionViewModel::disconnectWifi()
{
    if (!repository()) {
        throw StateError(connectionLost());
    }
    GuardedOperation operation = [this] { return _disconnectWifiBody(); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_connectWifiBody(QString ssid, QString password,
                                                        std::shared_ptr<bool> completed)
{
    const std::shared_ptr<WifiSetup> wifi = _requireConnection()->wifiSetup();
    co_await wifi->connect(std::move(ssid), std::move(password));
    *completed = true;
}

QCoro::Task<bool> ConnectionViewModel::connectWifi(QString ssid, QString password)
{
    auto completed = std::make_shared<bool>(false);
    GuardedOperation operation = [this, ssid, password, completed] {
        return _connectWifiBody(ssid, password, completed);
    };
    co_await runGuarded(std::move(operation));
    co_return bool(*completed);
}

QCoro::Task<std::vector<WifiNetwork>> ConnectionViewModel::scanWifi()
{
    const std::shared_ptr<WifiSetup> wifi = wifiSetup();
    if (!wifi) {
        throw StateError(QStringLiteral("Connection lost. Please reconnect"));
    }
    std::vector<WifiNetwork> networks = co_await wifi->scan();
    co_return std::vector<WifiNetwork>(std::move(networks));
}

void ConnectionViewModel::cancelWifiScan()
{
    if (const std::shared_ptr<WifiSetup> wifi = wifiSetup()) {
        wifi->cancelScan();
    }
}

// --- Presets ---

bool ConnectionViewModel::supportsCvClock() const
{
    return _demo || (connected() && snapshot()->info.supportsCvClock());
}

bool ConnectionViewModel::supportsPolyAftertouchVoices() const
{
    return _demo || (connected() && snapshot()->info.supportsPolyAftertouchVoices());
}

bool ConnectionViewModel::voiceAllocationSupported() const
{
    const std::shared_ptr<DeviceSession> current = session();
    return current && current->voiceAllocationSupported == true;
}

bool ConnectionViewModel::voltageRangeSupported() const
{
    const std::shared_ptr<DeviceSession> current = session();
    return current && current->voltageRangeSupported == true;
}

void ConnectionViewModel::_checkPresetSupported(const DevicePreset& preset) const
{
    if (!supportsPolyAftertouchVoices() && anyEvent(preset, CvEvent::polyAftertouch)) {
        throw UnsupportedOperationError(
            QStringLiteral("Update the module firmware to use Poly Aftertouch."));
    }
    if (!supportsCvClock() && anyEvent(preset, CvEvent::clock)) {
        throw UnsupportedOperationError(
            QStringLiteral("Update the module firmware to use CV Clock."));
    }
}

QCoro::Task<void> ConnectionViewModel::_applyPresetBody(DevicePreset preset,
                                                        std::shared_ptr<bool> applied)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    std::exception_ptr refusal;
    try {
        _checkPresetSupported(preset);
        const ConfigSnapshot result = co_await connection->session()->applyPresetToModule(preset);
        if (!connection->current()) {
            co_return;
        }
        connection->storeConfig(result);
        *applied = true;
    } catch (const UnsupportedOperationError& unsupported) {
        _message = errorText(unsupported);
    } catch (const CommandException& refused) {
        // A restarted module ends the connection in the runner.
        if (refused.is(ReplyStatus::sessionInvalid)) {
            throw;
        }
        refusal = std::current_exception();
    }
    if (refusal && connection->current()) {
        co_await _presetRefused(connection, refusal);
    }
}

QCoro::Task<void> ConnectionViewModel::_presetRefused(std::shared_ptr<ActiveConnection> connection,
                                                      std::exception_ptr refusal)
{
    // Some writes may have landed before the refusal: show what the module holds now.
    const ConfigSnapshot current = co_await connection->session()->readConfig();
    if (!connection->current()) {
        co_return;
    }
    connection->storeConfig(current);
    _message = QStringLiteral("Could not complete the preset. Reload it to retry. ") +
               userErrorText(refusal);
}

QCoro::Task<bool> ConnectionViewModel::applyPreset(DevicePreset preset)
{
    auto applied = std::make_shared<bool>(false);
    GuardedOperation operation = [this, preset, applied] {
        return _applyPresetBody(preset, applied);
    };
    co_await runGuarded(std::move(operation));
    co_return bool(*applied);
}

QCoro::Task<ConfigAndAssignments> ConnectionViewModel::readPresetSource()
{
    QPointer<ConnectionViewModel> guard(this);
    const std::shared_ptr<DeviceRepository> repository = this->repository();
    if (!repository) {
        throw StateError(connectionLost());
    }
    const bool cvOutput = connected() && snapshot()->capabilities.cvOutput;
    ConfigAndAssignments source = co_await repository->session()->readConfigAndAssignments();
    if (!guard || this->repository() != repository) {
        throw StateError(connectionLost());
    }
    if (cvOutput && !source.assignments) {
        throw StateError(QStringLiteral("Could not read CV assignments from the module."));
    }
    co_return ConfigAndAssignments(std::move(source));
}

// --- CV assignments and learn ---

QCoro::Task<std::optional<std::vector<CvAssignment>>> ConnectionViewModel::getCvAssignments()
{
    std::shared_ptr<DeviceSession> session = _requireSession();
    std::optional<std::vector<CvAssignment>> assignments = co_await session->readCvAssignments();
    co_return std::optional<std::vector<CvAssignment>>(std::move(assignments));
}

QCoro::Task<std::vector<CvAssignment>>
ConnectionViewModel::setCvAssignment(int64_t output, CvAssignment assignment,
                                     std::optional<CvAssignment> next)
{
    std::shared_ptr<DeviceSession> session = _requireSession();
    const int64_t enabled = connected() ? snapshot()->config.midiInputs : 0;
    if (!usesOneEnabledInput(assignment, enabled) ||
        (next && !usesOneEnabledInput(*next, enabled))) {
        throw StateError(QStringLiteral("Choose one enabled MIDI input."));
    }
    std::vector<CvAssignment> written =
        co_await session->writeCvAssignment(output, std::move(assignment), std::move(next));
    co_return std::vector<CvAssignment>(std::move(written));
}

QCoro::Task<std::vector<CvAssignment>> ConnectionViewModel::clearCvAssignments()
{
    std::shared_ptr<DeviceSession> session = _requireSession();
    std::vector<CvAssignment> cleared = co_await session->clearCvAssignments();
    co_return std::vector<CvAssignment>(std::move(cleared));
}

CvLearnSettings ConnectionViewModel::_learnSettings() const
{
    CvLearnSettings settings;
    settings.clockSource =
        connected() ? snapshot()->config.clockSource : wire(ClockSource::bleMidi);
    settings.midiInputs = connected() ? snapshot()->config.midiInputs : 0;
    settings.voiceAllocationSupported = voiceAllocationSupported();
    settings.polyAftertouchAllowed = supportsPolyAftertouchVoices();
    return settings;
}

QCoro::Task<std::optional<std::vector<CvAssignment>>>
ConnectionViewModel::learnCv(CvLearnCallbacks callbacks)
{
    QPointer<ConnectionViewModel> guard(this);
    const std::shared_ptr<DeviceSession> session = _requireSession();
    const std::shared_ptr<DeviceRepository> repository = this->repository();

    const std::shared_ptr<MidiMonitorViewModel> activity = midiMonitorModel();
    const bool activityWasRunning = activity && activity->running();
    if (activityWasRunning) {
        activity->stop();
    }

    CvLearnMonitor monitor;
    monitor.readBatch = [session](CvLearnRead read) {
        return session->readMidiMonitor(read.cursor, read.filter, read.limit, read.padToken);
    };
    monitor.startGamepadLearn = [session] { return session->startGamepadLearn(); };
    monitor.stopGamepadLearn = [session](int64_t token) {
        return session->stopGamepadLearn(token);
    };
    monitor.connectionChanged = [guard, repository] {
        return !guard || guard->repository() != repository;
    };

    auto learn = std::make_shared<CvLearn>(_deps.clock, _learnSettings(), std::move(monitor),
                                           std::move(callbacks));
    std::optional<std::vector<CvAssignment>> result;
    std::exception_ptr failure;
    try {
        result = co_await learn->run();
    } catch (...) {
        failure = std::current_exception();
    }
    if (activityWasRunning && guard && midiMonitorModel() == activity) {
        activity->startActivity();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::optional<std::vector<CvAssignment>>(std::move(result));
}

QCoro::Task<CvPlacementResult>
ConnectionViewModel::applyLearnedCvGroup(int64_t output, std::vector<CvAssignment> assignments)
{
    std::shared_ptr<DeviceSession> session = _requireSession();
    const int64_t enabled = connected() ? snapshot()->config.midiInputs : 0;
    for (const CvAssignment& assignment : assignments) {
        if (!usesOneEnabledInput(assignment, enabled)) {
            throw StateError(QStringLiteral("Choose one enabled MIDI input."));
        }
    }
    CvPlacementResult placed = co_await session->assignCvOutputs(output, std::move(assignments));
    co_return CvPlacementResult(std::move(placed));
}

} // namespace vesk
