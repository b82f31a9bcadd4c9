// Opening the Sketch page from the connection page over the simulated module: a drawn curve
// stays in the draft across leaving and reopening.

#include "app/root_fixture.h"
#include "screens/apps/sketch/sketch_page_state.h"

#include <QQuickItem>

using namespace vesk;
using vesk::test::RootTest;

namespace {

// Draws into lane 4, leaves by the back button and opens the page again, expecting the curve to
// come from the drafts rather than from the page. The helper reads the state from the item's
// pageState property and gives null for a missing item, so the ASSERT after each call reports a
// page that did not open. The state must be fetched anew after reopening, because the first one
// dies with its page.
SketchPageState* openedSketch(QQuickItem* page)
{
    return page ? page->property("pageState").value<SketchPageState*>() : nullptr;
}

} // namespace

TEST_F(RootTest, OpensTheSketchPageAndKeepsItsDraft)
{
    EXPECT_FALSE(page().openApp(QStringLiteral("sketch")));
    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
    settle(400);

    ASSERT_TRUE(page().openApp(QStringLiteral("sketch")));
    settle(400);
    SketchPageState* state = openedSketch(item(QStringLiteral("sketchPage")));
    ASSERT_NE(state, nullptr);
    // The state edits the draft object itself, which is why nothing has to be saved on leaving.
    EXPECT_EQ(state->pattern(), page().appDrafts().sketch());
    if (state->tutorialShown()) {
        state->_finishTutorial();
    }
    state->openEditor(4);
    state->canvasDown({10, 10}, QSizeF(100, 100));
    state->closeEditor(false);
    EXPECT_TRUE(page().appDrafts().sketch()->lanes()[4].has_value());
    EXPECT_TRUE(state->playEnabled());

    QPointer<SketchPageState> guard(state);
    click(QStringLiteral("app-back"));
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }, 2'000));
    settle(500);

    ASSERT_TRUE(page().openApp(QStringLiteral("sketch")));
    settle(400);
    state = openedSketch(item(QStringLiteral("sketchPage")));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->tutorialShown());
    ASSERT_TRUE(state->pattern()->lanes()[4].has_value());
    // The press at (10, 10) on a 100 by 100 canvas lies a tenth of the way in from the left and
    // the top; it landed in sample 26 with the value 4000.
    EXPECT_EQ((*state->pattern()->lanes()[4])[26], 4000);
    shot(QStringLiteral("sketch-root-reopened"));
    state->back();
    settle(500);
}
