// The CV assignment and CV stream operations of the device session: each queued around the
// operation bodies of the models.

#include "core/operations/cv_operations.h"
#include "core/device_session/device_session.h"
#include "core/device_session/session_commands.h"

namespace vesk {

namespace {

QCoro::Task<ConfigAndAssignments> configAndAssignmentsBody(std::shared_ptr<DeviceSession> session)
{
    ConfigSnapshot config = co_await session->_readConfig();
    std::optional<std::vector<CvAssignment>> assignments =
        co_await vesk::readCvAssignments(sessionCommands(session));
    co_return ConfigAndAssignments{config, assignments};
}

// The reply is checked as a stream record and then not needed.
QCoro::Task<void> releaseLeaseBody(std::shared_ptr<DeviceSession> session, int64_t lease)
{
    co_await session->sendCvStreamCommand(cvStreamReleaseRequest(lease));
}

// Reads the lease when none is given; the plain release then runs as its own queued
// operation, after the status read.
QCoro::Task<void> releaseBody(std::shared_ptr<DeviceSession> session, std::optional<int64_t> lease)
{
    if (!lease) {
        const std::optional<CvStreamStatus> status = co_await session->readCvStreamStatus();
        if (status) {
            lease = status->stream.lease;
        }
    }
    if (lease && *lease != 0) {
        co_await session->releaseCvLease(*lease);
    }
}

} // namespace

// --- CV assignments ---

QCoro::Task<std::optional<std::vector<CvAssignment>>> DeviceSession::_readCvAssignments()
{
    return vesk::readCvAssignments(sessionCommands(shared_from_this()));
}

QCoro::Task<std::optional<std::vector<CvAssignment>>> DeviceSession::readCvAssignments()
{
    auto self = shared_from_this();
    return runSerialized<std::optional<std::vector<CvAssignment>>>(
        [self] { return self->_readCvAssignments(); });
}

QCoro::Task<std::vector<CvAssignment>>
DeviceSession::writeCvAssignment(int64_t output, CvAssignment assignment,
                                 std::optional<CvAssignment> next)
{
    auto self = shared_from_this();
    return runSerialized<std::vector<CvAssignment>>([self, output, assignment, next] {
        return vesk::writeCvAssignment(sessionCommands(self), output, assignment, next);
    });
}

QCoro::Task<std::vector<CvAssignment>> DeviceSession::clearCvAssignments()
{
    auto self = shared_from_this();
    return runSerialized<std::vector<CvAssignment>>(
        [self] { return vesk::clearCvAssignments(sessionCommands(self)); });
}

QCoro::Task<CvPlacementResult> DeviceSession::assignCvOutputs(int64_t requestedOutput,
                                                              std::vector<CvAssignment> assignments)
{
    auto self = shared_from_this();
    return runSerialized<CvPlacementResult>([self, requestedOutput, assignments] {
        return vesk::assignCvOutputs(sessionCommands(self), requestedOutput, assignments);
    });
}

QCoro::Task<ConfigAndAssignments> DeviceSession::readConfigAndAssignments()
{
    auto self = shared_from_this();
    return runSerialized<ConfigAndAssignments>([self] { return configAndAssignmentsBody(self); });
}

// --- CV stream ---

QCoro::Task<CvStreamRecord> DeviceSession::sendCvStreamCommand(PayloadMap request)
{
    return vesk::sendCvStreamCommand(sessionCommands(shared_from_this()), std::move(request));
}

QCoro::Task<std::optional<CvStreamStatus>> DeviceSession::readCvStreamStatus()
{
    return requestIfSupported<CvStreamStatus>(commandNumber(Command::cvStream),
                                              &decodeCvStreamStatus, cvStreamStatusRequest());
}

QCoro::Task<CvStreamRecord> DeviceSession::leaseCvStream()
{
    auto self = shared_from_this();
    return runSerialized<CvStreamRecord>(
        [self] { return self->sendCvStreamCommand(cvStreamLeaseRequest()); });
}

QCoro::Task<CvStreamRecord>
DeviceSession::writeCvStreamSamples(int64_t lease, std::vector<std::vector<int64_t>> frames,
                                    int64_t startUs, int64_t intervalUs)
{
    auto self = shared_from_this();
    // Built before queueing: a bad frame list fails here with nothing queued or sent.
    const PayloadMap request = cvStreamSamplesRequest(lease, frames, startUs, intervalUs);
    Operation<CvStreamRecord> send = [self, request] { return self->sendCvStreamCommand(request); };
    co_return co_await runSerialized<CvStreamRecord>(std::move(send));
}

QCoro::Task<void> DeviceSession::releaseCvLease(int64_t lease)
{
    auto self = shared_from_this();
    Operation<void> release = [self, lease] { return releaseLeaseBody(self, lease); };
    co_await runSerialized<void>(std::move(release));
}

QCoro::Task<void> DeviceSession::releaseCvStream(std::optional<int64_t> lease)
{
    auto self = shared_from_this();
    bool failed = false;
    try {
        co_await releaseBody(self, lease);
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        co_return;
    }
    // The release's own failure is absorbed by the close; a failed close reaches the caller,
    // who can then tell the user to reconnect.
    co_await close();
}

} // namespace vesk
