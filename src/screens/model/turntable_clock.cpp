/*
 * Reports the loop position from a single-shot timer, armed again after each report for the next
 * step boundary, so delays don't add up. The position is the offset plus the time elapsed since it
 * was set.
 */
#include "screens/model/turntable_clock.h"

#include <cmath>

namespace vesk {

TurntableClock::TurntableClock(int durationMs, int steps, QObject* parent)
    : QObject(parent), _durationMs(durationMs), _steps(steps)
{
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &TurntableClock::tick);
}

void TurntableClock::start()
{
    _running = true;
    _offsetMs = 0;
    _elapsed.start();
    emit valueChanged(0.0);
    scheduleNext();
}

void TurntableClock::stop()
{
    _running = false;
    _timer.stop();
}

void TurntableClock::setCurrentTime(int ms)
{
    _offsetMs = ms;
    if (_running) {
        _elapsed.start();
    }
    // The double modulo brings negative times into the loop: -1000 in a loop of 42000 becomes
    // 41000.
    emit valueChanged(double(((ms % _durationMs) + _durationMs) % _durationMs) / _durationMs);
    if (_running) {
        scheduleNext();
    }
}

void TurntableClock::tick()
{
    if (!_running) {
        return;
    }
    const qint64 now = (_offsetMs + _elapsed.elapsed()) % _durationMs;
    emit valueChanged(double(now) / _durationMs);
    // A slot may have stopped the clock during the signal.
    if (_running) {
        scheduleNext();
    }
}

void TurntableClock::scheduleNext()
{
    // Wake at the next step boundary, so no step is skipped or drawn twice.
    const qint64 now = _offsetMs + _elapsed.elapsed();
    const double stepMs = double(_durationMs) / _steps;
    const double next = (std::floor(double(now) / stepMs) + 1) * stepMs;
    // Rounded up so as not to wake before the boundary: with steps of 41.67 ms, at 50 the next is
    // 83.33, so it waits 34.
    _timer.start(static_cast<int>(std::ceil(next - double(now))));
}

} // namespace vesk
