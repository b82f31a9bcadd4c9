#pragma once
// The showcase turntable of the 3D module view: one turn of the camera around the model in
// 42 s, in 1008 steps, so that the view is drawn at most 24 times a second while it turns.

#include "screens/model/device_pose.h"

#include <QObject>

namespace vesk {

class TurntableClock;

class ShowcaseTurntable : public QObject {
    Q_OBJECT
public:
    explicit ShowcaseTurntable(QObject* parent = nullptr);

    // Turns from `azimuth`, from the start of a turn.
    void start(double azimuth);
    void stop();
    // The turntable's time, created on first use.
    TurntableClock* clock();

signals:
    // Once per step.
    void azimuthChanged(double azimuth);

private:
    void advance(double value);

    TurntableClock* _clock = nullptr;
    int _step = 0;
    double _startAzimuth = frontAzimuth;
};

} // namespace vesk
