/*
 * Turns changes of a child component into a show or hide animation and decides which component is
 * drawn meanwhile. setChild and setDuration store their value and hand over to reconfigure, which
 * drives the shared animation value and the retained component. The dismissed signal of that value
 * then drops the retained component. Until componentComplete has run, the setters only store and
 * notify, so initial bindings start no animation.
 */
#include "ui/panel_transition_state.h"

#include <QEasingCurve>

namespace vesk {

PanelTransitionState::PanelTransitionState(QObject* parent) : QObject(parent), _controller(240, 0)
{
    connect(&_controller, &AnimationValue::valueChanged, this,
            &PanelTransitionState::progressChanged);
    connect(&_controller, &AnimationValue::dismissed, this, [this] {
        if (_retained) {
            setRetained(nullptr);
        }
    });
}

QQmlComponent* PanelTransitionState::content() const
{
    return _child ? _child.data() : _retained.data();
}

qreal PanelTransitionState::progress() const
{
    const qreal v = _controller.value();
    // The curve depends on the direction: value 0.5 gives 0.875 going forward and 0.125 going
    // back.
    const QEasingCurve curve(_controller.direction() == AnimationValue::Direction::forward
                                 ? QEasingCurve::OutCubic
                                 : QEasingCurve::InCubic);
    return curve.valueForProgress(v);
}

void PanelTransitionState::setRetained(QQmlComponent* retained)
{
    if (_retained == retained) {
        return;
    }
    // While a child is set, content() returns it, so replacing only the retained component emits
    // nothing.
    QQmlComponent* before = content();
    _retained = retained;
    if (content() != before) {
        emit contentChanged();
    }
}

void PanelTransitionState::componentComplete()
{
    _complete = true;
    // Created with a child: shown at once, without an entry animation.
    _controller.setDuration(_duration);
    _controller.jumpTo(_child ? 1 : 0);
}

void PanelTransitionState::setChild(QQmlComponent* child)
{
    if (_child == child) {
        return;
    }
    QQmlComponent* old = _child;
    QQmlComponent* contentBefore = content();
    _child = child;
    if (_complete) {
        reconfigure(old);
    }
    emit childChanged();
    if (content() != contentBefore) {
        emit contentChanged();
    }
}

void PanelTransitionState::setDuration(int durationMs)
{
    if (_duration == durationMs) {
        return;
    }
    _duration = durationMs;
    if (_complete) {
        // With the current child passed as the old one, visibility counts as unchanged and neither
        // direction is started.
        reconfigure(_child);
    }
    emit durationChanged();
}

void PanelTransitionState::reconfigure(QQmlComponent* oldChild)
{
    const bool visible = _child != nullptr;
    const bool wasVisible = oldChild != nullptr;
    if (!visible && _duration != 0) {
        // At value 0 nothing of the old child is visible, so there is nothing to keep for a fade.
        if (oldChild && _controller.value() > 0) {
            setRetained(oldChild);
        }
    } else {
        setRetained(nullptr);
    }
    _controller.setDuration(_duration);
    if (_duration == 0) {
        _controller.jumpTo(visible ? 1 : 0);
        return;
    }
    // Swapping one child for another leaves the animation where it is; only the content changes.
    if (visible != wasVisible) {
        if (visible) {
            _controller.forward();
        } else {
            _controller.reverse();
        }
    }
}

} // namespace vesk
