/*
 * Pins down the rules that decide what may be installed: which version texts are valid and how
 * they compare, which update is offered for a pair of versions, and which firmware images are
 * accepted. Most tests are tables whose rows sit on both sides of a boundary. The app's own
 * version, 1.0.9, links them: offers are judged against it, and the sample image carries the same
 * version.
 */
#include "connection/update/firmware_image.h"
#include "connection/update/offer.h"
#include "connection/update/ota_phase.h"
#include "connection/update/release_version.h"
#include "platform/vesk_error.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;

TEST(ReleaseVersion, AcceptsOnlyThreeCanonicalDecimalParts)
{
    // A part has one to five digits and no leading zero unless it is zero itself, so 99999 is the
    // largest.
    for (const char* text : {"0.0.0", "1.0.9", "1.0.10", "99999.99999.99999", "10.200.3"}) {
        EXPECT_TRUE(ReleaseVersion::isValid(QString::fromUtf8(text))) << text;
    }
    // The trailing newline and the Arabic-Indic digit matter when a regular expression does the
    // check: "$" can match before a final newline, and "\d" can accept digits outside ASCII.
    for (const char* text :
         {"01.0.9", "1.00.9", "1.0", "1.0.9.1", "100000.0.0", "1.0.9 ", " 1.0.9", "1.0.9\n", "",
          "1..9", "-1.0.9", "+1.0.9", "1.0.x", "1,0,9", "\u0661.0.9" /* Arabic-Indic one */}) {
        EXPECT_FALSE(ReleaseVersion::isValid(QString::fromUtf8(text))) << text;
        try {
            ReleaseVersion::parse(QString::fromUtf8(text));
            ADD_FAILURE() << text << " parsed";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.text(), "Invalid release version");
        }
    }
}

TEST(ReleaseVersion, ComparesByValueNotText)
{
    // Each part takes five decimal places: 1 x 10^10 + 2 x 10^5 + 3 = 10'000'200'003. The largest
    // version has fifteen digits, so the value needs 64 bits.
    EXPECT_EQ(ReleaseVersion::parse(u"1.2.3").value(), 10'000'200'003);
    EXPECT_EQ(ReleaseVersion::parse(u"99999.99999.99999").value(), 999'999'999'999'999);
    // As text, "1.0.9" would sort after "1.0.10", because 9 is greater than 1.
    EXPECT_LT(ReleaseVersion::parse(u"1.0.9"), ReleaseVersion::parse(u"1.0.10"));
    EXPECT_LT(ReleaseVersion::parse(u"1.99999.99999"), ReleaseVersion::parse(u"2.0.0"));
    EXPECT_EQ(ReleaseVersion::app().text(), "1.0.9");
}

TEST(OfferRule, DecidesFromLatestReleaseAndModuleFirmware)
{
    const std::optional<QString> none;
    // With the app at 1.0.9, the rows follow an order of precedence. Module firmware newer than
    // the app gives required, even when a newer release exists. Otherwise a release newer than the
    // app gives control, also when the firmware is unknown. Otherwise firmware older than the app
    // gives firmware, and what remains gives none.
    struct Case {
        std::optional<QString> latest;
        std::optional<QString> firmware;
        Offer expected;
    } cases[] = {
        {none, QString("1.0.9"), Offer::none},
        {none, QString("1.0.8"), Offer::firmware},
        {none, QString("0.2.48"), Offer::firmware},
        {none, QString("1.0.10"), Offer::required},
        {none, none, Offer::none},
        {QString("1.0.9"), QString("1.0.9"), Offer::none},
        {QString("1.0.8"), QString("1.0.8"), Offer::firmware},
        {QString("1.1.0"), QString("1.0.9"), Offer::control},
        {QString("1.1.0"), QString("1.0.8"), Offer::control},
        {QString("1.1.0"), none, Offer::control},
        {QString("1.0.10"), QString("1.0.9"), Offer::control},
        {QString("1.1.0"), QString("1.0.10"), Offer::required},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offerFor(c.latest, c.firmware), c.expected)
            << c.latest.value_or("none").toStdString() << " / "
            << c.firmware.value_or("none").toStdString();
    }
}

TEST(OfferRule, RejectsVersionsThatAreNotReleaseVersions)
{
    // A malformed text in either argument throws, even when the other is absent or valid.
    EXPECT_THROW(offerFor(std::nullopt, QString("0.2")), FormatError);
    EXPECT_THROW(offerFor(QString("1.1"), QString("1.0.8")), FormatError);
}

TEST(UpdateTexts, OfferAndPhaseTextForms)
{
    EXPECT_EQ(offerText(Offer::required), "Offer.required");
    EXPECT_EQ(offerText(Offer::control), "Offer.control");
    EXPECT_EQ(offerText(Offer::firmware), "Offer.firmware");
    EXPECT_EQ(offerText(Offer::none), "Offer.none");
    const char* phases[] = {"OtaPhase.idle",    "OtaPhase.checking",  "OtaPhase.ready",
                            "OtaPhase.writing", "OtaPhase.rebooting", "OtaPhase.failed",
                            "OtaPhase.current"};
    // The order of the names fixes the index of each phase, from idle at 0 to current at 6, so
    // reordering the phases breaks this test.
    for (int index = 0; index < 7; ++index) {
        const auto phase = otaPhaseFromIndex(index);
        ASSERT_TRUE(phase.has_value()) << index;
        EXPECT_EQ(otaPhaseText(*phase), phases[index]);
    }
    EXPECT_FALSE(otaPhaseFromIndex(7).has_value());
    EXPECT_FALSE(otaPhaseFromIndex(-1).has_value());
}

namespace {

// Builds the smallest set of fields that passes. The filler byte is not zero, so whatever is not
// written explicitly holds 'Z' characters. The fields reach up to byte 111, so size must be at
// least 112.
QByteArray acceptableImage(qsizetype size = 1024)
{
    QByteArray image(size, '\x5a');
    image[0] = char(0xE9);
    const char magic[] = {0x32, 0x54, char(0xCD), char(0xAB)};
    image.replace(32, 4, magic, 4);
    // Clears the whole 32-byte field first; otherwise the version would run on into the filler as
    // "1.0.9ZZZ".
    image.replace(48, 32, QByteArray(32, '\0'));
    image.replace(48, 5, "1.0.9");
    image.replace(80, 32, QByteArray(32, '\0'));
    image.replace(80, 29, kFirmwareProject);
    return image;
}

} // namespace

TEST(FirmwareImage, AcceptsOnlyThisReleaseForThisModule)
{
    struct Case {
        const char* name;
        QByteArray image;
        bool acceptable;
    };
    // Overwrites as many bytes as it is given, so the size stays at 1024 and only the content can
    // cause a refusal.
    auto with = [](qsizetype offset, QByteArray bytes) {
        QByteArray image = acceptableImage();
        image.replace(offset, bytes.size(), bytes);
        return image;
    };
    // The accepted sizes run from 288 bytes to 4 MiB (4 x 1024 x 1024 = 4'194'304), both included.
    // The versions on either side of 1.0.9 are refused, newer as well as older, and a project name
    // with one extra character does not pass as a prefix match.
    const Case cases[] = {
        {"valid", acceptableImage(), true},
        {"smallest", acceptableImage(288), true},
        {"largest", acceptableImage(4'194'304), true},
        {"287 bytes", acceptableImage(288).left(287), false},
        {"over 4 MiB", acceptableImage(4'194'305), false},
        {"image magic", with(0, QByteArray(1, '\xE8')), false},
        {"description magic", with(35, QByteArray(1, '\xAC')), false},
        {"version 1.0.10", with(48, QByteArray("1.0.10")), false},
        {"version 1.0.8", with(48, QByteArray("1.0.8")), false},
        {"project suffix", with(80, QByteArray(kFirmwareProject) + "x"), false},
        {"other project", with(80, QByteArray("qv_vesk_hubcarrier_v1_1_dac2y")), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isFirmwareImageAcceptable(c.image), c.acceptable) << c.name;
    }
}

TEST(FirmwareImage, FileSizeDecidesBeforeReading)
{
    EXPECT_FALSE(isFirmwareFileSizeAcceptable(287));
    EXPECT_TRUE(isFirmwareFileSizeAcceptable(288));
    EXPECT_TRUE(isFirmwareFileSizeAcceptable(4'194'304));
    EXPECT_FALSE(isFirmwareFileSizeAcceptable(4'194'305));
    // The cast comes before the shift, because 1 << 40 does not fit a 32-bit int.
    EXPECT_FALSE(isFirmwareFileSizeAcceptable(int64_t(1) << 40));
}
