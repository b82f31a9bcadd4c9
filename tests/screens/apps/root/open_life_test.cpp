// Opening the Life page from the connection page over the simulated module: it paints and
// plays, and leaving it stops playback and takes the page down.

#include "app/root_fixture.h"
#include "screens/apps/life/life_page_state.h"

#include <QQuickItem>

using namespace vesk;
using vesk::test::RootTest;

// One run takes the page through its whole life. Opening is refused until the demo connection is
// up; after that the state is read from the item's pageState property and its player from the
// state. A block is painted before playing, so playback starts from a board that isn't empty. The
// back click destroys the state, so what the test checks afterwards has to be taken hold of before
// it.
TEST_F(RootTest, OpensTheLifePageWhichPaintsAndPlays)
{
    EXPECT_FALSE(page().openApp(QStringLiteral("life")));
    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
    settle(400);

    ASSERT_TRUE(page().openApp(QStringLiteral("life")));
    settle(400);
    QQuickItem* view = item(QStringLiteral("lifePage"));
    ASSERT_NE(view, nullptr);
    auto* state = view->property("pageState").value<LifePageState*>();
    ASSERT_NE(state, nullptr);
    if (state->lesson()) {
        state->closeGuide();
    }
    state->chooseBrush(int(LifeBrush::block));
    state->player()->stroke(LifeBrush::block, {40, 40}, {40, 40});
    // The board packs cells as bits: bit 40 of entry 40 is the cell at (40, 40), where the stroke
    // both starts and ends.
    EXPECT_TRUE(((*state->player()->board())[40] >> 40) & 1U);
    ASSERT_TRUE(state->playEnabled());
    state->pressPlay();
    ASSERT_TRUE(
        waitFor([&] { return state->player()->playback() == LifePlayback::playing; }, 5'000))
        << state->statusText().toStdString();
    settle(300);
    shot(QStringLiteral("life-root-playing"));

    // Holding the shared pointer keeps the player alive past its page, so its stop and its missing
    // lease can still be checked once the guard has turned null.
    const std::shared_ptr<LifePlayer> player = state->player();
    QPointer<LifePageState> guard(state);
    click(QStringLiteral("app-back"));
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }, 2'000));
    ASSERT_TRUE(waitFor([&] { return !player->isRunning(); }, 2'000));
    EXPECT_EQ(player->lease(), std::nullopt);
}
