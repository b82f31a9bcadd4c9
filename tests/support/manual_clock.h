#pragma once
// Virtual time for tests: timers fire only when the test advances the clock.

#include "platform/async/clock.h"

#include <map>
#include <utility>

namespace vesk::test {

class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t startMicros = 0, int64_t epochMillis = 1'700'000'000'000)
        : _now(startMicros), _epochStart(epochMillis), _start(startMicros)
    {}

    int64_t nowMicros() const override { return _now; }
    int64_t epochMillis() const override { return _epochStart + (_now - _start) / 1000; }
    TimerId startTimer(int64_t delayMs, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

    // Moves virtual time forward, firing due timers in order and draining the event loop after
    // each, so that the coroutines they resume run before the next timer.
    void advance(int64_t ms) { advanceMicros(ms * 1000); }
    void advanceMicros(int64_t micros);
    // Jumps to the earliest pending timer and fires it; false when none is pending.
    bool advanceToNextTimer();
    void setNowMicros(int64_t micros) { _now = micros; }

    size_t pendingTimers() const { return _timers.size(); }
    // Due time (µs) of the earliest timer, or -1.
    int64_t nextDueMicros() const;

private:
    void fireFirst();

    int64_t _now;
    int64_t _epochStart;
    int64_t _start;
    TimerId _nextId = 1;
    std::map<std::pair<int64_t, TimerId>, std::function<void()>> _timers;
    std::map<TimerId, int64_t> _dueById;
};

// Runs posted events until none are left (bounded, so a self-reposting loop cannot hang).
void drainEvents();

} // namespace vesk::test
