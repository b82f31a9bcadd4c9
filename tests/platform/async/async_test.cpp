/*
 * Checks the building blocks that coroutines wait on: shared completions, yielding to the event
 * loop, clock sleeps and time limits, and finally the text forms of errors. Small coroutines wrap
 * each awaitable in a task, which runTask then drives to its result or exception. Given a
 * ManualClock, runTask moves virtual time forward whenever nothing else is ready, so long waits
 * cost no real time. Without one, it relies on the real event loop.
 */
#include "core/protocol/protocol_exception.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "platform/async/time_limit.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::ManualClock;
using vesk::test::runTask;

namespace {

// Takes a copy of the completion, and copies share one outcome. A QCoro task starts running when
// called, so the waiter is already waiting when this returns.
QCoro::Task<int> waitFor(SharedCompletion<int> c)
{
    co_return co_await c;
}

QCoro::Task<int64_t> sleepThenNow(std::shared_ptr<ManualClock> clock, int64_t ms)
{
    co_await clock->sleep(ms);
    co_return clock->nowMicros();
}

QCoro::Task<int> sleepThenValue(std::shared_ptr<Clock> clock, int64_t ms, int value)
{
    co_await clock->sleep(ms);
    co_return value;
}

// Throws only after the sleep, so the failure arrives while a surrounding time limit is still
// running.
QCoro::Task<void> failAfter(std::shared_ptr<Clock> clock, int64_t ms)
{
    co_await clock->sleep(ms);
    throw StateError(QStringLiteral("gone"));
}

// The log is shared so that the test can add to it while this coroutine is suspended.
QCoro::Task<std::vector<int>> yieldOrder(std::shared_ptr<std::vector<int>> log)
{
    log->push_back(1);
    co_await yieldToEventLoop();
    log->push_back(3);
    co_return *log;
}

} // namespace

TEST(SharedCompletion, ManyWaitersGetOneOutcome)
{
    SharedCompletion<int> c;
    auto out1 = std::make_shared<int>(0);
    auto a = waitFor(c);
    auto b = waitFor(c);
    EXPECT_FALSE(c.isCompleted());
    // The result tells whether this call settled the outcome; only the first call does.
    EXPECT_TRUE(c.complete(7));
    EXPECT_FALSE(c.complete(8)) << "a second outcome is dropped";
    EXPECT_FALSE(c.fail(std::make_exception_ptr(StateError("late"))));
    EXPECT_EQ(runTask(std::move(a)), 7);
    EXPECT_EQ(runTask(std::move(b)), 7);
    EXPECT_EQ(runTask(waitFor(c)), 7) << "waiting after completion returns at once";
}

TEST(SharedCompletion, FailureReachesEveryWaiterAndAlreadyCompletedForms)
{
    SharedCompletion<int> c;
    // One waiter starts before the failure and another after it, and both must get the exception.
    auto a = waitFor(c);
    c.fail(std::make_exception_ptr(StateError(QStringLiteral("closed"))));
    EXPECT_THROW(runTask(std::move(a)), StateError);
    EXPECT_THROW(runTask(waitFor(c)), StateError);
    EXPECT_EQ(runTask(waitFor(SharedCompletion<int>::completed(3))), 3);
    EXPECT_TRUE(SharedCompletion<void>::completed().isCompleted());
}

TEST(SharedCompletion, WaitersResumeOnALaterTurnNotInsideComplete)
{
    SharedCompletion<int> c;
    auto task = waitFor(c);
    c.complete(1);
    // Resuming inside complete() would let the waiter's code re-enter whoever called it.
    EXPECT_FALSE(task.isReady()) << "complete() must not run the waiter in its own stack";
    EXPECT_EQ(runTask(std::move(task)), 1);
}

TEST(Yield, ResumesAfterOtherQueuedWork)
{
    auto log = std::make_shared<std::vector<int>>();
    auto task = yieldOrder(log);
    // Runs while the task is suspended after logging 1. If the yield returned at once, the log
    // would read 1, 3, 2.
    log->push_back(2);
    EXPECT_EQ(runTask(std::move(task)), (std::vector<int>{1, 2, 3}));
}

TEST(ManualClock, FiresTimersInDueOrderAndHonoursCancel)
{
    ManualClock clock(1000);
    std::vector<int> fired;
    clock.startTimer(30, [&] { fired.push_back(30); });
    const auto cancelled = clock.startTimer(10, [&] { fired.push_back(10); });
    // The nested timer is started at 20 ms and falls due at 25 ms, counted from the time its
    // parent fires.
    clock.startTimer(20, [&] {
        fired.push_back(20);
        clock.startTimer(5, [&] { fired.push_back(25); });
    });
    // Has the same due time as the timer before it, so the two must fire in the order they were
    // started.
    clock.startTimer(20, [&] { fired.push_back(21); });
    clock.cancelTimer(cancelled);
    // Stops one millisecond before the nested timer is due. The clock began at 1,000 µs, so it now
    // shows 1,000 + 24,000 = 25,000.
    clock.advance(24);
    EXPECT_EQ(fired, (std::vector<int>{20, 21}));
    EXPECT_EQ(clock.nowMicros(), 25000);
    clock.advance(100);
    EXPECT_EQ(fired, (std::vector<int>{20, 21, 25, 30}));
    // Wall time moves only by the advances, 24 + 100 ms; the 1,000 µs starting value does not
    // count towards it.
    EXPECT_EQ(clock.epochMillis(), 1'700'000'000'000 + 124);
}

TEST(ManualClock, RunTaskAdvancesVirtualTimeWhenIdle)
{
    // A default clock starts at 0, so the time read after the sleep equals the sleep's length in
    // microseconds.
    auto clock = std::make_shared<ManualClock>();
    // A day in virtual time takes no real time.
    EXPECT_EQ(runTask(sleepThenNow(clock, 24LL * 3600 * 1000), *clock), 24LL * 3600 * 1000000);
}

TEST(TimeLimit, PassesTheResultOrFailsWithTheMessage)
{
    auto clock = std::make_shared<ManualClock>();
    // 99 ms here and 101 ms below lie just on either side of the 100 ms limit.
    EXPECT_EQ(runTask(withTimeLimit<int>(clock, 100, sleepThenValue(clock, 99, 5), "late"), *clock),
              5);
    EXPECT_EQ(clock->pendingTimers(), 0u) << "the limit's timer is cancelled on success";
    try {
        runTask(withTimeLimit<int>(clock, 100, sleepThenValue(clock, 101, 5),
                                   QStringLiteral("BLE request timed out")),
                *clock);
        ADD_FAILURE() << "no time-out";
    } catch (const TimeoutError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("BLE request timed out"));
    }
    // A failure before the limit keeps its own type and is not turned into a TimeoutError.
    EXPECT_THROW(runTask(withTimeLimit<void>(clock, 100, failAfter(clock, 10), "late"), *clock),
                 StateError);
    clock->advance(1000); // let the abandoned sleeper finish
}

TEST(RealClock, SleepsOnTheEventLoop)
{
    auto clock = std::make_shared<RealClock>();
    const int64_t start = clock->nowMicros();
    EXPECT_EQ(runTask(sleepThenValue(clock, 20, 9)), 9);
    // Tolerates a wake-up 1 ms early, and sets no upper bound because a busy machine may wake
    // late.
    EXPECT_GE(clock->nowMicros() - start, 19000);
    bool fired = false;
    const auto id = clock->startTimer(1, [&] { fired = true; });
    clock->cancelTimer(id);
    // Waits well past the 1 ms due time, so a timer that was not really cancelled would have
    // fired.
    runTask(sleepThenValue(clock, 10, 0));
    EXPECT_FALSE(fired);
}

TEST(Errors, TextForms)
{
    // StateError puts "Bad state: " before its message, while the next two types return theirs
    // unchanged.
    EXPECT_EQ(StateError(QStringLiteral("Not connected")).text(),
              QStringLiteral("Bad state: Not connected"));
    EXPECT_EQ(FormatError(QStringLiteral("Invalid release version")).text(),
              QStringLiteral("Invalid release version"));
    EXPECT_EQ(TimeoutError(QStringLiteral("Wi-Fi scan timed out")).text(),
              QStringLiteral("Wi-Fi scan timed out"));
    const CommandException command(4, {{0, PayloadValue::integer(1)}});
    EXPECT_EQ(command.code(), 4);
    EXPECT_EQ(command.details().integer(0), 1);
    // errorText names the type for a ProtocolException but gives just the what() text for a
    // standard exception.
    EXPECT_EQ(errorText(std::make_exception_ptr(ProtocolException(QStringLiteral("schema")))),
              QStringLiteral("ProtocolException: schema"));
    EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("x"));
}
