// The Life page in a window: the toolbar, its menus and dialogs, painting on the board, the
// guide's cards, and screenshots of the page's states.

#include "life_fixture.h"
#include "screens/apps/life/life_grid_model.h"

#include <QTest>

using namespace vesk;
using vesk::test::LifeTest;

namespace {

// The tests open the page in a window, act on it with real mouse, touch, key and wheel events, and
// compare the items with the page state and the player. Items are found by object name, and board
// cells are turned into scene points by boardPoint. openPage comes first, and after an action time
// has to pass before the result is read, by settle for state and by settleFrames where the picture
// or the input items must follow. Calls on the state stand in for clicks where the control is not
// what is tested.
bool alive(const LifeBoard& board, int64_t column, int64_t row)
{
    return ((*board)[size_t(row)] >> column) & 1U;
}

} // namespace

class LifePage : public LifeTest {
protected:
    // Looks the item up on each call and keeps nothing, because a session swap replaces the grid
    // and a stored pointer would dangle. Gives null when there is no grid.
    LifeGridModel* grid() const
    {
        QQuickItem* view = item(QStringLiteral("life-grid"));
        return view ? view->property("model").value<LifeGridModel*>() : nullptr;
    }
    // A missing item gives an empty text, so a comparison fails with a message where a null access
    // would end the run.
    QString text(const QString& name) const
    {
        QQuickItem* target = item(name);
        return target ? target->property("text").toString() : QString();
    }
    // The scene point of board cell (column, row) at the current zoom.
    QPoint boardPoint(double column, double row) const
    {
        QQuickItem* input = item(QStringLiteral("life-board-input"));
        // The half aims at the middle of the cell, so rounding to whole pixels cannot slip into a
        // neighbour. The mapping runs through the item, so zoom and pan are included and a point
        // must be computed afresh after either changes.
        return input
            ->mapToScene(
                QPointF((column + 0.5) * input->width() / 64, (row + 0.5) * input->height() / 64))
            .toPoint();
    }
    // Each frame needs both clocks: settle moves virtual time by 16 and qWait gives the window 5
    // real milliseconds to process its events. The default of 30 frames is 480 of virtual time and
    // at least 150 real milliseconds.
    void settleFrames(int frames = 30)
    {
        for (int i = 0; i < frames; ++i) {
            settle(16);
            QTest::qWait(5);
        }
    }
};

TEST_F(LifePage, GliderBoardAndToolbar)
{
    openPage();
    // The fades must be over before the picture is taken, since a half-faded cell would not have
    // the exact grey looked for below.
    settleFrames();
    EXPECT_EQ(text(QStringLiteral("life-play")), QStringLiteral("Play"));
    EXPECT_EQ(text(QStringLiteral("life-speed")), QStringLiteral("Speed  \u00d71"));
    EXPECT_EQ(text(QStringLiteral("life-evolution")), QStringLiteral("Evolution  \u00d74"));
    EXPECT_FALSE(item(QStringLiteral("life-status"))->isVisible());
    ASSERT_NE(grid(), nullptr);
    // A page that has just been opened shows a glider, which has five cells.
    EXPECT_EQ(grid()->visibleCells().size(), 5U);
    // The cells show in their grey.
    const QImage image = fixture->render();
    const QPoint p = boardPoint(7, 28);
    bool grey = false;
    // Searches the centres of 15 cells, rows 28 to 30 and columns 5 to 9, and stops at the first
    // match. The test only needs one cell in the right colour, not the exact place of the glider.
    for (int row = 28; row <= 30 && !grey; ++row) {
        for (int column = 5; column <= 9 && !grey; ++column) {
            const QPoint q = boardPoint(column, row);
            grey = test::pixelAt(image, q.x(), q.y()) == QColor(0xFF929BA5);
        }
    }
    EXPECT_TRUE(grey) << p.x() << "," << p.y();
    fixture->saveShot(QStringLiteral("life-glider"));
}

TEST_F(LifePage, MousePaintsAndTheMenusSetTheRates)
{
    openPage();
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, boardPoint(40, 10));
    settleFrames(5);
    EXPECT_TRUE(alive(state->player()->board(), 40, 10));

    click(QStringLiteral("life-evolution"));
    ASSERT_TRUE(item(QStringLiteral("life-evolution-menu"))->isVisible());
    // The item number is the menu index, so 0 is Freeze.
    click(QStringLiteral("life-evolution-menu-item-0"));
    EXPECT_FALSE(item(QStringLiteral("life-evolution-menu"))->isVisible());
    EXPECT_EQ(state->player()->generationsPerBeat(), 0);
    EXPECT_EQ(text(QStringLiteral("life-evolution")), QStringLiteral("Evolution  Freeze"));

    click(QStringLiteral("life-brush"));
    click(QStringLiteral("life-brush-menu-item-1"));
    EXPECT_EQ(state->brush(), LifeBrush::glider);

    click(QStringLiteral("life-speed"));
    click(QStringLiteral("life-speed-menu-item-4"));
    // Index 4 is the fourfold speed: 16 / 4 = 4 beats.
    EXPECT_EQ(state->player()->beatsPerScan(), 4);
    EXPECT_EQ(text(QStringLiteral("life-speed")), QStringLiteral("Speed  \u00d74"));
}

TEST_F(LifePage, EachMenuClosesByEscapeOrAPressOutsideThatPaintsNothing)
{
    openPage();
    // Each name gives both the button and its menu, so a new menu that follows the naming only
    // needs an entry here.
    for (const char* name : {"speed", "evolution", "brush", "random", "scale"}) {
        SCOPED_TRACE(name);
        const QString button = QStringLiteral("life-") + QString::fromLatin1(name);
        QQuickItem* menu = item(button + QStringLiteral("-menu"));
        ASSERT_NE(menu, nullptr);
        click(button);
        ASSERT_TRUE(menu->isVisible());
        QTest::keyClick(&fixture->window(), Qt::Key_Escape);
        // Closing has to take effect first, because the next click must open the menu again and
        // not meet one that is still open.
        settle();
        EXPECT_FALSE(menu->isVisible());

        click(button);
        ASSERT_TRUE(menu->isVisible());
        // The point lies on the board, where the same click would paint if no menu were open. The
        // press must be used up by closing the menu.
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, boardPoint(50, 50));
        settleFrames(5);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(alive(state->player()->board(), 50, 50));
    }
    // With the menus closed, the keys are the page's again: Escape closes the guide.
    state->_openGuide();
    settle();
    // Without an open guide the Escape below would prove nothing, so the test stops here.
    ASSERT_TRUE(state->lesson());
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(state->lesson(), std::nullopt);
}

TEST_F(LifePage, TouchPaintsOnReleaseAndASecondFingerZoomsInstead)
{
    openPage();
    // Clears the starting glider, so that live cells can only come from the touches.
    state->player()->load(emptyLifeBoard());
    // Static, so that the touch device is created once and kept for the life of the process.
    static QPointingDevice* screen = QTest::createTouchDevice();
    QQuickWindow* window = &fixture->window();
    // A tap paints one cell, on release.
    QTest::touchEvent(window, screen).press(0, boardPoint(10, 10));
    settleFrames(3);
    // The frames have passed, so the cell is empty because touch waits and not because the press
    // is still on its way.
    EXPECT_FALSE(alive(state->player()->board(), 10, 10));
    QTest::touchEvent(window, screen).release(0, boardPoint(10, 10));
    settleFrames(3);
    EXPECT_TRUE(alive(state->player()->board(), 10, 10));

    // Touch moves reach the items with the next frame. A drag paints once past the slop; a second
    // finger ends it, and the two fingers spread apart zoom the board.
    QTest::touchEvent(window, screen).press(0, boardPoint(20, 20));
    // Three cells in one move pass the slop, so both the press cell and the end of the line are
    // painted.
    QTest::touchEvent(window, screen).move(0, boardPoint(23, 20));
    settleFrames(3);
    EXPECT_TRUE(alive(state->player()->board(), 20, 20));
    EXPECT_TRUE(alive(state->player()->board(), 23, 20));
    // A touch event describes all fingers that are down, so the resting first one is listed as
    // stationary beside the new press.
    QTest::touchEvent(window, screen).stationary(0).press(1, boardPoint(30, 30));
    settleFrames(3);
    EXPECT_FALSE(grid()->drawing());
    // The fingers move apart one cell a step on the diagonal, with frames in between so that the
    // pinch sees a series of moves. boardPoint is asked again each time, as the zoom shifts the
    // cells on screen.
    for (int i = 1; i <= 10; ++i) {
        QTest::touchEvent(window, screen)
            .move(0, boardPoint(23 - i, 20 - i))
            .move(1, boardPoint(30 + i, 30 + i));
        settleFrames(2);
    }
    QTest::touchEvent(window, screen).release(0, boardPoint(13, 10)).release(1, boardPoint(40, 40));
    settleFrames(3);
    // A loose bound on purpose: the exact scale depends on how the steps are taken up, and only a
    // clear enlargement matters.
    EXPECT_GT(grid()->viewScale(), 1.5);
    // Neither finger may paint where it lifts, although a single tap does paint on release.
    EXPECT_FALSE(alive(state->player()->board(), 13, 10));
    EXPECT_FALSE(alive(state->player()->board(), 40, 40));
}

TEST_F(LifePage, SpeedDialogShowsItsErrorAndSets)
{
    openPage();
    click(QStringLiteral("life-speed"));
    click(QStringLiteral("life-speed-menu-item-7"));
    QQuickItem* field = item(QStringLiteral("life-speed-field"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    // The field must have the focus on opening, so that the user can type at once and Return
    // reaches it.
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("1"));
    // The multiplier 3 gives 16 / 3 beats, which is not whole, so Set shows the error and keeps
    // the dialog.
    field->setProperty("text", QStringLiteral("3"));
    click(QStringLiteral("life-speed-set"));
    EXPECT_TRUE(item(QStringLiteral("life-speed-error"))->isVisible());
    fixture->saveShot(QStringLiteral("life-speed-invalid"));
    field->setProperty("text", QStringLiteral("4/3"));
    // Return does the same as Set, and the valid entry closes the dialog despite the error before:
    // 16 / (4/3) = 12 beats.
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(state->player()->beatsPerScan(), 12);
}

TEST_F(LifePage, CustomScaleCancelledKeepsTheScale)
{
    openPage();
    click(QStringLiteral("life-scale"));
    click(QStringLiteral("life-scale-menu-item-3")); // minor
    EXPECT_EQ(state->player()->tuning().scale(), LifeScale::minor);
    // Taken after minor is set, so it is the tuning that a cancel has to bring back.
    const LifeTuning minor = state->player()->tuning();
    click(QStringLiteral("life-scale"));
    click(QStringLiteral("life-scale-menu-item-6")); // custom
    ASSERT_TRUE(item(QStringLiteral("life-custom-dialog"))->isVisible());
    click(QStringLiteral("life-degree-1"));
    // The click on a degree changes only the dialog's own mask; the player's tuning is compared
    // after the cancel.
    EXPECT_EQ(state->customDegrees(), int(minor.degrees() ^ 2));
    fixture->saveShot(QStringLiteral("life-custom-scale"));
    click(QStringLiteral("life-custom-cancel"));
    EXPECT_FALSE(item(QStringLiteral("life-custom-dialog"))->isVisible());
    EXPECT_EQ(state->player()->tuning(), minor);

    click(QStringLiteral("life-scale"));
    click(QStringLiteral("life-scale-menu-item-6"));
    // The dialog starts again from the minor degrees, so one click leads to the same mask as in
    // the cancelled round.
    click(QStringLiteral("life-degree-1"));
    click(QStringLiteral("life-custom-apply"));
    EXPECT_EQ(state->player()->tuning().scale(), LifeScale::custom);
    EXPECT_EQ(state->player()->tuning().degrees(), minor.degrees() ^ 2);
}

TEST_F(LifePage, RandomBoardPlayingWithCursorAndLitKeysThenZoomed)
{
    // Must come before openPage, because the page state receives the generator when it is built.
    // The fixed seed gives the same board in every run, which keeps the screenshots comparable.
    random = std::make_shared<SeededUniformRandom>(7);
    openPage();
    // Frozen, so that the shot shows whole cells.
    state->chooseEvolution(0);
    click(QStringLiteral("life-random"));
    click(QStringLiteral("life-random-menu-item-0"));
    click(QStringLiteral("life-play"));
    // Playback needs some frames to begin. The limit of 40 keeps a player that never starts from
    // hanging the test.
    for (int i = 0; i < 40 && !grid()->hasPlayhead(); ++i) {
        settleFrames(1);
    }
    ASSERT_TRUE(grid()->hasPlayhead());
    EXPECT_EQ(text(QStringLiteral("life-play")), QStringLiteral("Stop"));
    // A column without live cells sounds nothing, so the wait goes on until the cursor meets one.
    for (int i = 0; i < 100 && grid()->soundingPitches().empty(); ++i) {
        settleFrames(1);
    }
    EXPECT_FALSE(grid()->soundingPitches().empty());
    settleFrames(20);
    fixture->saveShot(QStringLiteral("life-random-playing"));

    // Ctrl + wheel zooms about the pointer; the piano follows.
    const QPoint centre = boardPoint(32, 32);
    // The empty pixel delta makes this a plain mouse wheel. Qt counts 120 for a usual notch, so
    // 480 is four notches, and together they must double the scale from 1 to 2.
    QWheelEvent wheel(centre, fixture->window().mapToGlobal(centre), QPoint(), QPoint(0, 480),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns and does not take ownership, so the event may live on
    // the stack.
    QCoreApplication::sendEvent(&fixture->window(), &wheel);
    settleFrames(5);
    EXPECT_DOUBLE_EQ(grid()->viewScale(), 2);
    fixture->saveShot(QStringLiteral("life-zoomed"));
    click(QStringLiteral("life-play"));
    settle(500);
}

TEST_F(LifePage, GuideCardsFromTheIntroToTheLastLesson)
{
    // The false leaves the guide unseen, so the intro opens with the page.
    openPage(QSize(800, 560), false);
    settleFrames(20);
    QQuickItem* intro = item(QStringLiteral("life-intro"));
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->isVisible());
    fixture->saveShot(QStringLiteral("life-guide-intro"));
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settleFrames(20);
    EXPECT_EQ(state->lesson(), std::nullopt);

    // The guide now counts as seen, and the help button must open it all the same.
    click(QStringLiteral("life-tutorial-help"));
    settleFrames(20);
    ASSERT_EQ(state->lesson(), LifeLesson::intro);
    state->nextLesson();
    settleFrames(20);
    QQuickItem* card = item(QStringLiteral("life-lesson"));
    ASSERT_TRUE(card->isVisible());
    EXPECT_TRUE(item(QStringLiteral("life-grid-glow"))->isVisible());
    EXPECT_EQ(card->property("mainLabel").toString(), QStringLiteral("Next"));
    // Painting turns Next into Continue.
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, boardPoint(50, 5));
    settle();
    EXPECT_EQ(card->property("mainLabel").toString(), QStringLiteral("Continue"));
    fixture->saveShot(QStringLiteral("life-guide-draw"));
    // Three steps lead from drawing through timing and tuning to playing, the last lesson, where
    // the label becomes Finish whether or not the lesson is done.
    state->nextLesson();
    state->nextLesson();
    state->nextLesson();
    settle();
    EXPECT_EQ(card->property("mainLabel").toString(), QStringLiteral("Finish"));
}

TEST_F(LifePage, ANewSessionGetsANewGridWithTheBoardCarriedOver)
{
    openPage();
    // The cell is well away from the starting glider, so finding it later proves that the painted
    // board was carried over and not just a default one.
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, boardPoint(44, 44));
    settle();
    // A QPointer turns null when its object is destroyed, so the end of the old grid can be
    // checked without touching freed memory.
    QPointer<QQuickItem> before = item(QStringLiteral("life-grid"));
    ASSERT_NE(before, nullptr);
    // Nothing is playing, so there is no playback to wind down and a few frames are enough for the
    // swap.
    state->setSession(test::ScriptedCvStreamSession::create(clock));
    settleFrames(5);
    QQuickItem* after = item(QStringLiteral("life-grid"));
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(before.isNull());
    // The new grid must be bound to the new player; one still bound to the old player could look
    // right and yet edit the wrong board.
    EXPECT_EQ(after->property("player").value<QObject*>(), state->player().get());
    EXPECT_TRUE(alive(state->player()->board(), 44, 44));
    // Cell (44, 44) has the index 44 * 64 + 44 = 2860. This checks the drawn cells, after the
    // player's board was checked above.
    EXPECT_TRUE(grid()->visibleCells().contains(44 * 64 + 44));
}
