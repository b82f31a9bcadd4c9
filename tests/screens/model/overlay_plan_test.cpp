/*
 * Checks how a camera pose and a set of inputs become the overlay items laid over the module's
 * panel, and how those items are kept as rows of a list model. A pose is turned into a
 * PanelProjection, overlayPlan reads it together with an OverlayInputs, and the items that come
 * back are compared by key order, rectangle, text and value. instructionCallout, which places the
 * hint bubble and its arrow, is tested alone first and then matched against the items of a plan.
 * The last test feeds hand-made items to OverlayPlanModel and counts the signals it sends.
 */
#include "screens/model/overlay_plan.h"
#include "screens/model/overlay_plan_model.h"
#include "screens/model/panel_projection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <numbers>

namespace vesk {
namespace {

const ModelBounds moduleBounds{{-0.28, -0.86, -0.17}, {0.28, 0.86, 0.17}};
// The same size stands as plain numbers in the direct instructionCallout call and in the badge
// rectangle further down, so it cannot be changed here alone.
const QSizeF viewSize(1000, 700);

// Builds the projection straight from the pose, without the facing and size checks that
// PanelProjector makes, so the result is never null here.
PanelProjection projectionAt(const DevicePose& pose)
{
    return PanelProjection(cameraForPose(pose, moduleBounds.radius()), viewSize);
}

// Reduces a plan to its keys in plan order, which is all the stacking test compares.
QStringList keys(const std::vector<OverlayItem>& items)
{
    QStringList out;
    for (const OverlayItem& item : items) {
        out.append(item.key);
    }
    return out;
}

// Returns a pointer into the caller's vector, or null when no item has the key. The vector must
// outlive the pointer and stay unmodified, so the tests store a plan in a named variable before
// searching it.
const OverlayItem* find(const std::vector<OverlayItem>& items, const QString& key)
{
    for (const OverlayItem& item : items) {
        if (item.key == key) {
            return &item;
        }
    }
    return nullptr;
}

// The sides are tried first, left before right, and above or below is the fallback, whichever has
// more room. The slack case shows the preference: the right side would fit a full 206 px bubble,
// yet the 72 px gained on the left is taken.
TEST(InstructionCalloutTest, GoesWhereThereIsRoom)
{
    using P = CalloutPlacement;
    using D = ArrowDirection;
    struct Case {
        const char* name;
        QRectF control;
        // Slack is free space beyond the view's left edge that the bubble may use, which is why
        // one expected x is negative.
        double width, height, slack;
        std::optional<InstructionCallout> expected;
    };
    // The numbers follow from an 8 px gap, a 24 px arrow and a 6 px margin. Control left 300 gives
    // an arrow at 300 - 8 - 24 = 268 and a bubble from 268 - 206 = 62. With slack 60 the bubble
    // starts at -60 + 6 = -54 and ends at the arrow's 18, so it is 72 wide. For a control centred
    // on x = 88 the arrow would start at 76, but is held at 94 - 24 = 70. A width of 36 leaves 36
    // - 12 = 24, the least allowed; 35 leaves 23 and gives none. Bubble heights are 0: the
    // rectangle fixes the edge or middle line, not the height.
    const Case cases[] = {
        {"left of a control with room on its left", QRectF(300, 100, 40, 40), 1000, 700, 0,
         InstructionCallout{P::left, QRectF(62, 120, 206, 0), QRectF(268, 108, 24, 24), D::right}},
        {"right of a control near the left edge", QRectF(50, 100, 40, 40), 1000, 700, 0,
         InstructionCallout{P::right, QRectF(122, 120, 206, 0), QRectF(98, 108, 24, 24), D::left}},
        {"left into the free space beside the view", QRectF(50, 100, 40, 40), 1000, 700, 60,
         InstructionCallout{P::left, QRectF(-54, 120, 72, 0), QRectF(18, 108, 24, 24), D::right}},
        {"above when neither side has room and more is above", QRectF(30, 500, 40, 40), 100, 700, 0,
         InstructionCallout{P::above, QRectF(6, 468, 88, 0), QRectF(38, 468, 24, 24), D::down}},
        {"below when more room is below", QRectF(30, 100, 40, 40), 100, 700, 0,
         InstructionCallout{P::below, QRectF(6, 172, 88, 0), QRectF(38, 148, 24, 24), D::up}},
        {"the arrow stays within the bubble's width", QRectF(80, 100, 16, 16), 100, 700, 0,
         InstructionCallout{P::below, QRectF(6, 148, 88, 0), QRectF(70, 124, 24, 24), D::up}},
        {"36 px wide still fits a 24 px bubble", QRectF(10, 100, 16, 16), 36, 700, 0,
         InstructionCallout{P::below, QRectF(6, 148, 24, 0), QRectF(6, 124, 24, 24), D::up}},
        {"under 36 px wide there is none", QRectF(10, 100, 16, 16), 35, 700, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(instructionCallout(c.control, c.width, c.height, c.slack), c.expected);
    }
}

// Order matters as well as presence, since the plan's order is the stacking order: light, marker,
// callout bubble, arrow, button anchor, then badges or learn markers.
TEST(OverlayPlanTest, StacksTheOverlaysInOrder)
{
    struct Case {
        const char* name;
        DevicePose pose;
        OverlayInputs inputs;
        QStringList expected;
    };
    // The poses come from the framing functions, and their zooms are copied into the inputs below.
    // overlayPlan gets the zoom apart from the projection, so the two have to be kept in step by
    // hand.
    const DevicePose wifi = frameControl(PanelControl::wifi, std::nullopt, false);
    const DevicePose func = frameControl(PanelControl::func, std::nullopt, true);
    const DevicePose midi = frameControl(PanelControl::midiIn, PanelControl::midiOut, false);
    const DevicePose overview = frameOverview(moduleBounds);
    const DevicePose pair = framePortGroup({2, 3}, moduleBounds.radius(), false);
    const DevicePose all = framePortGroup({}, moduleBounds.radius(), false);
    OverlayInputs lightDemo;
    lightDemo.showcase = false;
    lightDemo.zoom = wifi.zoom;
    lightDemo.tutorialDemo = ModelTutorialDemo::usbHost;
    lightDemo.focusedControl = PanelControl::wifi;
    lightDemo.midiMonitor = true;
    OverlayInputs buttonDemo = lightDemo;
    // funcStart is a demo without a light, so the plan starts with the marker even though the zoom
    // is close.
    buttonDemo.tutorialDemo = ModelTutorialDemo::funcStart;
    buttonDemo.focusedControl = PanelControl::func;
    OverlayInputs hint;
    hint.showcase = true;
    hint.zoom = func.zoom;
    hint.focusedControl = PanelControl::func;
    hint.hintText = QStringLiteral("When the module flashes green, press this button once.");
    hint.awaitingButtonPress = true;
    // Set on purpose although showcase is on: the expected list has no badges, so showcase wins
    // over the monitor.
    hint.midiMonitor = true;
    OverlayInputs lesson;
    lesson.showcase = false;
    lesson.zoom = midi.zoom;
    // Both lesson controls get a marker, while the focused one, midiIn, does not get a second.
    lesson.lessonControls = {PanelControl::midiIn, PanelControl::midiOut};
    lesson.focusedControl = PanelControl::midiIn;
    OverlayInputs inOverview = lesson;
    inOverview.zoom = overview.zoom;
    inOverview.lessonControls.clear();
    // A focused control is kept here so that the missing marker can only come from the overview
    // zoom.
    inOverview.focusedControl = PanelControl::port3;
    OverlayInputs learnPair;
    learnPair.showcase = false;
    learnPair.zoom = pair.zoom;
    learnPair.focusedControl = PanelControl::port3;
    // Outputs count from 0, so 2 and 3 are port3 and port4, and the repeated 2 must not add a
    // second port3 marker. The focus on port3 gives no model-marker-port3 while learning.
    learnPair.learnOutputs = std::vector<int>{2, 3, 2};
    OverlayInputs learnAll = learnPair;
    learnAll.zoom = all.zoom;
    // An empty list means all eight outputs, which is not the same as an unset optional, where
    // nothing is being learned.
    learnAll.learnOutputs = std::vector<int>{};
    const Case cases[] = {
        {"light demo: light, its marker, badges",
         wifi,
         lightDemo,
         {"tutorial-wifi-light-usbHost", "model-marker-wifi", "model-midi-activity"}},
        {"button demo: no light, the button's marker and anchor",
         func,
         buttonDemo,
         {"model-marker-func", "ble-button-guide-anchor", "model-midi-activity"}},
        {"showcase hint: marker, callout, anchor, no badges",
         func,
         hint,
         {"model-marker-func", "connection-model-instruction", "connection-model-arrow",
          "ble-button-guide-anchor"}},
        {"lesson pair: both marked", midi, lesson, {"model-marker-midiIn", "model-marker-midiOut"}},
        {"overview zoom: no marker", overview, inOverview, {"ble-button-guide-anchor"}},
        {"learn of two: their jacks pulse, no focus marker",
         pair,
         learnPair,
         {"ble-button-guide-anchor", "learn-marker-port3", "learn-marker-port4"}},
        {"learn of all: eight jacks",
         all,
         learnAll,
         {"ble-button-guide-anchor", "learn-marker-port1", "learn-marker-port2",
          "learn-marker-port3", "learn-marker-port4", "learn-marker-port5", "learn-marker-port6",
          "learn-marker-port7", "learn-marker-port8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelProjection projection = projectionAt(c.pose);
        // Joined into one std::string so that a failure prints both key lists in readable form,
        // which gtest does not do for a QStringList.
        EXPECT_EQ(keys(overlayPlan(&projection, c.inputs)).join(QStringLiteral(", ")).toStdString(),
                  c.expected.join(QStringLiteral(", ")).toStdString());
    }
    EXPECT_TRUE(overlayPlan(nullptr, hint).empty()) << "nothing without a projection";
}

TEST(OverlayPlanTest, ItemsSitOnTheirControls)
{
    const PanelProjection projection =
        projectionAt(frameControl(PanelControl::wifi, std::nullopt, false));
    OverlayInputs in;
    in.showcase = false;
    in.zoom = 4.5;
    in.focusedControl = PanelControl::wifi;
    in.tutorialDemo = ModelTutorialDemo::discovery;
    in.hintText = QStringLiteral("Look here");
    const std::vector<OverlayItem> items = overlayPlan(&projection, in);

    const OverlayItem* marker = find(items, QStringLiteral("model-marker-wifi"));
    ASSERT_NE(marker, nullptr);
    // The marker takes the highlight rectangle, which for the wifi light is larger than its plain
    // rectOf.
    EXPECT_EQ(marker->rect, *projection.highlightFor(PanelControl::wifi));

    const OverlayItem* light = find(items, QStringLiteral("tutorial-wifi-light-discovery"));
    ASSERT_NE(light, nullptr);
    // The light is given as three projected corners instead of a rectangle, because the turned
    // panel shows its window as a slanted shape. The order A, B, C is part of the contract.
    ASSERT_EQ(light->points.size(), 3u);
    EXPECT_EQ(light->points[0], *projection.projectPoint(lightWindowA));
    EXPECT_EQ(light->points[1], *projection.projectPoint(lightWindowB));
    EXPECT_EQ(light->points[2], *projection.projectPoint(lightWindowC));
    EXPECT_GT(light->points[1].x(), light->points[0].x()) << "B is right of A on screen";
    // The demo travels as a plain int in value; the callout bubble uses the same field for its
    // placement.
    EXPECT_EQ(light->value, static_cast<int>(ModelTutorialDemo::discovery));

    // Outside showcase the slack is not used: the callout stays inside the view.
    in.slack = 500;
    const std::vector<OverlayItem> connected = overlayPlan(&projection, in);
    const OverlayItem* bubble = find(connected, QStringLiteral("connection-model-instruction"));
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->text, QStringLiteral("Look here"));
    EXPECT_EQ(bubble->accessibleName, QStringLiteral("Look here"));
    // The callout is measured from the marker's rectangle, not from the bare control, and with
    // slack 0 despite the 500 set above. The items are put back together into an
    // InstructionCallout so that one comparison covers placement, bubble and arrow.
    EXPECT_EQ(*instructionCallout(marker->rect, 1000, 700, 0),
              (InstructionCallout{CalloutPlacement(bubble->value), bubble->rect,
                                  find(connected, QStringLiteral("connection-model-arrow"))->rect,
                                  ArrowDirection::right}));

    // No light for the demos that do not show it, nor below the close-up zoom.
    for (ModelTutorialDemo demo :
         {ModelTutorialDemo::usbPort, ModelTutorialDemo::funcStart, ModelTutorialDemo::funcStop}) {
        in.tutorialDemo = demo;
        // The light would be the first item, so a focus marker at the front proves that it is
        // absent.
        EXPECT_EQ(overlayPlan(&projection, in).front().kind, OverlayKind::FocusMarker);
    }
    in.tutorialDemo = ModelTutorialDemo::bleControl;
    // The projection is still the close-up one and the hint text is still set, so the zoom input
    // alone removes light, marker and callout.
    in.zoom = 2.5;
    EXPECT_TRUE(overlayPlan(&projection, in).empty());
}

// The anchor is present in both states and just its active flag follows the wait. It uses the
// plain rectangle of the func control, not the highlight.
TEST(OverlayPlanTest, TheButtonAnchorFollowsTheWaitAndTheBadgesFillTheView)
{
    const PanelProjection projection = projectionAt(frameOverview(moduleBounds));
    OverlayInputs in;
    in.showcase = false;
    in.zoom = 1.15;
    in.midiMonitor = true;
    for (bool awaiting : {false, true}) {
        in.awaitingButtonPress = awaiting;
        const std::vector<OverlayItem> items = overlayPlan(&projection, in);
        const OverlayItem* anchor = find(items, QStringLiteral("ble-button-guide-anchor"));
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->rect, *projection.rectOf(PanelControl::func));
        EXPECT_EQ(anchor->active, awaiting);
        const OverlayItem* badges = find(items, QStringLiteral("model-midi-activity"));
        ASSERT_NE(badges, nullptr);
        EXPECT_EQ(badges->rect, QRectF(0, 0, 1000, 700));
    }
}

// Sets nothing but the key, so two items made with the same key hold equal data and must not count
// as a change.
OverlayItem item(const char* key)
{
    OverlayItem out;
    out.key = QLatin1String(key);
    return out;
}

TEST(OverlayPlanModelTest, KeepsRowsByKeyAcrossPlans)
{
    OverlayPlanModel model;
    model.setItems({item("a"), item("b"), item("c")});
    // The spies start after the first fill, so its signals are not counted.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // A persistent index follows its row through inserts and removals but turns invalid on a
    // reset, so it shows whether the row was really kept.
    const QPersistentModelIndex c = model.index(2);

    OverlayItem moved = item("c");
    moved.rect = QRectF(1, 2, 3, 4);
    // From a, b, c to a, x, c, d: b goes in one removal, x and d are not neighbours and need two
    // inserts, and c alone has new data. Losing b and gaining x cancel out, so c ends on row 2
    // again.
    model.setItems({item("a"), item("x"), moved, item("d")});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(changed.count(), 1) << "only the moved row";
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(c.row(), 2) << "the kept row is the same row";
    EXPECT_EQ(model.data(c, OverlayPlanModel::WidthRole).toDouble(), 3);
    QStringList order;
    for (int row = 0; row < model.rowCount(); ++row) {
        order.append(model.data(model.index(row), OverlayPlanModel::KeyRole).toString());
    }
    EXPECT_EQ(order, (QStringList{"a", "x", "c", "d"}));

    // Both keys exist already, but a stood before d. Kept rows that change their order are not
    // moved; the model resets instead.
    model.setItems({item("d"), item("a")});
    EXPECT_EQ(reset.count(), 1) << "another order starts over";
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace
} // namespace vesk
