// The Euclidean page's view over its state: the intro over its barrier, labels and their
// colours, taps, keys, the transport button, the lesson card in both layouts, and screenshots.

#include "screens/apps/euclidean_fixture.h"
#include "screens/apps/track_colors.h"

#include <QAccessible>

using namespace vesk;
using vesk::test::EuclideanTest;
using vesk::test::pixelAt;

namespace {

// Each channel may differ by up to 2, which absorbs rounding when the scene is rendered and read
// back: 120 against 122 matches, 120 against 123 does not. Alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

// Adds nothing to the base; the derived class gives the view tests their own suite name. Each test
// still gets a fresh fixture object, and so a fresh default pattern.
class EuclideanPage : public EuclideanTest {};

TEST_F(EuclideanPage, AtRestLabelsSelectionReadoutAndKeys)
{
    openPage();
    fixture->saveShot(QStringLiteral("euclidean-rest"));
    EXPECT_FALSE(item(QStringLiteral("euclidean-intro"))->isVisible()); // the flag was seen
    QQuickItem* ring = item(QStringLiteral("euclidean-geometry"));
    ASSERT_NE(ring, nullptr);
    // Mapped to scene coordinates so that it can be compared with the label centres, which are
    // taken in the scene as well.
    const QPointF ringCentre = ring->mapToScene(QPointF(ring->width() / 2, ring->height() / 2));
    for (int i = 1; i <= 8; ++i) {
        // Item names count outputs from 1, while the state and the pattern count tracks from 0:
        // "euclidean-output-1" is track 0.
        const QString name = QStringLiteral("euclidean-output-") + QString::number(i);
        QQuickItem* label = item(name);
        ASSERT_NE(label, nullptr) << i;
        // CV 1 to 4 stand on the right.
        EXPECT_EQ(centreOf(name).x() > ringCentre.x(), i <= 4) << i;
        EXPECT_EQ(label->property("ToolTip.text").toString(), QString());
    }
    // The chip under label 1 is drawn in the track colour; its number follows the luminance rule.
    const QImage rest = fixture->render();
    const QPointF one = centreOf(QStringLiteral("euclidean-output-1"));
    // Sampled 14 px to the right of the centre, so that the pixel comes from the chip's fill and
    // not from the number on it.
    EXPECT_TRUE(near(pixelAt(rest, int(one.x()) + 14, int(one.y())), trackColor(0)));
    // The first argument is the track, the second the selected track, with -1 for no selection.
    // Nothing is dimmed here, so the text colour follows from the full track colour.
    EXPECT_EQ(state->labelTextColor(3, -1), QColor(Qt::white));
    EXPECT_EQ(state->labelTextColor(0, -1), QColor(Qt::black));
    // Dimmed: track 4 at 20 % over the surface takes black text.
    EXPECT_EQ(state->labelTextColor(3, 0), QColor(Qt::black));

    // A tap just outside the arc misses the button; on the arc it selects.
    const QPointF outside = one + QPointF(0, -60);
    // With nothing selected beforehand, a selection of -1 afterwards shows that this tap did not
    // reach the label 60 px below it.
    clickAt(outside);
    EXPECT_EQ(state->selectedTrack(), -1);
    click(QStringLiteral("euclidean-output-1"));
    EXPECT_EQ(state->selectedTrack(), 0);
    // Track 0 starts at 16 steps, 4 pulses, rotation 0. Right adds a step and Up adds a pulse,
    // which gives 17, 5, 0. The readout keeps the last edit, hence "Pulses" and 5 below.
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Up);
    EXPECT_EQ(pattern->tracks[0], EuclideanTrack(17, 5, 0));
    QQuickItem* readout = item(QStringLiteral("euclidean-readout"));
    ASSERT_NE(readout, nullptr);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_EQ(item(QStringLiteral("euclidean-readout-value"))->property("text").toString(),
              QStringLiteral("5"));
    EXPECT_EQ(item(QStringLiteral("euclidean-readout-label"))->property("text").toString(),
              QStringLiteral("Pulses"));
    fixture->saveShot(QStringLiteral("euclidean-selected-readout"));
    // The readout lasts 1 s after an edit, so 1.1 s of virtual time is past its end. The selection
    // outlives it, and the dimming check below depends on that.
    settle(1'100);
    EXPECT_FALSE(readout->isVisible());
    // Dimmed chips when another track is selected.
    const QImage selected = fixture->render();
    const QPointF two = centreOf(QStringLiteral("euclidean-output-2"));
    // Track 0 is still selected, so the chip of track 1 must match the state's colour for track 1
    // with track 0 selected.
    EXPECT_TRUE(near(pixelAt(selected, int(two.x()) + 14, int(two.y())), state->labelColor(1, 0)));
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(state->selectedTrack(), -1);
}

TEST_F(EuclideanPage, IntroOverItsBarrierThenLessonCards)
{
    // The second argument says that the tutorial has not been seen, so the page opens with the
    // intro.
    openPage(QSize(1000, 700), false);
    QQuickItem* intro = item(QStringLiteral("euclidean-intro"));
    ASSERT_NE(intro, nullptr);
    // Focus may sit on the intro itself or on an item inside it. Both are tested because
    // isAncestorOf does not count an item as its own ancestor.
    EXPECT_TRUE(intro->hasActiveFocus() ||
                intro->isAncestorOf(fixture->window().activeFocusItem()));
    EXPECT_FALSE(item(QStringLiteral("euclidean-transport-glow"))->isVisible());
    fixture->saveShot(QStringLiteral("euclidean-intro"));
    // The flag is already stored while the intro is still open, before Start is pressed.
    EXPECT_EQ(store->rawValue(key()), QVariant(true));

    QQuickItem* start = intro->findChild<QQuickItem*>(QStringLiteral("tutorialNext"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->property("text").toString(), QStringLiteral("Start"));
    clickAt(start->mapToScene(QPointF(start->width() / 2, start->height() / 2)));
    EXPECT_EQ(state->lesson(), EuclideanLesson::track);
    EXPECT_FALSE(item(QStringLiteral("euclidean-intro"))->isVisible());
    QQuickItem* card = item(QStringLiteral("euclidean-lesson"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    // With no track selected, the "track" lesson puts its glow on track 0, which is output 1.
    EXPECT_TRUE(item(QStringLiteral("euclidean-output-glow-1"))->isVisible());
    // Wide: the card in a left band, the rings to its right.
    QQuickItem* ring = item(QStringLiteral("euclidean-geometry"));
    // The left edge of the rings must not lie before the right edge of the card, so the two cannot
    // overlap sideways.
    EXPECT_GE(ring->mapToScene(QPointF(0, 0)).x(), card->mapToScene(QPointF(card->width(), 0)).x());
    fixture->saveShot(QStringLiteral("euclidean-lesson-wide"));
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(state->tutorialShown());
}

TEST_F(EuclideanPage, NarrowLessonCardAndASmallWindow)
{
    // The tutorial counts as seen here, so no intro opens and showLesson goes straight to the card
    // under test.
    openPage(QSize(420, 640));
    state->showLesson(EuclideanLesson::steps);
    settle();
    QQuickItem* card = item(QStringLiteral("euclidean-lesson"));
    QQuickItem* ring = item(QStringLiteral("euclidean-geometry"));
    ASSERT_TRUE(card && ring);
    // Narrow: the card on top, the rings under it.
    EXPECT_GE(ring->mapToScene(QPointF(0, 0)).y(), card->mapToScene(QPointF(0, 0)).y() + 100);
    fixture->saveShot(QStringLiteral("euclidean-lesson-narrow"));

    // The view goes before the state it is bound to; the other order would leave live bindings on
    // a destroyed object. Both must be gone before openPage builds the next pair.
    fixture.reset();
    state.reset();
    openPage(QSize(220, 180));
    fixture->saveShot(QStringLiteral("euclidean-small-window"));
    fixture.reset();
    state.reset();
    // Too small for rings: no labels, and taps take nothing.
    openPage(QSize(120, 120));
    // The label item still exists at this size and is merely hidden, so the lookup works and
    // visibility is what gets checked.
    EXPECT_FALSE(item(QStringLiteral("euclidean-output-1"))->isVisible());
    clickAt(QPointF(60, 70));
    EXPECT_EQ(state->selectedTrack(), -1);
}

TEST_F(EuclideanPage, PlayingInVirtualTimeAndTheTransportButton)
{
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // Set before the page is built, so that the page has the wanted motion setting from its
        // first frame.
        ReducedMotion::instance()->setReduced(reduced);
        openPage();
        QQuickItem* transport = item(QStringLiteral("euclidean-transport"));
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(transport->property("label").toString(), QStringLiteral("Play Euclidean"));
        click(QStringLiteral("euclidean-output-3"));
        click(QStringLiteral("euclidean-transport"));
        // Two seconds of virtual time take the player through its start-up against the scripted
        // session; the assertion stops the test if it is not playing by then.
        settle(2'000);
        ASSERT_EQ(state->player()->state(), EuclideanPlayback::playing);
        EXPECT_EQ(transport->property("iconName").toString(), QStringLiteral("stop"));
        EXPECT_EQ(transport->property("label").toString(), QStringLiteral("Stop Euclidean"));
        // Land a little after a step so that the hit flash shows.
        state->_updatePosition();
        // Moves in 1 ms steps until the playhead is at most 20 ms past a step. At 90'000 us
        // elapsed it keeps going until the next step resets the count. The limit of 300 rounds and
        // the check for an empty playhead keep the loop from hanging.
        for (int t = 0; t < 300 && state->playhead() && state->playhead()->elapsedUs > 20'000;
             ++t) {
            clock->advance(1);
            state->_updatePosition();
        }
        // Handles pending events without moving the clock, so the view catches up while the
        // playhead stays close to the step.
        QCoreApplication::processEvents();
        EXPECT_TRUE(item(QStringLiteral("euclidean-playback-wave"))->isVisible());
        fixture->saveShot(reduced ? QStringLiteral("euclidean-playing-reduced")
                                  : QStringLiteral("euclidean-playing"));
        // The same button now stops playback. The second that follows gives the player time to
        // hand back its lease, which reads 0 once released.
        click(QStringLiteral("euclidean-transport"));
        settle(1'000);
        EXPECT_EQ(state->player()->state(), EuclideanPlayback::stopped);
        EXPECT_EQ(session->heldLease(), 0);
        fixture.reset();
        state.reset();
    }
}
