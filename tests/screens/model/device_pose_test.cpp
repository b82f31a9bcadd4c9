/*
 * Checks the maths that turns an orbiting pose (framing, elevation, target, azimuth, zoom) into an
 * orthographic camera, and the helpers that build or change such poses. The camera cases follow a
 * pose through cameraForPose into visibleExtent, magnificationFor and projectPoint; the rest check
 * bounds acceptance, orbit and zoom limits, and the framing of controls and port groups. Lengths
 * scale with the bounding radius r, and expected numbers are written out by hand, so changing a
 * framing constant means updating them here too.
 */
#include "screens/model/device_pose.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace vesk {
namespace {

// Symmetric about the origin, so the overview target is exactly {0, 0, 0}; the radius is the half
// diagonal, sqrt(0.28² + 0.86² + 0.17²) ≈ 0.9203.
const ModelBounds moduleBounds{{-0.28, -0.86, -0.17}, {0.28, 0.86, 0.17}};

TEST(DevicePoseTest, CameraSitsFourRadiiOutAlongThePoseDirection)
{
    const double r = moduleBounds.radius();
    EXPECT_NEAR(r, 0.9203, 1e-4);
    const DevicePose pose{0.35, 0.3, {0.1, 0.2, -0.05}, -1.539, 1.15};
    const OrthographicCamera camera = cameraForPose(pose, r);
    const double ce = std::cos(0.3);
    EXPECT_NEAR(camera.position.x, 0.1 + std::sin(-1.539) * ce * 4 * r, 1e-12);
    EXPECT_NEAR(camera.position.y, 0.2 + std::sin(0.3) * 4 * r, 1e-12);
    EXPECT_NEAR(camera.position.z, -0.05 - std::cos(-1.539) * ce * 4 * r, 1e-12);
    EXPECT_LT(camera.position.x, -3) << "the front azimuth looks at the panel from -x";
    // From 4r away, a target up to r off centre still leaves the model between 2r and 6r deep,
    // inside these planes.
    EXPECT_DOUBLE_EQ(camera.clipNear, r / 100);
    EXPECT_DOUBLE_EQ(camera.clipFar, 7 * r);
}

TEST(DevicePoseTest, ExtentContainsTheRegionAtTheViewportAspect)
{
    const double r = 1.0;
    const OrthographicCamera camera = cameraForPose({0.35, 0, {}, frontAzimuth, 2.0}, r);
    struct Case {
        const char* name;
        double width, height, extentWidth, extentHeight;
    };
    // Region 0.35 x 2.24 x r wide and 2.24 x r high, halved by zoom 2.
    const Case cases[] = {
        {"wide viewport keeps the height", 800, 400, 2 * 2.24 / 2, 2.24 / 2},
        {"narrow viewport keeps the width", 40, 800, 0.35 * 2.24 / 2, 0.35 * 2.24 * 20 / 2},
        {"no height counts as square", 500, 0, 2.24 / 2, 2.24 / 2},
    };
    // At 800 by 400 the region is 0.392 by 1.12, so height decides and width grows to 2.24. At 40
    // by 800 width decides, and height becomes 0.392 * 20 = 7.84.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewExtent extent = visibleExtent(camera, c.width, c.height);
        EXPECT_NEAR(extent.width, c.extentWidth, 1e-12);
        EXPECT_NEAR(extent.height, c.extentHeight, 1e-12);
    }
    // Both axes come to about 357 pixels per unit, so the picture is not stretched.
    const Magnification m = magnificationFor(camera, 800, 400);
    EXPECT_NEAR(m.horizontal, 800 / 2.24, 1e-9);
    EXPECT_NEAR(m.vertical, 400 / 1.12, 1e-9);
}

TEST(DevicePoseTest, ProjectionPutsTheViewersRightAtMinusZ)
{
    const double r = moduleBounds.radius();
    const OrthographicCamera camera =
        cameraForPose({1.0, 0, {-0.28, 0, 0}, -std::numbers::pi / 2, 1.0}, r);
    const ViewPoint centre = projectPoint(camera, 400, 400, {-0.28, 0, 0});
    EXPECT_NEAR(centre.x, 200, 1e-9);
    EXPECT_NEAR(centre.y, 200, 1e-9);
    // From -x with y up, a right-handed forward cross up would point to +z and mirror the panel;
    // these checks pin -z as right, and view y growing downwards.
    const ViewPoint cvJack = projectPoint(camera, 400, 400, panelCentre(PanelControl::port1));
    const ViewPoint midiJack = projectPoint(camera, 400, 400, panelCentre(PanelControl::midiIn));
    EXPECT_GT(cvJack.x, midiJack.x) << "CV jacks (z < 0) are right of the MIDI jacks";
    EXPECT_LT(cvJack.y, midiJack.y) << "port1 is higher up";
    // Extent 2.24 r across 400 px.
    EXPECT_NEAR(cvJack.x - 200, 0.095 / (2.24 * r) * 400, 1e-9);
}

TEST(DevicePoseTest, BoundsWithoutGeometryAreRefused)
{
    EXPECT_TRUE(modelBoundsFrom(moduleBounds.minimum, moduleBounds.maximum));
    // Inverted extremes are what a minimum/maximum scan holds before it meets a vertex.
    EXPECT_FALSE(modelBoundsFrom({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}));
    EXPECT_FALSE(modelBoundsFrom({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(modelBoundsFrom({0, std::numeric_limits<double>::quiet_NaN(), 0}, {1, 1, 1}));
    // One inverted axis is enough to refuse, although the diagonal length is still positive.
    EXPECT_FALSE(modelBoundsFrom({0, 0, 0}, {1, -1, 1}));
}

TEST(DevicePoseTest, TurnsTheShortWayAndClampsOrbitAndZoom)
{
    // The raw difference is -6, so the short way crosses the ±pi seam and turns by about +0.283.
    EXPECT_NEAR(shortestTurn(3.0, -3.0), 2 * std::numbers::pi - 6.0, 1e-12);
    EXPECT_NEAR(shortestTurn(-3.0, 3.0), 6.0 - 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(shortestTurn(0.5, 1.0), 0.5, 1e-12);

    const DevicePose pose{1, 1.3, {}, 3.1, 4.5};
    const DevicePose turned = orbitBy(pose, 0.1, -0.2);
    EXPECT_NEAR(turned.azimuth, 3.2 - 2 * std::numbers::pi, 1e-12) << "wraps into [-pi, pi)";
    // The elevation delta is subtracted: 1.3 + 0.2 = 1.5 is clamped to 1.35, short of straight up
    // at pi/2.
    EXPECT_DOUBLE_EQ(turned.elevation, 1.35);
    EXPECT_DOUBLE_EQ(orbitBy(pose, 0, 3).elevation, -1.35);
    EXPECT_EQ(turned.zoom, pose.zoom);

    EXPECT_DOUBLE_EQ(clampZoom(9, true), 8.0);
    EXPECT_DOUBLE_EQ(clampZoom(9, false), 2.5);
    EXPECT_DOUBLE_EQ(clampZoom(0.1, true), 0.65);
    EXPECT_DOUBLE_EQ(clampZoom(1.7, false), 1.7);
}

TEST(DevicePoseTest, Framings)
{
    const double r = moduleBounds.radius();
    const DevicePose overview = frameOverview(moduleBounds);
    EXPECT_EQ(overview, (DevicePose{0.35, 0.0, {0, 0, 0}, frontAzimuth, 1.15}));

    const DevicePose tapped = frameControl(PanelControl::port3, std::nullopt, false);
    EXPECT_EQ(tapped,
              (DevicePose{1.0, 0.08, panelCentre(PanelControl::port3), frontAzimuth - 0.119, 4.5}));
    EXPECT_DOUBLE_EQ(frameControl(PanelControl::usb, std::nullopt, true).azimuth,
                     frontAzimuth + 0.119);
    const DevicePose pair = frameControl(PanelControl::midiIn, PanelControl::midiOut, false);
    EXPECT_NEAR(pair.target.y, (-0.106 - 0.322) / 2, 1e-12);

    // Outputs count from zero, so 2 means port3, and a lone output gets the same pose as a tap on
    // it.
    EXPECT_EQ(framePortGroup({2}, r, false), frameControl(PanelControl::port3, {}, false));

    const DevicePose adjacent = framePortGroup({0, 1}, r, false);
    EXPECT_DOUBLE_EQ(adjacent.framing, 0.44);
    // The span formula used for the wrapped pair below would give 2.24r / ((0.216 + 0.134) * 1.08)
    // ≈ 5.45, but zoom stops at 4.5.
    EXPECT_DOUBLE_EQ(adjacent.zoom, 4.5);
    EXPECT_NEAR(adjacent.target.y, (0.756 + 0.54) / 2, 1e-12);

    // A stick pair whose partner wrapped from port8 to port1: both must stay in view.
    const double wrappedZoom = 2.24 * r / ((0.756 + 0.753 + 0.134) * 1.08);
    // Both orders must give the same zoom, about 1.16, because the full distance between the two
    // ports counts, not their adjacency in the cycle.
    for (const std::vector<int>& outputs : {std::vector<int>{7, 0}, std::vector<int>{0, 7}}) {
        const DevicePose wrapped = framePortGroup(outputs, r, false);
        EXPECT_NEAR(wrapped.zoom, wrappedZoom, 1e-12);
        EXPECT_LT(wrapped.zoom, 1.3);
        EXPECT_NEAR(wrapped.target.y, (0.756 - 0.753) / 2, 1e-12);
        EXPECT_DOUBLE_EQ(wrapped.framing, 0.44);
    }

    // An empty list frames the whole port column, hence the same zoom as port1 with port8, but
    // with a narrower framing.
    const DevicePose all = framePortGroup({}, r, false);
    EXPECT_DOUBLE_EQ(all.framing, 0.24);
    EXPECT_NEAR(all.zoom, wrappedZoom, 1e-12);
    // The target depends on the outermost ports, not on whichever are listed first and last.
    EXPECT_EQ(framePortGroup({5, 1, 3}, r, false).target,
              framePortGroup({1, 3, 5}, r, false).target);
    EXPECT_DOUBLE_EQ(all.azimuth, frontAzimuth);
    EXPECT_DOUBLE_EQ(all.elevation, 0.0);
}

} // namespace
} // namespace vesk
