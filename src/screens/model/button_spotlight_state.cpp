/*
 * Fades a value between 0 and 1 when a flag flips, or jumps there under reduced motion. The
 * controller runs linearly, and the cubic curve is applied when value() is read.
 */
#include "screens/model/button_spotlight_state.h"

#include "platform/motion/reduced_motion.h"

#include <QEasingCurve>

#include <algorithm>

namespace vesk {

namespace {

qreal curved(qreal t)
{
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

qreal buttonSpotlightValue(int elapsed)
{
    // The cast avoids integer division, which would give 0 until the end. At 70 of 280 ms the
    // progress is 0.25 and the curve yields 0.0625.
    return curved(static_cast<qreal>(elapsed) / ButtonSpotlightState::fadeDuration);
}

QRectF buttonSpotlightHole(const QRectF& button)
{
    const qreal m = ButtonSpotlightState::holeMargin;
    return button.adjusted(-m, -m, m, m);
}

ButtonSpotlightState::ButtonSpotlightState(QObject* parent) : QObject(parent)
{
    connect(&_controller, &AnimationValue::valueChanged, this, &ButtonSpotlightState::valueChanged);
}

void ButtonSpotlightState::setActive(bool active)
{
    if (active == _active) {
        return;
    }
    // The flag is stored before the signal, so a listener reads the new state.
    _active = active;
    emit activeChanged();
    const qreal target = active ? 1 : 0;
    if (ReducedMotion::instance()->reduced()) {
        _controller.jumpTo(target);
    } else {
        _controller.animateTo(target);
    }
}

qreal ButtonSpotlightState::value() const
{
    return curved(_controller.value());
}

} // namespace vesk
