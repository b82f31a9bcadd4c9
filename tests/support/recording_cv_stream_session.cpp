/*
 * Forwards CV stream calls to an inner session and keeps a log of them beside the results.
 * Operations are counted before the inner call is awaited, so failed ones count too. Errors are
 * sorted into refusals and other failures and then rethrown, so the caller sees what the inner
 * session threw. Two running values, one for start times and one for answers, turn 32-bit module
 * times into times that keep growing past the wrap.
 */
#include "support/recording_cv_stream_session.h"

#include "core/protocol/protocol_exception.h"

namespace vesk::test {

RecordingCvStreamSession::RecordingCvStreamSession(std::shared_ptr<CvStreamSession> inner,
                                                   int64_t moduleStartUs)
    : _inner(std::move(inner)), _lastModuleUs(moduleStartUs), _lastAnsweredUs(moduleStartUs)
{}

void RecordingCvStreamSession::noteFailure(std::exception_ptr error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr; nothing leaves this
    // function.
    try {
        std::rethrow_exception(error);
    } catch (const CommandException& e) {
        ++_refusals[e.code()];
    } catch (...) {
        ++_failures;
    }
}

QCoro::Task<std::optional<CvStreamStatus>> RecordingCvStreamSession::readCvStreamStatus()
{
    // Keeps the recorder alive while the call is suspended, even if the caller drops its last
    // reference.
    auto self = shared_from_this();
    ++_statusReads;
    std::exception_ptr error;
    std::optional<CvStreamStatus> status;
    try {
        status = co_await _inner->readCvStreamStatus();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        noteFailure(error);
        std::rethrow_exception(error);
    }
    co_return status;
}

QCoro::Task<CvStreamRecord> RecordingCvStreamSession::leaseCvStream()
{
    auto self = shared_from_this();
    ++_leases;
    std::exception_ptr error;
    CvStreamRecord record;
    try {
        record = co_await _inner->leaseCvStream();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        noteFailure(error);
        std::rethrow_exception(error);
    }
    co_return record;
}

QCoro::Task<CvStreamRecord> RecordingCvStreamSession::writeCvStreamSamples(
    int64_t lease, std::vector<std::vector<int64_t>> frames, int64_t startUs, int64_t intervalUs)
{
    auto self = shared_from_this();
    RecordedWrite write;
    write.startUs = startUs;
    write.intervalUs = intervalUs;
    // A copy, because the frames themselves are moved into the inner call below.
    write.frames = frames;
    // A start and interval of 0 mean "at once": moduleUs stays 0 and the time line does not move.
    if (startUs != 0 || intervalUs != 0) {
        // With the last time at 4294967000 and a start sent as 704, the difference across the wrap
        // is 1000, giving 4294968000. The line moves before the answer is known, so a refused
        // write moves it too.
        write.moduleUs = _lastModuleUs + moduleTimeDifference(startUs, _lastModuleUs);
        _lastModuleUs = write.moduleUs;
    }
    _writes.push_back(write);
    // An index and not a reference: another write may be appended during the await and move the
    // vector's storage.
    const size_t index = _writes.size() - 1;
    std::exception_ptr error;
    CvStreamRecord record;
    try {
        record =
            co_await _inner->writeCvStreamSamples(lease, std::move(frames), startUs, intervalUs);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        noteFailure(error);
        // A failure that is not a module refusal leaves both refusedWith and answeredUs at 0.
        try {
            std::rethrow_exception(error);
        } catch (const CommandException& e) {
            _writes[index].refusedWith = e.code();
        } catch (...) {
        }
        std::rethrow_exception(error);
    }
    // Answers have their own running time, since queued start times lie ahead of the module's
    // present time.
    _lastAnsweredUs += moduleTimeDifference(record.deviceUs, _lastAnsweredUs);
    _writes[index].answeredUs = _lastAnsweredUs;
    co_return record;
}

QCoro::Task<void> RecordingCvStreamSession::releaseCvLease(int64_t lease)
{
    auto self = shared_from_this();
    ++_releases;
    std::exception_ptr error;
    try {
        co_await _inner->releaseCvLease(lease);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        noteFailure(error);
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> RecordingCvStreamSession::releaseCvStream(std::optional<int64_t> lease)
{
    auto self = shared_from_this();
    // Shares its counter with releaseCvLease(); a lease release that the inner session makes on
    // itself does not pass through here and is not counted.
    ++_releases;
    co_await _inner->releaseCvStream(lease);
}

} // namespace vesk::test
