// The firmware image rules and the scan of the Firmware folder.

#include "host/firmware_scan.h"

#include "firmware_images.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::host;
using vesk::host::test::firmwareImage;
using vesk::host::test::ImageShape;
using vesk::host::test::writeFile;

namespace {

// Expected when the folder is missing, empty or holds no acceptable image. When acceptable images
// exist but none is newer, the scan answers null instead.
const QString noneBundled = "No compatible firmware is bundled with this application.";

// The order of the members matters: folder is built from root's path, so root must be declared
// first.
struct FirmwareFolder : ::testing::Test {
    QTemporaryDir root;
    QString folder = root.path() + "/Firmware";

    // A fatal failure here keeps the test body from running, so no test works on a folder that
    // could not be made.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }

    // The file name and the version inside the image are independent, which lets tests show that
    // the version is read from the image.
    void add(const QString& name, const ImageShape& shape)
    {
        writeFile(folder + '/' + name, firmwareImage(shape));
    }

    // The version text answered, "null", or the failure's message.
    QString newer(const QString& moduleVersion, const QString& in = {})
    {
        // An empty second argument selects the fixture's folder. The false passed to the scan asks
        // for the version text, where bytes() passes true to get the image itself.
        try {
            const ChannelValue value =
                scanBundledFirmware(in.isEmpty() ? folder : in, moduleVersion, false);
            return value.isNull() ? QString("null") : *value.asText();
        } catch (const HostError& error) {
            // This has to be an EXPECT, since the ASSERT macros return without a value and cannot
            // be used in a function that returns a QString.
            EXPECT_EQ(error.domain(), "QV Vesk MIDI");
            return error.message();
        }
    }

    // HostError is not caught here, so a failing scan ends the test instead of looking like
    // "null".
    QByteArray bytes(const QString& moduleVersion)
    {
        const ChannelValue value = scanBundledFirmware(folder, moduleVersion, true);
        return value.isNull() ? QByteArray("null") : *value.asBytes();
    }
};

} // namespace

TEST(FirmwareVersionText, AcceptsExactlyThreeNonNegativeDecimalParts)
{
    struct Case {
        const char* text;
        std::optional<FirmwareVersion> version;
    };
    // Parts are signed 64-bit numbers: 9223372036854775807 still fits and one more is refused. A
    // sign is allowed as long as the result is not negative, so "-0.1.2" gives 0.1.2 but "-1.0.0"
    // gives nothing. Leading zeros disappear, and a sign without digits is refused.
    const Case cases[] = {
        {"1.0.9", FirmwareVersion{1, 0, 9}},
        {"+1.0.9", FirmwareVersion{1, 0, 9}},
        {"-0.1.2", FirmwareVersion{0, 1, 2}},
        {"01.2.03", FirmwareVersion{1, 2, 3}},
        {"9223372036854775807.0.0", FirmwareVersion{INT64_MAX, 0, 0}},
        {"9223372036854775808.0.0", std::nullopt},
        {"1.0", std::nullopt},
        {"1.0.9.1", std::nullopt},
        {"v1.0.9", std::nullopt},
        {"1.0.9-beta", std::nullopt},
        {"1.0.9 ", std::nullopt},
        {" 1.0.9", std::nullopt},
        {"1..9", std::nullopt},
        {"-1.0.0", std::nullopt},
        {"+.1.1", std::nullopt},
        {"1.+-2.3", std::nullopt},
        {"\xd9\xa1.0.0", std::nullopt}, // a non-ASCII digit
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseImageVersion(QString::fromUtf8(c.text)), c.version) << c.text;
    }
    EXPECT_EQ(versionText(FirmwareVersion{1, 2, 3}), "1.2.3");
}

TEST_F(FirmwareFolder, ChoosesTheNewestImageAboveTheModulesVersionComparingNumbers)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> images;
        QString expected;
    };
    // The module reports 1.0.9 in each case. Compared as text, "1.0.10" would sort below "1.0.9"
    // and the answer would be "null". The image marked "01.0.010" must be answered as "1.0.10", so
    // the text comes from the parsed numbers and not from the version field.
    const Case cases[] = {
        {"none newer", {"1.0.8", "1.0.9"}, "null"},
        {"minor beats patch", {"1.1.0", "1.0.10"}, "1.1.0"},
        {"numbers, not text", {"1.0.10", "1.0.9"}, "1.0.10"},
        {"rebuilt from the numbers", {"01.0.010"}, "1.0.10"},
    };
    for (const Case& c : cases) {
        // removeRecursively deletes the folder too, so it is made again. A 1.1.0 left over from an
        // earlier case would otherwise beat the expected 1.0.10.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        int i = 0;
        for (const QByteArray& version : c.images) {
            add(QString("image%1.bin").arg(i++), {.version = version});
        }
        EXPECT_EQ(newer("1.0.9"), c.expected) << c.name;
    }
}

TEST_F(FirmwareFolder, HandsOverTheWholeChosenImage)
{
    add("a.bin", {.version = "1.0.8", .fill = 'a'});
    // At 4096 bytes the image goes far beyond its 288 bytes of headers and description, so an
    // answer cut short would not match.
    add("b.bin", {.version = "2.0.0", .size = 4096, .fill = 'b'});
    EXPECT_EQ(bytes("1.0.9"), firmwareImage({.version = "2.0.0", .size = 4096, .fill = 'b'}));
    EXPECT_EQ(bytes("2.0.0"), "null");
}

TEST_F(FirmwareFolder, OfTwoImagesWithTheNewestVersionTheFirstByNameWins)
{
    // The files are written in the order b, a, c, so neither the first nor the last one written is
    // the expected answer. The fill byte is the only difference between the images.
    add("b.bin", {.version = "1.2.0", .fill = 'b'});
    add("a.bin", {.version = "1.2.0", .fill = 'a'});
    add("c.bin", {.version = "1.2.0", .fill = 'c'});
    EXPECT_EQ(bytes("1.0.0"), firmwareImage({.version = "1.2.0", .fill = 'a'}));
}

TEST_F(FirmwareFolder, ChecksTheModulesVersionBeforeTheFolder)
{
    // Both inputs are bad here. The missing folder alone would give the "No compatible firmware"
    // message, so the answer shows which check runs first.
    for (const char* version : {"1.0", "v1.0.9", "1.0.9b"}) {
        EXPECT_EQ(newer(version, root.path() + "/missing"), "Unknown module firmware version.")
            << version;
    }
}

TEST_F(FirmwareFolder, ReportsWhenNothingAcceptableShips)
{
    EXPECT_EQ(newer("1.0.9", root.path() + "/missing"), noneBundled);
    EXPECT_EQ(newer("1.0.9"), noneBundled) << "empty folder";
    // Two or four version parts make an image unacceptable rather than old, which is why the scan
    // fails here instead of answering null.
    add("two.bin", {.version = "2.0"});
    add("four.bin", {.version = "2.0.0.1"});
    EXPECT_EQ(newer("1.0.9"), noneBundled);
}

TEST_F(FirmwareFolder, AFolderThatCannotBeListedFailsWithThePlatformsMessage)
{
    // A plain file in the folder's place is not treated like a missing folder: the system's own
    // error text must reach the caller. Only part of it is compared.
    writeFile(root.path() + "/plain", "not a folder");
    const QString message = newer("1.0.9", root.path() + "/plain");
    EXPECT_TRUE(message.contains("Not a directory")) << message.toStdString();
}

TEST_F(FirmwareFolder, ConsidersOnlyAcceptableImageFiles)
{
    // The link's target is a good 2.0.0 image kept in a separate folder, so the link itself is the
    // only reason to skip it.
    QTemporaryDir outside;
    writeFile(outside.path() + "/real.bin", firmwareImage({.version = "2.0.0"}));
    // The name has 29 characters, so three zeros fill the 32-byte project field exactly.
    QByteArray paddedName = "qv_vesk_hubcarrier_v1_1_dac2x";
    paddedName.append(QByteArray(3, '\0'));

    struct Case {
        const char* name;
        std::function<void()> make;
        bool considered;
    };
    // Apart from the folder case, each image is newer than 1.0.9, so a rejection comes from the
    // property named and not from its version. The size limits are inclusive: 288 bytes is where
    // the description ends (32 + 256), and 4194304 is 4 * 1024 * 1024. In the last case "2.0." and
    // 28 zeros fill all 32 bytes, so the reader must stop at the field's end without a terminator.
    const Case cases[] = {
        {"upper-case extension", [&] { add("A.BIN", {.version = "2.0.0"}); }, true},
        {"double extension", [&] { add("a.bin.txt", {.version = "2.0.0"}); }, false},
        {"no extension", [&] { add("bin", {.version = "2.0.0"}); }, false},
        {"hidden file", [&] { add(".a.bin", {.version = "2.0.0"}); }, false},
        {"folder named .bin", [&] { QDir(folder).mkdir("dir.bin"); }, false},
        {"symlink out of the folder",
         [&] { QFile::link(outside.path() + "/real.bin", folder + "/link.bin"); }, false},
        {"287 bytes", [&] { add("a.bin", {.version = "2.0.0", .size = 287}); }, false},
        {"288 bytes", [&] { add("a.bin", {.version = "2.0.0", .size = 288}); }, true},
        {"4 MiB", [&] { add("a.bin", {.version = "2.0.0", .size = 4194304}); }, true},
        {"4 MiB and a byte", [&] { add("a.bin", {.version = "2.0.0", .size = 4194305}); }, false},
        {"wrong image magic", [&] { add("a.bin", {.version = "2.0.0", .magic = 0xE8}); }, false},
        {"wrong description magic",
         [&] { add("a.bin", {.version = "2.0.0", .descriptionMagic = 0xABCD5433}); }, false},
        {"another board", [&] { add("a.bin", {.version = "9.0.0", .project = "qv_vesk_other"}); },
         false},
        {"project name with a suffix",
         [&] { add("a.bin", {.version = "2.0.0", .project = "qv_vesk_hubcarrier_v1_1_dac2xx"}); },
         false},
        {"project name padded with zeros",
         [&] { add("a.bin", {.version = "2.0.0", .project = paddedName}); }, true},
        {"version field of 32 bytes without a zero",
         [&] { add("a.bin", {.version = "2.0." + QByteArray(28, '0')}); }, true},
    };
    for (const Case& c : cases) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c.make();
        EXPECT_EQ(newer("1.0.9"), c.considered ? QString("2.0.0") : noneBundled) << c.name;
    }
}
