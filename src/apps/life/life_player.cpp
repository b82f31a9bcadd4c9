/*
 * Plays the Life board as CV in step with the module's clock. One coroutine, playLoop, polls the
 * clock status, takes the stream lease, places board columns on the beat grid and uploads small
 * batches of notes ahead of time; runLifePlayback wraps it and cleans up afterwards. The functions
 * in `life` hold the timing arithmetic, with times in microseconds. The public methods work on the
 * same evolution and step queue between the loop's awaits, so the loop tests going() again after
 * waiting and reads settings afresh on each pass.
 */
#include "apps/life/life_player.h"

#include "apps/stream/module_time.h"
#include "apps/stream/stream_failure.h"
#include "core/protocol/protocol_exception.h"
#include "core/transport/control_transport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

constexpr int64_t idleWaitMs = 16;
// Normal distance between two status polls, and also how long pollDue() may put an overdue one
// off.
constexpr int64_t pollSpacingUs = 240'000;
// Assumed round trip until real ones have been smoothed in.
constexpr int64_t startRttUs = 45'000;

QString leaseEndedText()
{
    return QStringLiteral("CV Out lease ended. Press Play to resume.");
}

QString stoppedPrefix()
{
    return QStringLiteral("Playback stopped. ");
}

} // namespace

namespace life {

// Sources up to 2 and source 5 count 24 ticks to the beat, the others one.
int64_t ticksPerBeat(int64_t source)
{
    return source <= 2 || source == 5 ? 24 : 1;
}

// Source 4 runs whenever it has a period. The others must have ticked within three periods, but at
// least 250 ms: a period of 20,000 allows 250,000, one of 500,000 allows 1,500,000.
bool syncRunning(const CvStreamStatus& status)
{
    return status.periodUs > 0 &&
           (status.source == 4 || toSigned32(status.stream.deviceUs - status.tickUs) <
                                      std::max<int64_t>(3 * status.periodUs, 250'000));
}

// Time the first batch needs to arrive before it sounds: at the starting round trips 45,000 +
// 45,000 + 25,000 = 115,000.
int64_t firstLeadUs(int64_t statusRttUs, int64_t uploadRttUs)
{
    return std::clamp<int64_t>(statusRttUs + uploadRttUs + 25'000, 110'000, 800'000);
}

// Later batches need no status poll in their lead, so 45,000 gives only 60,000.
int64_t nextLeadUs(int64_t uploadRttUs)
{
    return std::clamp<int64_t>(uploadRttUs + 15'000, 25'000, 800'000);
}

// A due poll is put off while queued notes leave too little time for a poll and an upload, since
// polling then could starve the output. It goes ahead anyway after another 240 ms, or when there
// is no status, no queue or no room for a step.
bool pollDue(int64_t g, int64_t nextPoll, bool hasStatus, bool queued, int64_t freeFrames,
             int64_t leadUs, int64_t statusRttUs, int64_t uploadRttUs)
{
    return g >= nextPoll &&
           (!hasStatus || !queued || freeFrames < 2 ||
            leadUs > statusRttUs + uploadRttUs + 20'000 || g >= nextPoll + pollSpacingUs);
}

int64_t anchorTick(int64_t from, int64_t tickTime, int64_t periodUs, int64_t tick,
                   int64_t ticksPerBeat)
{
    // Whole ticks from the last known tick until `from`, rounded up so that the anchor does not
    // fall before it. periodUs is above 0 here because the loop keeps only a running status.
    const int64_t e = syncTimingInteger(
        std::ceil(static_cast<double>(from - tickTime) / static_cast<double>(periodUs)));
    // Moves on to the next tick that is 1 modulo ticksPerBeat, where beats begin: tick 10 with e =
    // 3 and 24 ticks gives 13 + 12 = 25.
    return tick + e + floorMod(1 - tick - e, ticksPerBeat);
}

// The signed 32-bit difference keeps the distance right when the tick counter wraps, and allows an
// anchor that already lies in the past.
int64_t anchorTimeUs(int64_t tickTime, int64_t periodUs, int64_t anchorTick, int64_t tick)
{
    return tickTime + periodUs * toSigned32(anchorTick - tick);
}

int64_t generationIntervalUs(int64_t ticksPerBeat, int64_t periodUs, int64_t generationsPerBeat)
{
    // Zero generations per beat freezes the board: LifeEvolution::advance computes nothing for an
    // interval of 0.
    if (generationsPerBeat == 0) {
        return 0;
    }
    return syncTimingInteger(static_cast<double>(ticksPerBeat * periodUs) /
                             static_cast<double>(generationsPerBeat));
}

// One scan spreads 64 columns over its beats: one tick of 500,000 per beat and 4 beats give
// 31,250. The fraction is kept because rounding here would add up over many columns.
double columnUs(int64_t ticksPerBeat, int64_t periodUs, int64_t beatsPerScan)
{
    return static_cast<double>(ticksPerBeat) * static_cast<double>(periodUs) *
           static_cast<double>(beatsPerScan) / 64.0;
}

int64_t nextColumn(int64_t from, int64_t anchorUs, double columnUs,
                   std::optional<int64_t> lastColumn)
{
    // The half microsecond lets a column count that starts just before `from`. With a width of
    // 7,812.4 and `from` 15,625 after the anchor, column 2 at 15,624.8 is still taken instead of
    // column 3.
    int64_t j = std::max<int64_t>(
        syncTimingInteger(std::ceil((static_cast<double>(from - anchorUs) - 0.5) / columnUs)), 0);
    // Keeps a column that has already been queued from being played again.
    if (lastColumn) {
        j = std::max(j, *lastColumn + 1);
    }
    return j;
}

// Computed from the anchor each time rather than from the previous step, so rounding errors do not
// accumulate.
int64_t stepStartUs(int64_t anchorUs, int64_t column, double columnUs)
{
    return syncTimingInteger(static_cast<double>(anchorUs) +
                             static_cast<double>(column) * columnUs);
}

// Holds back notes further ahead than the horizon, so that edits and setting changes are heard
// soon. The starting round trips give 160,000, raised to 420,000. Two free frames are needed
// because a step takes one for gate on and one for gate off.
bool tooEarly(int64_t stepStartUs, int64_t nowUs, int64_t statusRttUs, int64_t firstLeadUs,
              int64_t freeFrames)
{
    return stepStartUs >
               nowUs + std::min<int64_t>(std::max<int64_t>(statusRttUs + firstLeadUs, 420'000),
                                         1'100'000) ||
           freeFrames < 2;
}

// Skips columns on a fast scan so that a step lasts at least 2 ms: columns of 500 are read every
// fourth.
int64_t columnsPerStep(double columnUs)
{
    return std::max<int64_t>(syncTimingInteger(std::ceil(2'000.0 / columnUs)), 1);
}

// Half a step, since each step is sent as two samples.
int64_t sampleIntervalUs(double columnUs, int64_t columnsPerStep)
{
    return std::clamp<int64_t>(
        syncTimingInteger(columnUs * static_cast<double>(columnsPerStep) / 2.0), 1'000, 700'000);
}

int64_t stepsPerBatch(double columnUs, int64_t columnsPerStep, int64_t sampleIntervalUs,
                      int64_t freeFrames)
{
    // Above this limit sampleIntervalUs() is clamped and two samples no longer span a step, so a
    // second step in the batch would start too early. Sending one at a time lets each take its
    // start from the grid.
    if (columnUs * static_cast<double>(columnsPerStep) / 2.0 > 700'000.0) {
        return 1;
    }
    // Bounded by free frames, by three steps, and by a batch whose last sample starts within 850
    // ms: an interval of 250,000 gives (3 + 1) / 2 = 2. With two frames free the result is at
    // least 1, which playLoop relies on when it reads batch.back().
    return std::min(std::min<int64_t>(freeFrames / 2, 3), (850'000 / sampleIntervalUs + 1) / 2);
}

} // namespace life

// The values local to one run of the playback task.
struct LifePlayer::Run {
    explicit Run(int64_t beatsPerScan) : speedUsed(beatsPerScan) {}

    int64_t statusRtt = startRttUs;
    int64_t uploadRtt = startRttUs;
    int64_t nextPoll = 0;
    // Empty while the clock is not running, which keeps the loop idling and polling.
    std::optional<CvStreamStatus> status;
    // Device time at which the last queued sample starts.
    std::optional<int64_t> queuedUntil;
    // Counted from the anchor without wrapping at 64, so it keeps growing from scan to scan.
    std::optional<int64_t> lastColumn;
    std::optional<int64_t> anchorTick;
    std::optional<LifeStep> lastStep;
    int64_t speedUsed;
    // Uploads refused in a row; a committed pass sets it back to 0.
    int64_t retries = 0;
    bool observed = false;
    int64_t freeFrames = 0;
};

// The player must be owned by a shared_ptr, because stop() and the playback task call
// shared_from_this().
std::shared_ptr<LifePlayer> LifePlayer::create(std::shared_ptr<CvStreamSession> session,
                                               std::shared_ptr<Clock> clock,
                                               std::shared_ptr<UniformRandom> random)
{
    return std::make_shared<LifePlayer>(std::move(session), std::move(clock), std::move(random));
}

LifePlayer::LifePlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock,
                       std::shared_ptr<UniformRandom> random)
    : _session(std::move(session)), _clock(std::move(clock)),
      _random(random ? std::move(random) : std::make_shared<SeededUniformRandom>()),
      _startedUs(_clock->nowMicros())
{
    _disconnect = connect(&_session->connectionEvents(), &ControlTransport::events, this,
                          [this] { onConnectionEvent(); });
}

LifePlayer::~LifePlayer()
{
    disconnect(_disconnect);
}

// After dispose() no more `changed` signals go out, though the task may still be finishing.
void LifePlayer::notify()
{
    if (!_disposed) {
        emit changed();
    }
}

void LifePlayer::setPlayback(LifePlayback playback)
{
    if (playback == _playback) {
        return;
    }
    _playback = playback;
    notify();
}

void LifePlayer::setTuning(LifeTuning tuning)
{
    _tuning = std::move(tuning);
    notify();
}

void LifePlayer::setGenerationsPerBeat(int64_t generations)
{
    _generationsPerBeat = generations;
    notify();
}

void LifePlayer::setBeatsPerScan(int64_t beats)
{
    _beatsPerScan = beats;
    notify();
}

// From here on start() does nothing, and a run that ends no longer tries to release its lease.
void LifePlayer::onConnectionEvent()
{
    _connected = false;
    notify();
}

void LifePlayer::start()
{
    if (_run || !_connected || _disposed) {
        return;
    }
    _stopRequested = false;
    _message.reset();
    _playback = LifePlayback::waiting;
    notify();
    SharedCompletion<void> done;
    // Set before the task starts: the coroutine runs at once up to its first suspension and clears
    // _run when it ends, so setting it afterwards could mark a finished run as active.
    _run = done;
    runLifePlayback(done);
}

void LifePlayer::requestStop()
{
    _stopRequested = true;
    if (_run) {
        setPlayback(LifePlayback::stopping);
    }
}

// The completion is copied because the task clears _run before completing it. `self` keeps the
// player alive across the wait.
QCoro::Task<void> LifePlayer::stop()
{
    auto self = shared_from_this();
    requestStop();
    if (_run) {
        const SharedCompletion<void> done = *_run;
        co_await done;
    }
}

// Does not wait for the run, which holds its own reference to the player. _disposed is set first
// so that requestStop() emits nothing.
void LifePlayer::dispose()
{
    _disposed = true;
    requestStop();
    disconnect(_disconnect);
}

// The board becomes the start of later evolutions and, during playback, also replaces the one in
// effect now. Steps already scheduled keep their notes.
void LifePlayer::load(LifeBoard board)
{
    _board = board;
    if (!_stopRequested && _evolution) {
        _evolution->edit(deviceNow(), [board](const LifeBoard&) { return board; });
    }
    notify();
}

void LifePlayer::stroke(LifeBrush brush, LifeCell from, LifeCell to)
{
    if (!_evolution || _stopRequested) {
        LifeRows copy = *_board;
        stampLifeBrush(brush, copy, from, to);
        if (copy != *_board) {
            _board = makeLifeBoard(copy);
            notify();
        }
        return;
    }
    // During playback only the evolving board is drawn on; _board stays as the start for the next
    // evolution.
    const bool changed = _evolution->edit(deviceNow(), [&](const LifeBoard& board) {
        LifeRows copy = *board;
        stampLifeBrush(brush, copy, from, to);
        // Returning the same pointer tells edit() that no cell changed, so the queued generations
        // are not recomputed.
        return copy == *board ? board : makeLifeBoard(copy);
    });
    if (changed) {
        notify();
    }
}

// Not a pure read: boardAt() drops the generations that have passed.
LifeBoard LifePlayer::displayBoard()
{
    return _evolution ? _evolution->boardAt(deviceNow()) : _board;
}

// If several steps have come due since the last call, the latest one ends up current.
void LifePlayer::promoteDueSteps(int64_t now)
{
    while (!_steps.empty() && _steps.front().at <= now) {
        _currentStep = std::move(_steps.front());
        _steps.pop_front();
    }
}

std::optional<LifePlayhead> LifePlayer::playhead()
{
    const int64_t now = deviceNow();
    promoteDueSteps(now);
    if (!_currentStep) {
        return std::nullopt;
    }
    const LifeScheduledStep& current = *_currentStep;
    // With nothing queued after it, the playhead rests on the current column.
    if (_steps.empty()) {
        return LifePlayhead{static_cast<double>(current.step.column), current.step};
    }
    const LifeScheduledStep& next = _steps.front();
    const double span = static_cast<double>(next.at - current.at);
    const double frac =
        span > 0 ? std::clamp(static_cast<double>(now - current.at) / span, 0.0, 1.0) : 0.0;
    const int64_t c = current.step.column;
    const int64_t n = next.step.column;
    // Takes the forward distance so that the playhead crosses the right edge instead of running
    // back: from column 62 to 2 is 4 columns, and halfway it stands at 0.
    const double column = floorMod(
        static_cast<double>(c) + static_cast<double>(floorMod(n - c, lifeSize)) * frac, 64.0);
    return LifePlayhead{column, current.step};
}

// Takes the device's time stamp as made halfway through the round trip. The first measurement sets
// the clock offset whole; later ones move it by a quarter of the error, so 4,000 off shifts it by
// 1,000 and one slow reply does little harm. Returns the round trip.
int64_t LifePlayer::observe(Run& run, const CvStreamRecord& record, int64_t t0)
{
    const int64_t now = stopwatch();
    const int64_t mid = (t0 + now) / 2;
    const int64_t err = toSigned32(record.deviceUs - mid - _clockOffset);
    _clockOffset += run.observed ? err / 4 : err;
    run.observed = true;
    run.freeFrames = record.freeFrames;
    return now - t0;
}

// Drops everything placed on the old beat grid. Without a last step the next batch is uploaded
// even if silent, and without an anchor a new beat is chosen.
void LifePlayer::resetScan(Run& run)
{
    _steps.clear();
    _currentStep.reset();
    _evolution.reset();
    if (going()) {
        setPlayback(LifePlayback::waiting);
    }
    run.lastStep.reset();
    run.anchorTick.reset();
    run.lastColumn.reset();
    run.queuedUntil.reset();
}

QCoro::Task<void> LifePlayer::runLifePlayback(SharedCompletion<void> done)
{
    // Keeps the player alive until the task ends, so that dispose() need not wait.
    auto self = shared_from_this();
    auto run = std::make_shared<Run>(_beatsPerScan);
    // Kept for later because a catch block cannot co_await, and the release below has to.
    std::exception_ptr failure;
    try {
        co_await playLoop(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::optional<int> code = commandCode(failure);
        // A failure with a command code means the request was answered, so a lease still being
        // asked for was not granted. Any other failure leaves _acquiring set, and the release is
        // tried in case the lease was given.
        if (code) {
            _acquiring = false;
        }
        // A failure after a requested stop is not reported.
        if (going()) {
            _message = code == 4 ? cvOutBusyText() : stoppedPrefix() + vesk::errorText(failure);
        }
    }
    if (_connected && (_lease || _acquiring)) {
        if (co_await releaseCvStreamAtEnd(_session, _lease)) {
            _message = cvOutReleaseFailedText(QStringLiteral("Disconnect the module."));
        }
    }
    _steps.clear();
    _currentStep.reset();
    _evolution.reset();
    _lease.reset();
    _acquiring = false;
    // Cleared before done completes, so whoever waited in stop() can call start() right away.
    _run.reset();
    _playback = LifePlayback::stopped;
    notify();
    done.complete();
}

// Each pass polls if due, makes sure of the lease, then queues one batch or sleeps briefly.
// Nothing is committed to `run` as queued until the upload has succeeded.
QCoro::Task<void> LifePlayer::playLoop(std::shared_ptr<Run> run)
{
    auto self = shared_from_this();
    while (going()) {
        // 1. Poll decision.
        const int64_t g = stopwatch();
        // About zero when nothing is queued.
        const int64_t lead = run->queuedUntil.value_or(deviceNow()) - deviceNow();
        if (life::pollDue(g, run->nextPoll, run->status.has_value(), run->queuedUntil.has_value(),
                          run->freeFrames, lead, run->statusRtt, run->uploadRtt)) {
            // 2. Poll.
            const int64_t t0 = stopwatch();
            const std::optional<CvStreamStatus> status = co_await _session->readCvStreamStatus();
            // A stop may have come in during the await, so the reply is not acted on.
            if (!going()) {
                break;
            }
            if (!status) {
                _message = cvStreamUnsupportedText();
                break;
            }
            // The lease is forgotten before leaving, so the cleanup does not release one that is
            // no longer held.
            if (_lease && status->stream.lease != *_lease) {
                _lease.reset();
                _message = leaseEndedText();
                break;
            }
            const int64_t rtt = observe(*run, status->stream, t0);
            const int64_t base = stopwatch();
            const bool running = life::syncRunning(*status);
            if (running && !_lease && status->stream.lease != 0) {
                _message = cvOutForeignLeaseText();
                break;
            }
            // When the clock stops or its epoch changes, the queued times no longer match the
            // beats, so the lease is given back and the scan starts over from a new anchor.
            if (!running || (run->status && run->status->syncEpoch != status->syncEpoch)) {
                if (_lease) {
                    co_await _session->releaseCvLease(*_lease);
                }
                _lease.reset();
                resetScan(*run);
            }
            run->status = running ? status : std::nullopt;
            run->statusRtt = smoothedUs(run->statusRtt, rtt);
            run->nextPoll = base + pollSpacingUs;
        }

        // 3.
        if (!run->status) {
            co_await _clock->sleep(idleWaitMs);
            continue;
        }

        // 4. Lease.
        if (!_lease) {
            // Marks the time in which a lease may have been granted without being known here; the
            // cleanup then releases even without a lease number.
            _acquiring = true;
            const int64_t t0 = stopwatch();
            const CvStreamRecord leased = co_await _session->leaseCvStream();
            _lease = leased.lease;
            _acquiring = false;
            // The lease is already stored at this point, so leaving lets the cleanup release it.
            if (!going()) {
                break;
            }
            run->uploadRtt = smoothedUs(run->uploadRtt, observe(*run, leased, t0));
        }

        // 5.
        const int64_t l = deviceNow();
        promoteDueSteps(l);

        // 6. Timing of this pass.
        const CvStreamStatus s = *run->status;
        const int64_t o = life::ticksPerBeat(s.source);
        const int64_t t = s.periodUs;
        // Read once, so a change made during an await takes effect on the next pass and speedUsed
        // records what this one really used.
        const int64_t u = _beatsPerScan;
        const int64_t firstLead = life::firstLeadUs(run->statusRtt, run->uploadRtt);
        const int64_t nextLead = life::nextLeadUs(run->uploadRtt);
        // Later batches start after the last queued sample even when that lies beyond the lead, so
        // samples never overlap.
        const int64_t from =
            run->queuedUntil ? std::max(l + nextLead, *run->queuedUntil + 1) : l + firstLead;
        // Places the 32-bit tick stamp next to the current device time, whichever side of a wrap
        // it is on.
        const int64_t tickTime = l + toSigned32(s.tickUs - l);

        // 7. Anchor beat.
        const int64_t d =
            run->anchorTick ? *run->anchorTick : life::anchorTick(from, tickTime, t, s.tick, o);
        // The anchor tick stays fixed while its time is worked out again from the latest status,
        // so the columns follow changes in the clock's period.
        const int64_t c = life::anchorTimeUs(tickTime, t, d, s.tick);

        // 8. Evolution.
        if (!_evolution) {
            _evolution.emplace(_board, c);
        }
        const int64_t f = life::generationIntervalUs(o, t, _generationsPerBeat);
        // Also prunes the timeline when nobody asks for displayBoard().
        if (l >= c) {
            _evolution->advance(l, f);
            _evolution->boardAt(l);
        }

        // 9. Next step.
        if (u != run->speedUsed) {
            run->lastColumn.reset();
        }
        const double h = life::columnUs(o, t, u);
        const int64_t j = life::nextColumn(from, c, h, run->lastColumn);
        const int64_t k = life::stepStartUs(c, j, h);

        // 10. Too early.
        if (life::tooEarly(k, l, run->statusRtt, firstLead, run->freeFrames)) {
            // The anchor is kept while waiting, otherwise each pass would choose a later beat.
            run->anchorTick = d;
            run->speedUsed = u;
            co_await _clock->sleep(idleWaitMs);
            continue;
        }

        // 11. Batch.
        const int64_t m = life::columnsPerStep(h);
        const int64_t n = life::sampleIntervalUs(h, m);
        const int64_t count = life::stepsPerBatch(h, m, n, run->freeFrames);
        std::vector<LifeScheduledStep> batch;
        batch.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            // Every step spans two samples of n, hence the factor 2.
            const int64_t at = k + 2 * n * i;
            // Computes generations ahead of the present; displayBoard() reaches them when their
            // time comes.
            const LifeBoard board = _evolution->advance(at, f);
            // Chains the steps, across batches too, so that unused tracks hold their pitch.
            const LifeStep* previous =
                batch.empty() ? (run->lastStep ? &*run->lastStep : nullptr) : &batch.back().step;
            batch.push_back(
                LifeScheduledStep{at, LifeStep::read(floorMod(m * i + j, lifeSize), board, previous,
                                                     _tuning, *_random)});
        }

        // 12. Upload, unless every step of a later batch is silent.
        const bool audible = std::any_of(batch.begin(), batch.end(),
                                         [](const auto& b) { return !b.step.rows.empty(); });
        // A silent batch would change nothing, as the last frame sent already has its gates at 0
        // and silent steps hold their pitches. The first one is sent regardless, to put the
        // outputs in a known state.
        if (!run->lastStep || audible) {
            std::vector<std::vector<int64_t>> frames;
            for (const LifeScheduledStep& b : batch) {
                // Gate on for the first half of the step, off for the second.
                frames.push_back(b.step.frame(true));
                frames.push_back(b.step.frame(false));
            }
            const int64_t t0 = stopwatch();
            std::optional<CvStreamRecord> written;
            try {
                written = co_await _session->writeCvStreamSamples(*_lease, std::move(frames),
                                                                  wrap32(k), n);
            } catch (const CommandException& e) {
                // Code 1 is tried again at most twice in a row; the third refusal ends the run.
                if (e.code() != 1 || run->retries >= 2) {
                    throw;
                }
            }
            if (!written) {
                ++run->retries;
                // A failed upload can only lengthen the lead, never shorten it. The queue position
                // stays as it was, so the next pass picks notes anew for a time that can still be
                // met.
                run->uploadRtt = std::max(run->uploadRtt, stopwatch() - t0);
                run->anchorTick = d;
                run->speedUsed = u;
                run->nextPoll = 0;
                continue;
            }
            run->uploadRtt = smoothedUs(run->uploadRtt, observe(*run, *written, t0));
        }

        // 13. Commit.
        run->lastStep = batch.back().step;
        for (LifeScheduledStep& b : batch) {
            _steps.push_back(std::move(b));
        }
        // A stop requested during the upload keeps its `stopping` state.
        if (going()) {
            setPlayback(LifePlayback::playing);
        }
        run->anchorTick = d;
        // With j = 10, m = 1, n = 15,625 and three steps, the last column is 12 and the last
        // sample starts at k + 5 × 15,625 = k + 78,125.
        run->lastColumn = j + m * (count - 1);
        run->queuedUntil = k + n * (2 * count - 1);
        run->speedUsed = u;
        run->retries = 0;
    }
}

} // namespace vesk
