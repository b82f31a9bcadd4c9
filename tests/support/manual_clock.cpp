/*
 * Keeps virtual time and runs timers from a map ordered by due time and then id, so timers due at
 * the same microsecond fire in the order they were started. A second map from id to due time lets
 * a cancel find its entry, so both maps have to change together. The event loop is drained before
 * the first timer and after each one, so coroutines resumed there can start timers that still fall
 * within the same advance.
 */
#include "support/manual_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace vesk::test {

void drainEvents()
{
    auto* dispatcher = QThread::currentThread()->eventDispatcher();
    // Two passes in a row must find nothing to do before the loop ends early.
    for (int i = 0; i < 10000; ++i) {
        QCoreApplication::sendPostedEvents();
        if (dispatcher == nullptr || !dispatcher->processEvents(QEventLoop::AllEvents)) {
            QCoreApplication::sendPostedEvents();
            if (dispatcher == nullptr || !dispatcher->processEvents(QEventLoop::AllEvents)) {
                return;
            }
        }
    }
}

Clock::TimerId ManualClock::startTimer(int64_t delayMs, std::function<void()> callback)
{
    const TimerId id = _nextId++;
    // A negative delay counts as zero; 5 ms started at 2000 µs is due at 7000 µs.
    const int64_t due = _now + std::max<int64_t>(delayMs, 0) * 1000;
    _timers.emplace(std::make_pair(due, id), std::move(callback));
    _dueById.emplace(id, due);
    return id;
}

void ManualClock::cancelTimer(TimerId id)
{
    auto it = _dueById.find(id);
    if (it == _dueById.end()) {
        return;
    }
    _timers.erase({it->second, id});
    _dueById.erase(it);
}

int64_t ManualClock::nextDueMicros() const
{
    return _timers.empty() ? -1 : _timers.begin()->first.first;
}

void ManualClock::fireFirst()
{
    auto it = _timers.begin();
    const auto [due, id] = it->first;
    // The entry leaves both maps before the callback runs, so the callback can start or cancel
    // timers itself.
    auto callback = std::move(it->second);
    _timers.erase(it);
    _dueById.erase(id);
    // Time does not step back when setNowMicros() has already moved past the due time.
    _now = std::max(_now, due);
    callback();
    drainEvents();
}

void ManualClock::advanceMicros(int64_t micros)
{
    const int64_t target = _now + micros;
    drainEvents();
    while (!_timers.empty() && _timers.begin()->first.first <= target) {
        fireFirst();
    }
    _now = target;
    drainEvents();
}

bool ManualClock::advanceToNextTimer()
{
    if (_timers.empty()) {
        return false;
    }
    fireFirst();
    return true;
}

} // namespace vesk::test
