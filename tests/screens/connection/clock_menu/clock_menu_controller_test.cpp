// The clock menu's opening and closing: presses inside and outside the menu, the registered
// inside items, the drop-down lists in the overlay, and the page's section switches.

#include "screens/connection/clock_menu_controller.h"
#include "screens/connection/connection_page_state.h"
#include "support/qml_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Each area counts the clicks that reach it.
constexpr const char* layout = R"(import QtQuick
Item {
    component Counter: MouseArea { property int clicks: 0; onClicked: clicks++ }
    Counter { objectName: "button"; x: 10; y: 10; width: 40; height: 30 }
    Counter { objectName: "menu"; x: 10; y: 50; width: 200; height: 200 }
    Counter { objectName: "card"; x: 300; y: 50; width: 100; height: 100 }
    Counter { objectName: "elsewhere"; x: 300; y: 300; width: 100; height: 100 }
}
)";

// Counts completed clicks, which need both press and release to reach the area, so an unchanged
// count shows that the click was held back. The name must exist in the layout, as the result of
// find is used unchecked.
int clicks(vesk::test::QmlFixture& fixture, const char* name)
{
    return fixture.find(QString::fromLatin1(name))->property("clicks").toInt();
}

// Gives the middle in scene coordinates, which the mouse helpers take as window positions: the
// button at (10, 10), sized 40 x 30, gives (30, 25).
QPoint centre(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// Follows one controller through four openings and four closings, then checks the reports and the
// clicks that got through. Changing a step in the middle shifts the totals at the end.
TEST(ClockMenuController, PressesOutsideTheMenuButtonAndInsideItemsClose)
{
    // The fixture is declared before the controller, so the items handed to the controller outlive
    // it.
    vesk::test::QmlFixture fixture(QSize(480, 480));
    ASSERT_NE(fixture.load(QString::fromLatin1(layout)), nullptr);
    ClockMenuController menu;
    menu.setButton(fixture.find(QStringLiteral("button")));
    menu.setMenu(fixture.find(QStringLiteral("menu")));
    QQuickItem* card = fixture.find(QStringLiteral("card"));
    QSignalSpy changes(&menu, &ClockMenuController::openChanged);

    const auto press = [&](const char* name) {
        QTest::mouseClick(&fixture.window(), Qt::LeftButton, {},
                          centre(fixture.find(QString::fromLatin1(name))));
    };

    menu.openMenu();
    menu.openMenu(); // already open: no second report
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    press("menu");
    // The button lies outside the menu's rectangle, which starts at y 50, and counts as inside
    // only because it was set with setButton.
    press("button");
    EXPECT_TRUE(menu.isOpen());
    // The tutorial card counts as inside only while it is registered.
    press("card");
    EXPECT_FALSE(menu.isOpen());
    menu.addInsideItem(card);
    menu.openMenu();
    press("card");
    EXPECT_TRUE(menu.isOpen());
    // A hidden inside item does not keep the menu open.
    card->setVisible(false);
    // The hidden card still has its geometry, so this press lands on the same point, (350, 100),
    // as the earlier ones.
    press("card");
    EXPECT_FALSE(menu.isOpen());
    card->setVisible(true);

    // The card was not added again: its registration outlasts both being hidden and the menu
    // closing.
    menu.toggle();
    press("card");
    EXPECT_TRUE(menu.isOpen());
    menu.removeInsideItem(card);
    press("card");
    EXPECT_FALSE(menu.isOpen());

    menu.toggle();
    menu.toggle();
    press("elsewhere"); // closed: nothing more to report
    // Reports 1, 3, 5 and 7 are openings, 2, 4, 6 and 8 closings; presses that leave the state as
    // it was add none.
    ASSERT_EQ(changes.count(), 8);
    for (int i = 0; i < changes.count(); ++i) {
        EXPECT_EQ(changes.at(i).at(0).toBool(), i % 2 == 0) << i;
    }
    // Presses that kept the menu open reached their item; the ones that closed it did not.
    EXPECT_EQ(clicks(fixture, "menu"), 1);
    EXPECT_EQ(clicks(fixture, "button"), 1);
    // Of five presses at the card's place, two count: the first and last closed the menu, and the
    // third came while the card was hidden.
    EXPECT_EQ(clicks(fixture, "card"), 2);
    EXPECT_EQ(clicks(fixture, "elsewhere"), 1);
}

TEST(ClockMenuController, ThePressThatClosesItGoesNoFurtherByMouseOrTouch)
{
    vesk::test::QmlFixture fixture(QSize(480, 480));
    ASSERT_NE(fixture.load(QString::fromLatin1(layout)), nullptr);
    ClockMenuController menu;
    menu.setMenu(fixture.find(QStringLiteral("menu")));
    const QPoint elsewhere = centre(fixture.find(QStringLiteral("elsewhere")));

    // A drag that starts outside: neither its press, its moves nor its release arrive.
    menu.openMenu();
    // Press and release are sent apart to show that the menu closes on the press already.
    QTest::mousePress(&fixture.window(), Qt::LeftButton, {}, elsewhere);
    EXPECT_FALSE(menu.isOpen());
    // The move ends at (355, 355), still within the area, so a press and release that got through
    // would have counted as a click.
    QTest::mouseMove(&fixture.window(), elsewhere + QPoint(5, 5));
    QTest::mouseRelease(&fixture.window(), Qt::LeftButton, {}, elsewhere + QPoint(5, 5));
    EXPECT_EQ(clicks(fixture, "elsewhere"), 0);
    // The next click is an ordinary one.
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, elsewhere);
    EXPECT_EQ(clicks(fixture, "elsewhere"), 1);

    // Held for the run: the window keeps it as a known device.
    static QPointingDevice* screen = QTest::createTouchDevice();
    menu.openMenu();
    QTest::touchEvent(&fixture.window(), screen).press(0, elsewhere);
    QTest::touchEvent(&fixture.window(), screen).release(0, elsewhere);
    EXPECT_FALSE(menu.isOpen());
    // A MouseArea also takes touch as mouse events made from it, so the unchanged count covers
    // those as well.
    EXPECT_EQ(clicks(fixture, "elsewhere"), 1);
    QTest::touchEvent(&fixture.window(), screen).press(0, elsewhere);
    QTest::touchEvent(&fixture.window(), screen).release(0, elsewhere);
    EXPECT_EQ(clicks(fixture, "elsewhere"), 2);
}

TEST(ClockMenuController, AnOpenDropDownListOfTheMenuTakesTheOutsidePressItself)
{
    vesk::test::QmlFixture fixture(QSize(480, 480));
    ASSERT_NE(fixture.load(QStringLiteral(R"(import QtQuick
import QtQuick.Controls
Item {
    Item {
        objectName: "menu"; x: 10; y: 10; width: 200; height: 100
        ComboBox {
            objectName: "list"; width: 200; model: ["One", "Two"]
            popup.modal: true; popup.dim: false
            popup.closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        }
    }
}
)")),
              nullptr);
    ClockMenuController menu;
    menu.setMenu(fixture.find(QStringLiteral("menu")));
    // The popup is reached through the ComboBox's property because it is a QObject, not an item in
    // the visual tree.
    auto* list = fixture.find(QStringLiteral("list"))->property("popup").value<QObject*>();
    menu.openMenu();
    // Opened by property rather than by a click, so that the outside click below is the first
    // press the controller sees.
    list->setProperty("visible", true);
    fixture.render();
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_TRUE(menu.isOpen()) << "the list closes first";
    // The list may close with a transition in real time; the next click has to wait until it is
    // gone, or the list could take that one too.
    EXPECT_TRUE(QTest::qWaitFor([list] { return !list->property("visible").toBool(); }, 2000));
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_FALSE(menu.isOpen());
}

// The list lies below the menu, from y 200 to 400, so (100, 300) is outside the menu's rectangle
// and counts as inside only as part of an open popup. The list never closes by itself here, yet a
// press outside both, at (400, 50), still closes the menu.
TEST(ClockMenuController, PressOnAnOpenDropDownListKeepsTheMenuOpen)
{
    vesk::test::QmlFixture fixture(QSize(480, 480));
    ASSERT_NE(fixture.load(QStringLiteral(R"(import QtQuick
import QtQuick.Controls
Item {
    Rectangle { objectName: "menu"; x: 10; y: 10; width: 200; height: 100 }
    Popup {
        objectName: "list"; x: 10; y: 200; width: 200; height: 200; visible: true
        closePolicy: Popup.NoAutoClose
        contentItem: Rectangle { objectName: "listContent" }
    }
}
)")),
              nullptr);
    ClockMenuController menu;
    menu.setMenu(fixture.find(QStringLiteral("menu")));
    menu.openMenu();
    fixture.render();
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_TRUE(menu.isOpen());
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(400, 50));
    EXPECT_FALSE(menu.isOpen());
}

TEST(ClockMenuController, GeometryDownToTinyWindows)
{
    // The rows fit these rules: the width is the window's less 32, between 0 and 430, so 400 gives
    // 368 and 20 gives 0. The height limit is the window's less 100, not below 0, so 90 gives 0;
    // when tall it is 52% of the window, so 560 gives 291.2.
    struct Case {
        qreal width, height;
        bool tall;
        qreal menuWidth, maxHeight;
    } cases[] = {
        {1000, 700, false, 430, 600}, {800, 560, true, 430, 291.2}, {400, 300, false, 368, 200},
        {40, 90, false, 8, 0},        {20, 60, true, 0, 31.2},      {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " tall " << c.tall);
        EXPECT_DOUBLE_EQ(ClockMenuController::menuWidth(c.width), c.menuWidth);
        EXPECT_DOUBLE_EQ(ClockMenuController::menuMaxHeight(c.height, c.tall), c.maxHeight);
    }
}

TEST(ClockMenuController, EverySectionSwitchClosesIt)
{
    ConnectionPageState page;
    ClockMenuController& menu = *page.clockMenu();
    EXPECT_FALSE(page.clockMenuTall());
    // The same section comes twice on purpose: the second round asks for the one already selected,
    // and the menu must close then too.
    for (SettingsSection section : {SettingsSection::presets, SettingsSection::presets}) {
        menu.openMenu();
        page.showSettingsSection(section);
        EXPECT_FALSE(menu.isOpen());
    }
}
