// Renders every shared element at rest, mid-animation and with reduced motion into PNG files
// under <build folder>/gallery, for looking at. Each scene must also load without QML warnings.

#include "platform/motion/reduced_motion.h"
#include "support/qml_fixture.h"
#include "ui/panel_transition_state.h"
#include "ui/refresh_indicator_dots_state.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

// Put in front of every scene body by scene(), so the bodies can use Controls, Layouts and the
// Vesk types without imports of their own.
const char* header = R"(import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vesk
)";

// Wraps the body in a Pane that supplies the theme background, the Material colours and the
// application font. The last piece adds the brace that closes the Pane, so a body must be balanced
// QML by itself. The body is read as UTF-8 because some sample text holds characters outside
// ASCII, such as the dash in the first scene.
QString scene(const char* body)
{
    return QString::fromLatin1(header) +
           QStringLiteral("Pane { padding: 0; background: Rectangle { color: Theme.background }"
                          " Material.theme: Material.Light;"
                          " Material.primary: Theme.primary; Material.accent: Theme.primary;"
                          " font: Theme.applicationFont;\n") +
           QString::fromUtf8(body) + QStringLiteral("\n}");
}

// Checks only that the picture was written, not what it shows. A missing file is reported with its
// name, and the test still goes on to its later shots.
void shoot(QmlFixture& f, const char* name)
{
    const QString path = f.saveShot(QString::fromLatin1(name));
    EXPECT_TRUE(QFileInfo::exists(path)) << name;
}

class Gallery : public ::testing::Test {
protected:
    // The reduced motion switch is one shared instance, so a test that turns it on would otherwise
    // change the pictures of the tests after it. TearDown also runs when an ASSERT has ended the
    // test body early.
    void TearDown() override { ReducedMotion::instance()->setReduced(false); }
};

} // namespace

TEST_F(Gallery, ThemeAndButtons)
{
    QmlFixture f(QSize(520, 560));
    // TutorialActionButton and DeleteIconButton each appear twice, once with actionable set and
    // once without, so both looks can be compared in one picture.
    ASSERT_TRUE(f.load(scene(R"(
        ColumnLayout {
            x: 16; y: 12; spacing: 6
            Repeater {
                model: ["headlineSmall", "titleLarge", "titleMedium", "titleSmall", "bodyLarge",
                        "bodyMedium", "bodySmall", "labelLarge", "labelMedium", "labelSmall"]
                ThemeText { required property string modelData; text: modelData + " – Vesk Control 1.0.9"
                       textStyle: Theme[modelData] }
            }
            RowLayout {
                spacing: 8
                ActionButton { text: "Connect" }
                ActionButton { text: "Disabled"; enabled: false }
                OutlinedActionButton { text: "Cancel" }
            }
            RowLayout {
                spacing: 8
                TutorialActionButton { label: "Next"; actionable: true }
                TutorialActionButton { label: "Unavailable" }
                DeleteIconButton { label: "Delete Live set"; actionable: true }
                DeleteIconButton { label: "Delete Live set" }
                TrebleClefIcon { }
                TrebleClefIcon { Layout.preferredWidth: 36; Layout.preferredHeight: 40; color: "#183353" }
            }
        })")));
    shoot(f, "theme_and_buttons");
}

TEST_F(Gallery, GuidePrompts)
{
    QmlFixture f(QSize(820, 580));
    // The two TutorialPrompts are anchored, which gives the compact card, and each takes its
    // height from its content. The last GuidePrompt is only 260 wide with three actions, so its
    // buttons have to wrap.
    ASSERT_TRUE(f.load(scene(R"(
        Rectangle { id: target; x: 40; y: 40; width: 120; height: 60; radius: 8; color: "#c9d3dc" }
        WithPortGlow { x: 40; y: 40; width: 120; height: 60; active: true; Item {} }
        TutorialPrompt {
            x: 40; y: 120; width: 340
            height: implicitHeight
            title: "Connect over USB"
            message: "Plug the module into this computer with a USB data cable, then press Next."
            anchored: true
            hasBack: true
            hasNext: true
        }
        TutorialPrompt {
            x: 420; y: 120; width: 360
            height: implicitHeight
            title: "Func button"
            message: "Press the Func button once. Long descriptions wrap onto further lines so that the card stays narrow."
            anchored: true; isLast: true
            highlight: TextHighlighter {
                function styled(text: string): string { return text.replace("Func", "<b>Func</b>") }
            }
            hasNext: true
        }
        GuidePrompt {
            x: 40; y: 330; width: 260
            height: implicitHeight
            title: "Actions that do not fit wrap from the start"
            actions: [
                Button { flat: true; text: "Not now" },
                Button { flat: true; text: "Remind me" },
                ActionButton { text: "Update firmware" }
            ]
        })")));
    shoot(f, "guide_prompts_compact");

    // Without anchored the prompt takes its dialog form and fills the window, so it gets a scene
    // of its own. This is also the form in which titleTrailing is shown.
    QmlFixture d(QSize(820, 520));
    ASSERT_TRUE(d.load(scene(R"(
        Text { x: 20; y: 20; text: "The page behind the dialog"; font: Theme.headlineSmall.font }
        TutorialPrompt {
            anchors.fill: parent
            title: "Welcome to Vesk Control"
            message: "This short tour shows the module's controls."
            hasNext: true
            titleTrailing: Component { Rectangle { width: 28; height: 28; radius: 14; color: "#71e3e3" } }
        })")));
    shoot(d, "guide_prompt_dialog");
}

TEST_F(Gallery, TutorialPager)
{
    // Each page is loaded in a fresh fixture with its number put in place of %1, so no shot
    // depends on a page change that is still running.
    for (int page = 0; page < 3; ++page) {
        QmlFixture f(QSize(720, 480));
        const QString body = QStringLiteral(R"(
            Text { x: 20; y: 20; text: "Instrument page underneath"; font: Theme.headlineSmall.font }
            TutorialPagerOverlay {
                anchors.fill: parent
                page: %1
                title: "Shake to play"
                body: "Hold the phone and shake it in time; each shake sends a CV pulse."
                artworkLabel: "A hand shaking a phone"
                artwork: Component { Rectangle { implicitWidth: 300; implicitHeight: 200; radius: 14
                                                color: "#ffab71" } }
            })")
                                 .arg(page);
        ASSERT_TRUE(f.load(scene(body.toUtf8().constData())));
        shoot(f, QStringLiteral("tutorial_pager_page%1").arg(page).toLatin1().constData());
    }
}

TEST_F(Gallery, PanelTransitions)
{
    // The object names let the loop below reach each transition. The same text is loaded twice,
    // first with normal and then with reduced motion, so the two sets of pictures show the same
    // scene.
    const char* body = R"(
        Component { id: panel; Card { Text { text: "Settings panel"; font: Theme.titleMedium.font } } }
        PanelTransition { objectName: "fade"; x: 20; y: 20; width: 260; height: 120; child: panel }
        PanelTransition { objectName: "fold"; x: 300; y: 20; width: 260; resize: true; child: panel }
        ModalPanelTransition { objectName: "modal"; x: 20; y: 170; width: 540; height: 200
            child: Component { Card { Text { text: "Writing CV assignments"; font: Theme.titleSmall.font } } } }
    )";
    QmlFixture f(QSize(580, 390));
    ASSERT_TRUE(f.load(scene(body)));
    shoot(f, "panel_transition_shown");

    // Half way through hiding.
    for (const char* name : {"fade", "fold", "modal"}) {
        QQuickItem* item = f.find(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        // For the modal element the child and the transition state are reached on an inner item,
        // so the lookup goes one level further down before the shared steps below.
        if (QString::fromLatin1(name) == QLatin1String("modal")) {
            item = item->findChild<QQuickItem*>(QStringLiteral("modalPanelTransition"));
        }
        // Clearing the child starts the hiding. It has to come before the pause, since an
        // animation that is stopped cannot be paused.
        item->setProperty("child", QVariant::fromValue<QQmlComponent*>(nullptr));
        auto* state = item->property("transitionState").value<PanelTransitionState*>();
        ASSERT_NE(state, nullptr);
        // With the clock paused and then set to 120 ms, the frame does not depend on how long
        // rendering or saving takes. All three transitions are held at the same moment for one
        // shared shot.
        state->controller().animation()->pause();
        state->controller().animation()->setCurrentTime(120);
    }
    shoot(f, "panel_transition_hiding_midway");

    // The switch is set before the second fixture loads, so the scene is built with reduced motion
    // already on. Only the fade panel is cleared, and no animation is paused or moved, because the
    // panel should be gone at once.
    ReducedMotion::instance()->setReduced(true);
    QmlFixture r(QSize(580, 390));
    ASSERT_TRUE(r.load(scene(body)));
    r.find(QStringLiteral("fade"))
        ->setProperty("child", QVariant::fromValue<QQmlComponent*>(nullptr));
    shoot(r, "panel_transition_reduced_hidden_at_once");
}

TEST_F(Gallery, PaintersAndRows)
{
    QmlFixture f(QSize(560, 330));
    // DeleteSweep is given fixed progress values of 0.2, 0.5 and 0.8, so three stages of the sweep
    // stand side by side without any animation to stop. Each sweep reads modelData from its
    // parent, the tile that declares it as a required property.
    ASSERT_TRUE(f.load(scene(R"(
        Column {
            x: 16; y: 16; spacing: 10
            Row {
                spacing: 12
                Repeater {
                    model: [0.2, 0.5, 0.8]
                    Rectangle {
                        required property real modelData
                        width: 160; height: 56; radius: 8; color: "#fafafa"
                        Text { anchors.centerIn: parent; text: "Preset tile"; font: Theme.bodyMedium.font }
                        DeleteSweep { anchors.fill: parent; progress: parent.modelData }
                    }
                }
            }
            Row {
                spacing: 16
                Rectangle { width: 100; height: 40; radius: 20; color: "#d6dde3"
                    PortGlow { anchors.fill: parent; color: "#2186bf" } }
                Rectangle { width: 60; height: 60; radius: 8; color: "#d6dde3"
                    PortGlow { anchors.fill: parent; color: "#183353"; radius: 8 } }
                WithPortGlow { width: 120; height: 48; active: true
                    ActionButton { anchors.fill: parent; text: "Scale" } }
            }
            Rectangle {
                width: 420; height: 110; radius: 14; color: "#fafafa"
                Column {
                    anchors.fill: parent; anchors.margins: 8
                    MenuSettingRow { Row { spacing: 12
                        Text { anchors.verticalCenter: parent.verticalCenter; text: "Clock source"; font: Theme.bodyMedium.font }
                        ComboBox { model: ["Internal", "USB MIDI"] } } }
                    MenuSettingRow { Text { text: "Short row"; font: Theme.bodyMedium.font } }
                }
            }
        })")));
    shoot(f, "painters_and_rows");
}

TEST_F(Gallery, RefreshIndicatorDots)
{
    QmlFixture f(QSize(420, 90));
    // The rest indicator has no flag set and serves as the reference. The other three each set one
    // flag, and their object names are what freeze looks up.
    ASSERT_TRUE(f.load(scene(R"(
        Row {
            x: 10; y: 20; spacing: 40
            RefreshIndicatorDots { objectName: "rest" }
            RefreshIndicatorDots { objectName: "orbit"; connecting: true }
            RefreshIndicatorDots { objectName: "wave"; updating: true }
            RefreshIndicatorDots { objectName: "blend"; scanning: true }
        })")));
    // Holds one indicator at a chosen moment: the wave at waveMs and, if it is still running, the
    // transition at transitionMs. The ASSERT inside leaves only this lambda, so the calls after it
    // are still made.
    auto freeze = [&](const char* name, int waveMs, int transitionMs) {
        auto* state = f.find(QString::fromLatin1(name))
                          ->property("dotsState")
                          .value<RefreshIndicatorDotsState*>();
        ASSERT_NE(state, nullptr);
        state->waveAnimation().pause();
        state->waveAnimation().setCurrentTime(waveMs);
        auto* t = state->transition().animation();
        // A stopped transition has nothing left to hold and cannot be paused, so it is left as it
        // is.
        if (t->state() != QAbstractAnimation::Stopped) {
            t->pause();
            t->setCurrentTime(transitionMs);
        }
    };
    freeze("orbit", 300, 280);
    freeze("wave", 300, 280);
    // The blend is held at 140 ms of its transition, half the 280 ms used for the other two, so it
    // is caught at an earlier stage of the change.
    freeze("blend", 100, 140);
    shoot(f, "refresh_dots_rest_orbit_wave_blend");

    // The fixture is kept on purpose here: the switch is turned on while the indicators are loaded
    // and frozen, so the second shot shows how live items respond. In PanelTransitions the switch
    // comes before loading instead.
    ReducedMotion::instance()->setReduced(true);
    shoot(f, "refresh_dots_reduced");
}
