/*
 * Builds a looping animation on first use and maps its value to an opacity, which reads as full
 * before any animation exists.
 */
#include "screens/model/jack_pulse.h"

#include <QVariantAnimation>

namespace vesk {

namespace {

constexpr int jackPulseMs = 850;

} // namespace

JackPulse::JackPulse(QObject* parent) : QObject(parent) {}

QVariantAnimation* JackPulse::animation()
{
    if (!_animation) {
        // 1 -> 0 -> 1, starting bright.
        _animation = new QVariantAnimation(this);
        _animation->setStartValue(1.0);
        _animation->setKeyValueAt(0.5, 0.0);
        _animation->setEndValue(1.0);
        _animation->setDuration(2 * jackPulseMs);
        _animation->setLoopCount(-1);
        connect(_animation, &QVariantAnimation::valueChanged, this, &JackPulse::opacityChanged);
    }
    return _animation;
}

void JackPulse::run()
{
    QVariantAnimation* pulse = animation();
    if (pulse->state() != QAbstractAnimation::Running) {
        pulse->start();
    }
}

void JackPulse::rest()
{
    if (_animation) {
        _animation->stop();
        // A stopped animation keeps its last value, so going back to time 0 is what restores full
        // opacity.
        _animation->setCurrentTime(0);
    }
}

double JackPulse::opacity() const
{
    const double pulse = _animation ? _animation->currentValue().toDouble() : 1.0;
    // The trough of the animation gives 0.38 + 0.62 * 0 = 0.38, its ends 1.0.
    return 0.38 + 0.62 * pulse;
}

} // namespace vesk
