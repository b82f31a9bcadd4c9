/*
 * Takes real windows through showing, minimising, restoring, hiding and destruction and checks the
 * hidden state derived from them. Window changes arrive as events, so each step drains the loop
 * before the check.
 */
#include "platform/window/window_visibility.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace vesk;

TEST(WindowVisibility, HiddenWhileMinimisedOrNotShown)
{
    auto window = std::make_unique<QWindow>();
    window->resize(200, 100);
    WindowVisibility visibility(window.get());
    QSignalSpy changes(&visibility, &VisibilitySource::hiddenChanged);
    EXPECT_TRUE(visibility.isHidden()) << "a window not shown yet";

    window->show();
    vesk::test::drainEvents();
    EXPECT_FALSE(visibility.isHidden());

    window->showMinimized();
    vesk::test::drainEvents();
    EXPECT_TRUE(visibility.isHidden()) << "minimised";

    window->showNormal();
    vesk::test::drainEvents();
    EXPECT_FALSE(visibility.isHidden());

    window->hide();
    vesk::test::drainEvents();
    EXPECT_TRUE(visibility.isHidden()) << "hidden";
    // One signal each for shown, minimised, restored and hidden; the hidden state at the start
    // counts for none.
    EXPECT_EQ(changes.count(), 4);

    window->show();
    vesk::test::drainEvents();
    // Destroys the window before its watcher, which must then report hidden without touching the
    // old pointer.
    window.reset();
    vesk::test::drainEvents();
    EXPECT_TRUE(visibility.isHidden()) << "a destroyed window";
}

TEST(WindowVisibility, FocusDoesNotCount)
{
    QWindow window;
    window.resize(200, 100);
    QWindow other;
    other.resize(200, 100);
    WindowVisibility visibility(&window);
    window.show();
    other.show();
    other.requestActivate();
    vesk::test::drainEvents();
    EXPECT_FALSE(visibility.isHidden()) << "a shown window without focus is visible";
}
