/*
 * Chooses the controls the camera should frame and converts learn outputs and lesson controls to
 * and from their QML forms. Values coming from QML are filtered on the way in, so the vectors hold
 * valid entries only; the way out copies them unchecked.
 */
#include "screens/model/model_view_inputs.h"

namespace vesk {

std::optional<ControlPair> lessonFocus(const ModelViewInputs& inputs)
{
    // Lesson controls win over a demo that is set at the same time.
    if (!inputs.lessonControls.empty()) {
        return ControlPair{inputs.lessonControls[0],
                           inputs.lessonControls.size() > 1
                               ? std::optional<PanelControl>(inputs.lessonControls[1])
                               : std::nullopt};
    }
    if (!inputs.tutorialDemo) {
        return std::nullopt;
    }
    switch (*inputs.tutorialDemo) {
    case ModelTutorialDemo::usbPort:
        return ControlPair{PanelControl::usb, std::nullopt};
    case ModelTutorialDemo::funcStart:
    case ModelTutorialDemo::funcStop:
        return ControlPair{PanelControl::func, std::nullopt};
    default:
        return ControlPair{PanelControl::wifi, std::nullopt};
    }
}

std::optional<int> cvOutputAt(int output)
{
    return output >= 0 && output <= 7 ? std::optional<int>(output) : std::nullopt;
}

QVariant learnOutputsVariant(const std::optional<std::vector<int>>& outputs)
{
    if (!outputs) {
        return {};
    }
    QVariantList list;
    for (int output : *outputs) {
        list.append(output);
    }
    return list;
}

std::optional<std::vector<int>> learnOutputsFrom(const QVariant& outputs)
{
    // Null and an empty list mean different things: null is no learn at all, while an empty list
    // is a learn that names no output, which overlayPlan takes as all eight.
    if (!outputs.isValid() || outputs.isNull()) {
        return std::nullopt;
    }
    std::vector<int> list;
    for (const QVariant& value : outputs.toList()) {
        // Invalid entries vanish without an error: [-1, 3, 9] becomes {3}.
        if (const auto output = cvOutputAt(value.toInt())) {
            list.push_back(*output);
        }
    }
    return list;
}

QVariantList lessonControlsVariant(const std::vector<PanelControl>& controls)
{
    QVariantList list;
    for (PanelControl control : controls) {
        list.append(static_cast<int>(control));
    }
    return list;
}

std::vector<PanelControl> lessonControlsFrom(const QVariantList& controls)
{
    std::vector<PanelControl> list;
    for (const QVariant& value : controls) {
        // The limit counts accepted controls, so an invalid number uses up no place, but a
        // repeated one does.
        if (const auto control = panelControlAt(value.toInt()); control && list.size() < 2) {
            list.push_back(*control);
        }
    }
    return list;
}

} // namespace vesk
