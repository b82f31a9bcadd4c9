// The Euclidean page state without its view: drags, keys, edits at a bound, the tutorial and
// the player's texts, over a scripted CV stream session in virtual time.

#include "screens/apps/euclidean_fixture.h"

#include <QSignalSpy>

#include <numbers>
#include <vector>

using namespace vesk;
using vesk::test::CvRequestKind;
using vesk::test::drainEvents;
using vesk::test::EuclideanTest;

namespace {

constexpr double pi = std::numbers::pi;

struct Move {
    QPointF by; // relative to the press point
};

struct GestureCase {
    const char* name;
    int preselected;  // −1: none before the press
    bool onLabel;     // press on track `track`'s label, else on its ring
    int track;        // the track pressed on (label) or whose ring is pressed
    double ringAngle; // where on the ring the press lands
    std::vector<QPointF> moves;
    EuclideanDragMode mode;
    EuclideanTrack expected; // of `track` afterwards
};

} // namespace

class EuclideanGestures : public EuclideanTest {};

TEST_F(EuclideanGestures, PressAndMoveTable)
{
    const EuclideanTrack t0 = pattern->tracks[0]; // 16, 4, 0
    const GestureCase cases[] = {
        {"dead zone: 5 px moves nothing",
         -1,
         true,
         0,
         0,
         {{5, 0}, {0, -5}, {-3, 4}},
         EuclideanDragMode::none,
         t0},
        {"sideways from a label: steps, truncated",
         -1,
         true,
         0,
         0,
         {{11, 0}, {30, 2}},
         EuclideanDragMode::steps,
         {18, 4, 0}},
        {"up from a label: pulses",
         -1,
         true,
         0,
         0,
         {{0, -7}, {1, -25}},
         EuclideanDragMode::pulses,
         {16, 6, 0}},
        {"down then back: the applied amount follows the difference",
         -1,
         true,
         0,
         0,
         {{0, 30}, {0, 13}},
         EuclideanDragMode::pulses,
         {16, 3, 0}},
        {"the mode stays for the drag",
         -1,
         true,
         0,
         0,
         {{24, 0}, {24, -60}},
         EuclideanDragMode::steps,
         {18, 4, 0}},
        {"along the selected ring: rotation",
         0,
         false,
         0,
         -pi / 2,
         {},
         EuclideanDragMode::rotation,
         {16, 4, 2}},
        {"along a ring that is not selected: steps",
         1,
         false,
         0,
         -pi / 2,
         {},
         EuclideanDragMode::steps,
         t0},
        {"across the selected ring: pulses",
         0,
         false,
         0,
         -pi / 2,
         {{0, -40}},
         EuclideanDragMode::pulses,
         {16, 7, 0}},
        {"nothing selected: a drag on a ring does nothing",
         -1,
         false,
         0,
         -pi / 2,
         {},
         EuclideanDragMode::none,
         t0},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        pattern->tracks = EuclideanPattern().tracks;
        state = std::make_unique<EuclideanPageState>(session, pattern, clock, nullptr);
        state->setRingSize(QSizeF(800, 600));
        const RingGeometry g = state->geometry();
        if (c.preselected >= 0) {
            state->selectTrack(c.preselected);
        }
        const QPointF start =
            c.onLabel ? g.labelCentre(c.track) : g.pointAt(g.ringRadius(c.track), c.ringAngle);
        state->press(start);
        std::vector<QPointF> moves = c.moves;
        if (!c.onLabel && moves.empty()) {
            // Clockwise along the ring by 45°, in small steps: 2 of 16 steps.
            for (int k = 1; k <= 9; ++k) {
                moves.push_back(g.pointAt(g.ringRadius(c.track), c.ringAngle + k * pi / 36) -
                                start);
            }
        }
        for (const QPointF& by : moves) {
            state->move(start + by);
        }
        EXPECT_EQ(state->dragMode(), c.mode);
        state->release(start + (moves.empty() ? QPointF() : moves.back()));
        EXPECT_EQ(pattern->tracks[size_t(c.track)], c.expected);
        if (c.onLabel) {
            EXPECT_EQ(state->selectedTrack(), c.track);
        }
    }
}

TEST_F(EuclideanGestures, ADragFromALabelNeverRotates)
{
    makeState();
    state->setRingSize(QSizeF(800, 600));
    const RingGeometry g = state->geometry();
    // Track 3's label, dragged along the label circle: tangential, yet not a rotation.
    const QPointF start = g.labelCentre(3);
    state->press(start);
    const QPointF along = g.pointAt(g.labelRadius, g.labelAngle(3) + 0.2);
    state->move(along);
    EXPECT_NE(state->dragMode(), EuclideanDragMode::rotation);
    EXPECT_EQ(state->selectedTrack(), 3);
}

TEST_F(EuclideanGestures, TapsSelectAndClearAndAZeroAreaTakesNothing)
{
    makeState();
    state->setRingSize(QSizeF(800, 600));
    const RingGeometry g = state->geometry();
    state->press(g.labelCentre(5));
    state->release(g.labelCentre(5));
    EXPECT_EQ(state->selectedTrack(), 5);
    // A tap on empty space clears the selection; a drag there edits the selected track.
    state->press(g.centre + QPointF(5, 5));
    state->move(g.centre + QPointF(40, 5));
    state->release(g.centre + QPointF(40, 5));
    EXPECT_EQ(state->selectedTrack(), 5);
    EXPECT_EQ(pattern->tracks[5], EuclideanTrack(18, 5, 3));
    state->press(g.centre);
    state->release(g.centre);
    EXPECT_EQ(state->selectedTrack(), -1);

    state->setRingSize(QSizeF(0, 0));
    state->press(QPointF(0, 0));
    state->move(QPointF(50, 0));
    state->release(QPointF(50, 0));
    EXPECT_EQ(state->selectedTrack(), -1);
    EXPECT_EQ(pattern->tracks[5], EuclideanTrack(18, 5, 3));
}

TEST_F(EuclideanGestures, KeysEditTheSelectedTrackAndBoundsChangeNothing)
{
    makeState();
    QSignalSpy revisions(state.get(), &EuclideanPageState::revisionChanged);
    // Nothing selected: arrows are not used.
    EXPECT_FALSE(state->handleKey(Qt::Key_Right, {}));
    EXPECT_EQ(revisions.count(), 0);

    state->selectTrack(2); // 16, 7, 2
    struct Step {
        int key;
        const char* text;
        EuclideanTrack after;
        const char* label;
        int value;
    } steps[] = {
        {Qt::Key_Right, "", {17, 7, 2}, "Steps", 17},
        {Qt::Key_Left, "", {16, 7, 2}, "Steps", 16},
        {Qt::Key_Up, "", {16, 8, 2}, "Pulses", 8},
        {Qt::Key_Down, "", {16, 7, 2}, "Pulses", 7},
        {Qt::Key_BracketRight, "]", {16, 7, 3}, "Rotation", 3},
        {Qt::Key_BracketLeft, "[", {16, 7, 2}, "Rotation", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        EXPECT_TRUE(state->handleKey(s.key, QString::fromLatin1(s.text)));
        EXPECT_EQ(pattern->tracks[2], s.after);
        EXPECT_EQ(state->readoutLabel(), QString::fromLatin1(s.label));
        EXPECT_EQ(state->readoutValue(), QString::number(s.value));
    }
    EXPECT_EQ(revisions.count(), 6);
    // The readout goes after 1 s.
    clock->advance(999);
    EXPECT_TRUE(state->readoutShown());
    clock->advance(1);
    EXPECT_FALSE(state->readoutShown());

    // At a bound: 32 steps and Right, 0 pulses and Down change nothing and show nothing.
    pattern->setTrack(2, {32, 0, 0});
    EXPECT_TRUE(state->handleKey(Qt::Key_Right, {}));
    EXPECT_TRUE(state->handleKey(Qt::Key_Down, {}));
    EXPECT_EQ(pattern->tracks[2], EuclideanTrack(32, 0, 0));
    EXPECT_FALSE(state->readoutShown());
    EXPECT_EQ(revisions.count(), 6);

    // Escape clears the selection when no tutorial is shown.
    EXPECT_TRUE(state->handleKey(Qt::Key_Escape, {}));
    EXPECT_EQ(state->selectedTrack(), -1);
}

TEST_F(EuclideanTest, TutorialOrderDoneFlagsAndThePlayCard)
{
    makeState(false);
    // The first open shows the intro and stores the flag at once.
    EXPECT_TRUE(state->introShown());
    EXPECT_EQ(state->lessonTitle(), QStringLiteral("Build rhythms in circles"));
    EXPECT_EQ(state->lessonActionLabel(), QVariant(QStringLiteral("Start")));
    drainEvents();
    EXPECT_EQ(store->rawValue(key()), QVariant(true));

    const char* titles[] = {"Choose a track", "Set the steps", "Set the pulses",
                            "Rotate the rhythm", "Play the rhythm"};
    for (const char* title : titles) {
        state->nextLesson();
        EXPECT_EQ(state->lessonTitle(), QString::fromUtf8(title));
        EXPECT_FALSE(state->lessonDone());
        EXPECT_TRUE(state->lessonHasBack());
        EXPECT_FALSE(state->lessonActionLabel().isValid());
    }
    EXPECT_TRUE(state->lastLesson());
    EXPECT_TRUE(state->transportGlows());

    // Back to "track": selecting marks it done; the glow sits on track 0.
    state->previousLesson();
    state->previousLesson();
    state->previousLesson();
    state->previousLesson();
    ASSERT_EQ(state->lesson(), EuclideanLesson::track);
    EXPECT_EQ(state->glowingTrack(), 0);
    state->selectTrack(4);
    EXPECT_TRUE(state->lessonDone());
    // "steps": the glow follows the selection; an edit marks it done, a pulse edit does not.
    state->nextLesson();
    EXPECT_EQ(state->glowingTrack(), 4);
    state->edit(EuclideanParameter::pulses, 1);
    EXPECT_FALSE(state->lessonDone());
    state->edit(EuclideanParameter::steps, 1);
    EXPECT_TRUE(state->lessonDone());

    // Playback started on the play card stops when another lesson is chosen.
    state->showLesson(EuclideanLesson::play);
    state->togglePlayback();
    EXPECT_TRUE(state->playedFromTutorial());
    clock->advance(2'000);
    EXPECT_EQ(state->player()->state(), EuclideanPlayback::playing);
    state->previousLesson();
    EXPECT_FALSE(state->playedFromTutorial());
    clock->advance(1'000);
    EXPECT_EQ(state->player()->state(), EuclideanPlayback::stopped);
    EXPECT_EQ(session->heldLease(), 0);

    // Started outside the play card, playback survives lesson changes.
    state->togglePlayback();
    EXPECT_FALSE(state->playedFromTutorial());
    state->nextLesson();
    clock->advance(1'000);
    EXPECT_EQ(state->player()->state(), EuclideanPlayback::playing);

    // Escape closes the tutorial first, and the flag read later does not bring it back.
    state->selectTrack(1);
    EXPECT_TRUE(state->handleKey(Qt::Key_Escape, {}));
    EXPECT_FALSE(state->tutorialShown());
    EXPECT_EQ(state->selectedTrack(), 1);
}

TEST_F(EuclideanTest, ASeenTutorialStaysClosed)
{
    makeState(true);
    EXPECT_FALSE(state->tutorialShown());
    state->openGuide();
    EXPECT_TRUE(state->introShown());
    state->nextLesson();
    state->closeTutorial();
    EXPECT_FALSE(state->tutorialShown());
}

TEST_F(EuclideanTest, TransportTextsPerPlayerState)
{
    makeState();
    struct Seen {
        QString icon, label, tooltip, status;
        bool enabled;
    };
    const auto seen = [&] {
        return Seen{state->transportIcon(), state->transportLabel(), state->transportTooltip(),
                    state->statusText(), state->transportEnabled()};
    };
    Seen s = seen();
    EXPECT_EQ(s.icon, QStringLiteral("play_arrow"));
    EXPECT_EQ(s.label, QStringLiteral("Play Euclidean"));
    EXPECT_EQ(s.tooltip, QStringLiteral("Play Euclidean"));
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.status, QString());

    // Waiting: the message is the status line.
    session->sync.playing = false;
    state->togglePlayback();
    clock->advance(200);
    s = seen();
    EXPECT_EQ(state->player()->state(), EuclideanPlayback::waiting);
    EXPECT_EQ(s.icon, QStringLiteral("stop"));
    EXPECT_EQ(s.label, QStringLiteral("Stop Euclidean"));
    EXPECT_EQ(s.status, state->player()->messageText());
    EXPECT_FALSE(s.status.isEmpty());
    EXPECT_FALSE(state->animating());

    session->sync.playing = true;
    clock->advance(2'000);
    EXPECT_EQ(state->player()->state(), EuclideanPlayback::playing);
    EXPECT_TRUE(state->animating());
    EXPECT_EQ(seen().status, QString());
    state->_updatePosition();
    ASSERT_TRUE(state->playhead().has_value());
    EXPECT_EQ(state->playhead()->cycles.size(), 8U);

    // A connection event: disconnected, stopped, the button disabled with its own tooltip.
    session->emitConnectionEvent();
    clock->advance(500);
    s = seen();
    EXPECT_EQ(state->player()->state(), EuclideanPlayback::stopped);
    EXPECT_EQ(s.icon, QStringLiteral("play_arrow"));
    EXPECT_EQ(s.tooltip, QStringLiteral("Control disconnected"));
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.status, QString());
}

TEST_F(EuclideanTest, OneSnackPerStopWithAMessage)
{
    makeState();
    // Another client holds the outputs: the player stops with a message.
    session->setForeignLease(true);
    state->togglePlayback();
    for (int t = 0; t < 100 && !state->stopped(); ++t) {
        clock->advance(1);
    }
    ASSERT_EQ(state->player()->state(), EuclideanPlayback::stopped);
    ASSERT_TRUE(state->player()->message().has_value());
    const QString text = *state->player()->message();
    drainEvents();
    EXPECT_TRUE(state->snackBar()->shown());
    EXPECT_EQ(state->snackBar()->text(), text);
    // Shown for 4 s.
    clock->advance(3'995);
    EXPECT_TRUE(state->snackBar()->shown());
    clock->advance(10);
    EXPECT_FALSE(state->snackBar()->shown());
    // A later notification of the stopped player shows nothing again.
    session->emitConnectionEvent();
    clock->advance(100);
    drainEvents();
    EXPECT_FALSE(state->snackBar()->shown());
    EXPECT_EQ(state->snackBar()->queued(), 0U);
}

TEST_F(EuclideanTest, AStopWithoutAMessageShowsNoSnack)
{
    makeState();
    state->togglePlayback();
    clock->advance(2'000);
    ASSERT_EQ(state->player()->state(), EuclideanPlayback::playing);
    state->togglePlayback();
    clock->advance(1'000);
    EXPECT_EQ(state->player()->state(), EuclideanPlayback::stopped);
    EXPECT_FALSE(state->snackBar()->shown());
}

TEST_F(EuclideanTest, LeavingReleasesTheLease)
{
    makeState();
    state->togglePlayback();
    clock->advance(2'000);
    ASSERT_NE(session->heldLease(), 0);
    state->leaving();
    clock->advance(1'000);
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_FALSE(state->transportEnabled());
    EXPECT_GE(session->requestsOf(CvRequestKind::release).size(), 1U);
}
