// The simulated module's commands at the frame level: exact reply maps, status codes, the
// order of its checks and its revision rules.

#include "connection/simulated_module/module_fixture.h"

#include "core/protocol/commands.h"

namespace vesk::test {
namespace {

// The answer of command 3 on an untouched module. Later tests read key 1 as the revision, key 5 as
// the saved revision and key 6 as the unsaved-changes flag; the write cases below show which
// setting each of the other changing keys reflects.
const PayloadMap freshConfig{{0, I(11)},   {1, I(0)},  {2, B(true)},  {3, B(true)},
                             {4, B(true)}, {5, I(0)},  {6, B(false)}, {7, I(4)},
                             {8, I(0)},    {9, I(2)},  {10, I(12)},   {11, B(true)},
                             {12, I(1)},   {13, I(1)}, {14, B(true)}, {15, I(120)}};

// The answer of command 7 while the USB role at configuration key 12 is 1, as it is on a fresh
// module. The same thirteen entries also open the answer of command 28.
const PayloadMap deviceRoleUsb{{0, I(1)},     {1, B(true)},   {2, B(true)},
                               {3, B(false)}, {4, I(0x303A)}, {5, I(0x4009)},
                               {6, I(0)},     {7, I(0)},      {8, I(0)},
                               {9, I(0)},     {10, I(0)},     {11, T("QV Vesk USB Control")},
                               {12, I(1)}};

// Builds the expected answer of command 28 from a USB status and three entries that mirror command
// 9. Bit 0 of flags is the Wi-Fi link and bit 1 Ableton Link, while the state from command 23
// starts at bit 2, so Wi-Fi plus state 2 gives (2 << 2) | 1 = 9. The map comes in by value, so the
// inserts never touch deviceRoleUsb.
PayloadMap combined(PayloadMap usb, int64_t flags, int64_t peers, int64_t tempo)
{
    usb.insert(13, I(flags));
    usb.insert(14, I(peers));
    usb.insert(15, I(tempo));
    return usb;
}

using ModuleCommands = ModuleTest;

// All cases run against the same device, so a read that altered state would show up as a mismatch
// in a later case. Nothing here passes a session, because these reads do not require one.
TEST_F(ModuleCommands, FreshModuleAnswersReadCommandsExactly)
{
    struct Case {
        const char* name;
        int64_t command;
        PayloadMap request;
        PayloadMap expected;
    };
    const std::vector<Case> cases = {
        {"info, whatever the request",
         1,
         {{0, I(5)}},
         {{0, T("QV Vesk Mock")}, {1, T("mock")}, {2, T("0.1.1")}, {3, I(1)}}},
        {"capabilities report no calibration",
         2,
         {},
         {{0, B(true)},
          {1, B(true)},
          {2, B(false)},
          {3, B(false)},
          {4, I(0)},
          {5, I(0)},
          {6, I(8)},
          {7, I(-5000)},
          {8, I(5000)},
          {9, I(256)}}},
        {"configuration", 3, {{13, I(11)}}, freshConfig},
        {"usb status", 7, {}, deviceRoleUsb},
        {"link status", 9, {}, {{0, B(true)}, {1, B(false)}, {2, I(0)}, {3, I(0)}}},
        {"combined status", 28, {}, combined(deviceRoleUsb, 1, 0, 0)},
        {"ble midi status", 23, {}, {{0, I(0)}}},
        {"usb host ports", 29, {}, {{0, I(0)}}},
        {"ble midi state",
         34,
         {},
         {{0, B(false)},
          {1, I(0)},
          {2, T("")},
          {3, I(0)},
          {4, I(0)},
          {5, B(false)},
          {6, B(false)},
          {7, B(false)}}},
        {"assignments: note pitch on output 1",
         31,
         {},
         {{0, I(122937)},
          {1, I(0)},
          {2, I(0)},
          {3, I(0)},
          {4, I(0)},
          {5, I(0)},
          {6, I(0)},
          {7, I(0)},
          {8, I(0)},
          {9, I(0)},
          {10, I(0)},
          {11, I(0)},
          {12, I(0)},
          {13, I(0)},
          {14, I(0)},
          {15, I(0)}}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output. The EXPECT checks do not stop the loop, so one
        // wrong answer does not hide the cases after it.
        SCOPED_TRACE(c.name);
        const Answer a = ask(c.command, c.request);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.map, c.expected);
    }
}

TEST_F(ModuleCommands, UnknownAndAbsentCommandsAnswerTwo)
{
    // Each command gets a session and a non-empty map, yet answers 2 rather than 1 or 8: the
    // command number is judged before the arguments.
    for (int64_t command : {0, 14, 20, 25, 26, 27, 35, 200, 255}) {
        SCOPED_TRACE(command);
        const Answer a = askSession(command, {{0, I(1)}});
        EXPECT_EQ(a.status, 2);
        EXPECT_TRUE(a.map.isEmpty());
    }
}

TEST_F(ModuleCommands, EmptyOnlyReadsRefuseArguments)
{
    // Status reads still carry their map when refused; the others answer an empty one.
    const PayloadMap extra{{0, I(1)}};
    // The map is compared in full as well as the status, since a client must be able to use a
    // status reply even when its request was refused.
    EXPECT_EQ(ask(7, extra).status, 1);
    EXPECT_EQ(ask(7, extra).map, deviceRoleUsb);
    EXPECT_EQ(ask(9, extra).map.size(), 4u);
    EXPECT_EQ(ask(28, extra).status, 1);
    EXPECT_EQ(ask(28, extra).map, combined(deviceRoleUsb, 1, 0, 0));
    // Without arguments, 23 answers one entry and 31 sixteen, so the empty map here comes from the
    // refusal. Commands 1 and 3 are not in the list because they accept extra entries, as the
    // fresh-module cases show.
    for (int64_t command : {13, 17, 23, 15, 18, 21, 31}) {
        SCOPED_TRACE(command);
        const Answer a = ask(command, extra);
        EXPECT_EQ(a.status, 1);
        EXPECT_TRUE(a.map.isEmpty());
    }
}

// --- configuration writes ---

struct WriteCase {
    const char* name;
    PayloadMap settings; // without revision and session
    int64_t status;
    PayloadMap changed; // read keys expected to change (status 0)
};

// A write may carry settings from exactly one group. Request keys differ from the keys read back:
// tempo goes in at 12 and comes out at 15, snap moves from 11 to 14, and the ratio from 10 to 13.
TEST_F(ModuleCommands, ConfigurationWriteGroups)
{
    // Most limits are tested just outside the range, such as 19 and 301 for the tempo. A single
    // input n sets the mask to 1 << n and the source to n, so input 1 reads back as mask 2 and
    // source 1. Outputs form a four-bit mask, which makes 15 valid and 16 not. Two groups are
    // refused together even though each would pass alone.
    const std::vector<WriteCase> cases = {
        {"tempo", {{12, I(140)}}, 0, {{15, I(140)}}},
        {"tempo too slow", {{12, I(19)}}, 1, {}},
        {"tempo too fast", {{12, I(301)}}, 1, {}},
        {"snap", {{11, B(false)}}, 0, {{14, B(false)}}},
        {"snap must be bool", {{11, I(0)}}, 1, {}},
        {"ratio divide", {{10, I(-8)}}, 0, {{13, I(-8)}}},
        {"ratio multiply", {{10, I(8)}}, 0, {{13, I(8)}}},
        {"ratio -1", {{10, I(-1)}}, 1, {}},
        {"ratio 0", {{10, I(0)}}, 1, {}},
        {"ratio 9", {{10, I(9)}}, 1, {}},
        {"usb role automatic", {{9, I(3)}}, 0, {{12, I(3)}}},
        {"usb role 4", {{9, I(4)}}, 1, {}},
        {"routing",
         {{5, I(3)}, {6, I(5)}, {7, I(15)}, {8, B(false)}},
         0,
         {{7, I(3)}, {9, I(5)}, {10, I(15)}, {11, B(false)}}},
        {"routing needs all four", {{5, I(3)}, {6, I(5)}, {7, I(14)}}, 1, {}},
        {"routing source 6", {{5, I(3)}, {6, I(6)}, {7, I(14)}, {8, B(true)}}, 1, {}},
        {"routing outputs 16", {{5, I(3)}, {6, I(1)}, {7, I(16)}, {8, B(true)}}, 1, {}},
        {"single input sets mask and source", {{3, I(1)}}, 0, {{7, I(2)}, {9, I(1)}}},
        {"single input 3", {{3, I(3)}}, 1, {}},
        {"ble buffer", {{4, I(250)}}, 0, {{8, I(250)}}},
        {"ble buffer 251", {{4, I(251)}}, 1, {}},
        {"two groups", {{12, I(140)}, {11, B(false)}}, 1, {}},
        {"schema ceiling entry", {{12, I(140)}, {13, I(11)}}, 1, {}},
        {"no group", {}, 1, {}},
        {"equal value keeps the revision", {{12, I(120)}}, 0, {}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case puts the revision back to 0, which the request below relies
        // on, and keeps one case's settings out of the next.
        device = std::make_shared<MockDevice>(clock);
        PayloadMap request = c.settings;
        // Key 0 names the revision the write is based on; any other value than the current one
        // would be refused with 3 and hide the result under test.
        request.insert(0, I(0));
        const Answer a = askSession(4, request);
        EXPECT_EQ(a.status, c.status);
        PayloadMap expected = freshConfig;
        for (const auto& [key, value] : c.changed) {
            // Every changed key already exists in freshConfig, so the insert has to replace the
            // old value: for the tempo case, 120 at key 15 becomes 140.
            expected.insert(key, value);
        }
        // An empty changed map covers both the refused writes and the accepted write of an equal
        // value; in either case the revision stays 0 and the configuration stays clean.
        if (!c.changed.isEmpty()) {
            expected.insert(1, I(1));    // revision
            expected.insert(6, B(true)); // dirty
        }
        // The answer is the configuration after the step, whatever the status.
        EXPECT_EQ(a.map, expected);
    }
}

TEST_F(ModuleCommands, ConfigurationWriteChecksShapeThenSessionThenRevision)
{
    // Takes the settings by value so that the revision can be added to a private copy.
    const auto write = [&](int64_t revision, int64_t session, PayloadMap settings) {
        settings.insert(0, I(revision));
        return askSession(4, settings, session);
    };
    // Revision 5, session 9 and tempo 10 are all wrong here. The next two lines correct one of
    // them at a time, which exposes the order of the checks: shape (1), then session (8), then
    // revision (3).
    EXPECT_EQ(write(5, 9, {{12, I(10)}}).status, 1);
    EXPECT_EQ(write(5, 9, {{12, I(130)}}).status, 8);
    EXPECT_EQ(write(5, 1, {{12, I(130)}}).status, 3);
    // A negative revision and a session of 0 count as malformed values, so they answer 1 and not
    // the 3 or 8 of a mere mismatch.
    EXPECT_EQ(write(-1, 1, {{12, I(130)}}).status, 1);
    EXPECT_EQ(write(0, 0, {{12, I(130)}}).status, 1);
    // None of the five refused writes has moved the revision, so the next write can still be based
    // on 0.
    EXPECT_EQ(config(1), 0);

    EXPECT_EQ(write(0, 1, {{12, I(130)}}).status, 0);
    // Based on the previous revision: refused, with the current configuration.
    const Answer stale = write(0, 1, {{12, I(140)}});
    EXPECT_EQ(stale.status, 3);
    // Revision 1 and tempo 130 are the result of the accepted write; the 140 of the refused one
    // has left no trace. A client can retry from this answer without another read.
    EXPECT_EQ(stale.integer(1), 1);
    EXPECT_EQ(stale.integer(15), 130);
}

TEST_F(ModuleCommands, SaveAndRestart)
{
    // The host role is written first and only takes effect at the restart. The monitor poll and
    // the Wi-Fi scan that follow create state whose loss is checked after it.
    ASSERT_EQ(askSession(4, {{0, I(0)}, {9, I(2)}}).status, 0);
    askSession(6, {{0, I(0)}, {1, I(6)}});
    ASSERT_EQ(askSession(10).status, 0);

    // Unsaved changes: refused, nothing changes.
    const Answer unsaved = askSession(8, {{0, I(1)}});
    EXPECT_EQ(unsaved.status, 3);
    EXPECT_TRUE(unsaved.boolean(6));
    // Key 3 of command 1 is the session identifier, which a restart would have raised.
    EXPECT_EQ(ask(1).integer(3), 1);

    // Saving follows the same order as writing: the extra entry answers 1, the wrong session 8,
    // and the outdated revision 0 answers 3.
    EXPECT_EQ(askSession(5, {{0, I(1)}, {13, I(11)}}).status, 1);
    EXPECT_EQ(askSession(5, {{0, I(1)}}, 4).status, 8);
    EXPECT_EQ(askSession(5, {{0, I(0)}}).status, 3);
    const Answer saved = askSession(5, {{0, I(1)}});
    EXPECT_EQ(saved.status, 0);
    EXPECT_FALSE(saved.boolean(6));
    // The saved revision catches up with the current one, and the unsaved-changes flag drops.
    EXPECT_EQ(saved.integer(5), 1);
    // Saving the same revision again succeeds and answers the same map, so a client may repeat a
    // save whose reply it lost.
    EXPECT_EQ(askSession(5, {{0, I(1)}}).map, saved.map);

    // With the changes saved, the restart gets past the refusal seen above, leaving its shape,
    // session and revision checks to be tested in turn.
    EXPECT_EQ(askSession(8, {{0, I(1)}, {13, I(11)}}).status, 1);
    EXPECT_EQ(askSession(8, {{0, I(1)}}, 3).status, 8);
    EXPECT_EQ(askSession(8, {{0, I(0)}}).status, 3);
    const Answer restart = askSession(8, {{0, I(1)}});
    EXPECT_EQ(restart.status, 0);
    EXPECT_EQ(restart.map, saved.map); // the configuration before the restart

    // The restart has replaced session 1 with 2, so requests from here on must pass 2 explicitly.
    EXPECT_EQ(ask(1).integer(3), 2);
    // Revision 0 is current again and 99 is a valid tempo, so only the old session can be the
    // cause of this refusal.
    EXPECT_EQ(askSession(4, {{0, I(0)}, {12, I(99)}}, 1).status, 8);
    const Answer after = ask(3);
    // Both revision counters restart at 0 while the saved role survives, so a revision number is
    // only meaningful within its own session.
    EXPECT_EQ(after.integer(1), 0);
    EXPECT_EQ(after.integer(5), 0);
    EXPECT_EQ(after.integer(12), 2);
    // The monitor and the Wi-Fi scan start over.
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(0)}}, 2).integer(1), 0);
    // Scan 1 existed before the restart; its page is now refused just as it is on a module that
    // has never scanned.
    EXPECT_EQ(ask(11, {{0, I(1)}, {1, I(0)}}).status, 1);

    // The saved host role is in force now.
    const PayloadMap hostUsb{{0, I(2)},      {1, B(true)},   {2, B(true)}, {3, B(true)},
                             {4, I(0x1235)}, {5, I(0x0113)}, {6, I(1)},    {7, I(1)},
                             {8, I(0)},      {9, I(0)},      {10, I(0)},   {11, T("Demo Keys 25")},
                             {12, I(2)}};
    EXPECT_EQ(ask(7).map, hostUsb);
    EXPECT_EQ(ask(29).map, (PayloadMap{{0, I(2)}}));

    // The key packs the two identifiers at status keys 4 and 5 into one number: 0x1235 << 16 |
    // 0x0113 = 0x12350113.
    const int64_t deviceKey = 0x12350113;
    // The old session answers 3 here and not 8, unlike the other session commands in this test.
    EXPECT_EQ(askSession(29, {{0, I(0)}, {1, I(deviceKey)}}, 1).status, 3);
    // Command 29 has just reported two ports, numbered from 0, so port 2 is the first one out of
    // range.
    EXPECT_EQ(askSession(29, {{0, I(2)}, {1, I(deviceKey)}}, 2).status, 3);
    // The port exists, but the key does not match the device on it. Sending both guards against
    // selecting a port whose device has changed.
    EXPECT_EQ(askSession(29, {{0, I(0)}, {1, I(deviceKey + 1)}}, 2).status, 3);
    const Answer select = askSession(29, {{0, I(0)}, {1, I(deviceKey)}}, 2);
    EXPECT_EQ(select.status, 0);
    EXPECT_TRUE(select.map.isEmpty());
    // Keys 6 and 7 both read 1 before the selection. Command 28 repeats the USB entries, so its
    // key 7 has to follow as well.
    EXPECT_EQ(ask(7).integer(6), 0);
    EXPECT_EQ(ask(28).integer(7), 0);
}

TEST_F(ModuleCommands, UsbPortSelectionIsRefusedInDeviceRole)
{
    // This is the key accepted in the host role above, sent in the current session, which leaves
    // the device role as the reason for the refusal.
    EXPECT_EQ(askSession(29, {{0, I(1)}, {1, I(0x12350113)}}).status, 3);
}

// --- MIDI monitor ---

constexpr int64_t bleNoteOn = 105353744;
// Generated events alternate: odd ones carry bleNoteOn and even ones usbFlaggedNote, with time
// stamps 100 apart. The expected maps below all follow from this pattern.
constexpr int64_t usbFlaggedNote = 496149;

// A monitor answer holds the next cursor (0), the number of the latest event (1), the count of
// lost events (2) and the count returned (3), followed by a time stamp and a packed value for each
// event.
TEST_F(ModuleCommands, MonitorGeneratesOneEventPerPoll)
{
    // A limit of 0 adds no event either, so it can read the latest number without disturbing the
    // sequence.
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(0)}}).map,
              (PayloadMap{{0, I(0)}, {1, I(0)}, {2, I(0)}, {3, I(0)}}));
    // The event is added before the history is read, which is why the very first poll already
    // returns one.
    EXPECT_EQ(
        askSession(6, {{0, I(0)}, {1, I(6)}}).map,
        (PayloadMap{{0, I(1)}, {1, I(1)}, {2, I(0)}, {3, I(1)}, {4, I(100)}, {5, I(bleNoteOn)}}));
    EXPECT_EQ(
        askSession(6, {{0, I(1)}, {1, I(6)}}).map,
        (PayloadMap{
            {0, I(2)}, {1, I(2)}, {2, I(0)}, {3, I(1)}, {4, I(200)}, {5, I(usbFlaggedNote)}}));
    // Limit 0 reads nothing, whatever the cursor.
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(0)}}).map,
              (PayloadMap{{0, I(2)}, {1, I(2)}, {2, I(0)}, {3, I(0)}}));
    // The limit stops the scan at the last collected event.
    EXPECT_EQ(
        askSession(6, {{0, I(0)}, {1, I(1)}}).map,
        (PayloadMap{{0, I(1)}, {1, I(3)}, {2, I(0)}, {3, I(1)}, {4, I(100)}, {5, I(bleNoteOn)}}));
    // The latest event is number 3 and a poll adds at most one, so cursor 5 would be out of reach
    // even then.
    EXPECT_EQ(askSession(6, {{0, I(5)}, {1, I(1)}}).status, 1); // cursor past the latest
}

TEST_F(ModuleCommands, MonitorFilters)
{
    // Leaves three events behind. Each poll below adds one more, so the order of the checks
    // decides every expected count.
    for (int i = 0; i < 3; ++i) {
        askSession(6, {{0, I(i)}, {1, I(6)}});
    }
    // Total is 4 after the next poll: BLE, flagged USB, BLE, flagged USB.
    const PayloadMap bleOnly{{0, I(4)},   {1, I(4)},         {2, I(0)},   {3, I(2)},
                             {4, I(100)}, {5, I(bleNoteOn)}, {6, I(300)}, {7, I(bleNoteOn)}};
    // Filter 1 takes a token at key 4, and 9 is accepted although no learn has been started. The
    // cursor moves to 4, past the flagged USB events that were left out.
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(6)}, {3, I(1)}, {4, I(9)}}).map, bleOnly);
    const Answer ble = askSession(6, {{0, I(0)}, {1, I(6)}, {3, I(2)}});
    EXPECT_EQ(ble.integer(3), 3); // the fifth event is another BLE note
    // No event matches, yet the cursor still advances to 6; otherwise a client would scan the same
    // events on every poll.
    const Answer usb = askSession(6, {{0, I(0)}, {1, I(6)}, {3, I(3)}});
    EXPECT_EQ(usb.map, (PayloadMap{{0, I(6)}, {1, I(6)}, {2, I(0)}, {3, I(0)}}));
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(6)}, {3, I(4)}}).integer(3), 0);
    // Eight events exist by now, so the 6 returned here is the limit and not the size of the
    // history.
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(6)}, {3, I(0)}}).integer(3), 6);
}

TEST_F(ModuleCommands, MonitorRetainsFiveHundredTwelveEventsAndScansSixtyFour)
{
    // Cursor i + 1 is the number of the event this very poll adds, so nothing is left to return
    // and only the history grows.
    for (int64_t i = 0; i < 100; ++i) {
        askSession(6, {{0, I(i + 1)}, {1, I(1)}});
    }
    // Nothing passes the USB notes filter: the scan stops after 64 events.
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(6)}, {3, I(3)}}).map,
              (PayloadMap{{0, I(64)}, {1, I(101)}, {2, I(0)}, {3, I(0)}}));

    // Another 412 polls raise the total from 101 to 513, one past the capacity of 512.
    for (int64_t i = 101; i < 513; ++i) {
        askSession(6, {{0, I(i + 1)}, {1, I(1)}});
    }
    // The 514th event drops the first two; a cursor of 0 reports them as lost.
    const Answer late = askSession(6, {{0, I(0)}, {1, I(2)}});
    // 514 - 512 = 2 events are gone, so reading resumes at event 3 with time stamp 300. The limit
    // of 2 then leaves the cursor at 4.
    EXPECT_EQ(late.map, (PayloadMap{{0, I(4)},
                                    {1, I(514)},
                                    {2, I(2)},
                                    {3, I(2)},
                                    {4, I(300)},
                                    {5, I(bleNoteOn)},
                                    {6, I(400)},
                                    {7, I(usbFlaggedNote)}}));
}

TEST_F(ModuleCommands, MonitorRequestShapes)
{
    struct Case {
        const char* name;
        PayloadMap request;
        int64_t session;
        int64_t status;
    };
    // The token at key 4 and filter 1 belong together: either one without the other is malformed.
    // Limit 7 in the wrong session answers 1, which puts shape before session.
    const std::vector<Case> cases = {
        {"token only with the learn filter", {{0, I(0)}, {1, I(6)}, {3, I(2)}, {4, I(1)}}, 1, 1},
        {"token without filter", {{0, I(0)}, {1, I(6)}, {4, I(1)}}, 1, 1},
        {"filter 5", {{0, I(0)}, {1, I(6)}, {3, I(5)}}, 1, 1},
        {"limit 7", {{0, I(0)}, {1, I(7)}}, 1, 1},
        {"negative cursor", {{0, I(-1)}, {1, I(6)}}, 1, 1},
        {"text cursor", {{0, T("0")}, {1, I(6)}}, 1, 1},
        {"shape before session", {{0, I(0)}, {1, I(7)}}, 4, 1},
        {"wrong session", {{0, I(0)}, {1, I(6)}}, 4, 8},
        {"learn filter with token", {{0, I(0)}, {1, I(6)}, {3, I(1)}, {4, I(1)}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = askSession(6, c.request, c.session);
        EXPECT_EQ(a.status, c.status);
        // A refused poll answers an empty map, whereas a refused configuration write returns the
        // configuration.
        if (c.status != 0) {
            EXPECT_TRUE(a.map.isEmpty());
        }
    }
    // Eight of the nine polls were refused and generated nothing, and this check uses limit 0 so
    // as not to add an event itself.
    EXPECT_EQ(askSession(6, {{0, I(0)}, {1, I(0)}}).integer(1), 1); // only the accepted one
}

// --- Wi-Fi, activity, gamepad learn, BLE MIDI ---

TEST_F(ModuleCommands, WifiScanAndJoin)
{
    const PayloadMap page{{0, I(1)}, {1, I(0)}};
    // No scan has been made yet, so there is no scan 1 to take a page from.
    EXPECT_EQ(ask(11, page).status, 1);
    EXPECT_EQ(ask(10).status, 8);
    // An unexpected argument to command 10 answers 8 even in the right session, where other
    // commands answer 1.
    EXPECT_EQ(askSession(10, {{0, I(0)}}).status, 8);
    EXPECT_EQ(askSession(10, {}, 3).status, 8);
    // The refused attempts used up no identifier, so the first real scan is number 1.
    EXPECT_EQ(askSession(10).map, (PayloadMap{{0, I(1)}}));
    EXPECT_EQ(ask(11, page).map, (PayloadMap{{0, I(0)},
                                             {1, T("Studio 2.4G")},
                                             {2, I(-42)},
                                             {3, B(true)},
                                             {4, T("Guest Wi-Fi")},
                                             {5, I(-65)},
                                             {6, B(false)}}));
    EXPECT_EQ(ask(11, {{0, I(1)}, {1, I(3)}}).status, 1);

    // Key 0 is either false, to leave the network, or a name, which then needs a text at key 1.
    // True, a missing key 1 and a number at key 1 are all malformed.
    EXPECT_EQ(askSession(12, {{0, B(true)}}).status, 1);
    EXPECT_EQ(askSession(12, {{0, T("Studio 2.4G")}}).status, 1);
    EXPECT_EQ(askSession(12, {{0, T("Studio 2.4G")}, {1, I(5)}}).status, 1);
    // This request is well formed, so the wrong session is what it fails on; the next line sends
    // the same map in the right one.
    EXPECT_EQ(askSession(12, {{0, B(false)}}, 2).status, 8);
    const Answer leave = askSession(12, {{0, B(false)}});
    EXPECT_EQ(leave.status, 0);
    EXPECT_TRUE(leave.map.isEmpty());
    // Leaving shows in both places that report the link: key 0 of command 9 and bit 0 of the flags
    // in command 28.
    EXPECT_FALSE(ask(9).boolean(0));
    EXPECT_EQ(ask(28).integer(13), 0);
    EXPECT_EQ(askSession(12, {{0, T("Studio 2.4G")}, {1, T("pw")}}, 2).status, 8);
    EXPECT_EQ(askSession(12, {{0, T("Studio 2.4G")}, {1, T("pw")}}).status, 0);
    EXPECT_TRUE(ask(9).boolean(0));
}

TEST_F(ModuleCommands, ActivityFollowsTheWallClock)
{
    struct Case {
        int64_t epochMillis;
        int64_t mask;
    };
    // The pattern repeats every 1800 ms: mask 1 for 450 ms, 0 for 450 ms, 36 for 450 ms, then 0
    // again. The last case checks a realistic date: 1'700'000'000'350 leaves 1150 when divided by
    // 1800, which falls between 900 and 1349 and gives 36.
    for (const Case c : {Case{0, 1}, Case{449, 1}, Case{450, 0}, Case{900, 36}, Case{1349, 36},
                         Case{1350, 0}, Case{1800, 1}, Case{1'700'000'000'350, 36}}) {
        SCOPED_TRACE(c.epochMillis);
        auto wall = std::make_shared<ManualClock>(0, c.epochMillis);
        // The device stays the same in every case and only the link gets a new clock, so the mask
        // must come from the clock of the link.
        MockLink at(wall);
        EXPECT_EQ(readReply(device->answer(requestFrame(13, {}), at), 13).map,
                  (PayloadMap{{0, I(c.mask)}}));
        EXPECT_EQ(readReply(device->answer(requestFrame(17, {}), at), 17).map,
                  (PayloadMap{{0, I(c.mask)}, {1, I(0)}}));
    }
}

TEST_F(ModuleCommands, GamepadLearnHandsOutTokens)
{
    // Operations 3 and 1 both hand out the next token from one shared counter, while operation 0
    // ends a learn and answers 0.
    EXPECT_EQ(askSession(30, {{0, I(3)}, {1, I(0)}}).map, (PayloadMap{{0, I(1)}}));
    EXPECT_EQ(askSession(30, {{0, I(1)}, {1, I(0)}}).map, (PayloadMap{{0, I(2)}}));
    EXPECT_EQ(askSession(30, {{0, I(0)}, {1, I(2)}}).map, (PayloadMap{{0, I(0)}}));
    EXPECT_EQ(askSession(30, {{0, I(2)}, {1, I(0)}}).status, 1);
    EXPECT_EQ(askSession(30, {{0, I(3)}, {1, I(0)}}, 2).status, 8);
    EXPECT_EQ(ask(30, {{0, I(3)}}).status, 8);
    // The token is 3 although three requests were refused in between, so a refusal consumes none.
    EXPECT_EQ(askSession(30, {{0, I(3)}, {1, I(0)}}).map, (PayloadMap{{0, I(3)}}));
}

TEST_F(ModuleCommands, BleMidiScanAndConnect)
{
    const PayloadMap page{{0, I(1)}, {1, I(0)}};
    EXPECT_EQ(ask(34, page).status, 3); // no scan running
    EXPECT_EQ(askSession(34, {{0, I(2)}}, 5).status, 8);
    EXPECT_EQ(askSession(34, {{0, I(2)}}).status, 0);
    // Operation 3 starts a scan and gives it the next identifier, reported at key 3 of the status
    // below.
    EXPECT_EQ(askSession(34, {{0, I(3)}}).status, 0);
    EXPECT_EQ(ask(34).map, (PayloadMap{{0, B(true)},
                                       {1, I(0)},
                                       {2, T("")},
                                       {3, I(1)},
                                       {4, I(1)},
                                       {5, B(false)},
                                       {6, B(false)},
                                       {7, B(false)}}));
    EXPECT_EQ(ask(34, page).map,
              (PayloadMap{{0, I(0)}, {1, T("MIDI Keyboard")}, {2, I(-59)}, {3, I(0xABCD)}}));
    EXPECT_EQ(ask(34, {{0, I(2)}, {1, I(0)}}).status, 3); // another scan's page

    // A connect to another scan is refused, and any operation but a scan start ends the scan,
    // so the right identifier no longer connects either.
    EXPECT_EQ(askSession(34, {{0, I(5)}, {1, I(2)}, {3, I(0)}}).status, 1);
    EXPECT_EQ(askSession(34, {{0, I(5)}, {1, I(1)}, {3, I(0)}}).status, 1);
    // The new scan gets identifier 2, so the connect request refused at first is now the right
    // one.
    EXPECT_EQ(askSession(34, {{0, I(3)}}).status, 0);
    EXPECT_EQ(askSession(34, {{0, I(5)}, {1, I(2)}, {3, I(0)}}).status, 0);
    // Connecting ends the scan, which is why keys 3 and 4 are back at 0.
    EXPECT_EQ(ask(34).map, (PayloadMap{{0, B(true)},
                                       {1, I(3)},
                                       {2, T("MIDI Keyboard")},
                                       {3, I(0)},
                                       {4, I(0)},
                                       {5, B(false)},
                                       {6, B(true)},
                                       {7, B(true)}}));
    // Command 23 uses its own numbering: the connection reads as 2 here but as 3 at key 1 of
    // command 34. The combined flags use the 2.
    EXPECT_EQ(ask(23).map, (PayloadMap{{0, I(2)}}));
    EXPECT_EQ(ask(28).integer(13), (2 << 2) | 1);

    EXPECT_EQ(askSession(34, {{0, I(9)}}).status, 1);
    EXPECT_EQ(askSession(34, {{0, I(6)}}).status, 0);
    EXPECT_EQ(ask(23).map, (PayloadMap{{0, I(0)}}));
}

TEST_F(ModuleCommands, LinkClockSourceTurnsAbletonLinkOn)
{
    // Routing must be written as a whole, so the mask, outputs and switch repeat their fresh
    // values and only the source changes, from 2 to 4.
    ASSERT_EQ(askSession(4, {{0, I(0)}, {5, I(4)}, {6, I(4)}, {7, I(12)}, {8, B(true)}}).status, 0);
    // The tempo is reported in thousandths, so the configured 120 appears as 120000.
    EXPECT_EQ(ask(9).map, (PayloadMap{{0, B(true)}, {1, B(true)}, {2, I(1)}, {3, I(120000)}}));
    // Flags 3 is the Wi-Fi bit plus the Link bit, and the peer count and tempo match the answer of
    // command 9.
    EXPECT_EQ(ask(28).map, combined(deviceRoleUsb, 3, 1, 120000));
}

TEST_F(ModuleCommands, HardwareModelOption)
{
    // A second device with the option set, since the fixture's own device reports the mock name.
    // The fixture's link can serve it because the link is passed in with each call.
    MockDevice hardware(clock, MockDeviceOptions{true});
    const Answer a = readReply(hardware.answer(requestFrame(1, {}), link), 1);
    EXPECT_EQ(a.text(0), QStringLiteral("QV Vesk"));
}

} // namespace
} // namespace vesk::test
