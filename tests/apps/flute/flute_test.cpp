// The Flute voice's notes and frames, and the player over a scripted CV stream session.

#include "apps/flute/flute_player.h"
#include "core/protocol/protocol_exception.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

using test::CvRequestKind;
using test::ManualClock;
using test::ScriptedCvStreamSession;

// Checks how FluteVoice turns fingering, scale and breath level into a frame of eight CV values,
// and how FlutePlayer sends those frames through a scripted session. A frame holds the pitch
// twice, the breath twice and one gate for each of the four holes. The player claims the lease,
// applies one silent frame at once and then follows the breath with timed ramps of six frames,
// while note changes go out at once. Its start, stop and dispose return completions, which the
// tests finish on the manual clock before they read the session's log.
constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(FluteVoiceTest, NotesAndFrames)
{
    FluteVoice voice;
    std::vector<int> notes;
    // The fingerings are listed from the lowest note to the highest, so in the major scale they
    // give a rising scale over two octaves and a tone.
    for (int mask : fluteFingerings) {
        notes.push_back(voice.noteFor(mask));
    }
    EXPECT_EQ(notes,
              (std::vector<int>{48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74}));
    EXPECT_EQ(voice.noteFor(16 + 15), 48); // only the four hole bits count
    struct Case {
        int holes;
        FluteScale scale;
        int64_t pitch;
    };
    // The pitch is in millivolts with 0 at note 60 and 1'000 to the octave. Note 48 gives -1'000,
    // and note 74 gives 14 * 1'000 / 12 = 1'167 after rounding. The pentatonic scale has fewer
    // notes to the octave, so the same open fingering reaches 2'000.
    for (const Case& c :
         {Case{15, FluteScale::major, -1000}, Case{9, FluteScale::major, 0},
          Case{0, FluteScale::major, 1167}, Case{0, FluteScale::pentatonic, 2000}}) {
        voice.holes = c.holes;
        voice.scale = c.scale;
        EXPECT_EQ(voice.outputFrame()[0], c.pitch) << c.holes;
        EXPECT_EQ(voice.outputFrame()[1], c.pitch) << c.holes;
    }
    voice.scale = FluteScale::major;
    voice.holes = 2; // hole 2 alone
    int changes = 0;
    QObject::connect(&voice, &FluteVoice::levelChanged, [&] { ++changes; });
    voice.setLevel(0.5);
    // Setting the same level again must not signal a change.
    voice.setLevel(0.5);
    EXPECT_EQ(changes, 1);
    // Half breath is 2'500 of 5'000. The holes value 2 is the second bit, so the gate appears at
    // index 5, the second of the four hole outputs.
    EXPECT_EQ(voice.outputFrame(),
              (std::vector<int64_t>{voice.outputFrame()[0], voice.outputFrame()[0], 2500, 2500, 0,
                                    5000, 0, 0}));
    // A silent frame clears breath and gates but keeps the pitch, so a note that is fading does
    // not jump.
    const auto silent = voice.outputFrame(true);
    EXPECT_EQ(silent[0], voice.outputFrame()[0]);
    EXPECT_EQ(std::vector<int64_t>(silent.begin() + 2, silent.end()), std::vector<int64_t>(6, 0));
    voice.setLevel(1.7);
    EXPECT_EQ(voice.level(), 1.0);
    voice.setLevel(std::nan(""));
    EXPECT_EQ(voice.level(), 0.0);
    // Infinity is treated like NaN and gives 0, whereas a finite level above 1 is cut to 1.
    voice.setLevel(INFINITY);
    EXPECT_EQ(voice.level(), 0.0);
    // The highest note of the top octave and root: B7 plus a tone, within 5 V.
    voice.octave = 5;
    voice.root = 11;
    voice.holes = 0;
    EXPECT_EQ(voice.outputFrame()[0], 4083);
    EXPECT_EQ(fluteScaleLabel(FluteScale::phrygian), QStringLiteral("Phrygian"));
}

class FlutePlayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        finish(player->dispose());
        EXPECT_FALSE(session->overlapped());
    }

    // Waits for a completion in virtual time. It also serves completions that are already done,
    // such as a stop when nothing runs.
    void finish(SharedCompletion<void> c)
    {
        test::runTask(test::waitFor(std::move(c)), clock.get());
    }
    std::vector<test::CvRequestRecord> writes() const
    {
        return session->requestsOf(CvRequestKind::write);
    }
    // Takes the first of the two breath outputs, at index 2 of each frame.
    std::vector<int64_t> breaths(const test::CvRequestRecord& w) const
    {
        std::vector<int64_t> out;
        for (const auto& f : w.frames) {
            out.push_back(f[2]);
        }
        return out;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The module clock wraps a moment into every test.
    std::shared_ptr<ScriptedCvStreamSession> session =
        ScriptedCvStreamSession::create(clock, twoTo32 - 1'000);
    // The player keeps a plain pointer to the voice. Declared before the player, the voice is
    // destroyed after it.
    FluteVoice voice;
    std::shared_ptr<FlutePlayer> player = FlutePlayer::create(session, &voice, clock);
};

TEST_F(FlutePlayerTest, FirstFrameAtOnceThenBreathAsRamps)
{
    EXPECT_EQ(player->label(), QStringLiteral("Output off"));
    voice.setLevel(1.0);
    voice.holes = 1;
    finish(player->start());
    clock->advance(30);
    EXPECT_EQ(player->label(), QStringLiteral("CV 1–8 live"));
    auto all = writes();
    ASSERT_GE(all.size(), 2U);
    // Breath 0 at once, even though the level is already up; then a ramp to 5000.
    EXPECT_EQ(all[0].startUs, 0);
    EXPECT_EQ(all[0].frames.size(), 1U);
    EXPECT_EQ(breaths(all[0]), std::vector<int64_t>{0});
    EXPECT_EQ(all[0].frames[0][4], 5000);
    // Six equal steps from 0 to 5'000 are 833.3 each, rounded frame by frame. The ramp begins one
    // step above the old level and ends exactly on the new one.
    EXPECT_EQ(breaths(all[1]), (std::vector<int64_t>{833, 1667, 2500, 3333, 4167, 5000}));
    EXPECT_EQ(all[1].intervalUs, 3000);
    // Scheduled ahead of the module by at least 8 ms, across the wrap.
    const int64_t ahead = moduleTimeDifference(all[1].startUs, all[1].moduleUs % twoTo32);
    EXPECT_GE(ahead, 8'000);
    EXPECT_LT(ahead, 20'000);
    // The module clock starts 1 ms before 2^32, so a small start time shows that the ramp was
    // scheduled past the wrap.
    EXPECT_LT(all[1].startUs, 100'000);

    // Back down, at most one attempt per 16 ms.
    voice.setLevel(0.0);
    clock->advance(100);
    all = writes();
    EXPECT_EQ(breaths(all.back()), (std::vector<int64_t>{4167, 3333, 2500, 1667, 833, 0}));
    // Starts at 2 because the 16 ms spacing is checked between ramps, not between the first silent
    // frame and the ramp after it.
    for (size_t i = 2; i < all.size(); ++i) {
        EXPECT_GE(all[i].sentUs - all[i - 1].sentUs, 16'000) << i;
    }
    // A note change goes out at once with the breath the module plays.
    voice.holes = 3;
    // Assigning holes signals nothing, so the player has to be told. setLevel emits its own signal
    // and needs no such call.
    player->inputChanged();
    clock->advance(30);
    EXPECT_EQ(writes().back().startUs, 0);
    EXPECT_EQ(writes().back().frames[0][5], 5000);
    EXPECT_EQ(breaths(writes().back()), std::vector<int64_t>{0});

    const auto stopping = player->stop();
    // A stop while another is running joins it and returns the same completion, so no second
    // release is sent.
    EXPECT_TRUE(player->stop() == stopping);
    finish(stopping);
    EXPECT_EQ(player->output(), FluteOutput::stopped);
    EXPECT_EQ(session->heldLease(), 0);
    finish(player->stop()); // already stopped: at once
}

// A ramp refused as late is replaced by a single frame applied at once, half way to the target:
// from 0 towards 5'000 that is 2'500. Each such refusal here also adds 8 ms of lead, so the next
// ramp is scheduled at least 8 + 8 = 16 ms ahead.
TEST_F(FlutePlayerTest, RefusedRampsJumpHalfWayAndAddLead)
{
    finish(player->start());
    clock->advance(10);
    session->refuse(CvRequestKind::write, 1);
    voice.setLevel(1.0);
    clock->advance(12);
    auto all = writes();
    // The three writes are the first silence, the refused ramp and the jump that replaces it.
    ASSERT_GE(all.size(), 3U);
    EXPECT_EQ(all[1].refusedWith, 1);
    EXPECT_EQ(all[2].startUs, 0);
    EXPECT_EQ(breaths(all[2]), std::vector<int64_t>{2500});
    EXPECT_EQ(player->extraLeadUs(), 8'000);
    clock->advance(40);
    all = writes();
    // The next ramp goes on from the half-way level, 8 ms further ahead.
    EXPECT_EQ(breaths(all[3]), (std::vector<int64_t>{2917, 3333, 3750, 4167, 4583, 5000}));
    EXPECT_GE(moduleTimeDifference(all[3].startUs, all[3].moduleUs % twoTo32), 16'000);
    EXPECT_EQ(player->extraLeadUs(), 7'000); // decays by 1 ms per accepted ramp
    EXPECT_EQ(player->output(), FluteOutput::live);
    // The level lands in the end.
    EXPECT_EQ(session->played().back().values[2], 5000);
}

TEST_F(FlutePlayerTest, AFailedWriteSendsSilenceThenReleases)
{
    voice.holes = 15;
    voice.setLevel(0.5);
    finish(player->start());
    clock->advance(30);
    session->fail(CvRequestKind::write,
                  std::make_exception_ptr(ProtocolException(QStringLiteral("schema"))));
    voice.holes = 1;
    player->inputChanged();
    clock->advance(50);
    EXPECT_EQ(player->output(), FluteOutput::failed);
    EXPECT_EQ(player->label(), QStringLiteral("CV Stream failed"));
    const auto& log = session->log();
    ASSERT_GE(log.size(), 2U);
    // The last two requests have to be the silence and the release, in this order, because writing
    // needs the lease.
    const auto& silence = log[log.size() - 2];
    EXPECT_EQ(silence.kind, CvRequestKind::write);
    EXPECT_EQ(std::vector<int64_t>(silence.frames[0].begin() + 2, silence.frames[0].end()),
              std::vector<int64_t>(6, 0));
    EXPECT_EQ(log.back().kind, CvRequestKind::release);
    EXPECT_EQ(session->heldLease(), 0);
}

TEST_F(FlutePlayerTest, AStartDuringAStopClaimsOnceTheLeaseIsReleased)
{
    finish(player->start());
    clock->advance(10);
    const auto stopped = player->stop();
    const auto restarted = player->start();
    // The new start only queues behind the running stop, so the state does not change yet.
    EXPECT_EQ(player->output(), FluteOutput::stopping);
    finish(restarted);
    EXPECT_TRUE(stopped.isCompleted());
    EXPECT_EQ(player->output(), FluteOutput::live);
    EXPECT_EQ(session->requestsOf(CvRequestKind::lease).size(), 2U);

    // A later stop cancels a start that waits for the running one.
    const auto stopping = player->stop();
    const auto cancelled = player->start();
    // This stop joins the running one and also drops the start queued behind it. The dropped start
    // still completes, otherwise waiting for it would never end.
    EXPECT_TRUE(player->stop() == stopping);
    finish(cancelled);
    EXPECT_EQ(player->output(), FluteOutput::stopped);
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_EQ(session->requestsOf(CvRequestKind::lease).size(), 2U);
}

TEST_F(FlutePlayerTest, ClaimOutcomesStopDuringTheClaimAndDisconnection)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedCvStreamSession&)> script;
        FluteOutput expected;
    };
    const Case cases[] = {
        {"no CV stream", [](auto& s) { s.cvStreamSupported = false; }, FluteOutput::unsupported},
        {"foreign lease", [](auto& s) { s.setForeignLease(true); }, FluteOutput::busy},
        {"code 4", [](auto& s) { s.refuse(CvRequestKind::lease, 4); }, FluteOutput::busy},
        {"code 6", [](auto& s) { s.refuse(CvRequestKind::lease, 6); }, FluteOutput::failed},
    };
    for (const Case& c : cases) {
        // Each case has its own session, voice and player on the fixture's clock, so a refused
        // claim leaves nothing behind for the next case.
        auto s = ScriptedCvStreamSession::create(clock);
        c.script(*s);
        FluteVoice v;
        auto p = FlutePlayer::create(s, &v, clock);
        finish(p->start());
        EXPECT_EQ(p->output(), c.expected) << c.name;
        EXPECT_TRUE(s->requestsOf(CvRequestKind::write).empty()) << c.name;
        finish(p->dispose());
    }

    // With a round trip of 10 ms the claim is still under way after 12 ms, so the stop lands
    // inside it.
    session->roundTripMs = 10;
    auto started = player->start();
    clock->advance(12);
    finish(player->stop());
    finish(started);
    EXPECT_EQ(player->output(), FluteOutput::stopped);
    EXPECT_EQ(session->heldLease(), 0);
    // The granted lease got silence and its release; nothing else was written.
    EXPECT_EQ(writes().size(), 1U);

    started = player->start();
    clock->advance(12);
    session->emitConnectionEvent();
    finish(started);
    EXPECT_EQ(player->output(), FluteOutput::disconnected);
    // The one release belongs to the stopped claim above. After the connection event none is sent.
    EXPECT_EQ(session->requestsOf(CvRequestKind::release).size(), 1U);
    // Starting after the connection is lost completes without a claim and leaves the output
    // disconnected.
    finish(player->start());
    EXPECT_EQ(player->output(), FluteOutput::disconnected);
}

} // namespace
} // namespace vesk
