/*
 * Moves a number towards a target through a Qt animation: animateTo() sets the run up, its ticks
 * come back through setValue(), and its end reports a dismissal when a reverse run has reached 0.
 */
#include "ui/animation_value.h"

#include <cmath>

namespace vesk {

AnimationValue::AnimationValue(int durationMs, qreal initial, QObject* parent)
    : QObject(parent), _duration(durationMs), _value(initial)
{
    connect(&_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValue(v.toReal()); });
    // Qt emits finished only at the natural end, so a run cut short by stop() or jumpTo() reports
    // no dismissal.
    connect(&_animation, &QAbstractAnimation::finished, this, [this] {
        if (_direction == Direction::reverse && _value <= 0) {
            emit dismissed();
        }
    });
}

bool AnimationValue::isAnimating() const
{
    return _animation.state() == QAbstractAnimation::Running;
}

void AnimationValue::setValue(qreal value)
{
    if (value == _value) {
        return;
    }
    _value = value;
    emit valueChanged();
}

void AnimationValue::animateTo(qreal target)
{
    _animation.stop();
    _direction = target >= _value ? Direction::forward : Direction::reverse;
    // Time follows distance: 0.75 to 0 with a duration of 200 takes 150 ms.
    const int ms = static_cast<int>(std::lround(std::abs(target - _value) * _duration));
    if (ms <= 0) {
        // Read before setValue() overwrites it, so going from 0 to 0 dismisses nothing.
        const bool wasAbove = _value > 0;
        setValue(target);
        if (_direction == Direction::reverse && target <= 0 && wasAbove) {
            emit dismissed();
        }
        return;
    }
    _animation.setStartValue(_value);
    _animation.setEndValue(target);
    _animation.setDuration(ms);
    _animation.start();
}

void AnimationValue::jumpTo(qreal value)
{
    _animation.stop();
    setValue(value);
}

void AnimationValue::stop()
{
    _animation.stop();
}

} // namespace vesk
