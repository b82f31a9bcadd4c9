/*
 * Checks the three-dot refresh indicator and the tutorial's Wi-Fi light, from the plain label and
 * offset functions up to the QML view. State objects are driven through their setters, and their
 * animations are moved by setting the current time, so the checks don't wait for real time to
 * pass. Both kinds of state react to the process-wide reduced motion flag, which the common
 * fixture clears after each of its tests. The view tests load QML, take the state object from the
 * item and compare what is shown with the same functions and state.
 */
#include "platform/motion/reduced_motion.h"
#include "support/qml_fixture.h"
#include "ui/refresh_indicator_dots_state.h"
#include "ui/tutorial_wifi_light_state.h"

#include <QQmlExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

class MotionTest : public ::testing::Test {
protected:
    // Runs even when a failed assertion ends the test early, so reduced motion can't stay on for
    // the next test.
    void TearDown() override { ReducedMotion::instance()->setReduced(false); }
};

using RefreshIndicatorDotsTest = MotionTest;
using TutorialWifiLightTest = MotionTest;

// Dots are 16 wide, 24 apart and 16 below the top, so dot 1 has its centre at (32, 24), the middle
// of the 64 by 48 box.
QPointF dotCentre(int index, QPointF offset)
{
    return QPointF(24 * index + 8, 16 + 8) + offset;
}

} // namespace

TEST(RefreshIndicatorLabel, GivenLabelElseByFlags)
{
    // When several flags are set one text wins: connecting beats updating, and all four together
    // read as loading. A given label replaces the text from the flags, with or without a flag set.
    struct Case {
        RefreshIndicatorFlags flags;
        std::optional<QString> label;
        const char* expected;
    } cases[] = {
        {{}, std::nullopt, "Status indicator"},
        {{true, false, false, false}, std::nullopt, "Updating device"},
        {{false, false, true, false}, std::nullopt, "Scanning"},
        {{true, true, false, false}, std::nullopt, "Connecting"},
        {{true, true, true, true}, std::nullopt, "Loading 3D model"},
        {{false, false, false, true},
         QStringLiteral("Writing CV assignments"),
         "Writing CV assignments"},
        {{}, QStringLiteral("Busy"), "Busy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refreshIndicatorLabel(c.flags, c.label), QString::fromLatin1(c.expected));
    }
}

TEST(RefreshDotOffset, OrbitAndWaveGeometry)
{
    for (qreal w : {0.0, 0.1, 0.37, 0.9}) {
        SCOPED_TRACE(w);
        // At full blend the three dots circle the middle dot's place at radius 14, a third of
        // a turn apart.
        QPointF centres[3];
        for (int i = 0; i < 3; ++i) {
            // Offsets are relative to each dot's own resting place, so that place is added back
            // before distances between dots are measured.
            centres[i] = dotCentre(i, refreshDotOffset(i, true, 1, w));
            const QPointF fromMiddle = centres[i] - dotCentre(1, {});
            EXPECT_NEAR(std::hypot(fromMiddle.x(), fromMiddle.y()), 14, 1e-9);
        }
        // Three points a third of a turn apart on a circle of radius 14 form a triangle with equal
        // sides of 14 * sqrt(3), about 24.25.
        const qreal side = 14 * std::sqrt(3.0);
        for (int i = 0; i < 3; ++i) {
            const QPointF d = centres[i] - centres[(i + 1) % 3];
            EXPECT_NEAR(std::hypot(d.x(), d.y()), side, 1e-9);
        }
        // The wave moves dots vertically only, by at most 6.
        for (int i = 0; i < 3; ++i) {
            const QPointF o = refreshDotOffset(i, false, 1, w);
            EXPECT_EQ(o.x(), 0);
            // Each dot runs a third of a period behind the one before it. At w = 0 dot 0 has
            // offset 0 and dot 1 has 6 * sin(-120 degrees), about -5.2, which is upwards because y
            // points down.
            EXPECT_NEAR(o.y(), 6 * std::sin(2 * M_PI * (w - i / 3.0)), 1e-9);
        }
        // At rest nothing moves.
        for (bool orbiting : {true, false}) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(refreshDotOffset(i, orbiting, 0, w), QPointF(0, 0));
            }
        }
    }
    // One turn per wave period: the first dot starts to the right of the middle.
    EXPECT_NEAR(refreshDotOffset(0, true, 1, 0).x(), 14 + 24, 1e-9);
}

TEST_F(RefreshIndicatorDotsTest, ConnectingWhileUpdatingOrbits)
{
    RefreshIndicatorDotsState s;
    // Updating alone runs the wave; connecting on top of it switches to the orbit and takes over
    // the label.
    s.setUpdating(true);
    EXPECT_FALSE(s.orbiting());
    EXPECT_TRUE(s.waveRunning());
    EXPECT_EQ(s.announcedLabel(), QStringLiteral("Updating device"));
    s.setConnecting(true);
    EXPECT_TRUE(s.orbiting());
    EXPECT_EQ(s.announcedLabel(), QStringLiteral("Connecting"));
    // Rising to full motion over 280 ms, not at once.
    EXPECT_TRUE(s.transition().isAnimating());
    EXPECT_EQ(s.transition().animation()->duration(), 280);
    EXPECT_EQ(s.waveAnimation().duration(), 1200);
    // A loop count of -1 keeps a Qt animation running until it is stopped.
    EXPECT_EQ(s.waveAnimation().loopCount(), -1);
}

TEST_F(RefreshIndicatorDotsTest, LoadingOrbitsAtFullSizeFromTheFirstFrame)
{
    RefreshIndicatorDotsState s;
    s.setLabel(QStringLiteral("Writing CV assignments"));
    s.setLoading(true);
    EXPECT_TRUE(s.orbiting());
    // Loading skips the 280 ms rise: the blend is 1 at once and no transition runs.
    EXPECT_EQ(s.blend(), 1);
    EXPECT_FALSE(s.transition().isAnimating());
    EXPECT_EQ(s.announcedLabel(), QStringLiteral("Writing CV assignments"));
}

TEST_F(RefreshIndicatorDotsTest, ClearingFlagsStopsTheWaveAndEasesBackOver280ms)
{
    RefreshIndicatorDotsState s;
    s.setScanning(true);
    s.transition().animation()->setCurrentTime(280);
    EXPECT_EQ(s.blend(), 1);
    s.setScanning(false);
    EXPECT_FALSE(s.waveRunning());
    EXPECT_EQ(s.transition().direction(), AnimationValue::Direction::reverse);
    EXPECT_EQ(s.transition().animation()->duration(), 280);
    // The way back has a clock of its own that counts up again from 0, so 140 is half way down and
    // 280 is at rest.
    s.transition().animation()->setCurrentTime(140);
    EXPECT_NEAR(s.blend(), 0.5, 1e-3) << "ease-in-out is half way at half time";
    s.transition().animation()->setCurrentTime(280);
    EXPECT_EQ(s.blend(), 0);
    EXPECT_EQ(s.announcedLabel(), QStringLiteral("Status indicator"));
}

TEST_F(RefreshIndicatorDotsTest, ReducedMotionKeepsTheDotsAtRest)
{
    RefreshIndicatorDotsState s;
    s.setConnecting(true);
    s.transition().animation()->setCurrentTime(280);
    // Raised after the rise has ended, so an indicator already in motion must drop to rest at
    // once. Flags set afterwards must not start it again, while the label still follows them.
    ReducedMotion::instance()->setReduced(true);
    EXPECT_FALSE(s.waveRunning());
    EXPECT_EQ(s.blend(), 0);
    s.setLoading(true);
    s.setUpdating(true);
    EXPECT_FALSE(s.waveRunning());
    EXPECT_EQ(s.blend(), 0);
    for (const QPointF& o : s.offsets()) {
        EXPECT_EQ(o, QPointF(0, 0));
    }
    EXPECT_EQ(s.announcedLabel(), QStringLiteral("Loading 3D model"));
}

TEST_F(RefreshIndicatorDotsTest, HiddenDotsRestUntilShownAgain)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
Item { objectName: "holder"; RefreshIndicatorDots { objectName: "dots"; loading: true } })"),
                       {}, false));
    auto* state =
        f.find(QStringLiteral("dots"))->property("dotsState").value<RefreshIndicatorDotsState*>();
    ASSERT_TRUE(state->waveRunning());
    // Hiding an ancestor is enough: the dots' own visible flag stays set.
    f.root()->setVisible(false);
    EXPECT_FALSE(state->waveRunning());
    EXPECT_FALSE(state->transition().isAnimating());
    EXPECT_EQ(state->blend(), 0);
    // Hiding stops the motion but keeps the flag, so showing the holder again brings back the wave
    // and the full blend without another call.
    EXPECT_TRUE(state->loading());
    f.root()->setVisible(true);
    EXPECT_TRUE(state->waveRunning());
    EXPECT_EQ(state->blend(), 1);
}

TEST_F(RefreshIndicatorDotsTest, ChangingOnlyTheLabelLeavesTheAnimation)
{
    RefreshIndicatorDotsState s;
    s.setConnecting(true);
    // Pausing at a time other than 0 makes a restart visible, since it would change the state or
    // the time.
    s.waveAnimation().pause();
    s.waveAnimation().setCurrentTime(500);
    s.setLabel(QStringLiteral("Connecting to Vesk"));
    EXPECT_EQ(s.waveAnimation().state(), QAbstractAnimation::Paused);
    EXPECT_EQ(s.waveAnimation().currentTime(), 500);
    EXPECT_EQ(s.announcedLabel(), QStringLiteral("Connecting to Vesk"));
}

TEST_F(RefreshIndicatorDotsTest, ViewPlacesKeyedDotsAndAnnouncesTheLabel)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
RefreshIndicatorDots { objectName: "dots"; connecting: true })"),
                       {}, false));
    auto* view = f.find(QStringLiteral("dots"));
    auto* state = view->property("dotsState").value<RefreshIndicatorDotsState*>();
    // Freezes both animations at known points: 300 of 1200 ms is a wave phase of 0.25, and 280 ms
    // is full blend. These are the values passed to refreshDotOffset below.
    state->waveAnimation().pause();
    state->waveAnimation().setCurrentTime(300);
    state->transition().animation()->setCurrentTime(280);
    auto* box = f.findInWindow(QStringLiteral("status-dots"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSizeF(64, 48));
    for (int i = 0; i < 3; ++i) {
        auto* dot = f.findInWindow(QStringLiteral("refresh-dot-%1").arg(i));
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->size(), QSizeF(16, 16));
        // An item's position is its top left corner, so the half width of 8 used in dotCentre is
        // left out here.
        const QPointF expected = QPointF(24 * i, 16) + refreshDotOffset(i, true, 1, 0.25);
        EXPECT_NEAR(dot->x(), expected.x(), 1e-6);
        EXPECT_NEAR(dot->y(), expected.y(), 1e-6);
    }
    EXPECT_EQ(f.findInWindow(QStringLiteral("refresh-dot-2"))->property("color").value<QColor>(),
              QColor::fromRgb(0xE33770));
    // Accessible.name is an attached property, so it is read by evaluating an expression with the
    // view as scope object.
    QQmlExpression name(qmlContext(box), view, QStringLiteral("Accessible.name"));
    EXPECT_EQ(name.evaluate().toString(), QStringLiteral("Connecting"));
}

TEST_F(TutorialWifiLightTest, DiscoveryCyclesEverySixSecondsFromZero)
{
    TutorialWifiLightState light;
    light.setDemo(ModelTutorialDemo::discovery);
    EXPECT_TRUE(light.running());
    EXPECT_EQ(light.animation().duration(), 6000);
    EXPECT_EQ(light.animation().loopCount(), -1);
    light.animation().setCurrentTime(3000);
    // The phase is the share of the cycle that has passed: 3000 of 6000 ms.
    EXPECT_DOUBLE_EQ(light.phase(), 0.5);

    // Shown again after another demo: restarts from 0.
    light.setDemo(ModelTutorialDemo::usbPort);
    EXPECT_FALSE(light.running());
    light.setDemo(ModelTutorialDemo::discovery);
    EXPECT_TRUE(light.running());
    EXPECT_EQ(light.phase(), 0);
    EXPECT_EQ(light.animation().currentTime(), 0);
}

TEST_F(TutorialWifiLightTest, UsbRoleDemosPulseOnce)
{
    for (auto demo : {ModelTutorialDemo::usbHost, ModelTutorialDemo::usbDevice}) {
        TutorialWifiLightState light;
        light.setDemo(demo);
        EXPECT_TRUE(light.running());
        EXPECT_EQ(light.animation().duration(), 1000);
        EXPECT_EQ(light.animation().loopCount(), 1);
        // Reaching the end of the only loop stops the animation, and the phase stays at 1 instead
        // of falling back to 0.
        light.animation().setCurrentTime(1000);
        EXPECT_FALSE(light.running());
        EXPECT_EQ(light.phase(), 1);
    }
    for (auto demo :
         {ModelTutorialDemo::usbControl, ModelTutorialDemo::bleControl, ModelTutorialDemo::usbPort,
          ModelTutorialDemo::funcStart, ModelTutorialDemo::funcStop}) {
        TutorialWifiLightState light;
        light.setDemo(demo);
        EXPECT_FALSE(light.running());
    }
}

TEST_F(TutorialWifiLightTest, ReducedMotionStopsAndKeepsItStill)
{
    TutorialWifiLightState light;
    light.setDemo(ModelTutorialDemo::discovery);
    ASSERT_TRUE(light.running());
    ReducedMotion::instance()->setReduced(true);
    // The light reports the global flag through its own getter, and a demo chosen while the flag
    // is on doesn't start.
    EXPECT_TRUE(light.reducedMotion());
    EXPECT_FALSE(light.running());
    light.setDemo(ModelTutorialDemo::usbHost);
    EXPECT_FALSE(light.running());
    // The module view may also tell the light itself.
    ReducedMotion::instance()->setReduced(false);
    light.setReducedMotion(true);
    light.setDemo(ModelTutorialDemo::discovery);
    EXPECT_FALSE(light.running());
    // Clearing the light's own setting starts the demo that was chosen while it was on, without
    // another setDemo call.
    light.setReducedMotion(false);
    EXPECT_TRUE(light.running());
}
