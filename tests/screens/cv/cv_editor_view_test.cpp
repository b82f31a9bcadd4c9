// The editor's view over its state, and the screenshots of the CV editor pieces under
// <build folder>/gallery for looking at.

#include "core/protocol/protocol_exception.h"
#include "screens/cv/cv_assignment_value.h"
#include "screens/cv/cv_editor_fakes.h"
#include "screens/cv/cv_editor_state.h"
#include "screens/cv/voltage_range_editor_state.h"
#include "support/qml_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// Leaves the Pane open, so this text does not parse by itself; scene() adds the body and the
// closing brace.
const char* sceneHeader = R"(import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vesk
Pane {
    padding: 16
    background: Rectangle { color: Theme.background }
    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.foreground: Theme.onSurface
    font: Theme.applicationFont
)";

QString scene(const QString& body)
{
    return QString::fromLatin1(sceneHeader) + body + QStringLiteral("\n}");
}

// Filled by position in the tests, so {false, false, false, false} is firmware with none of the
// four features.
struct Support {
    bool voltageRange = true;
    bool voiceAllocation = true;
    bool polyAftertouchVoices = true;
    bool cvClock = true;
};

// Runs the real CvEditor item in a window, with its writes recorded. Two kinds of time are at
// work: QTest::qWait() lets real time pass for layout and animation, while the pause after typing
// runs on the ManualClock and ends when a test advances it.
class CvEditorViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The window goes first, so the editor is destroyed before the pending writes are
        // completed and before the link it points to.
        fixture.reset();
        writes.finishAll();
    }

    // Loads a scene with one editor. The context properties are set before load() because the QML
    // text names testAssignment and testLink. The editor's 388 is the window's 420 less the Pane's
    // padding of 16 on both sides. It returns void, as ASSERT_NE needs.
    void open(const CvAssignment& assignment, int enabledInputs = 7, Support support = {},
              QSize size = QSize(420, 560),
              QmlFixture::Rendering rendering = QmlFixture::Rendering::software)
    {
        link = std::make_unique<CvEditorLink>(writes.write(), clock);
        fixture = std::make_unique<QmlFixture>(size, rendering);
        fixture->setContextProperty(QStringLiteral("testAssignment"),
                                    QVariant::fromValue(CvAssignmentValue{assignment}));
        fixture->setContextProperty(QStringLiteral("testLink"), QVariant::fromValue(link.get()));
        // Each arg() fills the lowest numbered place that is left, so the calls must stay in the
        // order of the properties.
        const QString body =
            QStringLiteral("CvEditor { objectName: \"editor\"; width: 388; assignment: "
                           "testAssignment; link: testLink; enabledInputs: %1; "
                           "supportsVoltageRange: %2; supportsVoiceAllocation: %3; "
                           "supportsPolyAftertouchVoices: %4; supportsCvClock: %5 }")
                .arg(enabledInputs)
                .arg(support.voltageRange ? "true" : "false")
                .arg(support.voiceAllocation ? "true" : "false")
                .arg(support.polyAftertouchVoices ? "true" : "false")
                .arg(support.cvClock ? "true" : "false");
        ASSERT_NE(fixture->load(scene(body)), nullptr);
        // Lets the event loop run, so that the layout settles before items are looked up or
        // clicked.
        QTest::qWait(20);
    }
    // Needs an open() that succeeded, since both the item and its state are dereferenced here.
    CvEditorState& state()
    {
        return *item("editor")->property("editorState").value<CvEditorState*>();
    }
    QQuickItem* item(const char* name) { return fixture->findInWindow(QString::fromLatin1(name)); }
    // False for a hidden item and also for one that does not exist, so EXPECT_FALSE holds for
    // either.
    bool shown(const char* name)
    {
        QQuickItem* target = item(name);
        return target && target->isVisible();
    }
    // The marker tells an absent item from one whose text is empty.
    QString text(const char* name)
    {
        QQuickItem* target = item(name);
        return target ? target->property("text").toString() : QStringLiteral("<missing>");
    }
    void clickAt(QPointF scenePoint)
    {
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, scenePoint.toPoint());
        QTest::qWait(20);
    }
    // Clicks the middle of the item. It must be visible, or the click would land on whatever else
    // lies at that point.
    void click(const char* name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target && target->isVisible()) << name;
        clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }
    void shot(const char* name) { fixture->saveShot(QString::fromLatin1(name)); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DeferredWrites writes;
    // Declared before the fixture, so that the scene, which holds a plain pointer to the link, is
    // destroyed first.
    std::unique_ptr<CvEditorLink> link;
    std::unique_ptr<QmlFixture> fixture;
};

} // namespace

// Types through the window and not through the state, so the field's own filter is covered. From
// 60, Backspace leaves 6, x is refused and 4 makes 64. The keys all fall at the same ManualClock
// time, so the 350 ms pause counts from there, however long the real typing takes.
TEST_F(CvEditorViewTest, TypedNoteIsWrittenAfterThePauseAndOnlyOnce)
{
    open(notePitchAssignment(2, 60));
    EXPECT_EQ(item("cv-event-menu")->property("displayText").toString(),
              QStringLiteral("Note Pitch · 1 V/oct"));
    EXPECT_TRUE(shown("cv-midi-source-menu"));
    EXPECT_TRUE(shown("cv-midi-channel-menu"));
    EXPECT_TRUE(shown("cv-allocation-menu"));
    EXPECT_FALSE(shown("cv-voice-menu"));
    EXPECT_FALSE(shown("cv-smooth-slider"));
    EXPECT_TRUE(shown("cv-voltage-range"));
    EXPECT_EQ(text("cv-voltage-min"), QStringLiteral("Min -5 V"));
    shot("cv-editor-note-pitch");

    click("cv-parameter-field");
    ASSERT_TRUE(item("cv-parameter-field")->hasActiveFocus());
    QTest::keyClick(&fixture->window(), Qt::Key_Backspace);
    QTest::keyClick(&fixture->window(), 'x');
    QTest::keyClick(&fixture->window(), '4');
    EXPECT_EQ(text("cv-parameter-field"), QStringLiteral("64")) << "digits only";
    clock->advance(349);
    EXPECT_TRUE(writes.calls.empty());
    clock->advance(1);
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.parameter, 64);
    EXPECT_TRUE(shown("cv-saving"));
    EXPECT_EQ(text("cv-saving"), QStringLiteral("Saving…"));
    shot("cv-editor-saving");

    // A tap outside (on the field's label) ends the edit; the same number is not sent again.
    QQuickItem* field = item("cv-parameter-field");
    // An x of -200 is to the left of the field's own edge, at half its height.
    clickAt(field->mapToScene(QPointF(-200, field->height() / 2)));
    EXPECT_FALSE(item("cv-parameter-field")->hasActiveFocus());
    EXPECT_EQ(writes.calls.size(), 1u);
    // The write is still pending after the edit ends; the saving note goes away with the result.
    writes.calls[0].result.complete();
    drainEvents();
    EXPECT_FALSE(shown("cv-saving"));
}

// The error and the retry button take the place of the saving note. Pressing the button swaps them
// back, and the second write holds the same assignment as the first.
TEST_F(CvEditorViewTest, FailureShowsTheErrorAndRetrySendsItAgain)
{
    open(notePitchAssignment(2, 60));
    state().chooseChannel(10);
    ASSERT_EQ(writes.calls.size(), 1u);
    writes.calls[0].result.fail(std::make_exception_ptr(CommandException(4)));
    drainEvents();
    EXPECT_TRUE(shown("cv-error"));
    EXPECT_EQ(text("cv-error"), QStringLiteral("Could not confirm assignment. Device busy. "
                                               "Disconnect other clients or try later."));
    EXPECT_TRUE(shown("cv-retry"));
    EXPECT_FALSE(shown("cv-saving"));
    shot("cv-editor-retry");

    click("cv-retry");
    ASSERT_EQ(writes.calls.size(), 2u);
    EXPECT_EQ(writes.calls[1].assignment, writes.calls[0].assignment);
    EXPECT_FALSE(shown("cv-retry"));
    EXPECT_TRUE(shown("cv-saving"));
}

TEST_F(CvEditorViewTest, NoEnabledInputsMenuIsDisabledWithItsHint)
{
    open(cvAssignment(CvEvent::velocity, 2), 0);
    QQuickItem* menu = item("cv-midi-source-menu");
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_EQ(menu->property("displayText").toString(), QStringLiteral("No enabled inputs"));
    // The event menu stays usable, because Start, Stop and Clock can be chosen without an input.
    EXPECT_TRUE(item("cv-event-menu")->isEnabled());
}

TEST_F(CvEditorViewTest, EventMenuChoiceFromThePopup)
{
    // The menu's shadowed background needs the GPU path to show in the screenshot.
    open(notePitchAssignment(2, 60), 7, {}, QSize(420, 560), QmlFixture::Rendering::hardware);
    click("cv-event-menu");
    // Real time for the popup to open, which both the screenshot and the keys below depend on.
    QTest::qWait(400);
    shot("cv-editor-event-menu-open");
    // The popup highlights Note Pitch; two steps down is Pitch Bend.
    QTest::keyClick(&fixture->window(), Qt::Key_Down);
    // The first step went from Note Pitch to Velocity, this one goes on to Pitch Bend.
    QTest::keyClick(&fixture->window(), Qt::Key_Down);
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(state().event(), CvEvent::pitchBend);
    // Pitch bend can be smoothed but takes no number, so one row gives way to the other.
    EXPECT_FALSE(shown("cv-parameter-field"));
    EXPECT_TRUE(shown("cv-smooth-slider"));
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.event, CvEvent::pitchBend);
}

// The result arrives when the editor is gone but its link still lives, since fixture.reset()
// destroys the window alone. Advancing the clock then gives any timer left behind its chance to
// fire.
TEST_F(CvEditorViewTest, DestroyedWithAWritePending)
{
    open(notePitchAssignment(2, 60));
    state().chooseChannel(2);
    ASSERT_EQ(writes.calls.size(), 1u);
    fixture.reset();
    writes.calls[0].result.fail(std::make_exception_ptr(CommandException(6)));
    drainEvents();
    clock->advance(1000);
    SUCCEED() << "no use of the destroyed editor (checked by the sanitizers)";
}

// Opens one kind of assignment after another, checks which rows appear and takes a screenshot of
// each. These editors are not changed, so no write is looked at.
TEST_F(CvEditorViewTest, GalleryOfEvents)
{
    CvAssignment cc = cvAssignment(CvEvent::controlChange, 2);
    cc.parameter = 74;
    cc.channel = 3;
    cc.smoothing = CvSmooth::ms30;
    // Tenths of a volt, so 35 reads as +3.5 V.
    cc.voltageRange = CvVoltageRange{35, 0};
    open(cc);
    EXPECT_TRUE(shown("cv-smooth-slider"));
    EXPECT_EQ(text("cv-smooth-value"), QStringLiteral("30 ms"));
    EXPECT_EQ(text("cv-voltage-max"), QStringLiteral("Max +3.5 V"));
    shot("cv-editor-control-change");

    CvAssignment clockAssignment = cvAssignment(CvEvent::clock, 7);
    // As a clock ratio, parameter 4 reads as /4.
    clockAssignment.parameter = 4;
    open(clockAssignment);
    EXPECT_TRUE(shown("cv-clock-ratio"));
    EXPECT_FALSE(shown("cv-midi-source-menu"));
    EXPECT_EQ(item("cv-clock-ratio")->property("displayText").toString(), QStringLiteral("/4"));
    shot("cv-editor-clock-ratio");

    CvAssignment poly = cvAssignment(CvEvent::polyAftertouch, 2);
    poly.voice = 3;
    poly.allocation = CvAllocation::highest;
    poly.smoothing = CvSmooth::ms15;
    open(poly);
    EXPECT_TRUE(shown("cv-voice-menu"));
    EXPECT_EQ(item("cv-allocation-menu")->property("displayText").toString(),
              QStringLiteral("Highest First"));
    EXPECT_EQ(item("cv-voice-menu")->property("displayText").toString(), QStringLiteral("Voice 3"));
    shot("cv-editor-poly-aftertouch");

    // The same assignment on firmware with none of the four features: the message takes the place
    // of the rows.
    open(poly, 7, {false, false, false, false});
    EXPECT_TRUE(shown("cv-unsupported"));
    EXPECT_EQ(text("cv-unsupported"),
              QStringLiteral("Update the module firmware to assign Poly Aftertouch."));
    EXPECT_FALSE(shown("cv-midi-source-menu"));
    EXPECT_FALSE(shown("cv-voltage-range"));
    shot("cv-editor-unsupported");

    CvAssignment stick;
    stick.event = CvEvent::hidStick;
    stick.hidWord = 0x80000101;
    stick.hidExtra = 0x12345678;
    open(stick);
    EXPECT_EQ(item("cv-event-menu")->property("displayText").toString(),
              QStringLiteral("Gamepad stick"));
    EXPECT_FALSE(shown("cv-midi-channel-menu"));
    shot("cv-editor-gamepad");
}

// Both modes hold their range in tenths of a volt: 35 and -12 are +3.5 V and -1.2 V, while 20 and
// -30 are the whole volts +2 V and -3 V.
TEST(CvGallery, RangeEditorInBothModes)
{
    QmlFixture f(QSize(420, 300));
    ASSERT_NE(f.load(scene(QStringLiteral(R"(
        Column {
            width: 388
            spacing: 16
            VoltageRangeEditor { objectName: "tenths"; width: 388; rangeMax: 35; rangeMin: -12 }
            VoltageRangeEditor { objectName: "whole"; width: 388; wholeVolts: true
                                 rangeMax: 20; rangeMin: -30 }
        })"))),
              nullptr);
    QTest::qWait(20);
    f.saveShot(QStringLiteral("cv-range-editor-modes"));
    auto* whole = f.find<QQuickItem>(QStringLiteral("whole"))
                      ->property("rangeState")
                      .value<VoltageRangeEditorState*>();
    auto* tenths = f.find<QQuickItem>(QStringLiteral("tenths"))
                       ->property("rangeState")
                       .value<VoltageRangeEditorState*>();
    ASSERT_TRUE(whole && tenths);
    // Both editors are opened for editing, so that the second screenshot differs from the first.
    ASSERT_TRUE(tenths->open(false));
    ASSERT_TRUE(whole->open(true));
    // 2.5 is a number but not a whole one, so commit() refuses it in this mode.
    whole->setFieldText(QStringLiteral("2.5"));
    EXPECT_FALSE(whole->commit());
    QTest::qWait(20);
    f.saveShot(QStringLiteral("cv-range-editor-fields"));
}

// Draws the events 0 to 13 in two colours and two sizes, for looking at; the check is that the
// scene loads. The window's 1100 comes from the large row: 14 icons of 72 and 13 gaps of 4 make
// 1060, and the Pane's padding adds 32.
TEST(CvGallery, EventIcons)
{
    QmlFixture f(QSize(1100, 220));
    // The icons reach their colour through the id colourRow, because that modelData belongs to the
    // outer Repeater's delegate and not to the inner ones, which count from 0 to 13.
    ASSERT_NE(f.load(scene(QStringLiteral(R"(
        Column {
            spacing: 8
            Repeater {
                model: [Theme.onSurface, "#2186bf"]
                Column {
                    id: colourRow
                    required property color modelData
                    spacing: 4
                    Row {
                        spacing: 12
                        Repeater {
                            model: 14
                            CvEventIcon { required property int index; event: index
                                          color: colourRow.modelData }
                        }
                    }
                    Row {
                        spacing: 4
                        Repeater {
                            model: 14
                            CvEventIcon { required property int index; event: index
                                          width: 72; height: 72; color: colourRow.modelData }
                        }
                    }
                }
            }
        })"))),
              nullptr);
    QTest::qWait(20);
    f.saveShot(QStringLiteral("cv-event-icons"));
}
