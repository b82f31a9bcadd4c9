// Rotation maths, the CV mapping and the attitude's smoothing, rejection and re-zeroing.

#include "apps/orbit/orbit_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vesk {
namespace {

// Checks the quaternion helpers, their mapping to three CV values, and the attitude that filters
// device poses over time. Rotations are built from a unit axis and an angle, with the half angle
// in the components as quaternions require, and compared by nearlyEquals because the results are
// rounded. The attitude takes its first good sample as the zero pose, and later ones must carry
// later times. It applies the landscape turn on the right of a raw sample, so tests wanting a
// given result multiply by the conjugate turn first.
OrbitRotation about(double ax, double ay, double az, double angle)
{
    const double s = std::sin(angle / 2);
    return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}

// Radians, a quarter of a full turn.
constexpr double quarter = std::numbers::pi / 2;

TEST(OrbitRotationMaths, ProductConjugateAndNormalisation)
{
    const OrbitRotation qx = about(1, 0, 0, quarter);
    // Two quarter turns make a half turn; a rotation times its conjugate is the identity.
    EXPECT_TRUE(nearlyEquals(multiply(qx, qx), about(1, 0, 0, std::numbers::pi)));
    EXPECT_TRUE(nearlyEquals(multiply(qx, conjugate(qx)), OrbitRotation::identity()));
    // Hamilton order: x then y differs from y then x.
    const OrbitRotation qy = about(0, 1, 0, quarter);
    EXPECT_FALSE(nearlyEquals(multiply(qx, qy), multiply(qy, qx)));
    const OrbitRotation xy = multiply(qx, qy);
    // The components of each factor are sin 45° and cos 45°, whose products are all 0.5. The
    // positive z fixes the order of the product: y times x would give −0.5 there.
    EXPECT_NEAR(xy.x, 0.5, 1e-12);
    EXPECT_NEAR(xy.y, 0.5, 1e-12);
    EXPECT_NEAR(xy.z, 0.5, 1e-12);
    EXPECT_NEAR(xy.w, 0.5, 1e-12);

    // The length of (0, 0, 3, 4) is 5, which gives 0.6 and 0.8. A zero, tiny or non-finite length
    // yields no value, so callers must test the result before using it.
    const auto n = normalized({0, 0, 3, 4});
    ASSERT_TRUE(n);
    EXPECT_TRUE(nearlyEquals(*n, {0, 0, 0.6, 0.8}));
    EXPECT_FALSE(normalized({0, 0, 0, 0}));
    EXPECT_FALSE(normalized({0, 0, 0, 1e-10}));
    EXPECT_FALSE(normalized({0, 0, 0, std::nan("")}));
    EXPECT_FALSE(normalized({0, 0, 0, INFINITY}));

    EXPECT_TRUE(nearlyEquals(landscapeRotation(OrbitLandscape::left), about(0, 0, 1, quarter)));
    EXPECT_TRUE(nearlyEquals(landscapeRotation(OrbitLandscape::right), about(0, 0, 1, -quarter)));
    EXPECT_EQ(orbitLandscapeText(OrbitLandscape::right), QStringLiteral("OrbitLandscape.right"));
}

TEST(OrbitRotationMaths, NlerpTakesTheShortArcAndAxesRotate)
{
    const OrbitRotation q = about(0, 0, 1, quarter);
    const OrbitRotation minusQ{-q.x, -q.y, -q.z, -q.w};
    // -q is the same rotation: halfway from the identity to either is the same.
    const auto a = nlerp(OrbitRotation::identity(), q, 0.5);
    // Plain interpolation towards −q would head the other way round. The sign has to be flipped
    // first when the two point apart.
    const auto b = nlerp(OrbitRotation::identity(), minusQ, 0.5);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(nearlyEquals(*a, *b));
    EXPECT_TRUE(nearlyEquals(*a, about(0, 0, 1, quarter / 2)));
    // There is no direction to normalise in a sum of zeros, so the result is empty.
    EXPECT_FALSE(nlerp({0, 0, 0, 0}, {0, 0, 0, 0}, 0.5));

    const OrbitAxes r = axes(q); // a quarter turn about z maps x to y and y to -x
    EXPECT_NEAR(r.x[0], 0, 1e-12);
    EXPECT_NEAR(r.x[1], 1, 1e-12);
    EXPECT_NEAR(r.y[0], -1, 1e-12);
    EXPECT_NEAR(r.z[2], 1, 1e-12);
}

TEST(OrbitRotationMaths, CvValuesAreFiveVoltsTimesTheSineRoundedHalfAway)
{
    struct Case {
        const char* name;
        OrbitRotation q;
        OrbitValues expected;
    };
    const Case cases[] = {
        {"identity", OrbitRotation::identity(), {0, 0, 0}},
        {"quarter about x", about(1, 0, 0, quarter), {5000, 0, 0}},
        {"quarter back about y", about(0, 1, 0, -quarter), {0, -5000, 0}},
        {"half turn", about(0, 0, 1, std::numbers::pi), {0, 0, 0}},
        {"30 degrees about z", about(0, 0, 1, std::numbers::pi / 6), {0, 0, 2500}},
        // 5000 × 0.00009 = 0.45 → 0; 5000 × 0.0001 = 0.5 → 1 (half away from zero).
        {"just below a half", {0.000045, 0, 0, 1}, {0, 0, 0}},
        {"a half", {0.00005, -0.00005, 0, 1}, {1, -1, 0}},
        {"clamped", {1, 0, 0, 1}, {5000, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cvValues(c.q), c.expected) << c.name;
    }
}

// Bundles rotation, time in seconds and landscape side; the side defaults to left because most
// cases do not change it.
OrbitSample sample(OrbitRotation q, double t, OrbitLandscape side = OrbitLandscape::left)
{
    return {q, t, side};
}

TEST(OrbitAttitudeTest, SettlesOnTheRotationRelativeToTheFirstPose)
{
    OrbitAttitude attitude;
    const OrbitRotation start = about(0, 1, 0, 0.3);
    EXPECT_TRUE(attitude.addSample(sample(start, 1.0)));
    EXPECT_TRUE(nearlyEquals(attitude.smoothed(), OrbitRotation::identity()));
    // In the device's frame after the landscape turn, a quarter turn about its x axis.
    const OrbitRotation turned = multiply(
        multiply(start, landscapeRotation(OrbitLandscape::left)),
        multiply(about(1, 0, 0, quarter), conjugate(landscapeRotation(OrbitLandscape::left))));
    double t = 1.0;
    // A hundred samples 10 ms apart make one second, many times the 35 ms time constant, so what
    // is left of the approach vanishes in the rounding to 5000.
    for (int i = 0; i < 100; ++i) {
        t += 0.01;
        EXPECT_TRUE(attitude.addSample(sample(turned, t)));
    }
    EXPECT_EQ(cvValues(attitude.smoothed()), (OrbitValues{5000, 0, 0}));
}

TEST(OrbitAttitudeTest, ThirtyFiveMillisecondsMoveSixtyThreePercent)
{
    OrbitAttitude attitude;
    attitude.addSample(sample(OrbitRotation::identity(), 0.0));
    const OrbitRotation target =
        multiply(about(1, 0, 0, 0.2), landscapeRotation(OrbitLandscape::left));
    // The raw sample is taken before the landscape turn: undo it.
    attitude.addSample(
        sample(multiply(target, conjugate(landscapeRotation(OrbitLandscape::left))), 0.035));
    // The first sample was the identity, so the zero pose is the landscape turn itself and its
    // conjugate goes on the left.
    const OrbitRotation relative =
        multiply(conjugate(landscapeRotation(OrbitLandscape::left)), target);
    // After one time constant of 35 ms the weight is 1 − 1/e, about 0.632.
    const auto expected = nlerp(OrbitRotation::identity(), relative, 1 - std::exp(-1.0));
    ASSERT_TRUE(expected);
    EXPECT_TRUE(nearlyEquals(attitude.smoothed(), *expected));
}

TEST(OrbitAttitudeTest, RejectsBadSamplesAndReZeroesOnTheOtherSide)
{
    OrbitAttitude attitude;
    EXPECT_FALSE(attitude.addSample(sample({0, 0, 0, 0}, 1.0)));
    EXPECT_FALSE(attitude.addSample(sample(OrbitRotation::identity(), std::nan(""))));
    EXPECT_FALSE(attitude.addSample(sample(OrbitRotation::identity(), INFINITY)));
    EXPECT_TRUE(attitude.addSample(sample(OrbitRotation::identity(), 1.0)));
    // The time must strictly increase, so equal and earlier times are refused. The check that
    // follows shows that a refused sample leaves the smoothed rotation as it was.
    EXPECT_FALSE(attitude.addSample(sample(about(1, 0, 0, 1), 1.0))); // same time
    EXPECT_FALSE(attitude.addSample(sample(about(1, 0, 0, 1), 0.5))); // earlier
    EXPECT_TRUE(nearlyEquals(attitude.smoothed(), OrbitRotation::identity()));

    EXPECT_TRUE(attitude.addSample(sample(about(1, 0, 0, quarter), 2.0)));
    EXPECT_NE(cvValues(attitude.smoothed()), (OrbitValues{0, 0, 0}));
    // Turned to the other side: the new pose is zero.
    EXPECT_TRUE(attitude.addSample(sample(about(1, 0, 0, 0.7), 2.1, OrbitLandscape::right)));
    EXPECT_EQ(attitude.landscape(), OrbitLandscape::right);
    EXPECT_EQ(cvValues(attitude.smoothed()), (OrbitValues{0, 0, 0}));
    EXPECT_TRUE(nearlyEquals(*attitude.reference(), *attitude.current()));

    attitude.resetAll();
    EXPECT_FALSE(attitude.current());
    EXPECT_FALSE(attitude.reference());
    // Times start over after a reset.
    EXPECT_TRUE(attitude.addSample(sample(OrbitRotation::identity(), 0.1, OrbitLandscape::right)));
}

} // namespace
} // namespace vesk
