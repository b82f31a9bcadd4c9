/*
 * Drives three animated dots and the spoken label that goes with them. Flags, visibility and the
 * reduced motion setting all lead to updateAnimation, which runs two animations: an endless wave
 * giving the phase, and a transition giving the strength of the movement. offsets combines both
 * through refreshDotOffset, and motionChanged tells readers to fetch them again. The label is
 * derived separately from the flags and never affects the motion.
 */
#include "ui/refresh_indicator_dots_state.h"

#include "platform/motion/reduced_motion.h"

#include <QEasingCurve>

#include <cmath>
#include <numbers>

namespace vesk {

// A given label wins over the flags, even if it is empty. With several flags set the first match
// counts, so loading hides connecting, scanning and updating.
QString refreshIndicatorLabel(RefreshIndicatorFlags flags, const std::optional<QString>& label)
{
    if (label) {
        return *label;
    }
    if (flags.loading) {
        return QStringLiteral("Loading 3D model");
    }
    if (flags.connecting) {
        return QStringLiteral("Connecting");
    }
    if (flags.scanning) {
        return QStringLiteral("Scanning");
    }
    if (flags.updating) {
        return QStringLiteral("Updating device");
    }
    return QStringLiteral("Status indicator");
}

// Returns how far a dot moves from its resting place; at blend 0 that is nothing in either mode.
// When orbiting, 24 * i - 24 gives -24, 0 and 24, and subtracting it brings dots resting at those
// distances from the centre onto one circle of radius 14, a third of a turn apart.
QPointF refreshDotOffset(int index, bool orbiting, qreal blend, qreal wave)
{
    constexpr qreal tau = 2 * std::numbers::pi;
    const qreal i = index;
    if (orbiting) {
        const qreal angle = tau * (wave + i / 3);
        return QPointF(blend * (14 * std::cos(angle) - (24 * i - 24)),
                       blend * 14 * std::sin(angle));
    }
    // Each dot trails the one before by a third of a cycle: at wave 0.25 and full blend the
    // offsets are 6, -3 and -3.
    return QPointF(0, blend * 6 * std::sin(tau * (wave - i / 3)));
}

RefreshIndicatorDotsState::RefreshIndicatorDotsState(QObject* parent)
    : QObject(parent), _transition(transitionDuration, 0)
{
    _wave.setStartValue(0.0);
    _wave.setEndValue(1.0);
    _wave.setDuration(waveDuration);
    _wave.setLoopCount(-1);
    connect(&_wave, &QVariantAnimation::valueChanged, this,
            &RefreshIndicatorDotsState::motionChanged);
    connect(&_transition, &AnimationValue::valueChanged, this,
            &RefreshIndicatorDotsState::motionChanged);
    connect(ReducedMotion::instance(), &ReducedMotion::reducedChanged, this,
            &RefreshIndicatorDotsState::updateAnimation);
}

void RefreshIndicatorDotsState::setFlags(RefreshIndicatorFlags flags)
{
    if (flags == _flags) {
        return;
    }
    // Taken before the flags change, so labelChanged is emitted only for a different text.
    // Scanning that starts during loading, for example, leaves the label alone.
    const QString before = announcedLabel();
    _flags = flags;
    updateAnimation();
    emit flagsChanged();
    if (announcedLabel() != before) {
        emit labelChanged();
    }
}

void RefreshIndicatorDotsState::setUpdating(bool on)
{
    auto f = _flags;
    f.updating = on;
    setFlags(f);
}

void RefreshIndicatorDotsState::setConnecting(bool on)
{
    auto f = _flags;
    f.connecting = on;
    setFlags(f);
}

void RefreshIndicatorDotsState::setScanning(bool on)
{
    auto f = _flags;
    f.scanning = on;
    setFlags(f);
}

void RefreshIndicatorDotsState::setLoading(bool on)
{
    auto f = _flags;
    f.loading = on;
    setFlags(f);
}

void RefreshIndicatorDotsState::setShown(bool shown)
{
    if (shown == _shown) {
        return;
    }
    _shown = shown;
    updateAnimation();
    emit shownChanged();
}

void RefreshIndicatorDotsState::setLabel(const QVariant& label)
{
    if (label == _label) {
        return;
    }
    // The label is only spoken: the animation keeps running as it was.
    _label = label;
    emit labelChanged();
}

QString RefreshIndicatorDotsState::announcedLabel() const
{
    std::optional<QString> label;
    // An invalid or null value means no label was given, and the text then follows the flags.
    if (_label.isValid() && !_label.isNull()) {
        label = _label.toString();
    }
    return refreshIndicatorLabel(_flags, label);
}

qreal RefreshIndicatorDotsState::blend() const
{
    // The standard ease-in-out, built once: this runs on every animation frame.
    static const QEasingCurve curve = [] {
        QEasingCurve easing(QEasingCurve::BezierSpline);
        easing.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return easing;
    }();
    return curve.valueForProgress(_transition.value());
}

QList<QPointF> RefreshIndicatorDotsState::offsets() const
{
    const qreal b = blend();
    const qreal w = wave();
    return {refreshDotOffset(0, _orbiting, b, w), refreshDotOffset(1, _orbiting, b, w),
            refreshDotOffset(2, _orbiting, b, w)};
}

void RefreshIndicatorDotsState::updateAnimation()
{
    // When hidden or under reduced motion the dots go to rest at once, without easing out.
    if (ReducedMotion::instance()->reduced() || !_shown) {
        _wave.stop();
        _transition.jumpTo(0);
        emit motionChanged();
        return;
    }
    // With no activity left the wave halts at its phase while the blend runs back to 0. The
    // orbiting mode is left as it was, so the dots return from where they are instead of jumping
    // to the other pattern.
    if (!_flags.updating && !_flags.connecting && !_flags.scanning && !_flags.loading) {
        _wave.stop();
        _transition.reverse();
        emit motionChanged();
        return;
    }
    const bool orbiting = _flags.connecting || _flags.scanning || _flags.loading;
    if (orbiting != _orbiting) {
        _orbiting = orbiting;
        emit motionChanged();
    }
    // A wave already running is left alone, so a switch between activities keeps its phase.
    if (_wave.state() != QAbstractAnimation::Running) {
        _wave.start();
    }
    // Loading shows the full movement from the first frame; the other activities ease into it.
    if (_flags.loading) {
        _transition.jumpTo(1);
    } else {
        _transition.forward();
    }
}

} // namespace vesk
