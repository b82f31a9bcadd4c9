/*
 * Checks what a device session sends when it reads, writes, saves or restarts, and what it accepts
 * in return. A call is validated first; if its arguments are in range, the session builds a map of
 * integer keys, sends it and turns the reply into a ConfigSnapshot. The firmware version given
 * when the session is opened decides whether the schema ceiling is included. Replies are queued on
 * the scripted transport before the call that consumes them.
 */
#include "core/device_session/session_fixture.h"

using namespace vesk;
using namespace vesk::test;

namespace {

using Commands = std::vector<int64_t>;
using Call = std::function<QCoro::Task<ConfigSnapshot>(DeviceSession&)>;

} // namespace

// Firmware 1.0.4 gets an empty map, while 1.0.5 gets the ceiling 11 under key 13. The session is
// closed and reopened in between because the version belongs to the connection.
TEST_F(SessionTest, TheSchemaCeilingGoesOutFromFirmware105)
{
    open("1.0.4");
    transport->push(ScriptedReply::ok(configMap(9)));
    EXPECT_EQ(run(session->readConfig()).schemaVersion, 9);
    EXPECT_EQ(lastMap(), PayloadMap{});

    run(session->close());
    open("1.0.5");
    transport->push(ScriptedReply::ok(configMap(11)));
    run(session->readConfig());
    EXPECT_EQ(lastMap(), (PayloadMap{{13, I(11)}}));
}

// Each row lists only the keys of its own setting. The common ones are added in the loop: revision
// 5 under key 0, the identifier 7 under key 2 and, for newer firmware, the ceiling 11 under key
// 13.
TEST_F(SessionTest, EachWriteSendsItsOwnKeysWithRevisionIdentifierAndCeiling)
{
    struct Row {
        const char* name;
        Call call;
        int64_t command;
        PayloadMap settings;
    };
    // In the row named value, key 3 is sent with 1, while the arguments 0 and 2 do not appear in
    // the map. Save and restart carry the common keys alone, under commands 5 and 8.
    const Row rows[] = {
        {"buffer", [](DeviceSession& s) { return s.writeBleBufferMs(250, 5); }, 4, {{4, I(250)}}},
        {"usb role", [](DeviceSession& s) { return s.writeUsbRole(3, 5); }, 4, {{9, I(3)}}},
        {"bpm", [](DeviceSession& s) { return s.writeInternalBpm(20, 5); }, 4, {{12, I(20)}}},
        {"routing",
         [](DeviceSession& s) { return s.writeMidiRouting(7, 5, 15, false, 5); },
         4,
         {{5, I(7)}, {6, I(5)}, {7, I(15)}, {8, B(false)}}},
        {"ratio", [](DeviceSession& s) { return s.writeClockRatio(-8, 5); }, 4, {{10, I(-8)}}},
        {"snap", [](DeviceSession& s) { return s.writeLinkSnap(true, 5); }, 4, {{11, B(true)}}},
        {"value",
         [](DeviceSession& s) { return s.writeConfigValue(3, 1, 0, 2, 5); },
         4,
         {{3, I(1)}}},
        {"save", [](DeviceSession& s) { return s.saveConfig(5); }, 5, {}},
        {"restart", [](DeviceSession& s) { return s.restartModule(5); }, 8, {}},
    };
    // One version on each side of 1.0.5. For 0.2.48 key 13 must be absent, and an extra key would
    // fail the comparison.
    for (const char* firmware : {"1.0.9", "0.2.48"}) {
        const bool ceiling = QString::fromUtf8(firmware) == "1.0.9";
        open(firmware, 7);
        for (const Row& row : rows) {
            // The reply carries revision 6 while the call passes 5, so the returned snapshot must
            // come from the reply and not from the argument.
            transport->push(ScriptedReply::ok(configMap(11, 6)));
            EXPECT_EQ(run(row.call(*session)).revision, 6) << row.name;
            PayloadMap expected = row.settings;
            expected.insert(0, I(5));
            expected.insert(2, I(7));
            if (ceiling) {
                expected.insert(13, I(11));
            }
            EXPECT_EQ(transport->sent().back().command, row.command) << row.name;
            // Compare by key: the encoder sorts, so the decoded request is in key order.
            PayloadMap sorted;
            // The bound 13 is the highest key in use. A row with a higher key needs a higher
            // bound, or that key would drop out of the expected map.
            for (int64_t key = 0; key <= 13; ++key) {
                if (const PayloadValue* v = expected.find(key)) {
                    sorted.insert(key, *v);
                }
            }
            EXPECT_EQ(lastMap(), sorted) << row.name << " on " << firmware;
        }
        run(session->close());
    }
}

// Many rows sit one step outside a limit whose inner side the previous test sends: 251 against 250
// for the buffer, 19 against 20 for the tempo, 16 against 15 for the outputs. Ratios 0 and -1 are
// refused although -8 is valid, so the range is not continuous.
TEST_F(SessionTest, WritesOutOfRangeAreRefusedWithoutSending)
{
    open();
    struct Row {
        const char* name;
        Call call;
    };
    const Row rows[] = {
        {"usb role 4", [](DeviceSession& s) { return s.writeUsbRole(4, 5); }},
        {"usb role 0", [](DeviceSession& s) { return s.writeUsbRole(0, 5); }},
        {"buffer 251", [](DeviceSession& s) { return s.writeBleBufferMs(251, 5); }},
        {"buffer -1", [](DeviceSession& s) { return s.writeBleBufferMs(-1, 5); }},
        {"bpm 19", [](DeviceSession& s) { return s.writeInternalBpm(19, 5); }},
        {"bpm 301", [](DeviceSession& s) { return s.writeInternalBpm(301, 5); }},
        {"inputs 8", [](DeviceSession& s) { return s.writeMidiRouting(8, 0, 0, true, 5); }},
        {"clock source 6", [](DeviceSession& s) { return s.writeMidiRouting(1, 6, 0, true, 5); }},
        {"outputs 16", [](DeviceSession& s) { return s.writeMidiRouting(1, 0, 16, true, 5); }},
        {"negative outputs",
         [](DeviceSession& s) { return s.writeMidiRouting(1, 0, -1, true, 5); }},
        {"ratio 0", [](DeviceSession& s) { return s.writeClockRatio(0, 5); }},
        {"ratio -1", [](DeviceSession& s) { return s.writeClockRatio(-1, 5); }},
        {"ratio 9", [](DeviceSession& s) { return s.writeClockRatio(9, 5); }},
        {"revision -1", [](DeviceSession& s) { return s.writeLinkSnap(false, -1); }},
        {"save revision -1", [](DeviceSession& s) { return s.saveConfig(-1); }},
        {"restart revision 2^32", [](DeviceSession& s) { return s.restartModule(4294967296); }},
        {"bpm write on revision -1", [](DeviceSession& s) { return s.writeInternalBpm(120, -1); }},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(failure(row.call(*session)), "ProtocolException: argument") << row.name;
    }
    EXPECT_TRUE(transport->sent().empty());
    // A refused call must not leave an entry waiting for a reply that cannot come.
    EXPECT_EQ(session->pendingRequests(), 0);

    transport->push(ScriptedReply::ok(configMap(11)));
    // The revision must fit in 32 bits: 4294967295 is 2^32 - 1 and passes, while 4294967296 is
    // refused above.
    run(session->restartModule(4294967295));
    EXPECT_EQ(lastMap().integer(0), 4294967295) << "the largest revision still goes out";
}

// A write reports the state that the module sends back, and that reply is checked like any other.
TEST_F(SessionTest, AWriteReturnsTheModulesNewSnapshotAndRefusesAMalformedOne)
{
    open();
    // Key 6 of the reply carries the dirty flag, so the snapshot must show it along with the new
    // revision.
    transport->push(ScriptedReply::ok(with(configMap(11, 6), 6, B(true))));
    const ConfigSnapshot written = run(session->writeInternalBpm(140, 5));
    EXPECT_EQ(written.revision, 6);
    EXPECT_TRUE(written.dirty);

    // In a reply key 0 holds the schema version, unlike in a request, where it holds the revision.
    // Version 12 lies above the ceiling of 11 and is refused; version 4 below is accepted, and the
    // session still works after the refusal.
    transport->push(ScriptedReply::ok(with(configMap(11), 0, I(12))));
    EXPECT_EQ(failure(session->saveConfig(6)), "ProtocolException: schema");
    transport->push(ScriptedReply::ok(configMap(4)));
    EXPECT_EQ(run(session->readConfig()).schemaVersion, 4) << "older modules still read";
}
