// The Shaker's weights and pick, and the player over a scripted CV stream session.

#include "apps/shaker/shaker_player.h"
#include "platform/vesk_error.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"

#include <gtest/gtest.h>

#include <bit>
#include <deque>

namespace vesk {
namespace {

using test::CvRequestKind;
using test::ManualClock;
using test::ScriptedCvStreamSession;

// Answers scripted draws in order, then repeats a default.
class ScriptedRandom final : public ShakerRandom {
public:
    std::deque<int64_t> ints;
    std::deque<double> doubles;
    int64_t defaultInt = 0;
    double defaultDouble = 0.5;
    std::vector<int64_t> intBounds;

    int64_t nextInt(int64_t max) override
    {
        intBounds.push_back(max);
        int64_t v = defaultInt;
        if (!ints.empty()) {
            v = ints.front();
            ints.pop_front();
        }
        return std::min(v, max - 1);
    }
    double nextDouble() override
    {
        double v = defaultDouble;
        if (!doubles.empty()) {
            v = doubles.front();
            doubles.pop_front();
        }
        return v;
    }
};

TEST(ShakerWeightsTest, BoundsAndSplits)
{
    ShakerWeights w;
    for (int node = 1; node <= 7; ++node) {
        const auto [lower, upper] = w.bounds(node);
        EXPECT_DOUBLE_EQ(lower, 0.04) << node;
        EXPECT_DOUBLE_EQ(upper, 0.96) << node;
    }
    EXPECT_TRUE(w.setSplit(1, 0.99));
    EXPECT_DOUBLE_EQ(w.split(1), 0.96);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(w.weights()[static_cast<size_t>(i)], i < 4 ? 0.24 : 0.01, 1e-12) << i;
    }
    EXPECT_FALSE(w.setSplit(1, 0.99));
    EXPECT_FALSE(w.setSplit(0, 0.3));
    EXPECT_FALSE(w.setSplit(8, 0.3));
    EXPECT_FALSE(w.setSplit(5, std::nan("")));
    // A leaf pair under the heavy side: CV 3 and 4 share 0.48.
    EXPECT_TRUE(w.setSplit(5, 0.25));
    EXPECT_NEAR(w.weights()[2], 0.12, 1e-12);
    EXPECT_NEAR(w.weights()[3], 0.36, 1e-12);
    EXPECT_NEAR(w.weights()[0], 0.24, 1e-12);
    double sum = 0;
    for (double x : w.weights()) {
        sum += x;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // The light side cannot drop below 1 %: its bounds hold the current split.
    const auto [lower, upper] = w.bounds(3);
    EXPECT_NEAR(lower, 0.5, 1e-12);
    EXPECT_NEAR(upper, 0.5, 1e-12);
}

TEST(ShakerWeightsTest, PickDrawsWithoutReplacementInTheScriptedOrder)
{
    ShakerWeights w;
    ScriptedRandom r;
    // n − 1 = 254: all eight outputs, each draw choosing the first free one.
    r.ints = {254};
    EXPECT_EQ(w.pick(r), 255);
    EXPECT_EQ(r.intBounds.front(), 255);
    EXPECT_EQ(r.intBounds[1], int64_t(1) << 26);
    EXPECT_EQ(r.intBounds[2], int64_t(1) << 27);
    EXPECT_EQ(r.intBounds.size(), 1U + 2 * 8);
    // One output, x just below 0.5 of the whole: CV 4 (0.375 .. 0.5).
    r.ints = {0, (int64_t(1) << 25) - 1, (int64_t(1) << 27) - 1};
    EXPECT_EQ(w.pick(r), 1 << 3);
    // Light outputs are still chosen when they are the last candidate.
    w.setSplit(1, 0.01);
    ScriptedRandom high;
    high.defaultInt = int64_t(1) << 30; // x ≈ 1 − ε of what remains
    high.ints = {254};
    EXPECT_EQ(w.pick(high), 255);
    for (int64_t n = 0; n < 255; ++n) {
        ScriptedRandom any;
        any.ints = {n};
        any.defaultInt = n * 1000;
        const int mask = w.pick(any);
        EXPECT_NE(mask, 0);
        EXPECT_EQ(std::popcount(static_cast<unsigned>(mask)),
                  std::popcount(static_cast<unsigned>(n + 1)));
    }
}

class ShakerPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto r = std::make_unique<ScriptedRandom>();
        random = r.get();
        player = ShakerPlayer::create(
            session,
            [this](int mask) {
                hits.push_back({clock->nowMicros(), mask});
            },
            weights, clock, std::move(r));
    }
    void TearDown() override
    {
        player->dispose();
        clock->advance(200);
        EXPECT_FALSE(session->overlapped());
    }

    std::vector<test::CvRequestRecord> batches() const
    {
        std::vector<test::CvRequestRecord> out;
        for (const auto& w : session->requestsOf(CvRequestKind::write)) {
            if (w.frames.size() == 6) {
                out.push_back(w);
            }
        }
        return out;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session =
        ScriptedCvStreamSession::create(clock, (int64_t(1) << 32) - 50'000);
    std::shared_ptr<ShakerWeights> weights = std::make_shared<ShakerWeights>();
    ScriptedRandom* random = nullptr;
    std::vector<std::pair<int64_t, int>> hits;
    std::shared_ptr<ShakerPlayer> player;
};

TEST_F(ShakerPlayerTest, BatchesOfThreeSlotsAheadOfTheModuleWithGateNotices)
{
    player->setStrength(1.0); // ignored before start
    EXPECT_FALSE(player->isActive());
    player->start();
    clock->advance(20);
    ASSERT_TRUE(player->holdsLease());
    ASSERT_EQ(session->requestsOf(CvRequestKind::write).size(), 1U); // the zero frame
    random->ints = {0}; // one output per pick, the first one
    random->defaultInt = 0;
    player->setStrength(1.0);
    clock->advance(200);
    const auto all = batches();
    ASSERT_GE(all.size(), 6U);
    // Strength 1: gates of 5000 mV; the accumulator gains 0.64 a slot, so slots 0 and 1 of
    // the first batch fire (1.64 ≥ 1, then 0.64 + 0.64 ≥ the next threshold 1.0), slot 2 not.
    EXPECT_EQ(all[0].frames[0][0], 5000);
    EXPECT_EQ(all[0].frames[2][0], 5000);
    EXPECT_EQ(all[0].frames[4], std::vector<int64_t>(8, 0));
    EXPECT_EQ(all[0].frames[1], std::vector<int64_t>(8, 0));
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].intervalUs, 4000);
        EXPECT_FALSE(all[i].failed) << i;
        if (i > 0) {
            // 24 ms apart in module time, across the wrap, plus at most the whole-millisecond
            // rounding of the batch timer.
            const int64_t spacing = moduleTimeDifference(all[i].startUs, all[i - 1].startUs);
            EXPECT_GE(spacing, 24'000) << i;
            EXPECT_LT(spacing, 25'000) << i;
        }
        // Ahead of the module when sent.
        EXPECT_GT(moduleTimeDifference(all[i].startUs, all[i].moduleUs), 0) << i;
    }
    // Notices arrive as the gates open on the module, none before the first batch's start.
    std::vector<std::pair<int64_t, int>> notices;
    for (const auto& h : hits) {
        if (h.second != 0) {
            notices.push_back(h);
        }
    }
    ASSERT_GE(notices.size(), 4U);
    EXPECT_EQ(notices.front().second, 1);

    // Strength back to 0: timers cancelled with onHit(0), one zero frame, the lease kept.
    hits.clear();
    player->setStrength(0.0);
    clock->advance(100);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().second, 0);
    const auto writes = session->requestsOf(CvRequestKind::write);
    EXPECT_EQ(writes.back().frames,
              (std::vector<std::vector<int64_t>>{std::vector<int64_t>(8, 0)}));
    EXPECT_TRUE(player->holdsLease());
    const size_t count = writes.size();
    clock->advance(100);
    EXPECT_EQ(session->requestsOf(CvRequestKind::write).size(), count);

    test::runTask(
        [](std::shared_ptr<ShakerPlayer> p) -> QCoro::Task<void> { co_await p->stop(); }(player),
        clock.get());
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_FALSE(player->isRunning());
}

TEST_F(ShakerPlayerTest, RefusedBatchesBackOffAndAddPenalty)
{
    player->start();
    clock->advance(20);
    session->refuse(CvRequestKind::write, 1, 4);
    player->setStrength(1.0);
    clock->advance(300);
    const auto all = batches();
    ASSERT_GE(all.size(), 6U);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[static_cast<size_t>(i)].refusedWith, 1) << i;
    }
    // Back-off of 4, 8 and 16 ms between the refusals (a status read in each gap).
    const auto gap = [&](size_t i) { return all[i + 1].sentUs - all[i].sentUs; };
    EXPECT_GE(gap(0), 4'000);
    EXPECT_GE(gap(1), 8'000);
    EXPECT_GE(gap(2), 16'000);
    EXPECT_LT(gap(0), gap(2));
    // Then accepted, scheduled further ahead by the penalty.
    EXPECT_FALSE(all[4].failed);
    EXPECT_GT(moduleTimeDifference(all[4].startUs, all[4].moduleUs), 16'000);
    EXPECT_TRUE(player->isActive());
}

TEST_F(ShakerPlayerTest, LeaseLostForeignLeaseAndOtherErrorsStopThePlayer)
{
    // Another client holds the stream: silent until start again.
    session->setForeignLease(true);
    player->start();
    clock->advance(20);
    EXPECT_FALSE(player->isRunning());
    EXPECT_EQ(session->requestsOf(CvRequestKind::lease).size(), 0U);
    session->setForeignLease(false);

    // Another error of a batch zeroes and releases.
    player->start();
    clock->advance(20);
    session->refuse(CvRequestKind::write, 6);
    player->setStrength(0.5);
    clock->advance(50);
    EXPECT_FALSE(player->isRunning());
    EXPECT_EQ(session->heldLease(), 0);

    // The claim refused by the module: nothing to release.
    session->refuse(CvRequestKind::lease, 4);
    const int releasesBefore = session->absorbingReleases();
    player->start();
    clock->advance(20);
    EXPECT_FALSE(player->isRunning());
    EXPECT_EQ(session->absorbingReleases(), releasesBefore);
}

TEST_F(ShakerPlayerTest, ConnectionLossAndDispose)
{
    player->start();
    clock->advance(20);
    player->setStrength(1.0);
    clock->advance(50);
    const size_t requests = session->log().size();
    session->emitConnectionEvent();
    EXPECT_EQ(hits.back().second, 0);
    clock->advance(100);
    EXPECT_EQ(session->log().size(), requests);
    player->start();
    EXPECT_FALSE(player->isRunning());

    // After dispose, cancelling never calls onHit.
    auto other = ShakerPlayer::create(
        ScriptedCvStreamSession::create(clock),
        [this](int mask) {
            hits.push_back({0, mask});
        },
        weights, clock);
    other->start();
    clock->advance(20);
    other->setStrength(1.0);
    clock->advance(30);
    other->dispose();
    const size_t seen = hits.size();
    clock->advance(200);
    EXPECT_EQ(hits.size(), seen);
}

} // namespace
} // namespace vesk
