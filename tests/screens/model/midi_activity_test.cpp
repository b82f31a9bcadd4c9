/*
 * Checks how activity masks become badges beside the jacks, and when the badge state polls its
 * monitor. The first tests call the decoding and layout functions directly with made-up rectangles
 * and masks, so each expected position can be worked out by hand and no window is needed. The
 * polling tests drive one state object with a fake monitor that counts starts and stops, and a
 * real window that supplies frames, because a start waits for a frame while a stop takes effect at
 * once. Those counts add up through a test, so moving a step changes the numbers expected after
 * it.
 */
#include "screens/model/midi_activity_state.h"

#include "fake_activity_monitor.h"
#include "support/gl_driver_pin.h"
#include "support/qml_fixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace vesk {
namespace {

// Every expected rectangle below depends on this size: the right-hand limits come from the 400,
// the lowest top of a 28 high badge, 272, from the 300.
const QSizeF view(400, 300);

// One jack rectangle and mask with the badge they should give. In the mask, bits 0 and 1 belong to
// Bluetooth, 2 and 3 to USB, and 4 and 5 to TRS; for USB the lower bit is input, so 0x04 is input
// alone and 0x0C both directions.
struct PortCase {
    // Becomes the suffix of the gtest name, so it has to be unique in its suite and made of
    // letters and digits.
    const char* name;
    // Index into midiPortEntries: 0 is Bluetooth, 1 USB, 2 MIDI In and 3 MIDI Out.
    std::size_t entry;
    QRectF jack;
    int activity;
    std::optional<QRectF> rect; // none: no badge
    bool left;
    bool input;
    bool output;
};

class MidiPortBadgeTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(MidiPortBadgeTest, PlacesTheArrowsBesideTheJack)
{
    const PortCase& c = GetParam();
    const std::optional<MidiPortBadge> badge =
        midiPortBadge(midiPortEntries[c.entry], c.jack, c.activity, view);
    // Once both sides agree on whether there is a badge, the return below also covers the case
    // without an expected rectangle, so *c.rect is not read when empty.
    ASSERT_EQ(badge.has_value(), c.rect.has_value());
    if (!badge) {
        return;
    }
    // QRectF compares its coordinates approximately, so sums such as 44.9 + 20 + 10 may differ
    // from 74.9 in the last digits.
    EXPECT_EQ(badge->rect, *c.rect);
    EXPECT_EQ(badge->left, c.left);
    EXPECT_EQ(badge->inputActive, c.input);
    EXPECT_EQ(badge->outputActive, c.output);
}

// A badge is 32 wide and ends 10 before the jack, or begins 10 after it when the left has no room.
// For NoRoomEitherSide the left edge would be 40 - 42 = -2, and on the right 40 + 326 + 10 = 376
// leaves 24 of the 400, less than the 32 needed. For ClampedAtTheBottom the centre is y 300, so
// the top would be 286 and is held at 300 - 28 = 272.
INSTANTIATE_TEST_SUITE_P(
    Layout, MidiPortBadgeTest,
    ::testing::Values(
        // USB at (100, 100, 20 x 40): left edge 100 - 10 - 32 = 58, centred on y 120.
        PortCase{"UsbInputLeftOfJack",
                 1,
                 {100, 100, 20, 40},
                 0x04,
                 QRectF(58, 106, 32, 28),
                 true,
                 true,
                 false},
        // Both directions stack two arrows 3 apart: 59 high.
        PortCase{"UsbBothArrowsStack",
                 1,
                 {100, 100, 20, 40},
                 0x0C,
                 QRectF(58, 90.5, 32, 59),
                 true,
                 true,
                 true},
        // Bits of other ports leave the entry idle; the badge is still placed, empty.
        PortCase{"OtherPortsBitsLeaveItIdle",
                 1,
                 {100, 100, 20, 40},
                 0x33,
                 QRectF(58, 106, 32, 28),
                 true,
                 false,
                 false},
        // The Bluetooth badge shows no output even with bit 1 set.
        PortCase{"BleShowsNoOutput",
                 0,
                 {100, 100, 30, 15},
                 0x03,
                 QRectF(58, 93.5, 32, 28),
                 true,
                 true,
                 false},
        // MIDI In shows only TRS input, MIDI Out only TRS output.
        PortCase{"TrsInAtMidiIn",
                 2,
                 {100, 100, 20, 20},
                 0x30,
                 QRectF(58, 96, 32, 28),
                 true,
                 true,
                 false},
        PortCase{"TrsOutAtMidiOut",
                 3,
                 {100, 100, 20, 20},
                 0x30,
                 QRectF(58, 96, 32, 28),
                 true,
                 false,
                 true},
        // x = 45 - 42 = 3 is still left; at 44.9 it goes right of the jack.
        PortCase{"JustRoomOnTheLeft",
                 1,
                 {45, 100, 20, 20},
                 0x04,
                 QRectF(3, 96, 32, 28),
                 true,
                 true,
                 false},
        PortCase{"NoRoomOnTheLeft",
                 1,
                 {44.9, 100, 20, 20},
                 0x04,
                 QRectF(74.9, 96, 32, 28),
                 false,
                 true,
                 false},
        // Right of the jack, but past the view's right margin: nothing.
        PortCase{
            "NoRoomEitherSide", 1, {40, 100, 326, 20}, 0x04, std::nullopt, false, false, false},
        // The top is kept inside the view.
        PortCase{"ClampedAtTheTop",
                 1,
                 {100, -30, 20, 20},
                 0x0C,
                 QRectF(58, 0, 32, 59),
                 true,
                 true,
                 true},
        PortCase{"ClampedAtTheBottom",
                 1,
                 {100, 290, 20, 20},
                 0x04,
                 QRectF(58, 272, 32, 28),
                 true,
                 true,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the step from controls to rectangles: the USB and TRS badges take theirs from the lookup,
// while Bluetooth has no jack and is built around the status light's centre.
TEST(MidiPortBadges, UseTheJacksAndTheStatusLightCentre)
{
    const std::map<PanelControl, QRectF> jacks{{PanelControl::usb, {100, 50, 20, 40}},
                                               {PanelControl::midiIn, {100, 150, 20, 20}}};
    // Answers nullopt for a control missing from the map, which is how a jack that can't be placed
    // is reported.
    const ControlRects rects = [&](PanelControl control) -> std::optional<QRectF> {
        const auto it = jacks.find(control);
        return it == jacks.end() ? std::nullopt : std::optional<QRectF>(it->second);
    };
    // 0x3F sets both directions of all three ports, so whatever a badge leaves out below is due to
    // its entry and not to the mask.
    const auto badges = midiPortBadges(0x3F, rects, QPointF(200, 20), view);
    ASSERT_TRUE(badges[0]);
    // A 30 x 15 rectangle on the light's centre: left edge 185 - 42.
    EXPECT_EQ(badges[0]->rect, QRectF(143, 6, 32, 28));
    EXPECT_EQ(badges[0]->role, QStringLiteral("port"));
    ASSERT_TRUE(badges[1]);
    // Two arrows of 28 with 3 between them: 28 + 3 + 28 = 59.
    EXPECT_EQ(badges[1]->rect.height(), 59);
    ASSERT_TRUE(badges[2]);
    EXPECT_TRUE(badges[2]->inputActive);
    EXPECT_FALSE(badges[2]->outputActive);
    // MIDI Out has no rectangle: skipped.
    EXPECT_FALSE(badges[3]);

    // A status light centre outside the view draws no Bluetooth badge.
    EXPECT_FALSE(midiPortBadges(0x01, rects, QPointF(200, -1), view)[0]);
    // An unknown centre gives the same result as one outside the view.
    EXPECT_FALSE(midiPortBadges(0x01, rects, std::nullopt, view)[0]);
}

TEST(MidiPortBadges, NameAndKeyEachArrow)
{
    EXPECT_EQ(midiArrowName(QStringLiteral("ble"), true), QStringLiteral("BLE MIDI input active"));
    EXPECT_EQ(midiArrowName(QStringLiteral("trs"), false),
              QStringLiteral("TRS MIDI output active"));
    EXPECT_EQ(midiArrowKey(QStringLiteral("usb"), false), QStringLiteral("midi-activity-usb-out"));
    // With a mask of 0 the badge still exists, only without arrows, so its role can be read from
    // an idle port.
    const auto out = midiPortBadge(midiPortEntries[3], QRectF(100, 100, 20, 20), 0, view);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->role, QStringLiteral("out"));
}

// Each output owns four bits, output 1 the lowest: in 0x51 the nibble for jack 0 is 1 and the one
// for jack 1 is 5. Jack indices count from 0, so the eight nibbles fill the 32 bits.
TEST(CvActivity, TakesEachOutputsEventFromItsNibble)
{
    // 0x51: Note on jack 1, Gate on jack 2, nothing elsewhere.
    EXPECT_EQ(cvActivityEvent(0x51, 0), CvEvent::notePitch);
    EXPECT_EQ(cvActivityEvent(0x51, 1), CvEvent::noteGate);
    // A zero nibble is an event of its own, unassigned, and differs from the nullopt given for a
    // value that is no event.
    for (int jack = 2; jack < 8; ++jack) {
        EXPECT_EQ(cvActivityEvent(0x51, jack), CvEvent::unassigned) << jack;
    }
    // Output 8 in the top nibble: the mask is negative as a signed int.
    EXPECT_EQ(cvActivityEvent(0xD0000000u, 7), CvEvent::clock);
    // -0x30000000 wraps to 0xD0000000 as an unsigned 32-bit value, so the top nibble is 13 again.
    EXPECT_EQ(cvActivityEvent(static_cast<std::uint32_t>(-0x30000000), 7), CvEvent::clock);
    // 14 and 15 are no events.
    EXPECT_EQ(cvActivityEvent(0xE, 0), std::nullopt);
    EXPECT_EQ(cvActivityEvent(0xF0, 1), std::nullopt);
    // Index 8 would need bits 32 to 35, which the mask doesn't have.
    EXPECT_EQ(cvActivityEvent(0x1, 8), std::nullopt);
}

TEST(CvActivity, LabelsEveryEvent)
{
    const std::vector<std::pair<CvEvent, const char*>> labels{
        {CvEvent::unassigned, ""},
        {CvEvent::notePitch, "Note"},
        {CvEvent::controlChange, "CC"},
        {CvEvent::velocity, "Velocity"},
        {CvEvent::pitchBend, "Bend"},
        {CvEvent::noteGate, "Gate"},
        {CvEvent::channelAftertouch, "Pressure"},
        {CvEvent::polyAftertouch, "Poly AT"},
        {CvEvent::start, "Start"},
        {CvEvent::stop, "Stop"},
        {CvEvent::hidStick, "Stick"},
        {CvEvent::hidTrigger, "Trigger"},
        {CvEvent::hidButton, "Gate"},
        {CvEvent::clock, "Clock"}};
    // Ties the table to the number of events, so an event added without a row here fails the test.
    // Two events share the label Gate, so a label alone doesn't identify its event.
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(cvEventCount));
    for (const auto& [event, label] : labels) {
        EXPECT_EQ(cvActivityLabel(event), QString::fromLatin1(label)) << static_cast<int>(event);
    }
    // The functions take an index from 0, while the name and key count outputs from 1. The key
    // also holds the label, so it changes when the output's event does.
    EXPECT_EQ(cvBadgeName(0, QStringLiteral("Note")), QStringLiteral("CV 1 Note output active"));
    EXPECT_EQ(cvBadgeKey(7, QStringLiteral("Poly AT")), QStringLiteral("cv-activity-8-Poly AT"));
}

struct CvCase {
    const char* name;
    QRectF jack;
    std::optional<QRectF> rect;
    bool left;
};

// Each case runs on jack 0 with mask 0x1, so the label is Note throughout and only the jack's
// rectangle decides the outcome.
class CvBadgeTest : public ::testing::TestWithParam<CvCase> {};

TEST_P(CvBadgeTest, ChoosesTheSideWithRoom)
{
    const CvCase& c = GetParam();
    const std::optional<CvBadge> badge = cvBadge(0, c.jack, 0x1, view);
    ASSERT_EQ(badge.has_value(), c.rect.has_value());
    if (!badge) {
        return;
    }
    EXPECT_EQ(badge->rect, *c.rect);
    EXPECT_EQ(badge->left, c.left);
    EXPECT_EQ(badge->label, QStringLiteral("Note"));
}

// The room on a side is what remains after a gap of 10 at the jack and a margin of 3 at the view's
// edge. For TooTight that is 400 - 360 - 13 = 27 on the right and 50 - 13 = 37 on the left, so
// even the wider side is below 48. For LeftNearTheRightEdge the badge starts at 307 - 10 - 88 =
// 209.
INSTANTIATE_TEST_SUITE_P(
    Layout, CvBadgeTest,
    ::testing::Values(
        // Plenty of room right: 88 wide at R.right + 10, centred on the jack.
        CvCase{"RightWithRoom", {100, 100, 20, 20}, QRectF(130, 96, 88, 28), false},
        // Room right 400 - 320 - 3 = 77 >= 72: stays right at 77 wide.
        CvCase{"RightNarrowed", {290, 100, 20, 20}, QRectF(320, 96, 77, 28), false},
        // Room right 60 < 72 and less than the left's: left, 88 wide.
        CvCase{"LeftNearTheRightEdge", {307, 100, 20, 20}, QRectF(209, 96, 88, 28), true},
        // Room right 60 but even less on the left (57): stays right at 60.
        CvCase{"RightWhenTheLeftIsTighter", {70, 100, 257, 20}, QRectF(337, 96, 60, 28), false},
        // Chosen side under 48: nothing.
        CvCase{"TooTight", {50, 100, 310, 20}, std::nullopt, false},
        CvCase{"ClampedAtTheBottom", {100, 295, 20, 20}, QRectF(130, 272, 88, 28), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CvBadges, LabelOnlyTheActiveJacks)
{
    const ControlRects rects = [](PanelControl control) -> std::optional<QRectF> {
        const int jack = static_cast<int>(control) - static_cast<int>(PanelControl::port1);
        // Controls before port1 have no place in this column, and jack 5 is left out on purpose to
        // stand for a jack that isn't visible.
        if (jack < 0 || jack == 5) {
            return std::nullopt;
        }
        return QRectF(100, 20 + 30 * jack, 20, 20);
    };
    // Nibbles 0 and 1 are Note and Gate. The top one, 14, is no event, so jack 7 must end up like
    // the unassigned jacks: a badge with an empty label.
    const auto badges = cvBadges(0xE0000051u, rects, view);
    ASSERT_TRUE(badges[0]);
    EXPECT_EQ(badges[0]->label, QStringLiteral("Note"));
    ASSERT_TRUE(badges[1]);
    EXPECT_EQ(badges[1]->label, QStringLiteral("Gate"));
    for (int jack : {2, 3, 4, 6, 7}) {
        ASSERT_TRUE(badges[jack]) << jack;
        EXPECT_TRUE(badges[jack]->label.isEmpty()) << jack;
    }
    // A jack without a rectangle has no badge at all.
    EXPECT_FALSE(badges[5]);
}

struct CvInput {
    QRectF rect;
    bool left;
    const char* label;
};

// One arrangement of badges before separation and the chips expected after it. The name is only a
// trace message, so it may be a sentence.
struct SeparateCase {
    const char* name;
    // The TRS input arrow's badge at MIDI In, and whether data flows in.
    std::optional<QRectF> port;
    bool portActive;
    std::vector<CvInput> cv; // jacks 0, 1, ...
    qreal height;
    // Holds one entry for each entry of cv. An empty QRectF differs from none: the badge stays
    // where it was but has no chip.
    std::vector<std::optional<QRectF>> chips; // none: dropped
};

// Chips are 28 high and a pushed one starts 2 below what it hit. The arrow ends at 90 + 28 = 118,
// so Note moves to 120, and Gate, which would have cleared the arrow at 125, moves to 120 + 28 + 2
// = 150. With a height of 170 Gate would end at 178 and is dropped. A chip on the left of its jack
// keeps the right edge: 30 + 88 - 70 = 48 for Note. CC is only 50 wide and starts at 68, just past
// the arrow's right edge at 67. Velocity would need 110 and is cut to 88.
const SeparateCase separateCases[] = {
    {"a label clear of the rest keeps its place, its chip on the jack's side",
     std::nullopt,
     false,
     {{{30, 96, 88, 28}, true, "Note"}, {{130, 196, 88, 28}, false, "Gate"}},
     300,
     {QRectF(48, 96, 70, 28), QRectF(130, 196, 70, 28)}},
    {"a long label is held to its rectangle",
     std::nullopt,
     false,
     {{{30, 96, 88, 28}, true, "Velocity"}},
     300,
     {QRectF(30, 96, 88, 28)}},
    {"an idle label has no chip",
     std::nullopt,
     false,
     {{{30, 96, 88, 28}, true, ""}},
     300,
     {QRectF()}},
    {"a label over a flowing port's arrow moves below it",
     QRectF(35, 90, 32, 28),
     true,
     {{{30, 96, 88, 28}, true, "Note"}},
     300,
     {QRectF(48, 120, 70, 28)}},
    {"an idle port's badge draws nothing and pushes nothing",
     QRectF(35, 90, 32, 28),
     false,
     {{{30, 96, 88, 28}, true, "Note"}},
     300,
     {QRectF(48, 96, 70, 28)}},
    {"a short label beside the arrow stays",
     QRectF(35, 90, 32, 28),
     true,
     {{{30, 96, 88, 28}, true, "CC"}},
     300,
     {QRectF(68, 96, 50, 28)}},
    {"a moved label pushes the next one on",
     QRectF(35, 90, 32, 28),
     true,
     {{{30, 96, 88, 28}, true, "Note"}, {{30, 125, 88, 28}, true, "Gate"}},
     300,
     {QRectF(48, 120, 70, 28), QRectF(48, 150, 70, 28)}},
    {"the higher label keeps its place, whatever its jack",
     std::nullopt,
     false,
     {{{30, 110, 88, 28}, true, "Note"}, {{30, 96, 88, 28}, true, "Gate"}},
     300,
     {QRectF(48, 126, 70, 28), QRectF(48, 96, 70, 28)}},
    {"a label pushed past the bottom is dropped",
     QRectF(35, 90, 32, 28),
     true,
     {{{30, 96, 88, 28}, true, "Note"}, {{30, 125, 88, 28}, true, "Gate"}},
     170,
     {QRectF(48, 120, 70, 28), std::nullopt}},
};

TEST(CvBadges, ChipsHugTheirLabelsAndGiveWayDownwards)
{
    // Ten pixels a letter: "Note" takes 4 + 20 + 2 + 40 + 4 = 70.
    const LabelWidth tenPerLetter = [](const QString& label) { return 10.0 * label.size(); };
    for (const SeparateCase& c : separateCases) {
        SCOPED_TRACE(c.name);
        std::array<std::optional<MidiPortBadge>, 4> ports;
        if (c.port) {
            // Slot 2 is the MIDI In entry. The last flag, output, stays false, so portActive alone
            // decides whether the badge draws an arrow.
            ports[2] = MidiPortBadge{
                QStringLiteral("trs"), QStringLiteral("port"), *c.port, true, c.portActive, false};
        }
        std::array<std::optional<CvBadge>, 8> badges;
        for (std::size_t i = 0; i < c.cv.size(); ++i) {
            badges[i] = CvBadge{int(i), c.cv[i].rect, c.cv[i].left,
                                QString::fromLatin1(c.cv[i].label), QRectF()};
        }
        // Works on the array in place: it fills in each chip, moves the badge's rectangle along
        // and resets the badges that no longer fit.
        separateCvBadges(badges, ports, tenPerLetter, c.height);
        for (std::size_t i = 0; i < c.cv.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(badges[i].has_value(), c.chips[i].has_value());
            if (!badges[i]) {
                continue;
            }
            EXPECT_EQ(badges[i]->chip, *c.chips[i]);
            // The badge moves with its chip.
            EXPECT_EQ(badges[i]->rect.top(),
                      c.chips[i]->isNull() ? c.cv[i].rect.top() : c.chips[i]->top());
        }
    }
}

// Polling follows what is on screen: a window shown, a projection present, the page uncovered.
class MidiActivityPollingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // state.
        ASSERT_NE(fixture.load(QStringLiteral("import QtQuick\nItem {}")), nullptr);
        state = std::make_unique<MidiActivityState>();
        state->setWindow(&fixture.window());
        state->setMonitor(&monitor);
    }
    // The state goes while the window and the monitor still exist, since its destructor may call
    // stopActivity() on the monitor.
    void TearDown() override { state.reset(); }

    // Builds a new object on every call, so setting it twice counts as a changed projection even
    // though the pose is the same. The size is that of the fixture's window.
    static std::shared_ptr<const PanelProjection> overview()
    {
        const ModelBounds bounds{{-0.28, -0.86, -0.17}, {0.28, 0.86, 0.17}};
        return std::make_shared<PanelProjection>(
            cameraForPose(frameOverview(bounds), bounds.radius()), QSizeF(380, 640));
    }
    // Lets the window draw one frame and the queued start run.
    void nextFrame()
    {
        // The spy must exist before update(), or a frame swapped early would be missed. wait()
        // only sees later signals, hence the look at the count first.
        QSignalSpy swapped(&fixture.window(), &QQuickWindow::frameSwapped);
        fixture.window().update();
        ASSERT_TRUE(swapped.count() > 0 || swapped.wait(3000));
        QCoreApplication::processEvents();
    }

    test::QmlFixture fixture{QSize(380, 640), test::QmlFixture::Rendering::hardware};
    test::FakeActivityMonitor monitor;
    std::unique_ptr<MidiActivityState> state;
};

TEST_F(MidiActivityPollingTest, StartsOneFrameAfterThePanelTurnsToTheCameraAndStopsWhenItTurnsAway)
{
    // True although no projection is set yet: the tickers depend on the window and the cover, not
    // on where the panel faces.
    EXPECT_TRUE(state->tickersEnabled());
    EXPECT_EQ(monitor.starts, 0);
    state->setProjection(overview());
    EXPECT_EQ(monitor.starts, 0) << "before the frame";
    nextFrame();
    EXPECT_EQ(monitor.starts, 1);

    // Another projection (the camera moved) keeps polling as it is.
    state->setProjection(overview());
    nextFrame();
    EXPECT_EQ(monitor.starts, 1);
    EXPECT_EQ(monitor.stops, 0);

    // Losing the projection stops polling inside the call; no frame is needed, unlike for a start.
    state->setProjection(nullptr);
    EXPECT_EQ(monitor.stops, 1);
    EXPECT_FALSE(monitor.running);

    state->setProjection(overview());
    EXPECT_EQ(monitor.starts, 1);
    nextFrame();
    EXPECT_EQ(monitor.starts, 2);
    EXPECT_TRUE(monitor.running);
}

TEST_F(MidiActivityPollingTest, AStartIsDroppedWhenThePanelTurnsAwayBeforeTheFrame)
{
    state->setProjection(overview());
    // The start is still pending here, so it is cancelled and nothing has to be stopped.
    state->setProjection(nullptr);
    nextFrame();
    EXPECT_EQ(monitor.starts, 0);
}

TEST_F(MidiActivityPollingTest, ACoveringPageAndAHiddenWindowStopIt)
{
    state->setProjection(overview());
    nextFrame();
    ASSERT_EQ(monitor.starts, 1);

    state->setCovered(true);
    EXPECT_FALSE(state->tickersEnabled());
    EXPECT_EQ(monitor.stops, 1);
    state->setCovered(false);
    nextFrame();
    EXPECT_EQ(monitor.starts, 2);

    fixture.window().hide();
    // Lets pending events run after hide() before the results are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->tickersEnabled());
    EXPECT_EQ(monitor.stops, 2);
    fixture.window().show();
    // Without an exposed window the frame awaited next might not come.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.window()));
    nextFrame();
    EXPECT_EQ(monitor.starts, 3);
    EXPECT_TRUE(monitor.running);

    // Covered while turned away: nothing to stop, and nothing starts on return until it is
    // uncovered.
    state->setProjection(nullptr);
    state->setCovered(true);
    state->setProjection(overview());
    nextFrame();
    EXPECT_EQ(monitor.starts, 3);
    // The third stop came from the null projection; covering the view after that adds none,
    // because polling had already ended.
    EXPECT_EQ(monitor.stops, 3);
}

TEST_F(MidiActivityPollingTest, ANewMonitorTakesOverAndDisposingStops)
{
    state->setProjection(overview());
    nextFrame();
    test::FakeActivityMonitor next;
    // The old monitor is stopped during the call, while the new one has to wait for a frame like
    // any other start.
    state->setMonitor(&next);
    EXPECT_EQ(monitor.stops, 1);
    nextFrame();
    EXPECT_EQ(next.starts, 1);
    EXPECT_EQ(monitor.starts, 1);

    // Reset here and not left to TearDown(), because next is a local and is gone by the time
    // TearDown() runs.
    state.reset();
    EXPECT_EQ(next.stops, 1);
    EXPECT_EQ(monitor.stops, 1);
}

TEST_F(MidiActivityPollingTest, ReleasedBadgesStopOnceAndFollowNothingMore)
{
    state->setProjection(overview());
    nextFrame();
    // Makes the one stop expected in this test; the destruction further down must not add a
    // second.
    state->release();
    EXPECT_EQ(monitor.stops, 1);
    // Awaiting destruction, a returning projection must not start or stop anything.
    state->setProjection(nullptr);
    state->setProjection(overview());
    nextFrame();
    state.reset();
    EXPECT_EQ(monitor.starts, 1);
    EXPECT_EQ(monitor.stops, 1);
}

TEST_F(MidiActivityPollingTest, BadgesFollowTheMonitorsValues)
{
    state->setProjection(overview());
    // Both spies are created after the projection is set, so the badges built for it aren't
    // counted.
    QSignalSpy ports(state.get(), &MidiActivityState::portBadgesChanged);
    QSignalSpy cv(state.get(), &MidiActivityState::cvBadgesChanged);
    // Bits 2 and 3 are the two USB directions, so entry 1 shows both arrows. The badges are
    // rebuilt within the setter's signal, without waiting for a frame.
    monitor.setMidiActivity(0x0C);
    EXPECT_EQ(ports.count(), 1);
    EXPECT_EQ(cv.count(), 0) << "each layer rebuilds on its own value";
    ASSERT_TRUE(state->portBadges()[1]);
    EXPECT_TRUE(state->portBadges()[1]->inputActive);
    EXPECT_TRUE(state->portBadges()[1]->outputActive);

    // Output 8 at Clock and output 1 at Note: negative as the monitor's int.
    monitor.setCvActivity(0xD0000001u);
    // Still 1 from the MIDI value: a CV change leaves the port badges alone.
    EXPECT_EQ(ports.count(), 1);
    ASSERT_TRUE(state->cvBadgesNow()[7]);
    EXPECT_EQ(state->cvBadgesNow()[7]->label, QStringLiteral("Clock"));
    EXPECT_EQ(state->cvBadgesNow()[0]->label, QStringLiteral("Note"));

    // A nibble past the known events draws nothing and reads nothing past the table.
    monitor.setCvActivity(0xF0000000u);
    EXPECT_TRUE(state->cvBadgesNow()[7]->label.isEmpty());

    // Without a projection no jack has a position, so both layers must be emptied and not keep
    // their last badges.
    state->setProjection(nullptr);
    for (const auto& badge : state->cvBadgesNow()) {
        EXPECT_FALSE(badge);
    }
    for (const auto& badge : state->portBadges()) {
        EXPECT_FALSE(badge);
    }
}

} // namespace
} // namespace vesk
