/*
 * Checks how the model decoders turn integer-keyed reply maps into device, USB, link, OTA,
 * activity and configuration records, and which reason word they give when they refuse a map. A
 * test usually starts from a well-formed map in reply_maps.h, changes an entry with with() or
 * without(), and hands the decoder call to reasonOf(), which turns a thrown exception into a
 * string to compare. Larger rule sets are tables of rows run through one loop, with the row's name
 * or version streamed into the failure message. The tests share no mutable state, so they can run
 * in any order.
 */
#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"
#include "core/models/reply_maps.h"
#include "core/protocol/protocol_exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using namespace vesk::test;

namespace {

// The reason word of the ProtocolException a decoder raises, or "" when it raises none.
QString reasonOf(const std::function<void()>& decode)
{
    try {
        decode();
    } catch (const ProtocolException& e) {
        // Only ProtocolException counts as a refusal. Another exception type passes through this
        // helper and fails the running test.
        return e.reason();
    }
    // A default QString compares equal to "", so the tables can check accepted and refused rows
    // with the same EXPECT_EQ.
    return {};
}

} // namespace

TEST(FirmwareGates, ThreeDecimalPartsComparedPartByPart)
{
    struct Row {
        const char* version;
        bool polyVoices;
        bool cvClock;
        bool schemaCeiling;
    };
    // Two gates are held from both sides of their boundary: the CV clock opens between 0.2.47 and
    // 0.2.48, the schema ceiling between 1.0.4 and 1.0.5. 1.0.0 passes the CV clock gate although
    // its last part is below 48, because the first differing part decides. Text that is not
    // exactly three plain decimal numbers closes all three gates, be it a missing, empty or fourth
    // part, a trailing space, a sign or a number too large to hold.
    const Row rows[] = {
        {"0.2.46", true, false, false},
        {"0.2.48", true, true, false},
        {"0.2.47", true, false, false},
        {"0.3.0", true, true, false},
        {"1.0.0", true, true, false},
        {"1.0.4", true, true, false},
        {"1.0.5", true, true, true},
        {"1.1.0", true, true, true},
        {"2.0.0", true, true, true},
        {"0.1.99", false, false, false},
        {"0.2", false, false, false},
        {"1.0", false, false, false},
        {"1.0.x", false, false, false},
        {"1.0.5.1", false, false, false},
        {"1..5", false, false, false},
        {"", false, false, false},
        {"1.0.5 ", false, false, false},
        {"1.-1.5", false, false, false},
        {"99999999999999999999.0.0", false, false, false},
    };
    for (const Row& row : rows) {
        const QString version = QString::fromUtf8(row.version);
        DeviceInfo info;
        info.firmwareVersion = version;
        EXPECT_EQ(info.supportsPolyAftertouchVoices(), row.polyVoices) << row.version;
        EXPECT_EQ(info.supportsCvClock(), row.cvClock) << row.version;
        EXPECT_EQ(firmwareAtLeast(version, schemaCeilingFirmware), row.schemaCeiling)
            << row.version;
    }
}

TEST(DeviceInfo, DecodesAndRefusesAnInvalidSessionIdentifier)
{
    const DeviceInfo info = DeviceInfo::fromMap(deviceInfoMap("0.2.48", 42));
    EXPECT_EQ(info.model, "QV Vesk");
    EXPECT_EQ(info.hardwareRevision, "B2");
    EXPECT_EQ(info.firmwareVersion, "0.2.48");
    EXPECT_EQ(info.sessionId, 42);

    // A session identifier must be positive: 42 and the fixture's 7 decode, while 0 and -3 refuse
    // the whole reply.
    EXPECT_EQ(reasonOf([] { DeviceInfo::fromMap(deviceInfoMap("1.0.0", 0)); }), "schema");
    EXPECT_EQ(reasonOf([] { DeviceInfo::fromMap(deviceInfoMap("1.0.0", -3)); }), "schema");
    EXPECT_EQ(reasonOf([] { DeviceInfo::fromMap(with(deviceInfoMap(), 2, I(105))); }), "schema");
    // The fixture fills keys 0 to 3, so key 4 is a fifth entry. An extra entry is refused, not
    // ignored.
    EXPECT_EQ(reasonOf([] { DeviceInfo::fromMap(with(deviceInfoMap(), 4, I(1))); }), "schema");
}

TEST(DeviceCapabilities, DecodesAndChecksEveryRule)
{
    const DeviceCapabilities caps = DeviceCapabilities::fromMap(capabilitiesMap());
    EXPECT_TRUE(caps.cvOutput);
    EXPECT_EQ(caps.outputChannels, 8);
    EXPECT_EQ(caps.minCvMv, -5000);
    EXPECT_EQ(caps.maxPayloadBytes, 256);

    struct Row {
        const char* name;
        int64_t key;
        int64_t value;
        bool accepted;
    };
    // Each row replaces one entry of the valid map and sits at the edge of a rule. With the
    // fixture's minimum of -5000 in key 7, a maximum of -5000 is accepted and -5001 is not. The
    // payload size runs from 1 to 256, and a count of zero modules is still valid.
    const Row rows[] = {
        {"negative modules", 4, -1, false},  {"negative channels", 5, -1, false},
        {"negative per DAC", 6, -1, false},  {"max below min", 8, -5001, false},
        {"negative max", 7, -6000, true},    {"payload 0", 9, 0, false},
        {"payload 257", 9, 257, false},      {"payload 1", 9, 1, true},
        {"max equals min", 8, -5000, false}, {"zero modules", 4, 0, true},
    };
    for (const Row& row : rows) {
        PayloadMap map = with(capabilitiesMap(), row.key, I(row.value));
        if (row.key == 7) {
            map.insert(8, I(0)); // a negative minimum with a valid maximum
        }
        EXPECT_EQ(reasonOf([&] { DeviceCapabilities::fromMap(map); }), row.accepted ? "" : "schema")
            << row.name;
    }
    // An integer 1 does not stand in for a boolean; the entry's type must match.
    EXPECT_EQ(reasonOf([] { DeviceCapabilities::fromMap(with(capabilitiesMap(), 0, I(1))); }),
              "schema");
}

TEST(UsbStatus, PolicyIsOptionalAndRolesAreChecked)
{
    // Passing nullopt leaves out key 12 and gives the twelve-entry form, in which the decoder
    // copies role 1 into the policy.
    const UsbStatus device = UsbStatus::fromMap(usbStatusMap(1, false, 1, 2, std::nullopt));
    EXPECT_EQ(device.policy, 1) << "without key 12 the policy is the current role";
    EXPECT_FALSE(device.host());
    EXPECT_EQ(device.product, "Keys 49");

    const UsbStatus host = UsbStatus::fromMap(usbStatusMap(2, true, 0x1234, 0x5678, 3));
    EXPECT_TRUE(host.host());
    EXPECT_EQ(host.policy, 3);
    // The key packs the vendor number into the upper 16 bits and the product number into the lower
    // 16: 0x1234 << 16 | 0x5678 is 0x12345678.
    EXPECT_EQ(host.deviceKey(), 0x12345678);

    EXPECT_EQ(reasonOf([] { UsbStatus::fromMap(usbStatusMap(0, false, 1, 2, std::nullopt)); }),
              "schema")
        << "still negotiating leaves no policy to fall back on";
    // Role and policy have different upper limits. Role 3 is refused even though the fixture's
    // policy 3 is valid, and policies 0 and 4 fall outside the accepted range on either side.
    EXPECT_EQ(reasonOf([] { UsbStatus::fromMap(usbStatusMap(3)); }), "schema");
    EXPECT_EQ(reasonOf([] { UsbStatus::fromMap(usbStatusMap(-1)); }), "schema");
    EXPECT_EQ(reasonOf([] { UsbStatus::fromMap(usbStatusMap(1, true, 1, 2, 4)); }), "schema");
    EXPECT_EQ(reasonOf([] { UsbStatus::fromMap(usbStatusMap(1, true, 1, 2, 0)); }), "schema");
    EXPECT_EQ(reasonOf([] { UsbStatus::fromMap(with(usbStatusMap(), 11, I(5))); }), "schema");
}

TEST(UsbStatus, EqualityIgnoresTheTrafficCounters)
{
    const UsbStatus a = UsbStatus::fromMap(usbStatusMap());
    // Keys 8, 9 and 10 are left out of the comparison, so a status that differs from the last one
    // just in its counters still compares equal. The product text in key 11 and the value in key 6
    // do take part.
    EXPECT_EQ(a, UsbStatus::fromMap(with(usbStatusMap(), 8, I(9999))));
    EXPECT_EQ(a, UsbStatus::fromMap(with(with(usbStatusMap(), 9, I(7)), 10, I(3))));
    EXPECT_NE(a, UsbStatus::fromMap(with(usbStatusMap(), 11, T("Pads"))));
    EXPECT_NE(a, UsbStatus::fromMap(with(usbStatusMap(), 6, I(1))));
    UsbStatus counted = a;
    counted.portCount = 2;
    EXPECT_NE(a, counted);
}

TEST(Enumerations, PrintAsTypeAndMember)
{
    EXPECT_EQ(toString(BleMidiStatus::connected), "BleMidiStatus.connected");
    EXPECT_EQ(toString(OtaPhase::rebooting), "OtaPhase.rebooting");
    EXPECT_EQ(toString(OtaPhase::current), "OtaPhase.current");
    EXPECT_EQ(toString(BleMidiRole::central), "BleMidiRole.central");
}

TEST(SmallStatusRecords, DecodeWithTheirOwnReasonWords)
{
    EXPECT_EQ(bleMidiStatusFromMap({{0, I(1)}}), BleMidiStatus::discoverable);
    // An integer outside the enumeration gets the decoder's own reason word, while an entry of the
    // wrong type gets the general "schema". Callers that tell the two apart depend on this split.
    EXPECT_EQ(reasonOf([] { bleMidiStatusFromMap({{0, I(3)}}); }), "BLE MIDI status");
    EXPECT_EQ(reasonOf([] { bleMidiStatusFromMap({{0, I(-1)}}); }), "BLE MIDI status");
    EXPECT_EQ(reasonOf([] { bleMidiStatusFromMap({{0, B(true)}}); }), "schema");

    const PayloadMap ota{{0, I(3)}, {1, I(4096)}, {2, I(1 << 20)}, {3, I(0)}, {4, T("1.0.9")}};
    // The fields follow the key order of the map: phase 3 is writing, then 4096, 1048576, 0 and
    // the version text.
    EXPECT_EQ(decodeOtaStatus(ota), (OtaStatus{OtaPhase::writing, 4096, 1 << 20, 0, "1.0.9"}));
    EXPECT_EQ(reasonOf([&] { decodeOtaStatus(with(ota, 0, I(7))); }), "OTA phase");
    EXPECT_EQ(reasonOf([&] { decodeOtaStatus(with(ota, 4, I(1))); }), "schema");

    const LinkStatus link =
        LinkStatus::fromMap({{0, B(true)}, {1, B(false)}, {2, I(2)}, {3, I(128500)}});
    EXPECT_EQ(link, (LinkStatus{true, false, 2, 128500}));
    // Leaving out key 3 refuses the record; the tempo has no default.
    EXPECT_EQ(reasonOf([] {
                  LinkStatus::fromMap({{0, B(true)}, {1, B(false)}, {2, I(2)}});
              }),
              "schema");
}

TEST(StatusSnapshot, SplitsTheFlagsAndReusesTheUsbAndLinkDecoders)
{
    // The flags word is 11, binary 1011. Bit 0 is wifiOnline, bit 1 is enabled, and the bits from
    // 2 up hold the BLE status, here 11 >> 2 = 2, connected.
    const StatusSnapshot all = decodeStatusSnapshot(combinedStatusMap(11));
    EXPECT_TRUE(all.link.wifiOnline);
    EXPECT_TRUE(all.link.enabled);
    EXPECT_EQ(all.link.peers, 3);
    EXPECT_EQ(all.link.tempoMillibpm, 120000);
    EXPECT_EQ(all.ble, BleMidiStatus::connected);
    EXPECT_EQ(all.usb, UsbStatus::fromMap(usbStatusMap()));

    // 6 is binary 0110: bit 0 is clear, bit 1 is set and 6 >> 2 = 1, discoverable. Using a value
    // with unequal low bits shows that the two booleans are not swapped.
    const StatusSnapshot some = decodeStatusSnapshot(combinedStatusMap(6));
    EXPECT_FALSE(some.link.wifiOnline);
    EXPECT_TRUE(some.link.enabled);
    EXPECT_EQ(some.ble, BleMidiStatus::discoverable);

    struct Row {
        const char* name;
        PayloadMap map;
        const char* reason;
    };
    // Flags 12 give BLE status 3, one past the last member. The key 16 row still has sixteen
    // entries but lacks key 15, so counting entries is not enough to accept a map. The last two
    // rows get "schema" because the faulty entry belongs to the USB or link part, whose decoders
    // report with their own word.
    const Row rows[] = {
        {"flags 12", combinedStatusMap(12), "status snapshot"},
        {"negative flags", combinedStatusMap(-1), "status snapshot"},
        {"flags not an int", with(combinedStatusMap(0), 13, B(true)), "status snapshot"},
        {"fifteen entries", without(combinedStatusMap(0), 15), "status snapshot"},
        {"key 16", with(without(combinedStatusMap(0), 15), 16, I(1)), "status snapshot"},
        {"usb role out of range", combinedStatusMap(0, usbStatusMap(3)), "schema"},
        {"peers not an int", with(combinedStatusMap(0), 14, B(true)), "schema"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(reasonOf([&] { decodeStatusSnapshot(row.map); }), row.reason) << row.name;
    }
}

TEST(Activity, ChecksEveryCvFieldThenTheMidiMask)
{
    // The CV word holds eight fields of four bits, and 0xD (13) is the largest value a field may
    // have. The MIDI mask has six bits, so 63 is its maximum. The map carries MIDI first, but the
    // record is initialised with the CV word first.
    EXPECT_EQ(decodeActivity({{0, I(63)}, {1, I(0xDDDDDDDD)}}), (ActivityRecord{0xDDDDDDDD, 63}));
    // The legacy form has no CV entry, and its CV word reads as 0.
    EXPECT_EQ(decodeLegacyActivity({{0, I(5)}}), (ActivityRecord{0, 5}));

    struct Row {
        const char* name;
        int64_t midi;
        int64_t cv;
        const char* reason;
    };
    // 0x100000000 has all of its low 32 bits clear, so it would pass as an idle word if it were
    // narrowed before the range check.
    const Row rows[] = {
        {"field of 14", 0, 0x0E, "cv_activity_mask"},
        {"top field of 15", 0, 0xF0000000LL, "cv_activity_mask"},
        {"beyond 32 bits", 0, 0x100000000LL, "cv_activity_mask"},
        {"negative word", 0, -1, "cv_activity_mask"},
        {"midi 64", 64, 0, "activity_mask"},
        {"negative midi", -1, 0, "activity_mask"},
        {"both wrong: the CV word is checked first", 64, 0x0F, "cv_activity_mask"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(reasonOf([&] {
                      decodeActivity({{0, I(row.midi)}, {1, I(row.cv)}});
                  }),
                  row.reason)
            << row.name;
    }
    EXPECT_EQ(reasonOf([] { decodeLegacyActivity({{0, I(64)}}); }), "activity_mask");
    EXPECT_EQ(reasonOf([] { decodeActivity({{0, I(1)}}); }), "schema");
}

TEST(ConfigSnapshot, SchemaOneTakesEveryDefault)
{
    // Schema 1 carries just keys 0 to 6. The values from midiInput down are therefore defaults
    // that the decoder supplies, not entries of the reply.
    const ConfigSnapshot c = decodeConfigSnapshot(configMap(1));
    EXPECT_EQ(c.schemaVersion, 1);
    EXPECT_EQ(c.revision, 5);
    EXPECT_EQ(c.midiInput, 2);
    EXPECT_EQ(c.midiInputs, 4);
    EXPECT_EQ(c.clockSource, 2);
    EXPECT_EQ(c.outputs, 12);
    EXPECT_TRUE(c.midiClockOut);
    EXPECT_EQ(c.usbRole, 1);
    EXPECT_EQ(c.bleBufferMs, 0);
    EXPECT_TRUE(c.linkSnap);
    EXPECT_EQ(c.clockRatio, 1);
    EXPECT_EQ(c.internalBpm, 120);
}

TEST(ConfigSnapshot, EverySchemaHasItsOwnEntryCount)
{
    // Indexed by schema number; slot 0 is a placeholder. Schemas 5 to 7 share 13 entries, and 10
    // and 11 share 16, so the entry count alone does not identify a schema.
    const int expectedEntries[] = {0, 7, 8, 9, 12, 13, 13, 13, 14, 15, 16, 16};
    for (int64_t schema = 1; schema <= 11; ++schema) {
        const PayloadMap map = configMap(schema);
        // This has to stop the test on a mismatch, because the keys added and removed below are
        // computed from the map's size.
        ASSERT_EQ(int(map.size()), expectedEntries[schema]) << "fixture, schema " << schema;
        const ConfigSnapshot c = decodeConfigSnapshot(map);
        EXPECT_EQ(c.schemaVersion, schema);
        // Every fixture value checked here differs from the default for older schemas, such as 10
        // against 0 or 96 against 120. An entry that is ignored, or read one schema too early,
        // therefore shows up.
        EXPECT_EQ(c.bleBufferMs, schema >= 3 ? 10 : 0) << schema;
        EXPECT_EQ(c.usbRole, schema >= 5 ? 2 : 1) << schema;
        EXPECT_EQ(c.clockRatio, schema >= 8 ? -4 : 1) << schema;
        EXPECT_EQ(c.linkSnap, schema < 9) << schema;
        EXPECT_EQ(c.internalBpm, schema >= 10 ? 96 : 120) << schema;
        EXPECT_EQ(c.outputs, schema >= 4 ? 14 : 12) << schema;
        EXPECT_EQ(c.midiClockOut, schema < 4) << schema;

        // Keys run without gaps from 0, so the size is the first unused key and the size minus one
        // is the last key present. Schema 4 has 12 entries: key 12 is added, then key 11 is
        // removed.
        const int64_t extraKey = int64_t(map.size());
        EXPECT_EQ(reasonOf([&] { decodeConfigSnapshot(with(map, extraKey, I(0))); }), "schema")
            << "one entry too many, schema " << schema;
        EXPECT_EQ(reasonOf([&] { decodeConfigSnapshot(without(map, extraKey - 1)); }), "schema")
            << "one entry too few, schema " << schema;
    }
}

TEST(ConfigSnapshot, OlderSchemasDeriveTheInputMaskFromTheSingleInput)
{
    // Up to schema 3, key 7 is a single input number. Input 1 becomes the mask 1 << 1 = 2 and also
    // supplies the clock source.
    const ConfigSnapshot usb = decodeConfigSnapshot(with(configMap(3), 7, I(1)));
    EXPECT_EQ(usb.midiInput, 1);
    EXPECT_EQ(usb.midiInputs, 2);
    EXPECT_EQ(usb.clockSource, 1);

    // In schema 7, key 7 is already a mask, so the single input is derived from the clock source
    // in key 9 instead.
    const ConfigSnapshot link = decodeConfigSnapshot(with(configMap(7), 9, I(4)));
    EXPECT_EQ(link.midiInput, 2) << "a clock source beyond the MIDI inputs reads as TRS";
    EXPECT_EQ(link.clockSource, 4);
    EXPECT_EQ(decodeConfigSnapshot(with(configMap(7), 9, I(1))).midiInput, 1);
}

TEST(ConfigSnapshot, ValuesOutsideTheirRuleForTheSchemaAreRefused)
{
    struct Row {
        const char* name;
        PayloadMap map;
        bool accepted;
    };
    // Several limits widen with the schema, so the same value appears on both sides of a change:
    // clock source 5 needs schema 10, output bit 0 needs 11, and USB role 3 needs 6. The ratio has
    // a hole in its range: 1 and -4 are valid, but 0 and -1 are not.
    const Row rows[] = {
        {"schema 12", configMap(11) /* patched below */, false},
        {"schema 0", with(configMap(1), 0, I(0)), false},
        {"Link clock source at schema 4", with(configMap(4), 9, I(4)), false},
        {"Link clock source at schema 7", with(configMap(7), 9, I(4)), true},
        {"internal clock at schema 9", with(configMap(9), 9, I(5)), false},
        {"internal clock at schema 10", with(configMap(10), 9, I(5)), true},
        {"clock source 6", with(configMap(11), 9, I(6)), false},
        {"clock IN at schema 6", with(configMap(6), 9, I(3)), true},
        {"BLE out at schema 10", with(configMap(10), 10, I(1)), false},
        {"BLE out at schema 11", with(configMap(11), 10, I(1)), true},
        {"outputs 16", with(configMap(11), 10, I(16)), false},
        {"negative outputs", with(configMap(11), 10, I(-2)), false},
        {"automatic USB role at schema 5", with(configMap(5), 12, I(3)), false},
        {"automatic USB role at schema 6", with(configMap(6), 12, I(3)), true},
        {"USB role 0", with(configMap(11), 12, I(0)), false},
        {"inputs 8", with(configMap(11), 7, I(8)), false},
        {"single input 3 at schema 2", with(configMap(2), 7, I(3)), false},
        {"single input -1 at schema 3", with(configMap(3), 7, I(-1)), false},
        {"huge single input at schema 2", with(configMap(2), 7, I(4000000000)), false},
        {"buffer 250", with(configMap(11), 8, I(250)), true},
        {"buffer 251", with(configMap(11), 8, I(251)), false},
        {"bpm 19", with(configMap(11), 15, I(19)), false},
        {"bpm 300", with(configMap(11), 15, I(300)), true},
        {"bpm 301", with(configMap(11), 15, I(301)), false},
        {"ratio -8", with(configMap(11), 13, I(-8)), true},
        {"ratio -9", with(configMap(11), 13, I(-9)), false},
        {"ratio -1", with(configMap(11), 13, I(-1)), false},
        {"ratio 0", with(configMap(11), 13, I(0)), false},
        {"ratio 9", with(configMap(11), 13, I(9)), false},
        {"negative revision", with(configMap(11), 1, I(-1)), false},
        {"negative saved revision", with(configMap(11), 5, I(-1)), false},
        {"key 2 not a bool", with(configMap(11), 2, I(0)), false},
        {"schema version as text", with(configMap(1), 0, T("1")), false},
    };
    for (const Row& row : rows) {
        PayloadMap map = row.map;
        // The patch is found by the row's name. Renaming that row would leave a valid schema 11
        // map, which decodes, and the row would fail.
        if (QString::fromUtf8(row.name) == "schema 12") {
            map.insert(0, I(12));
        }
        EXPECT_EQ(reasonOf([&] { decodeConfigSnapshot(map); }), row.accepted ? "" : "schema")
            << row.name;
    }
}
