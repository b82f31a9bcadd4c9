/*
 * Runs the user's operations on the connected module and turns their outcome into view model
 * state. Settings, preset and Wi-Fi connection changes go through runGuarded, which admits one
 * operation at a time, catches what it throws and sets the message or ends the connection. CV
 * assignment calls, CV learn, the Wi-Fi scan and reading a preset source bypass it and throw to
 * their caller. Bodies hold the repository they started with and compare it with the current one
 * after a suspension, so a late reply does not overwrite the snapshot of a newer connection.
 */
#include "connection/features/connection/view_models/connection_view_model.h"

#include "connection/features/connection/view_models/error_text.h"
#include "core/errors.h"

#include <algorithm>

namespace vesk {

namespace {

QString connectionLost()
{
    return QStringLiteral("Connection lost. Please reconnect.");
}

// A preset that carries no CV assignments uses no event, so it passes both firmware checks in
// _applyPresetBody.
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

// Failures of the operation end here as a message and do not reach the awaiting caller; a caller
// that needs the outcome has to pass a flag into the operation, as applyPreset and connectWifi do.
// Only an error raised while handling the failure is thrown on.
QCoro::Task<void> ConnectionViewModel::runGuarded(GuardedOperation operation)
{
    // A refused call returns silently, without a message or a notification. Nothing suspends
    // between this test and setting _busy, so a second call cannot slip in between.
    if (_busy || !connected() || _disposed) {
        co_return;
    }
    // The view model can be destroyed while a coroutine is suspended. QPointer then reads null,
    // and after each co_await it must be tested before a member is touched.
    QPointer<ConnectionViewModel> guard(this);
    _busy = true;
    _working = true;
    // Remembered so that a failure can be matched to its connection: if _repository has been
    // replaced by the time the operation fails, the newer connection must not be ended or given
    // the old one's values.
    const std::shared_ptr<DeviceRepository> repository = _repository;
    // Cleared before the operation starts, so a message the body sets itself, such as the one
    // after a USB role change, is still there at the closing notification.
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
        // Hidden: always resumable; shown: only when it came back to the front meanwhile.
        const bool resumable = _foreground ? _refreshAfterOperation : true;
        // Two levels on purpose: the inner handlers deal with the two known types, while the outer
        // one takes every other exception and also what the inner handlers throw, such as a
        // decoding error for refused.details(). In that last case the message describes the
        // decoding error, not the refusal.
        try {
            try {
                std::rethrow_exception(failure);
            } catch (const UpdateRequired& required) {
                if (_repository == repository) {
                    _endConnection(false);
                }
                _updateRequired = required;
                _appUpdateOffered = false;
            } catch (const CommandException& refused) {
                if (refused.code() == 3 && refused.details().contains(0)) {
                    // The details are the module's current values; ones that do not decode
                    // make the reply malformed, handled like any other protocol fault below.
                    const ConfigSnapshot current = decodeConfigSnapshot(refused.details());
                    // _writeConfig sends the revision held in the snapshot, so taking over the
                    // module's values here lets a retry start from them.
                    if (_snapshot && _repository == repository) {
                        _snapshot = _snapshot->withConfig(current);
                    }
                }
                // Of the refusals, only code 8 ends the connection here; after the others it stays
                // up and just the message changes.
                if (refused.code() == 8 && _repository == repository) {
                    _endConnection(resumable);
                }
                _message = commandErrorText(refused.code());
            }
        } catch (...) {
            const std::exception_ptr other = std::current_exception();
            try {
                _message = userErrorText(other);
                if (_repository == repository) {
                    _endConnection(resumable);
                }
            } catch (...) {
                // Kept instead of thrown at once, so that the busy flags are still cleared and
                // listeners notified; otherwise the view model would refuse every later operation.
                handlingFailure = std::current_exception();
            }
        }
    }

    // The flags drop before the notification so that listeners see the idle state together with
    // the final message.
    _busy = false;
    _working = false;
    _notify();
    if (_refreshAfterOperation) {
        // The request is consumed before the await, so a notification or operation during the
        // refresh does not find it still pending. _busy is already false, so the refresh may
        // itself use the runner.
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

// --- Configuration ---

std::shared_ptr<DeviceRepository> ConnectionViewModel::_requireRepository() const
{
    // Thrown inside a guarded body, this becomes a message through the runner; thrown from a
    // direct call such as getCvAssignments, it reaches the caller.
    if (!_repository) {
        throw StateError(connectionLost());
    }
    return _repository;
}

void ConnectionViewModel::_storeConfig(const std::shared_ptr<DeviceRepository>& repository,
                                       const ConfigSnapshot& config)
{
    // A reply that arrives after the connection changed belongs to no snapshot on screen.
    if (_snapshot && _repository == repository) {
        _snapshot = _snapshot->withConfig(config);
    }
}

// Stores the module's reply to a write and, if the reply is marked dirty, has the module save it
// and stores that second reply too. Returns the last configuration received, whose revision is the
// one to use for a following command. The first store touches members at once, so callers test
// their guard before calling.
QCoro::Task<ConfigSnapshot>
ConnectionViewModel::_applyConfig(std::shared_ptr<DeviceRepository> repository,
                                  ConfigSnapshot config)
{
    QPointer<ConnectionViewModel> guard(this);
    _storeConfig(repository, config);
    // With nothing left to save, or after the connection has changed, no save is sent and the
    // reply is returned as it came.
    if (!config.dirty || _repository != repository) {
        co_return ConfigSnapshot(config);
    }
    std::shared_ptr<DeviceSession> session = repository->session();
    // Saving names the revision from the write's reply, not the older one the write was based on.
    const ConfigSnapshot saved = co_await session->saveConfig(config.revision);
    if (guard) {
        _storeConfig(repository, saved);
    }
    co_return ConfigSnapshot(saved);
}

// Common path of the single-value setters: take the revision on screen, let the callback send the
// write with it, then store and save the reply through _applyConfig.
QCoro::Task<void> ConnectionViewModel::_writeConfig(ConfigWrite write)
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    if (!_snapshot) {
        throw StateError(connectionLost());
    }
    const int64_t revision = _snapshot->config.revision;
    const ConfigSnapshot written = co_await write(repository->session(), revision);
    if (!guard) {
        co_return;
    }
    co_await _applyConfig(repository, written);
}

QCoro::Task<void> ConnectionViewModel::_guardedWrite(ConfigWrite write)
{
    // The callback is copied into the operation and again into the _writeConfig frame, so it stays
    // valid across suspensions after the setter's own local is gone.
    GuardedOperation operation = [this, write] { return _writeConfig(write); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_refreshBody()
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    DeviceSnapshot reloaded = co_await repository->reloadSnapshot();
    // The reloaded snapshot replaces the old one whole, but only while there is still one to
    // replace and the connection is the same; a reload must not bring back a snapshot that was
    // dropped meanwhile.
    if (guard && _snapshot && _repository == repository) {
        _snapshot = std::move(reloaded);
    }
}

QCoro::Task<void> ConnectionViewModel::refresh()
{
    GuardedOperation operation = [this] { return _refreshBody(); };
    co_await runGuarded(std::move(operation));
}

// Arguments left empty keep the module's present value, because the session call always writes the
// four routing settings together.
QCoro::Task<void> ConnectionViewModel::_midiRoutingBody(std::optional<int64_t> inputs,
                                                        std::optional<int64_t> clockSource,
                                                        std::optional<int64_t> outputs,
                                                        std::optional<bool> midiClockOut)
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    if (!_snapshot) {
        throw StateError(connectionLost());
    }
    const ConfigSnapshot current = _snapshot->config;
    constexpr int64_t internalClock = 5;
    constexpr int64_t linkClock = 4;
    constexpr int64_t midiOutputs = 1 | 2 | 4; // BLE, USB, TRS
    constexpr int64_t trsOutput = 4;
    constexpr int64_t clockOutput = 8;
    // Applies only when switching to the internal clock from another source; an empty clockSource
    // compares unequal and skips it. Later routing changes can therefore turn these outputs off
    // again.
    if (clockSource == internalClock && current.clockSource != internalClock) {
        // The internal clock must reach something: Clock OUT, and TRS when no MIDI output is on.
        if (!outputs) {
            // With outputs 2 (USB) the result is 2 | 8 = 10. With outputs 8 no MIDI bit is set, so
            // TRS is added: 8 | 4 = 12. An outputs value given by the caller is left alone.
            int64_t chosen = current.outputs | clockOutput;
            if ((current.outputs & midiOutputs) == 0) {
                chosen |= trsOutput;
            }
            outputs = chosen;
        }
        if (!midiClockOut) {
            midiClockOut = true;
        }
    }
    std::shared_ptr<DeviceSession> session = repository->session();
    const ConfigSnapshot written = co_await session->writeMidiRouting(
        inputs.value_or(current.midiInputs), clockSource.value_or(current.clockSource),
        outputs.value_or(current.outputs), midiClockOut.value_or(current.midiClockOut),
        current.revision);
    if (!guard) {
        co_return;
    }
    co_await _applyConfig(repository, written);
    if (!guard) {
        co_return;
    }
    // Choosing Link also fetches its status, so the snapshot holds it when the runner sends its
    // closing notification.
    if (clockSource == linkClock) {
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

// The setter does no range check of its own; the value goes to the session as given, and a refusal
// comes back through the runner as a message. The three setters below work the same way.
QCoro::Task<void> ConnectionViewModel::setBleBufferMs(int64_t milliseconds)
{
    ConfigWrite write = [milliseconds](std::shared_ptr<DeviceSession> session, int64_t revision) {
        return session->writeBleBufferMs(milliseconds, revision);
    };
    co_await _guardedWrite(std::move(write));
}

QCoro::Task<void> ConnectionViewModel::setClockRatio(int64_t ratio)
{
    ConfigWrite write = [ratio](std::shared_ptr<DeviceSession> session, int64_t revision) {
        return session->writeClockRatio(ratio, revision);
    };
    co_await _guardedWrite(std::move(write));
}

QCoro::Task<void> ConnectionViewModel::setLinkSnap(bool snap)
{
    ConfigWrite write = [snap](std::shared_ptr<DeviceSession> session, int64_t revision) {
        return session->writeLinkSnap(snap, revision);
    };
    co_await _guardedWrite(std::move(write));
}

QCoro::Task<void> ConnectionViewModel::setInternalBpm(int64_t bpm)
{
    ConfigWrite write = [bpm](std::shared_ptr<DeviceSession> session, int64_t revision) {
        return session->writeInternalBpm(bpm, revision);
    };
    co_await _guardedWrite(std::move(write));
}

// The order matters: write the role, save it through _applyConfig, stop the MIDI monitor, and only
// then restart the module. The connection is ended last, once the restart command has returned.
QCoro::Task<void> ConnectionViewModel::_usbRoleBody(int64_t role)
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    if (!_snapshot) {
        throw StateError(connectionLost());
    }
    if (_snapshot->config.usbRole == role) {
        co_return;
    }
    std::shared_ptr<DeviceSession> session = repository->session();
    const ConfigSnapshot written = co_await session->writeUsbRole(role, _snapshot->config.revision);
    if (!guard) {
        co_return;
    }
    const ConfigSnapshot stored = co_await _applyConfig(repository, written);
    // If the connection changed during the save, the restart is dropped, since it belonged to the
    // previous connection.
    if (!guard || _repository != repository) {
        co_return;
    }
    if (_midiMonitor) {
        _midiMonitor->stop();
    }
    // Uses the revision returned by _applyConfig, which is that of the saved configuration when a
    // save took place.
    co_await session->restartModule(stored.revision);
    if (!guard || _repository != repository) {
        co_return;
    }
    _endConnection(false);
    _message = QStringLiteral("USB role changed. The module is restarting; reconnect to continue.");
}

QCoro::Task<void> ConnectionViewModel::setUsbRole(int64_t role)
{
    // Returning before the runner leaves the current message in place and sends no busy
    // notification when the role is already set.
    if (_snapshot && _snapshot->config.usbRole == role) {
        co_return;
    }
    GuardedOperation operation = [this, role] { return _usbRoleBody(role); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::setUsbHostPort(UsbStatus status, int64_t port)
{
    // Captured by value, so the command goes to the connection the user was looking at when
    // choosing the port.
    std::shared_ptr<DeviceRepository> repository = _repository;
    GuardedOperation operation = [repository, status, port] {
        // The new port shows with the next status poll.
        return repository->session()->selectUsbHostPort(status, port);
    };
    co_await runGuarded(std::move(operation));
}

// --- Link and Wi-Fi ---

QCoro::Task<void> ConnectionViewModel::_readLinkStatus()
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    // The Wi-Fi setup serves as a second mark of the connection: if it has been replaced during
    // the read, the status is dropped. It may be null, in which case only the snapshot is updated.
    const std::shared_ptr<WifiSetup> wifi = _wifiSetup;
    std::shared_ptr<DeviceSession> session = repository->session();
    const std::optional<LinkStatus> link = co_await session->readLinkStatus();
    if (!guard || _wifiSetup != wifi) {
        co_return;
    }
    if (wifi) {
        wifi->onLinkStatus(link);
    }
    if (_snapshot && _repository == repository) {
        // withStatus takes both statuses, so the present USB status is passed back in to keep it
        // unchanged.
        _snapshot = _snapshot->withStatus(_snapshot->usbStatus, link);
    }
}

QCoro::Task<void> ConnectionViewModel::refreshLinkStatus()
{
    GuardedOperation operation = [this] { return _readLinkStatus(); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_disconnectWifiBody()
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    std::shared_ptr<DeviceSession> session = repository->session();
    bool unknownToFirmware = false;
    try {
        co_await session->disconnectWifi();
    } catch (const CommandException& refused) {
        // Codes 1 and 2 are taken to mean that the firmware does not know the command. Other
        // refusals go on to the runner. The handler only sets a flag, because the message may be
        // written only after the guard has been tested.
        if (refused.code() != 1 && refused.code() != 2) {
            throw;
        }
        unknownToFirmware = true;
    }
    if (!guard) {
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
    // Tested outside the runner, so a lost connection is thrown to the caller here instead of
    // being silently ignored by runGuarded.
    if (!_repository) {
        throw StateError(connectionLost());
    }
    GuardedOperation operation = [this] { return _disconnectWifiBody(); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_connectWifiBody(QString ssid, QString password,
                                                        std::shared_ptr<bool> completed)
{
    std::shared_ptr<WifiSetup> wifi = _wifiSetup;
    if (!wifi) {
        throw StateError(connectionLost());
    }
    co_await wifi->connect(std::move(ssid), std::move(password));
    *completed = true;
}

// Returns true only if WifiSetup::connect came back without throwing. A call refused by the runner
// and a failed one both give false. The flag is shared because the operation's frame sets it and
// this one reads it.
QCoro::Task<bool> ConnectionViewModel::connectWifi(QString ssid, QString password)
{
    auto completed = std::make_shared<bool>(false);
    GuardedOperation operation = [this, ssid, password, completed] {
        return _connectWifiBody(ssid, password, completed);
    };
    co_await runGuarded(std::move(operation));
    co_return bool(*completed);
}

// Runs outside the runner, so it neither needs nor sets the busy state and its errors go to the
// caller. The local pointer keeps the setup alive until the scan returns, even if the view model
// lets go of it.
QCoro::Task<std::vector<WifiNetwork>> ConnectionViewModel::scanWifi()
{
    std::shared_ptr<WifiSetup> wifi = _wifiSetup;
    if (!wifi) {
        throw StateError(QStringLiteral("Connection lost. Please reconnect"));
    }
    std::vector<WifiNetwork> networks = co_await wifi->scan();
    co_return std::vector<WifiNetwork>(std::move(networks));
}

void ConnectionViewModel::cancelWifiScan()
{
    if (_wifiSetup) {
        _wifiSetup->cancelScan();
    }
}

// --- Presets ---

bool ConnectionViewModel::supportsCvClock() const
{
    // Demo mode counts as supported; otherwise a snapshot is needed, and without one the answer is
    // no.
    return _demo || (_snapshot && _snapshot->info.supportsCvClock());
}

bool ConnectionViewModel::supportsPolyAftertouchVoices() const
{
    return _demo || (_snapshot && _snapshot->info.supportsPolyAftertouchVoices());
}

bool ConnectionViewModel::voiceAllocationSupported() const
{
    const std::shared_ptr<DeviceSession> current = session();
    // Depends on the session alone, so unlike the two checks above, demo mode does not by itself
    // make this true.
    return current && current->voiceAllocationSupported == true;
}

bool ConnectionViewModel::voltageRangeSupported() const
{
    const std::shared_ptr<DeviceSession> current = session();
    return current && current->voltageRangeSupported == true;
}

// Checks the firmware's abilities first, so an unsupported preset writes nothing. The flag is set
// only after the module accepted the preset and the view model still exists.
QCoro::Task<void> ConnectionViewModel::_applyPresetBody(DevicePreset preset,
                                                        std::shared_ptr<bool> applied)
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    std::shared_ptr<DeviceSession> session = repository->session();
    std::exception_ptr refusal;
    try {
        if (!supportsPolyAftertouchVoices() && anyEvent(preset, CvEvent::polyAftertouch)) {
            throw UnsupportedOperationError(
                QStringLiteral("Update the module firmware to use Poly Aftertouch."));
        }
        if (!supportsCvClock() && anyEvent(preset, CvEvent::clock)) {
            throw UnsupportedOperationError(
                QStringLiteral("Update the module firmware to use CV Clock."));
        }
        const ConfigSnapshot result = co_await session->applyPresetToModule(preset);
        if (!guard) {
            co_return;
        }
        _storeConfig(repository, result);
        *applied = true;
    } catch (const UnsupportedOperationError& unsupported) {
        // Handled here because the runner would treat this type as an unknown fault and end the
        // connection; this way the user only sees the message.
        _message = errorText(unsupported);
    } catch (const CommandException& refused) {
        // A restarted module ends the connection in the runner.
        if (refused.code() == 8) {
            throw;
        }
        // C++ does not allow co_await inside a handler, so the refusal is kept and the
        // configuration read back after the try block. If that read fails too, the runner reports
        // its error instead.
        refusal = std::current_exception();
    }
    if (!refusal || !guard) {
        co_return;
    }
    // Some writes may have landed before the refusal: show what the module holds now.
    const ConfigSnapshot current = co_await session->readConfig();
    if (!guard) {
        co_return;
    }
    _storeConfig(repository, current);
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
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    // Taken before the read suspends, so the check below judges the reply by the capabilities
    // known when the request was made.
    const bool cvOutput = _snapshot && _snapshot->capabilities.cvOutput;
    std::shared_ptr<DeviceSession> session = repository->session();
    ConfigAndAssignments source = co_await session->readConfigAndAssignments();
    if (!guard || _repository != repository) {
        throw StateError(connectionLost());
    }
    // Absent assignments are an error only for a module with CV outputs; without them the empty
    // value is passed on as normal.
    if (cvOutput && !source.assignments) {
        throw StateError(QStringLiteral("Could not read CV assignments from the module."));
    }
    co_return ConfigAndAssignments(std::move(source));
}

// --- CV assignments and learn ---

QCoro::Task<std::optional<std::vector<CvAssignment>>> ConnectionViewModel::getCvAssignments()
{
    std::shared_ptr<DeviceSession> session = _requireRepository()->session();
    std::optional<std::vector<CvAssignment>> assignments = co_await session->readCvAssignments();
    co_return std::optional<std::vector<CvAssignment>>(std::move(assignments));
}

QCoro::Task<std::vector<CvAssignment>>
ConnectionViewModel::setCvAssignment(int64_t output, CvAssignment assignment,
                                     std::optional<CvAssignment> next)
{
    std::shared_ptr<DeviceSession> session = _requireRepository()->session();
    // Without a snapshot no input counts as enabled. Both assignments are checked before the
    // write, so an invalid second one also keeps the first from being sent.
    const int64_t enabled = _snapshot ? _snapshot->config.midiInputs : 0;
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
    std::shared_ptr<DeviceSession> session = _requireRepository()->session();
    std::vector<CvAssignment> cleared = co_await session->clearCvAssignments();
    co_return std::vector<CvAssignment>(std::move(cleared));
}

// Pauses a running MIDI monitor, runs one learn session against the module and then resumes the
// monitor. The settings are copied at the start, so later snapshot changes do not affect a learn
// in progress.
QCoro::Task<std::optional<std::vector<CvAssignment>>>
ConnectionViewModel::learnCv(CvLearnCallbacks callbacks)
{
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<DeviceRepository> repository = _requireRepository();
    std::shared_ptr<DeviceSession> session = repository->session();

    const std::shared_ptr<MidiMonitorViewModel> activity = _midiMonitor;
    const bool activityWasRunning = activity && activity->running();
    if (activityWasRunning) {
        activity->stop();
    }

    CvLearnSettings settings;
    settings.clockSource = _snapshot ? _snapshot->config.clockSource : 0;
    settings.midiInputs = _snapshot ? _snapshot->config.midiInputs : 0;
    settings.voiceAllocationSupported = voiceAllocationSupported();
    settings.polyAftertouchAllowed = supportsPolyAftertouchVoices();

    CvLearnMonitor monitor;
    monitor.readBatch = [session](CvLearnRead read) {
        return session->readMidiMonitor(read.cursor, read.filter, read.limit, read.padToken);
    };
    monitor.startGamepadLearn = [session] { return session->startGamepadLearn(); };
    monitor.stopGamepadLearn = [session](int64_t token) {
        return session->stopGamepadLearn(token);
    };
    // Lets the learn run notice that its connection is over: true once the view model is destroyed
    // or holds another repository.
    monitor.connectionChanged = [guard, repository] {
        return !guard || guard->_repository != repository;
    };

    auto learn =
        std::make_shared<CvLearn>(_deps.clock, settings, std::move(monitor), std::move(callbacks));
    std::optional<std::vector<CvAssignment>> result;
    std::exception_ptr failure;
    try {
        result = co_await learn->run();
    } catch (...) {
        // Held until the monitor has been resumed, so a failed learn does not leave it stopped.
        failure = std::current_exception();
    }
    // Resumed only if it was running before and is still the view model's monitor; one from an
    // earlier connection stays stopped.
    if (activityWasRunning && guard && _midiMonitor == activity) {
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
    std::shared_ptr<DeviceSession> session = _requireRepository()->session();
    const int64_t enabled = _snapshot ? _snapshot->config.midiInputs : 0;
    // The whole group is checked before anything is sent, so one invalid entry stops the placement
    // of all. An empty group passes the loop and goes to the session.
    for (const CvAssignment& assignment : assignments) {
        if (!usesOneEnabledInput(assignment, enabled)) {
            throw StateError(QStringLiteral("Choose one enabled MIDI input."));
        }
    }
    CvPlacementResult placed = co_await session->assignCvOutputs(output, std::move(assignments));
    co_return CvPlacementResult(std::move(placed));
}

} // namespace vesk
