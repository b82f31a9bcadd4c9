// Opening the Euclidean page from the connection page over the simulated module: it plays, its
// pattern survives leaving and reopening, and leaving gives the outputs back. These root tests
// run apart from the other app page tests: the page draws the 3D model, which a process whose
// first window used the software renderer never shows.

#include "app/root_fixture.h"
#include "screens/apps/euclidean/euclidean_page_state.h"

#include <QQuickItem>

using namespace vesk;
using vesk::test::RootTest;

namespace {

EuclideanPageState* openedState(QQuickItem* page)
{
    return page ? page->property("pageState").value<EuclideanPageState*>() : nullptr;
}

} // namespace

TEST_F(RootTest, OpensTheEuclideanPageWhichPlaysAndKeepsItsPattern)
{
    // No module: nothing opens.
    EXPECT_FALSE(page().openApp(QStringLiteral("euclidean")));
    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
    settle(400);
    EXPECT_FALSE(page().openApp(QStringLiteral("unknown")));

    ASSERT_TRUE(page().openApp(QStringLiteral("euclidean")));
    settle(400);
    QQuickItem* stack = item(QStringLiteral("appStack"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->property("depth").toInt(), 2);
    EuclideanPageState* state = openedState(item(QStringLiteral("euclideanPage")));
    ASSERT_NE(state, nullptr);
    // The first visit shows the intro; skip it.
    if (state->tutorialShown()) {
        state->closeTutorial();
    }
    state->selectTrack(0);
    EXPECT_TRUE(state->handleKey(Qt::Key_Right, {}));
    const EuclideanTrack edited = page().appDrafts().euclidean()->tracks[0];
    EXPECT_EQ(edited.steps, 17);

    EXPECT_TRUE(state->transportEnabled());
    click(QStringLiteral("euclidean-transport"));
    settle(50);
    EXPECT_NE(state->player()->state(), EuclideanPlayback::stopped)
        << state->player()->messageText().toStdString() << " tutorial " << state->tutorialShown();
    ASSERT_TRUE(
        waitFor([&] { return state->player()->state() == EuclideanPlayback::playing; }, 5'000))
        << state->player()->messageText().toStdString();
    shot(QStringLiteral("euclidean-root-playing"));

    // Back: the page goes, playback stops and the lease is given back.
    QPointer<EuclideanPageState> guard(state);
    click(QStringLiteral("app-back"));
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }, 2'000));
    settle(500);
    EXPECT_EQ(stack->property("depth").toInt(), 1);
    EXPECT_TRUE(item(QStringLiteral("connectionPage"))->isVisible());

    // Reopened: the same pattern, no intro this time.
    ASSERT_TRUE(page().openApp(QStringLiteral("euclidean")));
    settle(400);
    state = openedState(item(QStringLiteral("euclideanPage")));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->tutorialShown());
    EXPECT_EQ(state->pattern()->tracks[0], edited);
    state->back();
    settle(500);
}
