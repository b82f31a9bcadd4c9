/*
 * Runs all stream traffic through one drain loop, so its requests don't overlap. start(), stop(),
 * setStrength() and the batch timer change state and call schedule(); drain() then resets, claims
 * the lease, zeroes the outputs or sends a batch, as the flags ask. An accepted batch updates the
 * estimate of the module's clock, queues hit notices and arms the timer for the next one. The
 * state can change during a co_await, so the flags are checked again before the next request.
 */
#include "apps/shaker/shaker_player.h"

#include "apps/stream/cv_stream_release.h"
#include "apps/stream/dispose_after_stop.h"
#include "apps/stream/module_time.h"
#include "apps/stream/stream_failure.h"
#include "core/protocol/protocol_exception.h"
#include "core/transport/control_transport.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vesk {

Q_LOGGING_CATEGORY(shakerLog, "Shaker")

namespace {

// A batch lasts 24 ms: three slots of 8 ms, each made of two 4 ms frames.
constexpr int64_t batchUs = 24'000;
constexpr int64_t frameIntervalUs = 4'000;
constexpr int64_t slotUs = 8'000;
constexpr int64_t firstBackoffUs = 4'000;
constexpr int64_t maxBackoffUs = 100'000;
constexpr int64_t statusRefreshUs = 2'000'000;
constexpr int64_t lateNoticeUs = -65'000;

std::vector<std::vector<int64_t>> zeroFrame()
{
    return {std::vector<int64_t>(8, 0)};
}

} // namespace

std::shared_ptr<ShakerPlayer> ShakerPlayer::create(std::shared_ptr<CvStreamSession> session,
                                                   HitCallback onHit,
                                                   std::shared_ptr<ShakerWeights> weights,
                                                   std::shared_ptr<Clock> clock,
                                                   std::unique_ptr<ShakerRandom> random)
{
    return std::make_shared<ShakerPlayer>(std::move(session), std::move(onHit), std::move(weights),
                                          std::move(clock), std::move(random));
}

ShakerPlayer::ShakerPlayer(std::shared_ptr<CvStreamSession> session, HitCallback onHit,
                           std::shared_ptr<ShakerWeights> weights, std::shared_ptr<Clock> clock,
                           std::unique_ptr<ShakerRandom> random)
    : _session(std::move(session)), _weights(std::move(weights)), _onHit(std::move(onHit)),
      _random(random ? std::move(random) : std::make_unique<SystemShakerRandom>()),
      _clock(std::move(clock)), _startedUs(_clock->nowMicros()), _batchTimer(_clock)
{
    _disconnect = connect(&_session->connectionEvents(), &ControlTransport::events, this,
                          [this] { onConnectionEvent(); });
}

ShakerPlayer::~ShakerPlayer()
{
    disconnect(_disconnect);
}

// Nothing sets _connected back to true, so after one event start() does nothing. A drain in
// progress sees the cleared flags once its current await returns.
void ShakerPlayer::onConnectionEvent()
{
    _connected = false;
    _running = false;
    _lease.reset();
    _strength = 0.0;
    cancelTimers();
}

bool ShakerPlayer::isActive() const
{
    return _running && !_resetPending && _connected && _strength > 0.0;
}

void ShakerPlayer::start()
{
    if (_disposed || !_connected || _running) {
        return;
    }
    _running = true;
    schedule();
}

// If a drain is already running, its completion is returned; its loop goes round again for
// _resetPending, so the caller also waits for the reset.
SharedCompletion<void> ShakerPlayer::stop()
{
    _running = false;
    _strength = 0.0;
    cancelTimers();
    _resetPending = true;
    return schedule();
}

void ShakerPlayer::setStrength(double x)
{
    if (!_running) {
        return;
    }
    const bool wasZero = _strength == 0.0;
    // std::clamp would pass NaN through, so it is caught first and counts as no shaking.
    _strength = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
    // Only a move to or from zero needs the drain; other changes are read by the next batch.
    if (wasZero != (_strength == 0.0)) {
        if (_strength == 0.0) {
            cancelTimers();
        }
        schedule();
    }
}

void ShakerPlayer::dispose()
{
    // Set before stop(), so the cancelTimers() inside it no longer calls _onHit.
    _disposed = true;
    // Cancels the subscription once the stop's drain is done.
    disconnectAfterStop(shared_from_this(), stop(), _disconnect, SharedCompletion<void>());
}

SharedCompletion<void> ShakerPlayer::schedule()
{
    _drainRequested = true;
    if (_draining) {
        return *_draining;
    }
    SharedCompletion<void> done;
    // Stored before runDrain(), which starts at once and may finish without suspending; stored
    // afterwards, it would mark a finished drain as running.
    _draining = done;
    runDrain(done);
    return done;
}

QCoro::Task<void> ShakerPlayer::runDrain(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    try {
        co_await drain();
    } catch (...) {
        qCDebug(shakerLog).noquote()
            << QStringLiteral("Drain failed: ") + errorText(std::current_exception());
    }
    // Cleared before complete(), so code resumed by it can start a fresh drain.
    _draining.reset();
    done.complete();
    if (_drainRequested) {
        schedule();
    }
}

QCoro::Task<void> ShakerPlayer::drain()
{
    auto self = shared_from_this();
    while (_drainRequested) {
        // Cleared before the work, so a request that comes in during an await earns another round.
        _drainRequested = false;
        if (!_connected) {
            break;
        }
        if (_resetPending) {
            _resetPending = false;
            co_await reset();
        }
        const auto playing = [this] { return _running && !_resetPending && _connected; };
        if (!playing()) {
            continue;
        }
        bool claimSent = false;
        std::exception_ptr failure;
        try {
            if (!_lease) {
                const std::optional<CvStreamStatus> status =
                    co_await _session->readCvStreamStatus();
                if (!playing()) {
                    continue;
                }
                // A lease other than 0 means the stream is taken, so play ends without a claim.
                if (!status || status->stream.lease != 0) {
                    _running = false;
                    continue;
                }
                claimSent = true;
                const CvStreamRecord granted = co_await _session->leaseCvStream();
                claimSent = false;
                // Stored before the playing() check, so that after a stop() during the claim
                // reset() finds a lease to release.
                if (_connected) {
                    _lease = granted.lease;
                }
                if (!playing()) {
                    continue;
                }
                // Besides clearing the outputs, this write brings the first clock record for
                // sendBatch().
                co_await zeroOutput(*_lease);
            }
            if (_lease && playing()) {
                if (_strength > 0.0 && !_batchTimer.isPending()) {
                    co_await sendBatch(*_lease);
                } else if (_strength == 0.0 && _outputDirty) {
                    co_await zeroOutput(*_lease);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Handled here because co_await can't stand in a catch handler. claimSent is still set
        // only when the claim itself threw; with a command code the claim counts as answered, so a
        // plain reset is enough.
        if (failure) {
            _running = false;
            _strength = 0.0;
            _batchTimer.cancel();
            if (!_connected || !claimSent || commandCode(failure)) {
                co_await reset();
            } else {
                // A claim without an answer may still have been granted.
                co_await releaseCvStreamLogged(_session, std::nullopt, QStringLiteral("Shaker"));
            }
        }
    }
}

QCoro::Task<void> ShakerPlayer::zeroOutput(int64_t lease)
{
    auto self = shared_from_this();
    const int64_t t0 = clockUs();
    const CvStreamRecord reply = co_await _session->writeCvStreamSamples(lease, zeroFrame());
    recordReply(reply, t0);
    _outputDirty = false;
    _nextBatchUs.reset();
    // With both at 1, the first slot of the next batch is sure to fire.
    _threshold = 1.0;
    _accumulator = 1.0;
    _backoffUs = firstBackoffUs;
}

QCoro::Task<void> ShakerPlayer::reset()
{
    auto self = shared_from_this();
    const std::optional<int64_t> lease = std::exchange(_lease, std::nullopt);
    cancelTimers();
    _stream.reset();
    _nextBatchUs.reset();
    _threshold = 1.0;
    _accumulator = 1.0;
    _heldLeadUs = 0;
    _penaltyUs = 0;
    _backoffUs = firstBackoffUs;
    const bool dirty = std::exchange(_outputDirty, false);
    if (!_connected || !lease) {
        co_return;
    }
    if (dirty) {
        try {
            co_await _session->writeCvStreamSamples(*lease, zeroFrame());
        } catch (...) {
            // The release below drops the outputs anyway.
        }
    }
    if (_connected) {
        co_await releaseCvStreamLogged(_session, lease, QStringLiteral("Shaker"));
    }
}

void ShakerPlayer::cancelTimers()
{
    _batchTimer.cancel();
    // Lets a batch still in flight see that its notices are no longer wanted.
    ++_generation;
    _gateTimers.clear();
    if (!_disposed && _onHit) {
        _onHit(0);
    }
}

// Takes the module's clock reading as made halfway through the round trip. With t0 at 1,000 and
// now at 9,000 it is pinned to 5,000, and the lead is 8,000 + 3,500 = 11,500 µs; a 2,000 µs trip
// would give 5,500 and is raised to 6,000.
void ShakerPlayer::recordReply(const CvStreamRecord& reply, int64_t t0)
{
    const int64_t now = clockUs();
    _stream = reply;
    _replyLocalUs = (t0 + now) / 2;
    _rttLeadUs = std::clamp<int64_t>(now - t0 + 3'500, 6'000, 160'000);
}

// Gives the device time at which a batch sent now should start; _stream must hold a record. A
// reading of 1,000,000 pinned to 5,000, with now at 9,000, a lead of 11,500 and no penalty, gives
// 1,015,500.
int64_t ShakerPlayer::deviceTarget(int64_t now) const
{
    return wrap32(now + _stream->deviceUs - _replyLocalUs + std::max(_rttLeadUs, _heldLeadUs) +
                  _penaltyUs);
}

void ShakerPlayer::armBatchTimer(int64_t delayUs)
{
    std::weak_ptr<ShakerPlayer> weak = weak_from_this();
    _batchTimer.start(delayUs, [weak] {
        if (auto self = weak.lock()) {
            self->schedule();
        }
    });
}

// Commits the accumulator and threshold that sendBatch() kept in locals, so a refused batch leaves
// them as they were. Device times are wrapped, hence the signed difference; a start already past
// gives a delay of 0.
void ShakerPlayer::afterBatch(int64_t b, double accumulator, double threshold)
{
    _accumulator = accumulator;
    _threshold = threshold;
    _nextBatchUs = wrap32(b + batchUs);
    if (isActive()) {
        armBatchTimer(std::max<int64_t>(0, toSigned32(*_nextBatchUs - deviceTarget(clockUs()))));
    }
}

QCoro::Task<void> ShakerPlayer::sendBatch(int64_t lease)
{
    auto self = shared_from_this();
    int64_t now = clockUs();
    if (!_stream || now - _replyLocalUs > statusRefreshUs) {
        const std::optional<CvStreamStatus> status = co_await _session->readCvStreamStatus();
        if (!_running || _resetPending || !_connected || !(_strength > 0.0)) {
            co_return;
        }
        if (!status || status->stream.lease != lease) {
            // The lease is gone; nothing is released.
            _running = false;
            _lease.reset();
            cancelTimers();
            co_return;
        }
        recordReply(status->stream, now);
        now = clockUs();
    }
    int64_t b = deviceTarget(now);
    // Positive while the previous batch still has time to run; starting then would overlap it.
    const int64_t c = _nextBatchUs ? toSigned32(*_nextBatchUs - b) : 0;
    // A batch needs six free frames. Dropping the record makes the next try read the status
    // afresh.
    if (_stream->freeFrames <= 5) {
        _stream.reset();
        armBatchTimer(std::max<int64_t>(c, 4'000));
        co_return;
    }
    if (c > 0) {
        armBatchTimer(c);
        co_return;
    }
    if (b == 0) {
        b = 1;
    }
    const int64_t g = roundToInteger(2500.0 + 2500.0 * _strength).value_or(2500);
    double accumulator = _accumulator;
    double threshold = _threshold;
    std::vector<std::vector<int64_t>> frames(6, std::vector<int64_t>(8, 0));
    uint32_t slotWord = 0;
    // Strength 1 adds 0.64 per slot. From 1.0, slot 0 fires and leaves 0.64; slot 1 reaches 1.28
    // and, if the new threshold is 1.0, fires and leaves 0.28; slot 2 then stops at 0.92.
    // Thresholds drawn from 0.85 up to 1.15 keep the spacing uneven.
    for (int j = 0; j < 3; ++j) {
        accumulator += (8.0 + 72.0 * _strength) * 0.008;
        if (accumulator >= threshold) {
            const int mask = _weights->pick(*_random);
            // Only the first of the slot's two frames is raised, so a gate falls after 4 ms and
            // the next slot can open it again.
            for (int o = 0; o < 8; ++o) {
                if ((mask & (1 << o)) != 0) {
                    frames[static_cast<size_t>(2 * j)][static_cast<size_t>(o)] = g;
                }
            }
            // One byte per slot, lowest first: masks 3, 0 and 129 pack to 0x810003.
            slotWord |= static_cast<uint32_t>(mask & 0xFF) << (8 * j);
            accumulator -= threshold;
            threshold = _random->nextDouble() * 0.3 + 0.85;
        }
    }
    if (slotWord == 0) {
        afterBatch(b, accumulator, threshold);
        co_return;
    }
    // Set before the write, as a write that throws may still have reached the outputs.
    _outputDirty = true;
    const uint64_t generation = _generation;
    const int64_t t0 = now;
    std::optional<CvStreamRecord> reply;
    int refusal = 0;
    try {
        reply =
            co_await _session->writeCvStreamSamples(lease, std::move(frames), b, frameIntervalUs);
    } catch (const CommandException& e) {
        // Codes 1, 3 and 4 lead to a retry; other codes go up to drain(), which ends play.
        if (e.code() != 1 && e.code() != 3 && e.code() != 4) {
            throw;
        }
        refusal = e.code();
    }
    if (reply) {
        recordReply(*reply, t0);
        if (_generation == generation) {
            scheduleGateNotices(b, slotWord);
        }
        // The lead rises at once when the link slows but falls by at most 1 ms per accepted batch.
        _heldLeadUs = std::max(_rttLeadUs, _heldLeadUs - 1'000);
        _penaltyUs = std::max<int64_t>(0, _penaltyUs - 500);
        _backoffUs = firstBackoffUs;
        afterBatch(b, accumulator, threshold);
        co_return;
    }
    // Code 1 in a row pushes the start later by 16, 32, 64, 128 and then 200 ms; accepted batches
    // take back 0.5 ms each.
    if (refusal == 1) {
        _penaltyUs = std::min<int64_t>(std::max<int64_t>(2 * _penaltyUs, 16'000), 200'000);
    }
    if (_backoffUs == firstBackoffUs) {
        qCDebug(shakerLog).noquote() << QStringLiteral("Timed Gate batch rejected (%1); "
                                                       "refreshing queue state")
                                            .arg(refusal);
    }
    _stream.reset();
    // Retries wait 4, 8, 16, 32, 64 and then 100 ms until a write succeeds.
    if (isActive()) {
        armBatchTimer(_backoffUs);
        _backoffUs = std::min(2 * _backoffUs, maxBackoffUs);
    }
}

// With b at 1,015,500 and the module now at 1,004,000, the three slots are reported after 11,500,
// 19,500 and 27,500 µs. A hit up to 65 ms late is reported at once; a later one is dropped.
void ShakerPlayer::scheduleGateNotices(int64_t b, uint32_t slotWord)
{
    if (!isActive()) {
        return;
    }
    const int64_t deviceNow = _stream->deviceUs + clockUs() - _replyLocalUs;
    for (int j = 0; j < 3; ++j) {
        const int mask = static_cast<int>((slotWord >> (8 * j)) & 0xFF);
        if (mask == 0) {
            continue;
        }
        const int64_t delay = toSigned32(b + slotUs * j - deviceNow);
        if (delay < lateNoticeUs) {
            continue;
        }
        const uint64_t id = _nextGateTimer++;
        auto timer = std::make_unique<OneShotTimer>(_clock);
        std::weak_ptr<ShakerPlayer> weak = weak_from_this();
        timer->start(std::max<int64_t>(delay, 0), [weak, id, mask] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // The clock owns this callback, so the fired timer can go at once.
            self->_gateTimers.erase(id);
            if (self->_onHit) {
                self->_onHit(mask);
            }
        });
        _gateTimers.emplace(id, std::move(timer));
    }
}

} // namespace vesk
