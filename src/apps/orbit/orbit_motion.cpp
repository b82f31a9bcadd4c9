/*
 * Converts timed device rotations into three millivolt values relative to a reference pose.
 * OrbitAttitude corrects each accepted sample for the landscape side, expresses it relative to the
 * reference and smooths it; cvValues maps a rotation to voltages. The quaternion helpers between
 * them expect unit length, which normalized provides.
 */
#include "apps/orbit/orbit_motion.h"

#include "apps/stream/module_time.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double smoothingSeconds = 0.035;

int64_t axisMillivolts(double v)
{
    return roundToInteger(5000.0 * std::clamp(v, -1.0, 1.0)).value_or(0);
}

} // namespace

double orbitLandscapeSign(OrbitLandscape side)
{
    return side == OrbitLandscape::left ? 1.0 : -1.0;
}

QString orbitLandscapeText(OrbitLandscape side)
{
    return side == OrbitLandscape::left ? QStringLiteral("OrbitLandscape.left")
                                        : QStringLiteral("OrbitLandscape.right");
}

// Rejects a quaternion with a non-finite or near-zero length, which has no usable direction and
// would spoil the division.
std::optional<OrbitRotation> normalized(const OrbitRotation& q)
{
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!std::isfinite(length) || length < 1e-9) {
        return std::nullopt;
    }
    return OrbitRotation{q.x / length, q.y / length, q.z / length, q.w / length};
}

// This equals the inverse only for unit quaternions.
OrbitRotation conjugate(const OrbitRotation& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// Order matters: the product applies b first, then a.
OrbitRotation multiply(const OrbitRotation& a, const OrbitRotation& b)
{
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

OrbitRotation landscapeRotation(OrbitLandscape side)
{
    // Half of the square root of 2 is the sine and cosine of 45 degrees, so this is a quarter turn
    // about z, its direction set by the side.
    constexpr double half = 0.7071067811865476;
    return {0.0, 0.0, orbitLandscapeSign(side) * half, half};
}

std::optional<OrbitRotation> nlerp(const OrbitRotation& a, const OrbitRotation& b, double t)
{
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Through the shorter arc: q and -q are the same rotation.
    const double s = dot >= 0.0 || std::isnan(dot) ? 1.0 : -1.0;
    return normalized({a.x * (1 - t) + b.x * (s * t), a.y * (1 - t) + b.y * (s * t),
                       a.z * (1 - t) + b.z * (s * t), a.w * (1 - t) + b.w * (s * t)});
}

// Each row is where the rotation takes the x, y or z unit vector. For the left landscape rotation,
// x lands on (0, 1, 0).
OrbitAxes axes(const OrbitRotation& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {
        {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y},
        {2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x},
        {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y},
    };
}

bool nearlyEquals(const OrbitRotation& a, const OrbitRotation& b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9 &&
           std::abs(a.w - b.w) < 1e-9;
}

OrbitValues cvValues(const OrbitRotation& q)
{
    // For a turn by an angle about one axis, 2 * w * component is the sine of that angle: 30
    // degrees gives 2500 mV, 90 degrees the full 5000, and beyond that the value falls again.
    // Negating q changes nothing, as both factors flip.
    const double s = 2.0 * q.w;
    return {axisMillivolts(s * q.x), axisMillivolts(s * q.y), axisMillivolts(s * q.z)};
}

bool OrbitAttitude::addSample(const OrbitSample& sample)
{
    const std::optional<OrbitRotation> q = normalized(sample.rotation);
    if (!q) {
        return false;
    }
    // Time must strictly increase. Both checks come before any state changes, so a rejected sample
    // leaves the attitude as it was.
    if (!std::isfinite(sample.time) || (_lastTime && !(sample.time > *_lastTime))) {
        return false;
    }
    _current = multiply(*q, landscapeRotation(sample.landscape));
    // The previous time is kept for the filter step before being overwritten.
    const std::optional<double> t0 = _lastTime;
    _lastTime = sample.time;
    if (_landscape == sample.landscape && _reference) {
        const OrbitRotation relative = multiply(conjugate(*_reference), *_current);
        // A first-order low-pass whatever the sample rate.
        const double a =
            1.0 - std::exp(-(sample.time - t0.value_or(sample.time)) / smoothingSeconds);
        if (const auto next = nlerp(_smoothed, relative, a)) {
            _smoothed = *next;
        }
        return true;
    }
    // The first sample, or a change of side, makes the current pose the new zero instead of
    // smoothing across the jump.
    _landscape = sample.landscape;
    resetReference();
    return true;
}

void OrbitAttitude::resetAll()
{
    _lastTime.reset();
    // Must be cleared before resetReference, which copies it; the empty reference makes the next
    // accepted sample the new zero.
    _current.reset();
    resetReference();
}

void OrbitAttitude::resetReference()
{
    _reference = _current;
    _smoothed = OrbitRotation::identity();
}

} // namespace vesk
