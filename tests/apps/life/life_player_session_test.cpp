// The Life player over the real device session, a 2 ms link and the simulated module, whose
// clock starts just below 2^32 and wraps during the run: a minute of a random board.

#include "apps/life/life_player.h"
#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "support/delayed_transport.h"
#include "support/recording_cv_stream_session.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::ManualClock;

constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(LifePlayerSession, PlaysAnEvolvingBoardAcrossTheClockWrap)
{
    auto clock = std::make_shared<ManualClock>();
    auto device = std::make_shared<MockDevice>(clock);
    const int64_t moduleStart = twoTo32 - 20'000'000;
    auto mock = std::make_shared<MockTransport>(device, clock, moduleStart);
    auto link = std::make_shared<test::DelayedTransport>(mock, clock, 2);
    auto session = DeviceSession::create(link, clock);
    test::runTask(session->confirmDeviceSession(), clock.get());
    auto recorder = std::make_shared<test::RecordingCvStreamSession>(session, moduleStart);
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
