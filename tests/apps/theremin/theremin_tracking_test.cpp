// The depth tracker's regions, misses and smoothing, the pitch's hysteresis and the frame.

#include "apps/theremin/theremin_tracking.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct Grid {
    ThereminDepthFrame frame{false, std::vector<uint16_t>(864, 0)};

    Grid& fill(int col, int row, int w, int h, uint16_t value)
    {
        for (int r = row; r < row + h; ++r) {
            for (int c = col; c < col + w; ++c) {
                frame.depths[static_cast<size_t>(r * 24 + c)] = value;
            }
        }
        return *this;
    }
    Grid& at(int index, uint16_t value)
    {
        frame.depths[static_cast<size_t>(index)] = value;
        return *this;
    }
    Grid& flag(bool f)
    {
        frame.flag = f;
        return *this;
    }
};

// Pixels 0 .. n − 1 in reading order, all at `value`: one connected region.
Grid run(int n, uint16_t value)
{
    Grid g;
    for (int i = 0; i < n; ++i) {
        g.at(i, value);
    }
    return g;
}

TEST(ThereminDepthTrackerTest, CountsRegionsOfNineTo777Pixels)
{
    struct Case {
        const char* name;
        Grid grid;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"8 pixels", run(8, 300), std::nullopt},
        {"9 pixels", run(9, 300), 300.0},
        {"777 pixels", run(777, 300), 300.0},
        {"778 pixels", run(778, 300), std::nullopt},
        {"out of range", Grid().fill(0, 0, 5, 5, 99).fill(10, 10, 5, 5, 571), std::nullopt},
        {"range ends count", Grid().fill(0, 0, 3, 3, 100).fill(10, 10, 3, 3, 570), 100.0},
        // 8 pixels at 200 and one at 256: the step of 56 splits them, neither counts.
        {"step of 56", Grid().fill(0, 0, 3, 3, 200).at(24 + 1, 256), std::nullopt},
        {"step of 55", Grid().fill(0, 0, 3, 3, 200).at(24 + 1, 255), 200.0},
        // A flood through growing values: each step is within 55 of the last.
        {"gradient",
         Grid()
             .fill(0, 0, 1, 1, 150)
             .fill(1, 0, 1, 1, 200)
             .fill(2, 0, 1, 1, 250)
             .fill(3, 0, 1, 1, 300)
             .fill(4, 0, 1, 1, 350)
             .fill(5, 0, 1, 1, 400)
             .fill(6, 0, 1, 1, 450)
             .fill(7, 0, 1, 1, 500)
             .fill(8, 0, 1, 1, 550),
         350.0},
        // The nearest of two hands; an even count takes the mean of the middle values.
        {"nearest region",
         Grid().fill(0, 0, 4, 4, 400).fill(10, 10, 2, 5, 250).at(10 * 24 + 10, 260), 250.0},
        {"even median", Grid().fill(0, 0, 5, 2, 300).fill(0, 0, 5, 1, 310), 305.0},
        {"last row and column", Grid().fill(21, 33, 3, 3, 333), 333.0},
    };
    for (const Case& c : cases) {
        ThereminDepthTracker tracker;
        EXPECT_EQ(tracker.track(c.grid.frame, 0.0), c.expected) << c.name;
    }
}

TEST(ThereminDepthTrackerTest, MissesHistoryAndSmoothing)
{
    ThereminDepthTracker tracker;
    const auto hand = [](uint16_t d) { return Grid().fill(5, 5, 3, 3, d).frame; };
    // The median of the last three hands, unsmoothed with smoothing 0.
    EXPECT_EQ(tracker.track(hand(300), 0.0), 300.0);
    EXPECT_EQ(tracker.track(hand(200), 0.0), 250.0);
    EXPECT_EQ(tracker.track(hand(400), 0.0), 300.0);
    EXPECT_EQ(tracker.track(hand(500), 0.0), 400.0);
    // Three misses keep the distance (a short frame is a miss); the fourth forgets it.
    const ThereminDepthFrame empty = Grid().frame;
    const ThereminDepthFrame shortFrame{false, std::vector<uint16_t>(100, 300)};
    EXPECT_EQ(tracker.track(empty, 0.0), 400.0);
    EXPECT_EQ(tracker.track(shortFrame, 0.0), 400.0);
    EXPECT_EQ(tracker.track(empty, 0.0), 400.0);
    EXPECT_EQ(tracker.track(empty, 0.0), std::nullopt);
    // The history was emptied too: the next hand is taken as it is.
    EXPECT_EQ(tracker.track(hand(200), 1.0), 200.0);
    // Full smoothing moves 12 % of the way.
    EXPECT_DOUBLE_EQ(*tracker.track(hand(200), 1.0), 200.0);
    EXPECT_DOUBLE_EQ(*tracker.track(hand(500), 1.0), 200.0 + (200.0 - 200.0) * 0.12);
    EXPECT_DOUBLE_EQ(*tracker.track(hand(500), 1.0), 200.0 + (500.0 - 200.0) * 0.12);
    // A flag change starts over: the next distance is unsmoothed.
    Grid flipped = Grid().fill(5, 5, 3, 3, 450).flag(true);
    EXPECT_EQ(tracker.track(flipped.frame, 1.0), 450.0);
}

TEST(ThereminPitchTest, MapsDistanceOntoDegreesWithHysteresis)
{
    ThereminPitch pitch; // C major over two octaves, top degree 14
    EXPECT_EQ(pitch.topDegree(), 14);
    pitch.update(100);
    EXPECT_EQ(pitch.degree(), 0);
    EXPECT_EQ(thereminFrame(0, 0, pitch)[4], 0);
    pitch.update(500);
    EXPECT_EQ(pitch.degree(), 14);
    EXPECT_EQ(thereminNoteLabel(pitch.note()), QStringLiteral("C6"));
    EXPECT_EQ(thereminFrame(0.5, 1.0, pitch),
              (std::vector<int64_t>{2500, 2500, 5000, 5000, 2000, 2167, 2333, 2417}));
    EXPECT_DOUBLE_EQ(pitch.progress(), 1.0);

    // e = (d − 100) × 0.06 semitones; from C to D the midpoint is 1, moving up past 1.16.
    const auto distanceFor = [](double e) { return 100.0 + e / 0.06; };
    ThereminPitch rising;
    rising.update(distanceFor(1.16 - 1e-9));
    EXPECT_EQ(rising.degree(), 0);
    EXPECT_NEAR(rising.progress(), 1.0, 1e-6);
    rising.update(distanceFor(1.16 + 1e-6));
    EXPECT_EQ(rising.degree(), 1);
    // Back below the midpoint but within the hysteresis: stays on D.
    rising.update(distanceFor(0.9));
    EXPECT_EQ(rising.degree(), 1);
    EXPECT_DOUBLE_EQ(rising.progress(), 0.0);
    rising.update(distanceFor(0.8));
    EXPECT_EQ(rising.degree(), 0);
    rising.update(distanceFor(0.58));
    EXPECT_NEAR(rising.progress(), 0.5, 1e-9);

    ThereminPitch pentatonic(9, 1, ThereminScale::minorPentatonic);
    pentatonic.update(1000);
    EXPECT_EQ(pentatonic.degree(), 5);
    EXPECT_EQ(pentatonic.note(), 21);
    EXPECT_EQ(thereminNoteLabel(pentatonic.note()), QStringLiteral("A5"));
}

TEST(ThereminPitchTest, ScalesLabelsAndTheClampedPad)
{
    EXPECT_EQ(thereminScaleText(ThereminScale::majorPentatonic),
              QStringLiteral("ThereminScale.majorPentatonic"));
    EXPECT_EQ(thereminScaleLabel(ThereminScale::minorPentatonic),
              QStringLiteral("Minor Pentatonic"));
    EXPECT_EQ(thereminScaleSteps(ThereminScale::mixolydian),
              (std::vector<int>{0, 2, 4, 5, 7, 9, 10}));
    EXPECT_EQ(thereminNoteLabel(0), QStringLiteral("C4"));
    EXPECT_EQ(thereminNoteLabel(13), QStringLiteral("C#5"));
    const ThereminPitch pitch;
    const auto frame = thereminFrame(-0.5, 1.5, pitch);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[2], 5000);
    EXPECT_EQ(thereminFrame(0.25, 0.75, pitch)[3], 3750);
}

} // namespace
} // namespace vesk
