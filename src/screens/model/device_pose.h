#pragma once
// The camera of the 3D module view as plain values: the pose it is in, the standard framings,
// the orthographic camera a pose gives, and the projection of a model point into the view.
// Everything is in model coordinates (y up, panel facing -x, the viewer's right at -z); the
// scene holds z negated, and `toScene` is the one place that crosses over.

#include "screens/connection/panel_control.h"

#include <optional>
#include <utility>
#include <vector>

namespace vesk {

inline constexpr double frontAzimuth = -1.539;
inline constexpr double showcaseAzimuthOffset = 0.119;
inline constexpr double overviewZoom = 1.15;
inline constexpr double controlZoom = 4.5;
// Beyond this zoom a control is framed close enough to mark it.
inline constexpr double closeUpZoom = 2.5;

struct DevicePose {
    double framing = 0;
    double elevation = 0;
    ModelPoint target;
    double azimuth = 0;
    double zoom = 1;
    bool operator==(const DevicePose&) const = default;
};

struct ModelBounds {
    ModelPoint minimum;
    ModelPoint maximum;
    ModelPoint centre() const;
    // Half the length of the diagonal.
    double radius() const;
};

// The loader's box as bounds, or none for an inverted, non-finite or empty box (a file with
// no meshes reports +-FLT_MAX the wrong way round).
std::optional<ModelBounds> modelBoundsFrom(ModelPoint minimum, ModelPoint maximum);

ModelPoint toScene(ModelPoint p);

using ControlPair = std::pair<PanelControl, std::optional<PanelControl>>;

DevicePose frameOverview(const ModelBounds& bounds);
DevicePose frameControl(PanelControl control, std::optional<PanelControl> second, bool showcase);
// Outputs are 0-based; an empty list means all eight jacks.
DevicePose framePortGroup(const std::vector<int>& outputs, double radius, bool showcase);

// The orthographic camera of a pose, in model coordinates.
struct OrthographicCamera {
    ModelPoint position;
    ModelPoint target;
    double regionWidth = 0; // the region to keep in view, before the viewport's aspect
    double regionHeight = 0;
    double zoom = 1;
    double clipNear = 0;
    double clipFar = 0;
    bool operator==(const OrthographicCamera&) const = default;
};

OrthographicCamera cameraForPose(const DevicePose& pose, double radius);

struct ViewExtent {
    double width = 0;
    double height = 0;
};

// The visible extent in model units for a viewport, zoom applied.
ViewExtent visibleExtent(const OrthographicCamera& camera, double viewportWidth,
                         double viewportHeight);

// Magnifications of Qt Quick 3D's orthographic camera: viewport pixels per model unit.
struct Magnification {
    double horizontal = 1;
    double vertical = 1;
};
Magnification magnificationFor(const OrthographicCamera& camera, double viewportWidth,
                               double viewportHeight);

struct ViewPoint {
    double x = 0;
    double y = 0;
};

// Where a model point lands in a viewport of that size (pixels from the top-left corner).
ViewPoint projectPoint(const OrthographicCamera& camera, double viewportWidth,
                       double viewportHeight, ModelPoint point);

// Orbit and zoom rules of the gestures.
DevicePose orbitBy(const DevicePose& pose, double dx, double dy);
double clampZoom(double zoom, bool controlFocused);

// The shortest signed turn from one azimuth to another, in (-pi, pi].
double shortestTurn(double from, double to);

} // namespace vesk
