// The Sketch pattern: segment fills in either direction with their rounding, the bounds a
// direct caller cannot break, sampling between samples and at negative positions, and which
// edits raise the revision.

#include "apps/sketch/sketch_pattern.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

TEST(SketchPattern, FillsSegmentsInEitherDirectionRoundingHalvesAway)
{
    SketchPattern p;
    QSignalSpy changed(&p, &SketchPattern::changed);
    p.fillTrackSegment(2, 0, 0, 4, 10); // 0, 2.5, 5, 7.5, 10
    ASSERT_TRUE(p.lanes()[2]);
    const SketchLane& lane = *p.lanes()[2];
    EXPECT_EQ((std::vector<int16_t>(lane.begin(), lane.begin() + 6)),
              (std::vector<int16_t>{0, 3, 5, 8, 10, 0}));
    // This redraws samples 0 to 4 in place, so the earlier values must be gone. Sample 3 lies at
    // −7.5 and rounds away from zero to −8, mirroring the 7.5 that became 8.
    p.fillTrackSegment(2, 4, -10, 0, 0); // drawn backwards: −10, −7.5, −5, −2.5, 0
    EXPECT_EQ((std::vector<int16_t>(p.lanes()[2]->begin(), p.lanes()[2]->begin() + 5)),
              (std::vector<int16_t>{0, -3, -5, -8, -10}));
    // A segment that starts and ends on one sample has no length to interpolate over; the value it
    // ends on is kept.
    p.fillTrackSegment(2, 100, 1, 100, 4321);
    EXPECT_EQ((*p.lanes()[2])[100], 4321);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(p.revision(), 0);
    EXPECT_FALSE(p.lanes()[0]);
}

TEST(SketchPattern, OutOfRangeInputsAreIgnoredOrClamped)
{
    SketchPattern p;
    QSignalSpy changed(&p, &SketchPattern::changed);
    p.fillTrackSegment(8, 0, 100, 10, 100);
    p.fillTrackSegment(-1, 0, 100, 10, 100);
    EXPECT_FALSE(p.hasContent());
    EXPECT_EQ(changed.count(), 0);

    // Positions are clamped before the slope is worked out: over 0 to 256 the middle sample 128
    // gets 0, while a slope over the raw −20 to 300 would give 675 there.
    p.fillTrackSegment(0, -20, 9000, 300, -9000);
    const SketchLane& lane = *p.lanes()[0];
    EXPECT_EQ(lane[0], 5000);
    EXPECT_EQ(lane[128], 0);
    EXPECT_EQ(lane[256], -5000);
}

TEST(SketchPattern, SamplesBetweenSamplesAndWrapsPositions)
{
    SketchPattern p;
    p.fillTrackSegment(1, 0, 0, 256, 2560); // 10 mV per step
    // Only sample 0 is set, so a quarter step later the track has faded to −750, and from sample 1
    // on it reads 0.
    p.fillTrackSegment(7, 0, -1000, 0, -1000);
    struct Case {
        const char* name;
        double position;
        int64_t track1;
        int64_t track7;
    };
    // A loop has 256 steps: −0.25 wraps to 0.75, step 192, hence 1920 mV, and 2.5 wraps to 0.5,
    // step 128, hence 1280 mV. Positions that are not finite read as 0.
    const Case cases[] = {
        {"start", 0.0, 0, -1000},
        {"between samples", 10.25 / 256, 103, 0}, // 102.5 rounds away from zero
        {"a quarter past sample 0", 0.25 / 256, 3, -750},
        {"one wraps to zero", 1.0, 0, -1000},
        {"negative positions wrap", -0.25, 1920, 0},
        {"past one", 2.5, 1280, 0},
        {"not finite", std::numeric_limits<double>::quiet_NaN(), 0, -1000},
        {"infinite", std::numeric_limits<double>::infinity(), 0, -1000},
    };
    for (const Case& c : cases) {
        const SketchFrame f = p.sampleAt(c.position);
        EXPECT_EQ(f[1], c.track1) << c.name;
        EXPECT_EQ(f[7], c.track7) << c.name;
        EXPECT_EQ(f[0], 0) << c.name;
    }
    // The last step interpolates towards sample 256, the end of the loop.
    p.fillTrackSegment(3, 255, 0, 256, 100);
    // Sample 0 of this track is 0, so interpolating back to the loop's start would give 0 here.
    EXPECT_EQ(p.sampleAt(255.5 / 256)[3], 50);
}

TEST(SketchPattern, OnlyClearingTheWholePatternRaisesTheRevision)
{
    SketchPattern p;
    QSignalSpy changed(&p, &SketchPattern::changed);
    p.clear();
    EXPECT_EQ(p.revision(), 0);
    p.fillTrackSegment(4, 0, 1, 1, 1);
    p.clearTrack(4);
    p.clearTrack(4);
    EXPECT_EQ(p.revision(), 0);
    // The fill and the first clearTrack signal; clearing a track that is already empty does not.
    EXPECT_EQ(changed.count(), 2);

    p.fillTrackSegment(5, 0, 1, 1, 1);
    p.clear();
    EXPECT_EQ(p.revision(), 1);
    EXPECT_FALSE(p.hasContent());
    p.clear();
    EXPECT_EQ(p.revision(), 1);
    EXPECT_EQ(changed.count(), 4);

    EXPECT_EQ(p.loopBeats(), 8);
    // 0 and 65 are ignored, not clamped, since a clamped value would signal a change; 8 is already
    // set.
    for (const int64_t beats : {0, 65, 8}) {
        p.setLoopBeats(beats);
    }
    EXPECT_EQ(changed.count(), 4);
    p.setLoopBeats(64);
    EXPECT_EQ(p.loopBeats(), 64);
    EXPECT_EQ(changed.count(), 5);
}

} // namespace
} // namespace vesk
