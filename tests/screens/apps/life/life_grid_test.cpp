// The Life board model: pointer rules for mouse, touch and stylus, the fading cells, the view's
// zoom and pan, the piano keys that follow it and the two pitch grips.

#include "apps/life/scripted_random.h"
#include "platform/motion/reduced_motion.h"
#include "screens/apps/life/life_grid_model.h"
#include "screens/apps/track_colors.h"
#include "support/manual_clock.h"
#include "support/scripted_cv_stream_session.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The tests drive a LifeGridModel directly with pointer, zoom, pan and grip calls, then read the
// board and tuning from the LifePlayer behind it and the drawing state from the model. Two kinds
// of time are moved by hand: grid.tick advances the cell fades, while the manual clock, followed
// by an event pass, advances playback. Pointer calls pair a position that measures finger travel
// with one that picks the board cell, and carry the board size that maps the latter to one of 64
// by 64 cells. Grip positions are relative, so each gripMove adds to the drag that gripBegin
// started.
constexpr int mouse = int(LifePointerKind::mouse);
constexpr int touch = int(LifePointerKind::touch);
constexpr int stylus = int(LifePointerKind::stylus);
const QSizeF boardSize(640, 640); // 10 pixels a cell

// A row is one 64-bit word in which column x is bit x, so column 0 is the lowest bit. A row word
// of 4 shifted right by 2 leaves 1, so column 2 is alive. The column must lie in 0 to 63, because
// a wider shift is undefined.
bool alive(const LifePlayer& player, int64_t column, int64_t row)
{
    return ((*player.board())[size_t(row)] >> column) & 1U;
}

// Counts set bits row by row, so a line over columns 2 to 8 adds 7. Tests use the total beside
// alive() to show that no extra cell was painted.
int liveCells(const LifePlayer& player)
{
    int n = 0;
    for (const uint64_t row : *player.board()) {
        n += std::popcount(row);
    }
    return n;
}

// The member order matters: the session is built from the clock and the player from both, so they
// must be declared in that order. The grid comes last and is therefore destroyed before the player
// it shows.
class LifeGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is one shared instance and a test below turns it on, so each test first sets
        // it back; with it on, a fade would end in a single frame.
        ReducedMotion::instance()->setReduced(false);
        // Live cells are checked as absolute totals, so each test has to start from zero.
        player->load(emptyLifeBoard());
        grid.setPlayer(player);
        grid.setViewSize(boardSize);
    }
    void TearDown() override
    {
        player->dispose();
        // Lets a running playback end and release the stream.
        for (int i = 0; i < 100; ++i) {
            // The clock moves before the event pass, so work that the step makes due can run in
            // the same round.
            clock->advance(10);
            QCoreApplication::processEvents();
        }
        // A lease of 0 means that the stream was given back, so a playback left running by a test
        // shows up here.
        EXPECT_EQ(session->heldLease(), 0);
    }

    // Gives the centre of a cell for the 640 pixel board only: column 2 becomes 25. Fractions move
    // within the cell, as 2.3 becomes 28 and still lies between 20 and 30.
    QPointF cell(double column, double row) const { return {column * 10 + 5, row * 10 + 5}; }

    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::ScriptedCvStreamSession> session =
        test::ScriptedCvStreamSession::create(clock);
    std::shared_ptr<LifePlayer> player =
        LifePlayer::create(session, clock, std::make_shared<test::ScriptedRandom>());
    LifeGridModel grid;
};

} // namespace

TEST_F(LifeGridTest, MousePaintsAtOnceAndDragsAStraightLine)
{
    QSignalSpy edits(&grid, &LifeGridModel::edited);
    // The mouse passes the same point twice because it has no travel to wait for; touch and stylus
    // tests keep the two apart.
    grid.pointerDown(1, mouse, cell(2, 2), cell(2, 2), boardSize);
    EXPECT_TRUE(grid.drawing());
    EXPECT_TRUE(alive(*player, 2, 2));
    EXPECT_EQ(edits.size(), 1);
    // A move within the same cell paints nothing more; a fast move fills the line between.
    grid.pointerMove(1, cell(2.3, 2), cell(2.3, 2), boardSize);
    EXPECT_EQ(edits.size(), 1);
    grid.pointerMove(1, cell(8, 2), cell(8, 2), boardSize);
    // The move adds six cells but reports one edit: the signal counts painting calls, not cells.
    EXPECT_EQ(edits.size(), 2);
    for (int64_t x = 2; x <= 8; ++x) {
        EXPECT_TRUE(alive(*player, x, 2)) << x;
    }
    grid.pointerUp(1, cell(8, 2), boardSize);
    EXPECT_FALSE(grid.drawing());
    // The release lands on a cell that is already painted, so it reports no further edit.
    EXPECT_EQ(edits.size(), 2);
    EXPECT_EQ(liveCells(*player), 7);
    // Outside the board clamps to its edge cells.
    grid.pointerDown(1, mouse, {-50, 900}, {-50, 900}, boardSize);
    grid.pointerUp(1, {-50, 900}, boardSize);
    EXPECT_TRUE(alive(*player, 0, 63));
}

TEST_F(LifeGridTest, TouchAndStylusWaitForTheSlopOrTheRelease)
{
    for (const int kind : {touch, stylus}) {
        player->load(emptyLifeBoard());
        // A tap paints exactly one cell, on release.
        grid.pointerDown(7, kind, {100, 100}, cell(4, 4), boardSize);
        // The press is only remembered at this stage, since it may still turn out to be the start
        // of a two-finger gesture.
        EXPECT_EQ(liveCells(*player), 0) << kind;
        grid.pointerUp(7, cell(4, 4), boardSize);
        EXPECT_EQ(liveCells(*player), 1) << kind;
        EXPECT_TRUE(alive(*player, 4, 4)) << kind;

        // A drag shorter than 18 pixels paints nothing until release.
        player->load(emptyLifeBoard());
        grid.pointerDown(7, kind, {100, 100}, cell(10, 10), boardSize);
        grid.pointerMove(7, {110, 110}, cell(11, 11), boardSize); // 14.1 px
        EXPECT_EQ(liveCells(*player), 0) << kind;
        // At 18 the press position paints first, then the move's.
        grid.pointerMove(7, {118, 100}, cell(12, 10), boardSize);
        EXPECT_TRUE(alive(*player, 10, 10)) << kind;
        EXPECT_TRUE(alive(*player, 11, 10)) << kind;
        EXPECT_TRUE(alive(*player, 12, 10)) << kind;
        grid.pointerUp(7, cell(12, 10), boardSize);
        // Three cells mean that the line runs straight from the press to this move. The short move
        // to cell (11, 11) was dropped and not replayed as part of the stroke.
        EXPECT_EQ(liveCells(*player), 3) << kind;
    }
}

TEST_F(LifeGridTest, ASecondFingerEndsTheStrokeForGood)
{
    grid.pointerDown(1, touch, {0, 0}, cell(1, 1), boardSize);
    // The 30 pixels of travel pass the slop, so columns 1 to 3 are painted before the second
    // finger arrives.
    grid.pointerMove(1, {30, 0}, cell(3, 1), boardSize);
    EXPECT_EQ(liveCells(*player), 3);
    grid.pointerDown(2, touch, {200, 200}, cell(20, 20), boardSize);
    EXPECT_FALSE(grid.drawing());
    // Neither finger paints any more, also after the second one lifts.
    grid.pointerMove(1, {90, 0}, cell(9, 1), boardSize);
    grid.pointerMove(2, {260, 200}, cell(26, 20), boardSize);
    grid.pointerUp(2, cell(26, 20), boardSize);
    grid.pointerMove(1, {150, 0}, cell(15, 1), boardSize);
    grid.pointerUp(1, cell(15, 1), boardSize);
    // What the stroke painted before the second finger stays; ending a stroke does not undo it.
    EXPECT_EQ(liveCells(*player), 3);
    // A cancel paints nothing either.
    grid.pointerDown(3, mouse, cell(30, 30), cell(30, 30), boardSize);
    grid.pointerCancel(3);
    // The fourth cell comes from the mouse press, which paints at once. The cancel neither adds a
    // cell nor takes that one back.
    EXPECT_EQ(liveCells(*player), 4);
    EXPECT_FALSE(grid.drawing());
}

TEST_F(LifeGridTest, ABoardWithoutAreaIgnoresPointers)
{
    // With a zero width or height a position cannot be divided into cells, so each case must leave
    // the board alone, even for a mouse that otherwise paints on press.
    for (const QSizeF size : {QSizeF(0, 640), QSizeF(640, 0), QSizeF(0, 0)}) {
        grid.pointerDown(1, mouse, {5, 5}, {5, 5}, size);
        grid.pointerUp(1, {5, 5}, size);
    }
    EXPECT_EQ(liveCells(*player), 0);
}

TEST_F(LifeGridTest, CellsFadeInAndOutAndTheTickerStops)
{
    QSignalSpy repaints(&grid, &LifeGridModel::cellsChanged);
    grid.pointerDown(1, mouse, cell(5, 6), cell(5, 6), boardSize);
    grid.pointerUp(1, cell(5, 6), boardSize);
    EXPECT_TRUE(grid.ticking());
    // Levels are stored row by row, so column 5 of row 6 is at 6 * 64 + 5 = 389.
    const int index = 6 * 64 + 5;
    grid.tick(16);
    const float first = grid.levels()[index];
    EXPECT_GT(first, 0.0F);
    EXPECT_LT(first, 1.0F);
    EXPECT_TRUE(grid.visibleCells().contains(index));
    // The limit of 60 frames ends the loop even if the fade never finishes, and the check after it
    // then reports that.
    for (int i = 0; i < 60 && grid.ticking(); ++i) {
        grid.tick(16);
    }
    EXPECT_FALSE(grid.ticking());
    // Exact equality is intended: the fade must land on its end value, or the cell would keep the
    // ticker running.
    EXPECT_EQ(grid.levels()[index], 1.0F);
    EXPECT_TRUE(grid.animating().empty());

    // With animations disabled a cell goes in one frame.
    ReducedMotion::instance()->setReduced(true);
    player->load(emptyLifeBoard());
    // Even without animation the change waits for a tick, so loading a board still has to start
    // the ticker.
    EXPECT_TRUE(grid.ticking());
    const auto before = repaints.size();
    grid.tick(16);
    EXPECT_EQ(repaints.size(), before + 1);
    EXPECT_EQ(grid.levels()[index], 0.0F);
    EXPECT_TRUE(grid.visibleCells().empty());
    EXPECT_FALSE(grid.ticking());
    ReducedMotion::instance()->setReduced(false);
}

TEST_F(LifeGridTest, ZoomStaysWithinOneToEightAndTheBoardCoversTheView)
{
    // The board point under the pointer stays put: 320 doubles to 640, so the offset must become
    // 320 - 640 = -320.
    grid.zoomAt(2, {320, 320});
    EXPECT_DOUBLE_EQ(grid.viewScale(), 2);
    EXPECT_DOUBLE_EQ(grid.viewX(), -320);
    EXPECT_DOUBLE_EQ(grid.viewY(), -320);
    // Unlimited, the offsets would be 680 and -1320. At scale 2 the board is 1280 pixels wide, so
    // they are held between 640 - 1280 = -640 and 0, which leaves no gap at an edge.
    grid.panBy(1000, -1000);
    EXPECT_DOUBLE_EQ(grid.viewX(), 0);
    EXPECT_DOUBLE_EQ(grid.viewY(), -640);
    grid.zoomAt(100, {0, 0});
    EXPECT_DOUBLE_EQ(grid.viewScale(), 8);
    // At scale 1 the board is exactly as large as the view, so the allowed offset range shrinks to
    // 0 and the earlier pan has to vanish.
    grid.zoomAt(0.001, {0, 0});
    EXPECT_DOUBLE_EQ(grid.viewScale(), 1);
    EXPECT_DOUBLE_EQ(grid.viewX(), 0);
    EXPECT_DOUBLE_EQ(grid.viewY(), 0);
    // Not while a stroke paints.
    grid.pointerDown(1, mouse, cell(0, 0), cell(0, 0), boardSize);
    // A zoom in mid-stroke would put other cells under the resting pointer, so it is ignored while
    // drawing.
    grid.zoomAt(2, {0, 0});
    EXPECT_DOUBLE_EQ(grid.viewScale(), 1);
    grid.pointerUp(1, cell(0, 0), boardSize);
}

TEST_F(LifeGridTest, PianoKeysMergeRowsAndFollowTheViewAtZoomTwo)
{
    // The starting tuning spreads 13 semitones over 64 rows: equal pitches merge into one key.
    const std::vector<LifePianoKey> keys = lifePianoKeys(player->tuning());
    // The checks below read the first and last key and compare neighbours, so the test stops here
    // if there is nothing to compare.
    ASSERT_GT(keys.size(), 1U);
    EXPECT_LT(keys.size(), 64U);
    EXPECT_EQ(keys.front().top, 0);
    EXPECT_EQ(keys.back().bottom, 64);
    for (size_t i = 1; i < keys.size(); ++i) {
        // The bottom row is exclusive, so the keys cover rows 0 to 63 without gap or overlap.
        // Neighbours must differ in pitch, or they would have been merged.
        EXPECT_EQ(keys[i].top, keys[i - 1].bottom);
        EXPECT_NE(keys[i].pitch, keys[i - 1].pitch);
    }

    const QVariantList flat = grid.pianoKeyList();
    ASSERT_EQ(size_t(flat.size()), keys.size());
    // Zooming about the top left corner keeps both offsets at 0, so the first key stays first and
    // can be compared by index.
    grid.zoomAt(2, {0, 0});
    QVariantList zoomed = grid.pianoKeyList();
    // Twice as tall; the keys now below the view are not built.
    EXPECT_LT(zoomed.size(), flat.size());
    EXPECT_DOUBLE_EQ(zoomed[0].toMap()[QStringLiteral("height")].toDouble(),
                     2 * flat[0].toMap()[QStringLiteral("height")].toDouble());
    for (const QVariant& key : zoomed) {
        EXPECT_LT(key.toMap()[QStringLiteral("y")].toDouble(), 640);
    }
    // Panning up by 200 moves every key with it and drops those above the view.
    qsizetype lower = 0;
    // Picks the first key that starts at 200 or lower, so that it is still in view after the board
    // moves up by 200.
    while (zoomed[lower].toMap()[QStringLiteral("y")].toDouble() < 200) {
        ++lower;
    }
    const double lowerY = zoomed[lower].toMap()[QStringLiteral("y")].toDouble();
    grid.panBy(0, -200);
    const QVariantList panned = grid.pianoKeyList();
    // Keys are found by label because those dropped above the view shift the indexes. A missing
    // label gives NaN, which equals nothing and so fails the comparison.
    const auto byName = [](const QVariantList& list, const QString& label) {
        for (const QVariant& key : list) {
            if (key.toMap()[QStringLiteral("label")].toString() == label) {
                return key.toMap()[QStringLiteral("y")].toDouble();
            }
        }
        return std::nan("");
    };
    const QString label = zoomed[lower].toMap()[QStringLiteral("label")].toString();
    EXPECT_DOUBLE_EQ(byName(panned, label), lowerY - 200);
    for (const QVariant& key : panned) {
        const QVariantMap map = key.toMap();
        // A key cut by the upper edge may have a negative y; it is kept as long as its lower end
        // is still in view.
        EXPECT_GT(map[QStringLiteral("y")].toDouble() + map[QStringLiteral("height")].toDouble(),
                  0);
    }
}

TEST(LifePianoTexts, KeyNamesForAssistiveTechnology)
{
    // Zero cents are left out of the name, other values carry their sign, and the # is spelled out
    // as a word.
    EXPECT_EQ(lifeKeyAccessibleName({
                  0,
                  true,
                  83,
                  QStringLiteral("C#"),
              }),
              QStringLiteral("Piano key C sharp"));
    EXPECT_EQ(lifeKeyAccessibleName({
                  40,
                  false,
                  166,
                  QStringLiteral("D"),
              }),
              QStringLiteral("Piano key D +40 cents"));
    EXPECT_EQ(lifeKeyAccessibleName({
                  -17,
                  false,
                  166,
                  QStringLiteral("E"),
              }),
              QStringLiteral("Piano key E -17 cents"));
    EXPECT_EQ(lifeGripText(true, LifeTuning()), QStringLiteral("Upper pitch bound \u00b7 C+1"));
    EXPECT_EQ(lifeGripText(false, LifeTuning()), QStringLiteral("Lower pitch bound \u00b7 C"));
}

TEST_F(LifeGridTest, GripsMoveASemitoneEveryEightPixelsAndHoldAtTheirLimits)
{
    QSignalSpy edits(&grid, &LifeGridModel::tuningEdited);
    grid.gripBegin(true);
    // Up is negative. Seven pixels are one short of a step, so the bound stays at 12, but they are
    // kept and count towards the next move.
    grid.gripMove(true, -7);
    EXPECT_EQ(player->tuning().high(), 12);
    grid.gripMove(true, -9); // 16 up in all
    EXPECT_EQ(player->tuning().high(), 14);
    // Only the second move changed the tuning, so the first reports no edit.
    EXPECT_EQ(edits.size(), 1);
    // Down: never closer than 6 semitones to the lower bound, and held there.
    grid.gripMove(true, 800);
    EXPECT_EQ(player->tuning().high(), 6);
    // The travel beyond the limit is not saved up: after 800 pixels down, 8 pixels up already move
    // the bound from 6 to 7.
    grid.gripMove(true, -8);
    EXPECT_EQ(player->tuning().high(), 7);
    // Up: at most 60 above the lower bound.
    grid.gripMove(true, -8000);
    EXPECT_EQ(player->tuning().high(), 60);
    EXPECT_FALSE(grid.gripCanStep(true, 1));
    EXPECT_TRUE(grid.gripCanStep(true, -1));

    grid.gripBegin(false);
    grid.gripMove(false, 8000);
    EXPECT_EQ(player->tuning().low(), 0); // 60 below the upper bound of 60
    // Lowers the upper bound to 59, which frees exactly one semitone below. The 80 pixel drag then
    // asks for ten steps and gets one, to -1.
    grid.gripStep(true, -1);
    grid.gripBegin(false);
    grid.gripMove(false, 80);
    EXPECT_EQ(player->tuning().low(), -1);
    // The lower bound goes no further than 60 below the upper one, nor below −60.
    grid.gripBegin(false);
    grid.gripMove(false, 8000);
    EXPECT_EQ(player->tuning().low(), player->tuning().high() - 60);
    grid.gripBegin(true);
    grid.gripMove(true, 8000);
    EXPECT_EQ(player->tuning().high(), player->tuning().low() + 6);
    // The bounds can only walk down in turns, since each limits the other. From 5 the lower one
    // goes to -55 and the upper to -49; in the second round they reach -60 and -54.
    for (int round = 0; round < 2; ++round) {
        grid.gripBegin(false);
        grid.gripMove(false, 8000);
        grid.gripBegin(true);
        grid.gripMove(true, 8000);
    }
    grid.gripBegin(false);
    grid.gripMove(false, 8000);
    EXPECT_EQ(player->tuning().low(), -60);
    EXPECT_FALSE(grid.gripCanStep(false, -1));
    EXPECT_EQ(grid.gripValue(false), noteName(-60));
}

TEST_F(LifeGridTest, TwoTracksOnOnePitchLightItsKeyInBothColours)
{
    // Rows 0 and 1 share the top pitch; both sound it.
    LifeRows rows{};
    // Bit 0 is the first column, so both tracks have their note in the same column and can sound
    // together.
    rows[0] = 1;
    rows[1] = 1;
    player->load(makeLifeBoard(rows));
    // Frozen, because two touching cells alone have one neighbour each and would die in the next
    // generation.
    player->setGenerationsPerBeat(0);
    player->start();
    // Waits for both pitches for at most 100 rounds. The tick belongs in the loop because the grid
    // takes up playback frame by frame.
    for (int i = 0; i < 100 && grid.soundingPitches().size() < 2; ++i) {
        clock->advance(10);
        QCoreApplication::processEvents();
        grid.tick(10);
    }
    ASSERT_EQ(grid.soundingPitches().size(), 2U);
    ASSERT_EQ(grid.soundingPitches()[0], grid.soundingPitches()[1]);
    const QVariantMap top = grid.pianoKeyList().front().toMap();
    EXPECT_TRUE(top[QStringLiteral("sounding")].toBool());
    const QVariantList colours = top[QStringLiteral("colors")].toList();
    // Equal pitches are not merged into one entry; each track adds its own colour, in track order.
    ASSERT_EQ(colours.size(), 2);
    EXPECT_EQ(colours[0].value<QColor>(), trackColor(0));
    EXPECT_EQ(colours[1].value<QColor>(), trackColor(1));
    EXPECT_TRUE(grid.hasPlayhead());
}
