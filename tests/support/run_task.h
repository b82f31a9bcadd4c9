#pragma once
// Runs a coroutine to completion from a test, spinning the event loop (and, given a manual
// clock, advancing virtual time whenever nothing else is left to do); or runs it for the text
// of its failure.

#include "platform/vesk_error.h"
#include "support/manual_clock.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace vesk::test {

struct TaskLimitExceeded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {

template <typename T> struct Outcome {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value.emplace();
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// One turn: process events; when idle, advance the clock or wait briefly for other threads.
// Returns false when the real-time limit has passed.
bool spinOnce(ManualClock* clock, std::chrono::steady_clock::time_point deadline);

} // namespace detail

// The task's value; its exception is rethrown. Throws TaskLimitExceeded when the task is not
// done after `limit` of real time (a hung test must fail, not hang).
template <typename T>
T runTask(QCoro::Task<T> task, ManualClock* clock = nullptr,
          std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto out = std::make_shared<detail::Outcome<T>>();
    detail::capture(std::move(task), out);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!out->done) {
        if (!detail::spinOnce(clock, deadline)) {
            throw TaskLimitExceeded("task did not finish within the test's time limit");
        }
    }
    if (out->error) {
        std::rethrow_exception(out->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*out->value);
    }
}

template <typename T>
T runTask(QCoro::Task<T> task, ManualClock& clock,
          std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return runTask(std::move(task), &clock, limit);
}

// The text of the task's failure as the view models show it (errorText), or "no failure".
template <typename T> QString failureText(QCoro::Task<T> task, ManualClock* clock = nullptr)
{
    try {
        runTask(std::move(task), clock);
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return QStringLiteral("no failure");
}

template <typename T> QString failureText(QCoro::Task<T> task, ManualClock& clock)
{
    return failureText(std::move(task), &clock);
}

} // namespace vesk::test
