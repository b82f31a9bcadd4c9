// The auxiliary operations and presets through the session against the simulated module: the
// MIDI monitor and its filters, gamepad learn, Wi-Fi, the module's BLE MIDI link, the USB host
// port, applying a preset, and the update and calibration commands the module does not know.

#include "integration/session/session_mock_fixture.h"

namespace vesk::test {
namespace {

// The monitor hands each event over as one packed integer. The tests compare that whole integer,
// so a change to the source, flags, note or velocity the module generates shows up here.
constexpr int64_t bleNoteOn = 105353744;      // BLE, two data bytes, note on 60 velocity 100
constexpr int64_t usbFlaggedNoteOff = 496149; // USB, flag bit 2, note on 60 velocity 0

class AuxOperationsTest : public SessionMockTest {
protected:
    // A poll with a nonzero limit also makes the simulated module generate one event. The number
    // of calls is therefore part of each test's setup, and an extra poll shifts every later event.
    MidiMonitorBatch monitor(int64_t cursor, MidiMonitorFilter filter = MidiMonitorFilter::all,
                             int64_t limit = 6, std::optional<int64_t> padToken = std::nullopt)
    {
        return run(session->readMidiMonitor(cursor, filter, limit, padToken));
    }
    // ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a function that returns
    // a value. The default state returned after it lets the caller go on, but the test is already
    // marked as failed.
    BleMidiState bleState()
    {
        const auto state = run(session->readBleMidiState());
        if (!state) {
            ADD_FAILURE() << "the module knows its BLE MIDI link";
            return {};
        }
        return *state;
    }
    // Builds the status by hand instead of reading it, so that a test can present a device or port
    // count the module has not reported.
    static UsbStatus attached(int64_t pid, int64_t portCount)
    {
        UsbStatus status;
        status.vid = 0x1235;
        status.pid = pid;
        status.portCount = portCount;
        return status;
    }
};

// The rows depend on their order, because the poll number decides which event is generated. Odd
// polls bring the BLE note and even polls the flagged USB note. "CV learn with a pad token" is the
// sixth poll and meets the USB note, while "CV learn" is the seventh and meets the BLE note.
// Inserting or removing a single row swaps the events for all rows after it.
TEST_F(AuxOperationsTest, TheMonitorGeneratesOneEventPerPollAndFiltersThem)
{
    struct Case {
        const char* name;
        MidiMonitorFilter filter;
        std::optional<int64_t> padToken;
        std::vector<int64_t> messages;
    };
    // Polls alternate the two generated events: BLE note on, then a flagged USB note.
    const std::vector<Case> cases = {
        {"all, first", MidiMonitorFilter::all, {}, {bleNoteOn}},
        {"all, second", MidiMonitorFilter::all, {}, {usbFlaggedNoteOff}},
        {"USB notes skip BLE", MidiMonitorFilter::usbNotes, {}, {}},
        {"flagged events are skipped", MidiMonitorFilter::usbNotes, {}, {}},
        {"BLE notes", MidiMonitorFilter::bleNotes, {}, {bleNoteOn}},
        {"CV learn with a pad token", MidiMonitorFilter::cvLearn, 1, {}},
        {"CV learn", MidiMonitorFilter::cvLearn, {}, {bleNoteOn}},
        {"TRS notes", MidiMonitorFilter::trsNotes, {}, {}},
    };
    open();
    int64_t cursor = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MidiMonitorBatch batch = monitor(cursor, c.filter, 6, c.padToken);
        std::vector<int64_t> messages;
        for (const MidiMonitorEvent& e : batch.events) {
            messages.push_back(e.message);
            // Event n carries the stamp n * 100. With the cursor at 0, the poll returns event 1,
            // stamped 100.
            EXPECT_EQ(e.stamp, (cursor + 1) * 100);
        }
        EXPECT_EQ(messages, c.messages);
        // The cursor moves past an event even when the filter drops it, so a client that sees an
        // empty batch does not scan the same event again.
        EXPECT_EQ(batch.cursor, cursor + 1);
        EXPECT_EQ(batch.latest, cursor + 1);
        EXPECT_EQ(batch.lost, 0);
        cursor = batch.cursor;
    }
    EXPECT_TRUE(session->monitorFilterSupported) << "the module knows every filter";

    // After eight cases the cursor is 8. Asking from 0 with limit 0 returns 8 for both latest and
    // cursor: the reply jumps to the newest position and delivers nothing on the way.
    const MidiMonitorBatch totals = monitor(0, MidiMonitorFilter::all, 0);
    EXPECT_EQ(totals.latest, cursor) << "a poll without a limit generates nothing";
    EXPECT_TRUE(totals.events.empty());
    EXPECT_EQ(totals.cursor, cursor);

    // The offset is 2 because a poll may itself add an event. From 8 the request names 10, which
    // is still beyond the latest event if this poll generates number 9.
    const auto ahead = refusal(session->readMidiMonitor(cursor + 2));
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->code(), 1) << "a cursor beyond the latest event";
}

TEST_F(AuxOperationsTest, ACursorOlderThanTheRetainedEventsReportsTheLoss)
{
    open();
    // Before poll k the module has generated k events, so passing k as the cursor is always within
    // range and each call adds exactly one more event.
    for (int poll = 0; poll < 513; ++poll) {
        monitor(poll, MidiMonitorFilter::all, 1);
    }
    // The 514th event is generated now; 512 are kept, so the first two are gone.
    const MidiMonitorBatch batch = monitor(0);
    EXPECT_EQ(batch.latest, 514);
    EXPECT_EQ(batch.lost, 2);
    // The oldest retained event is number 3, hence the stamp 300. Six events from there are
    // numbers 3 to 8, which leaves the cursor at 8 although the latest is 514.
    ASSERT_EQ(batch.events.size(), 6u);
    EXPECT_EQ(batch.events.front().stamp, 300);
    EXPECT_EQ(batch.cursor, 8);
}

// A second start without a stop in between is accepted and returns the next token. The stop then
// names the newer one.
TEST_F(AuxOperationsTest, GamepadLearnHandsOutTokens)
{
    open();
    EXPECT_EQ(run(session->startGamepadLearn()), 1);
    EXPECT_EQ(run(session->startGamepadLearn()), 2);
    // Called only to move the fixture's mark past the commands sent so far, so that the next call
    // lists the stop alone.
    sent();
    run(session->stopGamepadLearn(2));
    EXPECT_EQ(sent(), (Commands{30}));
    EXPECT_EQ(monitor(0, MidiMonitorFilter::cvLearn, 6, 2).binding, std::nullopt)
        << "the simulated module never captures a gamepad control";
}

TEST_F(AuxOperationsTest, WifiScanJoinAndLeave)
{
    open();
    sent();
    const auto networks = run(session->scanWifiNetworks([] { return false; }));
    EXPECT_EQ(networks, (std::vector<WifiNetwork>{{QStringLiteral("Studio 2.4G"), -42, true},
                                                  {QStringLiteral("Guest Wi-Fi"), -65, false}}));
    // One scan call takes two commands, 10 and then 11, before it returns the list.
    EXPECT_EQ(sent(), (Commands{10, 11}));

    // Leaving first makes the later check meaningful: the link is seen offline, so being online
    // afterwards must come from the new credentials.
    run(session->disconnectWifi());
    EXPECT_FALSE(run(session->readLinkStatus())->wifiOnline);
    run(session->setWifiCredentials(QStringLiteral("Guest Wi-Fi"), QStringLiteral("hunter22")));
    EXPECT_TRUE(run(session->readLinkStatus())->wifiOnline);
    // Leaving and joining both go out as command 12, and each is followed by the 9 of the link
    // status read.
    EXPECT_EQ(sent(), (Commands{12, 9, 12, 9}));
}

// The steps build on each other: the role is set, a scan is started, the state with its scan id
// and count is read, that state is used to fetch the list, and an entry from the list is used to
// connect.
TEST_F(AuxOperationsTest, TheModulesBleMidiLinkConnectsToTheKeyboard)
{
    open();
    EXPECT_EQ(bleState(), BleMidiState{});

    run(session->setBleMidiRole(BleMidiRole::central));
    run(session->startBleMidiScan());
    const BleMidiState scanning = bleState();
    EXPECT_EQ(scanning.role, BleMidiRole::central);
    EXPECT_EQ(scanning.scanId, 1);
    EXPECT_EQ(scanning.count, 1);

    const auto entries = run(session->readBleMidiScanList(scanning));
    const BleMidiScanEntry keyboard{0, QStringLiteral("MIDI Keyboard"), -59, 1, 1, 0xABCD};
    // The entry is compared as a whole and the check is fatal, because the connection below uses
    // this same entry and would mean little if the scan had returned another.
    ASSERT_EQ(entries, std::vector<BleMidiScanEntry>{keyboard});

    run(session->connectBleMidi(keyboard));
    const BleMidiState connected = bleState();
    EXPECT_EQ(connected.phase, BleMidiPhase::ready);
    EXPECT_EQ(connected.name, QStringLiteral("MIDI Keyboard"));
    EXPECT_TRUE(connected.outputReady);
    EXPECT_TRUE(connected.reconnect);
    EXPECT_EQ(run(session->readBleMidiStatus()), BleMidiStatus::connected);

    // The entry that worked a moment ago is refused the second time, so an entry must not be kept
    // for reconnecting later.
    const QString again = failure(session->connectBleMidi(keyboard));
    EXPECT_EQ(again, QStringLiteral("Module error (code 1).")) << "the scan has ended";

    run(session->disconnectBleMidi());
    EXPECT_EQ(run(session->readBleMidiStatus()), BleMidiStatus::idle);
    EXPECT_EQ(bleState().phase, BleMidiPhase::idle);
}

TEST_F(AuxOperationsTest, TheHostPortIsChosenOnlyInTheHostRole)
{
    open();
    EXPECT_EQ(failure(session->selectUsbHostPort(attached(0x0113, 2), 0)),
              QStringLiteral("Module error (code 3)."))
        << "device role";

    // Each step takes the revision returned by the one before: the role is written against
    // revision 0, the save uses the write's revision and the restart uses the save's.
    const ConfigSnapshot role = run(session->writeUsbRole(2, 0));
    run(session->restartModule(run(session->saveConfig(role.revision)).revision));
    run(session->readInfo());
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 2);
    // This status comes from the module itself, so it describes the device that is really
    // attached, unlike the handmade ones in this test.
    run(session->selectUsbHostPort(*run(session->readUsbStatus()), 0));
    const auto status = run(session->readUsbStatus());
    EXPECT_EQ(status->port, 0);
    EXPECT_EQ(status->cable, 0);
    // Port 1 lies within the two ports the status claims, so the port number is not the reason for
    // the refusal.
    EXPECT_EQ(failure(session->selectUsbHostPort(attached(0x0114, 2), 1)),
              QStringLiteral("Module error (code 3)."))
        << "another device";
}

TEST_F(AuxOperationsTest, UpdatesAndCalibrationAreUnknownToTheModule)
{
    QByteArray image(1024, '\x5A');
    image[0] = '\xE9';
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> operation;
        int64_t command;
    };
    // The table holds functions, not tasks, because a QCoro task starts running as soon as it is
    // created. Ready-made tasks would send their commands before the loop had cleared the log, and
    // even before the session was opened.
    const std::vector<Case> cases = {
        {"firmware image", [&] { return session->writeFirmwareImage(image, {}); }, 27},
        {"update over Wi-Fi", [&] { return session->startWifiUpdate(false); }, 25},
        {"restart after an update", [&] { return session->confirmOtaRestart(); }, 26},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent();
        EXPECT_EQ(failure(c.operation()), QStringLiteral("Module error (code 2)."));
        EXPECT_EQ(sent(), (Commands{c.command})) << "nothing follows the refusal";
    }
    sent();
    EXPECT_EQ(failure(session->runCalibrationStep(CvCalibrationAction::begin)),
              QStringLiteral("Module error (code 2)."));
    EXPECT_EQ(sent(), (Commands{20}));
    // Unlike the operations above, the status read reports a command the module does not know as
    // an empty optional, not as a failure.
    EXPECT_EQ(run(session->readOtaStatus()), std::nullopt);
}

TEST_F(AuxOperationsTest, APresetIsAppliedAndSaved)
{
    CvAssignment bend;
    bend.event = CvEvent::pitchBend;
    bend.inputs = 2;
    bend.channel = 4;
    bend.smoothing = CvSmooth::ms30;
    bend.voltageRange = CvVoltageRange{25, -25};
    std::vector<CvAssignment> assignments(cvOutputCount, unassignedCvAssignment);
    // Output 0 repeats what a fresh module already holds, so of the eight outputs only output 3
    // needs a write.
    assignments[0].event = CvEvent::notePitch;
    assignments[0].inputs = 7;
    assignments[0].parameter = 60;
    assignments[3] = bend;
    const DevicePreset preset(QStringLiteral("Studio"), assignments, 3, 40, 6, 5, -4, false, 96,
                              false);

    open();
    sent();
    const ConfigSnapshot applied = run(session->applyPresetToModule(preset));
    // Commands 3 and 31 read the current state, each 4 writes one configuration group, 32 writes
    // the changed output and 5 saves. Reading first is what allows groups that already match to be
    // left out.
    EXPECT_EQ(sent(), (Commands{3, 31, 4, 4, 4, 4, 4, 32, 5}))
        << "five groups differ and one output; one save at the end";

    ConfigSnapshot expected = run(session->readConfig());
    EXPECT_EQ(applied, expected);
    EXPECT_FALSE(applied.dirty);
    // The five group writes take the revision from 0 to 5. The CV assignment write does not count
    // towards it.
    EXPECT_EQ(applied.savedRevision, 5);
    EXPECT_EQ(applied.midiInputs, 3);
    EXPECT_EQ(applied.bleBufferMs, 40);
    EXPECT_EQ(applied.outputs, 6);
    EXPECT_EQ(applied.clockSource, 5);
    EXPECT_EQ(applied.clockRatio, -4);
    EXPECT_FALSE(applied.midiClockOut);
    EXPECT_EQ(applied.internalBpm, 96);
    EXPECT_FALSE(applied.linkSnap);
    EXPECT_EQ(run(session->readCvAssignments()), assignments);

    // Clears the read-backs above from the log, so that the second application is judged on its
    // own commands.
    sent();
    run(session->applyPresetToModule(preset));
    EXPECT_EQ(sent(), (Commands{3, 31})) << "applying it again changes nothing";
}

} // namespace
} // namespace vesk::test
