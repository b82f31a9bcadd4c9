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

// A one-shot timer in microseconds over a Clock, whose timers are whole milliseconds: the delay
// is rounded up, so it never fires early. It reads as pending from start() until it fires or is
// cancelled; starting it again replaces the earlier timer. Destroying it cancels it.
class OneShotTimer {
public:
    explicit OneShotTimer(std::shared_ptr<Clock> clock);
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    void start(int64_t delayUs, std::function<void()> callback);
    void cancel();
    bool isPending() const { return _state->pending; }

private:
    struct State {
        bool pending = false;
        Clock::TimerId id = 0;
        uint64_t serial = 0;
    };
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// Calls back every `periodUs` until cancelled. Due times are kept in microseconds from the
// start, so whole-millisecond timers and late wake-ups do not add up to drift; periods missed by
// a late wake-up are skipped.
class PeriodicTimer {
public:
    explicit PeriodicTimer(std::shared_ptr<Clock> clock);
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // A period below 1 µs is taken as 1 µs.
    void start(int64_t periodUs, std::function<void()> callback);
    void cancel();
    bool isActive() const { return _state->active; }

private:
    struct State {
        bool active = false;
        Clock::TimerId id = 0;
        uint64_t serial = 0;
        int64_t periodUs = 1;
        int64_t nextDueUs = 0;
        std::function<void()> callback;
    };
    static void arm(const std::shared_ptr<Clock>& clock, const std::shared_ptr<State>& state);

    std::shared_ptr<Clock> _clock;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// Whole milliseconds that cover `delayUs` (never early); 0 for no delay.
constexpr int64_t delayMillisCovering(int64_t delayUs)
{
    return delayUs <= 0 ? 0 : (delayUs + 999) / 1000;
}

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
