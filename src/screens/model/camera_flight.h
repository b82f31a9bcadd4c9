#pragma once
// The animated move of the 3D module view's camera from one pose to another: eased out, the
// azimuth turned the short way round, or with one extra full turn eased in and out.

#include "screens/model/device_pose.h"

#include <QObject>

class QVariantAnimation;

namespace vesk {

inline constexpr int flightMs = 360;

// The cubic Bezier easing through (0, 0), (x1, y1), (x2, y2), (1, 1), exact at both ends.
double cubicBezierEasing(double x1, double y1, double x2, double y2, double t);

class CameraFlight : public QObject {
    Q_OBJECT
public:
    explicit CameraFlight(QObject* parent = nullptr);

    // Flies from `from` to `to` from the start; a running flight is replaced.
    void start(const DevicePose& from, const DevicePose& to, int durationMs, bool fullTurn);
    void stop();
    bool isRunning() const;
    // Where the last flight ends.
    const DevicePose& end() const { return _end; }
    // The controller of the flights, created on first use.
    QVariantAnimation* animation();

signals:
    void poseChanged(const vesk::DevicePose& pose);
    // The flight reached its end.
    void landed();

private:
    void advance(double t);

    QVariantAnimation* _animation = nullptr;
    DevicePose _start;
    DevicePose _end;
    double _azimuthDelta = 0;
    double _extraTurn = 0;
    bool _planned = false;
};

} // namespace vesk
