#pragma once
// What the camera of the 3D module view frames: the standard framings of the loaded model, the
// frame the page's inputs call for while loading, and where the camera goes when they change.

#include "screens/connection/panel_control.h"
#include "screens/model/device_pose.h"
#include "screens/model/model_view_inputs.h"

#include <optional>
#include <vector>

namespace vesk {

// The framings of one model, seen in or out of showcase.
struct DeviceFraming {
    ModelBounds bounds;
    double radius = 0;
    bool showcase = true;

    DevicePose overview() const;
    DevicePose control(PanelControl control, std::optional<PanelControl> second = {}) const;
    // Outputs are 0-based; an empty list means all eight jacks.
    DevicePose portGroup(const std::vector<int>& outputs) const;
};

struct CameraFrame {
    std::optional<PanelControl> focusedControl;
    DevicePose pose;
};

// Where the camera rests for the inputs, without a flight: the hinted control in showcase, else
// the lesson's control or the selected output's jack; a learn frames its group.
CameraFrame restingFrame(const DeviceFraming& framing, const ModelViewInputs& inputs,
                         std::optional<int> selectedPort);

// What the camera does when the page's inputs change from `old` to `now`.
struct CameraReaction {
    enum class Kind {
        stay,
        fly,             // to `pose`, framing `control`
        connectTurn,     // the module connected: one full turn into `pose`, the overview
        refreshShowcase, // back to the hinted control or the turntable
        focusOutput,     // frame the jack of `output`, as the CV panel does
    };
    Kind kind = Kind::stay;
    DevicePose pose;
    std::optional<PanelControl> control;
    int output = 0;
    bool operator==(const CameraReaction&) const = default;
};

CameraReaction cameraReaction(const DeviceFraming& framing, const ModelViewInputs& old,
                              const ModelViewInputs& now, bool sceneShown);

} // namespace vesk
