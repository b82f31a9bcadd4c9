/*
 * Decides where the camera belongs without moving it. restingFrame derives a focus and pose from
 * one set of inputs; cameraReaction compares two sets and returns a reaction for
 * DeviceModelViewState to carry out. In both, the order of the tests is the priority, so moving a
 * branch changes which input wins.
 */
#include "screens/model/device_framing.h"

namespace vesk {

DevicePose DeviceFraming::overview() const
{
    return frameOverview(bounds);
}

DevicePose DeviceFraming::control(PanelControl control, std::optional<PanelControl> second) const
{
    return frameControl(control, second, showcase);
}

DevicePose DeviceFraming::portGroup(const std::vector<int>& outputs) const
{
    return framePortGroup(outputs, radius, showcase);
}

CameraFrame restingFrame(const DeviceFraming& framing, const ModelViewInputs& inputs,
                         std::optional<int> selectedPort)
{
    std::optional<PanelControl> control;
    const std::optional<ControlPair> focus = lessonFocus(inputs);
    // In showcase a missing hint does not fall through to the lesson or the selected port; control
    // stays empty, which leads to the overview unless a learn is set.
    if (inputs.showcase) {
        control = inputs.hintControl;
    } else if (focus) {
        control = focus->first;
    } else if (selectedPort) {
        control = cvPortControl(*selectedPort);
    }
    CameraFrame frame{control, {}};
    // The first output stands for the group as the focused control, while the pose takes in the
    // whole list. An empty list has no first output and leaves the focus chosen above.
    if (inputs.learnOutputs && !inputs.learnOutputs->empty()) {
        frame.focusedControl = cvPortControl(inputs.learnOutputs->front());
    }
    if (inputs.learnOutputs) {
        frame.pose = framing.portGroup(*inputs.learnOutputs);
    } else if (!control) {
        frame.pose = framing.overview();
    } else {
        frame.pose = framing.control(*control, focus ? focus->second : std::nullopt);
    }
    return frame;
}

CameraReaction cameraReaction(const DeviceFraming& framing, const ModelViewInputs& old,
                              const ModelViewInputs& now, bool sceneShown)
{
    using Kind = CameraReaction::Kind;
    const auto fly = [](const DevicePose& pose, std::optional<PanelControl> control) {
        return CameraReaction{Kind::fly, pose, control};
    };
    const auto overview = [&] { return fly(framing.overview(), std::nullopt); };
    // A new or changed group goes first, ahead of the lesson and showcase tests.
    if (now.learnOutputs != old.learnOutputs && sceneShown && now.learnOutputs) {
        const std::vector<int>& outputs = *now.learnOutputs;
        return fly(framing.portGroup(outputs),
                   outputs.empty() ? std::nullopt : cvPortControl(outputs.front()));
    }
    if (!sceneShown) {
        return {};
    }
    const std::optional<ControlPair> focus = lessonFocus(now);
    // An unchanged lesson focus does not count as kept when the old inputs held a learn, because
    // the learn had framed its jacks instead. Ending a learn on outputs 0 and 1 during a lesson
    // therefore flies back to the lesson's control.
    const bool focusKept = focus == lessonFocus(old) && (!focus || !old.learnOutputs);
    if (!now.showcase && !focusKept) {
        return focus ? fly(framing.control(focus->first, focus->second), focus->first) : overview();
    }
    if (!now.showcase && old.learnOutputs && !now.learnOutputs) {
        // A learn ended: back to the output open in the CV panel, if there is one.
        if (now.selectedOutput) {
            return {Kind::focusOutput, {}, {}, *now.selectedOutput};
        }
        return overview();
    }
    if (!now.showcase && now.overviewRequest != old.overviewRequest) {
        return overview();
    }
    // What is left, such as a new transition duration alone, does not concern the camera.
    if (now.showcase == old.showcase && now.hintControl == old.hintControl) {
        return {};
    }
    if (!now.showcase) {
        return {Kind::connectTurn, framing.overview(), {}};
    }
    if (old.showcase || now.hintControl) {
        return {Kind::refreshShowcase, {}, {}};
    }
    return overview(); // just disconnected, with no hint
}

} // namespace vesk
