// The Life tuning: the row tables for each kind of scale, names with and without octave marks,
// and the bounds that construction and the grips keep.

#include "apps/life/life_tuning.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Checks how a LifeTuning turns a scale and two bounds into 64 rows of pitches, with row 0 the
// highest. Expected tables are written as bands of neighbouring rows sharing one pitch, and
// expectRows compares them row by row. Other tests collapse the rows into distinct pitches with
// ascending and look at cents, names and black keys. The bounds are semitones relative to C, and
// changing a scale or a bound yields a new tuning, so one starting value serves many cases.
struct Band {
    int first;
    int last;
    const char* name;
    int64_t mv;
};

void expectRows(const LifeTuning& tuning, std::initializer_list<Band> bands, const char* label)
{
    int next = 0;
    for (const Band& b : bands) {
        // Bands must follow one another without gap or overlap from row 0, and the final check
        // demands that they reach row 63. A mistyped table thus fails instead of leaving rows
        // unchecked. The assertion leaves this helper only, not the calling test.
        ASSERT_EQ(b.first, next) << label;
        for (int r = b.first; r <= b.last; ++r) {
            const LifePitch& p = tuning.rows()[static_cast<size_t>(r)];
            EXPECT_EQ(p.name, QString::fromUtf8(b.name)) << label << " row " << r;
            EXPECT_EQ(p.mv, b.mv) << label << " row " << r;
        }
        next = b.last + 1;
    }
    EXPECT_EQ(next, 64) << label;
}

TEST(LifeTuning, RowTables)
{
    // The default spans C to C+1. The tables agree with placing row r at 12 × (63 − r) / 63
    // semitones and taking the nearest pitch: row 3 lies at 11.43 and becomes B. The outer pitches
    // get about half as many rows because nothing lies beyond them. Millivolts are semitones ×
    // 1000 / 12, rounded, so B is 917.
    expectRows(LifeTuning(),
               {{0, 2, "C+1", 1000},
                {3, 7, "B", 917},
                {8, 13, "A#", 833},
                {14, 18, "A", 750},
                {19, 23, "G#", 667},
                {24, 28, "G", 583},
                {29, 34, "F#", 500},
                {35, 39, "F", 417},
                {40, 44, "E", 333},
                {45, 49, "D#", 250},
                {50, 55, "D", 167},
                {56, 60, "C#", 83},
                {61, 63, "C", 0}},
               "12-TET");
    expectRows(LifeTuning().copyWithScale(LifeScale::fiveTet),
               {{0, 6, "C+1", 1000},
                {7, 18, "A#", 800},
                {19, 31, "G", 600},
                {32, 44, "F", 400},
                {45, 56, "D", 200},
                {57, 63, "C", 0}},
               "5-TET");
    // Row 21 is a tie: it lies at 8 semitones, midway between G at 7 and A at 9, and goes to the
    // lower pitch.
    expectRows(LifeTuning().copyWithScale(LifeScale::major),
               {{0, 2, "C+1", 1000},
                {3, 10, "B", 917},
                {11, 20, "A", 750},
                {21, 31, "G", 583},
                {32, 39, "F", 417},
                {40, 47, "E", 333},
                {48, 57, "D", 167},
                {58, 63, "C", 0}},
               "Major");
    // An empty mask still leaves the root in both octaves, so the rows split evenly between the
    // two.
    expectRows(LifeTuning().copyWithScale(LifeScale::custom, 0),
               {{0, 31, "C+1", 1000}, {32, 63, "C", 0}}, "custom without degrees");
}

// The distinct pitches from the lowest row up.
std::vector<LifePitch> ascending(const LifeTuning& tuning)
{
    std::vector<LifePitch> out;
    for (int r = 63; r >= 0; --r) {
        const LifePitch& p = tuning.rows()[static_cast<size_t>(r)];
        // Rows of one pitch are neighbours, so comparing with the last one kept is enough to drop
        // repeats. The whole record is compared, not just the name.
        if (out.empty() || !(out.back() == p)) {
            out.push_back(p);
        }
    }
    return out;
}

TEST(LifeTuning, PitchRecordsCarryCentsAndBlackKeys)
{
    const auto five = ascending(LifeTuning().copyWithScale(LifeScale::fiveTet));
    ASSERT_EQ(five.size(), 6U);
    // The second degree is 2.4 semitones: the nearest note is D at 2, and the remaining 0.4 is 40
    // cents. 4.8 rounds up to F, which leaves −20.
    EXPECT_EQ(five[1], (LifePitch{40, false, 200, QStringLiteral("D")}));
    EXPECT_EQ(five[2], (LifePitch{-20, false, 400, QStringLiteral("F")}));
    EXPECT_EQ(five[3], (LifePitch{20, false, 600, QStringLiteral("G")}));
    EXPECT_EQ(five[4], (LifePitch{-40, true, 800, QStringLiteral("A#")}));

    const auto seven = ascending(LifeTuning().copyWithScale(LifeScale::sevenTet));
    ASSERT_EQ(seven.size(), 8U);
    const int64_t cents[] = {-29, 43, 14, -14, -43, 29};
    const int64_t mv[] = {143, 286, 429, 571, 714, 857};
    const char* names[] = {"D", "D#", "F", "G", "A", "A#"};
    for (size_t i = 0; i < 6; ++i) {
        // The index is shifted by one to skip the root. A step is 12 / 7 = 1.714 semitones, so the
        // first pitch is D less 29 cents, at 1000 / 7 = 143 mV.
        EXPECT_EQ(seven[i + 1].cents, cents[i]) << i;
        EXPECT_EQ(seven[i + 1].mv, mv[i]) << i;
        EXPECT_EQ(seven[i + 1].name, QString::fromUtf8(names[i])) << i;
    }

    // A root that is not a C: only the roots carry an octave mark.
    const auto d = ascending(LifeTuning(LifeScale::major, 2, 14, 2741));
    std::vector<QString> dNames;
    std::vector<int64_t> dMv;
    for (const LifePitch& p : d) {
        dNames.push_back(p.name);
        dMv.push_back(p.mv);
    }
    EXPECT_EQ(dNames, (std::vector<QString>{"D", "E", "F#", "G", "A", "B", "C#", "D+1"}));
    EXPECT_EQ(dMv, (std::vector<int64_t>{167, 333, 500, 583, 750, 917, 1083, 1167}));
    EXPECT_TRUE(d[2].isBlack);
    EXPECT_TRUE(d[6].isBlack);

    // Five octaves down: 61 candidates from C-5 to C.
    const LifeTuning low(LifeScale::equalTemperament, -60, 0, 2741);
    EXPECT_EQ(low.rows()[63], (LifePitch{0, false, -5000, QStringLiteral("C-5")}));
    EXPECT_EQ(low.rows()[0].name, QStringLiteral("C"));
    EXPECT_EQ(low.rows()[0].mv, 0);
    // 61 pitches on 64 rows is close to one row each, and no pitch may be lost to rounding.
    EXPECT_EQ(ascending(low).size(), 61U);
}

TEST(LifeTuning, NoteNamesAndDegrees)
{
    EXPECT_EQ(noteName(12), QStringLiteral("C+1"));
    // Octaves round down, not towards zero: −5 is 7 semitones above −12, hence G-1 and not a note
    // of octave 0.
    EXPECT_EQ(noteName(-5), QStringLiteral("G-1"));
    EXPECT_EQ(noteName(26), QStringLiteral("D+2"));
    EXPECT_EQ(noteName(26, false), QStringLiteral("D"));
    EXPECT_EQ(noteName(1), QStringLiteral("C#"));
    // Bit n of the mask switches on semitone n, and bit 0 is the root. The mask is read for the
    // custom scale; the named scales below return their own degrees with a mask of 0.
    EXPECT_EQ(scaleDegrees(LifeScale::custom, 0b1010'1011'0101),
              (std::vector<double>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(scaleDegrees(LifeScale::custom, 1), (std::vector<double>{0}));
    EXPECT_EQ(scaleDegrees(LifeScale::fiveTet, 0), (std::vector<double>{0, 2.4, 4.8, 7.2, 9.6}));
    EXPECT_EQ(scaleDegrees(LifeScale::dorian, 0), (std::vector<double>{0, 2, 3, 5, 7, 9, 10}));
    EXPECT_EQ(lifeScaleLabel(LifeScale::custom), QStringLiteral("Custom…"));
}

TEST(LifeTuning, BoundsStayWithinFiveOctavesAndSixSemitones)
{
    struct Case {
        const char* name;
        LifeTuning tuning;
        int64_t low;
        int64_t high;
    };
    const LifeTuning start;
    // The flag picks the bound to move, true for the upper one, and the other bound stays put. The
    // starting range is 0 to 12: a lower bound of 10 stops at 12 − 6 = 6, and one of −70 at 12 −
    // 60 = −48.
    const Case cases[] = {
        {"upper below low + 6", start.withBound(true, 3), 0, 6},
        {"upper past low + 60", start.withBound(true, 90), 0, 60},
        {"upper within", start.withBound(true, 30), 0, 30},
        {"lower above high − 6", start.withBound(false, 10), 6, 12},
        {"lower below −60", start.withBound(false, -70), -48, 12},
        {"upper capped at 60", LifeTuning(LifeScale::major, 20, 50, 0).withBound(true, 75), 20, 60},
        {"construction clamps crossed bounds", LifeTuning(LifeScale::major, 30, -30, 0), 30, 36},
        {"construction clamps the range", LifeTuning(LifeScale::major, -90, 90, 0), -60, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tuning.low(), c.low) << c.name;
        EXPECT_EQ(c.tuning.high(), c.high) << c.name;
    }
    // Moving a bound must carry the scale and the custom degrees over to the new tuning.
    const LifeTuning moved = start.copyWithScale(LifeScale::custom, 5).withBound(true, 24);
    EXPECT_EQ(moved.scale(), LifeScale::custom);
    EXPECT_EQ(moved.degrees(), 5);
    EXPECT_EQ(moved.rows()[0].name, QStringLiteral("C+2"));
}

} // namespace
} // namespace vesk
