/*
 * Checks the connection page's sizing rules, the numbering of the panel's controls and the wording
 * of status messages, all without a window. The layout functions are plain calls from sizes and
 * flags to results, so their tables hold exact pixel values on both sides of each threshold. The
 * status messages are different: one object remembers the previous observation, and the expected
 * text depends on the order in which the steps are fed to it.
 */
#include "screens/connection/connection_page_layout.h"
#include "screens/connection/connection_status_messages.h"
#include "screens/connection/panel_control.h"

#include <gtest/gtest.h>

using namespace vesk;

// Both conditions must hold for the compact form. At 419 an unconnected page keeps the full 154,
// and at 420 a connected one does too, so the limit itself is not compact.
TEST(ConnectionPageLayout, BrandIsCompactOnlyWhenConnectedBelow420)
{
    struct Case {
        qreal width;
        bool connected;
        qreal brand;
        bool compact;
    } cases[] = {
        {419, true, 96, true}, // 0.24 x 419 = 100.6, capped at 96
        {300, true, 72, true}, // 0.24 x 300
        {420, true, 154, false}, {419, false, 154, false}, {1000, true, 154, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.connected ? " connected" : ""));
        const BrandSize size = brandSize(c.width, c.connected);
        EXPECT_DOUBLE_EQ(size.width, c.brand);
        EXPECT_EQ(size.compact, c.compact);
    }
}

// The threshold is 900 times the text scale, with the scale held at 1 or more. At 1.2 it is 1080,
// so 1079 is still narrow. At 0.8 a plain product would give 720 and let 899 through.
TEST(ConnectionPageLayout, AppBarIsWideFrom900ScaledWithText)
{
    EXPECT_TRUE(appBarWide(900, 1));
    EXPECT_FALSE(appBarWide(899, 1));
    // Smaller text never lowers the threshold.
    EXPECT_FALSE(appBarWide(899, 0.8));
    EXPECT_FALSE(appBarWide(1079, 1.2));
    EXPECT_TRUE(appBarWide(1080, 1.2));
}

// In a wide body the stage takes 43% of the width before connecting, at most 560, and 25%
// afterwards, at most 380. At 1000 that is 430 and 250; at 2000 the shares would be 860 and 500,
// so the caps apply. One pixel is left between stage and content, as in 569 and 570. In a narrow
// body the stage is inset by 20 on each side, while the content below spans the full width.
TEST(ConnectionPageLayout, StageAndContentSplitTheBody)
{
    struct Case {
        const char* name;
        QSizeF body;
        bool connected;
        QRectF stage;
        QRectF content;
    } cases[] = {
        {"wide, not connected: stage right, chooser left",
         {1000, 600},
         false,
         QRectF(QPointF(570, 0), QPointF(1000, 600)),
         QRectF(QPointF(0, 0), QPointF(569, 600))},
        {"wide, connected: stage left, panel right",
         {1000, 600},
         true,
         QRectF(0, 0, 250, 600),
         QRectF(QPointF(251, 0), QPointF(1000, 600))},
        {"very wide caps the stages",
         {2000, 600},
         false,
         QRectF(QPointF(1440, 0), QPointF(2000, 600)),
         QRectF(QPointF(0, 0), QPointF(1439, 600))},
        {"very wide connected",
         {2000, 600},
         true,
         QRectF(0, 0, 380, 600),
         QRectF(QPointF(381, 0), QPointF(2000, 600))},
        {"narrow, not connected: stage on top",
         {500, 800},
         false,
         QRectF(QPointF(20, 0), QPointF(480, 280)),
         QRectF(QPointF(0, 281), QPointF(500, 800))},
        {"narrow, connected",
         {500, 800},
         true,
         QRectF(QPointF(20, 0), QPointF(480, 416)),
         QRectF(QPointF(0, 417), QPointF(500, 800))},
        {"620 wide and low is wide",
         {620, 400},
         false,
         QRectF(QPointF(353.4, 0), QPointF(620, 400)),
         QRectF(QPointF(0, 0), QPointF(352.4, 400))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF stage = stageRect(c.body, c.connected);
        const QRectF content = contentRect(c.body, c.connected);
        // The edges are compared one by one with a tolerance because 57% of 620 is 353.4, which a
        // double cannot hold exactly.
        EXPECT_NEAR(stage.left(), c.stage.left(), 1e-9);
        EXPECT_NEAR(stage.top(), c.stage.top(), 1e-9);
        EXPECT_NEAR(stage.right(), c.stage.right(), 1e-9);
        EXPECT_NEAR(stage.bottom(), c.stage.bottom(), 1e-9);
        EXPECT_NEAR(content.left(), c.content.left(), 1e-9);
        EXPECT_NEAR(content.top(), c.content.top(), 1e-9);
        EXPECT_NEAR(content.right(), c.content.right(), 1e-9);
        EXPECT_NEAR(content.bottom(), c.content.bottom(), 1e-9);
    }
    // Height decides for a body 620 wide: the table's 400 high one is wide, and 420 is not. At 740
    // the body is wide even at a height of 900, where 739 is still narrow.
    EXPECT_FALSE(bodyWide({620, 420}));
    EXPECT_TRUE(bodyWide({740, 900}));
    EXPECT_FALSE(bodyWide({739, 900}));
}

// The panel has 15 positions, 0 to 14, while the CV ports have their own numbering from 0 to 7.
// The same port8 is therefore 14 in the first and 7 in the second. One step past the end gives no
// control, and so does -1, which lets callers pass an unset index.
TEST(PanelControlOrder, PortsFollowTheFixedOrder)
{
    EXPECT_EQ(panelControlAt(0), PanelControl::usb);
    EXPECT_EQ(panelControlAt(6), PanelControl::wifi);
    EXPECT_EQ(panelControlAt(14), PanelControl::port8);
    EXPECT_EQ(panelControlAt(15), std::nullopt);
    EXPECT_EQ(panelControlAt(-1), std::nullopt);
    EXPECT_EQ(cvPortControl(0), PanelControl::port1);
    EXPECT_EQ(cvPortControl(7), PanelControl::port8);
    EXPECT_EQ(cvPortControl(8), std::nullopt);
}

namespace {

// Fields other than the role and the mounted flag keep their defaults. In the steps below, role 2
// is told as host, role 1 as device, and role 0 produces no message.
UsbStatus usb(int64_t role, bool mounted)
{
    UsbStatus status;
    status.role = role;
    status.mounted = mounted;
    return status;
}

} // namespace

// Each step is one notification of the view model; the messages are what it adds.
TEST(ConnectionStatusMessages, ToldOncePerChange)
{
    // The expected messages depend on what the earlier steps left behind, so a step cannot be
    // moved or removed on its own.
    struct Step {
        const char* name;
        std::optional<UsbStatus> usb;
        bool connected;
        std::optional<BleMidiStatus> bleMidi;
        bool central;
        std::vector<StatusMessage> expected;
    };
    const auto none = std::vector<StatusMessage>{};
    // Only a change is told: host mounted twice gives one message, and unmounted twice gives one
    // more. BLE MIDI going idle is told after connected but not after discoverable, and
    // discoverable is not told while acting as central. Losing the module says nothing but forgets
    // the role, which is why the last step tells the host role again.
    const Step steps[] = {
        {"not connected", std::nullopt, false, std::nullopt, false, none},
        {"connected as host",
         usb(2, true),
         true,
         BleMidiStatus::idle,
         false,
         {{QStringLiteral("Module connected as USB Host."), false}}},
        {"same role on the next poll", usb(2, true), true, BleMidiStatus::idle, false, none},
        {"host unmounted",
         usb(2, false),
         true,
         BleMidiStatus::idle,
         false,
         {{QStringLiteral("USB Host disconnected."), false}}},
        {"still unmounted", usb(2, false), true, BleMidiStatus::idle, false, none},
        {"device role, mounted",
         usb(1, true),
         true,
         BleMidiStatus::idle,
         false,
         {{QStringLiteral("Module connected as USB Device."), false}}},
        {"device unmounted",
         usb(1, false),
         true,
         BleMidiStatus::idle,
         false,
         {{QStringLiteral("USB Device disconnected."), false}}},
        {"negotiating says nothing", usb(0, true), true, BleMidiStatus::idle, false, none},
        {"BLE MIDI discoverable",
         usb(0, true),
         true,
         BleMidiStatus::discoverable,
         false,
         {{QStringLiteral("BLE MIDI discoverable. Waiting to connect…"), true}}},
        {"discoverable to idle says nothing", usb(0, true), true, BleMidiStatus::idle, false, none},
        {"discoverable as central says nothing", usb(0, true), true, BleMidiStatus::discoverable,
         true, none},
        {"BLE MIDI connected",
         usb(0, true),
         true,
         BleMidiStatus::connected,
         true,
         {{QStringLiteral("BLE MIDI connected."), true}}},
        {"connected to idle",
         usb(0, true),
         true,
         BleMidiStatus::idle,
         false,
         {{QStringLiteral("BLE MIDI disconnected."), true}}},
        {"disconnected", std::nullopt, false, std::nullopt, false, none},
        {"connected again tells the role again",
         usb(2, true),
         true,
         std::nullopt,
         false,
         {{QStringLiteral("Module connected as USB Host."), false}}},
    };
    // One object has to serve the whole loop. With a new one for each step, the repeated host poll
    // would count as a first sight and be told again.
    ConnectionStatusMessages messages;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(messages.observe(step.usb, step.connected, step.bleMidi, step.central),
                  step.expected);
    }
}
