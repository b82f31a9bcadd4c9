// The ring geometry the painters, hit tests and gestures share.

#include "screens/apps/euclidean/ring_geometry.h"

#include "screens/apps/euclidean/euclidean_page_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vesk;

namespace {
constexpr double pi = std::numbers::pi;
}

TEST(RingGeometry, RadiiGapAndLabelsOnAFewSizes)
{
    struct Case {
        QSizeF size;
        double outer, inner, label;
    } cases[] = {
        // Height bound: R = 300 − 12; the labels reach R + 38.
        {{800, 600}, 288, 63.36, 326},
        // Width bound: R = 200 − 56; the labels stop at w/2 − 31.
        {{400, 600}, 144, 55, 169},
        // Small: the inner radius is the outer one, all rings on one circle.
        {{160, 120}, 24, 24, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        const RingGeometry g = RingGeometry::of(c.size);
        EXPECT_FALSE(g.collapsed());
        EXPECT_NEAR(g.outerRadius, c.outer, 1e-9);
        EXPECT_NEAR(g.innerRadius, c.inner, 1e-9);
        EXPECT_NEAR(g.labelRadius, c.label, 1e-9);
        EXPECT_NEAR(g.gap, (c.outer - c.inner) / 7, 1e-9);
        EXPECT_NEAR(g.ringRadius(0), c.inner, 1e-9);
        EXPECT_NEAR(g.ringRadius(7), c.outer, 1e-9);
        EXPECT_EQ(g.centre, QPointF(c.size.width() / 2, c.size.height() / 2));
    }
}

TEST(RingGeometry, TooSmallCollapsesAndHitsNothing)
{
    for (QSizeF size : {QSizeF(0, 0), QSizeF(100, 400), QSizeF(400, 20), QSizeF(-5, -5)}) {
        const RingGeometry g = RingGeometry::of(size);
        EXPECT_TRUE(g.collapsed());
        EXPECT_EQ(g.outerRadius, 0);
        EXPECT_EQ(g.innerRadius, 0);
        EXPECT_EQ(g.labelAt(g.labelCentre(0)), -1);
        EXPECT_TRUE(g.labelArcPath(0).isEmpty());
    }
}

TEST(RingGeometry, LabelArcsStandRightThenLeftWithRoundCaps)
{
    const RingGeometry g = RingGeometry::of(QSizeF(800, 600));
    EXPECT_NEAR(g.spread, std::asin(279.0 / 326.0), 1e-9);
    EXPECT_NEAR(g.arcLength, g.spread / 2 - 44.0 / 326.0, 1e-9);
    for (int i = 0; i < 8; ++i) {
        const QPointF c = g.labelCentre(i);
        // CV 1 to 4 on the right, top to bottom; 5 to 8 on the left, bottom to top.
        EXPECT_EQ(c.x() > g.centre.x(), i < 4) << i;
        if (i % 4 > 0) {
            const QPointF before = g.labelCentre(i - 1);
            EXPECT_EQ(c.y() > before.y(), i < 4) << i;
        }
        EXPECT_EQ(g.labelAt(c), i);
        // The band is 38 wide: 18 in and out of the label radius hit, 20 do not.
        const double a = g.labelAngle(i);
        EXPECT_TRUE(g.inLabelArc(i, g.pointAt(g.labelRadius + 18, a)));
        EXPECT_TRUE(g.inLabelArc(i, g.pointAt(g.labelRadius - 18, a)));
        EXPECT_FALSE(g.inLabelArc(i, g.pointAt(g.labelRadius + 20, a)));
        EXPECT_FALSE(g.inLabelArc(i, g.pointAt(g.labelRadius - 20, a)));
    }
    // Past the arc's end only the round cap counts: 18 beyond the end along the tangent hits,
    // a corner of a square cap does not.
    const double end = g.labelAngle(0) + g.arcLength / 2;
    const QPointF tip = g.pointAt(g.labelRadius, end);
    const QPointF tangent(-std::sin(end), std::cos(end));
    const QPointF radial(std::cos(end), std::sin(end));
    EXPECT_TRUE(g.inLabelArc(0, tip + tangent * 18));
    EXPECT_FALSE(g.inLabelArc(0, tip + tangent * 17 + radial * 17));
    EXPECT_TRUE(g.labelArcPath(0).contains(tip + tangent * 17));
    EXPECT_FALSE(g.labelArcPath(0).contains(tip + tangent * 17 + radial * 17));
    // Neighbouring arcs leave a gap between their caps.
    const QPointF between = g.pointAt(g.labelRadius, (g.labelAngle(0) + g.labelAngle(1)) / 2);
    EXPECT_EQ(g.labelAt(between), -1);
}

TEST(RingGeometry, StepAnglesAndWrappedDifferences)
{
    EXPECT_NEAR(RingGeometry::stepAngle(0, 16), -pi / 2, 1e-12);
    EXPECT_NEAR(RingGeometry::stepAngle(4, 16), 0, 1e-12);
    EXPECT_NEAR(RingGeometry::stepAngle(1.5, 3), pi / 2, 1e-12);
    EXPECT_NEAR(wrappedAngleDelta(pi - 0.1, -pi + 0.1), 0.2, 1e-12);
    EXPECT_NEAR(wrappedAngleDelta(-pi + 0.1, pi - 0.1), -0.2, 1e-12);
    EXPECT_NEAR(wrappedAngleDelta(0.3, 0.1), -0.2, 1e-12);
}

TEST(EuclideanBodyLayout, LabelArcsStayClearOfTheTransportButton)
{
    struct Case {
        QSizeF body;
        bool card;
    };
    const Case cases[] = {{{220, 145}, false}, {{300, 300}, false},  {{420, 605}, true},
                          {{420, 605}, false}, {{1000, 665}, false}, {{1000, 665}, true},
                          {{640, 360}, true},  {{160, 500}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.body.width() << " x " << c.body.height() << (c.card ? " with card" : ""));
        const EuclideanBodyLayout layout = euclideanBodyLayout(c.body, c.card);
        const QRectF transport = euclideanTransportRect(c.body);
        const RingGeometry g = RingGeometry::of(layout.ring.size());
        for (int i = 0; i < RingGeometry::trackCount && !g.collapsed(); ++i) {
            EXPECT_FALSE(g.labelArcPath(i).translated(layout.ring.topLeft()).intersects(transport))
                << "label " << i + 1;
        }
        EXPECT_GE(layout.ring.width(), 0);
        EXPECT_GE(layout.ring.height(), 0);
    }
    // Where nothing reaches the button the ring area stays centred in the body.
    const EuclideanBodyLayout roomy = euclideanBodyLayout(QSizeF(1000, 665), false);
    EXPECT_EQ(roomy.ring, QRectF(50, 8, 900, 649));
    // A small body gives up the button's row or column.
    const EuclideanBodyLayout small = euclideanBodyLayout(QSizeF(220, 145), false);
    EXPECT_NE(small.ring, QRectF(8, 8, 204, 129));
}
