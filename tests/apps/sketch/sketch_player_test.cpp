// The Sketch player over a scripted CV stream session in virtual time: Play on a beat, the
// module's refusals and failures, following the Sync transport, clearing while playing, and
// the connection dropping.

#include "apps/sketch/sketch_player.h"
#include "platform/vesk_error.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

using test::CvRequestKind;
using test::ManualClock;
using test::ScriptedCvStreamSession;

constexpr int64_t twoTo32 = int64_t(1) << 32;
constexpr int64_t periodUs = 20'833; // 120 BPM MIDI clock
// 24 ticks make a beat of 499,992 µs, so the default loop of 8 beats lasts 3,999,936 µs.
constexpr int64_t beatUs = 24 * periodUs;
constexpr int64_t rampMv = 2'560; // 10 mV per sample

class SketchPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { pattern->fillTrackSegment(0, 0, 0, 256, rampMv); }

    // Disposing first and then letting a second pass gives the player's loop time to end before
    // the checks. They run after every test, so no test may leave a loop running or have sent
    // overlapping requests.
    void TearDown() override
    {
        player->dispose();
        clock->advance(1'000);
        EXPECT_FALSE(player->isLoopRunning());
        EXPECT_FALSE(session->overlapped());
    }

    size_t count(CvRequestKind kind) const { return session->requestsOf(kind).size(); }

    // Every frame played from `fromUs` on (module time) holds the ramp of lane 0 at the loop
    // position counted from a loop start at `anchorUs`.
    void expectRampFrom(int64_t anchorUs, int64_t fromUs, const char* label) const
    {
        // The loop length is read from the pattern, so the expectation follows its current number
        // of beats.
        const double loopUs = static_cast<double>(beatUs * pattern->loopBeats());
        int checked = 0;
        for (const test::CvPlayedFrame& f : session->played()) {
            if (f.moduleUs < fromUs) {
                continue;
            }
            // Frames before the anchor are expected to hold the start of the loop, position 0, not
            // a position wrapped back from its end.
            const double since = std::max<double>(static_cast<double>(f.moduleUs - anchorUs), 0);
            // One second after the anchor is a quarter of the 3,999,936 µs loop, so about 640 mV
            // is expected.
            const double expected = rampMv * (since / loopUs - std::floor(since / loopUs));
            const double off = std::abs(static_cast<double>(f.values[0]) - expected);
            // Near the loop's end the ramp jumps from 2560 to 0, so rounding may put a frame on
            // the other side of the jump. A frame of 0 against an expected 2559.5 is off by 2559.5
            // directly but by only 0.5 around the loop, and the smaller distance counts.
            EXPECT_LE(std::min(off, rampMv - off), 1.0) << label << " at " << f.moduleUs;
            EXPECT_EQ(f.values[1], 0) << label;
            ++checked;
        }
        // Without a minimum count the check would pass when no frame was played at all.
        EXPECT_GT(checked, 20) << label;
    }

    // The members are built in the order they are declared: the session needs the clock, and the
    // player needs the session, the pattern and the clock. Moving the player above any of them
    // would hand it an empty pointer. The ramp is drawn in SetUp, when the player already exists.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The module clock wraps a few seconds into every test.
    std::shared_ptr<ScriptedCvStreamSession> session =
        ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
    std::shared_ptr<SketchPattern> pattern = std::make_shared<SketchPattern>();
    std::shared_ptr<SketchPlayer> player = SketchPlayer::create(session, pattern, clock);
};

TEST_F(SketchPlayerTest, PlayStartsTheLoopOnABeatAndFollowsTheModuleClock)
{
    player->play();
    // play() changes the state before it returns; no time has to pass on the clock.
    EXPECT_EQ(player->state(), SketchPlayback::starting);
    EXPECT_TRUE(player->running());
    // Six seconds take the module clock past its wrap, which comes after three.
    clock->advance(6'000);
    EXPECT_EQ(player->state(), SketchPlayback::playing);
    ASSERT_TRUE(player->playhead());
    EXPECT_GE(*player->playhead(), 0.0);
    EXPECT_LT(*player->playhead(), 1.0);

    const auto& played = session->played();
    ASSERT_FALSE(played.empty());
    // The first frame falls on a tick whose count is 1 modulo 24 (tick 0 at module time 0).
    const int64_t first = played.front().moduleUs;
    EXPECT_EQ(first % periodUs, 0);
    // Beats fall on ticks 1, 25, 49 and so on, hence the 1 taken off before the remainder.
    EXPECT_EQ((first / periodUs - 1) % 24, 0);
    // The first frame is its own anchor: the loop has to start at position 0 on that beat and keep
    // to the module's clock from there.
    expectRampFrom(first, first, "played");
    for (const auto& w : session->requestsOf(CvRequestKind::write)) {
        EXPECT_FALSE(w.failed);
        EXPECT_LE(w.frames.size(), 7U);
        EXPECT_GE(w.intervalUs, 25'000);
    }
    // Played times are counted on past 2^32 instead of wrapping, so they can be compared directly.
    EXPECT_GT(played.back().moduleUs, twoTo32);
    EXPECT_EQ(count(CvRequestKind::lease), 1U);

    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(player->state(), SketchPlayback::stopped);
    EXPECT_EQ(player->error(), std::nullopt);
    EXPECT_FALSE(player->playhead());
    EXPECT_EQ(session->heldLease(), 0);
    // Stopping gives the lease back through the absorbing release, not the plain release request
    // that a stopped transport causes.
    EXPECT_EQ(session->absorbingReleases(), 1);
}

// One way for a run to end: the script prepares a fresh session before its player exists, and the
// player must then stop with this error text and this many absorbing releases.
struct EndCase {
    const char* name;
    std::function<void(ScriptedCvStreamSession&)> script;
    QString error;
    int absorbingReleases;
};

TEST_F(SketchPlayerTest, EndsWithTheTextOfEachRefusalOrFailure)
{
    // A release is expected where a lease was held or may have been granted. A lease request the
    // module refused, or one never sent because of another app, leaves nothing to release.
    // Refusals are scripted as request kind, error code and, where it is not one, how many times.
    const EndCase cases[] = {
        {"no CV stream", [](auto& s) { s.cvStreamSupported = false; },
         QStringLiteral("This firmware does not support CV Stream."), 0},
        {"another app's lease", [](auto& s) { s.setForeignLease(true); },
         QStringLiteral("Another App is using CV Out."), 0},
        {"three late answers", [](auto& s) { s.refuse(CvRequestKind::write, 1, 3); },
         QStringLiteral("CV frames reached the module too late. Try USB Control."), 1},
        {"busy when opening", [](auto& s) { s.refuse(CvRequestKind::lease, 4); },
         QStringLiteral("CV Stream is busy. Try playing again."), 0},
        // The open may have reached the module: whatever lease it reports is released.
        {"failed open",
         [](auto& s) {
             s.fail(CvRequestKind::lease, std::make_exception_ptr(VeskError("Link broke.")));
         },
         QStringLiteral("Sketch stopped while opening CV Stream. Link broke."), 1},
        {"refused upload", [](auto& s) { s.refuse(CvRequestKind::write, 6); },
         QStringLiteral("Sketch stopped while sending CV frames. Module error (code 6)."), 1},
    };
    for (const EndCase& c : cases) {
        auto s = ScriptedCvStreamSession::create(clock, twoTo32 - 3'000'000);
        c.script(*s);
        auto p = SketchPlayer::create(s, pattern, clock);
        // Follow Sync starts the run, so each case also shows that an error turns following off
        // and does not retry for ever.
        p->setFollowSync(true);
        clock->advance(3'000);
        EXPECT_EQ(p->state(), SketchPlayback::stopped) << c.name;
        EXPECT_FALSE(p->isLoopRunning()) << c.name;
        EXPECT_EQ(p->error(), c.error) << c.name;
        EXPECT_FALSE(p->followSync()) << c.name;
        EXPECT_EQ(s->absorbingReleases(), c.absorbingReleases) << c.name;
        // Even a request that fails with an exception ends just the player's run; the session
        // stays connected.
        EXPECT_TRUE(s->isConnected()) << c.name;
        // Comparing with a std::string compares the text, where two const char pointers would
        // compare addresses. The other app's lease must survive, while in every other case no
        // lease may be left.
        if (c.name == std::string("another app's lease")) {
            EXPECT_EQ(s->heldLease(), ScriptedCvStreamSession::foreignLease);
        } else {
            EXPECT_EQ(s->heldLease(), 0) << c.name;
        }
        p->dispose();
    }
}

TEST_F(SketchPlayerTest, TwoLateAnswersAreRetriedWithAnImmediatePoll)
{
    // Two refusals are one short of the three in a row that end the run in the table above.
    session->refuse(CvRequestKind::write, 1, 2);
    player->play();
    clock->advance(3'000);
    EXPECT_EQ(player->state(), SketchPlayback::playing);
    EXPECT_EQ(player->error(), std::nullopt);
    const auto writes = session->requestsOf(CvRequestKind::write);
    ASSERT_GT(writes.size(), 3U);
    // The second write is still refused and the third gets through, so the run goes on without an
    // error.
    EXPECT_EQ(writes[1].refusedWith, 1);
    EXPECT_FALSE(writes[2].failed);
    // A status read separates each retry from the refusal before it.
    const auto& log = session->log();
    for (size_t i = 1; i < log.size(); ++i) {
        if (log[i - 1].refusedWith == 1) {
            EXPECT_EQ(log[i].kind, CvRequestKind::status) << i;
        }
    }
}

TEST_F(SketchPlayerTest, ALostLeaseStopsWithItsText)
{
    player->play();
    clock->advance(2'000);
    ASSERT_EQ(player->state(), SketchPlayback::playing);
    // The module forgets the lease just before it answers a status read.
    bool armed = true;
    session->onRequest = [&](CvRequestKind kind) {
        // The exchange is reached only for a status read and disarms the hook at once, so the
        // lease is dropped a single time and other requests do not use it up.
        if (kind == CvRequestKind::status && std::exchange(armed, false)) {
            session->dropLease();
        }
    };
    clock->advance(1'000);
    EXPECT_EQ(player->state(), SketchPlayback::stopped);
    // The text names reading Sync as the step that failed, because the loss shows in a status
    // answer and not in a refused write.
    EXPECT_EQ(player->error(),
              QStringLiteral("Sketch stopped while reading Sync. CV Stream lease lost."));
}

TEST_F(SketchPlayerTest, FollowingSyncReleasesCvOutWhileTheTransportIsStopped)
{
    player->setFollowSync(true);
    clock->advance(2'000);
    ASSERT_EQ(player->state(), SketchPlayback::playing);
    ASSERT_NE(session->heldLease(), 0);

    // The scripted transport stops while the player holds a lease and has frames under way.
    session->sync.playing = false;
    clock->advance(1'000);
    EXPECT_EQ(player->state(), SketchPlayback::waitingForTransport);
    EXPECT_FALSE(player->playhead());
    EXPECT_EQ(session->heldLease(), 0);
    // The lease goes back by a plain release request, which the module accepts because the lease
    // is still valid. The player keeps following, in contrast to a stop.
    ASSERT_EQ(count(CvRequestKind::release), 1U);
    EXPECT_FALSE(session->requestsOf(CvRequestKind::release)[0].failed);
    // While it waits the player may neither write nor lease, so that other apps can use CV Out.
    // Two seconds without a change in either count show it.
    const size_t writesWhileStopped = count(CvRequestKind::write);
    clock->advance(2'000);
    EXPECT_EQ(count(CvRequestKind::write), writesWhileStopped);
    EXPECT_EQ(count(CvRequestKind::lease), 1U);

    // Start: the module counts ticks from now, and the loop restarts at tick 1.
    const int64_t startUs = session->moduleNowUs();
    // All of these fields change before the clock moves again, so the player's next status read
    // sees the whole Start and not half of it.
    session->sync.originUs = startUs;
    session->sync.transport = 250;
    session->sync.transportRevision = 1;
    session->sync.transportUs = startUs;
    session->sync.playing = true;
    clock->advance(3'000);
    EXPECT_EQ(player->state(), SketchPlayback::playing);
    EXPECT_EQ(count(CvRequestKind::lease), 2U);
    // Tick 1 comes one period after the new origin, which makes it the anchor. Checking from the
    // origin itself includes any frames before tick 1, which must hold position 0.
    expectRampFrom(startUs + periodUs, startUs, "after Start");

    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_FALSE(player->followSync() && player->running());
}

TEST_F(SketchPlayerTest, ClearingWhilePlayingEmptiesTheQueueAndKeepsThePhase)
{
    player->play();
    clock->advance(3'000);
    ASSERT_EQ(player->state(), SketchPlayback::playing);
    const int64_t anchor = session->played().front().moduleUs;
    // The number of writes so far is also the index of the first write after the clear.
    const size_t writesBefore = count(CvRequestKind::write);

    pattern->clear();
    clock->advance(1'000);
    const auto writes = session->requestsOf(CvRequestKind::write);
    ASSERT_GT(writes.size(), writesBefore);
    const auto& clearing = writes[writesBefore];
    EXPECT_EQ(clearing.frames, (std::vector<std::vector<int64_t>>{std::vector<int64_t>(8, 0)}));
    // A start and interval of 0 mark a single frame for immediate output, replacing the timed
    // frames still queued.
    EXPECT_EQ(clearing.startUs, 0);
    EXPECT_EQ(clearing.intervalUs, 0);
    // Nothing of the old drawing is left to play.
    for (const auto& f : session->played()) {
        if (f.moduleUs > clearing.moduleUs) {
            EXPECT_EQ(f.values, std::vector<int64_t>(8, 0));
        }
    }
    EXPECT_EQ(player->state(), SketchPlayback::playing);

    // The drawing is back before the next playhead position is known, so the check below starts a
    // second later: the empty frames already queued may still play until then.
    const int64_t redrawnUs = session->moduleNowUs();
    pattern->fillTrackSegment(0, 0, 0, 256, rampMv);
    clock->advance(3'000);
    // Same anchor: the new drawing plays in the old phase (after frames queued before it).
    expectRampFrom(anchor, redrawnUs + 1'000'000, "redrawn");
    // The cleared pattern kept its lease; a new one would mean that the loop had been restarted.
    EXPECT_EQ(count(CvRequestKind::lease), 1U);
}

TEST_F(SketchPlayerTest, AConnectionEventStopsForGoodWithoutARelease)
{
    player->setFollowSync(true);
    clock->advance(2'000);
    ASSERT_EQ(player->state(), SketchPlayback::playing);
    session->emitConnectionEvent();
    // The checks up to the next clock advance hold as soon as the event returns; the loop itself
    // needs time to end.
    EXPECT_FALSE(player->available());
    EXPECT_FALSE(player->running());
    EXPECT_FALSE(player->followSync());
    EXPECT_EQ(player->state(), SketchPlayback::stopped);
    EXPECT_FALSE(player->playhead());
    clock->advance(1'000);
    EXPECT_FALSE(player->isLoopRunning());
    EXPECT_EQ(player->error(), std::nullopt);
    // Neither kind of release is sent, as the connection the lease belonged to is gone, and no
    // error is shown.
    EXPECT_EQ(count(CvRequestKind::release), 0U);
    EXPECT_EQ(session->absorbingReleases(), 0);

    // The player stays unavailable after the event, so both ways of starting it are ignored.
    player->play();
    player->setFollowSync(true);
    EXPECT_FALSE(player->isLoopRunning());
    EXPECT_FALSE(player->followSync());
}

TEST_F(SketchPlayerTest, FollowSyncWhileWindingDownStartsWhenTheLoopCompletes)
{
    player->play();
    clock->advance(2'000);
    // The task is kept and not awaited yet: the stop has already begun, as the state shows, but
    // the old loop is still winding down.
    auto stopping = player->stop();
    EXPECT_EQ(player->state(), SketchPlayback::stopping);
    player->setFollowSync(true);
    test::runTask(std::move(stopping), clock.get());
    // Completing the stop starts the following run directly; no second call is needed.
    EXPECT_TRUE(player->isLoopRunning());
    clock->advance(2'000);
    EXPECT_EQ(player->state(), SketchPlayback::playing);
    // The new run opens its own lease, since the stop gave up the first.
    EXPECT_EQ(count(CvRequestKind::lease), 2U);

    // Turned off, it stops; Play while following is ignored.
    player->setFollowSync(false);
    clock->advance(1'000);
    EXPECT_EQ(player->state(), SketchPlayback::stopped);
    EXPECT_EQ(session->heldLease(), 0);
}

TEST(SketchTiming, BatchRules)
{
    // 40,000 µs over seven frames would come to under 6 ms each, so the 25 ms minimum applies. In
    // the next two, the frames times their interval exceed the first argument: 7 × 116,666 is
    // 816,662 against 700,000, and one frame lasts 450,000 against 300,000.
    EXPECT_EQ(sketch::intervalUs(40'000, 7), 25'000);
    EXPECT_EQ(sketch::intervalUs(700'000, 7), 116'666);
    EXPECT_EQ(sketch::intervalUs(300'000, 1), 450'000);
    EXPECT_EQ(sketch::maxLeadUs(25'000, 7), 1'750'000);
    // The flag selects the margin added to the first argument: 100 ms when false, 10 ms when true.
    // The last case would come to 2,010,000 and is held at 40 ms below the maximum lead,
    // 1,710,000.
    EXPECT_EQ(sketch::leadUs(40'000, 1'750'000, false), 140'000);
    EXPECT_EQ(sketch::leadUs(300'000, 1'750'000, false), 400'000);
    EXPECT_EQ(sketch::leadUs(2'000, 1'750'000, true), 12'000);
    EXPECT_EQ(sketch::leadUs(2'000'000, 1'750'000, true), 1'710'000);
    // The longer the delay, the fewer frames the next batch holds, but at least one remains, even
    // after 90 s.
    EXPECT_EQ(sketch::framesAfterLateAnswer(7, 550'000), 7);
    EXPECT_EQ(sketch::framesAfterLateAnswer(7, 900'000), 3);
    EXPECT_EQ(sketch::framesAfterLateAnswer(7, 90'000'000), 1);
    // Ahead is read across the 2^32 wrap.
    EXPECT_EQ(sketch::aheadUs(twoTo32 + 5'000, 4'000), 1'000);
    EXPECT_EQ(sketch::aheadUs(std::nullopt, 4'000), 0);
}

TEST(SketchTiming, BeatsAndAnchors)
{
    CvStreamStatus s;
    s.source = 1;
    s.periodUs = 1'000;
    s.tick = 50;
    s.tickUs = 1'000'000;
    // Tick 49 + 24 = 73 is the first beat tick (count 1 modulo 24) after tick 50.
    EXPECT_EQ(sketch::playStart(1'000'000, 1'000'500, s), (SketchPlayStart{22'500, 73}));
    EXPECT_EQ(sketch::playStart(1'023'000, 1'000'000, s), (SketchPlayStart{23'000, 73}));
    EXPECT_EQ(sketch::playStart(1'023'001, 1'000'000, s), (SketchPlayStart{47'000, 97}));
    // Without a transport the anchor is the latest beat tick reached, 49 at tick 50.
    EXPECT_EQ(sketch::followSyncAnchor(s), (SketchAnchor{0.0, 49}));
    EXPECT_DOUBLE_EQ(sketch::beatsAt(s, SketchAnchor{0.0, 49}, 1'023'000), 1.0);
    // The anchor's first part is a fraction of a tick: at tick 50, one tick past 49, half a tick
    // is taken off and 0.5 / 24 beats remain. An anchor still ahead, such as tick 73, gives 0 and
    // not a negative position.
    EXPECT_DOUBLE_EQ(sketch::beatsAt(s, SketchAnchor{0.5, 49}, 1'000'000), 0.5 / 24);
    EXPECT_DOUBLE_EQ(sketch::beatsAt(s, SketchAnchor{0.0, 73}, 1'000'000), 0.0);
    s.transport = 250;
    EXPECT_EQ(sketch::followSyncAnchor(s), (SketchAnchor{0.0, 1}));

    // Ableton Link: a tick is a beat and the clock runs without recent ticks.
    s.source = 4;
    s.transport = 0;
    // From tick 46 to tick 50 is four beats here, with no division by 24.
    EXPECT_DOUBLE_EQ(sketch::beatsAt(s, SketchAnchor{0.0, 46}, 1'000'000), 4.0);
    // The last tick is now 8 s old, which stops the clock for source 1 but not for source 4. At
    // 200 ms after the tick, source 1 counts as running again.
    s.stream.deviceUs = 9'000'000;
    EXPECT_TRUE(sketch::syncClockRunning(s));
    s.source = 1;
    EXPECT_FALSE(sketch::syncClockRunning(s));
    s.stream.deviceUs = 1'200'000;
    EXPECT_TRUE(sketch::syncClockRunning(s));
    // A period of 0 means no tempo: the clock counts as stopped and the position is 0, with no
    // division by the period.
    s.periodUs = 0;
    EXPECT_FALSE(sketch::syncClockRunning(s));
    EXPECT_DOUBLE_EQ(sketch::beatsAt(s, SketchAnchor{0.0, 0}, 1'000'000), 0.0);
}

} // namespace
} // namespace vesk
