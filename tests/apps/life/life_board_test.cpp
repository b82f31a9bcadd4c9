// The Life board: the rules across the wrapping edges, stamps and strokes at the borders, the
// evolution's timeline (stable identity, freeze and resume, edits), the random fill and the
// step that reads a column.

#include "apps/life/life_board.h"
#include "scripted_random.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Coordinates are signed and may lie outside 0 to 63, so tests can write positions as they come
// out of the arithmetic.
struct Cell {
    int64_t column;
    int64_t row;
};

// Cells given with any coordinates, wrapped onto the board.
LifeRows cells(std::initializer_list<Cell> live)
{
    LifeRows rows{};
    for (const Cell& c : live) {
        // The remainder in C++ keeps the sign, hence the added 64: -1 becomes 63, and 68 becomes
        // 4. The row selects the word and the column the bit, with column 0 as the lowest bit. The
        // one must be 64 bits wide, or a shift by up to 63 would overflow.
        rows[static_cast<size_t>((c.row % 64 + 64) % 64)] |= uint64_t(1)
                                                             << ((c.column % 64 + 64) % 64);
    }
    return rows;
}

// Reads with the same wrapping as cells, so both agree on where a position lies.
bool alive(const LifeRows& rows, int64_t column, int64_t row)
{
    return (rows[static_cast<size_t>((row % 64 + 64) % 64)] >> ((column % 64 + 64) % 64)) & 1;
}

// Keeps only the new board; the second part of the result tells whether anything changed.
LifeBoard stepped(const LifeRows& rows)
{
    return nextGeneration(makeLifeBoard(rows)).first;
}

TEST(LifeRules, CountNeighboursAcrossTheWrappingEdges)
{
    struct Case {
        const char* name;
        LifeRows rows;
        bool cornerAlive; // cell (0, 0) in the next generation
    };
    // The neighbours of (0, 0) lie on row 63 and column 63 as well.
    const Case cases[] = {
        {"empty cell with three is born", cells({{63, 63}, {0, 63}, {1, 0}}), true},
        {"live cell with two survives", cells({{0, 0}, {63, 0}, {0, 1}}), true},
        {"live cell with three survives", cells({{0, 0}, {63, 63}, {1, 63}, {1, 1}}), true},
        {"empty cell with two stays empty", cells({{63, 0}, {0, 63}}), false},
        {"live cell with one dies", cells({{0, 0}, {63, 1}}), false},
        {"live cell with four dies", cells({{0, 0}, {63, 63}, {0, 63}, {1, 63}, {63, 0}}), false},
        {"live cell with eight dies",
         cells({{0, 0}, {63, 63}, {0, 63}, {1, 63}, {63, 0}, {1, 0}, {63, 1}, {0, 1}, {1, 1}}),
         false},
        {"empty cell with eight stays empty",
         cells({{63, 63}, {0, 63}, {1, 63}, {63, 0}, {1, 0}, {63, 1}, {0, 1}, {1, 1}}), false},
    };
    // Only cell (0, 0) is checked, so a case need not say what becomes of its other cells.
    for (const Case& c : cases) {
        EXPECT_EQ(alive(*stepped(c.rows), 0, 0), c.cornerAlive) << c.name;
    }
}

TEST(LifeRules, AGliderLeavingTheBottomRightReentersAtTheTopLeft)
{
    // A glider moves one cell down and right every four generations.
    LifeBoard board = lifeGlider();
    // 160 generations at four per cell move the glider 40 cells down and 40 to the right.
    for (int i = 0; i < 4 * 40; ++i) {
        board = nextGeneration(board).first;
    }
    // From rows 28..30, columns 6..8 to rows 68..70 and columns 46..48, wrapped.
    EXPECT_EQ(*board, cells({{47, 68}, {48, 69}, {46, 70}, {47, 70}, {48, 70}}));
    // Another 96 generations add 24 cells. 40 + 24 = 64 is once around the board in both
    // directions, so the glider must be back exactly where it began.
    for (int i = 0; i < 4 * 24; ++i) {
        board = nextGeneration(board).first;
    }
    EXPECT_EQ(*board, *lifeGlider());
}

TEST(LifeRules, AnUnchangedBoardIsTheSameObject)
{
    // These four corners form one 2 by 2 block across the wrapping edges. Each cell has three live
    // neighbours, so the block never changes.
    const LifeBoard block = makeLifeBoard(cells({{0, 0}, {63, 0}, {0, 63}, {63, 63}}));
    const auto [next, changed] = nextGeneration(block);
    EXPECT_FALSE(changed);
    // Compares the boards themselves without dereferencing them, so an equal copy would not pass.
    // Callers can detect a still board by identity.
    EXPECT_EQ(next, block);
    const auto [moved, movedChanged] = nextGeneration(lifeGlider());
    EXPECT_TRUE(movedChanged);
    // Compares the contents, because a different object alone would not prove that the cells
    // moved.
    EXPECT_NE(*moved, *lifeGlider());
}

// Unlike the rules, stamps do not wrap: cells beyond a border are dropped. The glider at column 0
// would put one of its five cells in column -1, so four remain; at column 63 two cells would land
// in column 64, so three remain.
TEST(LifeBrushes, StampsAreCentredAndClippedAtTheBorders)
{
    struct Case {
        const char* name;
        LifeBrush brush;
        LifeCell at;
        LifeRows expected;
    };
    const Case cases[] = {
        {"cell", LifeBrush::cell, {5, 5}, cells({{5, 5}})},
        {"glider centred",
         LifeBrush::glider,
         {10, 10},
         cells({{10, 9}, {11, 10}, {9, 11}, {10, 11}, {11, 11}})},
        {"glider at column 0 loses its left column",
         LifeBrush::glider,
         {0, 10},
         cells({{0, 9}, {1, 10}, {0, 11}, {1, 11}})},
        {"glider on the right edge does not wrap",
         LifeBrush::glider,
         {63, 10},
         cells({{63, 9}, {62, 11}, {63, 11}})},
        {"block covers x − 1 .. x, y − 1 .. y",
         LifeBrush::block,
         {20, 0},
         cells({{19, 0}, {20, 0}})},
        {"blinker on row 63", LifeBrush::blinker, {30, 63}, cells({{29, 63}, {30, 63}, {31, 63}})},
        {"spaceship rows y − 2 .. y + 1",
         LifeBrush::spaceship,
         {32, 62},
         cells({{31, 60},
                {34, 60},
                {30, 61},
                {30, 62},
                {34, 62},
                {30, 63},
                {31, 63},
                {32, 63},
                {33, 63}})},
        {"a shift of 64 or more lands nowhere", LifeBrush::cell, {64, 3}, LifeRows{}},
        {"nor does one of −64 or less", LifeBrush::glider, {-63, 3}, LifeRows{}},
        {"a row outside the board is skipped",
         LifeBrush::block,
         {8, 64},
         cells({{7, 63}, {8, 63}})},
    };
    for (const Case& c : cases) {
        LifeRows rows{};
        // Start and end are the same cell, which makes the stroke a single stamp.
        stampLifeBrush(c.brush, rows, c.at, c.at);
        EXPECT_EQ(rows, c.expected) << c.name;
    }
}

TEST(LifeBrushes, StrokesWalkBresenhamsLineAndTheEraserClears)
{
    LifeRows rows{};
    // The line rises 2 over 5 columns, so the exact rows at columns 0 to 5 are 0, 0.4, 0.8, 1.2,
    // 1.6 and 2, and rounding gives 0, 0, 1, 1, 2, 2.
    stampLifeBrush(LifeBrush::cell, rows, {0, 0}, {5, 2});
    EXPECT_EQ(rows, cells({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    LifeRows back{};
    // Drawn the other way round, this line has to cover the same cells.
    stampLifeBrush(LifeBrush::cell, back, {5, 2}, {0, 0});
    EXPECT_EQ(back, cells({{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));

    // Clears (2, 1) and (3, 1). Cell (4, 1) was already dead, and (4, 2) just below it survives,
    // so the eraser does not reach into the next row.
    stampLifeBrush(LifeBrush::eraser, rows, {2, 1}, {4, 1});
    EXPECT_EQ(rows, cells({{0, 0}, {1, 0}, {4, 2}, {5, 2}}));
    EXPECT_EQ(lifeBrushLabel(LifeBrush::spaceship), QStringLiteral("Spaceship"));
}

TEST(LifeEvolution, GenerationsAreStampedAtTheIntervalFromTheAnchor)
{
    LifeEvolution e(lifeGlider(), 1'000);
    // One before the anchor: nothing is computed yet, not even the anchor's own moment.
    EXPECT_EQ(e.computedUntil(), 999);
    const LifeBoard at2500 = e.advance(2'500, 500);
    // Generations at 1500, 2000 and 2500.
    ASSERT_EQ(e.timeline().size(), 3U);
    EXPECT_EQ(e.timeline().front().at, 1'500);
    EXPECT_EQ(e.timeline().back().at, 2'500);
    EXPECT_EQ(at2500, e.newest());
    EXPECT_EQ(e.computedUntil(), 2'500);

    // Looking back consumes nothing.
    EXPECT_EQ(e.advance(1'999, 500), e.timeline().front().board);
    EXPECT_EQ(e.advance(1'499, 500), e.current());
    EXPECT_EQ(e.timeline().size(), 3U);

    // Reading drops the generations in effect by then.
    const LifeBoard at2000 = e.timeline()[1].board;
    // Reading at 2000 consumes the generations of 1500 and 2000 and leaves only that of 2500.
    EXPECT_EQ(e.boardAt(2'000), at2000);
    EXPECT_EQ(e.timeline().size(), 1U);
    // Past what is computed, reading computes with the known interval.
    e.boardAt(3'000);
    EXPECT_EQ(e.computedUntil(), 3'000);
    EXPECT_TRUE(e.timeline().empty());
    EXPECT_EQ(e.lastGenerationAt(), 3'000);
}

// A stable board still gets timeline entries at the usual times, here 100 to 400, but they all
// hold the current object instead of copies.
TEST(LifeEvolution, AStillLifeTurnsStableAndRepeatsTheSameObject)
{
    LifeEvolution e(makeLifeBoard(cells({{4, 4}, {5, 4}, {4, 5}, {5, 5}})), 0);
    e.advance(400, 100);
    EXPECT_TRUE(e.stable());
    ASSERT_EQ(e.timeline().size(), 4U);
    for (const LifeGeneration& g : e.timeline()) {
        EXPECT_EQ(g.board, e.current());
    }
}

TEST(LifeEvolution, FrozenItComputesNothingAndResumesWithoutCatchingUp)
{
    struct Case {
        const char* name;
        int64_t frozenInterval;
    };
    for (const Case c : {Case{"interval 0", 0}, Case{"negative interval", -250}}) {
        LifeEvolution e(lifeGlider(), 0);
        e.advance(1'000, 500); // generations at 500 and 1000
        // Freezing keeps the two queued generations and still moves computedUntil forward. That
        // moved mark is what later generations count from.
        e.advance(10'000, c.frozenInterval);
        EXPECT_EQ(e.timeline().size(), 2U) << c.name;
        EXPECT_EQ(e.computedUntil(), 10'000) << c.name;
        e.advance(11'000, 500);
        // Resumes from 10000: 10500 and 11000, not the 18 missed generations.
        ASSERT_EQ(e.timeline().size(), 4U) << c.name;
        EXPECT_EQ(e.timeline()[2].at, 10'500) << c.name;
        EXPECT_EQ(e.timeline()[3].at, 11'000) << c.name;
    }
}

TEST(LifeEvolution, AnEditRewritesTheQueuedFuture)
{
    LifeEvolution e(lifeGlider(), 0);
    e.advance(3'000, 1'000); // 1000, 2000, 3000
    const LifeBoard block = makeLifeBoard(cells({{4, 4}, {5, 4}, {4, 5}, {5, 5}}));

    // The callback hands back the same board, so the edit reports no change. The call still
    // consumes the generation of 1000, which is in effect by 1500, and two entries remain.
    EXPECT_FALSE(e.edit(1'500, [](const LifeBoard& b) { return b; }));
    EXPECT_EQ(e.timeline().size(), 2U);

    // The edit replaces the current board and recomputes the queued boards from it, while their
    // times 2000 and 3000 stay as they were.
    EXPECT_TRUE(e.edit(1'500, [&](const LifeBoard&) { return block; }));
    EXPECT_EQ(e.current(), block);
    ASSERT_EQ(e.timeline().size(), 2U);
    EXPECT_EQ(e.timeline()[0].at, 2'000);
    EXPECT_EQ(e.timeline()[1].at, 3'000);
    EXPECT_EQ(*e.timeline()[0].board, *block);
    EXPECT_TRUE(e.stable());
    // The block does not change, so both queued entries share one object.
    EXPECT_EQ(e.timeline()[1].board, e.timeline()[0].board);

    // An edit clears `stable`, so the glider's future is computed again.
    EXPECT_TRUE(e.edit(1'600, [](const LifeBoard&) { return lifeGlider(); }));
    EXPECT_FALSE(e.stable());
    // The queue now holds the glider one and two generations on, not the block left over from the
    // earlier edit.
    EXPECT_EQ(*e.timeline()[0].board, *nextGeneration(lifeGlider()).first);
    EXPECT_EQ(*e.timeline()[1].board, *nextGeneration(nextGeneration(lifeGlider()).first).first);
}

TEST(LifeRandom, EachRowIsTheAndOfTwoDrawnWords)
{
    // Four draws cover row 0 only: the first two form one 64-bit word, high half first, and the
    // last two the other. Their AND is F0F00000 above 00005678 in hex. With uniform draws each
    // cell is alive with a chance of one in four.
    test::ScriptedRandom random({0xF0F0F0F0, 0x0000FFFF, 0xFFFF0000, 0x12345678});
    const LifeBoard board = randomBoard(random);
    EXPECT_EQ((*board)[0],
              (0xF0F0F0F0ULL << 32 | 0x0000FFFFULL) & (0xFFFF0000ULL << 32 | 0x12345678ULL));
    EXPECT_EQ((*board)[1], 0U);
    // 64 rows with four draws each make 256, and every draw is recorded with its bound.
    ASSERT_EQ(random.bounds.size(), 256U);
    EXPECT_EQ(random.bounds.front(), uint64_t(1) << 32);
}

// Board column 0 with the given rows alive.
LifeBoard column0(std::initializer_list<int64_t> rows)
{
    LifeRows out{};
    for (const int64_t r : rows) {
        // The value 1 sets the lowest bit, which is column 0. Rows are used as indexes without
        // wrapping, so they must lie between 0 and 63.
        out[static_cast<size_t>(r)] = 1;
    }
    return makeLifeBoard(out);
}

TEST(LifeStepRead, UpToFourLiveRowsPlayAsTheyAre)
{
    test::ScriptedRandom random;
    const LifeTuning tuning;
    const LifeStep first = LifeStep::read(0, column0({62, 0, 30}), nullptr, tuning, random);
    EXPECT_EQ(first.rows, (std::vector<int64_t>{0, 30, 62}));
    // Rows 0, 30 and 62: C+1, F#, C; the silent fourth track has no previous pitch.
    EXPECT_EQ(first.pitches, (std::array<int64_t, 4>{1000, 500, 0, 0}));
    // With at most four live rows there is nothing to choose, so no random number may be drawn; an
    // extra draw would shift the sequence for later steps.
    EXPECT_TRUE(random.bounds.empty());
    // A frame holds a pair for each of the four tracks, the pitch and then 5000 if the track has a
    // note in this step. Passing false keeps the pitches and sets every second value to 0.
    EXPECT_EQ(first.frame(true), (std::vector<int64_t>{1000, 5000, 500, 5000, 0, 5000, 0, 0}));
    EXPECT_EQ(first.frame(false), (std::vector<int64_t>{1000, 0, 500, 0, 0, 0, 0, 0}));
    EXPECT_EQ(first.activePitches(), (std::vector<int64_t>{1000, 500, 0}));

    // Sample and hold: a track without a note keeps the pitch of the step before.
    const LifeStep second = LifeStep::read(0, column0({3}), &first, tuning, random);
    // Row 3 is a B, eleven twelfths of an octave of 1000, rounded to 917. Only the first track has
    // a note; the second holds its 500 and the third its 0.
    EXPECT_EQ(second.pitches, (std::array<int64_t, 4>{917, 500, 0, 0}));
    EXPECT_EQ(second.frame(true), (std::vector<int64_t>{917, 5000, 500, 0, 0, 0, 0, 0}));
    // The board has live cells in column 0 only, so reading column 1 yields a step without notes.
    EXPECT_EQ(LifeStep::read(1, column0({3}), &second, tuning, random).rows.size(), 0U);
}

// Live rows of the same pitch form a group, and the groups are split into four bands. Each band
// takes two draws, one for the group and one for the row in it. With five groups the last band
// holds two, so a draw of 1 there picks row 19 rather than 14. With fewer than four pitches the
// rows themselves are split, and one draw for each band is enough.
TEST(LifeStepRead, MoreRowsPickOneNoteFromEachQuarter)
{
    const LifeTuning tuning; // rows 0–2 C+1, 3–7 B, 8–13 A#, 14–18 A, 19–23 G#
    struct Case {
        const char* name;
        std::initializer_list<int64_t> live;
        std::deque<uint64_t> draws;
        // The bounds are compared in order, which fixes the number of draws, their sequence and
        // the size of each choice.
        std::vector<uint64_t> bounds;
        std::vector<int64_t> rows;
    };
    const Case cases[] = {
        // Five pitches: bands of 1, 1, 1 and 2 groups, then one row of each group.
        {"five groups",
         {0, 3, 8, 14, 19},
         {0, 0, 0, 0, 0, 0, 1, 0},
         {1, 1, 1, 1, 1, 1, 2, 1},
         {0, 3, 8, 19}},
        // Groups of several rows: a row of the picked group at random.
        {"groups of rows",
         {0, 1, 3, 4, 8, 14, 15, 16},
         {0, 1, 0, 1, 0, 0, 0, 2},
         {1, 2, 1, 2, 1, 1, 1, 3},
         {1, 4, 8, 16}},
        // Two pitches only: the candidates are the five single rows.
        {"two pitches", {0, 1, 2, 3, 4}, {0, 0, 0, 1}, {1, 1, 1, 2}, {0, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        test::ScriptedRandom random(c.draws);
        const LifeStep step = LifeStep::read(0, column0(c.live), nullptr, tuning, random);
        EXPECT_EQ(random.bounds, c.bounds) << c.name;
        EXPECT_EQ(step.rows, c.rows) << c.name;
        // In every case the first band picks row 0 or row 1, and both are C+1.
        EXPECT_EQ(step.pitches[0], 1000) << c.name;
    }
}

} // namespace
} // namespace vesk
