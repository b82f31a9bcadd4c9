// The Flute over the real device session, a 2 ms link and the simulated module, whose clock
// wraps during the run.

#include "apps/flute/flute_player.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(FlutePlayerSession, RampsBreathAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(3'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    FluteVoice voice;
    auto player = FlutePlayer::create(recorder, &voice, clock);
    test::runTask(test::waitFor(player->start()), clock.get());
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
    test::runTask(test::waitFor(player->stop()), clock.get());
    EXPECT_EQ(player->output(), FluteOutput::stopped);
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    test::runTask(test::waitFor(player->dispose()), clock.get());
}

} // namespace
} // namespace vesk
