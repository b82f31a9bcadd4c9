/*
 * Plays the shared pattern as gate frames written ahead of time on the module's clock. start()
 * launches one coroutine, whose loop polls the status, waits for a usable sync, takes the CV
 * lease, plans the next steps and writes them. Loop holds the clock estimate, grid and lease of
 * that run, and the playhead reader shares it. _loopDone marks a run that has not ended yet, and
 * stop() waits on it. Messages returned and errors thrown by the loop meet in
 * runEuclideanPlayback(), which releases the lease and reports the final state.
 */
#include "apps/euclidean/euclidean_player.h"

#include "apps/stream/module_time.h"
#include "apps/stream/stream_failure.h"
#include "core/protocol/protocol_exception.h"
#include "core/transport/control_transport.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int64_t idleWaitMs = 12;
constexpr int64_t streamingPollUs = 160'000;
// Steps of 2 to 4 ms are still played, although the 2 ms gate floor then spaces the frames of
// a write wider than the step, so such a write drifts off the grid until the next pull.
constexpr int64_t minStepUs = 2'000;
constexpr size_t outputs = euclideanTrackCount;

QString waitingForSyncText()
{
    return QStringLiteral("Waiting for Sync…");
}

QString leaseEndedText()
{
    return QStringLiteral("CV Out lease ended. Press Play to retry.");
}

QString waitingForTransportText()
{
    return QStringLiteral("Waiting for Sync transport…");
}

QString tooFastText()
{
    return QStringLiteral("Sync is too fast for Gate output.");
}

QString unavailableText()
{
    return QStringLiteral("CV Out is unavailable on this module.");
}

QString lateText()
{
    return QStringLiteral("CV frames arrived late. Try USB Control.");
}

QString stoppedText()
{
    return QStringLiteral("Playback stopped. Check the Control connection and try again.");
}

QString patternSizeText()
{
    return QStringLiteral("The pattern needs eight tracks");
}

QString failedLogPrefix()
{
    return QStringLiteral("Euclidean playback failed: ");
}

} // namespace

// Step length in sync ticks, multiplied by the tick period: at 10 000 µs per tick the default
// gives steps of 120 000 µs, source 3 gives 20 000 and source 4 gives 5 000.
double euclideanTicksPerStep(int64_t source)
{
    switch (source) {
    case 3:
        return 2.0;
    case 4:
        return 0.5;
    default:
        return 12.0;
    }
}

namespace euclidean {

// The starting estimates of 30 000 µs each add up to 90 000, which the floor raises to 190 000.
int64_t lookaheadUs(int64_t roundTripUs, int64_t latencyUs)
{
    return std::clamp<int64_t>(roundTripUs + latencyUs + 30'000, 190'000, 1'300'000);
}

// How far ahead of now a write may reach: a lookahead of 190 000 and a latency of 30 000 give 230
// 000 µs.
int64_t horizonUs(int64_t lookaheadUs, int64_t latencyUs)
{
    return std::clamp<int64_t>(std::max<int64_t>(lookaheadUs + latencyUs + 10'000, 180'000), 0,
                               1'800'000);
}

// Half a step is on and half is off, so a step of 120 000 µs has a gate of 60 000.
int64_t gateUs(double stepUs)
{
    return std::clamp<int64_t>(syncTimingInteger(stepUs / 2.0), 2'000, 1'200'000);
}

// Steps longer than 1.2 s are written one at a time. Otherwise each step takes two frames, on and
// off, and must start within the room: a gate of 60 000 and a room of 130 000 µs allow two steps.
// The caller makes sure of two free frames and a room that is not negative.
int64_t stepsPerWrite(double stepUs, int64_t gateUs, int64_t freeFrames, int64_t roomUs)
{
    if (stepUs / 2.0 > 600'000.0) {
        return 1;
    }
    return std::min(std::min<int64_t>(freeFrames / 2, maxStepsPerWrite), roomUs / (2 * gateUs) + 1);
}

// Maps global step g to the track's own ring and, after an edit, moves `start` so that the rhythm
// goes on from where it was. At g = 30 with start 0, a change from 16 to 12 steps gives 30 mod 16
// = 14, then 14 mod 12 = 2; the start becomes 28, so g = 31 is local step 3.
int64_t localStep(int64_t g, EuclideanTrackStart& start, const EuclideanTrack& current)
{
    const int64_t rel = g - start.start;
    if (current == start.track) {
        return rel;
    }
    const int64_t local = floorMod(floorMod(rel, start.track.steps), current.steps);
    start = EuclideanTrackStart{g - local, current};
    return local;
}

} // namespace euclidean

// The values of one run of the loop; the playhead reader shares them between loop steps.
struct EuclideanPlayer::Loop {
    explicit Loop(std::shared_ptr<Clock> c) : clock(std::move(c)), startedUs(clock->nowMicros()) {}

    std::shared_ptr<Clock> clock;
    int64_t startedUs;
    // Module time minus stopwatch time, the middle of the two bounds below.
    int64_t offset = 0;
    std::optional<int64_t> offsetLow;
    std::optional<int64_t> offsetHigh;
    int64_t lastObservation = 0;
    int64_t freeFrames = 0;
    // Estimates used until measured times are smoothed in.
    int64_t roundTrip = 30'000;
    int64_t latency = 30'000;
    int64_t writeLatency = 8'000;
    // In stopwatch time; 0 makes the next pass poll at once.
    int64_t nextPoll = 0;
    std::optional<int64_t> lease;
    // Stays set when a lease request gets no answer, so that the end of the run still tries to
    // release a lease that may have been granted.
    bool leaseRequestInFlight = false;
    std::optional<CvStreamStatus> lastStatus;

    // The grid, rebuilt from scratch by resetGrid().
    std::deque<EuclideanCycle> queue;
    std::optional<EuclideanCycle> current;
    std::optional<std::vector<EuclideanTrackStart>> trackStarts;
    std::optional<double> lastPlayheadStep;
    std::optional<EuclideanGridAnchor> gridAnchor;
    // Steps counted from the grid anchor, skipped ones included; the number of the next step to
    // plan.
    int64_t stepCounter = 0;
    std::optional<int64_t> lastStepTime;
    std::optional<int64_t> scheduledUntil;
    int64_t lateRetries = 0;
    // Start time of a write refused as late; the next attempt must start after it.
    std::optional<int64_t> retryAfter;

    int64_t stopwatch() const { return clock->nowMicros() - startedUs; }
    int64_t nowDev() const { return stopwatch() + offset; }

    // Narrows the offset bounds with an answer whose request was sent at t0; the round trip.
    int64_t observe(const CvStreamRecord& record, int64_t t0)
    {
        // The module stamped its answer between t0 and a, which bounds the offset from both sides.
        // Sent at 1 000, answered at 5 000 and stamped 103 000, it lies between 98 000 and 102
        // 000, so 100 000 is taken. Measuring the difference from the old offset carries the
        // estimate on when the 32-bit stamp wraps.
        const int64_t a = stopwatch();
        const int64_t high = offset + toSigned32(record.deviceUs - t0 - offset);
        const int64_t low = high + t0 - a;
        // Old bounds loosen by 1 µs for each 2 ms since the last answer, to allow for drift
        // between the clocks; after one second that is 501 µs.
        const int64_t allowance = (a - lastObservation) / 2'000 + 1;
        const int64_t lowCandidate = offsetLow ? std::max(low, *offsetLow - allowance) : low;
        const int64_t highCandidate = offsetHigh ? std::min(high, *offsetHigh + allowance) : high;
        // Bounds that no longer overlap mean that the old estimate does not fit this answer, so
        // the answer alone counts.
        if (highCandidate >= lowCandidate) {
            offsetLow = lowCandidate;
            offsetHigh = highCandidate;
        } else {
            offsetLow = low;
            offsetHigh = high;
        }
        offset = *offsetLow + (*offsetHigh - *offsetLow) / 2;
        lastObservation = a;
        freeFrames = record.freeFrames;
        return a - t0;
    }

    void observeWrite(const CvStreamRecord& record, int64_t t0)
    {
        // observe() must run first: it sets the lower bound that the next line reads.
        latency = smoothedUs(latency, observe(record, t0));
        // Time from sending to the module's stamp, judged with the lowest offset and so at its
        // longest, plus 8 ms of margin. In the example in observe(), 103 000 - 1 000 - 98 000 = 4
        // 000 gives 12 000 µs.
        const int64_t arrival = toSigned32(record.deviceUs - t0 - *offsetLow) + 8'000;
        writeLatency = std::clamp<int64_t>(smoothedUs(writeLatency, arrival), 8'000, 650'000);
    }

    // The clock offset, latencies and lease are kept, since they do not depend on the grid.
    void resetGrid()
    {
        queue.clear();
        current.reset();
        trackStarts.reset();
        lastPlayheadStep.reset();
        gridAnchor.reset();
        stepCounter = 0;
        lastStepTime.reset();
        scheduledUntil.reset();
        lateRetries = 0;
        retryAfter.reset();
    }

    std::optional<EuclideanPlayhead> readPlayhead()
    {
        const int64_t now = nowDev();
        // Reading also consumes: cycles whose start has passed leave the queue, and the latest of
        // them becomes the current one.
        while (!queue.empty() && queue.front().at <= now) {
            current = std::move(queue.front());
            queue.pop_front();
        }
        if (!current) {
            return std::nullopt;
        }
        // The real distance to the next step is used when it is queued, because sync corrections
        // make it differ from the nominal duration.
        const bool nextFollows = !queue.empty() && queue.front().step == current->step + 1;
        const double span =
            static_cast<double>(nextFollows ? queue.front().at - current->at : current->duration);
        const int64_t elapsed = std::max<int64_t>(now - current->at, 0);
        const double fraction = span > 0 ? static_cast<double>(elapsed) / span : 0.0;
        // Kept below the next whole step until that step begins: 55 000 µs into a span of 110 000
        // µs at step 5 gives 5.5.
        double step = static_cast<double>(current->step) + std::clamp(fraction, 0.0, 0.999);
        // A corrected clock offset can move time back; the playhead then stands still instead of
        // jumping back.
        if (lastPlayheadStep) {
            step = std::max(*lastPlayheadStep, step);
        }
        lastPlayheadStep = step;
        return EuclideanPlayhead{current->cycles, elapsed, step};
    }
};

std::shared_ptr<EuclideanPlayer> EuclideanPlayer::create(std::shared_ptr<CvStreamSession> session,
                                                         std::shared_ptr<EuclideanPattern> pattern,
                                                         std::shared_ptr<Clock> clock)
{
    return std::make_shared<EuclideanPlayer>(std::move(session), std::move(pattern),
                                             std::move(clock));
}

EuclideanPlayer::EuclideanPlayer(std::shared_ptr<CvStreamSession> session,
                                 std::shared_ptr<EuclideanPattern> pattern,
                                 std::shared_ptr<Clock> clock)
    : _session(std::move(session)), _pattern(std::move(pattern)), _clock(std::move(clock))
{
    _disconnectSubscription = connect(&_session->connectionEvents(), &ControlTransport::events,
                                      this, [this] { onConnectionEvent(); });
}

EuclideanPlayer::~EuclideanPlayer()
{
    disconnect(_disconnectSubscription);
}

void EuclideanPlayer::setState(EuclideanPlayback state, std::optional<QString> message)
{
    // Listeners hear about real changes only, and about none after dispose().
    if (state == _state && message == _message) {
        return;
    }
    _state = state;
    _message = std::move(message);
    if (!_disposed) {
        emit changed();
    }
}

void EuclideanPlayer::onConnectionEvent()
{
    // start() and the release at the end of a run check this mark. The reader goes too, so the
    // playhead disappears at once.
    _connected = false;
    _playheadReader = nullptr;
    if (!_disposed) {
        emit changed();
    }
}

void EuclideanPlayer::start()
{
    // A run that is still stopping also holds _loopDone, so a start during that time is ignored.
    if (_loopDone || !_connected || _disposed) {
        return;
    }
    _armed = true;
    setState(EuclideanPlayback::waiting, waitingForSyncText());
    SharedCompletion<void> done;
    // Stored before the coroutine is called, because it runs at once up to its first suspension
    // and clears _loopDone when it ends.
    _loopDone = done;
    runEuclideanPlayback(done);
}

// Does not wait: the loop notices at its next check and then cleans up. Without a run the state is
// left as it is.
void EuclideanPlayer::requestStop()
{
    _armed = false;
    if (_loopDone) {
        _playheadReader = nullptr;
        setState(EuclideanPlayback::stopping, QStringLiteral("Stopping…"));
    }
}

QCoro::Task<void> EuclideanPlayer::stop()
{
    auto self = shared_from_this();
    requestStop();
    if (_loopDone) {
        // A copy, because the run clears _loopDone before it completes the waiters.
        const SharedCompletion<void> done = *_loopDone;
        co_await done;
    }
}

void EuclideanPlayer::dispose()
{
    // Set first, so that the state change in requestStop() emits no signal.
    _disposed = true;
    requestStop();
    disconnect(_disconnectSubscription);
}

std::optional<EuclideanPlayhead> EuclideanPlayer::readPlayhead()
{
    if (!_playheadReader) {
        return std::nullopt;
    }
    return _playheadReader();
}

void EuclideanPlayer::resetGrid(Loop& loop)
{
    loop.resetGrid();
    _playheadReader = nullptr;
}

QCoro::Task<void> EuclideanPlayer::release(std::shared_ptr<Loop> loop)
{
    auto self = shared_from_this();
    // If the release throws, the lease stays recorded and the end of the run can try again. After
    // a success the status is polled at once.
    if (loop->lease) {
        co_await _session->releaseCvLease(*loop->lease);
        loop->lease.reset();
        loop->nextPoll = 0;
    }
}

QCoro::Task<void> EuclideanPlayer::runEuclideanPlayback(SharedCompletion<void> done)
{
    // Keeps the player alive until the loop ends, so that dispose() need not wait.
    auto self = shared_from_this();
    auto loop = std::make_shared<Loop>(_clock);
    std::optional<QString> message;
    std::exception_ptr failure;
    try {
        message = co_await playSteps(loop);
    } catch (...) {
        // Kept for later, since a co_await is not allowed inside a catch handler and the cleanup
        // needs one.
        failure = std::current_exception();
    }
    if (failure) {
        // A command code means that the module answered, so a pending lease request was refused
        // and leaves nothing to release.
        const std::optional<int> code = commandCode(failure);
        if (code) {
            loop->leaseRequestInFlight = false;
        }
        // An error that comes up while the run is already ending is not shown.
        if (!running()) {
            message.reset();
        } else {
            qDebug().noquote() << failedLogPrefix() + errorText(failure);
            message = code == 4   ? cvOutBusyText()
                      : code == 6 ? unavailableText()
                      : code == 1 ? lateText()
                                  : stoppedText();
        }
    }

    resetGrid(*loop);
    _playheadReader = nullptr;
    if (_connected && (loop->lease || loop->leaseRequestInFlight)) {
        const bool releaseFailed = co_await releaseCvStreamAtEnd(_session, loop->lease);
        if (releaseFailed && _connected) {
            message = cvOutReleaseFailedText(QStringLiteral("Reconnect Control."));
        }
    }
    // The run is cleared before the state is announced, so a listener may call start() from the
    // signal. The waiters in stop() are completed last and find the player stopped.
    _armed = false;
    _loopDone.reset();
    setState(EuclideanPlayback::stopped, std::move(message));
    done.complete();
}

// Returns the message to show when playback ends by itself, none after a stop, and throws on a
// failed command.
QCoro::Task<std::optional<QString>> EuclideanPlayer::playSteps(std::shared_ptr<Loop> loop)
{
    auto self = shared_from_this();
    while (true) {
        // 1.
        if (!running()) {
            co_return std::nullopt;
        }

        // 2. Status poll, unless the queue runs low and the poll is not long overdue: then the
        // queue is topped up first.
        if (loop->stopwatch() >= loop->nextPoll) {
            // The first pass has no status yet and so always polls, which is why lastStatus can be
            // read below. With round trip and latency at 30 000 µs, the queue is low once 80 000
            // µs or less are scheduled.
            const bool topUpFirst = loop->lastStatus && loop->scheduledUntil &&
                                    loop->freeFrames >= 2 &&
                                    *loop->scheduledUntil - loop->nowDev() <=
                                        loop->roundTrip + loop->latency + 20'000 &&
                                    loop->stopwatch() - loop->nextPoll < 120'000;
            if (!topUpFirst) {
                const int64_t t0 = loop->stopwatch();
                const std::optional<CvStreamStatus> status =
                    co_await _session->readCvStreamStatus();
                if (!running()) {
                    co_return std::nullopt;
                }
                if (!status) {
                    co_return cvStreamUnsupportedText();
                }
                // The lease is no longer ours, so it is forgotten and the end of the run does not
                // try to release it.
                if (loop->lease && status->stream.lease != *loop->lease) {
                    loop->lease.reset();
                    co_return leaseEndedText();
                }
                loop->roundTrip = smoothedUs(loop->roundTrip, loop->observe(status->stream, t0));
                loop->nextPoll =
                    loop->stopwatch() +
                    (loop->scheduledUntil
                         ? streamingPollUs
                         : std::min(statusPollIntervalUs(loop->roundTrip), streamingPollUs));
                // The old anchor is void after a restart. Storing the new status first keeps the
                // next pass from seeing the same restart again.
                if (loop->lastStatus && syncRestarted(*status, *loop->lastStatus, true)) {
                    co_await release(loop);
                    resetGrid(*loop);
                    loop->lastStatus = status;
                    continue;
                }
                loop->lastStatus = status;
            }
        }

        // 3.
        if (!running()) {
            co_return std::nullopt;
        }

        // 4. Sync check.
        const CvStreamStatus s = *loop->lastStatus;
        const double ticksPerStep = euclideanTicksPerStep(s.source);
        const double stepUs = static_cast<double>(s.periodUs) * ticksPerStep;
        // Negative once the tick has passed: -30 000 for a tick 30 ms ago.
        const int64_t sinceTick = toSigned32(s.tickUs - loop->nowDev());
        const bool waitingForTransport = !s.playing && s.source != 3;
        // A tick is too old after max(pulses + 1, 3) periods, but not before 120 ms. With a period
        // of 50 000 µs and 5 pulses the limit is 300 000 µs.
        const bool stale =
            s.source != 4 &&
            toSigned32(s.stream.deviceUs - s.tickUs) >
                std::max<int64_t>(s.periodUs * std::max<int64_t>(s.pulses + 1, 3), 120'000);
        std::optional<QString> waitText;
        // The first matching reason is shown. Ruling out a period of 0 or less here also protects
        // the divisions by the period and the step length below.
        if (waitingForTransport) {
            waitText = waitingForTransportText();
        } else if (s.periodUs <= 0 || stale) {
            waitText = waitingForSyncText();
        } else if (stepUs < minStepUs) {
            waitText = tooFastText();
        }
        if (waitText) {
            co_await release(loop);
            resetGrid(*loop);
            // A stop may have come during the release; "waiting" must not overwrite "stopping".
            if (!running()) {
                co_return std::nullopt;
            }
            setState(EuclideanPlayback::waiting, waitText);
            co_await _clock->sleep(idleWaitMs);
            continue;
        }

        // 5. Lease; one frame applied at once drops whatever an earlier client left queued.
        if (!loop->lease) {
            // With no lease of our own, a nonzero one belongs to another client.
            if (s.stream.lease != 0) {
                co_return cvOutBusyText();
            }
            loop->leaseRequestInFlight = true;
            int64_t t0 = loop->stopwatch();
            const CvStreamRecord leased = co_await _session->leaseCvStream();
            loop->lease = leased.lease;
            loop->leaseRequestInFlight = false;
            loop->observeWrite(leased, t0);
            if (!running()) {
                co_return std::nullopt;
            }
            t0 = loop->stopwatch();
            // Named first: g++ 12 cannot keep an initializer list across a co_await.
            std::vector<std::vector<int64_t>> silence{std::vector<int64_t>(outputs, 0)};
            const CvStreamRecord cleared =
                co_await _session->writeCvStreamSamples(*loop->lease, std::move(silence));
            loop->observeWrite(cleared, t0);
            // Steps are planned from a fresh status, as the lease and the clearing write took
            // time.
            loop->nextPoll = 0;
            continue;
        }

        const int64_t nowDev = loop->nowDev();
        const double now = static_cast<double>(nowDev);

        // 6. Lead time.
        const int64_t lookahead = euclidean::lookaheadUs(loop->roundTrip, loop->latency);
        const std::optional<CvSyncPosition> startAnchor = syncPosition(s);
        // The first step without a known start position gets the longer lead; later ones need just
        // the time a write takes to arrive.
        const int64_t lead = !loop->lastStepTime && !startAnchor
                                 ? std::max(lookahead, loop->writeLatency)
                                 : loop->writeLatency;
        const int64_t earliest = std::max(nowDev + lead, loop->retryAfter.value_or(nowDev) + 1);

        // 7. Grid anchor.
        const double period = static_cast<double>(s.periodUs);
        // Without a start position, the grid begins at the first step boundary that can still be
        // reached. With 12 ticks per step, tick 100.3 gives boundary 9, tick 108; with 0.5 it
        // gives boundary 201, tick 100 and fraction 0.5.
        if (!loop->gridAnchor) {
            if (startAnchor) {
                loop->gridAnchor = EuclideanGridAnchor{startAnchor->offset, startAnchor->tick};
            } else {
                const double tickAt = static_cast<double>(s.tick) +
                                      static_cast<double>(earliest - nowDev - sinceTick) / period;
                const double k = std::ceil(tickAt / ticksPerStep);
                loop->gridAnchor =
                    EuclideanGridAnchor{floorMod(k * ticksPerStep, 1.0),
                                        syncTimingInteger(std::floor(k * ticksPerStep))};
            }
        }
        const EuclideanGridAnchor anchor = *loop->gridAnchor;

        // 8. Next step time, pulled towards the sync grid by at most an eighth of a step.
        const double ideal =
            now + static_cast<double>(sinceTick) +
            (static_cast<double>(toSigned32(anchor.tick - s.tick)) + anchor.fraction) * period +
            static_cast<double>(loop->stepCounter) * stepUs;
        // Later steps follow the last written one, so jitter in the clock estimate does not reach
        // the outputs directly.
        const double planned =
            loop->lastStepTime ? static_cast<double>(*loop->lastStepTime) + stepUs : ideal;
        // With a step of 120 000 µs, an ideal time 10 000 later moves the step by 3 500; the limit
        // is 15 000.
        double next = planned + std::clamp((ideal - planned) * 0.35, -stepUs / 8, stepUs / 8);
        if (loop->scheduledUntil) {
            // Leaves 1 ms after the last gate, so that two writes cannot overlap.
            next = std::max(next, static_cast<double>(*loop->scheduledUntil + 1'000));
        }

        // 9. Steps whose time has passed are skipped, keeping the rhythm on its anchor.
        const int64_t skip = std::max<int64_t>(
            syncTimingInteger(std::ceil(((static_cast<double>(earliest) - 0.5) - next) / stepUs)),
            0);
        // With next at 100 000, earliest at 350 000 and a step of 120 000 µs, three steps are
        // skipped and the write starts at 460 000. The half microsecond accepts a time that rounds
        // up to the earliest one.
        const int64_t first = syncTimingInteger(next + static_cast<double>(skip) * stepUs);

        // 10. Room.
        const int64_t horizon = euclidean::horizonUs(lookahead, loop->latency);
        // Either the queue reaches far enough already or there is no room for an on and off pair.
        if (first > nowDev + horizon || loop->freeFrames < 2) {
            co_await _clock->sleep(idleWaitMs);
            continue;
        }

        // 11. Sizes.
        const int64_t gate = euclidean::gateUs(stepUs);
        const int64_t count =
            euclidean::stepsPerWrite(stepUs, gate, loop->freeFrames, nowDev + horizon - first);

        // 12. Track starts.
        if (_pattern->tracks.size() < outputs) {
            throw StateError(patternSizeText());
        }
        if (!loop->trackStarts) {
            std::vector<EuclideanTrackStart> starts;
            for (size_t o = 0; o < outputs; ++o) {
                starts.push_back(EuclideanTrackStart{0, _pattern->tracks[o]});
            }
            loop->trackStarts = std::move(starts);
        }

        // 13. Steps; cycles already queued keep their own track starts.
        std::vector<EuclideanTrackStart> starts = *loop->trackStarts;
        std::vector<std::vector<int64_t>> frames;
        std::vector<EuclideanCycle> cycles;
        const int64_t duration = syncTimingInteger(stepUs);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t g = skip + loop->stepCounter + i;
            std::vector<int64_t> gates(outputs, 0);
            for (size_t o = 0; o < outputs; ++o) {
                // Reads the live pattern, so an edit takes effect with the next write. localStep()
                // has updated starts[o], whose track is therefore the edited one.
                const int64_t local = euclidean::localStep(g, starts[o], _pattern->tracks[o]);
                gates[o] = isHit(starts[o].track, local) ? euclidean::gateMillivolts : 0;
            }
            frames.push_back(std::move(gates));
            // The off half of the step, which closes the gates and lets two hits in a row sound as
            // two.
            frames.emplace_back(outputs, 0);
            // Frames are one gate apart, so steps within a write lie two gates apart.
            cycles.push_back(EuclideanCycle{first + i * 2 * gate, starts, duration, g});
        }

        // 14. Write. A full queue polls at once and retries; a late refusal is retried twice.
        const int64_t t0 = loop->stopwatch();
        std::optional<CvStreamRecord> written;
        std::exception_ptr refusal;
        int refusalCode = 0;
        try {
            written =
                co_await _session->writeCvStreamSamples(*loop->lease, frames, wrap32(first), gate);
        } catch (const CommandException& e) {
            // Other refusals end the run.
            if (e.code() != 1 && e.code() != 4) {
                throw;
            }
            refusal = std::current_exception();
            refusalCode = e.code();
        }
        if (refusalCode == 4) {
            // Zero free frames also rule out the top-up before polling, so the next pass is sure
            // to read the status.
            loop->freeFrames = 0;
            loop->nextPoll = 0;
            continue;
        }
        if (refusalCode == 1) {
            ++loop->lateRetries;
            // Counts refusals in a row; the third one is thrown on and ends the run with the late
            // message.
            if (loop->lateRetries > 2) {
                std::rethrow_exception(refusal);
            }
            // Moves the next attempt past the refused step, and the raised latency widens the
            // lookahead and horizon.
            loop->retryAfter = first;
            loop->latency = std::max(loop->latency, loop->stopwatch() - t0);
            continue;
        }
        loop->observeWrite(*written, t0);
        loop->lateRetries = 0;
        loop->retryAfter.reset();

        // 15. After a write.
        loop->stepCounter = skip + loop->stepCounter + count;
        loop->lastStepTime = first + (count - 1) * 2 * gate;
        loop->scheduledUntil = *loop->lastStepTime + gate;
        // Track edits are committed once the write has succeeded; a refused write works them out
        // again from the old starts.
        loop->trackStarts = std::move(starts);
        // Drops cycles already due, so the queue does not keep growing when nobody reads the
        // playhead.
        loop->readPlayhead();
        for (auto& cycle : cycles) {
            loop->queue.push_back(std::move(cycle));
        }
        // After a stop during the write, the playhead must stay gone and the state must stay
        // "stopping".
        if (running()) {
            _playheadReader = [loop] { return loop->readPlayhead(); };
            setState(EuclideanPlayback::playing, std::nullopt);
        }
    }
}

} // namespace vesk
