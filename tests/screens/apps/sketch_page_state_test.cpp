// The Sketch page's state over a scripted module: the toolbar's rules and status texts, the
// playhead, drawing in the track editor, the speed control and the tutorial's flows.

#include "screens/apps/sketch_fixture.h"

using namespace vesk;
using vesk::test::drainEvents;
using vesk::test::runTask;
using vesk::test::SketchTest;

namespace {

const SketchLane& lane(const SketchPattern& pattern, size_t track)
{
    return *pattern.lanes()[track];
}

} // namespace

TEST(SketchCanvas, MapsPointsWithClampsAndHalvesAwayFromZero)
{
    const QSizeF canvas(512, 10000);
    struct Case {
        QPointF point;
        int64_t step;
        int64_t mv;
    } cases[] = {
        {{0, 0}, 0, 5000},          {{512, 10000}, 256, -5000},
        {{256, 5000}, 128, 0},      {{-40, -30}, 0, 5000}, // beyond the top left edge
        {{900, 25000}, 256, -5000},                        // beyond the bottom right edge
        {{1, 0.5}, 1, 5000},                               // 0.5 steps and 4999.5 mV round up
        {{3, 5000.5}, 2, -1}, // 1.5 steps round to 2; −0.5 mV rounds away from zero
        {{5, 4999.5}, 3, 1},  // 2.5 steps round to 3; +0.5 mV to 1
    };
    for (const Case& c : cases) {
        const auto sample = sketchCanvasSample(c.point, canvas);
        ASSERT_TRUE(sample) << c.point.x();
        EXPECT_EQ(sample->first, c.step) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(sample->second, c.mv) << c.point.x() << "," << c.point.y();
    }
    // A canvas without area ignores the pointer.
    EXPECT_FALSE(sketchCanvasSample({10, 10}, QSizeF(0, 100)));
    EXPECT_FALSE(sketchCanvasSample({10, 10}, QSizeF(100, 0)));
}

TEST_F(SketchTest, DrawingSetsOneSampleOnATapAndJoinsADrag)
{
    makeState();
    const QSizeF canvas(256, 100);
    state->canvasDown({10, 10}, canvas); // no editor open: nothing happens
    EXPECT_FALSE(pattern->hasContent());

    state->openEditor(2);
    EXPECT_EQ(state->editorTrack(), 2);
    EXPECT_FALSE(state->editorHasLane());
    state->canvasDown({100, 25}, canvas);
    ASSERT_TRUE(pattern->lanes()[2]);
    for (size_t i = 0; i <= 256; ++i) {
        EXPECT_EQ(lane(*pattern, 2)[i], i == 100 ? 2500 : 0) << i;
    }
    EXPECT_EQ(state->laneMask(), 1 << 2);

    // A drag that jumps several steps fills between; backwards it overwrites what it crosses.
    state->canvasDown({10, 50}, canvas);
    state->canvasMove({20, 0}, canvas);
    EXPECT_EQ(lane(*pattern, 2)[15], 2500);
    EXPECT_EQ(lane(*pattern, 2)[20], 5000);
    state->canvasMove({5, 100}, canvas);
    EXPECT_EQ(lane(*pattern, 2)[5], -5000);
    EXPECT_EQ(lane(*pattern, 2)[20], 5000);
    EXPECT_LT(lane(*pattern, 2)[12], 0);
    EXPECT_EQ(state->lastPoint(), std::make_pair(int64_t(5), int64_t(-5000)));
    // Dragging past the edge clamps.
    state->canvasMove({-50, 300}, canvas);
    EXPECT_EQ(lane(*pattern, 2)[0], -5000);

    // Clear forgets the last point and disables itself.
    state->clearEditorTrack();
    EXPECT_FALSE(state->editorHasLane());
    EXPECT_FALSE(state->lastPoint());
    // A new pointer down starts its own segment, never from an old point.
    state->canvasDown({200, 50}, canvas);
    EXPECT_EQ(lane(*pattern, 2)[199], 0);
    state->closeEditor(false);
    EXPECT_EQ(state->editorTrack(), -1);
    EXPECT_FALSE(state->lastPoint());
}

TEST_F(SketchTest, SpeedMenuAndTypedMultiplier)
{
    makeState();
    SketchSpeedControl& speed = *state->speed();
    EXPECT_EQ(speed.buttonText(), QStringLiteral("\u00d71/2")); // 8 beats
    const QString items[] = {"1/16", "1/8", "1/4", "1/2", "1", "2", "4"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(SketchSpeedControl::presetText(i), QStringLiteral("\u00d7") + items[i]);
    }
    speed.toggleMenu();
    EXPECT_TRUE(speed.menuOpen());
    speed.choosePreset(0);
    EXPECT_FALSE(speed.menuOpen());
    EXPECT_EQ(pattern->loopBeats(), 64);

    // Editing closes the menu and offers the ratio without "×".
    speed.toggleMenu();
    speed.edit();
    EXPECT_FALSE(speed.menuOpen());
    EXPECT_TRUE(speed.editing());
    EXPECT_EQ(speed.fieldText(), QStringLiteral("1/16"));
    speed.finish(QStringLiteral("2"));
    EXPECT_FALSE(speed.editing());
    EXPECT_EQ(pattern->loopBeats(), 2);
    EXPECT_EQ(speed.buttonText(), QStringLiteral("\u00d72"));

    speed.edit();
    speed.finish(QStringLiteral("abc"));
    EXPECT_TRUE(speed.editing());
    EXPECT_TRUE(speed.invalid());
    speed.finish(QStringLiteral("abc"), true); // a tap outside
    EXPECT_FALSE(speed.editing());
    EXPECT_FALSE(speed.invalid());
    EXPECT_EQ(pattern->loopBeats(), 2);
    // A valid text is taken even when leaving; Esc leaves without change.
    speed.edit();
    speed.finish(QStringLiteral("\u00d7 4/3"), true);
    EXPECT_EQ(pattern->loopBeats(), 3);
    speed.edit();
    speed.cancel();
    EXPECT_FALSE(speed.editing());
    EXPECT_EQ(pattern->loopBeats(), 3);
    // Not editing: finish does nothing.
    speed.finish(QStringLiteral("1"));
    EXPECT_EQ(pattern->loopBeats(), 3);
}

TEST_F(SketchTest, PlayStopStatusAndPlayhead)
{
    pattern->fillTrackSegment(0, 0, -5000, 256, 5000);
    makeState();
    EXPECT_FALSE(state->playbackActive());
    EXPECT_TRUE(state->playEnabled());
    EXPECT_EQ(state->statusText(), QString());

    state->pressPlay();
    EXPECT_TRUE(state->playbackActive());
    EXPECT_EQ(state->statusText(), QStringLiteral("Connecting to CV Out\u2026"));
    EXPECT_FALSE(state->tutorialPlayback()); // no lesson shown
    clock->advance(3'000);
    ASSERT_EQ(state->player()->state(), SketchPlayback::playing);
    EXPECT_EQ(state->statusText(), QStringLiteral("Following Sync"));
    EXPECT_TRUE(state->ticking());
    state->_updatePlayhead();
    const double first = state->playheadPosition();
    clock->advance(500);
    state->_updatePlayhead();
    EXPECT_NE(state->playheadPosition(), first);
    EXPECT_GE(state->playheadPosition(), 0.0);
    EXPECT_LT(state->playheadPosition(), 1.0);

    state->pressPlay(); // Stop
    clock->advance(1'000);
    drainEvents();
    EXPECT_EQ(state->player()->state(), SketchPlayback::stopped);
    EXPECT_FALSE(state->ticking());
    EXPECT_EQ(state->playheadPosition(), 0.0);
    EXPECT_EQ(session->heldLease(), 0);

    // Following Sync disables Play and waits for the transport.
    session->sync.playing = false;
    state->_toggleFollowSync();
    clock->advance(500);
    EXPECT_TRUE(state->followSync());
    EXPECT_FALSE(state->playEnabled());
    EXPECT_EQ(state->statusText(), QStringLiteral("Waiting for Sync Start\u2026"));
    EXPECT_FALSE(state->playbackActive());
    state->_toggleFollowSync();
    clock->advance(500);

    // The connection goes: everything is disabled.
    session->emitConnectionEvent();
    EXPECT_FALSE(state->available());
    EXPECT_FALSE(state->playEnabled());
    EXPECT_EQ(state->statusText(), QStringLiteral("Control disconnected"));
}

TEST_F(SketchTest, FirstOpeningShowsTheIntroOnce)
{
    makeState(false);
    EXPECT_TRUE(state->introShown());
    EXPECT_EQ(state->actionLabel(), QStringLiteral("Start"));
    EXPECT_TRUE(state->nextEnabled());
    EXPECT_FALSE(state->lessonHasBack());
    EXPECT_TRUE(runTask(store->getBool(key())).value_or(false));
    state.reset();
    makeState(false);
    EXPECT_FALSE(state->tutorialShown());
}

TEST_F(SketchTest, LessonsCompleteByTheirRules)
{
    makeState();
    state->_showTutorial();
    state->_nextLesson();
    ASSERT_EQ(state->shownLesson(), SketchLesson::track);
    EXPECT_EQ(state->lessonTitle(), QStringLiteral("Choose a track"));
    EXPECT_FALSE(state->lessonComplete());
    EXPECT_EQ(state->actionLabel(), QStringLiteral("Next"));
    EXPECT_FALSE(state->nextEnabled());

    // Closing the editor any way but Continue stays on `track`.
    state->openEditor(0);
    state->canvasDown({10, 10}, QSizeF(100, 100));
    state->closeEditor(false);
    EXPECT_EQ(state->shownLesson(), SketchLesson::track);
    EXPECT_TRUE(state->lessonComplete());
    EXPECT_EQ(state->actionLabel(), QStringLiteral("Continue"));
    state->openEditor(0);
    state->closeEditor(true);
    ASSERT_EQ(state->shownLesson(), SketchLesson::length);

    // Length: complete once the loop differs from the one remembered when the tutorial began.
    EXPECT_FALSE(state->lessonComplete());
    state->speed()->choosePreset(4);
    EXPECT_TRUE(state->lessonComplete());
    state->speed()->choosePreset(3); // back to 8 beats
    EXPECT_FALSE(state->lessonComplete());
    state->speed()->choosePreset(5);
    state->_previousLesson();
    EXPECT_EQ(state->shownLesson(), SketchLesson::track);
    state->_nextLesson();
    state->_nextLesson();
    ASSERT_EQ(state->shownLesson(), SketchLesson::play);
    EXPECT_EQ(state->lessonText(),
              QStringLiteral(
                  "With the main Sync clock running, tap Play to send your Pattern to CV Out."));
    EXPECT_TRUE(state->playGlows());
    EXPECT_FALSE(state->nextEnabled());

    // Play from the tutorial: shown as `stop` while playing; Stop completes `play`.
    state->pressPlay();
    EXPECT_TRUE(state->tutorialPlayback());
    clock->advance(3'000);
    ASSERT_EQ(state->player()->state(), SketchPlayback::playing);
    EXPECT_EQ(state->shownLesson(), SketchLesson::stop);
    EXPECT_EQ(state->lessonTitle(), QStringLiteral("Stop playback"));
    EXPECT_FALSE(state->lessonComplete());
    state->pressPlay();
    EXPECT_FALSE(state->tutorialPlayback());
    clock->advance(1'000);
    drainEvents();
    EXPECT_EQ(state->shownLesson(), SketchLesson::play);
    EXPECT_TRUE(state->lessonComplete());
    EXPECT_EQ(state->actionLabel(), QStringLiteral("Continue"));

    // Following Sync: Play is off and the lesson says so.
    state->_toggleFollowSync();
    EXPECT_EQ(state->lessonText(),
              QStringLiteral("Turn off Follow Sync Start/Stop to try the Play button."));
    EXPECT_FALSE(state->playGlows());
    EXPECT_TRUE(state->followGlows());
    state->_toggleFollowSync();
    clock->advance(1'000);

    state->_nextLesson();
    ASSERT_EQ(state->shownLesson(), SketchLesson::done);
    EXPECT_TRUE(state->lessonComplete());
    EXPECT_EQ(state->actionLabel(), QStringLiteral("Finish"));
    state->_nextLesson();
    EXPECT_FALSE(state->tutorialShown());
}

TEST_F(SketchTest, ThePlayLessonPassesWithoutAModule)
{
    makeState();
    session->emitConnectionEvent();
    state->_showTutorial();
    for (int i = 0; i < 3; ++i) {
        state->_nextLesson();
    }
    ASSERT_EQ(state->shownLesson(), SketchLesson::play);
    EXPECT_EQ(state->lessonText(),
              QStringLiteral("Connect via USB or Bluetooth to try CV playback."));
    EXPECT_FALSE(state->lessonComplete());
    EXPECT_TRUE(state->nextEnabled());
    EXPECT_EQ(state->actionLabel(), QStringLiteral("Next"));
    state->_nextLesson();
    EXPECT_EQ(state->shownLesson(), SketchLesson::done);
}

TEST_F(SketchTest, TutorialPlaybackStopsWhenTheTutorialEndsOrThePageGoes)
{
    makeState();
    state->_showTutorial();
    for (int i = 0; i < 3; ++i) {
        state->_nextLesson();
    }
    state->_play();
    clock->advance(3'000);
    ASSERT_EQ(state->player()->state(), SketchPlayback::playing);
    state->_previousLesson(); // from `play`: stops what the tutorial started
    clock->advance(1'000);
    EXPECT_EQ(state->player()->state(), SketchPlayback::stopped);
    EXPECT_EQ(state->shownLesson(), SketchLesson::length);

    state->_nextLesson();
    state->_play();
    clock->advance(3'000);
    state->_finishTutorial();
    clock->advance(1'000);
    EXPECT_EQ(state->player()->state(), SketchPlayback::stopped);

    // Played outside the tutorial: it plays on until the page goes.
    state->_play();
    clock->advance(3'000);
    state->_showTutorial();
    state->_finishTutorial();
    clock->advance(500);
    EXPECT_EQ(state->player()->state(), SketchPlayback::playing);
    state->leaving();
    clock->advance(1'000);
    EXPECT_EQ(session->heldLease(), 0);
}
