// The Shaker over the real device session, a 2 ms link and the simulated module, whose clock
// wraps during the run.

#include "apps/shaker/shaker_player.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(ShakerPlayerSession, StreamsAtFullStrengthAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(5'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    int hits = 0;
    auto player = ShakerPlayer::create(
        recorder, [&hits](int mask) { hits += mask != 0 ? 1 : 0; },
        std::make_shared<ShakerWeights>(), clock);
    player->start();
    clock->advance(20);
    player->setStrength(1.0);
    clock->advance(20'000);
    EXPECT_TRUE(player->isActive());
    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    EXPECT_EQ(recorder->leases(), 1);
    int64_t last = 0;
    int64_t batches = 0;
    for (const auto& w : recorder->writes()) {
        if (w.intervalUs == 0) {
            continue;
        }
        ++batches;
        EXPECT_GT(w.moduleUs, last);
        last = w.moduleUs + 5 * w.intervalUs;
    }
    // About 20 s / 24 ms batches, nearly all with a trigger at full strength.
    EXPECT_GT(batches, 700);
    EXPECT_GT(last, twoTo32);
    EXPECT_GT(hits, 1000);
    test::runTask(test::waitFor(player->stop()), clock.get());
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    EXPECT_TRUE(session->isConnected());
    player->dispose();
    clock->advance(100);
}

} // namespace
} // namespace vesk
