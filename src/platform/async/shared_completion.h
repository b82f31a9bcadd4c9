#pragma once
// A result that any number of coroutines can wait for. A QCoro::Task has exactly one awaiter,
// so a running close or fetch that several callers share is one of these, never a task.

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vesk {

namespace detail {
// Waiters resume on a later turn of the event loop, never inside complete(): completing must
// not run foreign code in the completer's stack.
inline void resumeLater(std::coroutine_handle<> handle)
{
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
        handle.resume();
    }
}
} // namespace detail

template <typename T> class SharedCompletion {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        bool done() const { return value.has_value() || error != nullptr; }
    };

public:
    SharedCompletion() : _state(std::make_shared<State>()) {}

    template <typename U = T>
    requires(!std::is_void_v<U>) static SharedCompletion completed(U value)
    {
        SharedCompletion c;
        c.complete(std::move(value));
        return c;
    }

    template <typename U = T>
    requires std::is_void_v<U>
    static SharedCompletion completed()
    {
        SharedCompletion c;
        c.complete();
        return c;
    }

    static SharedCompletion failed(std::exception_ptr error)
    {
        SharedCompletion c;
        c.fail(std::move(error));
        return c;
    }

    bool isCompleted() const { return _state->done(); }
    bool hasWaiters() const { return !_state->waiters.empty(); }

    // Each returns false when the completion had already completed (the new outcome is dropped).
    template <typename U = T>
    requires(!std::is_void_v<U>) bool complete(U value)
    {
        if (_state->done()) {
            return false;
        }
        _state->value.emplace(std::move(value));
        wake();
        return true;
    }

    template <typename U = T>
    requires std::is_void_v<U>
    bool complete()
    {
        if (_state->done()) {
            return false;
        }
        _state->value.emplace();
        wake();
        return true;
    }

    bool fail(std::exception_ptr error)
    {
        if (_state->done()) {
            return false;
        }
        _state->error =
            error ? std::move(error) : std::make_exception_ptr(std::runtime_error("failed"));
        wake();
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
        bool await_ready() const noexcept { return _state->done(); }
        void await_suspend(std::coroutine_handle<> handle) { _state->waiters.push_back(handle); }
        T await_resume() const
        {
            if (_state->error) {
                std::rethrow_exception(_state->error);
            }
            if constexpr (!std::is_void_v<T>) {
                return *_state->value;
            }
        }

    private:
        std::shared_ptr<State> _state;
    };

    Awaiter operator co_await() const { return Awaiter(_state); }

    bool operator==(const SharedCompletion& other) const { return _state == other._state; }

private:
    void wake()
    {
        auto waiters = std::exchange(_state->waiters, {});
        for (auto handle : waiters) {
            detail::resumeLater(handle);
        }
    }

    std::shared_ptr<State> _state;
};

// The pending reply slot of one request: a completion with a single waiter.
template <typename T> using Completer = SharedCompletion<T>;

} // namespace vesk
