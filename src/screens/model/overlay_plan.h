#pragma once
// What the 3D module view draws over the model, as plain items in stacking order: the tutorial
// light, focus markers with the instruction callout, the Bluetooth button anchor, CV learn
// markers and the activity badges. Built from the current projection and the view's inputs;
// the QML layer only draws the items.

#include "screens/connection/panel_control.h"
#include "ui/model_tutorial_demo.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace vesk {

class PanelProjection;

enum class OverlayKind {
    TutorialLight,
    FocusMarker,
    Instruction,
    Arrow,
    BleButtonGuideAnchor,
    LearnMarker,
    MidiActivity,
};

enum class CalloutPlacement { left, right, above, below };
enum class ArrowDirection { left, right, up, down };

inline constexpr double calloutArrowSize = 24;

// The key (and objectName) of the marker on a highlighted control: "model-marker-port1".
QString focusMarkerKey(PanelControl control);

// The instruction beside a control rectangle. `bubble` is the slot the text bubble sits in:
// its x and width bound the bubble (left of R it hugs the slot's right edge, right of R its
// left edge, above and below it is centred), its y is the line the bubble's vertical centre
// (left, right), bottom (above) or top (below) sits on; its height is 0.
struct InstructionCallout {
    CalloutPlacement placement = CalloutPlacement::left;
    QRectF bubble;
    QRectF arrow;
    ArrowDirection direction = ArrowDirection::right;
    bool operator==(const InstructionCallout&) const = default;
};

// Beside `control` in a view of `width` x `height`, with `slack` free pixels on either side of
// the view (showcase); none when even a stacked bubble would be under 24 wide.
std::optional<InstructionCallout> instructionCallout(QRectF control, double width, double height,
                                                     double slack);

struct OverlayItem {
    OverlayKind kind = OverlayKind::FocusMarker;
    QString key;
    QRectF rect;
    QString text;
    QString accessibleName;
    std::optional<PanelControl> control;
    // TutorialLight: the projected light window corners A, B, C.
    std::vector<QPointF> points;
    // TutorialLight: the demo; Instruction: the CalloutPlacement; Arrow: the ArrowDirection.
    int value = -1;
    // BleButtonGuideAnchor: the module waits for its button.
    bool active = false;
    bool operator==(const OverlayItem&) const = default;
};

struct OverlayInputs {
    bool showcase = true;
    double zoom = 1;
    std::optional<std::vector<int>> learnOutputs;
    std::vector<PanelControl> lessonControls;
    std::optional<PanelControl> focusedControl;
    QString hintText;
    std::optional<ModelTutorialDemo> tutorialDemo;
    bool awaitingButtonPress = false;
    bool midiMonitor = false;
    double slack = 0;
};

// The items for a projection (none without one), in stacking order.
std::vector<OverlayItem> overlayPlan(const PanelProjection* projection,
                                     const OverlayInputs& inputs);

// Whether the demo paints the status light.
bool demoShowsLight(ModelTutorialDemo demo);

QString modelTutorialDemoName(ModelTutorialDemo demo);

} // namespace vesk
