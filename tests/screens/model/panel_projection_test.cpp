/*
 * Checks the mapping from points and controls on the panel to pixels, and from pixels back to
 * controls. Poses become orthographic cameras, and a PanelProjection made from a camera and a view
 * size answers questions about points, rectangles, highlights and hits, keeping the rectangles it
 * has worked out. Its points are compared with an independent matrix calculation as well as with
 * the camera's own formula. PanelProjector sits in front: it decides whether a projection exists
 * at all and hands the same one out again while camera and size stay the same.
 */
#include "screens/model/panel_projection.h"

#include <QMatrix4x4>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vesk {
namespace {

const ModelBounds moduleBounds{{-0.28, -0.86, -0.17}, {0.28, 0.86, 0.17}};
// Must stay below moduleBounds: constants in one file are initialised from top to bottom.
const double radius = moduleBounds.radius();
const QSizeF viewSize(1000, 700);

OrthographicCamera cameraAt(const DevicePose& pose)
{
    return cameraForPose(pose, radius);
}

OrthographicCamera controlCamera(PanelControl control)
{
    return cameraAt(frameControl(control, std::nullopt, false));
}

// Converts to the scene's coordinates, where z is negated, and to float, because QMatrix4x4 works
// in floats.
QVector3D sceneVector(ModelPoint p)
{
    const ModelPoint s = toScene(p);
    return {float(s.x), float(s.y), float(s.z)};
}

TEST(PanelProjectionTest, MatchesTheRenderersProjectionOfTheZNegatedScenePoint)
{
    // Three framed poses and one free one, so that agreement does not depend on how the framing
    // functions choose their angles.
    const DevicePose poses[] = {
        frameOverview(moduleBounds),
        frameControl(PanelControl::port3, std::nullopt, false),
        frameControl(PanelControl::wifi, std::nullopt, true),
        {0.35, 0.6, {-0.1, 0.2, 0.05}, -1.2, 2.0},
    };
    const ModelPoint points[] = {
        panelCentre(PanelControl::usb),
        panelCentre(PanelControl::port8),
        lightWindowA,
        lightWindowB,
        {0.28, -0.86, 0.17},
    };
    for (const DevicePose& pose : poses) {
        const OrthographicCamera camera = cameraAt(pose);
        const PanelProjection projection(camera, viewSize);
        // What Qt Quick 3D does with the scene's own (z-negated) coordinates.
        const ViewExtent extent = visibleExtent(camera, viewSize.width(), viewSize.height());
        QMatrix4x4 qt;
        // The extent is halved on both sides because the target projects to the middle of the
        // view.
        qt.ortho(float(-extent.width / 2), float(extent.width / 2), float(-extent.height / 2),
                 float(extent.height / 2), float(camera.clipNear), float(camera.clipFar));
        qt.lookAt(sceneVector(camera.position), sceneVector(camera.target), {0, 1, 0});
        for (const ModelPoint& p : points) {
            // After the matrix, x and y run from -1 to 1 across the view with y pointing up.
            const QVector3D ndc = qt.map(sceneVector(p));
            const auto projected = projection.projectPoint(p);
            ASSERT_TRUE(projected);
            // Shifts -1..1 to 0..1 and scales to pixels; y is flipped since pixel rows count
            // downward, so ndc y = 1 is row 0 and 0 is row 350. The tolerance of 1e-3 px leaves
            // room for the float matrix.
            EXPECT_NEAR(projected->x(), (ndc.x() + 1) / 2 * viewSize.width(), 1e-3);
            EXPECT_NEAR(projected->y(), (1 - ndc.y()) / 2 * viewSize.height(), 1e-3);
            // And the camera's own pixel maths agrees to rounding.
            const ViewPoint direct = vesk::projectPoint(camera, 1000, 700, p);
            EXPECT_NEAR(projected->x(), direct.x, 1e-9);
            EXPECT_NEAR(projected->y(), direct.y, 1e-9);
        }
    }
}

TEST(PanelProjectionTest, RectanglesAreCentredSizedAtLeastFourteenAndOnlyWhenInView)
{
    // Overview: every control is small, yet no rectangle is under 14 x 14.
    const PanelProjection overview(cameraAt(frameOverview(moduleBounds)), QSizeF(200, 150));
    for (int i = 0; i < panelControlCount; ++i) {
        const PanelControl control = *panelControlAt(i);
        SCOPED_TRACE(panelControlName(control));
        const auto rect = overview.rectOf(control);
        ASSERT_TRUE(rect);
        EXPECT_GE(rect->width(), 14);
        EXPECT_GE(rect->height(), 14);
        const QPointF centre = *overview.projectPoint(panelCentre(control));
        // Growing to the minimum has to happen evenly around the projected centre; growing from a
        // corner would shift the hit area.
        EXPECT_NEAR(rect->center().x(), centre.x(), 1e-9);
        EXPECT_NEAR(rect->center().y(), centre.y(), 1e-9);
    }
    // Exactly 14 shows that port1's natural width was below the minimum here.
    EXPECT_DOUBLE_EQ(overview.rectOf(PanelControl::port1)->width(), 14);

    // Close up on port1: the jack's own size, and port8 far below the view has none.
    const OrthographicCamera close = controlCamera(PanelControl::port1);
    const PanelProjection framed(close, viewSize);
    const Magnification m = magnificationFor(close, viewSize.width(), viewSize.height());
    const auto port1 = framed.rectOf(PanelControl::port1);
    ASSERT_TRUE(port1);
    // 0.134 is the jack's size in model units, multiplied by the pixels per unit. The 1 %
    // allowance covers the slight tilt of the framed pose.
    EXPECT_NEAR(port1->height(), 0.134 * m.vertical, 0.134 * m.vertical * 0.01);
    EXPECT_LT(port1->width(), 0.134 * m.horizontal) << "turned a little, so narrower";
    EXPECT_GT(port1->width(), 0.134 * m.horizontal * 0.98);
    EXPECT_FALSE(framed.rectOf(PanelControl::port8));

    // Overlap decides, not the centre: straight on, port1's centre above the view's top edge
    // by half or by all of its half height.
    for (const auto& [k, overlaps] : {std::pair{0.5, true}, std::pair{1.01, false}}) {
        DevicePose pose{1.0, 0.0, {-0.28, 0, -0.095}, -std::numbers::pi / 2, 4.5};
        // Measured before the target is set. This relies on the scale not changing when the target
        // moves.
        const double mv =
            magnificationFor(cameraAt(pose), viewSize.width(), viewSize.height()).vertical;
        const double half = 0.067 * mv;
        // Solves for the target that puts port1's centre, at model y 0.756, k half heights above
        // the top edge. The target sits on row 350, so the centre must lie 350 + k * half pixels
        // higher, divided by the scale. With k = 0.5 the lowest quarter of the jack still shows;
        // with 1.01 its lower edge is just outside.
        pose.target.y = 0.756 - (viewSize.height() / 2 + k * half) / mv;
        const PanelProjection edge(cameraAt(pose), viewSize);
        EXPECT_NEAR(edge.projectPoint(panelCentre(PanelControl::port1))->y(), -k * half, 1e-6);
        EXPECT_EQ(edge.rectOf(PanelControl::port1).has_value(), overlaps) << k;
    }
}

// "Not in view" has to be stored as a result too. If an empty rectangle counted as not yet
// computed, each question about port8 would raise the count. highlightFor starts from the stored
// rectangle, so it adds nothing.
TEST(PanelProjectionTest, RectanglesAreComputedOnceIncludingNone)
{
    const PanelProjection projection(controlCamera(PanelControl::port1), viewSize);
    EXPECT_TRUE(projection.rectOf(PanelControl::port1));
    EXPECT_FALSE(projection.rectOf(PanelControl::port8));
    EXPECT_EQ(projection.rectComputations(), 2);
    EXPECT_TRUE(projection.rectOf(PanelControl::port1));
    EXPECT_FALSE(projection.rectOf(PanelControl::port8));
    EXPECT_TRUE(projection.highlightFor(PanelControl::port1));
    EXPECT_EQ(projection.rectComputations(), 2);
}

TEST(PanelProjectionTest, TheLightsHighlightIsGrownAndNudgedRight)
{
    const PanelProjection projection(controlCamera(PanelControl::wifi), viewSize);
    const QRectF rect = *projection.rectOf(PanelControl::wifi);
    const QRectF glow = *projection.highlightFor(PanelControl::wifi);
    const double grow = std::min(rect.width(), rect.height()) / 4;
    EXPECT_NEAR(glow.left(), rect.left() - grow + rect.width() * 0.08, 1e-9);
    EXPECT_NEAR(glow.right(), rect.right() + grow + rect.width() * 0.08, 1e-9);
    EXPECT_NEAR(glow.top(), rect.top() - grow, 1e-9);
    EXPECT_NEAR(glow.bottom(), rect.bottom() + grow, 1e-9);
    // Both sides are optionals, so this comparison also holds when port1 is out of view and both
    // are empty.
    EXPECT_EQ(projection.highlightFor(PanelControl::port1), projection.rectOf(PanelControl::port1));
    EXPECT_EQ(projection.wireless(), projection.projectPoint(panelCentre(PanelControl::wifi)));
}

// Each failing row changes one thing from the accepted front view, so it names the condition that
// rejects it. Showcase alone gives no projection, but a hint brings it back. The null result is
// what overlayPlan turns into an empty plan.
TEST(PanelProjectionTest, AProjectionOnlyForACameraInFrontOfTheFacingPanel)
{
    struct Case {
        const char* name;
        DevicePose pose;
        bool showcase, hint;
        QSizeF size;
        bool expected;
    };
    const DevicePose front = frameOverview(moduleBounds);
    DevicePose behind = front;
    behind.azimuth = 1.6;
    DevicePose side = front;
    side.azimuth = -0.4; // x of the view direction cos(0.4 - pi/2) ~ 0.39
    DevicePose steep = front;
    steep.elevation = 1.35;
    const Case cases[] = {
        {"connected, facing", front, false, false, viewSize, true},
        {"turned behind the panel", behind, false, false, viewSize, false},
        {"looking from the side", side, false, false, viewSize, false},
        {"looking down steeply", steep, false, false, viewSize, false},
        {"showcase without a hint", front, true, false, viewSize, false},
        {"showcase with a hint", front, true, true, viewSize, true},
        {"no width", front, false, false, QSizeF(0, 700), false},
        {"no height", front, false, false, QSizeF(1000, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new projector per case, so no projection kept from an earlier row can be returned.
        PanelProjector projector;
        EXPECT_EQ(projector.panelProjectionFor(cameraAt(c.pose), c.size, c.showcase, c.hint) !=
                      nullptr,
                  c.expected);
    }
}

TEST(PanelProjectionTest, TheProjectionIsReusedForTheSameCameraAndSize)
{
    PanelProjector projector;
    const OrthographicCamera camera = controlCamera(PanelControl::port2);
    const auto first = projector.panelProjectionFor(camera, viewSize, false, false);
    ASSERT_TRUE(first);
    // Called for its effect: it fills one stored rectangle, whose count shows below that the
    // reused projection kept it.
    first->rectOf(PanelControl::port2);
    EXPECT_EQ(projector.panelProjectionFor(camera, viewSize, false, false), first);
    EXPECT_EQ(first->rectComputations(), 1);
    // 800 x 560 has the same proportions as 1000 x 700, so the size itself must be compared, not
    // the aspect ratio. Stored rectangles are in pixels and would be wrong at the new size.
    const auto resized = projector.panelProjectionFor(camera, QSizeF(800, 560), false, false);
    EXPECT_NE(resized, first);
    EXPECT_EQ(resized->rectComputations(), 0) << "a new projection starts empty";
    const auto moved =
        projector.panelProjectionFor(controlCamera(PanelControl::port3), viewSize, false, false);
    EXPECT_NE(moved, resized);
}

TEST(PanelProjectionTest, HitsGrowByNineAndTheNearestCentreWins)
{
    // Straight on, no elevation: midiIn and port5 share a row, under 18 px apart.
    const DevicePose pose{1.0, 0.0, {-0.28, -0.106, -0.0145}, -std::numbers::pi / 2, 1.5};
    const PanelProjection projection(cameraAt(pose), viewSize);
    const PanelControl all[] = {PanelControl::midiIn, PanelControl::port5};
    const QRectF midi = *projection.rectOf(PanelControl::midiIn);
    const QRectF port = *projection.rectOf(PanelControl::port5);
    // The gap cases below need this order, and a gap under 18 px so that the two rectangles, grown
    // by 9 px each, overlap between the jacks.
    ASSERT_LT(midi.right(), port.left()) << "MIDI jacks sit left of CV jacks";
    const double y = midi.center().y();
    struct Case {
        const char* name;
        QPointF point;
        std::optional<PanelControl> expected;
    };
    const QPointF above(midi.center().x(), midi.top());
    // The grown rectangle is half open: its left and top edges belong to it, its right and bottom
    // edges do not. Where both grown rectangles contain the point, the distance to the centres
    // decides, so 1 px left of port5 is port5 and 1 px right of midiIn is midiIn.
    const Case cases[] = {
        {"inside", midi.center(), PanelControl::midiIn},
        {"8 px left of the left edge", QPointF(midi.left() - 8, y), PanelControl::midiIn},
        {"exactly 9 px left (inclusive)", QPointF(midi.left() - 9, y), PanelControl::midiIn},
        {"just beyond 9 px left", QPointF(std::nextafter(midi.left() - 9, -1e9), y), std::nullopt},
        {"exactly 9 px above (inclusive)", above - QPointF(0, 9), PanelControl::midiIn},
        {"exactly 9 px below (exclusive)", QPointF(midi.center().x(), midi.bottom() + 9),
         std::nullopt},
        {"exactly 9 px right of port5 (exclusive)", QPointF(port.right() + 9, y), std::nullopt},
        {"8.9 px right of port5", QPointF(port.right() + 8.9, y), PanelControl::port5},
        {"in the gap, nearer port5", QPointF(port.left() - 1, y), PanelControl::port5},
        {"in the gap, nearer midiIn", QPointF(midi.right() + 1, y), PanelControl::midiIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(projection.hitControl(c.point, all), c.expected);
    }

    const PanelControl onlyPort[] = {PanelControl::port5};
    // The point is in the middle of midiIn, but a control that is not among the candidates neither
    // wins nor blocks.
    EXPECT_EQ(projection.hitControl(midi.center(), onlyPort), std::nullopt)
        << "only candidates count";
}

TEST(PanelProjectionTest, OnATieTheEarlierCandidateWins)
{
    // Grown by 9 px, the rectangles span x from -9 to 29 and from 21 to 59, so x = 25 is inside
    // both. The centres are at 10 and 40.
    const ControlRect left{PanelControl::midiIn, QRectF(0, 0, 20, 20)};
    const ControlRect right{PanelControl::port5, QRectF(30, 0, 20, 20)};
    const ControlRect inOrder[] = {left, right};
    const ControlRect reversed[] = {right, left};
    // 15 px from both centres, inside both grown rectangles.
    EXPECT_EQ(nearestHit(QPointF(25, 10), inOrder), PanelControl::midiIn);
    EXPECT_EQ(nearestHit(QPointF(25, 10), reversed), PanelControl::port5);
    // At 25.5 the distances are 15.5 and 14.5, so being earlier no longer helps: order matters on
    // an exact tie and nowhere else. An empty candidate list gives no hit.
    EXPECT_EQ(nearestHit(QPointF(25.5, 10), inOrder), PanelControl::port5);
    EXPECT_EQ(nearestHit(QPointF(25, 10), {}), std::nullopt);
}

TEST(PanelProjectionTest, TextForm)
{
    EXPECT_EQ(panelControlText(PanelControl::midiOut), QStringLiteral("PanelControl.midiOut"));
    EXPECT_EQ(panelControlText(PanelControl::port8), QStringLiteral("PanelControl.port8"));
}

} // namespace
} // namespace vesk
