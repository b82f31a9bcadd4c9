/*
 * Turns panel controls and model bounds into camera poses, and a pose into the orthographic camera
 * and pixel positions that show it. The framing functions choose the target, angles and zoom;
 * cameraForPose scales them by the model's radius. magnificationFor and projectPoint both go
 * through visibleExtent, so the drawn scale and projected points agree for the same camera and
 * viewport. Nothing here keeps state.
 */
#include "screens/model/device_pose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {

// Height of the framed region in radii at zoom 1: the bounding sphere spans 2 radii, so about 12%
// is left as margin.
constexpr double regionScale = 2.24;

ModelPoint midpoint(ModelPoint a, ModelPoint b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

double dot(ModelPoint a, ModelPoint b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

ModelPoint cross(ModelPoint a, ModelPoint b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

ModelPoint normalised(ModelPoint v)
{
    const double length = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged instead of dividing by zero.
    return length > 0 ? ModelPoint{v.x / length, v.y / length, v.z / length} : v;
}

// Never negative, unlike std::fmod.
double positiveModulo(double value, double modulus)
{
    const double r = std::fmod(value, modulus);
    return r < 0 ? r + modulus : r;
}

PanelControl jackOf(int output)
{
    return *cvPortControl(output);
}

} // namespace

ModelPoint ModelBounds::centre() const
{
    return midpoint(minimum, maximum);
}

double ModelBounds::radius() const
{
    const ModelPoint d{maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z};
    // Half the box's diagonal, so the sphere around the centre encloses every corner: a 2 x 3 x 6
    // box gives 3.5.
    return std::sqrt(dot(d, d)) / 2;
}

std::optional<ModelBounds> modelBoundsFrom(ModelPoint minimum, ModelPoint maximum)
{
    for (double v : {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z}) {
        // The limit also keeps the squares in radius() finite.
        if (!std::isfinite(v) || std::abs(v) > 1e30) {
            return std::nullopt;
        }
    }
    if (minimum.x > maximum.x || minimum.y > maximum.y || minimum.z > maximum.z) {
        return std::nullopt;
    }
    ModelBounds bounds{minimum, maximum};
    // A flat box passes, a single point does not: distances, clip planes and region all scale with
    // the radius.
    if (!(bounds.radius() > 0)) {
        return std::nullopt;
    }
    return bounds;
}

ModelPoint toScene(ModelPoint p)
{
    // Mirroring z switches handedness, and applying it twice gives the point back.
    return {p.x, p.y, -p.z};
}

DevicePose frameOverview(const ModelBounds& bounds)
{
    return {0.35, 0.0, bounds.centre(), frontAzimuth, overviewZoom};
}

DevicePose frameControl(PanelControl control, std::optional<PanelControl> second, bool showcase)
{
    const ModelPoint target =
        second ? midpoint(panelCentre(control), panelCentre(*second)) : panelCentre(control);
    const double azimuth =
        showcase ? frontAzimuth + showcaseAzimuthOffset : frontAzimuth - showcaseAzimuthOffset;
    return {1.0, 0.08, target, azimuth, controlZoom};
}

DevicePose framePortGroup(const std::vector<int>& outputs, double radius, bool showcase)
{
    // A single jack gets the angled close-up of a control; an empty list below means all eight.
    if (outputs.size() == 1) {
        return frameControl(jackOf(outputs.front()), std::nullopt, showcase);
    }
    std::vector<PanelControl> jacks;
    if (outputs.empty()) {
        for (int output = 0; output < 8; ++output) {
            jacks.push_back(jackOf(output));
        }
    } else {
        for (int output : outputs) {
            jacks.push_back(jackOf(output));
        }
    }
    // The span runs between the highest and the lowest jack, whatever the list order: a stick
    // pair whose partner wrapped to a distant jack must still show both.
    const auto byHeight = [](PanelControl a, PanelControl b) {
        return panelGeometry(a).panelY < panelGeometry(b).panelY;
    };
    const PanelControl lowest = *std::min_element(jacks.begin(), jacks.end(), byHeight);
    const PanelControl highest = *std::max_element(jacks.begin(), jacks.end(), byHeight);
    // Adding one jack's height to the distance makes room for both end jacks whole, given equal
    // heights: 10 and 40 with height 8 span 38.
    const double span = panelGeometry(highest).panelY - panelGeometry(lowest).panelY +
                        panelGeometry(highest).panelHeight;
    // Leaves 8% around the span, but never goes closer than a single control's zoom. With radius
    // 100 and span 50 the limit is 224 / 54, about 4.15.
    const double zoom = std::min(controlZoom, regionScale * radius / (span * 1.08));
    const double framing = outputs.size() == 2 ? 0.44 : 0.24;
    return {framing, 0.0, midpoint(panelCentre(highest), panelCentre(lowest)), frontAzimuth, zoom};
}

OrthographicCamera cameraForPose(const DevicePose& pose, double radius)
{
    const double ce = std::cos(pose.elevation);
    const ModelPoint d{std::sin(pose.azimuth) * ce, std::sin(pose.elevation),
                       -std::cos(pose.azimuth) * ce};
    // Distance does not change the size in an orthographic view. With the target inside the
    // bounding sphere, the model lies between 2 and 6 radii away, within the clip planes set
    // below.
    const double distance = 4 * radius;
    OrthographicCamera camera;
    camera.position = {pose.target.x + d.x * distance, pose.target.y + d.y * distance,
                       pose.target.z + d.z * distance};
    camera.target = pose.target;
    camera.regionWidth = pose.framing * regionScale * radius;
    camera.regionHeight = regionScale * radius;
    camera.zoom = pose.zoom;
    camera.clipNear = radius / 100;
    camera.clipFar = 7 * radius;
    return camera;
}

ViewExtent visibleExtent(const OrthographicCamera& camera, double viewportWidth,
                         double viewportHeight)
{
    const double aspect = viewportHeight > 0 ? viewportWidth / viewportHeight : 1;
    const double w = camera.regionWidth;
    const double h = camera.regionHeight;
    // Grows one side of the region so that it fits whole at the viewport's aspect. In a square
    // viewport, 100 x 200 becomes 200 x 200 and 300 x 200 becomes 300 x 300; zoom 2 then halves
    // both.
    ViewExtent extent = w <= aspect * h ? ViewExtent{aspect * h, h} : ViewExtent{w, w / aspect};
    extent.width /= camera.zoom;
    extent.height /= camera.zoom;
    return extent;
}

Magnification magnificationFor(const OrthographicCamera& camera, double viewportWidth,
                               double viewportHeight)
{
    const ViewExtent extent = visibleExtent(camera, viewportWidth, viewportHeight);
    // The negated comparisons catch NaN as well as zero, before the divisions.
    if (!(viewportWidth > 0) || !(viewportHeight > 0) || !(extent.width > 0) ||
        !(extent.height > 0)) {
        return {};
    }
    return {viewportWidth / extent.width, viewportHeight / extent.height};
}

ViewPoint projectPoint(const OrthographicCamera& camera, double viewportWidth,
                       double viewportHeight, ModelPoint point)
{
    // In the scene's right-handed space the camera's right is forward x up.
    const ModelPoint position = toScene(camera.position);
    const ModelPoint target = toScene(camera.target);
    const ModelPoint p = toScene(point);
    const ModelPoint forward =
        normalised({target.x - position.x, target.y - position.y, target.z - position.z});
    // Degenerates if the camera looks straight up or down; orbitBy stops at 1.35 radians, short of
    // the vertical.
    const ModelPoint right = normalised(cross(forward, {0, 1, 0}));
    const ModelPoint up = cross(right, forward);
    const ModelPoint offset{p.x - target.x, p.y - target.y, p.z - target.z};
    const ViewExtent extent = visibleExtent(camera, viewportWidth, viewportHeight);
    // Offsets are measured from the target, which sits mid-viewport; y is subtracted because
    // pixels count downwards.
    return {viewportWidth / 2 + dot(offset, right) / extent.width * viewportWidth,
            viewportHeight / 2 - dot(offset, up) / extent.height * viewportHeight};
}

DevicePose orbitBy(const DevicePose& pose, double dx, double dy)
{
    DevicePose next = pose;
    // Keeps the azimuth in [-pi, pi): 3.0 plus 0.5 becomes about -2.78.
    next.azimuth = positiveModulo(pose.azimuth + dx + std::numbers::pi, 2 * std::numbers::pi) -
                   std::numbers::pi;
    next.elevation = std::clamp(pose.elevation - dy, -1.35, 1.35);
    return next;
}

double clampZoom(double zoom, bool controlFocused)
{
    return std::clamp(zoom, 0.65, controlFocused ? 8.0 : 2.5);
}

double shortestTurn(double from, double to)
{
    // Signed turn in [-pi, pi), so a flight crosses the wrap: from 3.0 to -3.0 is about +0.28, not
    // -6. An exact half turn comes out negative.
    return positiveModulo(to - from + std::numbers::pi, 2 * std::numbers::pi) - std::numbers::pi;
}

} // namespace vesk
