// Tool tips on the connection page as a user meets them, in the real window on real time: a
// tip goes as soon as the pointer leaves or its control is pressed, never stays over a modal
// barrier, and stands clear of the controls beside its own.

#include "screens/connection/app_window_fixture.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/tooltip_items.h"

using vesk::ConnectionPageState;
using vesk::test::AppWindowTest;

namespace {

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(item->boundingRect());
}

} // namespace

class TooltipBehaviourTest : public AppWindowTest {
protected:
    ConnectionPageState& page()
    {
        return *item(QStringLiteral("connectionPage"))
                    ->property("pageState")
                    .value<ConnectionPageState*>();
    }
    QQuickItem* tip(const QString& text)
    {
        return vesk::test::shownTooltipText(window().contentItem(), text);
    }
    // Rests the pointer on `owner` until its tip has faded in. The status snack bar goes first:
    // while it shows, the management panel's save bar stands above it.
    QQuickItem* hoverUntilShown(const QString& owner, const QString& text)
    {
        QQuickItem* snackBar = item(QStringLiteral("statusSnackBar"));
        EXPECT_TRUE(QTest::qWaitFor([snackBar] { return !snackBar->isVisible(); }, 10'000));
        QQuickItem* target = item(owner);
        EXPECT_TRUE(target && target->isVisible()) << owner.toStdString();
        if (!target) {
            return nullptr;
        }
        QTest::mouseMove(&window(), centreOf(target));
        QQuickItem* shown = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (shown = tip(text)) != nullptr; }, 3000))
            << text.toStdString();
        QTest::qWait(600);
        return shown;
    }
    void moveAway() { QTest::mouseMove(&window(), QPoint(60, 28)); }
    // A few frames, which re-deliver the hover after the scene changed under the pointer.
    void frames() { QTest::qWait(80); }
    void shot(const QString& name) { window().grabWindow().save(galleryPath(name)); }
};

TEST_F(TooltipBehaviourTest, GoesWhenThePointerLeavesOrTheControlIsPressed)
{
    ASSERT_NO_FATAL_FAILURE(connectDemo());
    const QString refresh = QStringLiteral("Refresh");
    QQuickItem* shown = hoverUntilShown(QStringLiteral("save-bar-refresh"), refresh);
    ASSERT_NE(shown, nullptr);
    shot(QStringLiteral("tooltip-refresh"));
    // No room below the save bar: it stands above its button.
    EXPECT_LE(sceneRect(vesk::test::popupItemOf(shown)).bottom(),
              sceneRect(item(QStringLiteral("save-bar-refresh"))).top());
    moveAway();
    frames();
    EXPECT_EQ(tip(refresh), nullptr) << "it lingers after the pointer left";

    // Pressed, it goes and stays away while the pointer rests there.
    ASSERT_NE(hoverUntilShown(QStringLiteral("save-bar-refresh"), refresh), nullptr);
    QTest::mouseClick(&window(), Qt::LeftButton, {},
                      centreOf(item(QStringLiteral("save-bar-refresh"))));
    frames();
    EXPECT_EQ(tip(refresh), nullptr) << "it stays over its pressed control";
    QTest::qWait(1200);
    EXPECT_EQ(tip(refresh), nullptr);
    // Once the pointer has left, it comes back with the next rest.
    moveAway();
    frames();
    EXPECT_NE(hoverUntilShown(QStringLiteral("save-bar-refresh"), refresh), nullptr);
    moveAway();
}

TEST_F(TooltipBehaviourTest, NeverStaysOverAModalBarrier)
{
    ASSERT_NO_FATAL_FAILURE(connectDemo());
    const QString help = QStringLiteral("Show MIDI Signal Flow");
    // The press that opens the dialog takes the tip away.
    ASSERT_NE(hoverUntilShown(QStringLiteral("midi-signal-flow-help"), help), nullptr);
    QTest::mouseClick(&window(), Qt::LeftButton, {},
                      centreOf(item(QStringLiteral("midi-signal-flow-help"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().signalFlowOpen(); }, 1000));
    frames();
    shot(QStringLiteral("tooltip-signal-flow-open"));
    EXPECT_EQ(tip(help), nullptr);
    page().closeSignalFlow();
    moveAway();
    frames();

    // A barrier that comes up under a resting pointer takes the tips under it away too.
    struct Case {
        const char* owner;
        QString text;
    } cases[] = {
        {"midi-signal-flow-help", help},
        {"connectionBadge", vm().connectionLabel() + QStringLiteral(" · Connected")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        ASSERT_NE(hoverUntilShown(QString::fromLatin1(c.owner), c.text), nullptr);
        page().openSignalFlow();
        frames();
        EXPECT_EQ(tip(c.text), nullptr);
        page().closeSignalFlow();
        moveAway();
        frames();
    }
}

// "Set up BLE MIDI" sits under the role drop-down at the panel's right edge: its tip must not
// cover the drop-down's chevron, nor its own button.
TEST_F(TooltipBehaviourTest, StandsClearOfTheControlsBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(connectDemo());
    for (const QSize size : {QSize(1000, 700), QSize(800, 560)}) {
        SCOPED_TRACE(size.width());
        window().resize(size);
        page().showSettingsSection(QStringLiteral("device"));
        QTest::qWait(500);
        QQuickItem* role = item(QStringLiteral("ble-midi-role"));
        ASSERT_TRUE(role && role->isVisible());
        if (!item(QStringLiteral("ble-midi-setup")) ||
            !item(QStringLiteral("ble-midi-setup"))->isVisible()) {
            // The host role shows the setup button.
            page().bleMidiSettings()->chooseRole(1);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    QQuickItem* setup = item(QStringLiteral("ble-midi-setup"));
                    return setup && setup->isVisible();
                },
                3000));
            QTest::qWait(300);
        }
        const QString text = QStringLiteral("Set up BLE MIDI");
        QQuickItem* shown = hoverUntilShown(QStringLiteral("ble-midi-setup"), text);
        ASSERT_NE(shown, nullptr);
        shot(QStringLiteral("tooltip-ble-midi-setup-%1").arg(size.width()));
        const QRectF tipRect = sceneRect(vesk::test::popupItemOf(shown));
        auto* chevron = role->property("indicator").value<QQuickItem*>();
        ASSERT_NE(chevron, nullptr);
        EXPECT_FALSE(tipRect.intersects(sceneRect(chevron)))
            << "the tip covers the drop-down's chevron";
        EXPECT_FALSE(tipRect.intersects(sceneRect(item(QStringLiteral("ble-midi-setup")))));
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(tipRect));
        moveAway();
        QTest::qWait(100);
    }
}
