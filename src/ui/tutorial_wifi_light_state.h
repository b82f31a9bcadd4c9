#pragma once
// Phase of the module's status light during the control tutorial: a 6 s colour cycle for the
// discovery demo, one 1 s pulse for the USB role demos, still otherwise or with reduced motion.

#include "ui/model_tutorial_demo.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class TutorialWifiLightState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Index in the ModelTutorialDemo order; -1 for none.
    Q_PROPERTY(int demo READ demoIndex WRITE setDemoIndex NOTIFY demoChanged)
    // Follows the application's setting; the module view may set it itself.
    Q_PROPERTY(
        bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(qreal phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool running READ running NOTIFY phaseChanged)

public:
    static constexpr int cyclePeriod = 6000;
    static constexpr int pulseDuration = 1000;

    explicit TutorialWifiLightState(QObject* parent = nullptr);

    std::optional<ModelTutorialDemo> demo() const { return _demo; }
    void setDemo(std::optional<ModelTutorialDemo> demo);
    int demoIndex() const { return _demo ? static_cast<int>(*_demo) : -1; }
    void setDemoIndex(int index) { setDemo(modelTutorialDemoAt(index)); }
    bool reducedMotion() const { return _reducedMotion; }
    void setReducedMotion(bool reduced);

    qreal phase() const { return _phase; }
    bool running() const { return _animation.state() == QAbstractAnimation::Running; }
    QVariantAnimation& animation() { return _animation; }

    void updatePhase();

signals:
    void demoChanged();
    void reducedMotionChanged();
    void phaseChanged();

private:
    void setPhase(qreal phase);

    std::optional<ModelTutorialDemo> _demo;
    bool _reducedMotion;
    qreal _phase = 0;
    QVariantAnimation _animation;
};

} // namespace vesk
