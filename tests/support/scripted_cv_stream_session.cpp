/*
 * Plays the part of a module with a CV stream, on virtual time, so that tests can choose its
 * refusals, failures and connection losses. A request is logged, travels for half the round trip,
 * acts on the module state, and travels back before its caller learns the result. The lease, the
 * queue of due times and the list of played frames are the shared state; taking the lease away
 * empties the queue and drops frames not yet due. Methods that can suspend hold a shared pointer
 * to the session, so it must be owned by one.
 */
#include "support/scripted_cv_stream_session.h"

#include "core/protocol/protocol_exception.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace vesk::test {

namespace {

// Keeps the low 32 bits, as the module's clock does: 4294968000 becomes 704, and -1 becomes
// 4294967295.
int64_t wrapped(int64_t x)
{
    return static_cast<int64_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
}

// C++ division rounds towards zero, but ticks before the origin need rounding down: -1 / 500000
// gives 0, while this gives -1.
int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Carries only the connection events of the scripted session.
class EventSource final : public ControlTransport {
public:
    TransportKind kind() const override { return TransportKind::mock; }
    QCoro::Task<void> open() override { co_return; }
    QCoro::Task<QByteArray> request(QByteArray) override
    {
        throw StateError(QStringLiteral("no requests on the event source"));
        // Never reached, but it makes the function a coroutine, so the error comes out of the task
        // when awaited and not out of the call.
        co_return {};
    }
    QCoro::Task<void> close() override { co_return; }
};

StateError connectionLost()
{
    return StateError(QStringLiteral("Connection lost. Please reconnect"));
}

StateError connectionChanged()
{
    return StateError(QStringLiteral("Connection changed. Please reconnect"));
}

} // namespace

std::shared_ptr<ScriptedCvStreamSession>
ScriptedCvStreamSession::create(std::shared_ptr<ManualClock> clock, int64_t moduleStartUs)
{
    return std::make_shared<ScriptedCvStreamSession>(std::move(clock), moduleStartUs);
}

ScriptedCvStreamSession::ScriptedCvStreamSession(std::shared_ptr<ManualClock> clock,
                                                 int64_t moduleStartUs)
    : _clock(std::move(clock)), _moduleStartUs(moduleStartUs), _clockStartUs(_clock->nowMicros()),
      _events(std::make_shared<EventSource>())
{}

void ScriptedCvStreamSession::refuse(CvRequestKind kind, int code, int times)
{
    // Entries for one kind are used up in the order they were added, each for `times` requests.
    _script[kind].push_back(Failure{code, nullptr, times});
}

void ScriptedCvStreamSession::fail(CvRequestKind kind, std::exception_ptr error, int times)
{
    _script[kind].push_back(Failure{std::nullopt, std::move(error), times});
}

void ScriptedCvStreamSession::setForeignLease(bool held)
{
    // While the foreign lease is held, a lease request gets refusal 4 and a write under an earlier
    // lease gets refusal 3.
    _moduleLease = held ? foreignLease : 0;
    _queue.clear();
    dropPlayed();
}

void ScriptedCvStreamSession::dropLease()
{
    _moduleLease = 0;
    _queue.clear();
    dropPlayed();
}

void ScriptedCvStreamSession::emitConnectionEvent()
{
    // Cleared before the signal, so a handler that asks about the connection already finds it
    // gone.
    _connected = false;
    emit _events->events();
}

std::vector<CvRequestRecord> ScriptedCvStreamSession::requestsOf(CvRequestKind kind) const
{
    std::vector<CvRequestRecord> out;
    std::copy_if(_log.begin(), _log.end(), std::back_inserter(out),
                 [kind](const CvRequestRecord& r) { return r.kind == kind; });
    return out;
}

void ScriptedCvStreamSession::dropPlayed()
{
    const int64_t now = moduleNowUs();
    // Frames enter _played when they are queued, with their future times. Removing those later
    // than now leaves just the ones that came due before the queue was cut off.
    std::erase_if(_played, [now](const CvPlayedFrame& f) { return f.moduleUs > now; });
}

CvStreamRecord ScriptedCvStreamSession::recordNow()
{
    const int64_t now = moduleNowUs();
    // Frames due at or before now have left the queue and free their places. The search needs
    // ascending times, which queueFrames() ensures by refusing a start that is not after the last
    // queued one.
    _queue.erase(_queue.begin(), std::upper_bound(_queue.begin(), _queue.end(), now));
    return CvStreamRecord{wrapped(now), queueCapacity - static_cast<int64_t>(_queue.size()),
                          _moduleLease};
}

CvStreamStatus ScriptedCvStreamSession::statusNow()
{
    const int64_t now = moduleNowUs();
    // A freeze stops the ticks at that moment, while the stream record still carries the running
    // module time.
    const int64_t tickClock = sync.frozenAtUs ? std::min(now, *sync.frozenAtUs) : now;
    // With an origin of 1000000, a period of 500000 and a clock of 2300000 the tick is 2, and
    // tickUs below is 2000000. Without a period the tick stays 0 and tickUs is the origin.
    const int64_t ticks =
        sync.periodUs > 0 ? floorDiv(tickClock - sync.originUs, sync.periodUs) : 0;
    CvStreamStatus s;
    s.stream = recordNow();
    s.source = sync.source;
    s.ratio = sync.ratio;
    s.syncEpoch = sync.syncEpoch;
    s.tickUs = wrapped(sync.originUs + ticks * sync.periodUs);
    s.periodUs = sync.periodUs;
    // Reduced to 32 bits and read as signed, so tick 2147483648 is reported as -2147483648.
    s.tick = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ticks)));
    s.pulses = sync.pulses;
    s.playing = sync.playing;
    s.transport = sync.transport;
    s.transportRevision = sync.transportRevision;
    s.transportUs = wrapped(sync.transportUs);
    s.outputMask = _moduleLease != 0 ? cvStreamAllOutputs : 0;
    return s;
}

// The outbound half of a request; returns its index in the log. Without a connection at the start
// it fails at once, with no time passing. A connection lost on the way gives a different error,
// after the first leg.
QCoro::Task<size_t> ScriptedCvStreamSession::begin(CvRequestKind kind)
{
    auto self = shared_from_this();
    CvRequestRecord record;
    record.kind = kind;
    record.sentUs = _clock->nowMicros();
    if (!isConnected()) {
        record.answeredUs = record.sentUs;
        record.failed = true;
        _log.push_back(std::move(record));
        throw connectionLost();
    }
    // Remembers that a request was sent before an earlier one had been answered.
    if (_inFlight > 0) {
        _overlapped = true;
    }
    ++_inFlight;
    _log.push_back(std::move(record));
    const size_t index = _log.size() - 1;
    co_await _clock->sleep(roundTripMs / 2);
    _log[index].moduleUs = moduleNowUs();
    if (!isConnected()) {
        --_inFlight;
        _log[index].answeredUs = _clock->nowMicros();
        _log[index].failed = true;
        throw connectionChanged();
    }
    // Runs when the request arrives and before the module acts on it, so a test can still change
    // the lease, the script or the connection for this very request. The log entry holds no lease
    // or frames yet.
    if (onRequest) {
        onRequest(kind);
    }
    co_return index;
}

// Always throws, so the checks that call it need no return after it.
void ScriptedCvStreamSession::refused(size_t index, int code)
{
    _log[index].refusedWith = code;
    throw CommandException(code);
}

void ScriptedCvStreamSession::applyScript(size_t index)
{
    auto& pending = _script[_log[index].kind];
    if (pending.empty()) {
        return;
    }
    Failure& next = pending.front();
    // Copied first, because pop_front() destroys the entry. An entry with `times` of 2 fails two
    // requests and is removed by the second.
    const Failure failure = next;
    if (--next.times <= 0) {
        pending.pop_front();
    }
    if (failure.code) {
        refused(index, *failure.code);
    }
    std::rethrow_exception(failure.error);
}

QCoro::Task<void> ScriptedCvStreamSession::answer(size_t index)
{
    auto self = shared_from_this();
    // The rest of the round trip, so that both legs add up to roundTripMs whatever the halving
    // rounds off.
    co_await _clock->sleep(roundTripMs - roundTripMs / 2);
    --_inFlight;
    _log[index].answeredUs = _clock->nowMicros();
    if (!isConnected()) {
        _log[index].failed = true;
        throw connectionChanged();
    }
}

// The common path of the single requests: begin(), the script, the module's own step given as a
// member pointer, then answer(). A scripted failure replaces the module's step, so the module
// state stays as it was.
template <typename T>
QCoro::Task<T> ScriptedCvStreamSession::request(CvRequestRecord what,
                                                T (ScriptedCvStreamSession::*module)(size_t index))
{
    auto self = shared_from_this();
    const size_t index = co_await begin(what.kind);
    // The reference is used only up to the next await; later the entry is found by index, as other
    // requests may have been logged by then.
    CvRequestRecord& logged = _log[index];
    logged.lease = what.lease;
    logged.frames = std::move(what.frames);
    logged.startUs = what.startUs;
    logged.intervalUs = what.intervalUs;
    std::conditional_t<std::is_void_v<T>, std::monostate, T> result{};
    // The error is held until the answer has travelled back, so a refusal takes as long as a
    // success. If the connection goes during that leg, answer() throws and its error is the one
    // the caller sees.
    std::exception_ptr error;
    try {
        applyScript(index);
        if constexpr (std::is_void_v<T>) {
            (this->*module)(index);
        } else {
            result = (this->*module)(index);
        }
    } catch (...) {
        error = std::current_exception();
    }
    _log[index].failed = error != nullptr;
    co_await answer(index);
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return result;
    }
}

std::optional<CvStreamStatus> ScriptedCvStreamSession::statusReply(size_t)
{
    if (!cvStreamSupported) {
        return std::nullopt;
    }
    return statusNow();
}

CvStreamRecord ScriptedCvStreamSession::grantLease(size_t index)
{
    if (!cvStreamSupported) {
        refused(index, 2);
    }
    if (_moduleLease != 0) {
        refused(index, 4);
    }
    // Each grant has a new number, so writes under an earlier lease are refused even after the
    // same player leases again.
    _moduleLease = ++_leaseCounter;
    _queue.clear();
    return recordNow();
}

CvStreamRecord ScriptedCvStreamSession::queueFrames(size_t index)
{
    if (!cvStreamSupported) {
        refused(index, 2);
    }
    const CvRequestRecord& write = _log[index];
    const int64_t now = moduleNowUs();
    // Called for its side effect: frames already played must leave the queue before the room and
    // order checks below.
    recordNow();
    if (_moduleLease == 0 || write.lease != _moduleLease) {
        refused(index, 3);
    }
    const auto count = static_cast<int64_t>(write.frames.size());
    if (count > 1 && write.intervalUs == 0) {
        refused(index, 1);
    }
    // A single frame with neither start nor interval plays now: it replaces all that was waiting
    // and takes no place in the queue.
    if (count == 1 && write.startUs == 0 && write.intervalUs == 0) {
        _queue.clear();
        dropPlayed();
        _played.push_back(CvPlayedFrame{now, write.frames.front()});
        return recordNow();
    }
    // The start must lie ahead of now and the last frame at most 2 s ahead. Seven frames 250000 µs
    // apart starting 400000 ahead end at 1900000 and pass; starting 600000 ahead they end at
    // 2100000 and get refusal 1. The minimum spacing of 1000 µs does not apply to a single frame.
    const int64_t delta = moduleTimeDifference(write.startUs, wrapped(now));
    const bool timingOk = delta > 0 && (count == 1 || write.intervalUs >= 1000) &&
                          write.intervalUs <= 2'000'000 &&
                          delta + (count - 1) * write.intervalUs <= 2'000'000;
    if (!timingOk) {
        refused(index, 1);
    }
    if (static_cast<int64_t>(_queue.size()) + count > queueCapacity) {
        refused(index, 4);
    }
    // Starting exactly at the last queued time is refused too, which keeps the queue strictly
    // ascending between writes.
    if (!_queue.empty() && _queue.back() >= now + delta) {
        refused(index, 3);
    }
    for (int64_t i = 0; i < count; ++i) {
        // Due times are kept unwrapped, so comparing them with now stays right after the 32-bit
        // clock wraps.
        const int64_t at = now + delta + i * write.intervalUs;
        _queue.push_back(at);
        _played.push_back(CvPlayedFrame{at, write.frames[static_cast<size_t>(i)]});
    }
    return recordNow();
}

void ScriptedCvStreamSession::releaseHeld(size_t index)
{
    const int64_t lease = _log[index].lease;
    // Checked before anything changes, so a release with an old lease leaves the present holder's
    // queue alone.
    if (_moduleLease == 0 || lease != _moduleLease) {
        refused(index, 3);
    }
    _moduleLease = 0;
    _queue.clear();
    dropPlayed();
}

QCoro::Task<std::optional<CvStreamStatus>> ScriptedCvStreamSession::readCvStreamStatus()
{
    // A plain function that hands on the task of request(), which takes the record by value and so
    // keeps it after this returns.
    return request(CvRequestRecord{.kind = CvRequestKind::status},
                   &ScriptedCvStreamSession::statusReply);
}

QCoro::Task<CvStreamRecord> ScriptedCvStreamSession::leaseCvStream()
{
    return request(CvRequestRecord{.kind = CvRequestKind::lease},
                   &ScriptedCvStreamSession::grantLease);
}

QCoro::Task<CvStreamRecord> ScriptedCvStreamSession::writeCvStreamSamples(
    int64_t lease, std::vector<std::vector<int64_t>> frames, int64_t startUs, int64_t intervalUs)
{
    // Refused before anything is sent, as the session does.
    cvStreamSampleText(frames);
    if (frames.size() > 7) {
        // The request would not fit the payload limit.
        throw ProtocolException(QStringLiteral("cbor"));
    }
    // Named first: g++ 12 destroys a temporary of a co_await expression too early.
    CvRequestRecord write{.kind = CvRequestKind::write,
                          .lease = lease,
                          .frames = std::move(frames),
                          .startUs = startUs,
                          .intervalUs = intervalUs};
    co_return co_await request(std::move(write), &ScriptedCvStreamSession::queueFrames);
}

QCoro::Task<void> ScriptedCvStreamSession::releaseCvLease(int64_t lease)
{
    return request(CvRequestRecord{.kind = CvRequestKind::release, .lease = lease},
                   &ScriptedCvStreamSession::releaseHeld);
}

QCoro::Task<void> ScriptedCvStreamSession::releaseCvStream(std::optional<int64_t> lease)
{
    auto self = shared_from_this();
    ++_absorbingReleases;
    bool failed = false;
    try {
        // Without a given lease, the one the module reports is released, whoever holds it. No
        // stream support or a lease of 0 leaves nothing to release, and the session stays open.
        if (!lease) {
            const auto status = co_await readCvStreamStatus();
            if (status) {
                lease = status->stream.lease;
            }
        }
        if (lease && *lease != 0) {
            co_await releaseCvLease(*lease);
        }
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        co_return;
    }
    // A release that failed for any reason closes the session instead. The first error is not
    // passed on; the caller sees an error only when closing fails as well.
    _closed = true;
    if (closeFails) {
        throw StateError(QStringLiteral("Transport close failed"));
    }
}

} // namespace vesk::test
