/*
 * Fills the module's frame queue from one coroutine per run. begin() starts runSketchPlayback,
 * which awaits playLoop and afterwards reports a failure, gives the lease back and completes the
 * shared wait. Each pass of playLoop polls the Sync status, checks transport and clock, claims the
 * stream if needed, then computes and uploads one batch; the functions in the sketch namespace
 * supply its timing. Loop holds what one run remembers between passes, and the playhead reader
 * looks into it. Stopping only lowers a flag, so the loop tests looping() again after its waits.
 */
#include "apps/sketch/sketch_player.h"

#include "apps/stream/module_time.h"
#include "apps/stream/stream_failure.h"
#include "core/protocol/protocol_exception.h"
#include "core/transport/control_transport.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

constexpr int64_t idlePollUs = 320'000;
// As a last-poll time this lies one idle interval before the stopwatch's zero, so that interval
// counts as over even when local() is 0.
constexpr int64_t forcedPollUs = -320'000;
// Assumed upload time until one is measured. With 7 frames it gives a 25,000 µs interval, and a
// lead of 140,000 µs outside the short Sync start.
constexpr int64_t startLatencyUs = 40'000;

QString readingSync()
{
    return QStringLiteral("reading Sync");
}

QString releasingCvOut()
{
    return QStringLiteral("releasing CV Out");
}

QString clearingQueue()
{
    return QStringLiteral("clearing queued CV frames");
}

QString openingStream()
{
    return QStringLiteral("opening CV Stream");
}

// Also a marker: runSketchPlayback compares loop->activity with this text to tell a late upload
// from another code 1 failure.
QString sendingFrames()
{
    return QStringLiteral("sending CV frames");
}

QString leaseLostText()
{
    return QStringLiteral("CV Stream lease lost.");
}

QString busyText()
{
    return QStringLiteral("CV Stream is busy. Try playing again.");
}

QString lateText()
{
    return QStringLiteral("CV frames reached the module too late. Try USB Control.");
}

// std::clamp needs lo ≤ hi; a crossed range gives its lower end.
int64_t clampTo(int64_t x, int64_t lo, int64_t hi)
{
    return std::max(lo, std::min(x, hi));
}

} // namespace

namespace sketch {

int64_t ticksPerBeat(int64_t source)
{
    return source == 3 || source == 4 ? 1 : 24;
}

double beatsAt(const CvStreamStatus& status, const SketchAnchor& anchor, int64_t t)
{
    if (status.periodUs <= 0) {
        return 0.0;
    }
    // Both differences go through toSigned32, so a wrapped counter still yields a short signed
    // distance. Status tick 100, anchor tick 76, fraction 0, period 20,000 and t 10,000 µs after
    // tickUs give 24.5 ticks, about 1.02 beats at 24 per beat.
    const double ticks =
        static_cast<double>(toSigned32(status.tick - anchor.tick)) +
        static_cast<double>(toSigned32(t - status.tickUs)) / static_cast<double>(status.periodUs) -
        anchor.fraction;
    // Times before the anchor hold at beat 0.
    return std::max(ticks, 0.0) / static_cast<double>(ticksPerBeat(status.source));
}

bool syncClockRunning(const CvStreamStatus& status)
{
    // The tick's age is taken at the moment of the reading. It may reach three periods, but at
    // least 250 ms: a 20 ms period allows 250 ms, a 500 ms period 1.5 s.
    return status.periodUs >= 1 &&
           (status.source == 4 || toSigned32(status.stream.deviceUs - status.tickUs) <
                                      std::max<int64_t>(3 * status.periodUs, 250'000));
}

int64_t pollIntervalUs(bool followingSync, int64_t latencyUs)
{
    return followingSync ? statusPollIntervalUs(latencyUs) : idlePollUs;
}

int64_t intervalUs(int64_t uploadLatencyUs, int64_t framesPerUpload)
{
    const int64_t n = std::max<int64_t>(framesPerUpload, 1);
    // A batch spans about two upload times, so the next one can arrive before it runs out: 200,000
    // µs and 7 frames give 57,142 µs. The upper bound keeps first and last frame within 700 ms,
    // and a single interval within 450 ms.
    return clampTo(2 * uploadLatencyUs / n, 25'000,
                   std::min<int64_t>(700'000 / std::max<int64_t>(n - 1, 1), 450'000));
}

int64_t maxLeadUs(int64_t intervalUs, int64_t framesPerUpload)
{
    // The first frame may start only so late that the last one is at most 1.9 s ahead: 7 frames at
    // 25,000 µs leave 1,750,000 µs.
    return 1'900'000 - intervalUs * (framesPerUpload - 1);
}

int64_t leadUs(int64_t uploadLatencyUs, int64_t maxLeadUs, bool followingSyncWithNothingQueued)
{
    const int64_t u = uploadLatencyUs;
    // With nothing queued there is no playing curve to protect, so following Sync starts with a
    // shorter lead: an upload time of 40,000 µs gives 80,000 µs here and 140,000 µs below.
    if (followingSyncWithNothingQueued) {
        return clampTo(2 * u, 12'000, maxLeadUs - 40'000);
    }
    return clampTo(u + std::max<int64_t>(u / 3, 80'000), 140'000, maxLeadUs - 40'000);
}

int64_t aheadUs(std::optional<int64_t> nextFrameUs, int64_t nowUs)
{
    // Negative once the planned time has passed.
    return nextFrameUs ? toSigned32(*nextFrameUs - nowUs) : 0;
}

bool queueReachesFarEnough(int64_t aheadUs, int64_t leadUs, int64_t uploadLatencyUs,
                           int64_t maxLeadUs)
{
    // At an upload time of 40,000 µs and a lead of 140,000 µs the 420 ms floor decides. A slow
    // link raises the threshold, but never past maxLeadUs, beyond which a batch must not start.
    return aheadUs > std::min(maxLeadUs, std::max<int64_t>(leadUs + uploadLatencyUs / 2, 420'000));
}

int64_t batchStartUs(std::optional<int64_t> nextFrameUs, int64_t aheadUs, int64_t nowUs,
                     int64_t leadUs, int64_t uploadLatencyUs)
{
    // Continue the queue without a gap only if the upload should arrive at least 30 ms before it
    // runs dry. At 40,000 µs upload time that needs more than 70,000 µs ahead.
    if (nextFrameUs && aheadUs > uploadLatencyUs + 30'000) {
        return *nextFrameUs;
    }
    // Too late to join on, so the batch skips forward. The curve stays in time because each frame
    // is sampled for its own time.
    return nowUs + std::max(leadUs, aheadUs);
}

SketchAnchor followSyncAnchor(const CvStreamStatus& status)
{
    if (const auto start = syncPosition(status)) {
        return SketchAnchor{start->offset, start->tick};
    }
    const int64_t perBeat = ticksPerBeat(status.source);
    // Beats fall on ticks 1, 25, 49 and so on at 24 per beat: tick 30 goes back by floorMod(29,
    // 24) = 5 to tick 25.
    return SketchAnchor{0.0, status.tick - floorMod(status.tick - 1, perBeat)};
}

SketchPlayStart playStart(int64_t batchStartUs, int64_t nowUs, const CvStreamStatus& status)
{
    const int64_t perBeat = ticksPerBeat(status.source);
    // Needs a period above 0, which playLoop's clock check ensures before calling.
    const double x = static_cast<double>(toSigned32(batchStartUs - status.tickUs)) /
                     static_cast<double>(status.periodUs);
    // |x| stays below 2^31 for any period of 1 µs or more.
    const auto c = static_cast<int64_t>(std::ceil(x));
    // c is the first whole tick at or after the batch start, k the further ticks to a beat. For
    // status tick 30 and x = 6.5, c is 7 (tick 37) and k is 12, so the start lands on tick 49.
    const int64_t k = floorMod(1 - status.tick - c, perBeat);
    return SketchPlayStart{status.periodUs * (c + k) + toSigned32(status.tickUs - nowUs),
                           status.tick + c + k};
}

int64_t framesAfterLateAnswer(int64_t framesPerUpload, int64_t elapsedUs)
{
    if (elapsedUs <= 550'000) {
        return framesPerUpload;
    }
    // Shrinks the batch to what would have taken about 450 ms: 7 frames in 900,000 µs become 3. It
    // never falls below one frame.
    return std::max<int64_t>(1, std::min(framesPerUpload, framesPerUpload * 450'000 / elapsedUs));
}

} // namespace sketch

// The values one run of the loop keeps across its iterations.
struct SketchPlayer::Loop {
    Loop(std::shared_ptr<Clock> c, int64_t patternRevision)
        : clock(std::move(c)), startedUs(clock->nowMicros()), revision(patternRevision)
    {}

    std::shared_ptr<Clock> clock;
    // Zero of the run's own stopwatch; local() counts from here.
    int64_t startedUs;

    // Clock mapping: a module reading and the local midpoint of its request.
    int64_t mappedDeviceUs = 0;
    int64_t mappedLocalUs = 0;

    // Set while this run holds the stream; if it is still set at the end, runSketchPlayback
    // releases it.
    std::optional<int64_t> lease;
    // True from sending the claim until its answer. A failure in between that carries no module
    // code may hide a granted lease, so it is released at the end.
    bool leaseUncertain = false;
    QString activity = readingSync();
    // Set when Sync restarted, so that step 4 discards frames computed for the old position.
    bool restart = false;
    // An upload was accepted since the queue was last cleared or the lease released.
    bool queued = false;
    // Module time at which the next batch should continue; empty means the timing starts afresh.
    std::optional<int64_t> nextFrameUs;
    int64_t revision;
    // Smoothed time of frame uploads, which sets interval and lead. latencyUs below is the round
    // trip of status polls and only sets the poll rate.
    int64_t uploadLatencyUs = startLatencyUs;
    int64_t lateRetries = 0;
    int64_t framesPerUpload = sketch::maxFramesPerUpload;
    int64_t lastPollUs = forcedPollUs;
    int64_t latencyUs = 0;

    // For the playhead.
    std::optional<CvStreamStatus> status;
    std::optional<SketchAnchor> anchor;
    std::optional<int64_t> firstFrameUs;
    std::optional<int64_t> lastFrameUs;
    bool started = false;

    int64_t local() const { return clock->nowMicros() - startedUs; }
    // Moves the stopwatch by the last mapping: device 5,000,000 at local 100,000 makes local
    // 130,000 read 5,030,000. The sum isn't wrapped to 32 bits, hence toSigned32 in comparisons
    // and wrap32 before an upload.
    int64_t deviceNow() const { return local() + mappedDeviceUs - mappedLocalUs; }

    // Stores the reading against the midpoint of its request; the round trip.
    int64_t observe(const CvStreamRecord& record, int64_t t0)
    {
        // The midpoint assumes request and answer took equally long, so t0 must be read right
        // before the request. Sent at 100 and answered at 140 maps the reading to 120 and returns
        // 40.
        const int64_t now = local();
        mappedDeviceUs = record.deviceUs;
        mappedLocalUs = (t0 + now) / 2;
        return now - t0;
    }

    void clearFrames()
    {
        firstFrameUs.reset();
        lastFrameUs.reset();
        started = false;
    }

    double playhead(int64_t loopBeats)
    {
        if (!status || !anchor || !firstFrameUs || !lastFrameUs) {
            return 0.0;
        }
        int64_t t = deviceNow();
        // Latched, because the signed difference to the first frame turns negative again after
        // 2^31 µs, about 36 minutes, and a new mapping can also step back slightly.
        if (!started) {
            if (toSigned32(t - *firstFrameUs) < 0) {
                return 0.0;
            }
            started = true;
        }
        // Hold at the last uploaded frame when uploads fall behind.
        if (toSigned32(t - *lastFrameUs) > 0) {
            t = *lastFrameUs;
        }
        return floorMod(sketch::beatsAt(*status, *anchor, t) / static_cast<double>(loopBeats), 1.0);
    }
};

std::shared_ptr<SketchPlayer> SketchPlayer::create(std::shared_ptr<CvStreamSession> session,
                                                   std::shared_ptr<SketchPattern> pattern,
                                                   std::shared_ptr<Clock> clock)
{
    return std::make_shared<SketchPlayer>(std::move(session), std::move(pattern), std::move(clock));
}

SketchPlayer::SketchPlayer(std::shared_ptr<CvStreamSession> session,
                           std::shared_ptr<SketchPattern> pattern, std::shared_ptr<Clock> clock)
    : _session(std::move(session)), _pattern(std::move(pattern)), _clock(std::move(clock))
{
    _disconnect = connect(&_session->connectionEvents(), &ControlTransport::events, this,
                          [this] { onConnectionEvent(); });
}

SketchPlayer::~SketchPlayer()
{
    disconnect(_disconnect);
}

void SketchPlayer::notify()
{
    if (!_disposed) {
        emit changed();
    }
}

void SketchPlayer::setState(SketchPlayback state)
{
    if (state == _state) {
        return;
    }
    _state = state;
    notify();
}

void SketchPlayer::setPlayhead(std::function<double()> reader)
{
    const bool had = static_cast<bool>(_playhead);
    _playhead = std::move(reader);
    // Only gaining or losing the reader is signalled. Each accepted upload swaps it silently, so a
    // view must read playhead() itself to follow the movement.
    if (had != static_cast<bool>(_playhead)) {
        notify();
    }
}

std::optional<double> SketchPlayer::playhead() const
{
    if (!_playhead) {
        return std::nullopt;
    }
    return _playhead();
}

void SketchPlayer::onConnectionEvent()
{
    // Nothing in this class sets this back to true, so begin() and setFollowSync() do nothing from
    // here on. A loop still running ends at its next looping() check.
    _available = false;
    _running = false;
    _followSync = false;
    _playhead = nullptr;
    _state = SketchPlayback::stopped;
    notify();
}

void SketchPlayer::begin()
{
    if (!_available || _disposed || _loopDone) {
        return;
    }
    _error.reset();
    _running = true;
    _state = SketchPlayback::starting;
    notify();
    // Stored before the call, because the coroutine runs at once up to its first suspension. While
    // it is set, begin() refuses a second loop.
    SharedCompletion<void> done;
    _loopDone = done;
    runSketchPlayback(done);
}

void SketchPlayer::play()
{
    // While following, the Sync transport decides when to play.
    if (!_followSync) {
        begin();
    }
}

void SketchPlayer::setFollowSync(bool on)
{
    if (!_available || on == _followSync) {
        return;
    }
    // A loop that is already running picks this up on its next pass, so no branch below handles
    // that case.
    _followSync = on;
    notify();
    if (!on) {
        requestStop();
    } else if (!_loopDone) {
        begin();
    } else if (!_running) {
        // The old loop is still winding down; runSketchPlayback starts a new one when it ends.
        _startWhenDone = true;
    }
}

void SketchPlayer::requestStop()
{
    _running = false;
    if (_loopDone && _available) {
        setState(SketchPlayback::stopping);
    }
}

QCoro::Task<void> SketchPlayer::stop()
{
    auto self = shared_from_this();
    requestStop();
    if (_loopDone) {
        // A copy, since runSketchPlayback empties _loopDone before it completes the wait.
        const SharedCompletion<void> done = *_loopDone;
        co_await done;
    }
}

void SketchPlayer::dispose()
{
    // Set first, so that the state change in requestStop() is no longer signalled.
    _disposed = true;
    _playhead = nullptr;
    requestStop();
    disconnect(_disconnect);
}

QCoro::Task<void> SketchPlayer::waitForPoll(std::shared_ptr<Loop> loop, int64_t maxUs)
{
    auto self = shared_from_this();
    // Sleeps until the next poll is due, but at most maxUs, so a stop or a pattern change is
    // noticed soon. An overdue poll gives 0.
    const int64_t pollInUs =
        loop->lastPollUs + sketch::pollIntervalUs(_followSync, loop->latencyUs) - loop->local();
    co_await _clock->sleep(delayMillisCovering(std::clamp<int64_t>(pollInUs, 0, maxUs)));
}

QCoro::Task<void> SketchPlayer::runSketchPlayback(SharedCompletion<void> done)
{
    // Keeps the player alive until the loop ends, so that dispose() need not wait.
    auto self = shared_from_this();
    auto loop = std::make_shared<Loop>(_clock, _pattern->revision());
    std::exception_ptr failure;
    try {
        co_await playLoop(loop);
    } catch (...) {
        // Kept for later because a catch block can't co_await, and the release below has to.
        failure = std::current_exception();
    }
    if (failure) {
        const std::optional<int> code = commandCode(failure);
        if (code) {
            // The module refused, so it granted nothing.
            loop->leaseUncertain = false;
        }
        // A failure after a stop or a lost connection is not shown to the user.
        if (looping()) {
            const QString text = vesk::errorText(failure);
            qDebug().noquote() << QStringLiteral("Sketch playback failed while ") + loop->activity +
                                      QStringLiteral(": ") + text;
            if (code == 4) {
                _error = busyText();
            } else if (code == 1 && loop->activity == sendingFrames()) {
                _error = lateText();
            } else {
                _error = QStringLiteral("Sketch stopped while ") + loop->activity +
                         QStringLiteral(". ") + text;
            }
        }
    }

    setPlayhead(nullptr);
    // Awaited while _loopDone is still set, so no new run can claim the stream during the release.
    // A failed release replaces the earlier error text.
    if (_available && (loop->lease || (failure && loop->leaseUncertain))) {
        if (co_await releaseCvStreamAtEnd(_session, loop->lease)) {
            _error = cvOutReleaseFailedText(QStringLiteral("Disconnect the module."));
        }
    }
    _running = false;
    // Emptied before done.complete(), so a resumed waiter finds the player free to start again.
    _loopDone.reset();
    // An error ends following too, which also keeps the restart below from repeating the failure.
    if (_error) {
        _followSync = false;
    }
    _state = SketchPlayback::stopped;
    notify();
    done.complete();
    // The request is used up either way; following may have been switched off again in the
    // meantime.
    if (std::exchange(_startWhenDone, false) && _followSync) {
        begin();
    }
}

QCoro::Task<void> SketchPlayer::playLoop(std::shared_ptr<Loop> loop)
{
    auto self = shared_from_this();

    // Start.
    int64_t t0 = loop->local();
    const std::optional<CvStreamStatus> first = co_await _session->readCvStreamStatus();
    if (!first) {
        _error = cvStreamUnsupportedText();
        _followSync = false;
        notify();
        co_return;
    }
    // Stopped during the first read: nothing is claimed yet, so there is nothing to release.
    if (!_running) {
        co_return;
    }
    loop->latencyUs = loop->observe(first->stream, t0);
    loop->anchor.reset();
    loop->clearFrames();
    loop->lastPollUs = loop->local();
    loop->revision = _pattern->revision();
    loop->status = first;

    while (looping()) {
        // 1. Poll.
        if (loop->local() - loop->lastPollUs >=
            sketch::pollIntervalUs(_followSync, loop->latencyUs)) {
            loop->activity = readingSync();
            t0 = loop->local();
            const std::optional<CvStreamStatus> polled = co_await _session->readCvStreamStatus();
            if (!looping()) {
                break;
            }
            // While holding a lease, a status that names another one, or none, means the stream
            // was lost. Without a lease, step 6 deals with a foreign one.
            if (!polled || (loop->lease && polled->stream.lease != *loop->lease)) {
                throw VeskError(leaseLostText());
            }
            const int64_t d = loop->observe(polled->stream, t0);
            loop->latencyUs = smoothedUs(loop->latencyUs, d);
            loop->lastPollUs = loop->local();
            if (loop->status && syncRestarted(*polled, *loop->status, _followSync)) {
                loop->anchor.reset();
                loop->restart = true;
            }
            loop->status = polled;
        }
        const CvStreamStatus s = *loop->status;

        // 2. Transport gate.
        if (_followSync && !s.playing) {
            setPlayhead(nullptr);
            if (loop->lease) {
                loop->activity = releasingCvOut();
                co_await _session->releaseCvLease(*loop->lease);
                loop->lastPollUs = forcedPollUs;
            }
            loop->anchor.reset();
            loop->clearFrames();
            if (looping()) {
                setState(SketchPlayback::waitingForTransport);
            }
            co_await waitForPoll(loop, 35'000);
            // Cleared only after the release succeeded, so a throw leaves it for the final
            // release. It must be gone before the next poll, which would report the released lease
            // as lost.
            loop->lease.reset();
            loop->queued = false;
            loop->nextFrameUs.reset();
            continue;
        }

        // 3. Clock check.
        const bool clockRunning = sketch::syncClockRunning(s);

        // 4. A stopped clock, a restart or a cleared pattern empties the module's queue.
        if (!clockRunning || loop->restart || _pattern->revision() != loop->revision) {
            setPlayhead(nullptr);
            loop->clearFrames();
            // Skipped when this run has nothing waiting in the module.
            if (loop->queued && loop->lease) {
                loop->activity = clearingQueue();
                t0 = loop->local();
                std::vector<std::vector<int64_t>> silence{
                    std::vector<int64_t>(sketchTrackCount, 0)};
                const CvStreamRecord cleared =
                    co_await _session->writeCvStreamSamples(*loop->lease, std::move(silence), 0, 0);
                loop->observe(cleared, t0);
                loop->queued = false;
            }
            loop->revision = _pattern->revision();
            if (!clockRunning) {
                // The beat count can't be carried across a stopped clock, so the loop finds a new
                // start afterwards.
                loop->anchor.reset();
                if (looping()) {
                    setState(SketchPlayback::waitingForSync);
                }
                co_await waitForPoll(loop, 35'000);
                loop->restart = false;
                loop->nextFrameUs.reset();
                continue;
            }
            // The anchor stays, so the loop keeps its phase.
            loop->nextFrameUs.reset();
        }

        // 5.
        if (!looping()) {
            break;
        }

        // 6. Lease.
        if (!loop->lease) {
            // This run holds no lease here, so any lease in the status belongs to another client.
            if (s.stream.lease != 0) {
                _error = cvOutForeignLeaseText();
                _followSync = false;
                notify();
                co_return;
            }
            loop->leaseUncertain = true;
            loop->activity = openingStream();
            t0 = loop->local();
            const CvStreamRecord opened = co_await _session->leaseCvStream();
            // Stored before the looping() test, so that a stop during the claim still releases it.
            loop->lease = opened.lease;
            loop->leaseUncertain = false;
            const int64_t rtt = loop->observe(opened, t0);
            if (!looping()) {
                break;
            }
            // The first batch after a Sync start has the short lead, so the round trip just
            // measured may raise the latency guess.
            if (_followSync) {
                loop->uploadLatencyUs = std::max(loop->uploadLatencyUs, rtt);
            }
        }

        // 7. Batch timing.
        const int64_t n = loop->framesPerUpload;
        const int64_t u = loop->uploadLatencyUs;
        const int64_t interval = sketch::intervalUs(u, n);
        const int64_t maxLead = sketch::maxLeadUs(interval, n);
        const int64_t lead = sketch::leadUs(u, maxLead, _followSync && !loop->queued);
        // Read once, so that lead, queue length and beat search share the same moment.
        const int64_t now = loop->deviceNow();
        const int64_t ahead = sketch::aheadUs(loop->nextFrameUs, now);
        if (sketch::queueReachesFarEnough(ahead, lead, u, maxLead)) {
            co_await waitForPoll(loop, 30'000);
            loop->restart = false;
            continue;
        }
        int64_t batchStart = sketch::batchStartUs(loop->nextFrameUs, ahead, now, lead, u);

        // 8. Anchor.
        if (!loop->anchor) {
            if (_followSync) {
                loop->anchor = sketch::followSyncAnchor(s);
            } else {
                const SketchPlayStart next = sketch::playStart(batchStart, now, s);
                // The beat lies further ahead than a batch may start, for example 3 s away with a
                // maximum lead of 1.75 s. Wait briefly and work it out again.
                if (next.waitUs > maxLead) {
                    if (looping()) {
                        setState(SketchPlayback::waitingForSync);
                    }
                    co_await _clock->sleep(35);
                    continue;
                }
                // Moves the first frame exactly onto the beat, which becomes position 0 of the
                // loop.
                batchStart = now + next.waitUs;
                loop->anchor = SketchAnchor{0.0, next.tick};
            }
        }

        // 9. Frames.
        const double loopBeats = static_cast<double>(_pattern->loopBeats());
        std::vector<std::vector<int64_t>> frames;
        // Each frame is computed from its own time, so rounding doesn't add up. Beat 10 of an
        // 8-beat loop is position 1.25, which sampleAt reads as 0.25.
        for (int64_t j = 0; j < n; ++j) {
            const double beats = sketch::beatsAt(s, *loop->anchor, batchStart + j * interval);
            const SketchFrame values = _pattern->sampleAt(beats / loopBeats);
            frames.emplace_back(values.begin(), values.end());
        }

        // 10. Upload; the first two late answers in a row are retried.
        loop->activity = sendingFrames();
        t0 = loop->local();
        std::optional<CvStreamRecord> written;
        try {
            written = co_await _session->writeCvStreamSamples(*loop->lease, std::move(frames),
                                                              wrap32(batchStart), interval);
        } catch (const CommandException& e) {
            if (e.code() != 1 || loop->lateRetries >= 2) {
                throw;
            }
        }
        if (!written) {
            const int64_t elapsed = loop->local() - t0;
            ++loop->lateRetries;
            loop->framesPerUpload = sketch::framesAfterLateAnswer(n, elapsed);
            loop->lastPollUs = forcedPollUs;
            // With nothing playing, the retry may choose a new start. Otherwise the anchor stays
            // and the queued frames and the retry share one phase.
            if (!loop->queued) {
                loop->anchor.reset();
            }
            loop->restart = false;
            // Raises the next lead at once instead of smoothing: an answer after 600,000 µs leads
            // to 800,000 µs outside the short Sync start.
            loop->uploadLatencyUs = std::max(loop->uploadLatencyUs, elapsed);
            continue;
        }

        // 11. Accepted.
        if (looping() && _state != SketchPlayback::playing) {
            setState(SketchPlayback::playing);
        }
        const int64_t d = loop->observe(*written, t0);
        loop->uploadLatencyUs = smoothedUs(loop->uploadLatencyUs, d);
        if (!loop->firstFrameUs) {
            loop->firstFrameUs = batchStart;
        }
        // A batch at 1,000,000 with 7 frames 25,000 µs apart ends at 1,150,000, and the next one
        // continues at 1,175,000.
        loop->lastFrameUs = batchStart + (n - 1) * interval;
        loop->nextFrameUs = batchStart + n * interval;
        if (looping()) {
            // Weak, so the reader stored in the player doesn't keep a finished run or the pattern
            // alive; it gives 0 once either is gone.
            std::weak_ptr<Loop> weak = loop;
            std::weak_ptr<SketchPattern> pattern = _pattern;
            setPlayhead([weak, pattern] {
                const auto l = weak.lock();
                const auto p = pattern.lock();
                return l && p ? l->playhead(p->loopBeats()) : 0.0;
            });
        }
        loop->restart = false;
        loop->lateRetries = 0;
        loop->queued = true;
    }
}

} // namespace vesk
