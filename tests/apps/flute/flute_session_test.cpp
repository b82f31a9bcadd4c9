// The Flute over the real device session, a 2 ms link and the simulated module, whose clock
// wraps during the run.

#include "apps/flute/flute_player.h"
#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "support/delayed_transport.h"
#include "support/recording_cv_stream_session.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

QCoro::Task<void> waitFor(SharedCompletion<void> c)
{
    co_await c;
}

TEST(FlutePlayerSession, RampsBreathAcrossTheClockWrap)
{
    auto clock = std::make_shared<test::ManualClock>();
    auto device = std::make_shared<MockDevice>(clock);
    const int64_t moduleStart = twoTo32 - 3'000'000;
    auto mock = std::make_shared<MockTransport>(device, clock, moduleStart);
    auto link = std::make_shared<test::DelayedTransport>(mock, clock, 2);
    auto session = DeviceSession::create(link, clock);
    test::runTask(session->confirmDeviceSession(), clock.get());
    auto recorder = std::make_shared<test::RecordingCvStreamSession>(session, moduleStart);
    FluteVoice voice;
    auto player = FlutePlayer::create(recorder, &voice, clock);
    test::runTask(waitFor(player->start()), clock.get());
    EXPECT_EQ(player->output(), FluteOutput::live);
    // A breath that swells and fades every second, with a fingering change now and then.
    for (int ms = 0; ms < 8'000; ms += 10) {
        voice.setLevel(0.5 + 0.5 * std::sin(ms / 1000.0 * 6.283));
        if (ms % 700 == 0) {
            voice.holes = (ms / 700) % 16;
            player->inputChanged();
        }
        clock->advance(10);
    }
    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    int64_t last = 0;
    int64_t ramps = 0;
    for (const auto& w : recorder->writes()) {
        if (w.intervalUs == 0) {
            continue;
        }
        ++ramps;
        EXPECT_EQ(w.frames.size(), 6U);
        EXPECT_GT(w.moduleUs, last);
        last = w.moduleUs + 5 * w.intervalUs;
    }
    EXPECT_GT(ramps, 200);
    EXPECT_GT(last, twoTo32);
    test::runTask(waitFor(player->stop()), clock.get());
    EXPECT_EQ(player->output(), FluteOutput::stopped);
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    test::runTask(waitFor(player->dispose()), clock.get());
}

} // namespace
} // namespace vesk
