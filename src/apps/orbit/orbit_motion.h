#pragma once
// The Orbit's motion maths: a unit quaternion of doubles (the thresholds are 1e-9, beyond a
// float's reach), the motion sample, and the attitude that smooths the device's rotation
// relative to a reference pose.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vesk {

struct OrbitRotation {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    static constexpr OrbitRotation identity() { return {0.0, 0.0, 0.0, 1.0}; }
    bool operator==(const OrbitRotation&) const = default;
};

enum class OrbitLandscape { left, right };

// +1 for left, -1 for right.
double orbitLandscapeSign(OrbitLandscape side);
QString orbitLandscapeText(OrbitLandscape side);

struct OrbitSample {
    OrbitRotation rotation; // as received, not necessarily of unit length
    double time = 0.0;      // seconds
    OrbitLandscape landscape = OrbitLandscape::left;
};

using OrbitAxis = std::array<double, 3>;

struct OrbitAxes {
    OrbitAxis x;
    OrbitAxis y;
    OrbitAxis z;
};

// Millivolts per axis, each -5000 .. 5000.
struct OrbitValues {
    int64_t x = 0;
    int64_t y = 0;
    int64_t z = 0;
    bool operator==(const OrbitValues&) const = default;
};

// None when the length is not finite or below 1e-9.
std::optional<OrbitRotation> normalized(const OrbitRotation& q);
OrbitRotation conjugate(const OrbitRotation& q);
// Hamilton product: a, then b.
OrbitRotation multiply(const OrbitRotation& a, const OrbitRotation& b);
// A quarter turn about z in the side's direction.
OrbitRotation landscapeRotation(OrbitLandscape side);
std::optional<OrbitRotation> nlerp(const OrbitRotation& a, const OrbitRotation& b, double t);
OrbitAxes axes(const OrbitRotation& q);
bool nearlyEquals(const OrbitRotation& a, const OrbitRotation& b);
// 5000 × sin(angle) × axis, rounded half away from zero.
OrbitValues cvValues(const OrbitRotation& q);

class OrbitAttitude {
public:
    // Whether the sample was taken.
    bool addSample(const OrbitSample& sample);
    void resetAll();
    void resetReference();

    const std::optional<OrbitRotation>& current() const { return _current; }
    const std::optional<OrbitRotation>& reference() const { return _reference; }
    const std::optional<OrbitLandscape>& landscape() const { return _landscape; }
    const std::optional<double>& lastTime() const { return _lastTime; }
    const OrbitRotation& smoothed() const { return _smoothed; }

private:
    std::optional<OrbitRotation> _current;
    std::optional<OrbitRotation> _reference;
    std::optional<OrbitLandscape> _landscape;
    std::optional<double> _lastTime;
    OrbitRotation _smoothed = OrbitRotation::identity();
};

} // namespace vesk
