// The Life page state: toolbar texts and rules, the Speed and Custom scale dialogs, the guide's
// flow and the session swap, over a scripted module in virtual time.

#include "life_fixture.h"

#include <QSignalSpy>

using namespace vesk;
using vesk::test::drainEvents;
using vesk::test::LifeTest;
using vesk::test::runTask;

namespace {

// The tests call the page state's actions as the page would and read back its texts, its flags and
// the player's settings, without a window. makeState comes first and builds the page state over
// the scripted session; passing false leaves the guide unseen, so that it opens. settle moves
// virtual time on, which playback needs to start, to stop and to hand over between sessions. Tests
// that start playback press Play a second time and settle before they end. Boards are compared by
// content, through the pointer.
LifeBoard boardWithCell(int64_t column, int64_t row)
{
    LifeRows rows{};
    // The 1 has to be 64 bits wide, since a plain int could not be shifted up to column 63. Cell
    // (5, 9) sets row 9 to 32.
    rows[size_t(row)] = uint64_t(1) << column;
    return makeLifeBoard(rows);
}

} // namespace

TEST(LifeTexts, SpeedAndEvolutionLabels)
{
    // The number is the beats one scan takes and the label is 16 divided by it: 64 beats give 1/4,
    // 1 beat gives 16. A result that is not whole is shown as a reduced fraction, so 12 gives 4/3.
    const std::pair<int64_t, const char*> speeds[] = {
        {64, "Speed  \u00d71/4"}, {32, "Speed  \u00d71/2"}, {16, "Speed  \u00d71"},
        {8, "Speed  \u00d72"},    {1, "Speed  \u00d716"},   {12, "Speed  \u00d74/3"},
    };
    for (const auto& [beats, text] : speeds) {
        EXPECT_EQ(lifeSpeedText(beats), QString::fromUtf8(text)) << beats;
    }
    // The order is part of the contract, because chooseSpeed takes the index: 0 is 64 beats and 7
    // opens the dialog.
    EXPECT_EQ(LifePageState::speedItems(),
              (QStringList{"\u00d71/4", "\u00d71/2", "\u00d71", "\u00d72", "\u00d74", "\u00d78",
                           "\u00d716", "Custom\u2026"}));
    // chooseEvolution takes the index as well, so Freeze must stay at 0 and the fastest rate at 6.
    EXPECT_EQ(LifePageState::evolutionItems(),
              (QStringList{"Freeze", "\u00d71", "\u00d72", "\u00d74", "\u00d78", "\u00d716",
                           "\u00d732"}));
    EXPECT_EQ(LifePageState::brushItems().size(), 6);
    EXPECT_EQ(LifePageState::scaleItems().size(), 7);
}

TEST_F(LifeTest, PlayStopAndTheStatusLine)
{
    makeState();
    EXPECT_FALSE(state->playing());
    EXPECT_TRUE(state->playEnabled());
    EXPECT_EQ(state->statusText(), QString());
    EXPECT_EQ(state->speedText(), QStringLiteral("Speed  \u00d71"));
    EXPECT_EQ(state->evolutionText(), QStringLiteral("Evolution  \u00d74"));

    // No Sync ticks yet.
    session->sync.periodUs = 0;
    state->pressPlay();
    settle(200);
    EXPECT_TRUE(state->playing());
    EXPECT_EQ(state->statusText(), QStringLiteral("Waiting for Sync\u2026"));

    // Once ticks arrive the waiting player goes on by itself, without another press.
    session->sync.periodUs = 20'833;
    settle(300);
    EXPECT_EQ(state->player()->playback(), LifePlayback::playing);
    EXPECT_EQ(state->statusText(), QString());

    state->pressPlay();
    // Read before any time passes: stopping is a state of its own, in which Play is disabled until
    // the player has stopped.
    EXPECT_EQ(state->player()->playback(), LifePlayback::stopping);
    EXPECT_EQ(state->statusText(), QStringLiteral("Stopping\u2026"));
    EXPECT_FALSE(state->playEnabled());
    settle(500);
    EXPECT_FALSE(state->playing());
    EXPECT_TRUE(state->playEnabled());

    // A lost control connection wins over any message.
    session->emitConnectionEvent();
    // The event has to be delivered before the text can change, so the queue is drained first.
    drainEvents();
    EXPECT_EQ(state->statusText(), QStringLiteral("Control disconnected"));
    EXPECT_FALSE(state->playEnabled());
}

TEST_F(LifeTest, MenusSetRatesBrushAndScale)
{
    makeState();
    state->chooseSpeed(0);
    EXPECT_EQ(state->player()->beatsPerScan(), 64);
    state->chooseEvolution(0);
    EXPECT_EQ(state->player()->generationsPerBeat(), 0);
    EXPECT_EQ(state->evolutionText(), QStringLiteral("Evolution  Freeze"));
    state->chooseBrush(int(LifeBrush::glider));
    EXPECT_EQ(state->brush(), LifeBrush::glider);
    // The menu index and the enum value are the same number, so the two orders must stay in step.
    state->_selectScale(int(LifeScale::dorian));
    EXPECT_EQ(state->player()->tuning().scale(), LifeScale::dorian);
    // Bounds and degrees are kept.
    EXPECT_EQ(state->player()->tuning().low(), 0);
    EXPECT_EQ(state->player()->tuning().high(), 12);
    // A named scale changes the scale alone; the degree set stays as it was and is there when the
    // custom dialog opens.
    EXPECT_EQ(state->player()->tuning().degrees(), 2741);

    state->player()->load(boardWithCell(3, 3));
    state->clearAll();
    // Both sides are dereferenced, because two empty boards need not be the same object.
    EXPECT_EQ(*state->player()->board(), *emptyLifeBoard());
}

TEST_F(LifeTest, SpeedDialogChecksTheMultiplier)
{
    makeState();
    state->chooseSpeed(7); // Custom…
    ASSERT_TRUE(state->speedDialogOpen());
    // The field starts from the current rate: 16 beats are the multiplier 1.
    EXPECT_EQ(state->speedDialogText(), QStringLiteral("1"));
    // Typed multipliers that give no whole loop of 1 … 64 beats keep the dialog open.
    for (const char* text : {"abc", "3", "0", "1/8", "inf", ""}) {
        EXPECT_FALSE(state->submitSpeed(QString::fromUtf8(text))) << text;
        EXPECT_TRUE(state->speedDialogOpen()) << text;
        EXPECT_TRUE(state->speedDialogInvalid()) << text;
        // A refused entry must leave the rate alone, not fall back to a near value.
        EXPECT_EQ(state->player()->beatsPerScan(), 16) << text;
    }
    // Decimals are accepted as well as fractions: 16 / 0.5 = 32 beats.
    EXPECT_TRUE(state->submitSpeed(QStringLiteral("0.5")));
    EXPECT_FALSE(state->speedDialogOpen());
    EXPECT_EQ(state->player()->beatsPerScan(), 32);

    state->openSpeedDialog();
    // The text is made from the rate and not from what was typed, so 0.5 comes back as 1/2.
    EXPECT_EQ(state->speedDialogText(), QStringLiteral("1/2"));
    state->cancelSpeedDialog();
    EXPECT_FALSE(state->speedDialogOpen());
    EXPECT_EQ(state->player()->beatsPerScan(), 32);
}

TEST_F(LifeTest, CustomScaleCancelledKeepsTheScaleAppliedTakesTheDegrees)
{
    makeState();
    state->_selectScale(int(LifeScale::minor));
    // A copy, so that the later comparison is against the tuning as it was before the dialog
    // opened.
    const LifeTuning before = state->player()->tuning();
    state->_selectScale(int(LifeScale::custom));
    ASSERT_TRUE(state->customDialogOpen());
    EXPECT_EQ(state->customDegrees(), int(before.degrees()));
    state->toggleCustomDegree(1);
    state->toggleCustomDegree(0);  // the root stays
    state->toggleCustomDegree(12); // out of range
    // Degree n is bit n, so toggling degree 1 flips the value 2. The root and the degree past 11
    // leave the mask unchanged.
    EXPECT_EQ(state->customDegrees(), int(before.degrees() ^ 2));
    state->cancelCustomScale();
    EXPECT_FALSE(state->customDialogOpen());
    EXPECT_EQ(state->player()->tuning(), before);

    state->_selectScale(int(LifeScale::custom));
    // One toggle must give the same mask as before. If the cancelled one had been kept, this would
    // flip the bit back and the last check would fail.
    state->toggleCustomDegree(1);
    state->applyCustomScale();
    EXPECT_EQ(state->player()->tuning().scale(), LifeScale::custom);
    EXPECT_EQ(state->player()->tuning().degrees(), before.degrees() ^ 2);
}

TEST_F(LifeTest, GuideOpensOnceAndWalksTheFiveLessons)
{
    makeState(false);
    ASSERT_EQ(state->lesson(), LifeLesson::intro);
    EXPECT_TRUE(state->introShown());
    EXPECT_FALSE(state->cardShown());
    EXPECT_EQ(state->lessonTitle(), QStringLiteral("Turn a living grid into music"));
    // Opening it marks it seen.
    EXPECT_EQ(runTask(store->getBool(key())), std::optional<bool>(true));

    state->nextLesson();
    ASSERT_EQ(state->lesson(), LifeLesson::draw);
    EXPECT_TRUE(state->cardShown());
    EXPECT_TRUE(state->lessonHasBack());
    // Only the shown lesson's action counts.
    state->chooseSpeed(1);
    EXPECT_FALSE(state->lessonDone());
    state->edited();
    EXPECT_TRUE(state->lessonDone());

    state->nextLesson();
    EXPECT_EQ(state->lesson(), LifeLesson::timing);
    // Each lesson starts undone, whatever was completed in the one before.
    EXPECT_FALSE(state->lessonDone());
    state->chooseEvolution(2);
    EXPECT_TRUE(state->lessonDone());
    state->previousLesson();
    EXPECT_EQ(state->lesson(), LifeLesson::draw);
    // Going back resets the mark too, although this lesson was completed earlier.
    EXPECT_FALSE(state->lessonDone());

    state->nextLesson();
    state->nextLesson();
    ASSERT_EQ(state->lesson(), LifeLesson::tuning);
    state->tuningEdited();
    EXPECT_TRUE(state->lessonDone());
    state->nextLesson();
    ASSERT_EQ(state->lesson(), LifeLesson::play);
    EXPECT_TRUE(state->lessonIsLast());
    state->pressPlay();
    EXPECT_TRUE(state->lessonDone());
    state->nextLesson();
    EXPECT_EQ(state->lesson(), std::nullopt);
    // Stops the playback that the last lesson started, so that the page is not torn down while
    // playing.
    state->pressPlay();
    settle(500);

    // Seen: a new page does not open it, the help button does.
    state.reset();
    makeState(false);
    EXPECT_EQ(state->lesson(), std::nullopt);
    state->_openGuide();
    EXPECT_EQ(state->lesson(), LifeLesson::intro);
    state->closeGuide();
    EXPECT_EQ(state->lesson(), std::nullopt);
}

TEST_F(LifeTest, RandomizeWhilePlayingReplacesTheBoardAndTheSeed)
{
    makeState();
    state->pressPlay();
    settle(300);
    ASSERT_EQ(state->player()->playback(), LifePlayback::playing);
    // The scripted generator answers 0 from here on: an empty board.
    state->_randomize();
    EXPECT_EQ(*state->player()->displayBoard(), *emptyLifeBoard());
    EXPECT_EQ(*state->player()->board(), *emptyLifeBoard());
    state->pressPlay();
    settle(500);
}

TEST_F(LifeTest, SessionSwapCarriesTheBoardAndSettingsOver)
{
    makeState();
    state->player()->load(boardWithCell(5, 9));
    state->chooseSpeed(3);
    state->chooseEvolution(6);
    state->_selectScale(int(LifeScale::major));
    // Playback makes the swap take time: the old player has to stop before the new one can take
    // over.
    state->pressPlay();
    settle(300);
    ASSERT_EQ(state->player()->playback(), LifePlayback::playing);

    // Holding the old player keeps it alive after the page drops it, so its final state can still
    // be read.
    const std::shared_ptr<LifePlayer> old = state->player();
    QSignalSpy replaced(state.get(), &LifePageState::playerReplaced);
    // The new session shares the clock, so one settle moves both the stopping and the starting
    // side.
    auto next = test::ScriptedCvStreamSession::create(clock);
    state->setSession(next);
    // No Play while the old player stops.
    EXPECT_TRUE(state->swapping());
    EXPECT_FALSE(state->playEnabled());
    EXPECT_EQ(state->player(), old);
    settle(500);

    EXPECT_EQ(replaced.size(), 1);
    ASSERT_NE(state->player(), old);
    EXPECT_FALSE(state->swapping());
    EXPECT_TRUE(state->playEnabled());
    EXPECT_EQ(*state->player()->board(), *boardWithCell(5, 9));
    // Index 3 is the doubled speed, 16 / 2 = 8 beats, and index 6 is 32 generations.
    EXPECT_EQ(state->player()->beatsPerScan(), 8);
    EXPECT_EQ(state->player()->generationsPerBeat(), 32);
    EXPECT_EQ(state->player()->tuning().scale(), LifeScale::major);
    EXPECT_EQ(old->playback(), LifePlayback::stopped);
    // The stream of the old session must be released, or it would stay taken after the page has
    // moved on.
    EXPECT_EQ(session->heldLease(), 0);

    // Two swaps while playing: only the newer one takes over.
    state->pressPlay();
    settle(300);
    ASSERT_EQ(state->player()->playback(), LifePlayback::playing);
    auto third = test::ScriptedCvStreamSession::create(clock);
    // This session is overtaken before the old player has stopped, so it must never get a player
    // of its own.
    state->setSession(test::ScriptedCvStreamSession::create(clock));
    state->setSession(third);
    settle(500);
    // One replacement from the first swap and one from this pair; a third would mean that the
    // overtaken session was used.
    EXPECT_EQ(replaced.size(), 2);
    state->pressPlay();
    settle(300);
    // The lease request shows that the new player really works on the third session.
    EXPECT_GT(third->requestsOf(test::CvRequestKind::lease).size(), 0U);
    state->pressPlay();
    settle(500);
}
