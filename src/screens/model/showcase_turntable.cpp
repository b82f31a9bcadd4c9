/*
 * Turns the clock's 0..1 loop value into camera azimuths, in whole steps counted from the angle
 * given to start.
 */
#include "screens/model/showcase_turntable.h"

#include "screens/model/turntable_clock.h"

#include <cmath>
#include <numbers>

namespace vesk {

namespace {

constexpr int turntableMs = 42000;
constexpr int turntableSteps = 1008;

} // namespace

ShowcaseTurntable::ShowcaseTurntable(QObject* parent) : QObject(parent) {}

TurntableClock* ShowcaseTurntable::clock()
{
    if (!_clock) {
        // Parented to this object, which deletes it.
        _clock = new TurntableClock(turntableMs, turntableSteps, this);
        connect(_clock, &TurntableClock::valueChanged, this,
                [this](double value) { advance(value); });
    }
    return _clock;
}

void ShowcaseTurntable::start(double azimuth)
{
    // Set before the clock starts, because starting reports 0 at once; that is step 0 again, so no
    // azimuth is emitted for it.
    _startAzimuth = azimuth;
    _step = 0;
    TurntableClock* turntable = clock();
    turntable->stop();
    turntable->start();
}

void ShowcaseTurntable::stop()
{
    if (_clock) {
        _clock->stop();
    }
}

void ShowcaseTurntable::advance(double value)
{
    // A value of 0.25 is step 252, a quarter turn past the start.
    const int step = static_cast<int>(std::floor(value * turntableSteps));
    if (step == _step) {
        return;
    }
    _step = step;
    emit azimuthChanged(_startAzimuth + step * 2 * std::numbers::pi / turntableSteps);
}

} // namespace vesk
