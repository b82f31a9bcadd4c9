#pragma once
// The user's hands on the 3D module view: drags turn the camera, pinches and scrolls zoom it, a
// quick release flings it on, and a tap on the model picks the control under it.

#include "screens/connection/panel_control.h"
#include "screens/model/device_pose.h"
#include "screens/model/model_view_inputs.h"

#include <QPointF>

#include <optional>

namespace vesk {

class PanelProjection;

inline constexpr int flingMs = 240;

// One drag, pinch or fling at a time, from its start to its release.
class ModelGestures {
public:
    void begin(const DevicePose& pose, int pointCount);
    // The pose a drag by (dx, dy) pixels turns to: dragging right turns the azimuth down,
    // dragging down raises the elevation. None when it did not move.
    std::optional<DevicePose> drag(const DevicePose& pose, double dx, double dy);
    // The zoom a pinch to `scale` asks for, before the zoom's limits.
    double pinch(double scale);
    // Where a release at this velocity (pixels per second) flings the pose on: only after a
    // drag that was no pinch, at 70 pixels per second or more, by at most 0.36. None otherwise.
    std::optional<DevicePose> fling(const DevicePose& pose, double velocityX,
                                    double velocityY) const;

private:
    double _startZoom = 1.0;
    bool _dragged = false;
    bool _pinching = false;
};

// The zoom a scroll by `dy` asks for, before the zoom's limits.
double scrolledZoom(double zoom, double dy);

// What a tap on the model does.
struct ModelTap {
    enum class Kind {
        nothing,
        inspect, // tell the page, the camera stays
        select,  // frame the control and tell the page
        reset,   // back to the overview
    };
    Kind kind = Kind::nothing;
    std::optional<PanelControl> control;
    bool operator==(const ModelTap&) const = default;
};

// The tap rule: the function button during its demos, else the nearest candidate control (a
// lesson's, a learn's jacks, or any); a miss without lesson or learn goes back to the overview.
ModelTap modelTap(const ModelViewInputs& inputs, const PanelProjection* panel, QPointF point);

} // namespace vesk
