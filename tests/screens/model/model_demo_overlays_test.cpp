// The tutorial light, the button spotlight and the activity badges drawn over the rendered
// model. Every window here renders on the GPU path (see device_model_view_test.cpp).

#include "fake_activity_monitor.h"
#include "platform/motion/reduced_motion.h"
#include "screens/model/button_spotlight_state.h"
#include "screens/model/device_model_view_state.h"
#include "screens/model/midi_activity_state.h"
#include "screens/model/tutorial_wifi_light.h"
#include "support/gl_driver_pin.h"
#include "support/qml_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::QmlFixture;

// The view in a stage of the given size at the window's top-left, with the renderer's pick.
const char* const stagedView = R"(import QtQuick
import Vesk
Item {
    id: root
    property real stageWidth: 400
    property real stageHeight: 600
    readonly property alias view: view
    function pickAt(view3d, x, y) {
        const hit = view3d.pick(x, y);
        return hit.objectHit ? hit.objectHit.position : Qt.vector3d(1e9, 1e9, 1e9);
    }
    // The interface's scale, as under ResponsiveScale.
    property real factor: 1
    Item {
        scale: root.factor
        transformOrigin: Item.TopLeft
        DeviceModelView {
            id: view
            width: root.stageWidth
            height: root.stageHeight
            showcase: false
        }
    }
}
)";

class ModelDemoOverlaysTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ReducedMotion::instance()->setReduced(false);
        QThreadPool::globalInstance()->waitForDone();
    }

    void load(QSizeF stage, const QVariantMap& inputs, double factor = 1)
    {
        root = fixture.load(QString::fromUtf8(stagedView),
                            {{QStringLiteral("stageWidth"), stage.width()},
                             {QStringLiteral("stageHeight"), stage.height()},
                             {QStringLiteral("factor"), factor}});
        ASSERT_NE(root, nullptr);
        view = root->property("view").value<QQuickItem*>();
        ASSERT_NE(view, nullptr);
        for (auto it = inputs.begin(); it != inputs.end(); ++it) {
            view->setProperty(it.key().toUtf8().constData(), it.value());
        }
        state = view->property("viewState").value<DeviceModelViewState*>();
        view3d = fixture.findInWindow(QStringLiteral("modelView3D"));
        ASSERT_NE(view3d, nullptr);
        QSignalSpy loaded(view, SIGNAL(loaded()));
        ASSERT_TRUE(loaded.wait(90000));
        settle();
    }
    // Ends a running flight and lets the overlays follow.
    void settle()
    {
        QCoreApplication::processEvents();
        if (state->flight()->state() == QAbstractAnimation::Running) {
            state->flight()->setCurrentTime(state->flight()->duration());
        }
        fixture.render();
    }
    QPointF mapped(ModelPoint p)
    {
        const ModelPoint s = toScene(p);
        QVector3D point;
        EXPECT_TRUE(QMetaObject::invokeMethod(
            view3d, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, point),
            Q_ARG(QVector3D, QVector3D(float(s.x), float(s.y), float(s.z)))));
        return {point.x(), point.y()};
    }
    QVector3D pickAt(QPointF at)
    {
        QVariant hit;
        EXPECT_TRUE(QMetaObject::invokeMethod(root, "pickAt", Q_RETURN_ARG(QVariant, hit),
                                              Q_ARG(QVariant, QVariant::fromValue(view3d)),
                                              Q_ARG(QVariant, at.x()), Q_ARG(QVariant, at.y())));
        return hit.value<QVector3D>();
    }
    // A control's rectangle in window pixels.
    QRectF controlRect(PanelControl control)
    {
        const QRectF rect = state->controlRect(static_cast<int>(control));
        QQuickItem* area = fixture.findInWindow(QStringLiteral("modelArea"));
        return area->mapRectToScene(rect);
    }
    QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(item->boundingRect()); }
    // The drawn chips of the activity badges under `at`, in window pixels.
    void collectShownChips(QQuickItem* at, std::vector<QRectF>& chips)
    {
        if (!at->isVisible()) {
            return;
        }
        if (at->objectName() == QStringLiteral("badgeChip")) {
            chips.push_back(sceneRect(at));
        }
        for (QQuickItem* child : at->childItems()) {
            collectShownChips(child, chips);
        }
    }
    void nextFrame()
    {
        QSignalSpy swapped(&fixture.window(), &QQuickWindow::frameSwapped);
        fixture.window().update();
        ASSERT_TRUE(swapped.count() > 0 || swapped.wait(3000));
        QCoreApplication::processEvents();
    }

    QmlFixture fixture{QSize(1000, 700), QmlFixture::Rendering::hardware};
    QQuickItem* root = nullptr;
    QQuickItem* view = nullptr;
    QQuickItem* view3d = nullptr;
    DeviceModelViewState* state = nullptr;
};

TEST_F(ModelDemoOverlaysTest, TheLightLiesOnTheRenderedWindowInEachDemo)
{
    load(QSizeF(1000, 700),
         {{QStringLiteral("tutorialDemo"), static_cast<int>(ModelTutorialDemo::bleControl)}});
    auto* light = qobject_cast<TutorialWifiLight*>(
        fixture.findInWindow(QStringLiteral("tutorial-wifi-light")));
    ASSERT_NE(light, nullptr);

    // The square's corners land on the projected window corners, in the renderer's own
    // projection: not mirrored, not shifted.
    const std::pair<QPointF, ModelPoint> corners[] = {
        {{0, 0}, lightWindowA}, {{100, 0}, lightWindowB}, {{0, 100}, lightWindowC}};
    for (const auto& [square, model] : corners) {
        const QPointF drawn = light->mapToItem(view3d, square);
        const QPointF expected = mapped(model);
        EXPECT_NEAR(drawn.x(), expected.x(), 1.0) << square.x() << "," << square.y();
        EXPECT_NEAR(drawn.y(), expected.y(), 1.0) << square.x() << "," << square.y();
    }
    // Its middle is over the status light's part of the model, and drawn in the lesson's blue.
    const QPointF middle = light->mapToItem(view3d, QPointF(50, 50));
    EXPECT_LT((pickAt(middle) - state->sceneCentre(static_cast<int>(PanelControl::wifi))).length(),
              1e-3);
    const QImage frame = fixture.render();
    const QPointF at = light->mapToScene(QPointF(50, 50));
    const QColor lit = test::pixelAt(frame, qRound(at.x()), qRound(at.y()));
    EXPECT_GT(lit.blue(), lit.red() + 80) << lit.name().toStdString();
    fixture.saveShot(QStringLiteral("model-light-bleControl"));

    // Each light demo at three phases.
    for (ModelTutorialDemo demo : {ModelTutorialDemo::discovery, ModelTutorialDemo::usbControl,
                                   ModelTutorialDemo::usbHost, ModelTutorialDemo::usbDevice}) {
        view->setProperty("tutorialDemo", static_cast<int>(demo));
        settle();
        light = qobject_cast<TutorialWifiLight*>(
            fixture.findInWindow(QStringLiteral("tutorial-wifi-light")));
        ASSERT_NE(light, nullptr);
        ASSERT_EQ(light->demo(), static_cast<int>(demo));
        QVariantAnimation& phase = light->lightState()->animation();
        // The steady colours have no phase to step through.
        const bool steady = demo == ModelTutorialDemo::usbControl;
        ASSERT_EQ(phase.state() == QAbstractAnimation::Running, !steady);
        if (steady) {
            fixture.saveShot(QStringLiteral("model-light-usbControl"));
            continue;
        }
        for (double at : {0.1, 0.5, 0.9}) {
            phase.setCurrentTime(int(at * phase.duration()));
            fixture.saveShot(QStringLiteral("model-light-%1-%2")
                                 .arg(modelTutorialDemoName(demo))
                                 .arg(int(at * 100)));
        }
        if (demo == ModelTutorialDemo::usbHost) {
            // Brightest halfway through the pulse, gone again at its end: yellow takes the
            // blue out of the pale window.
            phase.setCurrentTime(500);
            const QImage bright = fixture.render();
            phase.setCurrentTime(1000);
            const QImage dark = fixture.render();
            const QPointF c = light->mapToScene(QPointF(50, 50));
            const QColor b = test::pixelAt(bright, qRound(c.x()), qRound(c.y()));
            const QColor d = test::pixelAt(dark, qRound(c.x()), qRound(c.y()));
            EXPECT_LT(b.blue() + 100, d.blue())
                << b.name().toStdString() << " " << d.name().toStdString();
        }
    }

    // With reduced motion the discovery light stands still in purple.
    ReducedMotion::instance()->setReduced(true);
    view->setProperty("tutorialDemo", static_cast<int>(ModelTutorialDemo::discovery));
    settle();
    light = qobject_cast<TutorialWifiLight*>(
        fixture.findInWindow(QStringLiteral("tutorial-wifi-light")));
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->lightState()->running());
    const QImage still = fixture.render();
    const QPointF c = light->mapToScene(QPointF(50, 50));
    const QColor purple = test::pixelAt(still, qRound(c.x()), qRound(c.y()));
    EXPECT_GT(purple.blue(), purple.green() + 60) << purple.name().toStdString();
    EXPECT_GT(purple.red(), purple.green() + 40) << purple.name().toStdString();
    fixture.saveShot(QStringLiteral("model-light-discovery-reduced"));

    // The demos that frame a port or the button paint no light.
    view->setProperty("tutorialDemo", static_cast<int>(ModelTutorialDemo::funcStart));
    settle();
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("tutorial-wifi-light")), nullptr);
}

TEST_F(ModelDemoOverlaysTest, TheSpotlightDimsAllButTheButtonWhileTheModuleWaits)
{
    // At the smallest interface scale: the layer covers the unscaled window, the hole is mapped.
    load(QSizeF(560, 700),
         {{QStringLiteral("showcase"), true},
          {QStringLiteral("hintControl"), static_cast<int>(PanelControl::func)},
          {QStringLiteral("hintText"), QStringLiteral("When the module flashes green, press "
                                                      "this button once to connect.")}},
         0.9);
    QQuickItem* anchor = fixture.findInWindow(QStringLiteral("ble-button-guide-anchor"));
    ASSERT_NE(anchor, nullptr);
    // At value 0 the anchor is only an empty box on the button.
    EXPECT_EQ(sceneRect(anchor), controlRect(PanelControl::func));
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("ble-button-spotlight")), nullptr);
    const QImage before = fixture.render();

    auto* spotlight = anchor->findChild<ButtonSpotlightState*>();
    ASSERT_NE(spotlight, nullptr);
    view->setProperty("awaitingButtonPress", true);
    QCoreApplication::processEvents();
    QVariantAnimation* fade = spotlight->controller().animation();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->pause();
    fade->setCurrentTime(140);
    auto* scrim =
        qobject_cast<QQuickItem*>(fixture.findInWindow(QStringLiteral("ble-button-spotlight")));
    ASSERT_NE(scrim, nullptr);
    EXPECT_EQ(scrim->size(), QSizeF(fixture.window().size()));
    const QImage half = fixture.render();
    fixture.saveShot(QStringLiteral("model-spotlight-mid-fade"));
    fade->setCurrentTime(280);
    const QImage full = fixture.render();
    fixture.saveShot(QStringLiteral("model-spotlight-full"));

    // The hole is the button grown by 6 as a pill: the button's middle keeps its colour, the
    // window's corner is dimmed by 54 % at full strength and by half of that mid-fade.
    const QRectF func = controlRect(PanelControl::func);
    EXPECT_EQ(scrim->property("hole").toRectF(), func.adjusted(-6, -6, 6, 6));
    const QPoint middle = func.center().toPoint();
    EXPECT_EQ(test::pixelAt(full, middle.x(), middle.y()),
              test::pixelAt(before, middle.x(), middle.y()));
    const int corner = test::pixelAt(before, 5, 5).lightness();
    EXPECT_NEAR(test::pixelAt(full, 5, 5).lightness(), corner * 0.46, 4);
    EXPECT_NEAR(test::pixelAt(half, 5, 5).lightness(), corner * 0.73, 4);

    // Fading out removes the layer at the end.
    view->setProperty("awaitingButtonPress", false);
    QCoreApplication::processEvents();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->setCurrentTime(fade->duration());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(spotlight->layerShown());
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("ble-button-spotlight")), nullptr);
}

// Stages of the connected page: the left quarter of a 1280-wide and of the default 1000-wide
// page body.
const QSizeF roomyStage(320, 636);
const QSizeF defaultStage(250, 636);

TEST_F(ModelDemoOverlaysTest, ActivityBadgesSitBesideTheirJacksAndPollWhileThePanelFaces)
{
    test::FakeActivityMonitor monitor;
    load(roomyStage, {{QStringLiteral("midiMonitor"), QVariant::fromValue<QObject*>(&monitor)}});
    QQuickItem* badges = fixture.findInWindow(QStringLiteral("model-midi-activity"));
    ASSERT_NE(badges, nullptr);
    nextFrame();
    EXPECT_EQ(monitor.starts, 1);

    // Every port in and out; CV outputs 1 to 8 at Note, CC, Velocity, Bend, Gate, Pressure,
    // Poly AT and Clock (output 8's field makes the monitor's int negative).
    monitor.setMidiActivity(0x3F);
    monitor.setCvActivity(0xD7654321u);
    settle();
    fixture.saveShot(QStringLiteral("model-activity-overview"));

    const auto coversAny = [](const QRectF& badge, const std::vector<QRectF>& jacks) {
        return std::any_of(jacks.begin(), jacks.end(),
                           [&](const QRectF& jack) { return badge.intersects(jack); });
    };
    const auto cvJacks = [this] {
        std::vector<QRectF> jacks;
        for (int jack = 0; jack < 8; ++jack) {
            jacks.push_back(controlRect(*cvPortControl(jack)));
        }
        return jacks;
    };
    const auto midiJacks = [this] {
        return std::vector<QRectF>{controlRect(PanelControl::usb),
                                   controlRect(PanelControl::midiIn),
                                   controlRect(PanelControl::midiOut)};
    };
    const std::pair<const char*, PanelControl> ports[] = {
        {"midi-badge-usb-port", PanelControl::usb},
        {"midi-badge-trs-port", PanelControl::midiIn},
        {"midi-badge-trs-out", PanelControl::midiOut}};
    const auto checkPorts = [&] {
        for (const auto& [key, jack] : ports) {
            SCOPED_TRACE(key);
            QQuickItem* badge = fixture.findInWindow(QLatin1String(key));
            ASSERT_NE(badge, nullptr);
            const QRectF drawn = sceneRect(badge);
            // Left of the jack, away from the CV column.
            EXPECT_LE(drawn.right(), controlRect(jack).left());
            EXPECT_FALSE(coversAny(drawn, cvJacks()));
        }
    };
    checkPorts();
    // In-arrows point at the jack, out-arrows away; TRS shows its input at MIDI In only.
    for (const char* key : {"midi-activity-usb-in", "midi-activity-usb-out", "midi-activity-trs-in",
                            "midi-activity-trs-out", "midi-activity-ble-in"}) {
        EXPECT_NE(fixture.findInWindow(QLatin1String(key)), nullptr) << key;
    }
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("midi-activity-ble-out")), nullptr);
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("midi-activity-usb-in"))->property("name"),
              QStringLiteral("arrow_forward"));
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("midi-activity-usb-out"))->property("name"),
              QStringLiteral("arrow_back"));

    const char* labels[] = {"Note", "CC",       "Velocity", "Bend",
                            "Gate", "Pressure", "Poly AT",  "Clock"};
    for (int jack = 0; jack < 8; ++jack) {
        SCOPED_TRACE(jack + 1);
        QQuickItem* badge =
            fixture.findInWindow(QStringLiteral("cv-activity-badge-%1").arg(jack + 1));
        ASSERT_NE(badge, nullptr);
        const QRectF drawn = sceneRect(badge);
        EXPECT_GE(drawn.left(), cvJacks()[jack].right());
        EXPECT_FALSE(coversAny(drawn, midiJacks()));
        QQuickItem* label = fixture.findInWindow(
            QStringLiteral("cv-activity-%1-%2").arg(jack + 1).arg(QLatin1String(labels[jack])));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
    }

    // In the default window's narrower stage the port badges still stay clear of the CV
    // column. The CV jacks keep under 72 pixels on their right there, so their labels go left,
    // over the MIDI column: each on its chip, none over another, every one still shown.
    root->setProperty("stageWidth", defaultStage.width());
    settle();
    fixture.saveShot(QStringLiteral("model-activity-overview-default"));
    checkPorts();
    std::vector<QRectF> chips;
    QQuickItem* shownBadges = fixture.findInWindow(QStringLiteral("model-midi-activity"));
    ASSERT_NE(shownBadges, nullptr);
    collectShownChips(shownBadges, chips);
    EXPECT_EQ(chips.size(), 8u + 4u) << "eight labels and four port badges";
    for (std::size_t a = 0; a < chips.size(); ++a) {
        for (std::size_t b = a + 1; b < chips.size(); ++b) {
            EXPECT_FALSE(chips[a].intersects(chips[b])) << a << " over " << b;
        }
    }
    for (int jack = 0; jack < 8; ++jack) {
        QQuickItem* label = fixture.findInWindow(
            QStringLiteral("cv-activity-%1-%2").arg(jack + 1).arg(QLatin1String(labels[jack])));
        ASSERT_NE(label, nullptr) << jack + 1;
        EXPECT_TRUE(label->isVisible()) << jack + 1;
    }
    root->setProperty("stageWidth", roomyStage.width());
    settle();

    // Zoomed on the jacks, the badges follow.
    state->focusOutput(2);
    settle();
    ASSERT_GT(state->pose()->zoom, closeUpZoom);
    fixture.saveShot(QStringLiteral("model-activity-jacks"));
    QQuickItem* third = fixture.findInWindow(QStringLiteral("cv-activity-badge-3"));
    ASSERT_NE(third, nullptr);
    EXPECT_GE(sceneRect(third).left(), controlRect(PanelControl::port3).right());

    // Turned away, nothing polls; turned back, polling starts after one frame.
    state->setReducedMotion(true); // poses at once
    DevicePose behind = *state->pose();
    behind.azimuth = 1.6;
    state->flyTo(behind, std::nullopt);
    settle();
    EXPECT_EQ(monitor.stops, 1);
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("model-midi-activity")), nullptr);
    state->flyTo(state->frameOverview(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.starts, 1);
    nextFrame();
    EXPECT_EQ(monitor.starts, 2);

    // A page over the view stops it too.
    view->setProperty("covered", true);
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.stops, 2);
    view->setProperty("covered", false);
    nextFrame();
    EXPECT_EQ(monitor.starts, 3);

    // Showcase shows no badges, even with a hinted control.
    view->setProperty("hintControl", static_cast<int>(PanelControl::func));
    view->setProperty("showcase", true);
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("model-midi-activity")), nullptr);
    EXPECT_EQ(monitor.stops, 3);
    EXPECT_FALSE(monitor.running);
}

} // namespace
} // namespace vesk
