// The menus of the app pages close on a press outside them, which does nothing else, and on
// Escape.

#include "screens/apps/sketch_fixture.h"

#include <QMetaObject>

#include <gtest/gtest.h>

using vesk::test::QmlFixture;

namespace {

// Searches all QObject descendants of `owner`, not just direct children, and matches by class
// name, so subclasses of the popup type count too. The first match wins. `owner` must not be null,
// and the result is null when no popup is found.
QObject* popupOf(QQuickItem* owner)
{
    for (QObject* child : owner->findChildren<QObject*>()) {
        if (child->inherits("QQuickPopup")) {
            return child;
        }
    }
    return nullptr;
}

// Reads the popup's own property, which stays true while an exit transition is still running; a
// test for closing therefore has to wait.
bool shown(QObject* popup)
{
    return popup->property("visible").toBool();
}

// The style's transitions run on real time.
bool closes(QObject* popup)
{
    // Keeps processing events until the popup is hidden, for at most 2000 ms. `settle` cannot
    // replace this, since it advances only the manual clock.
    return QTest::qWaitFor([popup] { return !shown(popup); }, 2000);
}

using SketchSpeedMenu = vesk::test::SketchTest;

TEST_F(SketchSpeedMenu, ClosesByAPressOutsideThatOpensNoTrackAndByEscape)
{
    openPage();
    QObject* menu = popupOf(item(QStringLiteral("sketch-speed")));
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(state->speed(), "toggleMenu");
    settle();
    ASSERT_TRUE(shown(menu));
    click(QStringLiteral("sketch-track-3"));
    EXPECT_TRUE(closes(menu));
    // The popup and the page state are checked separately: the second `toggleMenu` opens the menu
    // again only if closing has also cleared this flag.
    EXPECT_FALSE(state->speed()->menuOpen());
    EXPECT_EQ(state->editorTrack(), -1) << "the press reached the track";

    QMetaObject::invokeMethod(state->speed(), "toggleMenu");
    settle();
    ASSERT_TRUE(shown(menu));
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(closes(menu));
    EXPECT_FALSE(state->speed()->menuOpen());
}

// A settings row's menu and a scale choice, with a button under the place clicked outside.
TEST(AppMenus, ClosesByAPressOutsideThatReachesNothingAndByEscape)
{
    // `owner` is the QML put into the page below; `opener` is the object name of the item that is
    // clicked and searched for the popup.
    struct Case {
        const char* name;
        const char* owner;
        const char* opener;
    } cases[] = {
        {"theremin setting",
         "ThereminSettingRow { objectName: \"row\"; width: 300; label: \"Range\"; value: \"Wide\"; "
         "options: [\"Narrow\", \"Wide\"] }",
         "row-button"},
        {"flute scale",
         "FluteChoice { key: \"root\"; label: \"Root\"; options: [\"C\", \"D\", \"E\"] }",
         "flute-scale-root"},
    };
    // Each case loads a fresh window, so the click count starts at 0. A failed ASSERT ends the
    // whole test, including the remaining cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlFixture fixture(QSize(480, 400));
        ASSERT_NE(fixture.load(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                              "import Vesk\nItem {\n"
                                              " Button { objectName: \"under\"; x: 300; y: 300; "
                                              "width: 100; height: 60; property int clicks: 0; "
                                              "onClicked: clicks++ }\n %1\n}\n")
                                   .arg(QString::fromLatin1(c.owner))),
                  nullptr);
        QQuickItem* opener = fixture.findInWindow(QString::fromLatin1(c.opener));
        ASSERT_NE(opener, nullptr);
        QObject* menu = popupOf(opener);
        ASSERT_NE(menu, nullptr);
        QQuickItem* under = fixture.find(QStringLiteral("under"));
        // The middle of the 100 × 60 button: 300 + 50 and 300 + 30 give (350, 330), inside the 480
        // × 400 window.
        const QPoint below = under->mapToScene(QPointF(50, 30)).toPoint();
        const QPoint onOpener =
            opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2)).toPoint();

        QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, onOpener);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return shown(menu); }, 1000));
        QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, below);
        EXPECT_TRUE(closes(menu));
        EXPECT_EQ(under->property("clicks").toInt(), 0) << "the press reached what it landed on";

        // A click on its own button closes it and does not open it again.
        QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, onOpener);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return shown(menu); }, 1000));
        QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, onOpener);
        EXPECT_TRUE(closes(menu));

        QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, onOpener);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return shown(menu); }, 1000));
        QTest::keyClick(&fixture.window(), Qt::Key_Escape);
        EXPECT_TRUE(closes(menu));
        QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, below);
        // The same point now counts a click, which shows that the earlier 0 came from the open
        // menu and not from a missed target. Exactly 1 also rules out a late delivery of the
        // earlier press.
        EXPECT_EQ(under->property("clicks").toInt(), 1);
    }
}

} // namespace
