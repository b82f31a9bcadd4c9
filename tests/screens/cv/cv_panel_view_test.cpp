// The CV panel, learn overlay and calibration page as views over their states, and their
// screenshots under <build folder>/gallery for looking at.

#include "core/device_session/device_session.h"
#include "core/models/reply_maps.h"
#include "screens/cv/cv_calibration_page_state.h"
#include "screens/cv/cv_panel_fakes.h"
#include "support/payload_values.h"
#include "support/qml_fixture.h"
#include "support/run_task.h"
#include "support/scripted_transport.h"
#include "ui/action_button_style.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// The Pane is left open on purpose: scene() appends the body and the closing brace. The theme and
// font are set here so that each scene in this file is drawn with the same look.
const char* header = R"(import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vesk
Pane {
    padding: 0
    background: Rectangle { color: Theme.background }
    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    font: Theme.applicationFont
)";

QString scene(const QString& body)
{
    return QString::fromLatin1(header) + body + QStringLiteral("\n}");
}

// The HID fields are filled for gamepad events alone; for the other events they keep their
// defaults.
CvAssignment make(CvEvent event, int64_t inputs = 2, int64_t parameter = 0)
{
    CvAssignment a;
    a.event = event;
    a.inputs = inputs;
    a.parameter = parameter;
    if (isGamepadEvent(event)) {
        a.hidWord = 0x80000000LL | 48;
        a.hidExtra = 0x045e028e;
    }
    return a;
}

// The position in the list is the output, counted from 0. The panel test relies on this order: it
// opens the editor on entry 2, the control change, and clears entry 3, the velocity.
Assignments eightKinds()
{
    return {make(CvEvent::notePitch),
            make(CvEvent::noteGate),
            make(CvEvent::controlChange, 4, 74),
            make(CvEvent::velocity, 1),
            make(CvEvent::pitchBend),
            make(CvEvent::hidStick),
            make(CvEvent::clock, 0, 12),
            make(CvEvent::channelAftertouch)};
}

// Members are destroyed in reverse order: the fixture with its QML scene, then the link, then the
// fake. The scene uses a raw pointer to the link and the link's functions point into the fake, so
// this order has to stay.
class CvPanelViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Pending operations end while the panel still exists, then the scene goes, and the last
        // drain handles whatever its destruction has queued.
        fake.finishAll();
        fixture.reset();
        drainEvents();
    }

    void openPanel(QSize size)
    {
        // The link must exist before the scene is loaded, since the QML reads it as a context
        // property. Opening the panel also starts the first load, which stays pending in the fake.
        link = std::make_unique<CvPanelLink>(fake.operations());
        fixture = std::make_unique<QmlFixture>(size);
        fixture->setContextProperty(QStringLiteral("testLink"), QVariant::fromValue(link.get()));
        ASSERT_NE(fixture->load(scene(QStringLiteral(
                      "CvAssignmentsPanel { objectName: \"panel\"; anchors.fill: parent; "
                      "link: testLink; enabledInputs: 7 }"))),
                  nullptr);
        // The panel's state exists only once the scene is loaded, so the fake can hand selections
        // back from here on.
        fake.panel = panelState();
        QTest::qWait(20);
    }
    CvAssignmentsPanelState* panelState()
    {
        return fixture->find("panel")->property("panelState").value<CvAssignmentsPanelState*>();
    }
    void load(Assignments list)
    {
        // Answers the newest load, so the panel must have asked for one first; back() on an empty
        // list is undefined.
        fake.loads.back().complete(std::optional<Assignments>(std::move(list)));
        drainEvents();
        QTest::qWait(20);
    }
    bool shown(const char* name)
    {
        // A missing item counts as not shown. An item inside a hidden parent does too, because
        // isVisible() reports the effective visibility.
        QQuickItem* item = fixture->findInWindow(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    void shot(const QString& name) { fixture->saveShot(name); }

    FakeCvOperations fake;
    std::unique_ptr<CvPanelLink> link;
    std::unique_ptr<QmlFixture> fixture;
};

} // namespace

TEST_F(CvPanelViewTest, PanelStatesAtTwoWidths)
{
    for (const int width : {480, 340}) {
        SCOPED_TRACE(width);
        const QString suffix = QStringLiteral("-%1").arg(width);
        openPanel(QSize(width, 720));
        EXPECT_TRUE(shown("cv-loading"));
        shot(QStringLiteral("cv-panel-loading") + suffix);
        // An exception leads to the retry view. An empty result means something else, as the
        // unsupported case at the end shows.
        fake.loads.back().fail(std::make_exception_ptr(CommandException(4)));
        drainEvents();
        QTest::qWait(20);
        EXPECT_TRUE(shown("cv-load-retry"));
        shot(QStringLiteral("cv-panel-failed") + suffix);
        // Retrying adds a second entry to the fake's loads, and load() below answers that one, not
        // the failed first.
        panelState()->retryLoad();
        load(eightKinds());
        EXPECT_TRUE(shown("cv-output-8"));
        EXPECT_TRUE(shown("cv-event-icon-1"));
        shot(QStringLiteral("cv-panel-rows") + suffix);
        // Rows are addressed from 0, while item names such as cv-output-8 count from 1.
        panelState()->tapRow(2);
        QTest::qWait(400);
        EXPECT_TRUE(fixture->findInWindow(QStringLiteral("cv-editor")) != nullptr);
        shot(QStringLiteral("cv-panel-editor") + suffix);
        panelState()->tapRow(2);
        QTest::qWait(400);
        // Clearing one output arrives as a set call, not as clearAssignments, so the reply is
        // given through sets. It holds the full list with entry 3 back at its default.
        panelState()->clearOutput(3);
        Assignments cleared = eightKinds();
        cleared[3] = {};
        fake.sets.back().result.complete(cleared);
        drainEvents();
        // The animation is frozen at 120 ms, so the picture shows the same moment of the sweep
        // however slow the machine is. The item is named 4 for output 3.
        panelState()->clearSweep().animation()->pause();
        panelState()->clearSweep().animation()->setCurrentTime(120);
        QTest::qWait(20);
        EXPECT_TRUE(shown("cv-clear-sweep-4"));
        shot(QStringLiteral("cv-panel-sweep") + suffix);
        panelState()->clearSweep().animation()->setCurrentTime(240);
        panelState()->clearSweep().animation()->stop();
        // The order matters: finish the pending calls, drop the scene, then empty the fake.
        // Assigning a new fake in place keeps its address, and with fresh lists back() refers to
        // the next panel's calls.
        fake.finishAll();
        fixture.reset();
        fake = FakeCvOperations();
    }
    openPanel(QSize(420, 300));
    // A load that succeeds without a list is how the panel learns that the firmware has no such
    // assignments.
    fake.loads.back().complete(std::nullopt);
    drainEvents();
    QTest::qWait(20);
    EXPECT_TRUE(shown("cv-unsupported-firmware"));
    shot(QStringLiteral("cv-panel-unsupported"));
}

namespace {

// One overlay scene. A null detail means no detail line, and outputs count from 0, so {0, 1, 2, 3,
// 4, 5} goes with the text CV 1–6.
struct OverlayCase {
    const char* name;
    CvLearnPhase phase;
    QSize size;
    bool wide;
    const char* detail;
    std::vector<int64_t> outputs;
};

} // namespace

// Shows each overlay over a plain stage and panel, then checks the barriers, title, main button
// and Escape. The guide is built directly, without a panel or fake, so the phase is fixed for the
// whole case.
TEST_F(CvPanelViewTest, OverlayByPhaseAndEscapeCancels)
{
    const OverlayCase cases[] = {
        {"confirm", CvLearnPhase::confirm, {1000, 640}, true, nullptr, {}},
        {"pick-wide", CvLearnPhase::pick, {1000, 640}, true, nullptr, {}},
        {"pick-narrow", CvLearnPhase::pick, {400, 720}, false, "No supported input received.", {}},
        {"listen", CvLearnPhase::listen, {1000, 640}, true, nullptr, {2}},
        {"result",
         CvLearnPhase::result,
         {1000, 640},
         true,
         "3 voices · Pitch and Gate on CV 1–6",
         {0, 1, 2, 3, 4, 5}},
        {"ready",
         CvLearnPhase::ready,
         {400, 720},
         false,
         "3 voices · Pitch and Gate on CV 1–6",
         {0, 1, 2, 3, 4, 5}},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        int cancels = 0;
        // Only cancel counts its calls; the other two callbacks do nothing, so a wrong one run by
        // Escape leaves the counter at 0.
        CvLearnGuide guide(c.phase, false,
                           c.detail ? std::optional<QString>(QString::fromUtf8(c.detail))
                                    : std::nullopt,
                           c.outputs, {[] {}, [&cancels] { ++cancels; }, [] {}});
        // Wide puts the stage at x 0 to 560 and the panel from 561 to 1000. Narrow, with a width
        // of 400, centres a stage of 320 and starts the panel at y 301.
        const QRectF stage =
            c.wide ? QRectF(0, 0, 560, c.size.height()) : QRectF(40, 0, c.size.width() - 80, 300);
        const QRectF panel = c.wide ? QRectF(561, 0, c.size.width() - 561, c.size.height())
                                    : QRectF(0, 301, c.size.width(), c.size.height() - 301);
        fixture = std::make_unique<QmlFixture>(c.size);
        fixture->setContextProperty(QStringLiteral("testGuide"), QVariant::fromValue(&guide));
        fixture->setContextProperty(QStringLiteral("testStage"), stage);
        fixture->setContextProperty(QStringLiteral("testPanel"), panel);
        ASSERT_NE(fixture->load(scene(QStringLiteral(
                      "Rectangle { anchors.fill: parent; color: \"#dde6ee\"\n"
                      "  Rectangle { x: testStage.x; y: testStage.y; width: testStage.width; "
                      "height: testStage.height; color: \"#7a8fa3\" }\n"
                      "  CvLearnOverlay { anchors.fill: parent; guide: testGuide; "
                      "stageRect: testStage; panelRect: testPanel } }"))),
                  nullptr);
        QTest::qWait(30);
        // The expected number comes from the layout function itself, so this checks that the view
        // draws what the layout says. Confirm has a single barrier, so a second item must not be
        // shown there.
        const size_t barriers = cvLearnBarriers(c.phase, stage, panel, QSizeF(c.size)).size();
        EXPECT_TRUE(shown("cv-learn-barrier-0"));
        EXPECT_EQ(shown("cv-learn-barrier-1"), barriers > 1);
        EXPECT_EQ(fixture->findInWindow(QStringLiteral("guidePromptTitle"))->property("text"),
                  guide.title());
        shot(QStringLiteral("cv-learn-overlay-") + QString::fromLatin1(c.name));
        // The main action ("Done", "Continue", "Got it") is drawn as every other main action.
        if (QQuickItem* primary = fixture->findInWindow(QStringLiteral("cv-learn-primary"))) {
            const QImage image = fixture->render();
            // The point lies 6 units in from the left edge at half height, to read the button's
            // fill rather than its label.
            const QPointF inside = primary->mapToScene(QPointF(6, primary->height() / 2));
            EXPECT_EQ(test::pixelAt(image, int(inside.x()), int(inside.y())),
                      ActionButtonStyle::background());
        } else {
            // Without a main button the phase must be one that offers nothing but Stop Learning.
            EXPECT_TRUE(c.phase == CvLearnPhase::pick || c.phase == CvLearnPhase::listen)
                << "no main action";
        }
        QTest::keyClick(&fixture->window(), Qt::Key_Escape);
        EXPECT_EQ(cancels, 1) << "Escape runs cancel";
        // The scene holds a pointer to this round's guide, so it has to go before the guide leaves
        // scope.
        fixture.reset();
    }
}

namespace {

// The members are initialised in the order written: the transport needs the clock, and the session
// needs both. All share one manual clock.
class CvCalibrationViewTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedTransport> transport = ScriptedTransport::create(clock);
    std::shared_ptr<DeviceSession> session = DeviceSession::create(transport, clock);
};

} // namespace

TEST_F(CvCalibrationViewTest, PagesOfARun)
{
    // The reply is queued before the session asks for it; confirming the session must come before
    // the calibration can use it.
    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.9", 7)));
    runTask(session->confirmDeviceSession(), *clock);
    // The progress of the pretend device. It lives outside the handler, so it carries over from
    // one request to the next.
    int64_t step = 0;
    transport->answer(20, [&step](const SentRequest& sent) {
        const PayloadMap& m = *sent.map;
        if (m.integer(0) == 1) {
            // A value above 5500 in field 4 is refused with status 1, and the step stays as it
            // was. Otherwise the step becomes field 3 plus one: a request with 4 in field 3 is
            // answered with step 5. Requests whose field 0 is not 1 just get the current step.
            if (m.integer(4) > 5500) {
                return ScriptedReply::withStatus(1);
            }
            step = m.integer(3) + 1;
        }
        return ScriptedReply::ok({{0, I(9)}, {1, I(step)}});
    });
    // One state serves both window sizes, so the second size goes on with the run that the first
    // one began.
    CvCalibrationPageState state(session);
    for (const QSize size : {QSize(800, 600), QSize(360, 600)}) {
        QmlFixture fixture(size);
        fixture.setContextProperty(QStringLiteral("testState"), QVariant::fromValue(&state));
        ASSERT_NE(fixture.load(scene(QStringLiteral(
                      "CvCalibrationPage { anchors.fill: parent; pageState: testState }"))),
                  nullptr);
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        const auto settle = [&] {
            // Advancing by 0 leaves manual time where it is while due work is handled; the 20 ms
            // wait is real time for the view to update.
            clock->advance(0);
            drainEvents();
            QTest::qWait(20);
        };
        // True in the first round only, where the primary action begins the run.
        if (state.stage() == CvCalibrationPageState::Stage::notBegun) {
            fixture.saveShot(QStringLiteral("cv-calibration-not-begun") + suffix);
            state.runPrimary();
            settle();
        }
        state.setReading(QStringLiteral("5.9"));
        state.measure();
        settle();
        EXPECT_FALSE(state.errorText().isEmpty());
        fixture.saveShot(QStringLiteral("cv-calibration-error") + suffix);
        if (size.width() == 360) {
            // The loop ends because each accepted reading moves the pretend device one step on. If
            // the handler stopped raising the step, this could run forever.
            while (state.measuring()) {
                state.setReading(QStringLiteral("0.001"));
                state.measure();
                settle();
            }
            fixture.saveShot(QStringLiteral("cv-calibration-all-measured"));
            // The same primary action that began the run saves it once nothing is left to measure.
            state.runPrimary();
            settle();
            EXPECT_TRUE(state.saved());
            fixture.saveShot(QStringLiteral("cv-calibration-saved"));
        }
    }
}
