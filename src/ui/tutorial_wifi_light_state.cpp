/*
 * Turns the chosen demo into a phase running from 0 to 1. Changes of the demo or of the motion
 * setting both end in updatePhase(), which restarts or stops the one animation, and its ticks come
 * back through setPhase().
 */
#include "ui/tutorial_wifi_light_state.h"

#include "platform/motion/reduced_motion.h"

namespace vesk {

TutorialWifiLightState::TutorialWifiLightState(QObject* parent)
    : QObject(parent), _reducedMotion(ReducedMotion::instance()->reduced())
{
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    connect(&_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setPhase(v.toReal()); });
    // The running property notifies through phaseChanged too, so starts and stops must send it
    // even when the phase stays put.
    connect(&_animation, &QAbstractAnimation::stateChanged, this,
            &TutorialWifiLightState::phaseChanged);
    // A value set by hand lasts until the application's setting next changes.
    connect(ReducedMotion::instance(), &ReducedMotion::reducedChanged, this,
            [this] { setReducedMotion(ReducedMotion::instance()->reduced()); });
}

void TutorialWifiLightState::setPhase(qreal phase)
{
    if (phase == _phase) {
        return;
    }
    _phase = phase;
    emit phaseChanged();
}

void TutorialWifiLightState::setDemo(std::optional<ModelTutorialDemo> demo)
{
    if (demo == _demo) {
        return;
    }
    _demo = demo;
    emit demoChanged();
    updatePhase();
}

void TutorialWifiLightState::setReducedMotion(bool reduced)
{
    if (reduced == _reducedMotion) {
        return;
    }
    _reducedMotion = reduced;
    emit reducedMotionChanged();
    updatePhase();
}

void TutorialWifiLightState::updatePhase()
{
    // Stopping first lets the duration and loop count change between runs; on the early return the
    // phase keeps its last value.
    _animation.stop();
    if (_reducedMotion || !_demo) {
        return;
    }
    switch (*_demo) {
    case ModelTutorialDemo::discovery:
        setPhase(0);
        _animation.setDuration(cyclePeriod);
        // Loops without end: 1500 ms into each 6000 ms round the phase is 0.25.
        _animation.setLoopCount(-1);
        _animation.start();
        break;
    case ModelTutorialDemo::usbHost:
    case ModelTutorialDemo::usbDevice:
        setPhase(0);
        _animation.setDuration(pulseDuration);
        // Runs once and then rests at phase 1.
        _animation.setLoopCount(1);
        _animation.start();
        break;
    default:
        break;
    }
}

} // namespace vesk
