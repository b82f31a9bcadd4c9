// The Orbit painters' geometry: the sphere's axes, front half circles and CV rings, and the
// press ripple's growth.

#include "screens/apps/orbit/orbit_painters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vesk::test {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double half = 0.7071067811865476;

double distanceFromCentre(const OrbitSphereGeometry& g, const QTransform& m, double angle)
{
    const QPointF p = m.map(QPointF(std::cos(angle), std::sin(angle))) - g.centre;
    return std::hypot(p.x(), p.y());
}

TEST(OrbitSphereGeometry, RestViewIsTiltedWithAllArcsEmpty)
{
    const auto g = orbitSphereGeometry(QSizeF(400, 300), OrbitRotation::identity());
    EXPECT_DOUBLE_EQ(g.b, 0.47 * 300);
    EXPECT_DOUBLE_EQ(g.radius, 0.62 * g.b);
    EXPECT_EQ(g.centre, QPointF(200, 150));
    for (const OrbitRing& ring : g.rings) {
        EXPECT_EQ(ring.sweep, 0.0);
    }
    EXPECT_DOUBLE_EQ(g.rings[0].radius, 0.76 * g.b);
    EXPECT_DOUBLE_EQ(g.rings[2].radius, 1.0 * g.b);
    EXPECT_DOUBLE_EQ(g.rings[1].width, 0.09 * g.b);
    // The tilt shows all three axes: X to the right, Y up, Z towards the viewer, none of
    // them end-on.
    EXPECT_GT(g.x.x(), g.centre.x());
    EXPECT_LT(g.y.y(), g.centre.y());
    EXPECT_GT(g.depth[2], 0.5);
    for (const QPointF& p : {g.x, g.y, g.z}) {
        const double r = std::hypot(p.x() - g.centre.x(), p.y() - g.centre.y());
        EXPECT_GT(r, 0.15 * g.radius);
        EXPECT_LE(r, g.radius + 1e-9);
    }
}

TEST(OrbitSphereGeometry, QuarterTurnsFillTheirRingHalfWay)
{
    struct Case {
        const char* name;
        OrbitRotation display;
        std::array<double, 3> sweeps;
    } cases[] = {
        {"x", {half, 0, 0, half}, {pi, 0, 0}},
        {"y backwards", {0, -half, 0, half}, {0, -pi, 0}},
        {"z", {0, 0, half, half}, {0, 0, pi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = orbitSphereGeometry(QSizeF(300, 300), c.display);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(g.rings[i].sweep, c.sweeps[i], 1e-12);
        }
    }
}

TEST(OrbitSphereGeometry, TheHalfCirclesRunThroughTheirAxesOnTheFrontSide)
{
    const auto g = orbitSphereGeometry(QSizeF(300, 300), *normalized({0.2, -0.3, 0.1, 0.93}));
    struct Half {
        const char* name;
        const QTransform* map;
        QPointF a, b;
        double az, bz;
    } halves[] = {
        {"x-z", &g.xzHalf, g.x, g.z, g.depth[0], g.depth[2]},
        {"x-y", &g.xyHalf, g.x, g.y, g.depth[0], g.depth[1]},
    };
    for (const Half& h : halves) {
        SCOPED_TRACE(h.name);
        // Every point is on the great circle, drawn inside the disc.
        for (double t = 0; t <= pi; t += pi / 8) {
            EXPECT_LE(distanceFromCentre(g, *h.map, t), g.radius + 1e-9);
        }
        // The circle's points are A cos(s) + B sin(s); the half at angle t has
        // s = t + phi, and its depth A.z cos s + B.z sin s is never negative.
        const double phi = std::atan2(h.bz, h.az) - pi / 2;
        for (double t = 0; t <= pi + 1e-9; t += pi / 16) {
            const double s = t + phi;
            const QPointF expected =
                g.centre + (h.a - g.centre) * std::cos(s) + (h.b - g.centre) * std::sin(s);
            const QPointF drawn = h.map->map(QPointF(std::cos(t), std::sin(t)));
            EXPECT_NEAR(drawn.x(), expected.x(), 1e-9);
            EXPECT_NEAR(drawn.y(), expected.y(), 1e-9);
            EXPECT_GE(h.az * std::cos(s) + h.bz * std::sin(s), -1e-12);
        }
    }
}

TEST(OrbitRipple, GrowsFromOutsideTheOuterRingBeyondTheCornersAndFades)
{
    const QSizeF size(416, 316);
    const QMarginsF insets(8, 8, 8, 8);
    const double b = 0.47 * 300;
    const double d = std::hypot(208, 158);

    EXPECT_FALSE(orbitRipple(1.0, size, insets, false));
    EXPECT_FALSE(orbitRipple(0.5, QSizeF(16, 100), insets, false)) << "no room";

    const auto start = orbitRipple(0.0, size, insets, false);
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->radius, 1.045 * b + 3);
    EXPECT_DOUBLE_EQ(start->width, 1.6);
    EXPECT_DOUBLE_EQ(start->opacity, 0.36);
    EXPECT_EQ(start->centre, QPointF(208, 158));

    const auto mid = orbitRipple(0.5, size, insets, false);
    ASSERT_TRUE(mid);
    const double e = 0.75;
    EXPECT_DOUBLE_EQ(mid->radius, 1.045 * b + 3 + (d + 8 - 1.045 * b - 3) * e);
    EXPECT_DOUBLE_EQ(mid->width, 1.6 + 0.6 * e);
    EXPECT_DOUBLE_EQ(mid->opacity, 0.18);

    const auto late = orbitRipple(0.999, size, insets, false);
    ASSERT_TRUE(late);
    EXPECT_GT(late->radius, d);

    // Reduced motion: the ripple stays at the ring and only fades.
    const auto reduced = orbitRipple(0.5, size, insets, true);
    ASSERT_TRUE(reduced);
    EXPECT_DOUBLE_EQ(reduced->radius, 1.045 * b + 3);
    EXPECT_DOUBLE_EQ(reduced->opacity, 0.18);
}

} // namespace
} // namespace vesk::test
