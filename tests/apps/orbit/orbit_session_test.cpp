// The Orbit over the real device session, a 2 ms link and the simulated module, whose clock
// wraps during the run.

#include "apps/orbit/orbit_player.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(OrbitPlayerSession, FollowsTheAttitudeAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(3'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    auto player = OrbitPlayer::create(recorder, clock);
    test::runTask(test::waitFor(player->start()), clock.get());
    EXPECT_EQ(player->output(), OrbitOutput::live);
    // Motion samples at 50 Hz of a device turning slowly about z and tilting to and fro, the
    // pad held for 300 ms of every second.
    OrbitAttitude attitude;
    OrbitValues values;
    for (int ms = 0; ms < 8'000; ms += 20) {
        const double t = ms / 1000.0;
        const double turn = 0.6 * t;
        const double tilt = 0.4 * std::sin(t * 3.0);
        const OrbitRotation rotation{
            std::sin(tilt / 2) * std::cos(turn / 2), std::sin(tilt / 2) * std::sin(turn / 2),
            std::cos(tilt / 2) * std::sin(turn / 2), std::cos(tilt / 2) * std::cos(turn / 2)};
        if (attitude.addSample({rotation, t, OrbitLandscape::left})) {
            values = cvValues(attitude.smoothed());
            player->setValues(values);
        }
        player->setGate(ms % 1000 < 300);
        clock->advance(20);
    }
    clock->advance(100);
    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    EXPECT_EQ(recorder->leases(), 1);
    const auto& writes = recorder->writes();
    ASSERT_FALSE(writes.empty());
    int64_t last = 0;
    int gateChanges = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
        const auto& w = writes[i];
        ASSERT_EQ(w.frames.size(), 1U);
        EXPECT_GT(w.answeredUs, last) << "write " << i;
        last = w.answeredUs;
        if (i > 0 && w.frames[0][6] != writes[i - 1].frames[0][6]) {
            ++gateChanges;
        }
    }
    // 20 ms coalescing over 8 s of motion, and each of the 16 gate edges sent.
    EXPECT_GT(writes.size(), 200U);
    EXPECT_GE(gateChanges, 15);
    EXPECT_GT(last, twoTo32);
    // The module was left with the last attitude, the pad released.
    const auto& final = writes.back().frames[0];
    EXPECT_EQ(final, (std::vector<int64_t>{values.x, values.x, values.y, values.y, values.z,
                                           values.z, 0, 0}));
    test::runTask(test::waitFor(player->stop()), clock.get());
    EXPECT_EQ(player->output(), OrbitOutput::stopped);
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    test::runTask(test::waitFor(player->dispose()), clock.get());
}

} // namespace
} // namespace vesk
