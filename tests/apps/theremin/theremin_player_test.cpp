// The Theremin player over a scripted CV stream session in virtual time.

#include "apps/theremin/theremin_player.h"
#include "platform/vesk_error.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::CvRequestKind;
using test::ManualClock;
using test::ScriptedCvStreamSession;

// Each test gets its own clock, session and player. The player is built from the other two, so the
// declaration order of the members matters: clock, then session, then player.
class ThereminPlayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Disposing runs after every test, whatever state the player was left in, and comes before
        // the overlap check so that requests made while disposing are covered too.
        finish(player->dispose());
        EXPECT_FALSE(session->overlapped());
    }

    void finish(SharedCompletion<void> c)
    {
        test::runTask(test::waitFor(std::move(c)), clock.get());
    }
    std::vector<int64_t> frame(int64_t v) const { return std::vector<int64_t>(8, v); }
    // Returns the frames in the order they were written. It also checks that each write request
    // carries a single frame with start time 0, so every test that calls it verifies the request
    // shape as well.
    std::vector<std::vector<int64_t>> sent() const
    {
        std::vector<std::vector<int64_t>> out;
        for (const auto& w : session->requestsOf(CvRequestKind::write)) {
            EXPECT_EQ(w.frames.size(), 1U);
            EXPECT_EQ(w.startUs, 0);
            out.push_back(w.frames.front());
        }
        return out;
    }
    size_t count(CvRequestKind kind) const { return session->requestsOf(kind).size(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    int64_t value = 100;
    // The callback reads `value` when the player asks for a frame, not when a change is announced.
    // Tests therefore set `value` first and then call inputChanged().
    std::shared_ptr<ThereminPlayer> player =
        ThereminPlayer::create(session, clock, [this] { return frame(value); });
};

TEST_F(ThereminPlayerTest, WritesTheFirstFrameThenDebouncedChanges)
{
    EXPECT_EQ(thereminOutputText(player->output()), QStringLiteral("ThereminOutput.stopped"));
    finish(player->start());
    clock->advance(10);
    EXPECT_EQ(player->output(), ThereminOutput::live);
    EXPECT_EQ(sent(), (std::vector<std::vector<int64_t>>{frame(100)}));
    // A second start while live does nothing.
    finish(player->start());
    EXPECT_EQ(count(CvRequestKind::lease), 1U);

    // Changes come at 0 and 5 ms. At 15 ms nothing new has been written, and by 35 ms one write
    // has gone out with 300. The 200 is never sent, because the frame is read when the debounce
    // fires.
    value = 200;
    player->inputChanged();
    clock->advance(5);
    value = 300;
    player->inputChanged();
    clock->advance(10);
    EXPECT_EQ(sent().size(), 1U);
    clock->advance(20);
    EXPECT_EQ(sent(), (std::vector<std::vector<int64_t>>{frame(100), frame(300)}));
    // The timer fired, so a later change arms it again; an unchanged frame is not sent.
    player->inputChanged();
    clock->advance(40);
    EXPECT_EQ(sent().size(), 2U);
    value = 400;
    player->inputChanged();
    clock->advance(40);
    EXPECT_EQ(sent().back(), frame(400));

    finish(player->stop());
    EXPECT_EQ(player->output(), ThereminOutput::stopped);
    EXPECT_EQ(session->heldLease(), 0);
}

TEST_F(ThereminPlayerTest, AChangeDuringAWriteIsStillSent)
{
    finish(player->start());
    clock->advance(10);
    // The reply now takes longer than one 25 ms step, so the second change and its flush both meet
    // an unanswered write. No further change follows, so if that flush were simply dropped, 300
    // would never reach the session.
    session->roundTripMs = 40;
    value = 200;
    player->inputChanged();
    clock->advance(25); // the write of 200 is in flight
    value = 300;
    player->inputChanged();
    clock->advance(25); // its flush finds the write in flight
    clock->advance(100);
    EXPECT_EQ(sent(), (std::vector<std::vector<int64_t>>{frame(100), frame(200), frame(300)}));
    // And the debounce still works afterwards.
    value = 500;
    player->inputChanged();
    clock->advance(100);
    EXPECT_EQ(sent().back(), frame(500));
}

TEST_F(ThereminPlayerTest, ClaimOutcomes)
{
    // `script` prepares the session before the player exists; `absorbingReleases` is the number of
    // such releases the session must have counted once start() has finished.
    struct Case {
        const char* name;
        std::function<void(ScriptedCvStreamSession&)> script;
        ThereminOutput expected;
        int absorbingReleases;
    };
    // Code 4 counts as busy, like a foreign lease, while code 3 is a plain failure. Only the
    // timeout expects an absorbing release: without an answer it stays unknown whether the lease
    // was granted.
    const Case cases[] = {
        {"no CV stream", [](auto& s) { s.cvStreamSupported = false; }, ThereminOutput::unsupported,
         0},
        {"foreign lease", [](auto& s) { s.setForeignLease(true); }, ThereminOutput::busy, 0},
        {"code 4", [](auto& s) { s.refuse(CvRequestKind::lease, 4); }, ThereminOutput::busy, 0},
        {"code 3", [](auto& s) { s.refuse(CvRequestKind::lease, 3); }, ThereminOutput::failed, 0},
        {"no answer",
         [](auto& s) {
             s.fail(CvRequestKind::lease,
                    std::make_exception_ptr(TimeoutError(QStringLiteral("No reply"))));
         },
         ThereminOutput::failed, 1},
    };
    for (const Case& c : cases) {
        // A fresh session for each case keeps scripted refusals and recorded requests from leaking
        // into the next one. The fixture's own player stays idle here.
        auto s = ScriptedCvStreamSession::create(clock);
        c.script(*s);
        auto p = ThereminPlayer::create(s, clock, [] { return std::vector<int64_t>(8, 0); });
        finish(p->start());
        EXPECT_EQ(p->output(), c.expected) << c.name;
        EXPECT_TRUE(s->requestsOf(CvRequestKind::write).empty()) << c.name;
        EXPECT_EQ(s->absorbingReleases(), c.absorbingReleases) << c.name;
        finish(p->dispose());
    }
}

TEST_F(ThereminPlayerTest, StopWhileClaimingWaitsAndReleasesTheGrantedLease)
{
    session->roundTripMs = 10;
    auto started = player->start();
    clock->advance(12);
    auto stopped = player->stop();
    // A repeated stop hands back the same completion, so both callers wait for the same shutdown.
    EXPECT_TRUE(player->stop() == stopped);
    finish(stopped);
    // The overtaken start has to complete as well, or whoever awaits it would hang.
    finish(started);
    EXPECT_EQ(player->output(), ThereminOutput::stopped);
    EXPECT_EQ(count(CvRequestKind::lease), 1U);
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_EQ(count(CvRequestKind::write), 0U);
}

TEST_F(ThereminPlayerTest, AConnectionEventIsFinalAndSendsNothing)
{
    session->roundTripMs = 10;
    auto started = player->start();
    clock->advance(12);
    session->emitConnectionEvent();
    finish(started);
    EXPECT_EQ(player->output(), ThereminOutput::disconnected);
    // Both calls still complete after the disconnect, but neither changes the output, and start()
    // does not bring the player back.
    finish(player->stop());
    finish(player->start());
    EXPECT_EQ(player->output(), ThereminOutput::disconnected);
    EXPECT_EQ(count(CvRequestKind::write), 0U);
    EXPECT_EQ(session->absorbingReleases(), 0);
}

TEST_F(ThereminPlayerTest, AFailedWriteReleasesAndFails)
{
    finish(player->start());
    clock->advance(10);
    session->refuse(CvRequestKind::write, 6);
    value = 7;
    player->inputChanged();
    clock->advance(50);
    EXPECT_EQ(player->output(), ThereminOutput::failed);
    EXPECT_EQ(session->heldLease(), 0);
    // Unlike a disconnect, a failed write is not final. The next start claims a lease again and
    // goes live, and its first frame is built from the current value, 7.
    finish(player->start());
    clock->advance(10);
    EXPECT_EQ(player->output(), ThereminOutput::live);
    EXPECT_EQ(sent().back(), frame(7));
}

} // namespace
} // namespace vesk
