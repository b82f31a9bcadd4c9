// The three version grammars on the same texts: where they agree and where each one's rule
// differs from the others.

#include "core/models/version_parts.h"

#include <QString>

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct Row {
    const char* text;
    bool gate;    // parseGateVersion
    bool release; // parseReleaseVersionValue
    bool image;   // parseImageVersion
};

TEST(VersionGrammars, WhereTheThreeRulesDiffer)
{
    const Row rows[] = {
        {"1.0.9", true, true, true},
        {"0.0.0", true, true, true},
        {"01.2.3", true, false, true},                    // leading zero: only releases refuse it
        {"123456.0.0", true, false, true},                // six digits: too long for a release part
        {"+1.0.9", false, false, true},                   // a sign: only image versions take it
        {"-0.1.2", false, false, true},                   // "-0" is zero for images
        {"-1.0.0", false, false, false},                  // negative: nobody
        {"1234567890123456789.0.0", false, false, true},  // 19 digits: gates stop at 18
        {"9223372036854775808.0.0", false, false, false}, // beyond 64 bits
        {"1.0", false, false, false},
        {"1.0.9.1", false, false, false},
        {"1..9", false, false, false},
        {"1.0.9 ", false, false, false},
        {"1.0.x", false, false, false},
        {"", false, false, false},
    };
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(parseGateVersion(text).has_value(), r.gate) << r.text;
        EXPECT_EQ(parseReleaseVersionValue(text).has_value(), r.release) << r.text;
        EXPECT_EQ(parseImageVersion(text).has_value(), r.image) << r.text;
    }
}

TEST(VersionGrammars, ValuesCompareAsTheirParts)
{
    EXPECT_EQ(parseGateVersion(u"01.2.3"), (VersionParts{1, 2, 3}));
    EXPECT_EQ(parseImageVersion(u"+1.0.9"), (VersionParts{1, 0, 9}));
    EXPECT_LT(*parseGateVersion(u"1.0.4"), *parseGateVersion(u"1.0.5"));
    EXPECT_LT(*parseGateVersion(u"0.9.99"), *parseGateVersion(u"1.0.0"));
    EXPECT_EQ(parseReleaseVersionValue(u"1.2.3"), 10'000'200'003);
    EXPECT_LT(*parseReleaseVersionValue(u"1.0.10"), *parseReleaseVersionValue(u"1.1.0"));
}

} // namespace
} // namespace vesk
