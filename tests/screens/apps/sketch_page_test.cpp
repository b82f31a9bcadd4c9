// The Sketch page's view over its state: rows open the editor, drawing on its canvas, its ways
// out, the speed button's single and double tap and the invalid field, and screenshots.

#include "screens/apps/sketch_fixture.h"

using namespace vesk;
using vesk::test::SketchTest;

// The empty subclass gives these view tests their own suite name in GoogleTest. The state,
// pattern, clock and session still come from SketchTest, so a test can click an item and then
// check the state behind it.
class SketchPage : public SketchTest {};

TEST_F(SketchPage, RowsOpenTheEditorWhichDrawsAndCloses)
{
    openPage();
    fixture->saveShot(QStringLiteral("sketch-empty"));
    for (int n = 1; n <= 8; ++n) {
        ASSERT_NE(item(QStringLiteral("sketch-track-") + QString::number(n)), nullptr) << n;
    }
    EXPECT_FALSE(item(QStringLiteral("sketch-editor-route"))->isVisible());
    click(QStringLiteral("sketch-track-3"));
    settle(300);
    // Item names count tracks from 1 and the state counts them from 0, so row 3 opens track 2.
    EXPECT_EQ(state->editorTrack(), 2);
    QQuickItem* canvas = item(QStringLiteral("sketch-canvas"));
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(item(QStringLiteral("sketch-editor-prompt"))->isVisible()); // no lesson

    // A drag from the left edge to the right, high to low.
    const QPointF a = canvas->mapToScene(QPointF(1, 5));
    const QPointF b = canvas->mapToScene(QPointF(canvas->width() - 1, canvas->height() - 5));
    QTest::mousePress(&fixture->window(), Qt::LeftButton, {}, a.toPoint());
    // Ten moves cover about 256 steps, so each one jumps roughly 25. The samples in between exist
    // only because the state joins successive points.
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(&fixture->window(), (a + (b - a) * (i / 10.0)).toPoint());
    }
    QTest::mouseRelease(&fixture->window(), Qt::LeftButton, {}, b.toPoint());
    settle();
    ASSERT_TRUE(pattern->lanes()[2]);
    // The drag starts 5 px below the top, so the first samples fall short of 5000 mV: on a canvas
    // 100 px high that point is 4500 mV. The limits of ±4000 leave room for this and for the
    // slope.
    EXPECT_GT((*pattern->lanes()[2])[2], 4000);
    EXPECT_LT((*pattern->lanes()[2])[254], -4000);
    EXPECT_TRUE(item(QStringLiteral("sketch-clear-track"))->property("actionable").toBool());
    fixture->saveShot(QStringLiteral("sketch-editor"));

    // The close button, then the scrim, then Esc: each closes without a result.
    click(QStringLiteral("sketch-editor-close"));
    EXPECT_EQ(state->editorTrack(), -1);
    click(QStringLiteral("sketch-track-3"));
    EXPECT_EQ(state->editorTrack(), 2);
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_EQ(state->editorTrack(), -1);
    click(QStringLiteral("sketch-track-1"));
    EXPECT_EQ(state->editorTrack(), 0);
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle(300);
    EXPECT_EQ(state->editorTrack(), -1);
    fixture->saveShot(QStringLiteral("sketch-curves"));
}

TEST_F(SketchPage, TheTrackLessonContinuesOnlyThroughTheEditor)
{
    // The false makes this a first visit, so the intro is up as soon as the page opens.
    openPage(QSize(1000, 700), false);
    EXPECT_TRUE(item(QStringLiteral("sketch-intro"))->isVisible());
    fixture->saveShot(QStringLiteral("sketch-intro"));
    state->_nextLesson();
    settle();
    EXPECT_TRUE(item(QStringLiteral("sketch-lesson"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("sketch-tracks-glow"))->isVisible());
    click(QStringLiteral("sketch-track-1"));
    settle(300);
    EXPECT_TRUE(item(QStringLiteral("sketch-editor-prompt"))->isVisible());
    QQuickItem* next = item(QStringLiteral("sketch-editor-continue"));
    ASSERT_NE(next, nullptr);
    // The lesson counts as complete only once the pattern has something drawn, so Continue starts
    // out disabled.
    EXPECT_FALSE(next->isEnabled());
    click(QStringLiteral("sketch-canvas"));
    // A single tap on the canvas is enough; no drag is needed.
    EXPECT_TRUE(next->isEnabled());
    fixture->saveShot(QStringLiteral("sketch-editor-tutorial"));
    // Back leaves the lesson where it was.
    click(QStringLiteral("sketch-editor-back"));
    EXPECT_EQ(state->shownLesson(), SketchLesson::track);
    click(QStringLiteral("sketch-track-1"));
    settle(300);
    // The tap survived Back, so Continue is enabled at once on reopening. The test reuses the
    // pointer from the first opening, which needs the item to outlive the editor's closing.
    EXPECT_TRUE(next->isEnabled());
    click(QStringLiteral("sketch-editor-continue"));
    EXPECT_EQ(state->editorTrack(), -1);
    EXPECT_EQ(state->shownLesson(), SketchLesson::length);
    EXPECT_TRUE(item(QStringLiteral("sketch-speed-glow"))->isVisible());
}

TEST_F(SketchPage, SpeedButtonTapsAndTheInvalidField)
{
    openPage();
    const int wait = SketchSpeedControl::doubleTapInterval();
    click(QStringLiteral("sketch-speed"));
    // A single tap can't open the menu at once, because a second tap would mean editing instead.
    EXPECT_FALSE(state->speed()->menuOpen()); // waiting for a second tap
    QTest::qWait(wait + 50);
    EXPECT_TRUE(state->speed()->menuOpen());
    click(QStringLiteral("sketch-speed-item-4"));
    // Item 4 is the ratio 1, and the loop is 4 beats divided by the ratio: 1/2 gives 8 beats, 1
    // gives 4.
    EXPECT_EQ(pattern->loopBeats(), 4);

    // Double tap: the field with the whole ratio selected, no menu.
    const QPoint at = centreOf(QStringLiteral("sketch-speed")).toPoint();
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, at);
    // The 50 ms delay keeps the second click inside the double tap interval.
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, at, 50);
    settle();
    // Waiting out the interval again shows that the first tap doesn't open the menu late.
    QTest::qWait(wait + 50);
    EXPECT_FALSE(state->speed()->menuOpen());
    QQuickItem* field = item(QStringLiteral("sketch-speed-input"));
    ASSERT_TRUE(field->isVisible());
    // The field offers the ratio without the × sign. As all of it is selected, the typed letters
    // replace it and the text becomes "abc", not "1abc".
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("1"));
    for (char ch : {'a', 'b', 'c'}) {
        QTest::keyClick(&fixture->window(), ch);
    }
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(item(QStringLiteral("sketch-speed-error"))->isVisible());
    EXPECT_TRUE(field->isVisible());
    fixture->saveShot(QStringLiteral("sketch-speed-invalid"));
    // A tap outside leaves it unchanged.
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, QPoint(900, 650));
    settle();
    EXPECT_FALSE(state->speed()->editing());
    EXPECT_EQ(pattern->loopBeats(), 4);
    EXPECT_TRUE(item(QStringLiteral("sketch-speed"))->isVisible());
}

TEST_F(SketchPage, PlayingShowsThePlayhead)
{
    pattern->fillTrackSegment(0, 0, -4000, 256, 4000);
    // This lane is drawn only up to step 128, so its second half stays at 0 V.
    pattern->fillTrackSegment(5, 0, 3000, 128, -3000);
    pattern->setLoopBeats(64); // 16 columns still
    openPage();
    click(QStringLiteral("sketch-play"));
    // Play first has to connect to the outputs, so the playing state is checked only after this
    // longer settle.
    settle(3'000);
    ASSERT_EQ(state->player()->state(), SketchPlayback::playing);
    EXPECT_EQ(item(QStringLiteral("sketch-play"))->property("text").toString(),
              QStringLiteral("Stop"));
    EXPECT_EQ(item(QStringLiteral("sketch-status"))->property("text").toString(),
              QStringLiteral("Following Sync"));
    QTest::qWait(100);
    settle(2'000);
    QTest::qWait(100);
    EXPECT_GT(state->playheadPosition(), 0.0);
    fixture->saveShot(QStringLiteral("sketch-playing"));
    click(QStringLiteral("sketch-play"));
    // Stopping also takes time to finish, so the state is read after another settle.
    settle(1'000);
    EXPECT_EQ(state->player()->state(), SketchPlayback::stopped);
}
