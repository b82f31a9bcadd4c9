// Escape on an app page over the simulated module: what the page shows over itself (its
// tutorial, a menu) takes the key first; then Escape goes back to the connection page, as the
// back arrow does.

#include "app/root_fixture.h"

#include <QPointer>
#include <QQuickItem>

using namespace vesk;
using vesk::test::RootTest;

TEST_F(RootTest, EscapeClosesWhatThePageShowsFirstThenGoesBack)
{
    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
    settle(400);
    QQuickItem* stack = item(QStringLiteral("appStack"));
    ASSERT_NE(stack, nullptr);
    const auto depth = [stack] { return stack->property("depth").toInt(); };
    const auto escape = [this] {
        QTest::keyClick(&window(), Qt::Key_Escape);
        settle(100);
    };

    struct Case {
        const char* app;
        const char* view;
        // Shown over the page on its first visit, closed by the first Escape.
        const char* first;
    } cases[] = {
        {"euclidean", "euclideanPage", "euclidean-intro"},
        {"sketch", "sketchPage", "sketch-intro"},
        {"life", "lifePage", "life-intro"},
        {"flute", "flutePage", "flute-tutorial"},
        {"theremin", "thereminPage", "theremin-tutorial"},
        {"orbit", "orbitPage", "orbit-guide"},
        {"shaker", "shakerPage", "shaker-tutorial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app);
        ASSERT_TRUE(page().openApp(QString::fromLatin1(c.app)));
        settle(400);
        ASSERT_EQ(depth(), 2);
        // Some pages destroy it when it closes.
        QPointer<QQuickItem> first = item(QString::fromLatin1(c.first));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->isVisible());
        shot(QStringLiteral("escape-") + QString::fromLatin1(c.app) + QStringLiteral("-first"));
        escape();
        EXPECT_TRUE(!first || !first->isVisible());
        EXPECT_EQ(depth(), 2) << "the first Escape belongs to what the page shows";
        escape();
        EXPECT_EQ(depth(), 1);
        EXPECT_TRUE(item(QStringLiteral("connectionPage"))->isVisible());
    }

    // A menu of the page takes it before the page does.
    ASSERT_TRUE(page().openApp(QStringLiteral("life")));
    settle(400);
    click(QStringLiteral("life-brush"));
    settle();
    ASSERT_TRUE(item(QStringLiteral("life-brush-menu"))->isVisible());
    escape();
    EXPECT_FALSE(item(QStringLiteral("life-brush-menu"))->isVisible());
    EXPECT_EQ(depth(), 2);
    escape();
    EXPECT_EQ(depth(), 1);
    // With no app page open, Escape leaves the connection page as it is.
    escape();
    EXPECT_EQ(depth(), 1);
    EXPECT_TRUE(vm().connected());
}
