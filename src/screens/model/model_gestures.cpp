/*
 * Turns pointer movement, pinches, scrolls and taps into poses, zooms and tap results, which the
 * caller applies. A gesture starts with begin, which stores the zoom that pinch multiplies and
 * clears the flags that drag and pinch set for fling to read.
 */
#include "screens/model/model_gestures.h"

#include "screens/model/panel_projection.h"

#include <cmath>
#include <vector>

namespace vesk {

namespace {

constexpr double radiansPerPixel = 0.008;
constexpr double flingRadiansPerPixelPerSecond = 0.00064;
constexpr double slowestFling = 70;
constexpr double longestFling = 0.36;

} // namespace

void ModelGestures::begin(const DevicePose& pose, int pointCount)
{
    _startZoom = pose.zoom;
    _dragged = false;
    _pinching = pointCount > 1;
}

std::optional<DevicePose> ModelGestures::drag(const DevicePose& pose, double dx, double dy)
{
    if (dx == 0 && dy == 0) {
        return std::nullopt;
    }
    _dragged = true;
    return orbitBy(pose, dx * -radiansPerPixel, dy * -radiansPerPixel);
}

double ModelGestures::pinch(double scale)
{
    _pinching = true;
    // The scale counts from the gesture's start, so repeated calls do not compound: a start zoom
    // of 1.2 at scale 1.5 gives 1.8 however many steps led there.
    return _startZoom * scale;
}

std::optional<DevicePose> ModelGestures::fling(const DevicePose& pose, double velocityX,
                                               double velocityY) const
{
    if (!_dragged || _pinching || std::hypot(velocityX, velocityY) < slowestFling) {
        return std::nullopt;
    }
    double ox = velocityX * -flingRadiansPerPixelPerSecond;
    double oy = velocityY * -flingRadiansPerPixelPerSecond;
    const double length = std::hypot(ox, oy);
    // Both axes shrink by one factor, which keeps the direction. A release at 1000 pixels per
    // second to the right gives ox = -0.64, cut to -0.36.
    if (length > longestFling) {
        ox *= longestFling / length;
        oy *= longestFling / length;
    }
    const DevicePose target = orbitBy(pose, ox, oy);
    return target != pose ? std::optional<DevicePose>(target) : std::nullopt;
}

double scrolledZoom(double zoom, double dy)
{
    // The exponential makes scrolling reversible: dy = 100 multiplies the zoom by about 0.82, and
    // dy = -100 restores it.
    return zoom * std::exp(-dy * 0.002);
}

ModelTap modelTap(const ModelViewInputs& inputs, const PanelProjection* panel, QPointF point)
{
    using Kind = ModelTap::Kind;
    // A running demo outranks lesson controls and learn outputs, and a tap that misses its button
    // leaves the camera alone.
    if (const auto demo = inputs.tutorialDemo) {
        if (*demo != ModelTutorialDemo::funcStart && *demo != ModelTutorialDemo::funcStop) {
            return {};
        }
        const PanelControl func[] = {PanelControl::func};
        if (panel && panel->hitControl(point, func)) {
            return {Kind::inspect, PanelControl::func};
        }
        return {};
    }
    std::vector<PanelControl> candidates = inputs.lessonControls;
    if (candidates.empty()) {
        const int first = inputs.learnOutputs ? static_cast<int>(PanelControl::port1) : 0;
        for (int index = first; index < panelControlCount; ++index) {
            candidates.push_back(*panelControlAt(index));
        }
    }
    const std::optional<PanelControl> hit =
        panel ? panel->hitControl(point, candidates) : std::nullopt;
    if (!inputs.learnOutputs && inputs.lessonControls.empty()) {
        return hit ? ModelTap{Kind::select, hit} : ModelTap{Kind::reset, std::nullopt};
    }
    return hit ? ModelTap{Kind::inspect, hit} : ModelTap{};
}

} // namespace vesk
