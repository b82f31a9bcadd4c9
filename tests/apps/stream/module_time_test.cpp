// Module-time arithmetic: wrapping, negative unwrapped times and halves.

#include "apps/stream/module_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

// Both functions reduce modulo 2^32 and differ only in the range they report: 0x80000000 becomes
// -0x80000000 from toSigned32 but stays positive from wrap32. The inputs may lie outside 32 bits
// on either side.
TEST(ModuleTime, SignedDifferencesAndWrapping)
{
    struct Case {
        int64_t x, signed32, wrapped;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {-1, -1, twoTo32 - 1},
        {twoTo32 - 1, -1, twoTo32 - 1},
        {twoTo32, 0, 0},
        {twoTo32 + 5, 5, 5},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {0x80000000, -0x80000000LL, 0x80000000},
        {-twoTo32 - 3, -3, twoTo32 - 3},
        // A later time just past the wrap minus an earlier one just below it.
        {int64_t(100) - (twoTo32 - 50), 150, 150},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toSigned32(c.x), c.signed32) << c.x;
        EXPECT_EQ(wrap32(c.x), c.wrapped) << c.x;
    }
}

// The built-in % gives -1 for -1 and 16, where 15 is wanted here. A zero or negative modulus has
// to give 0 rather than reach a division.
TEST(ModuleTime, FloorModIsNeverNegative)
{
    struct Case {
        int64_t x, m, r;
    };
    const Case cases[] = {{7, 3, 1}, {-1, 16, 15}, {-16, 16, 0}, {-17, 16, 15},
                          {0, 5, 0}, {5, 0, 0},    {3, -2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(floorMod(c.x, c.m), c.r) << c.x << " mod " << c.m;
    }
    EXPECT_DOUBLE_EQ(floorMod(2.5, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(floorMod(-0.25, 1.0), 0.75);
    EXPECT_DOUBLE_EQ(floorMod(-3.0, 1.5), 0.0);
    // Adding 1.0 to -1e-18 rounds to exactly 1.0 in a double, which would equal the modulus; the
    // expected 0 keeps the result below it.
    EXPECT_DOUBLE_EQ(floorMod(-1e-18, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(floorMod(std::numeric_limits<double>::quiet_NaN(), 1.0), 0.0);
    EXPECT_DOUBLE_EQ(floorMod(1.0, 0.0), 0.0);
}

TEST(ModuleTime, RoundsHalvesAwayFromZeroAndRefusesNonFinite)
{
    EXPECT_EQ(roundToInteger(0.5), 1);
    EXPECT_EQ(roundToInteger(-0.5), -1);
    EXPECT_EQ(roundToInteger(2.4999), 2);
    EXPECT_EQ(roundToInteger(-6246.0), -6246);
    EXPECT_EQ(roundToInteger(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(roundToInteger(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // Finite, but far beyond the largest int64_t of about 9.2e18, so it is refused just as
    // infinity is.
    EXPECT_EQ(roundToInteger(1e30), std::nullopt);
}

TEST(ModuleTime, SemitoneMillivolts)
{
    struct Case {
        double semitones;
        int64_t mv;
    };
    // 1000 / 12 = 83.33…; 1.5 semitones is exactly 125 mV.
    const Case cases[] = {{0, 0},     {12, 1000},   {-12, -1000}, {1, 83},    {-1, -83},
                          {1.5, 125}, {-1.5, -125}, {7, 583},     {-7, -583}, {60, 5000}};
    for (const Case& c : cases) {
        // 7 semitones are 583.33… mV and give 583, and -7 gives -583, so the sign does not change
        // the size.
        EXPECT_EQ(semitoneMillivolts(c.semitones), c.mv) << c.semitones;
    }
    // An infinite pitch comes out as 0 mV, whereas roundToInteger reports infinity as nullopt.
    EXPECT_EQ(semitoneMillivolts(std::numeric_limits<double>::infinity()), 0);
}

} // namespace
} // namespace vesk
