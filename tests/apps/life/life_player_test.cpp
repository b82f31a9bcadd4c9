// The Life player over a scripted CV stream session in virtual time: beat-anchored batches of
// half gates, silent batches, speed changes, freezing, sync resets, the end texts, strokes
// while playing, and the connection dropping.

#include "apps/life/life_player.h"
#include "core/protocol/protocol_exception.h"
#include "scripted_random.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::CvRequestKind;
using test::ManualClock;
using test::ScriptedCvStreamSession;

// Drives a LifePlayer against a scripted module and checks the frames it sends, the leases it
// takes and gives back, and the state it shows. A test scripts the session or sets up the player,
// starts it and advances the clock; afterwards it reads the session's request log and played
// frames. The fixture shares one clock between session and player, and its teardown disposes the
// player. Module time begins three seconds below 2^32 µs, so longer runs cross the wrap of the
// 32-bit clock. The last test calls the timing formulas directly, without a player.
constexpr int64_t twoTo32 = int64_t(1) << 32;
// A beat is 24 of these periods: 24 × 20833 = 499992 µs.
constexpr int64_t periodUs = 20'833;  // 120 BPM MIDI clock
// 16 beats × 499992 µs spread over 64 columns gives 124998 µs.
constexpr int64_t columnUs = 124'998; // ×1: 16 beats a scan

// The row is the array index and the column is the bit number, so cellAt(40, 10) sets bit 40 of
// rows[10]. Both must lie in 0 to 63, since a shift by 64 or more is undefined.
LifeBoard cellAt(int64_t column, int64_t row)
{
    LifeRows rows{};
    rows[static_cast<size_t>(row)] = uint64_t(1) << column;
    return makeLifeBoard(rows);
}

// Tick k falls at k × periodUs, and beats are the ticks 1, 25, 49 and so on, hence the minus one.
// 25 × 20833 = 520825 is on a beat; 24 × 20833 = 499992 is a tick but not a beat.
bool onBeat(int64_t moduleUs)
{
    return moduleUs % periodUs == 0 && (moduleUs / periodUs - 1) % 24 == 0;
}

// The unwrapped module time of a write's first frame.
int64_t firstFrameUs(const test::CvRequestRecord& write)
{
    // Adding the signed difference to the unwrapped send time carries a start across the wrap:
    // sent 100 µs before 2^32 with a start of 50, the frame lies 150 µs later, at 2^32 + 50.
    return write.moduleUs + moduleTimeDifference(write.startUs, write.moduleUs);
}

class LifePlayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Disposing comes first, then a virtual second in which the task can end; without that
        // time isRunning could still be true. The overlap check comes last so that it also covers
        // requests sent while shutting down.
        player->dispose();
        clock->advance(1'000);
        EXPECT_FALSE(player->isRunning());
        EXPECT_FALSE(session->overlapped());
    }

    size_t count(CvRequestKind kind) const { return session->requestsOf(kind).size(); }

    // Module times of the frames that open a gate on track 1.
    std::vector<int64_t> gates() const
    {
        std::vector<int64_t> out;
        for (const auto& f : session->played()) {
            // Values alternate pitch and gate, so index 1 is the gate of the first pair. 5000 is
            // gate on and 0 is gate off.
            if (f.values[1] == 5000) {
                out.push_back(f.moduleUs);
            }
        }
        return out;
    }

    // Members are initialised in the order they are declared: the session needs the clock, and the
    // player needs the session, the clock and the random source. Reordering them would pass on
    // empty pointers.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session =
        ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
    std::shared_ptr<test::ScriptedRandom> random = std::make_shared<test::ScriptedRandom>();
    std::shared_ptr<LifePlayer> player = LifePlayer::create(session, clock, random);
};

TEST_F(LifePlayerTest, QueuesHalfGateStepsFromABeatAhead)
{
    EXPECT_EQ(*player->board(), *lifeGlider());
    // A frozen line across the board: every column sounds.
    LifeRows line{};
    // All 64 bits of row 10 are set, so no column is silent and the played frames show the whole
    // time grid without gaps.
    line[10] = ~uint64_t(0);
    player->load(makeLifeBoard(line));
    // Zero generations per beat freezes the board. Otherwise the line would evolve and some
    // columns could fall silent.
    player->setGenerationsPerBeat(0);
    player->start();
    EXPECT_EQ(player->playback(), LifePlayback::waiting);
    // Six seconds is twice the distance to the clock's wrap, so steps are queued before it, across
    // it and after it.
    clock->advance(6'000);
    EXPECT_EQ(player->playback(), LifePlayback::playing);
    EXPECT_EQ(player->message(), std::nullopt);

    const auto writes = session->requestsOf(CvRequestKind::write);
    ASSERT_GT(writes.size(), 10U);
    const int64_t anchor = session->played().front().moduleUs;
    EXPECT_TRUE(onBeat(anchor));
    // Sent at least the first lead (110 ms) ahead of the module.
    EXPECT_GE(anchor - writes[0].moduleUs, 110'000);
    for (const auto& w : writes) {
        EXPECT_FALSE(w.failed);
        // Half a column per frame: 62499 µs with the gate on and 62499 µs with it off make up one
        // column of 124998 µs.
        EXPECT_EQ(w.intervalUs, columnUs / 2);
        // A step is an on frame followed by an off frame, so an odd count would leave a gate open
        // at the end of a batch. Six frames are three steps, the batch size that stepsPerBatch
        // gives for this speed.
        ASSERT_EQ(w.frames.size() % 2, 0U);
        EXPECT_LE(w.frames.size(), 6U);
        for (size_t f = 0; f < w.frames.size(); f += 2) {
            // Gate off keeps the pitches.
            const auto& on = w.frames[f];
            const auto& off = w.frames[f + 1];
            for (size_t v = 0; v < 8; v += 2) {
                EXPECT_EQ(on[v], off[v]);
                EXPECT_EQ(off[v + 1], 0);
            }
        }
    }
    // Every step lies on the column grid from the anchor beat; the clock wrapped meanwhile.
    const auto& played = session->played();
    // Stepping by two visits the gate-on frames, which are the step starts. The off frames lie
    // half a column later and would fail the check.
    for (size_t i = 0; i < played.size(); i += 2) {
        EXPECT_EQ((played[i].moduleUs - anchor) % columnUs, 0) << i;
    }
    EXPECT_GT(played.back().moduleUs, twoTo32);

    const auto head = player->playhead();
    ASSERT_TRUE(head);
    EXPECT_GE(head->column, 0.0);
    EXPECT_LT(head->column, 64.0);

    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(player->playback(), LifePlayback::stopped);
    EXPECT_EQ(session->heldLease(), 0);
    // The lease goes back through one absorbing release, and with the run over the display falls
    // back to the seed board itself.
    EXPECT_EQ(session->absorbingReleases(), 1);
    EXPECT_FALSE(player->playhead());
    EXPECT_EQ(player->displayBoard(), player->board());
}

TEST_F(LifePlayerTest, ASpeedChangeContinuesAtTheColumnOfTheNewScanAndSilenceIsNotSent)
{
    // With one live cell on a frozen board a scan holds a single gate, at column 40, so the gate
    // times reveal which column the player believes it is in.
    player->load(cellAt(40, 10));
    player->setGenerationsPerBeat(0);
    player->start();
    clock->advance(20'000);
    const int64_t changedAt = session->moduleNowUs();
    // Halving the beats per scan halves the column to 62499 µs. By then two gates have sounded, at
    // about 5.0 and 13.0 s after the anchor.
    player->setBeatsPerScan(8);
    clock->advance(12'000);

    const int64_t anchor = session->played().front().moduleUs;
    const auto all = gates();
    ASSERT_EQ(all.size(), 5U);
    for (const int64_t at : all) {
        // Column 40 of a scan started at the anchor beat, at the speed of its time. Steps
        // after the first of a batch follow at twice the rounded frame interval (31250 µs
        // for a column of 62499 µs), so they may lie up to 2 µs off the column grid.
        const int64_t column = at < changedAt + 1'100'000 ? columnUs : columnUs / 2;
        // Adding half a column before dividing rounds to the nearest column, so a gate 1 µs early
        // does not count as the column before.
        const int64_t index = (at - anchor + column / 2) / column;
        EXPECT_LE(std::abs(at - anchor - index * column), 2) << at;
        EXPECT_EQ(index % 64, 40) << at;
    }
    // The third gate belongs to the new speed. Counted from the original anchor in columns of
    // 62499 µs it is column 360, five whole scans plus 40, about 22.5 s after the anchor. A scan
    // restarted at the moment of the change would give another number.
    EXPECT_EQ((all[2] - anchor + columnUs / 4) / (columnUs / 2), 64 * 5 + 40);
    // The first batch goes out silent; later ones only when they hold the note.
    EXPECT_EQ(count(CvRequestKind::write), 1 + all.size());
}

TEST_F(LifePlayerTest, FreezingStopsGenerationsAndUnfreezingDoesNotCatchUp)
{
    player->start();
    clock->advance(2'000);
    player->setGenerationsPerBeat(0);
    // Generations computed ahead may still come due after the freeze, so the board is sampled once
    // these have had time to run out.
    clock->advance(1'500);
    const LifeBoard frozen = player->displayBoard();
    clock->advance(3'500);
    EXPECT_EQ(player->displayBoard(), frozen);
    player->setGenerationsPerBeat(4);
    clock->advance(2'000);

    LifeBoard b = frozen;
    int generations = 0;
    // Boards are compared by content, because the ones computed here are separate objects from the
    // player's. The limit of 100 ends the loop if no generation matches, and the upper bound below
    // then fails.
    while (*b != *player->displayBoard() && generations < 100) {
        b = nextGeneration(b).first;
        ++generations;
    }
    // Two seconds at a generation per column, less what was computed ahead while frozen; not
    // the 56 a catch-up over the frozen seconds would give.
    EXPECT_GE(generations, 6);
    EXPECT_LE(generations, 24);
}

TEST_F(LifePlayerTest, ANewSyncEpochRestartsTheScanFromTheSeed)
{
    // A lone cell has no neighbours and dies in the first generation. A gate at the restart can
    // therefore come only from the seed, not from the evolution that was running.
    player->load(cellAt(0, 0));
    player->start();
    clock->advance(3'000);
    ASSERT_EQ(player->playback(), LifePlayback::playing);
    // The count before the change doubles as the index of the first write after it, which is how
    // the restart is picked out below.
    const size_t writesBefore = count(CvRequestKind::write);

    session->sync.syncEpoch = 1;
    clock->advance(2'000);
    EXPECT_EQ(player->playback(), LifePlayback::playing);
    const auto releases = session->requestsOf(CvRequestKind::release);
    ASSERT_EQ(releases.size(), 1U);
    EXPECT_FALSE(releases[0].failed);
    EXPECT_EQ(count(CvRequestKind::lease), 2U);
    const auto writes = session->requestsOf(CvRequestKind::write);
    ASSERT_GT(writes.size(), writesBefore);
    const auto& restart = writes[writesBefore];
    // The old lease must be released, and that release answered, before anything is written under
    // the new one.
    EXPECT_GT(restart.sentUs, releases[0].answeredUs);
    // Column 0 at the next beat: the seed's cell sounds first.
    EXPECT_EQ(restart.frames[0][1], 5000);
    EXPECT_TRUE(onBeat(firstFrameUs(restart)));
}

TEST_F(LifePlayerTest, StopWhileWaitingForSyncReleasesNothing)
{
    // A period of zero stands for no usable sync. The player claims CV Out only once it has sync,
    // so a stop in this state has no lease to give back.
    session->sync.periodUs = 0;
    player->start();
    clock->advance(2'000);
    EXPECT_EQ(player->playback(), LifePlayback::waiting);
    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(player->playback(), LifePlayback::stopped);
    EXPECT_EQ(count(CvRequestKind::lease), 0U);
    EXPECT_EQ(count(CvRequestKind::release), 0U);
    EXPECT_EQ(session->absorbingReleases(), 0);
    EXPECT_EQ(player->message(), std::nullopt);
}

TEST_F(LifePlayerTest, SyncStoppingReleasesCvOutAndWaits)
{
    player->start();
    clock->advance(2'000);
    // Freezing the sync at the present module time imitates a clock that stops in the middle of
    // playback. The player gives up its lease but stays started, waiting; evolution and playhead
    // are gone because no scan is under way.
    session->sync.frozenAtUs = session->moduleNowUs();
    clock->advance(1'000);
    EXPECT_EQ(player->playback(), LifePlayback::waiting);
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_EQ(count(CvRequestKind::release), 1U);
    EXPECT_FALSE(player->evolution());
    EXPECT_FALSE(player->playhead());
}

TEST_F(LifePlayerTest, AConnectionEventEndsTheTaskWithoutARelease)
{
    player->start();
    clock->advance(2'000);
    QSignalSpy changed(player.get(), &LifePlayer::changed);
    // The event takes effect at once for connected(), while the task needs the clock to move
    // before it ends. No release is sent, since the module can no longer be reached, and a later
    // start is ignored.
    session->emitConnectionEvent();
    EXPECT_FALSE(player->connected());
    EXPECT_GE(changed.count(), 1);
    clock->advance(1'000);
    EXPECT_FALSE(player->isRunning());
    EXPECT_EQ(player->playback(), LifePlayback::stopped);
    EXPECT_EQ(player->message(), std::nullopt);
    EXPECT_EQ(count(CvRequestKind::release), 0U);
    EXPECT_EQ(session->absorbingReleases(), 0);
    player->start();
    EXPECT_FALSE(player->isRunning());
}

// One way for playback to end: the script prepares a fresh session, and message and
// absorbingReleases are what must be found afterwards. stopAfterwards is for a failure that shows
// only once the player is stopped.
struct EndCase {
    const char* name;
    std::function<void(ScriptedCvStreamSession&)> script;
    QString message;
    int absorbingReleases;
    bool stopAfterwards = false;
};

TEST_F(LifePlayerTest, EndsWithTheTextOfEachRefusalOrFailure)
{
    const EndCase cases[] = {
        {"no CV stream", [](auto& s) { s.cvStreamSupported = false; },
         QStringLiteral("This firmware does not support CV Stream."), 0},
        {"another app's lease", [](auto& s) { s.setForeignLease(true); },
         QStringLiteral("Another App is using CV Out."), 0},
        {"busy", [](auto& s) { s.refuse(CvRequestKind::lease, 4); },
         QStringLiteral("CV Out is busy. Try again."), 0},
        {"three late answers", [](auto& s) { s.refuse(CvRequestKind::write, 1, 3); },
         QStringLiteral("Playback stopped. Module error (code 1)."), 1},
        {"other failure",
         [](auto& s) {
             s.fail(CvRequestKind::write, std::make_exception_ptr(ProtocolException("schema")));
         },
         QStringLiteral("Playback stopped. ") + errorText(ProtocolException("schema")), 1},
        {"lease ended",
         [](auto& s) {
             auto* raw = &s;
             // The lambda is mutable so that its poll counter survives between calls; the fourth
             // status request finds the lease gone. It holds a plain pointer to the session that
             // stores it, so it may run only while that session lives. Nothing is released,
             // because there is no lease left.
             s.onRequest = [raw, polls = 0](CvRequestKind kind) mutable {
                 if (kind == CvRequestKind::status && ++polls == 4) {
                     raw->dropLease();
                 }
             };
         },
         QStringLiteral("CV Out lease ended. Press Play to resume."), 0},
        {"failed release",
         [](auto& s) {
             s.closeFails = true;
             s.fail(CvRequestKind::release, std::make_exception_ptr(StateError("gone")));
         },
         QStringLiteral("Could not release CV Out. Disconnect the module."), 1, true},
    };
    for (const EndCase& c : cases) {
        // The cases use their own session and player on the fixture's clock. The fixture's player
        // is not started here, so it sends nothing into the run.
        auto s = ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
        c.script(*s);
        auto p = LifePlayer::create(s, clock, random);
        p->start();
        clock->advance(3'000);
        if (c.stopAfterwards) {
            test::runTask(p->stop(), clock.get());
        }
        EXPECT_EQ(p->playback(), LifePlayback::stopped) << c.name;
        EXPECT_FALSE(p->isRunning()) << c.name;
        EXPECT_EQ(p->message(), c.message) << c.name;
        EXPECT_EQ(s->absorbingReleases(), c.absorbingReleases) << c.name;
        EXPECT_FALSE(p->lease()) << c.name;
        p->dispose();
        // Clears the hook before the session goes out of scope, together with the pointer it
        // captured.
        s->onRequest = nullptr;
    }
}

TEST_F(LifePlayerTest, TwoLateAnswersAreRetried)
{
    session->refuse(CvRequestKind::write, 1, 2);
    player->start();
    clock->advance(3'000);
    EXPECT_EQ(player->playback(), LifePlayback::playing);
    EXPECT_EQ(player->message(), std::nullopt);
    const auto& log = session->log();
    // Starts at 1 because each entry is judged by the one before it: after a refusal with code 1
    // the next request must be a status, not the same write again.
    for (size_t i = 1; i < log.size(); ++i) {
        if (log[i - 1].refusedWith == 1) {
            EXPECT_EQ(log[i].kind, CvRequestKind::status) << i;
        }
    }
}

TEST_F(LifePlayerTest, StrokesWhilePlayingChangeOnlyTheRunningEvolution)
{
    const LifeBoard seed = player->board();
    QSignalSpy changed(player.get(), &LifePlayer::changed);
    // Repainting live cells changes nothing and tells nobody.
    player->stroke(LifeBrush::cell, {7, 28}, {7, 28});
    player->stroke(LifeBrush::eraser, {0, 0}, {5, 0});
    // Boards are compared as handles here, so a stroke without effect must leave the very same
    // board in place, not an equal copy.
    EXPECT_EQ(player->board(), seed);
    EXPECT_EQ(changed.count(), 0);

    // Freezing keeps the painted block in place, so that the row can be compared exactly.
    player->setGenerationsPerBeat(0);
    player->start();
    clock->advance(2'000);
    changed.clear();
    player->stroke(LifeBrush::block, {40, 40}, {40, 40});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(player->board(), seed);
    // 3 << 39 sets bits 39 and 40: a block stroke at column 40 also covers column 39.
    EXPECT_EQ((*player->displayBoard())[40], uint64_t(3) << 39);
    player->stroke(LifeBrush::block, {40, 40}, {40, 40});
    EXPECT_EQ(changed.count(), 1);

    // Unlike a stroke, a load during playback replaces both the seed and the running board. The
    // stroke after the stop then edits the empty seed, leaving bit 1, value 2, in row 1.
    player->load(emptyLifeBoard());
    EXPECT_EQ(*player->displayBoard(), LifeRows{});
    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(player->displayBoard(), player->board());
    player->stroke(LifeBrush::cell, {1, 1}, {1, 1});
    EXPECT_EQ((*player->board())[1], 2U);
}

TEST(LifeTiming, PassFormulas)
{
    // 120 BPM MIDI clock: a beat is 499992 µs; at ×1 a column lasts 124998 µs.
    EXPECT_DOUBLE_EQ(life::columnUs(24, periodUs, 16), 124'998.0);
    EXPECT_EQ(life::columnsPerStep(124'998.0), 1);
    EXPECT_EQ(life::sampleIntervalUs(124'998.0, 1), 62'499);
    EXPECT_EQ(life::generationIntervalUs(24, periodUs, 4), 124'998);
    EXPECT_EQ(life::generationIntervalUs(24, periodUs, 0), 0);
    EXPECT_EQ(life::stepsPerBatch(124'998.0, 1, 62'499, 64), 3);
    // A step takes two frames, so a last argument of 3 leaves room for one step, while 64 allows
    // the full three.
    EXPECT_EQ(life::stepsPerBatch(124'998.0, 1, 62'499, 3), 1);
    // Very slow sync: one step per batch, frames of 700000 µs.
    EXPECT_EQ(life::sampleIntervalUs(1'500'000.0, 1), 700'000);
    EXPECT_EQ(life::stepsPerBatch(1'500'000.0, 1, 700'000, 64), 1);
    // Very fast: several columns per step, so that a step lasts 2 ms.
    EXPECT_EQ(life::columnsPerStep(600.0), 4);
    EXPECT_EQ(life::sampleIntervalUs(600.0, 4), 1'200);

    EXPECT_EQ(life::firstLeadUs(45'000, 45'000), 115'000);
    EXPECT_EQ(life::firstLeadUs(1'000, 1'000), 110'000);
    EXPECT_EQ(life::nextLeadUs(2'000), 25'000);
    EXPECT_EQ(life::nextLeadUs(900'000), 800'000);

    // Tick 50 at time 1000000, period 1000: the first beat tick at or after 1000001 is 73.
    EXPECT_EQ(life::anchorTick(1'000'001, 1'000'000, 1'000, 50, 24), 73);
    EXPECT_EQ(life::anchorTick(1'023'000, 1'000'000, 1'000, 50, 24), 73);
    EXPECT_EQ(life::anchorTick(1'000'001, 1'000'000, 1'000, 50, 1), 51);
    EXPECT_EQ(life::anchorTimeUs(1'000'000, 1'000, 73, 50), 1'023'000);
    // Tick counts read across their 32-bit wrap.
    EXPECT_EQ(life::anchorTimeUs(0, 1'000, 2, int64_t(1) << 32), 2'000);

    EXPECT_EQ(life::nextColumn(1'000, 1'000, 100.0, std::nullopt), 0);
    // A time between two columns rounds up: 101 µs past the anchor is beyond column 1, so column 2
    // is next. Times before the anchor give column 0, and a last column of 4 moves the answer on
    // to 5.
    EXPECT_EQ(life::nextColumn(1'101, 1'000, 100.0, std::nullopt), 2);
    EXPECT_EQ(life::nextColumn(1'100, 1'000, 100.0, std::nullopt), 1);
    EXPECT_EQ(life::nextColumn(0, 1'000, 100.0, std::nullopt), 0);
    EXPECT_EQ(life::nextColumn(1'100, 1'000, 100.0, 4), 5);
    // 1000 + 3 × 100.5 = 1301.5, rounded to 1302. Rounding each start from the anchor keeps
    // fractions from adding up over the columns.
    EXPECT_EQ(life::stepStartUs(1'000, 3, 100.5), 1'302);

    EXPECT_TRUE(life::tooEarly(1'000'000, 0, 45'000, 115'000, 10));
    EXPECT_FALSE(life::tooEarly(420'000, 0, 45'000, 115'000, 10));
    EXPECT_TRUE(life::tooEarly(0, 0, 45'000, 115'000, 1));
    EXPECT_EQ(life::ticksPerBeat(5), 24);
    EXPECT_EQ(life::ticksPerBeat(3), 1);
    EXPECT_EQ(life::ticksPerBeat(4), 1);
}

} // namespace
} // namespace vesk
