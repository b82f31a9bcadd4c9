// The Euclidean player over a scripted CV stream session in virtual time: waits, the failure
// table, sync restarts, edits while playing, the playhead, stopping and connection loss.

#include "apps/euclidean/euclidean_player.h"
#include "core/protocol/protocol_exception.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::CvRequestKind;
using test::ManualClock;
using test::ScriptedCvStreamSession;

// Runs EuclideanPlayer against a scripted session and checks it from the outside: its state and
// message, the log of requests it sends, the frames the session played and the lease still held.
// Time moves only when a test advances the manual clock or hands it to runTask, so a test scripts
// the session first, then advances, then reads the log. The pattern is shared with the player,
// which lets a test edit it during playback. Tests that loop over cases build a new clock, session
// and player together, because the session and player are created on that clock. The
// EuclideanSteps tests need no session and check the step arithmetic on its own.
constexpr int64_t twoTo32 = int64_t(1) << 32;
constexpr int64_t midiPeriodUs = 20'833; // 120 BPM MIDI clock

// The members are initialised in declaration order, and each one needs those above it: the session
// takes the clock, and the player takes the session, pattern and clock. Keep that order when
// adding members. TearDown sees only the objects held last, so a test that replaces them in a loop
// has to check the earlier ones itself.
class EuclideanPlayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        player->dispose();
        // dispose() returns before the player's loop has ended. This second of virtual time lets
        // the loop run out, and without it the next check could still find it running.
        clock->advance(1'000);
        EXPECT_FALSE(player->isLoopRunning());
        EXPECT_FALSE(session->overlapped());
    }

    // One second is enough for the default sync to reach playback, which callers assert before
    // they go on. Sync settings meant to apply from the start have to be scripted before this
    // call.
    void play(int64_t ms = 1'000)
    {
        player->start();
        clock->advance(ms);
    }

    // Refused writes are in this list too, so a test that wants only accepted ones has to look at
    // failed or refusedWith.
    std::vector<test::CvRequestRecord> writes() const
    {
        return session->requestsOf(CvRequestKind::write);
    }
    size_t count(CvRequestKind kind) const { return session->requestsOf(kind).size(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The module clock wraps a few seconds into every test.
    std::shared_ptr<ScriptedCvStreamSession> session =
        ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
    // The player reads this same object, so setTrack during playback reaches it without another
    // call.
    std::shared_ptr<EuclideanPattern> pattern = std::make_shared<EuclideanPattern>();
    std::shared_ptr<EuclideanPlayer> player = EuclideanPlayer::create(session, pattern, clock);
};

// Whether the frames alternate gate and silence and every gate matches the tracks from some
// step g0 on, each gate's step counted on the step grid from the first one.
bool gatesFollowPattern(const std::vector<test::CvPlayedFrame>& played,
                        const std::vector<EuclideanTrack>& tracks, double stepUs)
{
    // The index is the distance from the first gate in whole steps. With steps of 249'996 µs,
    // gates at 0, 249'996 and 749'988 get 0, 1 and 3, so a skipped step leaves a gap instead of
    // shifting the later gates against the pattern.
    std::vector<std::pair<int64_t, std::vector<int64_t>>> gates; // (step index, values)
    for (size_t i = 0; i < played.size(); i += 2) {
        // The last gate may not have its silence yet, so an odd number of frames is accepted.
        if (played.size() > i + 1 && played[i + 1].values != std::vector<int64_t>(8, 0)) {
            return false; // every gate frame is followed by silence
        }
        gates.emplace_back(
            std::llround(double(played[i].moduleUs - played.front().moduleUs) / stepUs),
            played[i].values);
    }
    // The absolute number of the first step is not known here, so each candidate is tried, and a
    // single g0 has to fit all gates on all eight outputs. With no frames at all the first
    // candidate fits and the result is true, so callers check separately that something was
    // played.
    for (int64_t g0 = 0; g0 < 144; ++g0) {
        bool all = true;
        for (const auto& [index, values] : gates) {
            // The test of all in the loop condition matters across gates as well: after one
            // mismatch the loop body is not entered for later gates, so a later match cannot turn
            // the result back to true.
            for (size_t o = 0; o < 8 && all; ++o) {
                all = values[o] == (isHit(tracks[o], g0 + index) ? 5000 : 0);
            }
        }
        if (all) {
            return true;
        }
    }
    return false;
}

TEST_F(EuclideanPlayerTest, PlaysTheDefaultPatternOnTheMidiClockGrid)
{
    EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
    int changes = 0;
    // Connected before start() so that the change to waiting is counted along with the change to
    // playing.
    QObject::connect(player.get(), &EuclideanPlayer::changed, [&] { ++changes; });
    player->start();
    // start() sets the waiting state itself, before the clock has moved at all.
    EXPECT_EQ(player->state(), EuclideanPlayback::waiting);
    EXPECT_EQ(player->message(), QStringLiteral("Waiting for Sync…"));
    clock->advance(10'000);

    EXPECT_EQ(player->state(), EuclideanPlayback::playing);
    EXPECT_EQ(player->message(), std::nullopt);
    EXPECT_GE(changes, 2);
    ASSERT_EQ(count(CvRequestKind::lease), 1U);
    const auto all = writes();
    ASSERT_GT(all.size(), 12U);
    // The first write applies silence at once; then steps of 12 ticks (250 ms), gates of half.
    EXPECT_EQ(all[0].frames.size(), 1U);
    EXPECT_EQ(all[0].startUs, 0);
    for (size_t i = 1; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].failed);
        // Six frames are three steps, each a gate frame and a silence frame. A write has one
        // interval for all its frames, so the gate has to last exactly half a step: 12 * 20'833 =
        // 249'996 µs, and half of that is 124'998.
        EXPECT_LE(all[i].frames.size(), 6U);
        EXPECT_EQ(all[i].frames.size() % 2, 0U);
        EXPECT_EQ(all[i].intervalUs, 124'998);
    }
    const auto& played = session->played();
    // The first played frame is the silence applied at once. Leaving it out puts the gates at even
    // indexes, as the loop below and gatesFollowPattern expect.
    std::vector<test::CvPlayedFrame> steps(played.begin() + 1, played.end());
    for (size_t i = 0; i < steps.size(); ++i) {
        // Gates lie on the module's tick grid (tick 0 at module time 0).
        if (i % 2 == 0) {
            EXPECT_LE(std::abs(steps[i].moduleUs % midiPeriodUs), 1) << i;
        }
        if (i > 0) {
            EXPECT_GT(steps[i].moduleUs, steps[i - 1].moduleUs);
        }
    }
    EXPECT_TRUE(gatesFollowPattern(steps, pattern->tracks, 12.0 * midiPeriodUs));
    // Streaming polls the status at most every 160 ms.
    EXPECT_LE(count(CvRequestKind::status), 10'000U / 160 + 8);

    runTask(player->stop(), clock.get());
    EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
    EXPECT_EQ(player->message(), std::nullopt);
    EXPECT_EQ(session->heldLease(), 0);
}

// The script changes the sync before start(), so the player never sees the default sync in these
// cases.
struct WaitCase {
    const char* name;
    std::function<void(test::ScriptedSync&)> script;
    std::optional<QString> waitText; // none: plays
};

TEST_F(EuclideanPlayerTest, WaitsForSyncWithoutTheLease)
{
    // The module clock starts at 2^32 - 3 s, so ticks frozen at 2^32 - 4 s are already a second
    // old when Play is pressed. A period of 166 µs gives steps of 12 * 166 = 1'992 µs, just under
    // the 2 ms limit.
    const WaitCase cases[] = {
        {"transport stopped", [](auto& s) { s.playing = false; },
         QStringLiteral("Waiting for Sync transport…")},
        {"Clock IN never waits for a transport",
         [](auto& s) {
             s.source = 3;
             s.playing = false;
             s.periodUs = 60'000;
         },
         std::nullopt},
        {"Link never goes stale",
         [](auto& s) {
             // The freeze time of 0 lies far further back than the one in the stale case, yet this
             // source must still play.
             s.source = 4;
             s.periodUs = 500'000;
             s.frozenAtUs = 0;
         },
         std::nullopt},
        {"stale ticks", [](auto& s) { s.frozenAtUs = twoTo32 - 4'000'000; },
         QStringLiteral("Waiting for Sync…")},
        {"no tick period", [](auto& s) { s.periodUs = 0; }, QStringLiteral("Waiting for Sync…")},
        {"steps under 2 ms", [](auto& s) { s.periodUs = 166; },
         QStringLiteral("Sync is too fast for Gate output.")},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        clock = std::make_shared<ManualClock>();
        session = ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
        player = EuclideanPlayer::create(session, pattern, clock);
        c.script(session->sync);
        play(3'000);
        if (c.waitText) {
            EXPECT_EQ(player->state(), EuclideanPlayback::waiting);
            EXPECT_EQ(player->message(), c.waitText);
            // Waiting must not even ask for the lease, so that CV Out stays free for other clients
            // until there is a usable sync.
            EXPECT_EQ(count(CvRequestKind::lease), 0U);
            EXPECT_EQ(count(CvRequestKind::write), 0U);
        } else {
            EXPECT_EQ(player->state(), EuclideanPlayback::playing);
            EXPECT_GT(count(CvRequestKind::write), 1U);
        }
        // The cases that play hold the lease at this point. Disposing and letting the loop end has
        // to give it back, which TearDown could not check for any but the last case.
        player->dispose();
        clock->advance(1'000);
        EXPECT_EQ(session->heldLease(), 0);
    }
}

TEST_F(EuclideanPlayerTest, AWaitGivesTheLeaseBackAndSyncTakesItAgain)
{
    play();
    ASSERT_EQ(player->state(), EuclideanPlayback::playing);
    session->sync.playing = false;
    // Half a second has to cover the next status read, which is where the stopped transport shows,
    // and the release that follows it.
    clock->advance(500);
    EXPECT_EQ(player->message(), QStringLiteral("Waiting for Sync transport…"));
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_EQ(count(CvRequestKind::release), 1U);
    EXPECT_EQ(player->readPlayhead(), std::nullopt);
    session->sync.playing = true;
    clock->advance(1'000);
    EXPECT_EQ(player->state(), EuclideanPlayback::playing);
    // The count runs from the start of the test: one lease for the first playback and one after
    // the transport returned.
    EXPECT_EQ(count(CvRequestKind::lease), 2U);
}

struct FailureCase {
    const char* name;
    // Scripted once the player plays (or before start when `beforeStart`).
    std::function<void(ScriptedCvStreamSession&)> script;
    // Cases that break the claim itself have to be scripted before start(), since a playing player
    // already holds its lease. The others wait for playback, so that they hit a streaming request
    // and not the first silence.
    bool beforeStart;
    std::optional<QString> message; // none: keeps playing
};

TEST_F(EuclideanPlayerTest, FailureTable)
{
    // The returned script captures code and times by value because it runs long after this call
    // has returned.
    const auto refuseWrites = [](int code, int times) {
        return [code, times](ScriptedCvStreamSession& s) {
            s.refuse(CvRequestKind::write, code, times);
        };
    };
    const QString late = QStringLiteral("CV frames arrived late. Try USB Control.");
    const QString busy = QStringLiteral("CV Out is busy. Try again.");
    // The same code means different things at different requests. Code 4 at a write is retried but
    // at the lease means busy. Code 1 at a write is forgiven twice and ends playback at the third
    // refusal running, while at the lease it ends the attempt at once.
    const FailureCase cases[] = {
        {"queue full at a write", refuseWrites(4, 1), false, std::nullopt},
        {"two late refusals", refuseWrites(1, 2), false, std::nullopt},
        {"third late refusal running", refuseWrites(1, 3), false, late},
        {"code 6", refuseWrites(6, 1), false,
         QStringLiteral("CV Out is unavailable on this module.")},
        {"code 4 at the lease", [](auto& s) { s.refuse(CvRequestKind::lease, 4); }, true, busy},
        {"code 1 outside a timed write", [](auto& s) { s.refuse(CvRequestKind::lease, 1); }, true,
         late},
        {"other failure",
         [](auto& s) {
             s.fail(CvRequestKind::status,
                    std::make_exception_ptr(ProtocolException(QStringLiteral("schema"))));
         },
         false, QStringLiteral("Playback stopped. Check the Control connection and try again.")},
        {"lease lost",
         [](auto& s) {
             // Lost just before a status read, which is where the player learns of it.
             s.onRequest = [&s](CvRequestKind kind) {
                 if (kind == CvRequestKind::status) {
                     s.dropLease();
                     s.onRequest = nullptr;
                 }
             };
         },
         false, QStringLiteral("CV Out lease ended. Press Play to retry.")},
        {"foreign lease", [](auto& s) { s.setForeignLease(true); }, true, busy},
        {"no CV stream", [](auto& s) { s.cvStreamSupported = false; }, true,
         QStringLiteral("This firmware does not support CV Stream.")},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        clock = std::make_shared<ManualClock>();
        session = ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
        player = EuclideanPlayer::create(session, pattern, clock);
        if (c.beforeStart) {
            c.script(*session);
            play(2'000);
        } else {
            play();
            ASSERT_EQ(player->state(), EuclideanPlayback::playing);
            c.script(*session);
            clock->advance(2'000);
        }
        // A player that survived is disposed here so that the lease check below holds for it too.
        // A player that failed gets no such help: it has to have released the lease and ended its
        // loop by itself.
        if (!c.message) {
            EXPECT_EQ(player->state(), EuclideanPlayback::playing);
            EXPECT_EQ(player->message(), std::nullopt);
            player->dispose();
            clock->advance(1'000);
        } else {
            EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
            EXPECT_EQ(player->message(), c.message);
            EXPECT_FALSE(player->isLoopRunning());
        }
        // Given back, or never taken from the client that holds it.
        EXPECT_EQ(session->heldLease(), std::string(c.name) == "foreign lease"
                                            ? ScriptedCvStreamSession::foreignLease
                                            : 0);
        EXPECT_FALSE(session->overlapped());
    }
}

// Step k lies on tick 1 + 12k, counted from the transport's origin. With the origin 1 s back, step
// 3 was due at 20'833 + 749'988 = 770'821 µs and is past, while step 4 at 1'020'817 µs is still
// ahead. That is why the first step played is 4 or later.
TEST_F(EuclideanPlayerTest, AStartedTransportPutsStepZeroOnTickOne)
{
    // The transport started (MIDI Start) a second before Play: tick 0 lies there.
    session->sync.transport = 250;
    session->sync.originUs = session->moduleNowUs() - 1'000'000;
    play(3'000);
    ASSERT_EQ(player->state(), EuclideanPlayback::playing);
    const int64_t stepZero = session->sync.originUs + midiPeriodUs;
    const auto& played = session->played();
    ASSERT_GT(played.size(), 9U);
    // The steps already past are skipped; every gate lies on the grid from step 0 and carries
    // the pattern of its own step number.
    const int64_t firstStep = (played[1].moduleUs - stepZero) / (12 * midiPeriodUs);
    EXPECT_GE(firstStep, 4);
    // The silence at index 0 is still in the list here, so the gates are at odd indexes.
    for (size_t i = 1; i < played.size(); i += 2) {
        const int64_t since = played[i].moduleUs - stepZero;
        EXPECT_EQ(since % (12 * midiPeriodUs), 0) << i;
        const int64_t g = since / (12 * midiPeriodUs);
        for (size_t o = 0; o < 8; ++o) {
            EXPECT_EQ(played[i].values[o], isHit(pattern->tracks[o], g) ? 5000 : 0) << g;
        }
    }
}

TEST_F(EuclideanPlayerTest, AFullQueuePollsAtOnceAndALateRefusalRetriesLater)
{
    play();
    const size_t before = session->log().size();
    session->refuse(CvRequestKind::write, 4);
    clock->advance(1'000);
    auto log = session->log();
    size_t refused = before;
    // Looks for the first refused request after the mark. If there is none the index reaches the
    // end of the log, and the assertion below stops the test before it reads past it.
    while (refused < log.size() && !log[refused].refusedWith) {
        ++refused;
    }
    ASSERT_LT(refused + 1, log.size());
    // After a refusal for a full queue the player reads the status before it writes again.
    EXPECT_EQ(log[refused + 1].kind, CvRequestKind::status);

    session->refuse(CvRequestKind::write, 1);
    const size_t mark = session->log().size();
    clock->advance(1'000);
    log = session->log();
    std::vector<test::CvRequestRecord> later;
    for (size_t i = mark; i < log.size(); ++i) {
        if (log[i].kind == CvRequestKind::write) {
            later.push_back(log[i]);
        }
    }
    // The first write after the mark is the refused one and the second is its retry. Their start
    // times are module times that wrap at 2^32, so they are compared with moduleTimeDifference, as
    // a plain subtraction would go wrong with the wrap between them.
    ASSERT_GE(later.size(), 2U);
    ASSERT_EQ(later[0].refusedWith, 1);
    // The retry starts after the refused first frame.
    EXPECT_GT(moduleTimeDifference(later[1].startUs, later[0].startUs), 0);
    EXPECT_FALSE(later[1].failed);
}

// When the release is refused the player closes the session instead, so the session ends up closed
// in both rounds. Stopping stays quiet if that close works, and only a failed close leaves a
// message for the user.
TEST_F(EuclideanPlayerTest, AFailedReleaseWhoseCloseFailsAsksToReconnect)
{
    for (bool closeFails : {false, true}) {
        SCOPED_TRACE(closeFails);
        clock = std::make_shared<ManualClock>();
        session = ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
        player = EuclideanPlayer::create(session, pattern, clock);
        play();
        session->closeFails = closeFails;
        session->refuse(CvRequestKind::release, 3);
        runTask(player->stop(), clock.get());
        EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
        EXPECT_TRUE(session->isClosed());
        if (closeFails) {
            EXPECT_EQ(player->message(),
                      QStringLiteral("Could not release CV Out. Reconnect Control."));
        } else {
            EXPECT_EQ(player->message(), std::nullopt);
        }
    }
}

TEST_F(EuclideanPlayerTest, ASyncRestartReleasesAndRebuildsTheGrid)
{
    play(2'000);
    const size_t mark = session->log().size();
    session->sync.syncEpoch = 1;
    session->sync.originUs = session->moduleNowUs() + 7'000; // the new clock's tick 0
    clock->advance(2'000);
    const auto& log = session->log();
    size_t released = mark;
    // Requests of the old grid may still be sent after the mark, so the order is read from the
    // release on. Without a release nothing is collected and the comparison below fails.
    while (released < log.size() && log[released].kind != CvRequestKind::release) {
        ++released;
    }
    std::vector<CvRequestKind> kinds;
    for (size_t i = released; i < log.size(); ++i) {
        // Status reads can fall between the other requests at any point, so they are left out of
        // the order.
        if (log[i].kind != CvRequestKind::status && kinds.size() < 3) {
            kinds.push_back(log[i].kind);
        }
    }
    EXPECT_EQ(kinds, (std::vector<CvRequestKind>{CvRequestKind::release, CvRequestKind::lease,
                                                 CvRequestKind::write}));
    EXPECT_EQ(player->state(), EuclideanPlayback::playing);
    // The new gates lie on the new tick grid.
    const auto& played = session->played();
    // Frames are written as pairs of gate and silence, so the last one is a silence and the one
    // before it is the last gate.
    const auto& last = played[played.size() - 2];
    EXPECT_LE(std::abs((last.moduleUs - session->sync.originUs) % midiPeriodUs), 1);
}

// An unchanged track simply counts on from its start. An edited one takes its position in the old
// ring, reduces it to the new length and moves the start to match. For step 21 in a ring of 16 the
// position is 5, so the start becomes 21 - 5 = 16. For step -3 the position is 13, which in a ring
// of 12 becomes 1, and the start -4.
TEST(EuclideanSteps, AnEditedTrackKeepsItsPositionInTheRing)
{
    struct Case {
        int64_t g;
        EuclideanTrackStart start;
        EuclideanTrack current;
        int64_t local;
        int64_t newStart;
    };
    const Case cases[] = {
        {21, {0, {16, 4, 0}}, {16, 4, 0}, 21, 0}, {21, {0, {16, 4, 0}}, {8, 3, 1}, 5, 16},
        {21, {0, {16, 4, 0}}, {16, 5, 0}, 5, 16}, {-3, {0, {16, 4, 0}}, {12, 4, 0}, 1, -4},
        {40, {36, {9, 2, 0}}, {3, 1, 0}, 1, 39},
    };
    for (const Case& c : cases) {
        // localStep updates the start it is given, so it works on a copy. Afterwards the copy
        // holds the edited track, and the next call with that track counts as unchanged.
        EuclideanTrackStart start = c.start;
        EXPECT_EQ(euclidean::localStep(c.g, start, c.current), c.local) << c.g;
        EXPECT_EQ(start, (EuclideanTrackStart{c.newStart, c.current})) << c.g;
    }
}

TEST(EuclideanSteps, SizesAndLimits)
{
    // 120 BPM MIDI clock: 250 ms steps, 125 ms gates, up to three steps a write.
    EXPECT_EQ(euclidean::gateUs(249'996.0), 124'998);
    EXPECT_EQ(euclidean::stepsPerWrite(249'996.0, 124'998, 64, 1'000'000), 3);
    // Each step takes two frames, so five frames have room for two steps and the fifth stays
    // unused.
    EXPECT_EQ(euclidean::stepsPerWrite(249'996.0, 124'998, 5, 1'000'000), 2);
    // A second step would begin 249'996 µs after the first, beyond the 200'000 given here.
    EXPECT_EQ(euclidean::stepsPerWrite(249'996.0, 124'998, 64, 200'000), 1);
    // Steps over 1.2 s: one per write, the gate held at 1.2 s.
    EXPECT_EQ(euclidean::gateUs(3'000'000.0), 1'200'000);
    // With the gate held at 1.2 s, gate and silence are no longer equally long. One interval for
    // the whole write would put a second gate at 2.4 s instead of 3 s, so each step needs a write
    // of its own.
    EXPECT_EQ(euclidean::stepsPerWrite(3'000'000.0, 1'200'000, 64, 1'800'000), 1);
    // The 2 ms gate floor.
    EXPECT_EQ(euclidean::gateUs(3'000.0), 2'000);
    EXPECT_EQ(euclidean::lookaheadUs(2'000, 2'000), 190'000);
    EXPECT_EQ(euclidean::lookaheadUs(1'000'000, 1'000'000), 1'300'000);
    EXPECT_EQ(euclidean::horizonUs(190'000, 2'000), 202'000);
    EXPECT_EQ(euclidean::horizonUs(1'300'000, 1'000'000), 1'800'000);
    EXPECT_EQ(euclideanTicksPerStep(1), 12.0);
    EXPECT_EQ(euclideanTicksPerStep(3), 2.0);
    // Half a tick per step means two steps to each tick, so this value cannot be an integer.
    EXPECT_EQ(euclideanTicksPerStep(4), 0.5);
    EXPECT_EQ(euclideanTicksPerStep(5), 12.0);
}

TEST_F(EuclideanPlayerTest, AnEditWhilePlayingLeavesQueuedStepsAlone)
{
    play(2'000);
    const int64_t editedAt = session->moduleNowUs();
    const size_t writtenBefore = writes().size();
    // A copy, because the session's own list goes on growing while the comparison below needs the
    // state at the edit.
    const std::vector<test::CvPlayedFrame> queued = session->played();
    // Without frames still ahead of the module clock the test would prove nothing about queued
    // steps.
    ASSERT_GT(queued.back().moduleUs, editedAt);
    // Sixteen hits in sixteen steps make each step a hit, so the check needs no step numbers: any
    // gate frame written after the edit must have CV 1 high.
    pattern->setTrack(0, EuclideanTrack(16, 16, 0));
    clock->advance(2'000);
    const auto all = writes();
    ASSERT_GT(all.size(), writtenBefore + 2);
    // The frames queued before the edit still sound as written.
    const auto& played = session->played();
    ASSERT_GT(played.size(), queued.size());
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(played[i].moduleUs, queued[i].moduleUs);
        EXPECT_EQ(played[i].values, queued[i].values);
    }
    // Every step written since gates CV 1.
    for (size_t w = writtenBefore; w < all.size(); ++w) {
        for (size_t f = 0; f < all[w].frames.size(); f += 2) {
            EXPECT_EQ(all[w].frames[f][0], 5000) << w;
        }
    }
}

TEST_F(EuclideanPlayerTest, ThePlayheadNeverGoesBack)
{
    EXPECT_EQ(player->readPlayhead(), std::nullopt);
    player->start();
    double last = -1;
    double firstSeen = -1;
    // 1'500 turns of 5 ms are 7.5 s, about 30 steps of 250 ms, which leaves ample room for the ten
    // steps of progress required at the end.
    for (int i = 0; i < 1'500; ++i) {
        // A wandering round trip moves the clock estimate back and forth.
        session->roundTripMs = 2 + (i * 7) % 40;
        clock->advance(5);
        if (const auto head = player->readPlayhead()) {
            EXPECT_GE(head->step, last);
            EXPECT_EQ(head->cycles.size(), 8U);
            if (firstSeen < 0) {
                firstSeen = head->step;
            }
            last = head->step;
        }
    }
    // The order check alone would also pass for a playhead that stands still or never appears. In
    // both cases last equals firstSeen and this line fails.
    EXPECT_GT(last, firstSeen + 10);
}

TEST_F(EuclideanPlayerTest, StopAndDisposeDuringTheLeaseRequestReleaseIt)
{
    for (bool disposing : {false, true}) {
        SCOPED_TRACE(disposing);
        clock = std::make_shared<ManualClock>();
        session = ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
        player = EuclideanPlayer::create(session, pattern, clock);
        int changesAfterDispose = 0;
        std::optional<QCoro::Task<void>> stopping;
        // The disposing round resets player before the lease request may arrive, so the hook needs
        // a pointer of its own. It stays valid because the running loop still owns the player.
        EuclideanPlayer* raw = player.get();
        session->onRequest = [&, raw](CvRequestKind kind) {
            if (kind != CvRequestKind::lease) {
                return;
            }
            if (disposing) {
                raw->dispose();
                QObject::connect(raw, &EuclideanPlayer::changed, [&] { ++changesAfterDispose; });
            } else {
                // The task is only stored here and run to its end later. This hook runs inside the
                // lease request that the stop has to wait for, so it cannot wait itself.
                stopping = player->stop();
                EXPECT_EQ(player->state(), EuclideanPlayback::stopping);
                EXPECT_EQ(player->message(), QStringLiteral("Stopping…"));
            }
        };
        // Only the loop keeps a disposed player alive.
        std::weak_ptr<EuclideanPlayer> weak = player;
        player->start();
        if (disposing) {
            player.reset();
        }
        clock->advance(1'000);
        ASSERT_EQ(count(CvRequestKind::lease), 1U);
        EXPECT_EQ(count(CvRequestKind::release), 1U);
        // The lease arrives after the stop and goes straight back, without even the first silence.
        EXPECT_EQ(count(CvRequestKind::write), 0U);
        EXPECT_EQ(session->heldLease(), 0);
        if (disposing) {
            EXPECT_EQ(changesAfterDispose, 0);
            EXPECT_TRUE(weak.expired());
            // TearDown disposes a player, so the one given up above has to be replaced.
            player = EuclideanPlayer::create(session, pattern, clock);
        } else {
            ASSERT_TRUE(stopping);
            runTask(std::move(*stopping), clock.get());
            EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
            EXPECT_EQ(player->message(), std::nullopt);
        }
        // The hook refers to variables of this round, which end with it, while the session lives
        // on.
        session->onRequest = nullptr;
    }
}

TEST_F(EuclideanPlayerTest, AConnectionEventEndsPlaybackQuietly)
{
    play();
    const size_t mark = session->log().size();
    session->emitConnectionEvent();
    clock->advance(1'000);
    EXPECT_FALSE(player->connected());
    EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
    EXPECT_EQ(player->message(), std::nullopt);
    EXPECT_EQ(session->absorbingReleases(), 0);
    // After a connection event the player must send no release.
    for (size_t i = mark; i < session->log().size(); ++i) {
        EXPECT_NE(session->log()[i].kind, CvRequestKind::release);
    }
    // A player that has lost its connection does not start again, and its loop is not launched.
    player->start();
    EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
    EXPECT_FALSE(player->isLoopRunning());
}

} // namespace
} // namespace vesk
