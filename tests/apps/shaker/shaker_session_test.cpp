// The Shaker over the real device session, a 2 ms link and the simulated module, whose clock
// wraps during the run.

#include "apps/shaker/shaker_player.h"
#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "support/delayed_transport.h"
#include "support/recording_cv_stream_session.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

QCoro::Task<void> waitFor(SharedCompletion<void> c)
{
    co_await c;
}

TEST(ShakerPlayerSession, StreamsAtFullStrengthAcrossTheClockWrap)
{
    auto clock = std::make_shared<test::ManualClock>();
    auto device = std::make_shared<MockDevice>(clock);
    const int64_t moduleStart = twoTo32 - 5'000'000;
    auto mock = std::make_shared<MockTransport>(device, clock, moduleStart);
    auto link = std::make_shared<test::DelayedTransport>(mock, clock, 2);
    auto session = DeviceSession::create(link, clock);
    test::runTask(session->confirmDeviceSession(), clock.get());
    auto recorder = std::make_shared<test::RecordingCvStreamSession>(session, moduleStart);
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
    test::runTask(waitFor(player->stop()), clock.get());
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    EXPECT_TRUE(session->isConnected());
    player->dispose();
    clock->advance(100);
}

} // namespace
} // namespace vesk
