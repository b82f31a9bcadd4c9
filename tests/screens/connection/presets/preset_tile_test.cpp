// A preset tile's texts: the mask rows, the CV items with their tooltips, and the dash of a
// preset without assignments.

#include "screens/connection/preset_tile.h"

#include <gtest/gtest.h>

using namespace vesk;

// Compares the texts and values behind a preset tile with exact strings, using hand-built presets
// and no window, store or module. The first test pins how a port mask turns into words. The second
// reads whole detail maps by key, where the same wording returns in the MIDI rows.
TEST(PresetTile, MaskTextTakesUsbTrsBleInThatOrder)
{
    // Bit 1 is BLE, 2 is USB and 4 is TRS, so 14 = 8 + 4 + 2 reads "USB · TRS". The text order is
    // not the bit order.
    struct Case {
        int64_t mask;
        const char* text;
    } cases[] = {
        {7, "USB · TRS · BLE"},
        {5, "TRS · BLE"},
        {2, "USB"},
        {0, "None"},
        {8, "None"}, // the clock jack is no MIDI port
        {14, "USB · TRS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presetMaskText(c.mask), QString::fromUtf8(c.text)) << c.mask;
    }
}

TEST(PresetTile, DetailsRowsAndCvItems)
{
    // Outputs 3 to 8 keep this value; row 3 below checks how it shows.
    std::vector<CvAssignment> cv(8, unassignedCvAssignment);
    cv[0].event = CvEvent::notePitch;
    cv[0].inputs = 2;
    cv[1].event = CvEvent::pitchBend;
    cv[1].inputs = 2;
    const DevicePreset preset(QStringLiteral("<b>Live</b>"), cv, 2, 0, 8, 5, 1, true);
    const QVariantMap details = presetTileDetails(preset, QStringLiteral("Internal"));
    EXPECT_EQ(details.value("syncText").toString(), QStringLiteral("Sync: Internal"));
    EXPECT_EQ(details.value("inputsText").toString(), QStringLiteral("MIDI In: USB"));
    EXPECT_EQ(details.value("outputsText").toString(), QStringLiteral("MIDI Out: None"));
    EXPECT_FALSE(details.value("cvUnavailable").toBool());
    const QVariantList items = details.value("cvItems").toList();
    ASSERT_EQ(items.size(), 8);
    struct Row {
        int number;
        int event;
        bool dash;
        const char* tooltip;
    } rows[] = {
        {1, 1, false, "CV 1: Note Pitch · 1 V/oct"},
        {2, 4, false, "CV 2: Pitch Bend"},
        {3, 0, true, "CV 3: Unassigned"},
    };
    for (const Row& r : rows) {
        // Numbers start at 1, list positions at 0.
        const QVariantMap item = items[r.number - 1].toMap();
        EXPECT_EQ(item.value("number").toInt(), r.number);
        EXPECT_EQ(item.value("event").toInt(), r.event);
        EXPECT_EQ(item.value("dash").toBool(), r.dash);
        EXPECT_EQ(item.value("tooltip").toString(), QString::fromUtf8(r.tooltip));
    }

    // No assignments at all differs from eight unassigned ones: the list is empty and carries no
    // dashes.
    const DevicePreset bare(QStringLiteral("Bare"), std::nullopt, 0, 0, 0, 1, 1, false);
    const QVariantMap none = presetTileDetails(bare, QStringLiteral("USB MIDI"));
    EXPECT_TRUE(none.value("cvUnavailable").toBool());
    EXPECT_TRUE(none.value("cvItems").toList().isEmpty());
}
