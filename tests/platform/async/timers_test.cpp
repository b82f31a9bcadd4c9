// Microsecond one-shot and periodic timers over whole-millisecond clock timers.

#include "platform/async/clock.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

using test::ManualClock;

TEST(OneShotTimer, RoundsUpToWholeMillisecondsAndNeverFiresEarly)
{
    struct Case {
        int64_t delayUs, firesAtUs;
    };
    const Case cases[] = {{0, 0}, {-5, 0}, {1, 1000}, {999, 1000}, {1000, 1000}, {1001, 2000}};
    for (const Case& c : cases) {
        auto clock = std::make_shared<ManualClock>();
        OneShotTimer timer(clock);
        int64_t firedAt = -1;
        timer.start(c.delayUs, [&] { firedAt = clock->nowMicros(); });
        EXPECT_TRUE(timer.isPending());
        clock->advanceToNextTimer();
        EXPECT_EQ(firedAt, c.firesAtUs) << c.delayUs;
        EXPECT_FALSE(timer.isPending());
    }
}

TEST(OneShotTimer, CancelRestartAndDestructionLeaveNothingToFire)
{
    auto clock = std::make_shared<ManualClock>();
    int fired = 0;
    {
        OneShotTimer timer(clock);
        timer.start(5000, [&] { ++fired; });
        timer.cancel();
        EXPECT_FALSE(timer.isPending());
        EXPECT_EQ(clock->pendingTimers(), 0U);

        // A restart replaces the first timer: one call, at the second due time.
        timer.start(5000, [&] { fired += 10; });
        timer.start(2000, [&] { ++fired; });
        EXPECT_EQ(clock->pendingTimers(), 1U);
        clock->advance(10);
        EXPECT_EQ(fired, 1);

        // The callback sees the timer as no longer pending and may start it again.
        timer.start(1000, [&] {
            EXPECT_FALSE(timer.isPending());
            timer.start(1000, [&] { ++fired; });
        });
        clock->advance(1);
        EXPECT_TRUE(timer.isPending());
        timer.start(3000, [&] { ++fired; });
    }
    clock->advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock->pendingTimers(), 0U);
}

TEST(PeriodicTimer, KeepsItsMicrosecondGridAndStopsWhenCancelled)
{
    auto clock = std::make_shared<ManualClock>();
    PeriodicTimer timer(clock);
    std::vector<int64_t> at;
    // 1,500 µs: due at 1.5, 3, 4.5, 6 ms, each fired at the whole millisecond that covers it.
    timer.start(1500, [&] {
        at.push_back(clock->nowMicros());
        if (at.size() == 4) {
            timer.cancel();
        }
    });
    EXPECT_TRUE(timer.isActive());
    clock->advance(20);
    EXPECT_EQ(at, (std::vector<int64_t>{2000, 3000, 5000, 6000}));
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(clock->pendingTimers(), 0U);
}

TEST(PeriodicTimer, ALateWakeUpSkipsTheMissedPeriods)
{
    auto clock = std::make_shared<ManualClock>();
    PeriodicTimer timer(clock);
    std::vector<int64_t> at;
    timer.start(10'000, [&] { at.push_back(clock->nowMicros()); });
    // The first wake-up comes 35 ms late (a busy event loop); the grid resumes at 50 ms.
    clock->setNowMicros(45'000);
    clock->advanceToNextTimer();
    clock->advance(20);
    EXPECT_EQ(at, (std::vector<int64_t>{45'000, 50'000, 60'000}));
    timer.cancel();
}

} // namespace
} // namespace vesk
