/*
 * Drives one reusable animation from 0 to 1 and turns its ticks into camera poses between two
 * stored ends. start() stores the plan, advance() eases the progress and emits poseChanged, and
 * the animation's finished signal is passed on as landed. A flight halted by stop() does not land;
 * the camera stays at the last emitted pose.
 */
#include "screens/model/camera_flight.h"

#include <QVariantAnimation>

#include <numbers>

namespace vesk {

namespace {

double lerp(double a, double b, double e)
{
    return a + (b - a) * e;
}

} // namespace

double cubicBezierEasing(double x1, double y1, double x2, double y2, double t)
{
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    // One coordinate of the curve at parameter s, with the end points 0 and 1 already worked in.
    // The time t is an x value, so s has to be found from x before y can be read.
    const auto coord = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // x(s) is monotonic for control x in [0, 1]: bisection is exact enough and never diverges.
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (coord(x1, x2, mid) < t ? lo : hi) = mid;
    }
    return coord(y1, y2, (lo + hi) / 2);
}

CameraFlight::CameraFlight(QObject* parent) : QObject(parent) {}

QVariantAnimation* CameraFlight::animation()
{
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        _animation->setDuration(flightMs);
        connect(_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { advance(value.toDouble()); });
        connect(_animation, &QVariantAnimation::finished, this, &CameraFlight::landed);
    }
    return _animation;
}

void CameraFlight::start(const DevicePose& from, const DevicePose& to, int durationMs,
                         bool fullTurn)
{
    // The whole plan is stored before the animation starts, since starting may deliver a tick to
    // advance() at once.
    _start = from;
    _end = to;
    _planned = true;
    _azimuthDelta = shortestTurn(from.azimuth, to.azimuth);
    // A whole turn does not change the final heading: a delta of 0.5 rad becomes about -5.78 rad,
    // which points the same way.
    _extraTurn = fullTurn ? -2 * std::numbers::pi : 0;
    QVariantAnimation* flight = animation();
    flight->stop();
    flight->setDuration(durationMs);
    flight->start();
}

void CameraFlight::stop()
{
    if (_animation) {
        _animation->stop();
    }
}

bool CameraFlight::isRunning() const
{
    return _animation && _animation->state() == QAbstractAnimation::Running;
}

void CameraFlight::advance(double t)
{
    if (!_planned) {
        return; // the controller was moved before any flight had ends
    }
    // The stored end is sent instead of an interpolated one, so neither rounding nor an extra turn
    // remains in the pose. Later equality tests against the target depend on that.
    if (t >= 1) {
        emit poseChanged(_end);
        return;
    }
    const double e = cubicBezierEasing(0.215, 0.61, 0.355, 1.0, t);
    // With an extra turn the azimuth gets its own ease-in-out, while framing, elevation, zoom and
    // target stay on the ease-out.
    const double a = _extraTurn != 0 ? cubicBezierEasing(0.42, 0, 0.58, 1, t) : e;
    DevicePose pose;
    pose.framing = lerp(_start.framing, _end.framing, e);
    pose.elevation = lerp(_start.elevation, _end.elevation, e);
    pose.zoom = lerp(_start.zoom, _end.zoom, e);
    pose.target = {lerp(_start.target.x, _end.target.x, e), lerp(_start.target.y, _end.target.y, e),
                   lerp(_start.target.z, _end.target.z, e)};
    pose.azimuth = _start.azimuth + (_azimuthDelta + _extraTurn) * a;
    emit poseChanged(pose);
}

} // namespace vesk
