// CV outputs: what the module's firmware supports, the assignments, and the learn that proposes
// them from a played gesture.

#include "connection/view_models/connection_view_model.h"

namespace vesk {

// The demo counts as supporting this whatever its snapshot says. Otherwise the firmware info
// decides, and without a connection the answer is false.
bool ConnectionViewModel::supportsCvClock() const
{
    return _demo || (connected() && snapshot()->info.supportsCvClock());
}

bool ConnectionViewModel::supportsPolyAftertouchVoices() const
{
    return _demo || (connected() && snapshot()->info.supportsPolyAftertouchVoices());
}

// False without a session, and false as long as the session has not established support.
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

// Wraps a CV write so that readers of the assignments are told to read again, whether it succeeds
// or fails. The result or the exception still reaches the caller. The guard covers a view model
// destroyed while the write was under way.
template <typename T> QCoro::Task<T> ConnectionViewModel::_announceCvWrite(QCoro::Task<T> write)
{
    QPointer<ConnectionViewModel> guard(this);
    const auto announce = [&guard] {
        if (guard) {
            emit guard->cvAssignmentsChanged();
        }
    };
    try {
        T written = co_await std::move(write);
        announce();
        co_return written;
    } catch (...) {
        // Even a failed write may have landed part-way.
        announce();
        throw;
    }
}

QCoro::Task<std::optional<std::vector<CvAssignment>>> ConnectionViewModel::getCvAssignments()
{
    // The local pointer keeps the session alive across the wait, even if the connection ends.
    std::shared_ptr<DeviceSession> session = _requireSession();
    std::optional<std::vector<CvAssignment>> assignments = co_await session->readCvAssignments();
    co_return std::optional<std::vector<CvAssignment>>(std::move(assignments));
}

// Both assignments are checked before anything is sent, so a bad next one also prevents the first
// from being written. An absent next is not checked.
QCoro::Task<std::vector<CvAssignment>>
ConnectionViewModel::setCvAssignment(int64_t output, CvAssignment assignment,
                                     std::optional<CvAssignment> next)
{
    std::shared_ptr<DeviceSession> session = _requireSession();
    // Without a connection no input counts as enabled.
    const int64_t enabled = connected() ? snapshot()->config.midiInputs : 0;
    if (!usesOneEnabledInput(assignment, enabled) ||
        (next && !usesOneEnabledInput(*next, enabled))) {
        throw StateError(QStringLiteral("Choose one enabled MIDI input."));
    }
    std::vector<CvAssignment> written = co_await _announceCvWrite(
        session->writeCvAssignment(output, std::move(assignment), std::move(next)));
    co_return std::vector<CvAssignment>(std::move(written));
}

QCoro::Task<std::vector<CvAssignment>> ConnectionViewModel::clearCvAssignments()
{
    std::shared_ptr<DeviceSession> session = _requireSession();
    std::vector<CvAssignment> cleared = co_await _announceCvWrite(session->clearCvAssignments());
    co_return std::vector<CvAssignment>(std::move(cleared));
}

// Takes the settings as they are when the learn starts; a later config change does not reach a
// learn already running. Without a connection it falls back to the BLE MIDI clock source and no
// inputs.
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

// Pauses the activity monitor, runs the learn against the session it started with, and restores
// the monitor before passing on the result or the failure.
QCoro::Task<std::optional<std::vector<CvAssignment>>>
ConnectionViewModel::learnCv(CvLearnCallbacks callbacks)
{
    QPointer<ConnectionViewModel> guard(this);
    const std::shared_ptr<DeviceSession> session = _requireSession();
    const std::shared_ptr<DeviceRepository> repository = this->repository();

    const std::shared_ptr<MidiMonitorViewModel> activity = midiMonitorModel();
    // Remembered so that a monitor the user had stopped is not started afterwards.
    const bool activityWasRunning = activity && activity->running();
    if (activityWasRunning) {
        activity->stop();
    }

    CvLearnMonitor monitor;
    // The callbacks own the session, so they stay valid if the connection is replaced during the
    // learn.
    monitor.readBatch = [session](CvLearnRead read) {
        return session->readMidiMonitor(read.cursor, read.filter, read.limit, read.padToken);
    };
    monitor.startGamepadLearn = [session] { return session->startGamepadLearn(); };
    monitor.stopGamepadLearn = [session](int64_t token) {
        return session->stopGamepadLearn(token);
    };
    // Compares repositories, not devices: reconnecting to the same module makes a new repository
    // and counts as a change. Holding the old one also prevents its address from being reused for
    // the new.
    monitor.connectionChanged = [guard, repository] {
        return !guard || guard->repository() != repository;
    };

    auto learn = std::make_shared<CvLearn>(_deps.clock, _learnSettings(), std::move(monitor),
                                           std::move(callbacks));
    std::optional<std::vector<CvAssignment>> result;
    // The failure is kept until the monitor has been restarted, and then rethrown.
    std::exception_ptr failure;
    try {
        result = co_await learn->run();
    } catch (...) {
        failure = std::current_exception();
    }
    // After a reconnect a different monitor is in place, and the old one must stay stopped.
    if (activityWasRunning && guard && midiMonitorModel() == activity) {
        activity->startActivity();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::optional<std::vector<CvAssignment>>(std::move(result));
}

// Checks the whole group before the write, so one assignment without exactly one enabled input
// rejects all of them with nothing changed. For example, in a group of three with a bad third, the
// first two are not written either.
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
    CvPlacementResult placed =
        co_await _announceCvWrite(session->assignCvOutputs(output, std::move(assignments)));
    co_return CvPlacementResult(std::move(placed));
}

} // namespace vesk
