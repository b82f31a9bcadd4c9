/*
 * Works out, for one projection and one set of inputs, which items are drawn over the model and
 * where. Each call builds the whole list anew and keeps no state; the keys come from fixed texts
 * plus a control or demo name, so the same item has the same key in every plan. A control the
 * projection has no rectangle for is left out. Tutorial light, focus markers and instruction need
 * a close-up zoom; the button anchor, learn markers and MIDI activity do not.
 */
#include "screens/model/overlay_plan.h"

#include "screens/model/device_pose.h"
#include "screens/model/panel_projection.h"

#include <algorithm>
#include <array>

namespace vesk {

namespace {

// Equals calloutGap plus calloutEdge, so a row that fills its room still ends 6 px inside the view
// as widened by the slack.
constexpr double calloutMargin = 14;
constexpr double calloutMinimumRoom = 92;
constexpr double calloutMaximumWidth = 230;
constexpr double calloutGap = 8;
constexpr double calloutEdge = 6;

QString controlKey(const char* prefix, PanelControl control)
{
    return QLatin1String(prefix) + QLatin1String(panelControlName(control));
}

QRectF boundsOf(std::initializer_list<QPointF> points)
{
    // The list must not be empty, as its first point seeds all four edges.
    double left = points.begin()->x();
    double right = left;
    double top = points.begin()->y();
    double bottom = top;
    for (QPointF p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return {QPointF(left, top), QPointF(right, bottom)};
}

} // namespace

QString focusMarkerKey(PanelControl control)
{
    return controlKey("model-marker-", control);
}

bool demoShowsLight(ModelTutorialDemo demo)
{
    // True for the demos that lessonFocus answers with the wifi control.
    return demo != ModelTutorialDemo::funcStart && demo != ModelTutorialDemo::funcStop &&
           demo != ModelTutorialDemo::usbPort;
}

QString modelTutorialDemoName(ModelTutorialDemo demo)
{
    // Indexed by the enum's value, so the names must stay in the enum's order. Raising the count
    // without adding a name still compiles and leaves a null entry.
    static constexpr std::array<const char*, modelTutorialDemoCount> names{
        "discovery", "usbControl", "bleControl", "usbHost",
        "usbDevice", "usbPort",    "funcStart",  "funcStop"};
    return QLatin1String(names[static_cast<std::size_t>(demo)]);
}

// Places a bubble and an arrow pointing at `r`: to the left if there is room, else to the right,
// else above or below. The slack widens the view on both sides for the first two choices only; the
// column must fit the plain width.
std::optional<InstructionCallout> instructionCallout(QRectF r, double width, double height,
                                                     double slack)
{
    const double arrow = calloutArrowSize;
    const double roomLeft = r.left() + slack - calloutMargin;
    const double roomRight = slack + width - r.right() - calloutMargin;
    if (roomLeft >= calloutMinimumRoom || roomRight >= calloutMinimumRoom) {
        // The row [bubble, arrow] or [arrow, bubble] is b wide and ends 8 px short of R.
        const bool left = roomLeft >= calloutMinimumRoom;
        // The left side wins even when the right has more room. For a control from x = 200 to 240
        // in a view 400 wide without slack, roomLeft is 186, so the row runs from 6 to 192.
        const double b = std::min(left ? roomLeft : roomRight, calloutMaximumWidth);
        const double cy = r.center().y();
        InstructionCallout callout;
        callout.placement = left ? CalloutPlacement::left : CalloutPlacement::right;
        callout.direction = left ? ArrowDirection::right : ArrowDirection::left;
        const double rowLeft = left ? r.left() - calloutGap - b : r.right() + calloutGap;
        callout.arrow = left ? QRectF(r.left() - calloutGap - arrow, cy - arrow / 2, arrow, arrow)
                             : QRectF(rowLeft, cy - arrow / 2, arrow, arrow);
        // No text is measured here, so the height is 0 and y is just a reference line: the row's
        // centre here, the arrow's top edge for a bubble above, its bottom edge for one below.
        callout.bubble = QRectF(left ? rowLeft : rowLeft + arrow, cy, b - arrow, 0);
        return callout;
    }
    const double b = std::min(width - 2 * calloutEdge, calloutMaximumWidth);
    // Also keeps the clamps below valid: std::clamp needs its lower bound not to exceed its upper
    // one, and b - arrow would be negative here.
    if (b < arrow) {
        return std::nullopt;
    }
    const double cx = r.center().x();
    // Centres the column on the control, then pushes it inside the view; the indent moves the
    // arrow back under or over the control's centre. A control from 10 to 200 in a view 300 wide
    // has cx = 105 and b = 230, so the column moves from -10 to 6 and the arrow's centre lies 99
    // px into it.
    const double columnLeft = std::clamp(cx - b / 2, calloutEdge, width - b - calloutEdge);
    const double indent = std::clamp(cx - columnLeft - arrow / 2, 0.0, b - arrow);
    InstructionCallout callout;
    // The roomier side wins, and a tie goes below.
    if (r.top() > height - r.bottom()) {
        callout.placement = CalloutPlacement::above;
        callout.direction = ArrowDirection::down;
        callout.arrow = QRectF(columnLeft + indent, r.top() - calloutGap - arrow, arrow, arrow);
        callout.bubble = QRectF(columnLeft, r.top() - calloutGap - arrow, b, 0);
    } else {
        callout.placement = CalloutPlacement::below;
        callout.direction = ArrowDirection::up;
        callout.arrow = QRectF(columnLeft + indent, r.bottom() + calloutGap, arrow, arrow);
        callout.bubble = QRectF(columnLeft, r.bottom() + calloutGap + arrow, b, 0);
    }
    return callout;
}

std::vector<OverlayItem> overlayPlan(const PanelProjection* projection, const OverlayInputs& inputs)
{
    std::vector<OverlayItem> items;
    if (!projection) {
        return items;
    }
    const QSizeF size = projection->size();
    const bool closeUp = inputs.zoom > closeUpZoom;

    if (inputs.tutorialDemo && demoShowsLight(*inputs.tutorialDemo) && closeUp) {
        const auto a = projection->projectPoint(lightWindowA);
        const auto b = projection->projectPoint(lightWindowB);
        const auto c = projection->projectPoint(lightWindowC);
        // One point that cannot be projected drops the light, as all three are needed to span it.
        if (a && b && c) {
            OverlayItem light;
            light.kind = OverlayKind::TutorialLight;
            light.key = QStringLiteral("tutorial-wifi-light-") +
                        modelTutorialDemoName(*inputs.tutorialDemo);
            // The fourth corner follows from the other three, with A as the corner B and C share:
            // (0, 0), (10, 0) and (0, 4) give (10, 4).
            light.rect = boundsOf({*a, *b, *c, *b + *c - *a});
            light.points = {*a, *b, *c};
            light.value = static_cast<int>(*inputs.tutorialDemo);
            items.push_back(light);
        }
    }

    if (!inputs.learnOutputs && closeUp) {
        std::vector<PanelControl> marked = inputs.lessonControls;
        // The focused control is marked only when no lesson names its own controls.
        if (marked.empty() && inputs.focusedControl) {
            marked.push_back(*inputs.focusedControl);
        }
        bool calloutShown = false;
        for (PanelControl control : marked) {
            const std::optional<QRectF> rect = projection->highlightFor(control);
            if (!rect) {
                continue;
            }
            OverlayItem marker;
            marker.kind = OverlayKind::FocusMarker;
            marker.key = focusMarkerKey(control);
            marker.rect = *rect;
            marker.control = control;
            items.push_back(marker);
            // One instruction: its keys name a single bubble and arrow.
            if (inputs.hintText.isEmpty() || calloutShown) {
                continue;
            }
            // Set before the callout is known to fit: if the first marked control with a rectangle
            // has no room for it, the next one does not get the instruction instead.
            calloutShown = true;
            const auto callout = instructionCallout(*rect, size.width(), size.height(),
                                                    inputs.showcase ? inputs.slack : 0);
            if (!callout) {
                continue;
            }
            OverlayItem bubble;
            bubble.kind = OverlayKind::Instruction;
            bubble.key = QStringLiteral("connection-model-instruction");
            bubble.rect = callout->bubble;
            bubble.text = inputs.hintText;
            bubble.accessibleName = inputs.hintText;
            bubble.control = control;
            bubble.value = static_cast<int>(callout->placement);
            items.push_back(bubble);
            OverlayItem arrow;
            arrow.kind = OverlayKind::Arrow;
            arrow.key = QStringLiteral("connection-model-arrow");
            arrow.rect = callout->arrow;
            arrow.control = control;
            arrow.value = static_cast<int>(callout->direction);
            items.push_back(arrow);
        }
    }

    // Planned at any zoom and in every mode; waiting for a button press only switches its active
    // flag.
    if (const std::optional<QRectF> func = projection->rectOf(PanelControl::func)) {
        OverlayItem anchor;
        anchor.kind = OverlayKind::BleButtonGuideAnchor;
        anchor.key = QStringLiteral("ble-button-guide-anchor");
        anchor.rect = *func;
        anchor.control = PanelControl::func;
        anchor.active = inputs.awaitingButtonPress;
        items.push_back(anchor);
    }

    if (inputs.learnOutputs) {
        std::vector<int> outputs = *inputs.learnOutputs;
        // An empty list is a learn without named outputs and marks all eight jacks.
        if (outputs.empty()) {
            outputs = {0, 1, 2, 3, 4, 5, 6, 7};
        }
        std::vector<PanelControl> jacks;
        for (int output : outputs) {
            const std::optional<PanelControl> jack = cvPortControl(output);
            // Outputs without a jack are skipped and repeated ones marked once, in order of first
            // appearance: {2, 2, 5} gives two markers. Two markers for one jack would share a key.
            if (jack && std::find(jacks.begin(), jacks.end(), *jack) == jacks.end()) {
                jacks.push_back(*jack);
            }
        }
        for (PanelControl jack : jacks) {
            if (const std::optional<QRectF> rect = projection->rectOf(jack)) {
                OverlayItem marker;
                marker.kind = OverlayKind::LearnMarker;
                marker.key = controlKey("learn-marker-", jack);
                marker.rect = *rect;
                marker.control = jack;
                items.push_back(marker);
            }
        }
    }

    // One item covers the whole view and comes last in the list; the showcase has none, even with
    // a monitor.
    if (inputs.midiMonitor && !inputs.showcase) {
        OverlayItem activity;
        activity.kind = OverlayKind::MidiActivity;
        activity.key = QStringLiteral("model-midi-activity");
        activity.rect = QRectF(QPointF(0, 0), size);
        items.push_back(activity);
    }
    return items;
}

} // namespace vesk
