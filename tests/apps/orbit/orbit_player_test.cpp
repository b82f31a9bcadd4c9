// The Orbit player over a scripted CV stream session in virtual time.

#include "apps/orbit/orbit_player.h"
#include "core/protocol/protocol_exception.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::CvRequestKind;
using test::ManualClock;
using test::ScriptedCvStreamSession;

// Checks how an OrbitPlayer claims the CV outputs, streams values and a gate, and gives the
// outputs back. start, stop and dispose return completions, which finish awaits while driving the
// virtual clock; setValues and setGate only change what the next write will carry. Tests that act
// in the middle of a request raise the session's round trip time and advance the clock by hand.
// Whether a lease must be released depends on what the module may have granted, and the session's
// log shows it. Teardown disposes the player and checks that no requests overlapped.
class OrbitPlayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        finish(player->dispose());
        EXPECT_FALSE(session->overlapped());
    }

    void finish(SharedCompletion<void> c)
    {
        test::runTask(test::waitFor(std::move(c)), clock.get());
    }
    std::vector<test::CvRequestRecord> writes() const
    {
        return session->requestsOf(CvRequestKind::write);
    }
    size_t count(CvRequestKind kind) const { return session->requestsOf(kind).size(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<OrbitPlayer> player = OrbitPlayer::create(session, clock);
};

TEST_F(OrbitPlayerTest, GoesLiveAndCoalescesValueChanges)
{
    EXPECT_EQ(orbitOutputText(player->output()), QStringLiteral("OrbitOutput.stopped"));
    finish(player->start());
    EXPECT_EQ(player->output(), OrbitOutput::live);
    clock->advance(10);
    // The first flush writes the rest frame.
    ASSERT_EQ(writes().size(), 1U);
    // The rest frame goes out although no value was set, so the outputs start from a known state
    // and not from whatever they held before.
    EXPECT_EQ(writes()[0].frames, (std::vector<std::vector<int64_t>>{{0, 0, 0, 0, 0, 0, 0, 0}}));

    player->setValues({100, 200, 300});
    clock->advance(5);
    // Comes 15 ms after going live, inside the 20 ms spacing, so it replaces the pending values;
    // 100, 200 and 300 are not sent.
    player->setValues({1000, -2000, 3000});
    EXPECT_EQ(writes().size(), 1U); // nothing before 20 ms
    clock->advance(30);
    ASSERT_EQ(writes().size(), 2U);
    // The three values fill two slots each, and the last two slots carry the gate.
    EXPECT_EQ(writes()[1].frames,
              (std::vector<std::vector<int64_t>>{{1000, 1000, -2000, -2000, 3000, 3000, 0, 0}}));
    EXPECT_EQ(writes()[1].startUs, 0);
    // Unchanged values send nothing.
    player->setValues({1000, -2000, 3000});
    clock->advance(100);
    EXPECT_EQ(writes().size(), 2U);

    finish(player->stop());
    EXPECT_EQ(player->output(), OrbitOutput::stopped);
    EXPECT_EQ(session->heldLease(), 0);
}

TEST_F(OrbitPlayerTest, AQuickPressAndReleaseEndsWithTheGateOff)
{
    finish(player->start());
    clock->advance(10);
    session->roundTripMs = 20;
    player->setGate(true);
    clock->advance(2); // the gate-on write is in flight
    // The gate goes off while the write that turns it on is still unanswered. The player has to
    // remember the change and send it afterwards; if it compared with the last answered frame,
    // where the gate was off, it would see no difference and leave the gate on.
    player->setGate(false);
    clock->advance(100);
    const auto all = writes();
    // The rest frame, gate on, gate off.
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(all[1].frames[0][6], 5000);
    EXPECT_EQ(all[2].frames[0][6], 0);
    EXPECT_EQ(all[2].frames[0][7], 0);
}

// One outcome of a claim: the script prepares the session, and leases is how many lease requests
// may be sent before the player gives up.
struct ClaimCase {
    const char* name;
    std::function<void(ScriptedCvStreamSession&)> script;
    OrbitOutput expected;
    QString text;
    size_t leases;
};

TEST_F(OrbitPlayerTest, EveryWayANewClaimEnds)
{
    const ClaimCase cases[] = {
        {"no CV stream", [](auto& s) { s.cvStreamSupported = false; }, OrbitOutput::unsupported,
         QStringLiteral("CV Stream unavailable"), 0},
        {"foreign lease", [](auto& s) { s.setForeignLease(true); }, OrbitOutput::busy,
         QStringLiteral("CV outputs in use"), 0},
        {"claim refused with 4", [](auto& s) { s.refuse(CvRequestKind::lease, 4); },
         OrbitOutput::busy, QStringLiteral("CV outputs in use"), 1},
        {"claim refused with 6", [](auto& s) { s.refuse(CvRequestKind::lease, 6); },
         OrbitOutput::failed, QStringLiteral("CV output interrupted"), 1},
        {"status fails",
         [](auto& s) {
             s.fail(CvRequestKind::status,
                    std::make_exception_ptr(ProtocolException(QStringLiteral("schema"))));
         },
         OrbitOutput::failed, QStringLiteral("CV output interrupted"), 0},
    };
    for (const ClaimCase& c : cases) {
        auto s = ScriptedCvStreamSession::create(clock);
        c.script(*s);
        auto p = OrbitPlayer::create(s, clock);
        finish(p->start());
        EXPECT_EQ(p->output(), c.expected) << c.name;
        EXPECT_EQ(p->statusText(), c.text) << c.name;
        EXPECT_EQ(s->requestsOf(CvRequestKind::lease).size(), c.leases) << c.name;
        EXPECT_TRUE(s->requestsOf(CvRequestKind::write).empty()) << c.name;
        // A refused or unsent claim granted nothing, so there is nothing to release.
        EXPECT_EQ(s->absorbingReleases(), 0) << c.name;
        finish(p->dispose());
    }
}

TEST_F(OrbitPlayerTest, AnUnansweredClaimReleasesWhatTheModuleGranted)
{
    // After a timeout the module may have granted the lease although the answer was lost. Unlike a
    // refusal, this calls for a release, or the outputs could stay taken.
    session->fail(CvRequestKind::lease,
                  std::make_exception_ptr(TimeoutError(QStringLiteral("No reply"))));
    finish(player->start());
    EXPECT_EQ(player->output(), OrbitOutput::failed);
    EXPECT_EQ(session->absorbingReleases(), 1);
    // A later start claims again.
    finish(player->start());
    EXPECT_EQ(player->output(), OrbitOutput::live);
}

TEST_F(OrbitPlayerTest, StopDuringTheClaimWaitsAndReleasesTheGrantedLease)
{
    session->roundTripMs = 10;
    auto started = player->start();
    // With a round trip of 10 ms the status is answered at 10 and the claim at 20, so 12 falls
    // between the two.
    clock->advance(12); // status answered, the claim is on its way
    ASSERT_EQ(count(CvRequestKind::lease), 1U);
    // The stop cannot release yet, because the claim has no answer. It waits for it, then returns
    // the lease before a frame is written. Both completions must be finished.
    auto stopped = player->stop();
    EXPECT_EQ(player->output(), OrbitOutput::stopping);
    // A second stop answers the running one.
    EXPECT_TRUE(player->stop() == stopped);
    finish(stopped);
    finish(started);
    EXPECT_EQ(player->output(), OrbitOutput::stopped);
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_TRUE(writes().empty());
}

TEST_F(OrbitPlayerTest, AStartDuringAStopDoesNothing)
{
    finish(player->start());
    clock->advance(10);
    const auto stopped = player->stop();
    EXPECT_EQ(player->output(), OrbitOutput::stopping);
    // The start completes at once or later, but without a new claim: the lease count stays at one.
    finish(player->start());
    finish(stopped);
    EXPECT_EQ(player->output(), OrbitOutput::stopped);
    EXPECT_EQ(count(CvRequestKind::lease), 1U);
}

TEST_F(OrbitPlayerTest, AConnectionEventDuringTheClaimSendsNothing)
{
    session->roundTripMs = 10;
    auto started = player->start();
    clock->advance(12);
    // The state changes at once, without waiting for the claim. When that ends, it must not
    // overwrite disconnected, and no release follows, even though a claim was under way.
    session->emitConnectionEvent();
    EXPECT_EQ(player->output(), OrbitOutput::disconnected);
    finish(started);
    EXPECT_EQ(player->output(), OrbitOutput::disconnected);
    EXPECT_EQ(player->statusText(), QStringLiteral("Vesk disconnected"));
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(count(CvRequestKind::release), 0U);
    EXPECT_EQ(session->absorbingReleases(), 0);
    // Disconnected is final.
    finish(player->start());
    EXPECT_EQ(player->output(), OrbitOutput::disconnected);
}

TEST_F(OrbitPlayerTest, AFailedWriteReleasesAndFailsAndStartClaimsAgain)
{
    finish(player->start());
    clock->advance(10);
    session->fail(CvRequestKind::write,
                  std::make_exception_ptr(ProtocolException(QStringLiteral("schema"))));
    // A gate change is needed to cause a write, since unchanged output sends nothing; that write
    // meets the scripted failure.
    player->setGate(true);
    clock->advance(50);
    EXPECT_EQ(player->output(), OrbitOutput::failed);
    EXPECT_EQ(session->heldLease(), 0);
    // The lease was held when the write failed, so the player returns it without a call to stop.
    // Failed is not final, unlike disconnected: a new start claims a second lease.
    EXPECT_EQ(session->absorbingReleases(), 1);
    finish(player->start());
    EXPECT_EQ(player->output(), OrbitOutput::live);
    EXPECT_EQ(count(CvRequestKind::lease), 2U);
}

} // namespace
} // namespace vesk
