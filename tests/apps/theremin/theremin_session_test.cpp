// The Theremin over the real device session, a 2 ms link and the simulated module, whose clock
// wraps during the run.

#include "apps/theremin/theremin_player.h"
#include "apps/theremin/theremin_tracking.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

// A 4 × 4 hand at `depth` in an otherwise empty depth frame.
ThereminDepthFrame handAt(int col, int row, uint16_t depth)
{
    ThereminDepthFrame frame{false, std::vector<uint16_t>(864, 0)};
    for (int r = row; r < row + 4; ++r) {
        for (int c = col; c < col + 4; ++c) {
            frame.depths[static_cast<size_t>(r * 24 + c)] = depth;
        }
    }
    return frame;
}

TEST(ThereminPlayerSession, PlaysTheTrackedHandAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(3'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    ThereminDepthTracker tracker;
    ThereminPitch pitch;
    double x = 0.5;
    double y = 0.5;
    auto player =
        ThereminPlayer::create(recorder, clock, [&] { return thereminFrame(x, y, pitch); });
    test::runTask(test::waitFor(player->start()), clock.get());
    EXPECT_EQ(player->output(), ThereminOutput::live);
    // Depth frames at 30 Hz of a hand rising and falling over the sensor and drifting across.
    for (int ms = 0; ms < 8'000; ms += 33) {
        const double t = ms / 1000.0;
        const auto depth = static_cast<uint16_t>(300 + 190 * std::sin(t * 2.0));
        const int col = static_cast<int>(10 + 8 * std::sin(t * 0.7));
        const auto distance = tracker.track(handAt(col, 14, depth), 0.3);
        if (distance) {
            pitch.update(*distance);
        }
        x = col / 20.0;
        y = 1.0 - (depth - 100) / 400.0;
        player->inputChanged();
        clock->advance(33);
    }
    clock->advance(100);
    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    EXPECT_EQ(recorder->leases(), 1);
    const auto& writes = recorder->writes();
    ASSERT_FALSE(writes.empty());
    int64_t last = 0;
    std::set<int64_t> notes;
    for (size_t i = 0; i < writes.size(); ++i) {
        const auto& w = writes[i];
        ASSERT_EQ(w.frames.size(), 1U);
        EXPECT_GT(w.answeredUs, last) << "write " << i;
        last = w.answeredUs;
        notes.insert(w.frames[0][4]);
    }
    EXPECT_GT(writes.size(), 100U);
    EXPECT_GT(notes.size(), 4U);
    EXPECT_GT(last, twoTo32);
    // The module was left with the frame of the last input.
    EXPECT_EQ(writes.back().frames[0], thereminFrame(x, y, pitch));
    test::runTask(test::waitFor(player->stop()), clock.get());
    EXPECT_EQ(player->output(), ThereminOutput::stopped);
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    test::runTask(test::waitFor(player->dispose()), clock.get());
}

} // namespace
} // namespace vesk
