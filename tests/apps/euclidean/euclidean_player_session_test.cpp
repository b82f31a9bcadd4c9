// The Euclidean player over the real device session, a 2 ms link and the simulated module,
// whose clock starts just below 2^32 and wraps during the run: virtual minutes of streaming.

#include "apps/euclidean/euclidean_player.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;
constexpr int64_t periodUs = 20'833; // the simulated module's MIDI clock at 120 BPM
constexpr int64_t stepUs = 12 * periodUs;

TEST(EuclideanPlayerSession, StreamsOnTheModuleTickGridAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(20'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    auto pattern = std::make_shared<EuclideanPattern>();
    auto player = EuclideanPlayer::create(recorder, pattern, clock);

    player->start();
    clock->advance(180'000);
    EXPECT_EQ(player->state(), EuclideanPlayback::playing);
    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    EXPECT_EQ(recorder->leases(), 1);

    std::vector<int64_t> gateTimes;
    int64_t lastFrame = 0;
    for (const test::RecordedWrite& w : recorder->writes()) {
        if (w.startUs == 0 && w.intervalUs == 0) {
            continue; // the silence applied at once after the lease
        }
        EXPECT_GT(w.moduleUs, lastFrame);
        lastFrame = w.moduleUs + (static_cast<int64_t>(w.frames.size()) - 1) * w.intervalUs;
        for (size_t f = 0; f < w.frames.size(); f += 2) {
            gateTimes.push_back(w.moduleUs + static_cast<int64_t>(f) * w.intervalUs);
        }
    }
    // Three minutes of 250 ms steps, none skipped, each on a tick of the module.
    ASSERT_GT(gateTimes.size(), 700U);
    EXPECT_LT(gateTimes.front(), twoTo32);
    EXPECT_GT(gateTimes.back(), twoTo32);
    for (size_t i = 0; i < gateTimes.size(); ++i) {
        EXPECT_LE(gateTimes[i] % periodUs, 1) << i;
        if (i > 0) {
            EXPECT_EQ(gateTimes[i] - gateTimes[i - 1], stepUs) << i;
        }
    }

    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(player->state(), EuclideanPlayback::stopped);
    EXPECT_EQ(player->message(), std::nullopt);
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    EXPECT_TRUE(session->isConnected());
    player->dispose();
}

} // namespace
} // namespace vesk
