// The control tutorial on the connection page over the simulated module, with a fake 3D module
// view in the page's slot: the walk through all lessons, the layers, the spotlight following
// its anchor, and the tracker on a scrolling list.

#include "connection/view_models/connection_fixture.h"
#include "platform/motion/reduced_motion.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/services/platform_services.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/tutorial_spotlight_tracker.h"
#include "support/qml_fixture.h"
#include "ui/spotlight_scrim.h"

#include <QQmlComponent>
#include <QQmlExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

using L = ControlLesson;

// The fake lies beside this test in the source tree, which ctest names.
QString fakeViewPath()
{
    // With the variable unset the path begins at "/tests", the component does not load, and open()
    // stops at its isReady() check with the error text.
    return qEnvironmentVariable("VESK_SOURCE_DIR") +
           QStringLiteral("/tests/screens/connection/tutorial/FakeDeviceModelView.qml");
}

// Consecutive equal entries folded into one.
QVariantList folded(const QVariantList& values)
{
    // Each value is compared with the last one kept, not with all before it, so a value that comes
    // back later stays: -1, -1, 0, 0, -1 gives -1, 0, -1.
    QVariantList out;
    for (const QVariant& v : values) {
        if (out.isEmpty() || out.last() != v) {
            out.push_back(v);
        }
    }
    return out;
}

// The hole around `r`: grown by 3, within the layer.
QRectF ringed(const QRectF& r, const QSizeF& layer)
{
    // A null `r`, which rectOf() returns for an anchor that is not shown, becomes a 3 by 3 square
    // in the layer's corner. A missing anchor therefore cannot match an empty hole.
    return r.adjusted(-3, -3, 3, 3).intersected(QRectF(QPointF(), layer));
}

// Compares the four edges rather than position and size, each within half a pixel, because layout
// and mapping can give fractions. `what` tells apart the several calls made within one lesson.
void expectNear(const QRectF& a, const QRectF& b, const char* what)
{
    EXPECT_NEAR(a.left(), b.left(), 0.5) << what;
    EXPECT_NEAR(a.top(), b.top(), 0.5) << what;
    EXPECT_NEAR(a.right(), b.right(), 0.5) << what;
    EXPECT_NEAR(a.bottom(), b.bottom(), 0.5) << what;
}

// Loads the real ConnectionPage.qml in a window and drives it with mouse and key events, while the
// module behind it runs on the simulated clock. Tests call open() first, then connect(), whose
// settled connection brings up the intro.
class ControlTutorialPageTest : public vesk::test::ConnectionTest {
protected:
    void SetUp() override
    {
        // Both settings are process-wide and are made before open() builds the page, so the page
        // starts with short-circuited motion and with this test's own store.
        ReducedMotion::instance()->setReduced(true);
        PlatformServices::setPreferenceStore(store);
    }
    void TearDown() override
    {
        // The page goes first, while its store is still installed. After that the process-wide
        // settings are put back for the tests that follow.
        fixture.reset();
        PlatformServices::setPreferenceStore(nullptr);
        ReducedMotion::instance()->setReduced(false);
    }
    // An assertion that fails in here leaves only this method, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE. Without that a test would go on and dereference a page that was not
    // loaded.
    void open(QSize size = QSize(1000, 700))
    {
        fixture = std::make_unique<QmlFixture>(size);
        // The component needs the fixture's engine, so the fixture is made first. The engine is
        // also its parent and deletes it, which keeps it alive as long as the page that
        // instantiates it.
        auto* fake = new QQmlComponent(&fixture->engine(), QUrl::fromLocalFile(fakeViewPath()),
                                       &fixture->engine());
        ASSERT_TRUE(fake->isReady()) << fake->errorString().toStdString();
        fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())},
                       {QStringLiteral("modelViewComponent"), QVariant::fromValue(fake)}});
        ASSERT_NE(fixture->root(), nullptr);
        // Finding the fake by name shows that the page really created the component in its slot.
        ASSERT_NE(view(), nullptr);
        // Startup is awaited in real time, up to five seconds. settle() then moves the simulated
        // clock for what startup left pending.
        ASSERT_TRUE(QTest::qWaitFor([this] { return page().startupDone(); }, 5000));
        settle();
    }
    ConnectionPageState& page()
    {
        // Nothing is checked here, so this may be called only once open() has found a root item.
        return *fixture->root()->property("pageState").value<ConnectionPageState*>();
    }
    QQuickItem* item(const QString& name) { return fixture->findInWindow(name); }
    QQuickItem* view() { return item(QStringLiteral("fakeDeviceModelView")); }
    QQuickItem* spotlight() { return item(QStringLiteral("control-tutorial-spotlight")); }
    QQuickItem* dialogLayer() { return item(QStringLiteral("control-tutorial-dialog-layer")); }
    // The shown item of that name inside a layer.
    QQuickItem* shownIn(QQuickItem* layer, const QString& name)
    {
        // Uses the tracker's own search, so the test and the spotlight agree on which item counts
        // when several carry one name: a hidden one is passed over.
        return TutorialSpotlightTracker::findShown(layer, name);
    }
    // The prompt on screen: the dialog's or the spotlight card.
    QQuickItem* prompt()
    {
        // The dialog is asked first, then the card. Both carry the same button names and a
        // "mainLabel" property, so the walk can press "tutorialNext" without knowing which of them
        // is up. With neither shown the result is null.
        if (QQuickItem* dialog =
                shownIn(dialogLayer(), QStringLiteral("control-tutorial-dialog"))) {
            return dialog;
        }
        return shownIn(spotlight(), QStringLiteral("control-tutorial-popup"));
    }
    QString mainLabel()
    {
        QQuickItem* p = prompt();
        // The placeholder makes a label comparison fail with a readable text where a null prompt
        // would crash the test.
        return p ? p->property("mainLabel").toString() : QStringLiteral("<no prompt>");
    }
    QRectF hole() { return spotlight()->property("hole").toRectF(); }
    QRectF rectOf(const QString& name)
    {
        QQuickItem* at = TutorialSpotlightTracker::findShown(fixture->root(), name);
        // Mapped into the spotlight's coordinates, the same as those of hole(), so the two can be
        // compared directly. An item that is not shown gives a null rectangle.
        return at ? at->mapRectToItem(spotlight(), QRectF(0, 0, at->width(), at->height()))
                  : QRectF();
    }
    void frames()
    {
        // The tracker reads positions when a frame is drawn, and the bindings and queued calls
        // that follow may need another frame. One pass could leave the card or hole a step behind.
        for (int i = 0; i < 4; ++i) {
            fixture->render();
            QCoreApplication::processEvents();
        }
    }
    void settle()
    {
        // Events are handled after every small step, so that a timer started by one handler still
        // gets time in the later rounds. The frames come last, when the layout has stopped
        // changing.
        for (int i = 0; i < 10; ++i) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
        frames();
    }
    void clickAt(QQuickItem* target)
    {
        // A failure here ends the click but not the calling test. In the walk the lesson then
        // stays where it is, and the "stuck" assertion stops the loop.
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        // The press goes to the window at the item's centre, not to the item itself. Whatever lies
        // on top receives it, so a scrim that failed to let presses through its hole would show up
        // here.
        QTest::mouseClick(
            &fixture->window(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        settle();
    }
    void clickPrompt(const QString& button) { clickAt(shownIn(prompt(), button)); }
    void tap(PanelControl control)
    {
        // The fake is a QML item without a C++ type here, so its method is called by name and the
        // control travels as its enum number.
        QMetaObject::invokeMethod(view(), "tap", Q_ARG(int, static_cast<int>(control)));
        settle();
    }
    // Connects the demo module and lets the stage move end, which offers the tutorial.
    void connect()
    {
        connectDemo();
        settle();
    }

    // Every test gets a new, empty store, so the tutorial counts as not yet seen and connect()
    // leads to the offer.
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::unique_ptr<QmlFixture> fixture;
};

// Goes through the two dialog lessons by hand, then loops over the lessons that have an anchor,
// doing in each what a user would do. The fake view's records are checked at the end.
TEST_F(ControlTutorialPageTest, WalksThroughEveryLesson)
{
    ASSERT_NO_FATAL_FAILURE(open());
    connect();
    ASSERT_EQ(page().lesson(), L::intro) << "offered after the stage move";

    // The intro: centred over the barrier, the page behind it inert, no "Back".
    ASSERT_TRUE(dialogLayer()->isVisible());
    EXPECT_FALSE(spotlight()->isVisible());
    EXPECT_FALSE(item(QStringLiteral("connectionFrame"))->isEnabled());
    EXPECT_EQ(shownIn(prompt(), QStringLiteral("tutorialBack")), nullptr);
    EXPECT_NE(shownIn(prompt(), QStringLiteral("tutorialSkip")), nullptr);
    EXPECT_EQ(mainLabel(), QStringLiteral("Start"));
    QQuickItem* mark = shownIn(prompt(), QStringLiteral("control-tutorial-logo"));
    ASSERT_NE(mark, nullptr);
    // The mark is the text inside the logo, and the fixed size and the accessible name belong to
    // its parent.
    QQuickItem* logo = mark->parentItem();
    EXPECT_EQ(logo->width(), 66);
    EXPECT_EQ(logo->height(), 28);
    // Accessible.name is an attached property, which property() cannot read by that name, so it is
    // evaluated as a QML expression in the logo's own context.
    EXPECT_EQ(QQmlExpression(qmlContext(logo), logo, QStringLiteral("Accessible.name"))
                  .evaluate()
                  .toString(),
              QStringLiteral("Vesk"));
    EXPECT_EQ(mark->property("text").toString(), QStringLiteral("VESK"));
    clickPrompt(QStringLiteral("tutorialNext"));

    ASSERT_EQ(page().lesson(), L::overview);
    EXPECT_NE(shownIn(prompt(), QStringLiteral("tutorialBack")), nullptr);
    EXPECT_EQ(mainLabel(), QStringLiteral("Next"));
    EXPECT_EQ(shownIn(prompt(), QStringLiteral("control-tutorial-logo")), nullptr);
    // Keywords in medium italic Jost, the rest light.
    QQuickItem* message = shownIn(prompt(), QStringLiteral("tutorialPromptMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("textFormat").toInt(), int(Qt::RichText));
    // Only the tail of the opening tag is matched, so the check covers the italic style and the
    // exact extent of the keyword but not the font family before it.
    EXPECT_TRUE(message->property("text").toString().contains(
        QStringLiteral("font-style:italic;\">Ableton Link</span>")));
    EXPECT_EQ(message->property("font").value<QFont>().weight(), QFont::Light);
    clickPrompt(QStringLiteral("tutorialNext"));

    // Ends when the tutorial does. The assertion at the bottom catches a lesson that stays. The
    // guard of 40 rounds, well above the eighteen lessons, catches one that runs in a circle, and
    // the check after the loop then fails.
    for (int guard = 0; page().lesson() && guard < 40; ++guard) {
        // A copy, since the steps below change the page's current lesson and the last assertion
        // compares against the one this round began with.
        const L lesson = *page().lesson();
        SCOPED_TRACE(toString(lesson).toStdString());
        ASSERT_FALSE(dialogLayer()->isVisible());
        ASSERT_TRUE(spotlight()->isVisible());
        EXPECT_TRUE(item(QStringLiteral("connectionFrame"))->isEnabled());
        // Taken before the lesson's action. The sync and presets cases ask the page again
        // afterwards, because their action moves the anchor.
        const QString anchorItem = page().tutorialAnchorItem();
        expectNear(hole(), ringed(rectOf(anchorItem), spotlight()->size()),
                   "the hole rings the anchor");
        switch (lesson) {
        case L::usbHost:
            tap(PanelControl::usb); // ignored during a demo
            EXPECT_EQ(page().lesson(), L::usbHost);
            clickPrompt(QStringLiteral("tutorialNext"));
            break;
        case L::funcStart:
        case L::funcStop:
            // Func on the model is the way on; Next is there too.
            tap(PanelControl::func);
            break;
        case L::panel:
            EXPECT_EQ(mainLabel(), QStringLiteral("Next"));
            // This tap is the lesson's action. It turns "Next" into "Continue" but does not leave
            // the lesson; the button does that.
            tap(PanelControl::midiIn);
            EXPECT_EQ(mainLabel(), QStringLiteral("Continue"));
            clickPrompt(QStringLiteral("tutorialNext"));
            break;
        case L::sync:
            // The menu is still closed, so the spotlight rings the whole model. It moves to the
            // menu once that opens.
            EXPECT_EQ(anchorItem, QStringLiteral("modelStage"));
            // The menu's button, through the scrim.
            clickAt(item(QStringLiteral("clock-menu")));
            ASSERT_TRUE(page().clockMenu()->isOpen());
            EXPECT_EQ(mainLabel(), QStringLiteral("Continue"));
            EXPECT_EQ(page().tutorialAnchorItem(), QStringLiteral("syncMenu"));
            expectNear(hole(), ringed(rectOf(QStringLiteral("syncMenu")), spotlight()->size()),
                       "on the menu");
            // A press on the card counts as inside the menu.
            clickPrompt(QStringLiteral("tutorialNext"));
            EXPECT_TRUE(page().clockMenu()->isOpen());
            break;
        case L::syncSource:
            EXPECT_TRUE(page().clockMenu()->isOpen());
            EXPECT_EQ(anchorItem, QStringLiteral("syncMenu"));
            // The menu is still open from the sync lesson. Leaving this lesson closes it, and the
            // next one selects the CV section.
            clickPrompt(QStringLiteral("tutorialNext"));
            EXPECT_FALSE(page().clockMenu()->isOpen());
            EXPECT_EQ(page().selectedSection(), SettingsSection::cv);
            break;
        case L::presets:
            EXPECT_EQ(anchorItem, QStringLiteral("settings-presets"));
            // Pressing the ringed button opens the Presets section, which is the lesson's action:
            // the label changes and the hole moves from the button to the panel's content.
            clickAt(item(QStringLiteral("settings-presets")));
            EXPECT_EQ(page().selectedSection(), SettingsSection::presets);
            EXPECT_EQ(page().tutorialAnchorItem(), QStringLiteral("page-scroll"));
            expectNear(hole(), ringed(rectOf(QStringLiteral("page-scroll")), spotlight()->size()),
                       "moved");
            EXPECT_EQ(mainLabel(), QStringLiteral("Continue"));
            clickPrompt(QStringLiteral("tutorialNext"));
            break;
        case L::save:
            EXPECT_EQ(anchorItem, QStringLiteral("save-as-preset"));
            clickPrompt(QStringLiteral("tutorialNext"));
            break;
        case L::apps:
            EXPECT_EQ(page().selectedSection(), SettingsSection::apps);
            // The last lesson says "Finish", and pressing it leaves no lesson, which ends the
            // loop.
            EXPECT_EQ(mainLabel(), QStringLiteral("Finish"));
            clickPrompt(QStringLiteral("tutorialNext"));
            break;
        // These lessons are passed with the button alone, so nothing has been done and the label
        // is still "Next".
        default:
            EXPECT_EQ(mainLabel(), QStringLiteral("Next"));
            clickPrompt(QStringLiteral("tutorialNext"));
            break;
        }
        ASSERT_NE(page().lesson(), lesson) << "stuck";
    }
    EXPECT_EQ(page().lesson(), std::nullopt);
    EXPECT_FALSE(spotlight()->isVisible());
    EXPECT_FALSE(dialogLayer()->isVisible());

    // The view was given each demo and control pair in order, and none at the end.
    const QVariantList demos = view()->property("demos").toList();
    // -1 stands for no demo. The eight demos follow each other without a gap, one per lesson, and
    // folding removes repeats when the same value was set again.
    EXPECT_EQ(folded(demos), (QVariantList{-1, 0, 1, 2, 3, 4, 5, 6, 7, -1}));
    QVariantList pairs;
    // Each record is a list of control numbers, turned into names so that a failure can be read.
    // An empty list becomes "", as before the panel lesson, during syncSource and after cvManual.
    for (const QVariant& pair : view()->property("controlPairs").toList()) {
        QStringList names;
        for (const QVariant& control : pair.toList()) {
            names << QString::fromLatin1(panelControlName(PanelControl(control.toInt())));
        }
        pairs << names.join(QLatin1Char('+'));
    }
    EXPECT_EQ(folded(pairs), (QVariantList{"", "midiIn+midiOut", "syncIn+syncOut", "",
                                           "port1+port2", "port1", ""}));
}

TEST_F(ControlTutorialPageTest, TheSpotlightFollowsResizesAndEscapeEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(open());
    connect();
    ASSERT_EQ(page().lesson(), L::intro);
    // Jumps straight to a lesson whose anchor is a single button, which the new layout will move.
    page().goToLesson(L::save);
    settle();
    QQuickItem* scrim = item(QStringLiteral("control-tutorial-scrim"));
    ASSERT_NE(scrim, nullptr);
    const QRectF wide = hole();
    expectNear(wide, ringed(rectOf(QStringLiteral("save-as-preset")), spotlight()->size()),
               "before");
    // Compared exactly, as the scrim has to cut out the same rectangle that the spotlight reports.
    EXPECT_EQ(scrim->property("hole").toRectF(), wide);

    // The smallest window: the panel goes below the module, the button with it.
    fixture->window().resize(800, 560);
    // The root item is given the new size as well, so the page's layout does not depend on the
    // item following the window.
    fixture->root()->setSize(QSizeF(800, 560));
    settle();
    // Shows that the button really moved. Without this the next comparison could pass on a layout
    // that had stayed the same.
    EXPECT_NE(hole(), wide);
    expectNear(hole(), ringed(rectOf(QStringLiteral("save-as-preset")), spotlight()->size()),
               "after");
    // The card keeps clear of the hole.
    QQuickItem* card = shownIn(spotlight(), QStringLiteral("control-tutorial-popup"));
    ASSERT_NE(card, nullptr);
    const QRectF cardRect =
        card->mapRectToItem(spotlight(), QRectF(0, 0, card->width(), card->height()));
    EXPECT_FALSE(cardRect.intersects(hole()));

    // Escape, on the page's back handler (the page took the keyboard back from the intro's
    // dialog), ends the tutorial.
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(page().lesson(), std::nullopt);
}

// Runs the tracker alone in a small scene with round numbers, so that the expected rectangles can
// be worked out by hand.
TEST(TutorialSpotlightTracker, FollowsItsItemThroughAScrollEachFrame)
{
    QmlFixture f(QSize(400, 300));
    f.load(QStringLiteral(R"(import QtQuick
import Vesk
Item {
    id: root
    Flickable {
        objectName: "list"
        x: 20; y: 30; width: 200; height: 200
        contentHeight: 1000
        Rectangle { objectName: "hidden-twin"; visible: false; y: 10; width: 10; height: 10 }
        Rectangle { objectName: "target"; y: 100; width: 80; height: 40 }
    }
    Item {
        id: layer
        objectName: "layer"
        anchors.fill: parent
        TutorialSpotlightTracker {
            objectName: "tracker"
            layer: layer
            searchRoot: root
            anchorName: "target"
            active: true
        }
    }
}
)"));
    auto* tracker = f.root()->findChild<TutorialSpotlightTracker*>(QStringLiteral("tracker"));
    ASSERT_NE(tracker, nullptr);
    f.render();
    // The list stands at (20, 30) and the target at y 100 within it, which gives (20, 130) in the
    // layer. The hole adds 3 on each side.
    EXPECT_EQ(tracker->target(), QRectF(20, 130, 80, 40));
    EXPECT_EQ(tracker->hole(), QRectF(17, 127, 86, 46));

    // Scrolled by 120: the item is now above the list's top, and nobody says so but the frame.
    QSignalSpy moved(tracker, &TutorialSpotlightTracker::targetChanged);
    f.find(QStringLiteral("list"))->setProperty("contentY", 120);
    f.render();
    // 30 + 100 - 120 gives y 10. The list begins at 30, so the target is reported where it lies
    // and is not cut to the list's view.
    EXPECT_EQ(tracker->target(), QRectF(20, 10, 80, 40));
    EXPECT_EQ(moved.count(), 1);
    f.render();
    EXPECT_EQ(moved.count(), 1) << "no change, no signal";

    // Near the layer's edge the hole stays inside it.
    f.find(QStringLiteral("list"))->setProperty("contentY", 135);
    f.render();
    // 30 + 100 - 135 puts the target at y -5 to 35. Grown by 3 it would span -8 to 38, and the
    // layer's top edge leaves 0 to 38.
    EXPECT_EQ(tracker->hole(), QRectF(17, 0, 86, 38));

    // Inactive: no target.
    tracker->setActive(false);
    // Deactivating clears the target at once, with no frame in between.
    EXPECT_TRUE(tracker->target().isNull());
    tracker->setAnchorName(QStringLiteral("hidden-twin"));
    tracker->setActive(true);
    EXPECT_TRUE(tracker->target().isNull()) << "only shown items count";
}

// Controls are followed through items named "model-marker-" and the control's name. No anchor name
// is set, so only the rectangles to keep clear are at work.
TEST(TutorialSpotlightTracker, FollowsTheShownMarkersOfItsControls)
{
    QmlFixture f(QSize(400, 300));
    f.load(QStringLiteral(R"(import QtQuick
import Vesk
Item {
    id: root
    Item {
        x: 10; y: 20
        Rectangle { objectName: "model-marker-port1"; x: 5; y: 50; width: 30; height: 30 }
        Rectangle { objectName: "model-marker-port2"; visible: false; y: 90; width: 30; height: 30 }
    }
    Item {
        id: layer
        anchors.fill: parent
        TutorialSpotlightTracker {
            objectName: "tracker"
            layer: layer
            searchRoot: root
            active: true
        }
    }
}
)"));
    auto* tracker = f.root()->findChild<TutorialSpotlightTracker*>(QStringLiteral("tracker"));
    ASSERT_NE(tracker, nullptr);
    // Unpacks the variant list so that number, order and positions are compared in one go.
    const auto rects = [tracker] {
        std::vector<QRectF> out;
        for (const QVariant& rect : tracker->keepClear()) {
            out.push_back(rect.toRectF());
        }
        return out;
    };
    tracker->setKeepClearControls(
        {static_cast<int>(PanelControl::port1), static_cast<int>(PanelControl::port2)});
    f.render();
    // 10 + 5 and 20 + 50 give (15, 70). The size stays 30 by 30, as a marker is not grown the way
    // the hole is.
    EXPECT_EQ(rects(), std::vector<QRectF>{QRectF(15, 70, 30, 30)}) << "only shown markers";

    // A marker that appears (the camera zoomed in) is found on the next frame; one that moves
    // is followed.
    QSignalSpy changed(tracker, &TutorialSpotlightTracker::keepClearChanged);
    f.find(QStringLiteral("model-marker-port2"))->setVisible(true);
    f.find(QStringLiteral("model-marker-port1"))->setY(40);
    f.render();
    EXPECT_EQ(rects(), (std::vector<QRectF>{QRectF(15, 60, 30, 30), QRectF(10, 110, 30, 30)}));
    // One marker appeared and another moved within the same frame, and the list is announced once
    // for both.
    EXPECT_EQ(changed.count(), 1);

    tracker->setActive(false);
    EXPECT_TRUE(rects().empty());
}

} // namespace
