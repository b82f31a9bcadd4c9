/*
 * Runs one-shot timers on Qt's event loop and builds the microsecond one-shot and periodic timers
 * on top of the Clock interface. Those two keep their state in a shared block; the callback given
 * to the clock holds it weakly along with a serial number, so a call arriving after destruction,
 * cancelling or a restart does nothing. Nothing is locked, so timers belong on the event loop's
 * thread.
 */
#include "platform/async/clock.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vesk {

RealClock::RealClock() : _owner(std::make_unique<QObject>())
{
    _elapsed.start();
}

// Destroying _owner deletes its child timers, so callbacks that have not fired are dropped.
RealClock::~RealClock() = default;

int64_t RealClock::nowMicros() const
{
    return _elapsed.nsecsElapsed() / 1000;
}

int64_t RealClock::epochMillis() const
{
    // Follows the system's wall clock and can jump when that is set, unlike nowMicros().
    return QDateTime::currentMSecsSinceEpoch();
}

Clock::TimerId RealClock::startTimer(int64_t delayMs, std::function<void()> callback)
{
    const TimerId id = _nextId++;
    auto* timer = new QTimer(_owner.get());
    timer->setSingleShot(true);
    // Qt's default coarse timers may be off by about 5 %, and early as well as late.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, _owner.get(),
                     [this, id, timer, cb = std::move(callback)]() {
                         // Forgotten before the callback runs, so cancelling this id from inside
                         // it does nothing.
                         _timers.erase(id);
                         // Deletion is deferred because this code runs inside the timer's own
                         // signal.
                         timer->deleteLater();
                         cb();
                     });
    _timers.emplace(id, timer);
    // A negative delay becomes 0, and one above INT32_MAX ms, about 24.8 days, is cut to that.
    timer->start(static_cast<int>(std::clamp<int64_t>(delayMs, 0, INT32_MAX)));
    return id;
}

void RealClock::cancelTimer(TimerId id)
{
    auto it = _timers.find(id);
    if (it == _timers.end()) {
        return;
    }
    // Stopped first, since deleteLater() leaves the timer alive until the event loop gets to it.
    it->second->stop();
    it->second->deleteLater();
    _timers.erase(it);
}

OneShotTimer::OneShotTimer(std::shared_ptr<Clock> clock) : _clock(std::move(clock)) {}

OneShotTimer::~OneShotTimer()
{
    cancel();
}

void OneShotTimer::start(int64_t delayUs, std::function<void()> callback)
{
    cancel();
    // A callback from an earlier start carries the old number and is ignored, even though pending
    // is true again.
    const uint64_t serial = ++_state->serial;
    _state->pending = true;
    std::weak_ptr<State> weak = _state;
    _state->id = _clock->startTimer(delayMillisCovering(delayUs),
                                    [weak, serial, cb = std::move(callback)]() {
                                        const auto state = weak.lock();
                                        if (!state || !state->pending || state->serial != serial) {
                                            return;
                                        }
                                        // Not pending inside the callback, which may restart it.
                                        state->pending = false;
                                        cb();
                                    });
}

void OneShotTimer::cancel()
{
    if (_state->pending) {
        _state->pending = false;
        _clock->cancelTimer(_state->id);
    }
}

PeriodicTimer::PeriodicTimer(std::shared_ptr<Clock> clock) : _clock(std::move(clock)) {}

PeriodicTimer::~PeriodicTimer()
{
    cancel();
}

void PeriodicTimer::start(int64_t periodUs, std::function<void()> callback)
{
    cancel();
    ++_state->serial;
    _state->active = true;
    // At least 1, because the catch-up in arm() divides by it.
    _state->periodUs = std::max<int64_t>(periodUs, 1);
    _state->nextDueUs = _clock->nowMicros() + _state->periodUs;
    _state->callback = std::move(callback);
    arm(_clock, _state);
}

// Static and working on the shared state, so that re-arming from a clock callback never touches
// the PeriodicTimer object itself.
void PeriodicTimer::arm(const std::shared_ptr<Clock>& clock, const std::shared_ptr<State>& state)
{
    const uint64_t serial = state->serial;
    std::weak_ptr<State> weakState = state;
    std::weak_ptr<Clock> weakClock = clock;
    // Measured to the due time, not a full period, so rounding does not add up. With a period of
    // 2500 µs the first wait is 3 ms; the next due time, 5000, is then 2000 µs away and takes 2
    // ms.
    state->id = clock->startTimer(delayMillisCovering(state->nextDueUs - clock->nowMicros()),
                                  [weakState, weakClock, serial]() {
                                      const auto s = weakState.lock();
                                      const auto c = weakClock.lock();
                                      if (!s || !c || !s->active || s->serial != serial) {
                                          return;
                                      }
                                      // Periods missed by a late wake-up are skipped, not fired
                                      // back to back.
                                      const int64_t now = c->nowMicros();
                                      s->nextDueUs += s->periodUs;
                                      if (s->nextDueUs <= now) {
                                          // Moves to the first due time after now, keeping the
                                          // rhythm. With a period of 1000, a due time of 5000 and
                                          // a wake-up at 8200, 6000 has passed too, so 3 periods
                                          // are added and the next is 9000.
                                          s->nextDueUs += ((now - s->nextDueUs) / s->periodUs + 1) *
                                                          s->periodUs;
                                      }
                                      // Armed before the callback so that a cancel() or start()
                                      // inside it acts on the new timer instead of being
                                      // overridden afterwards.
                                      arm(c, s);
                                      // A copy: the callback may cancel or restart the timer.
                                      auto callback = s->callback;
                                      callback();
                                  });
}

void PeriodicTimer::cancel()
{
    if (_state->active) {
        _state->active = false;
        _clock->cancelTimer(_state->id);
        // Lets go of whatever the callback captured; the state itself lives on with this object.
        _state->callback = nullptr;
    }
}

} // namespace vesk
