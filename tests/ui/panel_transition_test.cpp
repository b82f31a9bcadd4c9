/*
 * Checks how a panel enters and leaves through PanelTransition, and how ModalPanelTransition and
 * OverlayStyle treat what lies behind it. The fixture loads one scene whose show property supplies
 * or removes the child, then hands out the transition's state object. Tests toggle show, move the
 * animation to an exact time instead of waiting, and compare the state's linear value with the
 * eased opacity or height. Reduced motion is shared by the whole process, so it is switched back
 * after each fixture test.
 */
#include "platform/motion/reduced_motion.h"
#include "support/qml_fixture.h"
#include "ui/overlay_style.h"
#include "ui/panel_transition_state.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

// A panel with a tap counter; `show` gives the transition its child.
const char* scene = R"(import QtQuick
import Vesk
Item {
    property bool show: %1
    property int taps: 0
    property bool fold: false
    Component {
        id: panel
        Rectangle {
            objectName: "panel"
            implicitWidth: 200; implicitHeight: 100
            MouseArea { anchors.fill: parent; onClicked: taps++ }
        }
    }
    PanelTransition { objectName: "transition"; width: 200; height: fold ? implicitHeight : 100
                      resize: fold; child: show ? panel : null }
})";

// Holds the loaded scene for one test. load must come first, since the other helpers look things
// up in that scene.
class PanelTransitionTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so reduced motion cannot leak into the next
    // test.
    void TearDown() override { ReducedMotion::instance()->setReduced(false); }

    // Fills the scene's %1 with the starting value of show. Returns null when loading fails, so
    // callers assert on the result before using it. The state belongs to the loaded scene and must
    // not be deleted here.
    PanelTransitionState* load(bool shown)
    {
        if (!f.load(QString::fromLatin1(scene).arg(shown ? "true" : "false"))) {
            return nullptr;
        }
        return f.find(QStringLiteral("transition"))
            ->property("transitionState")
            .value<PanelTransitionState*>();
    }
    void setShown(bool shown) { f.root()->setProperty("show", shown); }
    // Unloaded items are deleted later; let that happen before looking.
    QQuickItem* panel() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return f.find(QStringLiteral("panel"));
    }
    QQuickItem* content() const { return f.find(QStringLiteral("panelTransitionContent")); }
    int taps() const { return f.root()->property("taps").toInt(); }
    void tapPanel()
    {
        // The middle of the 200 × 100 panel, in window coordinates, as the transition sits at the
        // window's origin.
        QTest::mouseClick(&f.window(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    }
    // Moves the running animation to `ms` after its start and holds it there.
    static void holdAt(PanelTransitionState* s, int ms)
    {
        // Pausing first keeps real time from moving the value between the checks. An animation
        // must already be running.
        s->controller().animation()->pause();
        s->controller().animation()->setCurrentTime(ms);
    }
    static void finish(PanelTransitionState* s)
    {
        auto* a = s->controller().animation();
        // Reaching the full duration makes Qt stop the animation and report it finished, in the
        // paused state as well. This holds for hiding too, where time runs forward while the value
        // falls.
        a->setCurrentTime(a->duration());
    }

    QmlFixture f;
};

} // namespace

TEST_F(PanelTransitionTest, CreatedWithAChildIsShownAtOnce)
{
    auto* s = load(true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value(), 1);
    // A child present from the start skips the fade: the value is 1 with no animation to wait for.
    EXPECT_FALSE(s->controller().isAnimating());
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(content()->opacity(), 1);
    f.render();
    tapPanel();
    EXPECT_EQ(taps(), 1);
}

TEST_F(PanelTransitionTest, RemovedChildFadesOutIgnoringTapsThenGoes)
{
    auto* s = load(true);
    ASSERT_NE(s, nullptr);
    f.render();
    setShown(false);
    ASSERT_NE(panel(), nullptr) << "the outgoing panel stays while it fades";
    EXPECT_TRUE(s->controller().isAnimating());
    EXPECT_EQ(s->controller().animation()->duration(), 240);
    holdAt(s, 120);
    EXPECT_DOUBLE_EQ(s->value(), 0.5);
    // Halfway through 240 ms the value is 0.5, and 0.5 cubed is 0.125.
    EXPECT_NEAR(content()->opacity(), 0.125, 1e-6) << "in-cubic on the way out";
    // The content is disabled as soon as it starts to leave, so the tap at its middle must not
    // raise the counter.
    EXPECT_FALSE(content()->isEnabled());
    tapPanel();
    EXPECT_EQ(taps(), 0);

    finish(s);
    EXPECT_EQ(s->value(), 0);
    // The state drops its content only at the end of the fade, and the panel item is destroyed
    // with it.
    EXPECT_EQ(s->content(), nullptr);
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(PanelTransitionTest, ShowingFadesInWithOutCubic)
{
    auto* s = load(false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(panel(), nullptr);
    setShown(true);
    ASSERT_NE(panel(), nullptr);
    holdAt(s, 120);
    // Out-cubic at 0.5 is 1 − 0.5³ = 0.875. Unlike the outgoing panel, an incoming one takes input
    // during the fade.
    EXPECT_NEAR(content()->opacity(), 0.875, 1e-6);
    EXPECT_TRUE(content()->isEnabled());
}

TEST_F(PanelTransitionTest, RemovedBeforeAnyProgressRetainsNothing)
{
    auto* s = load(false);
    ASSERT_NE(s, nullptr);
    setShown(true);
    // With the value still 0 there is nothing visible to fade, so removal drops the content at
    // once instead of keeping it for an animation.
    EXPECT_EQ(s->value(), 0);
    setShown(false);
    EXPECT_EQ(s->content(), nullptr);
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(PanelTransitionTest, NewChildWhileHidingPlaysForwardFromWhereItStood)
{
    auto* s = load(true);
    ASSERT_NE(s, nullptr);
    setShown(false);
    holdAt(s, 60);
    const qreal stood = s->value();
    // 60 of 240 ms have passed, so a quarter of the way is gone and 0.75 remains.
    EXPECT_DOUBLE_EQ(stood, 0.75);
    setShown(true);
    // holdAt left the old run paused, so an animating controller here means that a new run has
    // started.
    EXPECT_TRUE(s->controller().isAnimating());
    EXPECT_EQ(s->controller().direction(), AnimationValue::Direction::forward);
    // The duration shrinks with the distance left: (1 − 0.75) × 240 = 60 ms, which keeps the speed
    // the same.
    EXPECT_EQ(s->controller().animation()->duration(), 60) << "only the remaining quarter";
    EXPECT_DOUBLE_EQ(s->value(), stood);
    EXPECT_TRUE(content()->isEnabled());
    finish(s);
    EXPECT_EQ(s->value(), 1);
    EXPECT_NE(panel(), nullptr);
}

TEST_F(PanelTransitionTest, ReducedMotionSwitchesInstantly)
{
    ReducedMotion::instance()->setReduced(true);
    EXPECT_EQ(OverlayStyle::panelTransitionDuration(), 0);
    auto* s = load(false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->duration(), 0);
    setShown(true);
    EXPECT_EQ(s->value(), 1);
    // With a duration of 0 the end value is set within the property change itself, so no finish
    // call is needed.
    EXPECT_FALSE(s->controller().isAnimating());
    ASSERT_NE(panel(), nullptr);
    setShown(false);
    EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(panel(), nullptr);

    ReducedMotion::instance()->setReduced(false);
    // The existing state picks up the change without a reload.
    EXPECT_EQ(s->duration(), 240);
}

TEST_F(PanelTransitionTest, FoldModeFollowsTheHeight)
{
    auto* s = load(true);
    ASSERT_NE(s, nullptr);
    f.root()->setProperty("fold", true);
    auto* transition = f.find(QStringLiteral("transition"));
    EXPECT_EQ(transition->height(), 100);
    setShown(false);
    holdAt(s, 120);
    // Folding eases the height instead of the opacity: 0.125 × 100 = 12.5. The content stays
    // opaque and is clipped to the shrinking area.
    EXPECT_NEAR(transition->height(), 12.5, 1e-6);
    EXPECT_EQ(content()->opacity(), 1);
    EXPECT_TRUE(transition->clip());
}

TEST(ModalPanelTransition, NoneIsHiddenAndAChildSitsOnAFixedBarrier)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
Item {
    property bool show: false
    property int pageTaps: 0
    MouseArea { anchors.fill: parent; onClicked: pageTaps++ }
    ModalPanelTransition {
        anchors.fill: parent
        duration: 0
        child: show ? dialog : null
    }
    Component { id: dialog; Rectangle { objectName: "dialog"; implicitWidth: 100; implicitHeight: 50 } }
})")));
    // The barrier exists only together with a child, so an empty transition cannot block the page.
    EXPECT_EQ(f.findInWindow(QStringLiteral("modalBarrier")), nullptr);
    f.root()->setProperty("show", true);
    f.render();
    auto* barrier = f.findInWindow(QStringLiteral("modalBarrier"));
    ASSERT_NE(barrier, nullptr);
    const QColor colour = barrier->property("color").value<QColor>();
    // rgb() reports an opaque top byte whatever the real alpha is, so it is masked off and alpha
    // is compared separately.
    EXPECT_EQ(colour.rgb() & 0xFFFFFF, 0u);
    EXPECT_NEAR(colour.alphaF(), 0.54, 0.005);
    auto* dialog = f.findInWindow(QStringLiteral("dialog"));
    ASSERT_NE(dialog, nullptr);
    // The middle of the 100 × 50 dialog must land on the middle of a 640 × 480 area.
    const QPointF centre = dialog->mapToScene(QPointF(50, 25));
    EXPECT_EQ(centre, QPointF(320, 240));

    // The dialog spans 270 to 370 by 215 to 265, so this click hits the barrier. It must neither
    // reach the page's MouseArea nor close the dialog.
    QTest::mouseClick(&f.window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(f.root()->property("pageTaps").toInt(), 0) << "the barrier is not dismissible";
    EXPECT_NE(f.findInWindow(QStringLiteral("dialog")), nullptr);
}

TEST(OverlayStyle, ScrimAndBarrierColours)
{
    EXPECT_EQ(OverlayStyle::modalScrimColor().rgb() & 0xFFFFFF, 0xEDEDEDu);
    EXPECT_NEAR(OverlayStyle::modalScrimColor().alphaF(), 0.88, 0.005);
    // Black at 54 % over the background, made opaque.
    const QColor opaque = OverlayStyle::opaqueBarrierOver(QColor::fromRgb(0xEDEDED));
    EXPECT_EQ(opaque.alpha(), 255);
    // 54 % black leaves 46 % of the background: 237 × 0.46 is about 109.
    EXPECT_NEAR(opaque.red(), 0xED * 0.46, 1);
}
