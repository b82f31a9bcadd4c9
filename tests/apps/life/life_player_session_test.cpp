// The Life player over the real device session, a 2 ms link and the simulated module, whose
// clock starts just below 2^32 and wraps during the run: a minute of a random board.

#include "apps/life/life_player.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(LifePlayerSession, PlaysAnEvolvingBoardAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(20'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    auto player = LifePlayer::create(recorder, clock, std::make_shared<SeededUniformRandom>(7));
    SeededUniformRandom fill(11);
    player->load(randomBoard(fill));
    player->setTuning(LifeTuning(LifeScale::minor, -24, 24, 0));

    player->start();
    clock->advance(60'000);
    EXPECT_EQ(player->playback(), LifePlayback::playing);
    EXPECT_EQ(player->message(), std::nullopt);

    int64_t lastFrame = 0;
    int64_t frames = 0;
    for (const test::RecordedWrite& w : recorder->writes()) {
        EXPECT_GT(w.moduleUs, lastFrame);
        lastFrame = w.moduleUs + (static_cast<int64_t>(w.frames.size()) - 1) * w.intervalUs;
        frames += static_cast<int64_t>(w.frames.size());
        for (const auto& f : w.frames) {
            for (size_t v = 0; v < 8; v += 2) {
                EXPECT_GE(f[v], -2000);
                EXPECT_LE(f[v], 2000);
            }
        }
    }
    EXPECT_GT(lastFrame, twoTo32);
    EXPECT_GT(frames, 400); // about 16 frames a second while the board is busy
    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    EXPECT_EQ(recorder->leases(), 1);

    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(player->playback(), LifePlayback::stopped);
    EXPECT_EQ(player->message(), std::nullopt);
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    EXPECT_TRUE(session->isConnected());
    player->dispose();
}

} // namespace
} // namespace vesk
