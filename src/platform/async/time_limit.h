#pragma once
// Racing an operation against a time limit, and handing control back to the event loop.

#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "platform/vesk_error.h"

#include <QCoroTask>

#include <memory>

namespace vesk {

namespace detail {
template <typename T>
QCoro::Task<void> forwardOutcome(QCoro::Task<T> task, SharedCompletion<T> done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            done.complete();
        } else {
            done.complete(co_await std::move(task));
        }
    } catch (...) {
        done.fail(std::current_exception());
    }
}
} // namespace detail

// The task's outcome, or TimeoutError(message) when `limitMs` passes first. The task keeps
// running after a time-out; its late outcome is dropped.
template <typename T>
QCoro::Task<T> withTimeLimit(std::shared_ptr<Clock> clock, int64_t limitMs, QCoro::Task<T> task,
                             QString message)
{
    SharedCompletion<T> done;
    const Clock::TimerId timer = clock->startTimer(limitMs, [done, message]() mutable {
        done.fail(std::make_exception_ptr(TimeoutError(message)));
    });
    detail::forwardOutcome(std::move(task), done);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await done;
            clock->cancelTimer(timer);
        } else {
            T value = co_await done;
            clock->cancelTimer(timer);
            co_return value;
        }
    } catch (...) {
        clock->cancelTimer(timer);
        throw;
    }
}

template <typename T> QCoro::Task<T> awaitCompletion(SharedCompletion<T> completion)
{
    co_return co_await completion;
}

// Waits for a completion for at most `limitMs`, without failing it for other waiters.
template <typename T>
QCoro::Task<T> waitWithTimeLimit(std::shared_ptr<Clock> clock, int64_t limitMs,
                                 SharedCompletion<T> completion, QString message)
{
    return withTimeLimit<T>(std::move(clock), limitMs, awaitCompletion(std::move(completion)),
                            std::move(message));
}

class YieldAwaiter {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { detail::resumeLater(handle); }
    void await_resume() const noexcept {}
};

// Resumes on a later turn of the event loop.
inline YieldAwaiter yieldToEventLoop()
{
    return {};
}

} // namespace vesk
