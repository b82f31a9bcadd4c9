// The Euclidean hit rule, the page's edits and the default pattern.

#include "apps/euclidean/euclidean_pattern.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vesk {
namespace {

// Collects the hit steps of one turn of the ring in ascending order, so the result compares
// directly with a written list.
std::vector<int64_t> hitsOf(const EuclideanTrack& track)
{
    std::vector<int64_t> hits;
    for (int64_t k = 0; k < track.steps; ++k) {
        if (isHit(track, k)) {
            hits.push_back(k);
        }
    }
    return hits;
}

// The rows fit this rule: with p = (k - rotation) mod steps, k is a hit when p * pulses mod steps
// is below pulses. For 8 steps and 3 pulses, p = 3 gives 9 mod 8 = 1, a hit, and p = 4 gives 4, a
// miss. Rotation 1 moves hits 0, 3, 6 to 1, 4, 7.
TEST(EuclideanTrack, HitRule)
{
    struct Case {
        EuclideanTrack track;
        std::vector<int64_t> hits;
    };
    const Case cases[] = {
        {{16, 4, 0}, {0, 4, 8, 12}},
        {{16, 4, 1}, {1, 5, 9, 13}},
        {{8, 3, 0}, {0, 3, 6}},
        {{8, 3, 1}, {1, 4, 7}},
        {{5, 0, 2}, {}},
        {{5, 5, 3}, {0, 1, 2, 3, 4}},
        {{1, 1, 0}, {0}},
        {{0, 3, 0}, {}}, // no ring: never a hit instead of a division by zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitsOf(c.track), c.hits)
            << c.track.steps << "/" << c.track.pulses << "/" << c.track.rotation;
    }
}

TEST(EuclideanTrack, StepsOutsideTheRingRepeatIt)
{
    const EuclideanTrack track(16, 7, 2);
    for (int64_t k = 0; k < 16; ++k) {
        // Whole turns in both directions must change nothing; the largest offset, 16 times 10^12,
        // still fits in 64 bits.
        for (int64_t turn : {int64_t(-3), int64_t(-1), int64_t(1), int64_t(1'000'000'000'000)}) {
            EXPECT_EQ(isHit(track, k + turn * 16), isHit(track, k)) << k << " turn " << turn;
        }
    }
    // Step −1 is the ring's last step, not a negative remainder.
    EXPECT_EQ(isHit({16, 4, 1}, -3), true);
    // Step -3 is 13 on the ring, one of the hits 1, 5, 9, 13, while -1 is 15 and is not.
    EXPECT_EQ(isHit({16, 4, 1}, -1), false);
}

// Steps stay within 1 to 32 and pulses within 0 to steps, while rotation wraps around. Going from
// 16 steps to 3 cuts 7 pulses to 3 and turns rotation 5 into 5 mod 3 = 2; rotation 5 + 12 = 17
// becomes 1.
TEST(EuclideanTrack, EditsKeepTheirRanges)
{
    struct Case {
        const char* what;
        EuclideanTrack result, expected;
    };
    const EuclideanTrack base(16, 7, 5);
    const Case cases[] = {
        {"steps 16 to 3", withStepsChanged(base, -13), {3, 3, 2}},
        {"steps below 1", withStepsChanged({1, 1, 0}, -1), {1, 1, 0}},
        {"steps far below 1", withStepsChanged(base, -100), {1, 1, 0}},
        {"steps above 32", withStepsChanged({32, 4, 31}, 1), {32, 4, 31}},
        {"steps up keep pulses and rotation", withStepsChanged(base, 4), {20, 7, 5}},
        {"pulses above steps", withPulsesChanged(base, 20), {16, 16, 5}},
        {"pulses below 0", withPulsesChanged(base, -8), {16, 0, 5}},
        {"rotation -1 from 0", withRotationChanged({16, 4, 0}, -1), {16, 4, 15}},
        {"rotation past the ring", withRotationChanged(base, 12), {16, 7, 1}},
        {"withSteps reduces a negative rotation", EuclideanTrack(8, 9, -3).withSteps(8), {8, 8, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
}

TEST(EuclideanTrack, ValueEqualityAndHash)
{
    // Four entries leave three because the first two are equal. The others reuse the same numbers
    // in other fields, so equality has to compare field by field.
    const std::unordered_set<EuclideanTrack> set{{16, 4, 0}, {16, 4, 0}, {16, 0, 4}, {4, 16, 0}};
    EXPECT_EQ(set.size(), 3U);
    EXPECT_NE(EuclideanTrack(16, 4, 0), EuclideanTrack(16, 4, 1));
    EXPECT_EQ(std::hash<EuclideanTrack>{}({12, 5, 0}), std::hash<EuclideanTrack>{}({12, 5, 0}));
}

TEST(EuclideanPattern, DefaultTracksAndEdits)
{
    EuclideanPattern pattern;
    const std::vector<EuclideanTrack> expected{{16, 4, 0}, {16, 2, 4}, {16, 7, 2}, {12, 5, 0},
                                               {8, 3, 1},  {16, 5, 3}, {9, 2, 0},  {16, 3, 5}};
    EXPECT_EQ(pattern.tracks, expected);

    // Kept to show at the end that an edit changes the track in place and does not reallocate the
    // list.
    const auto* list = pattern.tracks.data();
    // False means nothing changed: here the track already has this value, and index 8 below is one
    // past the last of the eight tracks.
    EXPECT_FALSE(pattern.setTrack(3, {12, 5, 0}));
    EXPECT_FALSE(pattern.setTrack(8, {4, 1, 0}));
    EXPECT_TRUE(pattern.setTrack(3, withPulsesChanged(pattern.tracks[3], 1)));
    EXPECT_EQ(pattern.tracks[3], EuclideanTrack(12, 6, 0));
    EXPECT_EQ(pattern.tracks.data(), list);
}

} // namespace
} // namespace vesk
