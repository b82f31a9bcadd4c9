// The pure parts of the Flute page: hole geometry and masks, the ripple train's timing and
// the circles its painter draws.

#include "screens/apps/flute/flute_painters.h"
#include "screens/apps/flute/flute_surface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

// Three gaps of 6 are taken off first: (418 - 18) / 4 = 100 per hole, so the holes start 106
// apart.
TEST(FluteSurfaceGeometry, HolesAreAQuarterOfTheWidthLessTheGaps)
{
    const QSizeF size(418, 300);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fluteHoleRect(i, size), QRectF(i * 106, 0, 100, 300)) << i;
    }
    // The gaps alone need 18, more than the width of 10. The hole width stops at 0 instead of
    // going negative, while the offset is still 3 * 6 = 18.
    EXPECT_EQ(fluteHoleRect(3, QSizeF(10, 50)), QRectF(18, 0, 0, 50));
}

// Hole i, counted from 0, sets bit i. Points at x 50 and 260 fall into 0-100 and 212-312, giving 1
// + 4 = 5. Two points in one hole set the same bit once, so x 320 and 410 give 8, not 16.
TEST(FluteSurfaceGeometry, MaskOfSeveralPointsAndOfGapsAndCorners)
{
    const QSizeF size(418, 300);
    const struct {
        const char* name;
        std::vector<QPointF> points;
        int mask;
    } cases[] = {
        {"none", {}, 0},
        {"holes 1 and 3", {{50, 150}, {260, 150}}, 5},
        {"hole 3 alone", {{260, 150}}, 4},
        {"two fingers on one hole", {{320, 20}, {410, 280}}, 8},
        {"in the gap between 1 and 2", {{103, 150}}, 0},
        {"the rounded-off corner of hole 1", {{1, 1}}, 0},
        {"just inside the corner's arc", {{5, 5}}, 1},
        {"outside the surface", {{-3, 150}, {430, 150}}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fluteHoleMask(c.points, size), c.mask) << c.name;
    }
}

TEST(FluteRippleTrain, StartsARingAtOnceThenOnePerPeriod)
{
    FluteRippleTrain train;
    EXPECT_FALSE(train.active());
    // The return value tells whether this call started a ring: true when breath begins, false when
    // the level is merely repeated.
    EXPECT_TRUE(train.setLevel(0.5));
    ASSERT_EQ(train.ripples().size(), 1U);
    EXPECT_EQ(train.ripples()[0], (FluteRippleTrain::Ripple{0.5, 0}));
    // A steady breath does not start again.
    EXPECT_FALSE(train.setLevel(0.5));

    // At 0.5 a ring every 0.28 s.
    for (int i = 0; i < 27; ++i) {
        train.advance(0.01);
    }
    EXPECT_EQ(train.ripples().size(), 1U);
    // 27 steps of 0.01 reach 0.27, short of the period; this one reaches 0.285. The new ring is
    // stamped with the time of the advance, not with 0.28, and the overshoot of 0.005 stays in the
    // phase so that the rhythm does not drift.
    train.advance(0.015);
    ASSERT_EQ(train.ripples().size(), 2U);
    EXPECT_NEAR(train.ripples()[1].time, 0.285, 1e-9);
    EXPECT_NEAR(train.phase(), 0.005 / 0.28, 1e-9);

    // At full breath every 0.12 s.
    FluteRippleTrain full;
    full.setLevel(1.0);
    full.advance(0.119);
    EXPECT_EQ(full.ripples().size(), 1U);
    full.advance(0.002);
    EXPECT_EQ(full.ripples().size(), 2U);
}

TEST(FluteRippleTrain, RingsLiveTwoPointSevenSecondsAfterTheBreathEnds)
{
    FluteRippleTrain train;
    train.setLevel(1.0);
    train.advance(0.05);
    // Level 0 stops new rings but leaves existing ones to run out. At 0.05 s the second ring, due
    // at 0.12, has not started, so exactly one is left to follow.
    train.setLevel(0);
    train.advance(2.6);
    ASSERT_EQ(train.ripples().size(), 1U);
    EXPECT_TRUE(train.active());
    const auto rings = train.rings();
    EXPECT_NEAR(rings[0].progress, 2.65 / 2.7, 1e-9);
    // The ring's age goes from 2.65 to 2.71, past its life of 2.7. With no ring and no breath
    // left, the train turns inactive.
    train.advance(0.06);
    EXPECT_TRUE(train.ripples().empty());
    EXPECT_FALSE(train.active());

    train.setLevel(0.3);
    train.reset();
    EXPECT_FALSE(train.active());
    EXPECT_EQ(train.time(), 0.0);
}

TEST(RippleCircles, FadeOverTheLastThirtyPercentAndGreyByStrength)
{
    FluteRippleTrain train;
    train.setLevel(1.0);
    // Ending the breath before time moves keeps the train at one ring. That ring keeps its
    // strength of 1.0, which is why its grey below is 98 although the level is now 0.
    train.setLevel(0);
    train.advance(0.85 * 2.7);
    const QSizeF size(400, 300);
    const auto circles = rippleCircles(train, false, 0, size);
    ASSERT_EQ(circles.size(), 1U);
    // Progress is 0.85 and fading starts at 0.7, so (1 - 0.85) / 0.3 = 0.5 of the full opacity
    // 0.84 is left.
    EXPECT_NEAR(circles[0].opacity, 0.42, 1e-9);
    // The full radius runs from the middle of one side edge to a far corner, about 427 here, so
    // the ring can cross the whole surface.
    EXPECT_NEAR(circles[0].radius, 0.85 * std::sqrt(400.0 * 400 + 150 * 150), 1e-9);
    EXPECT_EQ(circles[0].grey, 98);
    EXPECT_EQ(rippleGrey(0), 171);
    EXPECT_EQ(rippleGrey(0.5), 135);
    EXPECT_TRUE(rippleCircles(train, false, 0, QSizeF(0, 300)).empty());
}

TEST(RippleCircles, ReducedMotionDrawsStillCirclesForTheLevel)
{
    // The train stays empty, so the circles can come from the level alone: 0.7 * 4 = 2.8 gives 3
    // of them, at radii 20, 40 and 60.
    const FluteRippleTrain train;
    const struct {
        double level;
        size_t count;
    } cases[] = {{0.0, 0}, {0.2, 1}, {0.5, 2}, {0.7, 3}, {1.0, 4}};
    for (const auto& c : cases) {
        const auto circles = rippleCircles(train, true, c.level, QSizeF(400, 300));
        ASSERT_EQ(circles.size(), c.count) << c.level;
        for (size_t i = 0; i < circles.size(); ++i) {
            EXPECT_EQ(circles[i].radius, 20.0 * static_cast<double>(i + 1));
            EXPECT_EQ(circles[i].opacity, 0.84);
            EXPECT_EQ(circles[i].grey, rippleGrey(c.level));
        }
    }
}

TEST(RipplePainter, TicksOnlyWhileRingsAreLeftAndClearsOnANewGeneration)
{
    RipplePainter painter;
    painter.setSize(QSizeF(400, 300));
    painter.setLevel(0.5);
    EXPECT_TRUE(painter.active());
    EXPECT_EQ(painter.ringCount(), 1);
    painter.setLevel(0);
    // Three seconds in total, longer than the 2.7 s a ring lives.
    for (int i = 0; i < 30; ++i) {
        painter.advance(0.1);
    }
    EXPECT_FALSE(painter.active());
    EXPECT_EQ(painter.ringCount(), 0);

    painter.setLevel(0.5);
    painter.setGeneration(1);
    // Cleared, and the breath that is still there starts again.
    EXPECT_EQ(painter.ringCount(), 1);
    EXPECT_EQ(painter.train().time(), 0.0);

    // Reduced motion: no frames, no rings.
    painter.setReduced(true);
    EXPECT_FALSE(painter.active());
    EXPECT_EQ(painter.ringCount(), 0);
    // Under reduced motion advance leaves the train's clock alone, so the time is still 0
    // afterwards.
    painter.advance(1.0);
    EXPECT_EQ(painter.train().time(), 0.0);
}

} // namespace
} // namespace vesk
