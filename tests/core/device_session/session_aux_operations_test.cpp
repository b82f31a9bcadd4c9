/*
 * Checks the session's secondary operations: monitor, learn, Wi-Fi, firmware, calibration, USB
 * port and BLE MIDI. Tables of calls compare each operation's exact request or refusal, and longer
 * tests follow those that take several requests. Most run on the scripted transport, where pushed
 * replies are used in order before the standing ones. The pairing test instead joins a real BLE
 * transport to a fake central and a recording module, so the pairing state is read the way the
 * transport reads it.
 */
#include "cv_session_fixture.h"

#include "core/ble/ble_control_transport.h"
#include "core/protocol/control_frame.h"
#include "support/fake_ble_central.h"

using namespace vesk;
using namespace vesk::test;

namespace {

using Commands = std::vector<int64_t>;
using Call = std::function<QCoro::Task<void>(DeviceSession&)>;

// Drops the result so that operations with different return types fit one Call signature; an
// exception still passes through the co_await to the caller. The task is taken by value, so the
// coroutine frame owns it while it runs.
template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Needs a size of at least 1, because the first byte is overwritten. The sizes used below sit on
// both sides of the accepted minimum: 287 bytes is refused and 300 goes out.
QByteArray firmwareImage(qsizetype size)
{
    QByteArray image(size, '\x5a');
    image[0] = '\xe9';
    return image;
}

// Changes the port count alone and takes the other fields from the shared status map, so a test
// can set the range of valid ports.
UsbStatus hostPort(int64_t portCount)
{
    UsbStatus status = UsbStatus::fromMap(usbStatusMap());
    status.portCount = portCount;
    return status;
}

// Key 3 carries the scan number and key 4 the number of entries found; the list pages are
// requested with that scan number.
PayloadMap bleMidiStateMap(int64_t scanId, int64_t count)
{
    return {{0, B(true)},  {1, I(3)},     {2, T("Keys")}, {3, I(scanId)},
            {4, I(count)}, {5, B(false)}, {6, B(true)}};
}

PayloadMap scanPage(int64_t next, std::initializer_list<const char*> names)
{
    // Key 0 is the index at which the next page starts, and 0 ends the list. Three keys follow per
    // entry, so "A" takes 1 to 3 and "B" takes 4 to 6.
    PayloadMap map{{0, I(next)}};
    int64_t key = 1;
    for (const char* name : names) {
        map.insert(key++, T(name));
        map.insert(key++, I(-60));
        map.insert(key++, I(1));
    }
    return map;
}

} // namespace

TEST_F(SessionTest, EveryOperationRefusesAtOnceWhenNotConnected)
{
    const std::pair<const char*, Call> calls[] = {
        {"read assignments", [](DeviceSession& s) { return discard(s.readCvAssignments()); }},
        {"write", [](DeviceSession& s) { return discard(s.writeCvAssignment(0, {})); }},
        {"clear", [](DeviceSession& s) { return discard(s.clearCvAssignments()); }},
        {"assign",
         [](DeviceSession& s) {
             return discard(s.assignCvOutputs(0, {{}, {}}));
         }},
        {"config and assignments",
         [](DeviceSession& s) { return discard(s.readConfigAndAssignments()); }},
        {"stream status", [](DeviceSession& s) { return discard(s.readCvStreamStatus()); }},
        {"lease", [](DeviceSession& s) { return discard(s.leaseCvStream()); }},
        {"samples", [](DeviceSession& s) { return discard(s.writeCvStreamSamples(1, {{0}})); }},
        {"release lease", [](DeviceSession& s) { return s.releaseCvLease(1); }},
        {"preset",
         [](DeviceSession& s) {
             return discard(s.applyPresetToModule(
                 DevicePreset(QStringLiteral("P"), std::nullopt, 1, 0, 12, 0, 1, true)));
         }},
        {"monitor", [](DeviceSession& s) { return discard(s.readMidiMonitor(0)); }},
        {"learn start", [](DeviceSession& s) { return discard(s.startGamepadLearn()); }},
        {"learn stop", [](DeviceSession& s) { return s.stopGamepadLearn(1); }},
        {"wifi scan", [](DeviceSession& s) { return discard(s.scanWifiNetworks()); }},
        {"wifi join",
         [](DeviceSession& s) {
             return s.setWifiCredentials(QStringLiteral("a"), QStringLiteral("b"));
         }},
        {"wifi leave", [](DeviceSession& s) { return s.disconnectWifi(); }},
        {"update", [](DeviceSession& s) { return s.startWifiUpdate(false); }},
        {"restart", [](DeviceSession& s) { return s.confirmOtaRestart(); }},
        {"firmware", [](DeviceSession& s) { return s.writeFirmwareImage(firmwareImage(300), {}); }},
        {"calibration",
         [](DeviceSession& s) {
             return discard(s.runCalibrationStep(CvCalibrationAction::begin));
         }},
        {"usb port", [](DeviceSession& s) { return s.selectUsbHostPort(hostPort(2), 0); }},
        {"ble state", [](DeviceSession& s) { return discard(s.readBleMidiState()); }},
        {"ble role", [](DeviceSession& s) { return s.setBleMidiRole(BleMidiRole::central); }},
        {"ble scan", [](DeviceSession& s) { return s.startBleMidiScan(); }},
        {"ble stop", [](DeviceSession& s) { return s.stopBleMidiScan(); }},
        {"ble disconnect", [](DeviceSession& s) { return s.disconnectBleMidi(); }},
        {"ble connect", [](DeviceSession& s) { return s.connectBleMidi({}); }},
    };
    for (const auto& [name, call] : calls) {
        auto task = call(*session);
        // Checked before the task is awaited, so an operation that queued itself first and failed
        // later would be caught.
        EXPECT_EQ(session->pendingRequests(), 0) << name;
        EXPECT_EQ(failure(std::move(task)), connectionLost) << name;
    }
    EXPECT_TRUE(transport->sent().empty());
}

TEST_F(SessionTest, EachOperationSendsItsRequestWithTheIdentifier)
{
    struct Row {
        const char* name;
        Call call;
        PayloadMap reply;
        int64_t command;
        PayloadMap request;
    };
    BleMidiScanEntry entry;
    // The entry must carry the identifier of the open session, 7; one from another session is
    // refused before sending. In the request its scan number goes under key 1 and its index under
    // key 3.
    entry.index = 1;
    entry.scanId = 4;
    entry.sessionId = 7;
    // Each expected request has the identifier 7 under key 2. Command 34 serves five operations
    // told apart by key 0: 2 sets the central role, 3 starts a scan, 4 stops it, 5 connects and 6
    // disconnects.
    const Row rows[] = {
        {"monitor",
         [](DeviceSession& s) { return discard(s.readMidiMonitor(10)); },
         {{0, I(10)}, {1, I(10)}, {2, I(0)}, {3, I(0)}},
         6,
         {{0, I(10)}, {1, I(6)}, {2, I(7)}}},
        {"learn start",
         [](DeviceSession& s) { return discard(s.startGamepadLearn()); },
         {{0, I(44)}},
         30,
         {{0, I(3)}, {1, I(0)}, {2, I(7)}}},
        {"learn stop",
         [](DeviceSession& s) { return s.stopGamepadLearn(44); },
         {},
         30,
         {{0, I(0)}, {1, I(44)}, {2, I(7)}}},
        {"wifi join",
         [](DeviceSession& s) {
             // Joining and leaving share command 12: a text under key 0 names the network to join,
             // while false there leaves.
             return s.setWifiCredentials(QStringLiteral("Home"), QStringLiteral("pw"));
         },
         {},
         12,
         {{0, T("Home")}, {1, T("pw")}, {2, I(7)}}},
        {"wifi leave",
         [](DeviceSession& s) { return s.disconnectWifi(); },
         {},
         12,
         {{0, B(false)}, {2, I(7)}}},
        {"update",
         [](DeviceSession& s) { return s.startWifiUpdate(true, QStringLiteral("1.2.3")); },
         {},
         25,
         {{0, B(true)}, {1, T("1.2.3")}, {2, I(7)}}},
        {"restart",
         [](DeviceSession& s) { return s.confirmOtaRestart(); },
         {},
         26,
         {{0, B(true)}, {2, I(7)}}},
        {"calibration",
         [](DeviceSession& s) {
             // The arguments do not go out in call order: 1234 lands under key 4, 5 under key 3
             // and 9 under key 1, with the action under key 0.
             return discard(s.runCalibrationStep(CvCalibrationAction::measure, 1234, 5, 9));
         },
         {{0, I(9)}, {1, I(6)}},
         20,
         {{0, I(1)}, {1, I(9)}, {2, I(7)}, {3, I(5)}, {4, I(1234)}}},
        {"usb port",
         [](DeviceSession& s) { return s.selectUsbHostPort(hostPort(2), 1); },
         {},
         29,
         {{0, I(1)}, {1, I(0x12345678)}, {2, I(7)}}},
        {"ble role",
         [](DeviceSession& s) { return s.setBleMidiRole(BleMidiRole::central); },
         {},
         34,
         {{0, I(2)}, {2, I(7)}}},
        {"ble scan",
         [](DeviceSession& s) { return s.startBleMidiScan(); },
         {},
         34,
         {{0, I(3)}, {2, I(7)}}},
        {"ble stop",
         [](DeviceSession& s) { return s.stopBleMidiScan(); },
         {},
         34,
         {{0, I(4)}, {2, I(7)}}},
        {"ble disconnect",
         [](DeviceSession& s) { return s.disconnectBleMidi(); },
         {},
         34,
         {{0, I(6)}, {2, I(7)}}},
        {"ble connect",
         [entry](DeviceSession& s) { return s.connectBleMidi(entry); },
         {},
         34,
         {{0, I(5)}, {1, I(4)}, {2, I(7)}, {3, I(1)}}},
    };
    open();
    for (const Row& row : rows) {
        // Cleared for each row, so the count of 1 below means that this operation sent exactly one
        // request.
        transport->clearSent();
        transport->push(ScriptedReply::ok(row.reply));
        // The failure() helper returns "no failure" for a task that succeeds, which lets calls
        // without a result be checked in one line.
        EXPECT_EQ(failure(row.call(*session)), "no failure") << row.name;
        ASSERT_EQ(transport->sent().size(), 1U) << row.name;
        EXPECT_EQ(transport->sent()[0].command, row.command) << row.name;
        EXPECT_EQ(lastMap(), row.request) << row.name;
    }
}

TEST_F(SessionTest, ArgumentAndFirmwareRefusalsSendNothing)
{
    open();
    BleMidiScanEntry stale;
    // The open session has identifier 7, so an entry marked 6 is out of date. The session refuses
    // it itself with code 8, the same code the module uses for an invalid session.
    stale.sessionId = 6;
    // With the flag off, starting a learn succeeds without sending anything, so its row expects no
    // failure.
    session->gamepadAssignmentsSupported = false;
    // Each row breaks one limit: the monitor row asks for 7 entries where the default request has
    // 6, and the port row picks port 1 of a device with one port, where 0 is the sole valid index.
    const struct {
        const char* name;
        Call call;
        const char* text;
    } rows[] = {
        {"monitor limit 7", [](DeviceSession& s) { return discard(s.readMidiMonitor(0, {}, 7)); },
         "ProtocolException: argument"},
        {"port beyond the count",
         [](DeviceSession& s) { return s.selectUsbHostPort(hostPort(1), 1); }, "Invalid value"},
        {"image too small",
         [](DeviceSession& s) { return s.writeFirmwareImage(firmwareImage(287), {}); },
         "Select a signed QV Vesk application .bin."},
        {"entry of an earlier module session",
         [stale](DeviceSession& s) { return s.connectBleMidi(stale); }, "Module error (code 8)."},
        {"learn without gamepad support",
         [](DeviceSession& s) { return discard(s.startGamepadLearn()); }, "no failure"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(failure(row.call(*session)), QString::fromUtf8(row.text)) << row.name;
    }
    EXPECT_TRUE(transport->sent().empty());

    // A learn that was started is stopped whatever the flag says.
    transport->push(ScriptedReply::ok());
    run(session->stopGamepadLearn(3));
    EXPECT_EQ(sentCommands(), (Commands{30}));
}

TEST_F(SessionTest, TheMonitorFilterFallbackLastsForTheConnection)
{
    open();
    const PayloadMap empty{{0, I(0)}, {1, I(0)}, {2, I(0)}, {3, I(0)}};
    // The first read sends the filter under key 3 and is refused. The session then repeats the
    // read without the filter inside the same call, so two calls make three requests.
    transport->push(ScriptedReply::withStatus(1));
    transport->push(ScriptedReply::ok(empty));
    transport->push(ScriptedReply::ok(empty));
    run(session->readMidiMonitor(0, MidiMonitorFilter::usbNotes));
    run(session->readMidiMonitor(0, MidiMonitorFilter::usbNotes));
    EXPECT_FALSE(session->monitorFilterSupported);
    ASSERT_EQ(transport->sent().size(), 3U);
    EXPECT_TRUE(transport->sent()[0].map->contains(3));
    EXPECT_FALSE(transport->sent()[1].map->contains(3));
    // The second call leaves the filter out from the start instead of being refused again.
    EXPECT_FALSE(transport->sent()[2].map->contains(3));

    run(session->close());
    open();
    // The fallback is not carried over, so a reopened connection tries the filter again.
    EXPECT_TRUE(session->monitorFilterSupported);
}

TEST_F(SessionTest, TheFirmwareTransferHoldsTheQueueAndSendsRawChunks)
{
    open();
    // The chunks use this standing reply; the start of the transfer takes the pushed one, which is
    // held by the gate.
    transport->answer(27, ScriptedReply::ok());
    transport->answer(17, ScriptedReply::ok({{0, I(0)}, {1, I(0)}}));
    std::vector<int> progress;
    SharedCompletion<void> start;
    transport->push(ScriptedReply::ok().heldBy(start));
    auto write = session->writeFirmwareImage(
        firmwareImage(1000), [&progress](int percent) { progress.push_back(percent); });
    auto activity = session->readActivity();
    drainEvents();
    // The whole transfer counts as one pending operation, with the activity read as the second.
    EXPECT_EQ(session->pendingRequests(), 2);
    start.complete();
    run(std::move(write));
    run(std::move(activity));
    // A payload has 8 bytes in front of at most 248 bytes of image. For 1000 bytes that makes four
    // full chunks and one of 8, so with the start there are six requests, and the activity read
    // waits behind them all.
    EXPECT_EQ(sentCommands(), (Commands{27, 27, 27, 27, 27, 27, 17}));
    // Percentages are rounded down: 248 of 1000 bytes gives 24, 496 gives 49, 744 gives 74, 992
    // gives 99, and the last 8 bytes bring 100.
    EXPECT_EQ(progress, (std::vector<int>{24, 49, 74, 99, 100}));
    const auto& sent = transport->sent();
    EXPECT_EQ(sent[0].map, PayloadMap{}) << "the start is an empty map without identifier";
    EXPECT_EQ(sent[1].payload.size(), 256);
    EXPECT_EQ(sent[1].payload.mid(8), firmwareImage(1000).left(248));
    // The last chunk is the 8 leading bytes plus the remaining 8 bytes of image.
    EXPECT_EQ(sent[5].payload.size(), 16);
}

TEST_F(SessionTest, WifiScanAttemptsAreQueuedOneByOneInVirtualTime)
{
    open();
    transport->answer(17, ScriptedReply::ok({{0, I(0)}, {1, I(0)}}));
    // Status 4 means the module is busy; the scan waits 300 ms and tries again. The wait is
    // outside the queue, which leaves room for other operations.
    transport->push(ScriptedReply::withStatus(4));
    auto scan = session->scanWifiNetworks();
    drainEvents();
    // Another operation runs while the scan waits to retry.
    run(session->readActivity());
    // Pushed after the activity read on purpose: pushed replies go before standing ones, so an
    // earlier push would have been handed to that read. The 12 returned here is the scan number
    // that command 11 then asks for.
    transport->push(ScriptedReply::ok({{0, I(12)}}));
    transport->push(ScriptedReply::ok({{0, I(0)},
                                       {1, T("Home")},
                                       {2, I(-40)},
                                       {3, B(true)},
                                       {4, T("Cafe")},
                                       {5, I(-70)},
                                       {6, B(false)}}));
    const auto networks = run(std::move(scan));
    EXPECT_EQ(networks, (std::vector<WifiNetwork>{{QStringLiteral("Home"), -40, true},
                                                  {QStringLiteral("Cafe"), -70, false}}));
    EXPECT_EQ(sentCommands(), (Commands{10, 17, 10, 11}));
    EXPECT_EQ(transport->sent()[2].map, (PayloadMap{{2, I(7)}}));
    EXPECT_EQ(lastMap(), (PayloadMap{{0, I(12)}, {1, I(0)}}));
    // One retry means one pause of 300 ms, and nothing else moves the clock.
    EXPECT_EQ(clock->nowMicros(), 300'000);

    // A module that stays busy ends the scan when the window closes.
    transport->clearSent();
    transport->answer(10, ScriptedReply::withStatus(4));
    EXPECT_EQ(failure(session->scanWifiNetworks()), "Wi-Fi scan timed out");
    // There are 23 pauses of 300 ms between the first attempt and the one at 6900 ms, hence 24
    // requests.
    EXPECT_EQ(sentCommands().size(), 24U) << "attempts at 0, 300, ... 6900 ms";
}

TEST_F(SessionTest, BleMidiStateAndScanListPagesAreQueuedOnTheirOwn)
{
    open();
    transport->push(ScriptedReply::ok(bleMidiStateMap(4, 3)));
    const auto state = run(session->readBleMidiState());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->count, 3);
    EXPECT_EQ(lastMap(), PayloadMap{});

    transport->clearSent();
    // The first page holds entries 0 and 1 and points to 2, so the second request asks for scan 4
    // from index 2. Its next index of 0 ends the list.
    transport->push(ScriptedReply::ok(scanPage(2, {"A", "B"})));
    transport->push(ScriptedReply::ok(scanPage(0, {"C"})));
    const auto entries = run(session->readBleMidiScanList(*state));
    ASSERT_EQ(entries.size(), 3U);
    // The pages contain neither an index nor a session identifier; the session adds both, and
    // connectBleMidi() relies on them later.
    EXPECT_EQ(entries[2].index, 2);
    EXPECT_EQ(entries[2].sessionId, 7);
    EXPECT_EQ(sentCommands(), (Commands{34, 34}));
    EXPECT_EQ(lastMap(), (PayloadMap{{0, I(4)}, {1, I(2)}})) << "pages carry no identifier";

    // A module restart between two pages is noticed.
    transport->clearSent();
    // Holding the first page lets readInfo() join the queue ahead of the request for the second
    // page. Its reply then changes the identifier from 7 to 8 in the middle of the list.
    SharedCompletion<void> firstPage;
    transport->push(ScriptedReply::ok(scanPage(2, {"A", "B"})).heldBy(firstPage));
    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.9", 8)));
    transport->push(ScriptedReply::ok(scanPage(0, {"C"})));
    auto list = session->readBleMidiScanList(*state);
    auto info = session->readInfo();
    drainEvents();
    firstPage.complete();
    run(std::move(info));
    EXPECT_EQ(failure(std::move(list)), "ProtocolException: BLE MIDI page");
    // The second page is still requested; the changed identifier is noticed afterwards, and the
    // entries are thrown away instead of mixing two module sessions.
    EXPECT_EQ(sentCommands(), (Commands{34, 1, 34}));

    // One reply covers both reads, because the unknown command is remembered and the second read
    // sends nothing.
    transport->push(ScriptedReply::withStatus(2));
    EXPECT_EQ(run(session->readBleMidiState()), std::nullopt);
    EXPECT_EQ(run(session->readBleMidiState()), std::nullopt);
    EXPECT_EQ(sentCommands(), (Commands{34, 1, 34, 34})) << "not asked again";
}

namespace {

// A module behind the fake central: device information for command 1, an empty map for
// everything else; records what reaches it.
class RecordingModule final : public FrameResponder {
public:
    std::optional<QByteArray> respond(const QByteArray& requestFrame) override
    {
        const ControlFrame request = decodeControlFrame(requestFrame);
        commands.push_back(request.command);
        ControlFrame reply;
        reply.kind = frameKindResponse;
        // The command and sequence are copied from the request, since the session refuses a reply
        // in which either differs.
        reply.command = request.command;
        reply.sequence = request.sequence;
        reply.payload = encodePayloadMap(request.command == 1 ? deviceInfoMap() : PayloadMap{});
        return encodeControlFrame(reply);
    }
    std::vector<int64_t> commands;
};

} // namespace

// Runs each operation against an unpaired and a paired link. The refusal has to come from the
// session, before a frame reaches the module.
TEST(PairingCheck, WifiAndFirmwareRequestsNeedAPairedBleLink)
{
    const struct {
        const char* name;
        Call call;
        int64_t command;
    } rows[] = {
        {"wifi join",
         [](DeviceSession& s) {
             return s.setWifiCredentials(QStringLiteral("Home"), QStringLiteral("pw"));
         },
         12},
        {"wifi leave", [](DeviceSession& s) { return s.disconnectWifi(); }, 12},
        {"update", [](DeviceSession& s) { return s.startWifiUpdate(false); }, 25},
        {"firmware", [](DeviceSession& s) { return s.writeFirmwareImage(firmwareImage(300), {}); },
         27},
    };
    for (const bool paired : {false, true}) {
        auto clock = std::make_shared<ManualClock>();
        auto module = std::make_shared<RecordingModule>();
        auto central = std::make_shared<FakeBleCentral>(clock, module);
        // The central serves one byte as the pairing value: 1 for paired, 0 for unpaired. It is
        // set before the session opens.
        central->pairingValue = QByteArray(1, paired ? '\x01' : '\x00');
        auto transport =
            std::make_shared<BleControlTransport>(QStringLiteral("AA:BB"), central, clock);
        auto session = DeviceSession::create(transport, clock);
        runTask(session->confirmDeviceSession(), *clock);
        for (const auto& row : rows) {
            // Also removes the device information request made by the open, so an empty list means
            // that the operation sent nothing.
            module->commands.clear();
            try {
                runTask(row.call(*session), *clock);
                // Reached when the call did not throw, which is right for a paired link; the
                // handler below makes the opposite check, so neither outcome can pass in the wrong
                // case.
                EXPECT_TRUE(paired) << row.name;
                ASSERT_FALSE(module->commands.empty()) << row.name;
                // Just the first command is compared, because the firmware transfer sends several.
                EXPECT_EQ(module->commands[0], row.command) << row.name;
            } catch (const CommandException& e) {
                EXPECT_FALSE(paired) << row.name;
                EXPECT_EQ(e.code(), 7) << row.name;
                // Code 7 is also what a module waiting for confirmation answers, but with details;
                // this refusal has none.
                EXPECT_TRUE(e.details().isEmpty()) << row.name;
                EXPECT_TRUE(module->commands.empty()) << row.name << ": nothing sent";
            }
        }
        // Confirming the restart after an update needs no pairing.
        module->commands.clear();
        runTask(session->confirmOtaRestart(), *clock);
        EXPECT_EQ(module->commands, (Commands{26}));
        runTask(session->close(), *clock);
        // Runs the timers still waiting after the close, so that nothing is left pending when the
        // objects go away. The limit of 1000 ends the loop even if a timer keeps setting itself
        // again.
        for (int i = 0; i < 1000 && clock->advanceToNextTimer(); ++i) {
        }
    }
}

TEST_F(SessionTest, ABleTransportWhosePairingCannotBeReadCountsAsUnpaired)
{
    // The scripted transport calls itself BLE but offers no pairing value to read, and the session
    // treats this as unpaired.
    rebuild(TransportKind::ble);
    open();
    EXPECT_EQ(failure(session->disconnectWifi()), "Module error (code 7).");
    EXPECT_TRUE(transport->sent().empty());

    rebuild(TransportKind::usbMidi);
    open();
    // The same operation now needs a reply, because over USB it is really sent.
    transport->push(ScriptedReply::ok());
    EXPECT_EQ(failure(session->disconnectWifi()), "no failure") << "USB needs no pairing";
}
