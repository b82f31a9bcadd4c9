#pragma once
// What the page hands the 3D module view, as one value, and its QML forms: the view reacts to a
// whole set of inputs at once, the way one rebuild of the page changes several of them.

#include "screens/connection/panel_control.h"
#include "screens/model/device_pose.h"
#include "ui/model_tutorial_demo.h"

#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace vesk {

struct ModelViewInputs {
    bool showcase = true;
    std::optional<PanelControl> hintControl;
    std::optional<std::vector<int>> learnOutputs;
    std::optional<int> selectedOutput;
    std::optional<ModelTutorialDemo> tutorialDemo;
    std::vector<PanelControl> lessonControls; // none, one or two
    int overviewRequest = 0;
    int transitionDuration = 760;
    bool operator==(const ModelViewInputs&) const = default;
};

// The controls a lesson or a tutorial demo points the camera at.
std::optional<ControlPair> lessonFocus(const ModelViewInputs& inputs);

// A 0-based CV output, or none outside 0..7.
std::optional<int> cvOutputAt(int output);

// QML's learn outputs: null for no learn, else a list of outputs (those outside 0..7 dropped).
QVariant learnOutputsVariant(const std::optional<std::vector<int>>& outputs);
std::optional<std::vector<int>> learnOutputsFrom(const QVariant& outputs);

// QML's lesson controls: panel control numbers, the first two valid ones kept.
QVariantList lessonControlsVariant(const std::vector<PanelControl>& controls);
std::vector<PanelControl> lessonControlsFrom(const QVariantList& controls);

} // namespace vesk
