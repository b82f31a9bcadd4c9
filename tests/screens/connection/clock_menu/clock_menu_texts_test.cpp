// The clock and sync menu's texts and choices as tables: the button label, the Ableton Link
// status, the sources by schema, the ratios, and the MIDI clock row.

#include "screens/connection/clock_menu_model.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The fields not set here keep their ConfigSnapshot defaults. The tempo shows up only in the
// narrow label of source 5, where the table passes 96 rather than the default 120, so the label
// has to read it from the config.
ConfigSnapshot withSource(int64_t source, int64_t bpm = 120)
{
    ConfigSnapshot c;
    c.clockSource = source;
    c.internalBpm = bpm;
    return c;
}

// The tempo is in thousandths of a BPM, so 128500 reads as 128.50 BPM.
LinkStatus link(bool wifi, bool enabled, int64_t peers, int64_t millibpm = 120000)
{
    return LinkStatus{wifi, enabled, peers, millibpm};
}

} // namespace

// For Link the two widths apply different rules. The wide label says online when there is Wi-Fi
// and at least one peer, even if Link is disabled. The narrow label says Ready only when Link is
// enabled as well. The row with Link disabled and 2 peers keeps the two rules apart.
TEST(ClockMenuTexts, ButtonLabelBySourceWidthAndLink)
{
    struct Case {
        const char* name;
        ConfigSnapshot config;
        std::optional<LinkStatus> link;
        const char* wide;
        const char* narrow;
    } cases[] = {
        {"BLE", withSource(0), std::nullopt, "BLE MIDI", "BLE"},
        {"USB", withSource(1), std::nullopt, "USB MIDI", "USB"},
        {"TRS", withSource(2), std::nullopt, "TRS MIDI", "TRS"},
        {"clock in", withSource(3), std::nullopt, "Clock IN", "Clock IN"},
        {"internal", withSource(5, 96), std::nullopt, "Internal", "Internal · 96 BPM"},
        {"link, no status", withSource(4), std::nullopt, "Link waiting", "Link · ?"},
        {"link, no Wi-Fi", withSource(4), link(false, true, 2), "Link waiting", "Link · Waiting"},
        {"link, disabled with peers", withSource(4), link(true, false, 2), "Link online",
         "Link · Waiting"},
        {"link, no peers", withSource(4), link(true, true, 0), "Link waiting", "Link · Waiting"},
        {"link, peers", withSource(4), link(true, true, 1), "Link online", "Link · Ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument picks the wide form. Expected texts go through fromUtf8 because some
        // contain a middle dot, which is not ASCII.
        EXPECT_EQ(clockButtonLabel(c.config, c.link, true), QString::fromUtf8(c.wide));
        EXPECT_EQ(clockButtonLabel(c.config, c.link, false), QString::fromUtf8(c.narrow));
    }
}

// The order of the checks matters: missing status first, then Wi-Fi, then enabled and peers, then
// the tempo. The second row has 3 peers and still reports Wi-Fi. The tempo is rounded, not cut:
// 99999 is 99.999 BPM and shows as 100.00.
TEST(ClockMenuTexts, LinkStatusFirstMatchWithTwoDecimals)
{
    struct Case {
        std::optional<LinkStatus> link;
        const char* text;
    } cases[] = {
        {std::nullopt, "Status unknown"},
        {link(false, true, 3), "Waiting for Wi-Fi"},
        {link(true, false, 3), "Waiting for Link peers"},
        {link(true, true, 0), "Waiting for Link peers"},
        {link(true, true, 3, 120000), "3 peers · 120.00 BPM"},
        {link(true, true, 2, 128500), "2 peers · 128.50 BPM"},
        {link(true, true, 1, 99999), "1 peers · 100.00 BPM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linkStatusText(c.link), QString::fromUtf8(c.text));
    }
}

TEST(ClockMenuTexts, SourcesOfferedBySchema)
{
    // Joining the names lets one comparison check both which sources are offered and their order,
    // which the menu's row indexes depend on.
    const auto names = [](int64_t schema) {
        QStringList out;
        for (int64_t source : offeredClockSources(schema)) {
            out.push_back(clockSourceName(source));
        }
        return out.join(QStringLiteral(", "));
    };
    // Source 4, Ableton Link, joins at the end from schema 7. Source 5, Internal, joins at the
    // front from schema 10, which moves the other rows down by one.
    EXPECT_EQ(names(6), QStringLiteral("BLE MIDI, USB MIDI, TRS MIDI, Clock IN"));
    EXPECT_EQ(names(7), QStringLiteral("BLE MIDI, USB MIDI, TRS MIDI, Clock IN, Ableton Link"));
    EXPECT_EQ(names(9), QStringLiteral("BLE MIDI, USB MIDI, TRS MIDI, Clock IN, Ableton Link"));
    EXPECT_EQ(names(10),
              QStringLiteral("Internal, BLE MIDI, USB MIDI, TRS MIDI, Clock IN, Ableton Link"));
    EXPECT_TRUE(clockSourceName(6).isEmpty());
    EXPECT_TRUE(clockSourceName(-1).isEmpty());
}

// The sign carries the direction: a positive ratio multiplies and a negative one divides, so -8 is
// labelled /8 and 8 is labelled x8.
TEST(ClockMenuTexts, RatioLabelsAndTheOfferedList)
{
    QStringList offered;
    for (int64_t ratio : offeredClockRatios()) {
        offered.push_back(clockRatioLabel(ratio));
    }
    EXPECT_EQ(offered.join(QStringLiteral(" ")), QStringLiteral("/8 /4 /2 x1 x2 x4 x8"));
    // Labels also work for ratios outside the offered list, because a module's config can hold one
    // and the menu still has to show it.
    EXPECT_EQ(clockRatioLabel(3), QStringLiteral("x3"));
    EXPECT_EQ(clockRatioLabel(-3), QStringLiteral("/3"));
}

// Link output needs both schema 9 and firmware 0.1.1: schema 8 with 0.1.1 fails, and so does
// schema 9 with 0.1.0. Version parts are compared from the left, so 1.0.9 passes although its
// middle part is below that of 0.1.1. The firmware notice appears for source 4 alone; source 2
// keeps the ordinary subtitle even when support is false.
TEST(ClockMenuTexts, MidiClockSubtitleAndLinkSupport)
{
    struct Case {
        int64_t schema;
        const char* firmware;
        int64_t source;
        bool supported;
        const char* subtitle;
    } cases[] = {
        {9, "0.1.0", 4, false, "Link MIDI output requires firmware 0.1.1 or later."},
        {9, "0.1.1", 4, true, "24 PPQN clock and Link Start/Stop."},
        {8, "0.1.1", 4, false, "Link MIDI output requires firmware 0.1.1 or later."},
        {9, "0.1.0", 2, false, "Clock, transport and song position."},
        {11, "1.0.9", 5, true, "Clock, transport and song position."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.schema << " " << c.firmware << " " << c.source);
        const bool supported = linkMidiClockSupported(c.schema, QString::fromLatin1(c.firmware));
        EXPECT_EQ(supported, c.supported);
        EXPECT_EQ(midiClockOutSubtitle(c.source, supported), QString::fromUtf8(c.subtitle));
    }
}

// Indexes are positions in the list offered for that schema, not the stored numbers. Source 4 is
// row 4 on schema 9 but row 5 on schema 11, where Internal comes first. A value that is not
// offered gives -1, while the ratio hint still shows it, as with x3.
TEST(ClockMenuModel, SelectionHintsAndEnablementFromTheSnapshot)
{
    struct Case {
        const char* name;
        int64_t schema;
        int64_t source;
        int64_t ratio;
        bool busy;
        bool joinPending;
        int sourceIndex;
        int ratioIndex;
        const char* ratioHint;
        bool writable;
        bool midiClockEnabled;
        const char* linkText;
    } cases[] = {
        {"internal first from schema 10", 10, 5, 1, false, false, 0, 3, "x1", true, true,
         "Status unknown"},
        {"TRS on schema 9", 9, 2, -4, false, false, 2, 1, "/4", true, true, "Status unknown"},
        {"a ratio not offered", 11, 1, 3, false, false, 2, -1, "x3", true, true, "Status unknown"},
        {"a division not offered", 11, 1, -3, false, false, 2, -1, "/3", true, true,
         "Status unknown"},
        {"internal not offered on 9", 9, 5, 1, false, false, -1, 3, "x1", true, true,
         "Status unknown"},
        {"busy", 11, 4, 2, true, false, 5, 4, "x2", false, false, "Status unknown"},
        {"schema 3 is read-only", 3, 1, 1, false, false, 1, 3, "x1", false, false,
         "Status unknown"},
        {"link on 0.1.0", 9, 4, 1, false, true, 4, 3, "x1", true, false, "Connecting to Wi-Fi…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSnapshot snapshot;
        // This version is too old for Link MIDI output, so the Link row on schema 9 stays writable
        // yet has its MIDI clock switched off.
        snapshot.info.firmwareVersion = QStringLiteral("0.1.0");
        snapshot.config.schemaVersion = c.schema;
        snapshot.config.clockSource = c.source;
        snapshot.config.clockRatio = c.ratio;
        ClockMenuModel model;
        // No Link status is put in the snapshot, so the text is the unknown one except while a
        // join is pending, which takes precedence.
        model.show(snapshot, c.busy, c.joinPending);
        EXPECT_EQ(model.sourceIndex(), c.sourceIndex);
        EXPECT_EQ(model.ratioIndex(), c.ratioIndex);
        EXPECT_EQ(model.ratioHint(), QString::fromUtf8(c.ratioHint));
        EXPECT_EQ(model.writable(), c.writable);
        EXPECT_EQ(model.midiClockOutEnabled(), c.midiClockEnabled);
        EXPECT_EQ(model.linkText(), QString::fromUtf8(c.linkText));
    }
    // Without a snapshot the model selects no ratio at all, rather than falling back to x1.
    ClockMenuModel none;
    none.show(std::nullopt, false, false);
    EXPECT_FALSE(none.connected());
    EXPECT_FALSE(none.writable());
    EXPECT_EQ(none.ratioIndex(), -1);
}
