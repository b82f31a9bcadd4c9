#pragma once
// Time source of the application: monotonic microseconds, wall-clock milliseconds and one-shot
// timers. Every delay and limit goes through it so that tests can run them in virtual time.

#include <QObject>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include <QElapsedTimer>

class QTimer;

namespace vesk {

class Clock {
public:
    using TimerId = uint64_t;

    virtual ~Clock() = default;

    virtual int64_t nowMicros() const = 0;
    virtual int64_t epochMillis() const = 0;

    // Calls `callback` once on the event loop's thread after `delayMs` (0 or less: as soon as
    // possible), unless cancelled first.
    virtual TimerId startTimer(int64_t delayMs, std::function<void()> callback) = 0;
    // Cancelling an unknown or fired timer does nothing.
    virtual void cancelTimer(TimerId id) = 0;

    class SleepAwaiter {
    public:
        SleepAwaiter(Clock& clock, int64_t ms) : _clock(clock), _ms(ms) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            _clock.startTimer(_ms, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Clock& _clock;
        int64_t _ms;
    };

    // `co_await clock.sleep(ms)`; the clock must outlive the wait.
    SleepAwaiter sleep(int64_t ms) { return SleepAwaiter(*this, ms); }
};

// The clock of the running application, on Qt's timers.
class RealClock final : public Clock {
public:
    RealClock();
    ~RealClock() override;

    int64_t nowMicros() const override;
    int64_t epochMillis() const override;
    TimerId startTimer(int64_t delayMs, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

private:
    QElapsedTimer _elapsed;
    std::unique_ptr<QObject> _owner;
    std::unordered_map<TimerId, QTimer*> _timers;
    TimerId _nextId = 1;
};

} // namespace vesk
