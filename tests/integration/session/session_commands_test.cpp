// A real device session against the simulated module, one command family at a time: the
// session sends what the module accepts, and gets the module's exact answers back.

#include "integration/session/session_mock_fixture.h"

#include <functional>

namespace vesk {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ConfigSnapshot. It makes a failed comparison readable field by field; storageReady and
// savedValid are compared but not printed.
inline void PrintTo(const ConfigSnapshot& c, std::ostream* os)
{
    *os << "{schema " << c.schemaVersion << ", revision " << c.revision << ", saved "
        << c.savedRevision << ", dirty " << c.dirty << ", input " << c.midiInput << ", inputs "
        << c.midiInputs << ", source " << c.clockSource << ", outputs " << c.outputs
        << ", clock out " << c.midiClockOut << ", usb " << c.usbRole << ", ratio " << c.clockRatio
        << ", bpm " << c.internalBpm << ", snap " << c.linkSnap << ", buffer " << c.bleBufferMs
        << "}";
}
} // namespace vesk

namespace vesk::test {
namespace {

// The state of a module nobody has written to, and the base from which other tests build their
// expectations. Equal revisions and a false dirty flag mean that there is nothing to save.
ConfigSnapshot factoryConfig()
{
    ConfigSnapshot c;
    c.schemaVersion = 11;
    c.revision = 0;
    c.savedRevision = 0;
    c.storageReady = true;
    c.savedValid = true;
    c.dirty = false;
    // The first field is an input's index and the second a set of bits: TRS is index 2, hence 1 <<
    // 2 = 4.
    c.midiInput = 2;
    c.midiInputs = 4;
    c.clockSource = 2;
    c.outputs = 12;
    c.midiClockOut = true;
    c.usbRole = 1;
    c.clockRatio = 1;
    c.internalBpm = 120;
    c.linkSnap = true;
    c.bleBufferMs = 0;
    return c;
}

// The USB record expected while the module is in the device role. The port fields stay at their
// defaults, since the port count is read in the host role.
UsbStatus deviceRoleUsb()
{
    UsbStatus u;
    u.role = 1;
    u.enabled = true;
    u.mounted = true;
    u.vbus = false;
    u.vid = 0x303A;
    u.pid = 0x4009;
    u.product = QStringLiteral("QV Vesk USB Control");
    u.policy = 1;
    return u;
}

// The first device information both opens the session and gives it its identifier. Passing a
// callback must change neither the answer nor the commands sent.
TEST_F(SessionMockTest, OpeningIsConfirmedByTheFirstDeviceInformation)
{
    for (const bool withCallback : {false, true}) {
        SCOPED_TRACE(withCallback ? "waiting for confirmation" : "not waiting");
        connect();
        std::vector<bool> waiting;
        // Stays empty in the first pass, which covers opening without a callback.
        std::function<void(bool)> callback;
        if (withCallback) {
            callback = [&waiting](bool w) { waiting.push_back(w); };
        }
        const DeviceInfo info = run(session->confirmDeviceSession(callback));
        EXPECT_EQ(info, (DeviceInfo{QStringLiteral("QV Vesk Mock"), QStringLiteral("mock"),
                                    QStringLiteral("0.1.1"), 1}));
        EXPECT_TRUE(waiting.empty()) << "the simulated module never asks to be confirmed";
        // Opening costs exactly one command; the device information is not read a second time to
        // confirm it.
        EXPECT_EQ(sent(), (Commands{1}));
        EXPECT_EQ(session->sessionId(), 1);
        // 0.1.1 predates the schema ceiling and both firmware gates of the records.
        EXPECT_FALSE(session->schemaCeilingSupported());
        EXPECT_FALSE(info.supportsPolyAftertouchVoices());
        EXPECT_FALSE(info.supportsCvClock());
        EXPECT_EQ(run(session->readInfo()), info);
    }
}

// connect() makes a new session but keeps the device. The unchanged identifier 1 shows that the
// module did not restart, as a restart would raise it to 2.
TEST_F(SessionMockTest, TheModuleOutlivesTheConnection)
{
    open();
    const ConfigSnapshot written = run(session->writeInternalBpm(90, 0));
    connect();
    open();
    EXPECT_EQ(run(session->readConfig()), written) << "a reconnect keeps the module's state";
    EXPECT_EQ(session->sessionId(), 1);
}

TEST_F(SessionMockTest, CapabilitiesAreTheModulesFixedSet)
{
    open();
    EXPECT_EQ(run(session->readCapabilities()),
              (DeviceCapabilities{true, true, false, false, 0, 0, 8, -5000, 5000, 256}));
    // The 1 comes from open(), whose commands are still in the record because sent() was not
    // called in between.
    EXPECT_EQ(sent(), (Commands{1, 2}));
}

TEST_F(SessionMockTest, AFreshModuleHoldsTheFactoryConfiguration)
{
    open();
    EXPECT_EQ(run(session->readConfig()), factoryConfig());
}

// Each row changes one setting group of the state the rows before it left, and saves it.
TEST_F(SessionMockTest, EverySettingIsWrittenSavedAndReadBack)
{
    using Write = std::function<QCoro::Task<ConfigSnapshot>(int64_t revision)>;
    // write sends the change at the given revision, and change applies the same edit to the
    // expected snapshot. A row names the fields it touches; the loop handles revision and dirty.
    struct Case {
        const char* name;
        Write write;
        std::function<void(ConfigSnapshot&)> change;
    };
    // The table is built before open(), so its rows fetch the session when they are called and not
    // while the table is being filled.
    auto s = [this] { return session; };
    const std::vector<Case> cases = {
        {"fastest tempo", [&](int64_t r) { return s()->writeInternalBpm(300, r); },
         [](ConfigSnapshot& c) { c.internalBpm = 300; }},
        {"slowest tempo", [&](int64_t r) { return s()->writeInternalBpm(20, r); },
         [](ConfigSnapshot& c) { c.internalBpm = 20; }},
        {"snap off", [&](int64_t r) { return s()->writeLinkSnap(false, r); },
         [](ConfigSnapshot& c) { c.linkSnap = false; }},
        {"divide by 8", [&](int64_t r) { return s()->writeClockRatio(-8, r); },
         [](ConfigSnapshot& c) { c.clockRatio = -8; }},
        {"divide by 2", [&](int64_t r) { return s()->writeClockRatio(-2, r); },
         [](ConfigSnapshot& c) { c.clockRatio = -2; }},
        {"multiply by 8", [&](int64_t r) { return s()->writeClockRatio(8, r); },
         [](ConfigSnapshot& c) { c.clockRatio = 8; }},
        {"usb automatic", [&](int64_t r) { return s()->writeUsbRole(3, r); },
         [](ConfigSnapshot& c) { c.usbRole = 3; }},
        {"usb host", [&](int64_t r) { return s()->writeUsbRole(2, r); },
         [](ConfigSnapshot& c) { c.usbRole = 2; }},
        {"all inputs, internal clock, all outputs",
         [&](int64_t r) { return s()->writeMidiRouting(7, 5, 15, false, r); },
         [](ConfigSnapshot& c) {
             // midiInput is not written by itself: it follows the clock source, with 2 as its
             // highest value. Source 5 gives 2 here, and source 1 in the next row gives 1.
             c.midiInputs = 7;
             c.clockSource = 5;
             c.outputs = 15;
             c.midiClockOut = false;
             c.midiInput = 2; // a source above TRS reads as the TRS input
         }},
        {"usb clock, BLE MIDI out only",
         [&](int64_t r) { return s()->writeMidiRouting(2, 1, 1, true, r); },
         [](ConfigSnapshot& c) {
             c.midiInputs = 2;
             c.clockSource = 1;
             c.outputs = 1;
             c.midiClockOut = true;
             c.midiInput = 1;
         }},
        {"Ableton Link clock, nothing out",
         [&](int64_t r) { return s()->writeMidiRouting(0, 4, 0, false, r); },
         [](ConfigSnapshot& c) {
             // Even with no input enabled midiInput is 2, because it comes from clock source 4 and
             // not from the input bits.
             c.midiInputs = 0;
             c.clockSource = 4;
             c.outputs = 0;
             c.midiClockOut = false;
             c.midiInput = 2;
         }},
        {"single BLE input",
         [&](int64_t r) {
             // Key 3 is the single-input form of the routing, sent through the raw request path.
             // Index 0 becomes the input bits 1 << 0 = 1 and also sets the clock source to 0; the
             // outputs stay as the row before left them.
             return configRequest(4, r, {{3, I(0)}});
         },
         [](ConfigSnapshot& c) {
             c.midiInputs = 1;
             c.clockSource = 0;
             c.midiInput = 0;
         }},
        {"longest BLE buffer", [&](int64_t r) { return s()->writeBleBufferMs(250, r); },
         [](ConfigSnapshot& c) { c.bleBufferMs = 250; }},
    };

    open();
    // One snapshot is carried through the whole table, so a write that disturbs a setting from an
    // earlier row fails the comparison.
    ConfigSnapshot expected = run(session->readConfig());
    // Drops the commands of the opening and the first read, so the first row is compared with its
    // own three.
    sent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(expected);
        // A write that changes something raises the revision by exactly one and must name the
        // revision before it: the first row writes at 0 and expects 1.
        expected.revision += 1;
        expected.dirty = true;
        const ConfigSnapshot written = run(c.write(expected.revision - 1));
        EXPECT_EQ(written, expected);

        // Saving leaves the revision alone; it clears dirty and brings savedRevision up to the
        // current one.
        expected.dirty = false;
        expected.savedRevision = expected.revision;
        EXPECT_EQ(run(session->saveConfig(written.revision)), expected);
        EXPECT_EQ(run(session->readConfig()), expected);
        // Write, save and read, one command each. Reading the record also empties it for the next
        // row.
        EXPECT_EQ(sent(), (Commands{4, 5, 3}));
    }
}

// Each request here names revision 0, which works because none of them moves it. A write that
// raised the revision without a change would make the next one stale.
TEST_F(SessionMockTest, WritingTheCurrentValueKeepsTheRevision)
{
    open();
    const ConfigSnapshot factory = factoryConfig();
    EXPECT_EQ(run(session->writeInternalBpm(120, 0)), factory);
    EXPECT_EQ(run(session->writeMidiRouting(4, 2, 12, true, 0)), factory);
    EXPECT_EQ(run(configRequest(4, 0, {{3, I(2)}})), factory) << "TRS alone, as it is";
    EXPECT_EQ(run(session->saveConfig(0)), factory) << "nothing to save";
}

// The revision guards against overwriting a change the caller has not seen. One write moves the
// module to 1, so the write, the save and the restart at 0 must all be refused.
TEST_F(SessionMockTest, AStaleRevisionIsRefusedWithTheCurrentConfiguration)
{
    open();
    const ConfigSnapshot current = run(session->writeInternalBpm(130, 0));
    ASSERT_EQ(current.revision, 1);
    const std::vector<std::pair<const char*, std::function<QCoro::Task<ConfigSnapshot>()>>> stale =
        {
            {"write", [&] { return session->writeLinkSnap(false, 0); }},
            {"save", [&] { return session->saveConfig(0); }},
            {"restart", [&] { return session->restartModule(0); }},
        };
    for (const auto& [name, request] : stale) {
        SCOPED_TRACE(name);
        const auto refused = refusal(request());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code(), 3);
        // The refusal brings the current configuration with it, so a caller can go on from there
        // without another read.
        EXPECT_EQ(decodeConfigSnapshot(refused->details()), current);
        EXPECT_EQ(run(session->readConfig()), current);
    }
}

// Shapes the session never sends on its own, sent through its request path: the module
// refuses them with status 1 and its configuration map, and changes nothing.
TEST_F(SessionMockTest, TheModuleRefusesShapesItDoesNotKnow)
{
    // extra holds the payload keys added to the revision, so a row can combine keys that the
    // session's own methods keep apart.
    struct Case {
        const char* name;
        int64_t command;
        PayloadMap extra;
    };
    // Each payload goes out with the current revision. The refusal is therefore about its shape,
    // code 1, and not about a stale revision, code 3.
    const std::vector<Case> cases = {
        {"schema ceiling on a write", 4, {{12, I(150)}, {13, I(11)}}},
        {"schema ceiling on a save", 5, {{13, I(11)}}},
        {"schema ceiling on a restart", 8, {{13, I(11)}}},
        {"two setting groups", 4, {{12, I(150)}, {11, B(false)}}},
        {"routing without clock out", 4, {{5, I(1)}, {6, I(1)}, {7, I(1)}}},
        {"single input beyond TRS", 4, {{3, I(3)}}},
        {"tempo as text", 4, {{12, PayloadValue::text(QStringLiteral("120"))}}},
        {"no setting", 4, {}},
    };
    open();
    const ConfigSnapshot before = run(session->writeInternalBpm(125, 0));
    // The change is saved because a restart with unsaved changes is refused with code 3, which
    // would hide the code 1 expected for the restart row.
    ASSERT_TRUE(run(session->saveConfig(before.revision)).savedRevision == 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = refusal(configRequest(c.command, 1, c.extra));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code(), 1);
        EXPECT_EQ(refused->details().size(), 16u) << "the configuration map comes along";
        // Reading after each refusal shows that no part was applied: the row with two setting
        // groups, for instance, must not leave 150 BPM behind.
        const ConfigSnapshot now = run(session->readConfig());
        EXPECT_EQ(now.revision, 1);
        EXPECT_EQ(now.internalBpm, 125);
        EXPECT_EQ(session->sessionId(), 1) << "the module did not restart";
    }
}

// Follows one module through an unsaved change, a save and a restart, then through the session's
// recovery. The steps build on each other, so their order matters.
TEST_F(SessionMockTest, RestartNeedsSavedChangesAndRenewsTheSession)
{
    open();
    const ConfigSnapshot unsaved = run(session->writeUsbRole(2, 0));
    ASSERT_TRUE(unsaved.dirty);
    // The revision is the current one, so it is the dirty flag that causes this refusal, although
    // the code is the same as for a stale revision.
    const auto refused = refusal(session->restartModule(unsaved.revision));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), 3) << "unsaved changes";
    EXPECT_EQ(run(session->readConfig()), unsaved);

    const ConfigSnapshot saved = run(session->saveConfig(unsaved.revision));
    EXPECT_EQ(run(session->restartModule(saved.revision)), saved)
        << "the answer is the configuration from before the restart";
    sent();

    // The module has a new session identifier now; the session learns it from the refusal.
    const auto renewed = refusal(session->writeInternalBpm(140, 0));
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->code(), 8);
    // Code 8 makes the session forget its identifier. It does not repeat the write by itself, as
    // the single command 4 shows; the caller has to send it again.
    EXPECT_FALSE(session->sessionId());
    EXPECT_EQ(sent(), (Commands{4}));

    // A restart returns to the factory values plus what was saved, here the USB role. The revision
    // is 1 and not 2, so the refused tempo write left no trace.
    ConfigSnapshot expected = factoryConfig();
    expected.usbRole = 2;
    expected.internalBpm = 140;
    expected.revision = 1;
    expected.dirty = true;
    EXPECT_EQ(run(session->writeInternalBpm(140, 0)), expected)
        << "revisions start again at 0 and the saved role is in force";
    EXPECT_EQ(sent(), (Commands{1, 4})) << "the device information is read again first";
    EXPECT_EQ(session->sessionId(), 2);

    // In the host role the record describes the attached device, and portCount is filled in as
    // well.
    UsbStatus host;
    host.role = 2;
    host.enabled = true;
    host.mounted = true;
    host.vbus = true;
    host.vid = 0x1235;
    host.pid = 0x0113;
    host.port = 1;
    host.cable = 1;
    host.product = QStringLiteral("Demo Keys 25");
    host.policy = 2;
    host.portCount = 2;
    EXPECT_EQ(run(session->readUsbStatus()), host);
    EXPECT_EQ(run(session->readUsbStatus()), host);
    // The first read in the host role is followed by command 29 for the port count; the second
    // read reuses that answer.
    EXPECT_EQ(sent(), (Commands{7, 29, 7})) << "the port count is asked once per device";
    const auto combined = run(session->readStatus());
    ASSERT_TRUE(combined);
    // The combined record must carry the port count too, again without another 29.
    EXPECT_EQ(combined->usb, host);
    EXPECT_EQ(sent(), (Commands{28}));
}

// The status records agree with each other and with the module's state.
TEST_F(SessionMockTest, StatusReadsFollowTheModule)
{
    // arrange changes the module, and the other fields are what each status read must then return.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        LinkStatus link;
        BleMidiStatus ble;
    };
    // The rows run on one module and build on each other. Leaving Wi-Fi, for example, changes the
    // first link field alone, because the clock source set by the row before stays in force.
    const std::vector<Case> cases = {
        {"fresh module", [] {}, {true, false, 0, 0}, BleMidiStatus::idle},
        {"clock from Ableton Link",
         [&] {
             // The revision is read each time because earlier rows may have moved it; a fixed
             // number would tie a row to its place in the table.
             const int64_t revision = run(session->readConfig()).revision;
             run(session->writeMidiRouting(4, 4, 12, true, revision));
         },
         {true, true, 1, 120000},
         BleMidiStatus::idle},
        {"Wi-Fi left",
         [&] { run(session->disconnectWifi()); },
         {false, true, 1, 120000},
         BleMidiStatus::idle},
        {"Wi-Fi joined, clock back on TRS",
         [&] {
             run(session->setWifiCredentials(QStringLiteral("Studio 2.4G"),
                                             QStringLiteral("secret")));
             const int64_t revision = run(session->readConfig()).revision;
             run(session->writeMidiRouting(4, 2, 12, true, revision));
         },
         {true, false, 0, 0},
         BleMidiStatus::idle},
        {"BLE MIDI keyboard connected",
         [&] {
             // Each step needs the one before: the central role, then a scan, then the state from
             // which the scan list is read, then an entry of that list to connect to.
             run(session->setBleMidiRole(BleMidiRole::central));
             run(session->startBleMidiScan());
             const auto state = run(session->readBleMidiState());
             ASSERT_TRUE(state);
             const auto entries = run(session->readBleMidiScanList(*state));
             // A failed ASSERT returns from this lambda alone, so entries[0] is not touched on an
             // empty list, while the row's status checks still run.
             ASSERT_EQ(entries.size(), 1u);
             run(session->connectBleMidi(entries[0]));
         },
         {true, false, 0, 0},
         BleMidiStatus::connected},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Forgets what arrange sent, so the list below holds the four status reads and nothing
        // else.
        sent();
        EXPECT_EQ(run(session->readLinkStatus()), c.link);
        EXPECT_EQ(run(session->readBleMidiStatus()), c.ble);
        EXPECT_EQ(run(session->readUsbStatus()), deviceRoleUsb());
        // The combined record must equal the three separate reads taken just before it.
        EXPECT_EQ(run(session->readStatus()), (StatusSnapshot{c.ble, c.link, deviceRoleUsb()}));
        EXPECT_EQ(sent(), (Commands{9, 23, 7, 28})) << "no port count outside the host role";
    }
}

// A command the module does not know gives an empty result, and the session remembers this so as
// not to ask again.
TEST_F(SessionMockTest, TheFirmwareUpdateStatusIsAskedOnce)
{
    open();
    sent();
    EXPECT_EQ(run(session->readOtaStatus()), std::nullopt);
    // Answered from memory: the record below shows one command 26 for two reads.
    EXPECT_EQ(run(session->readOtaStatus()), std::nullopt);
    EXPECT_EQ(sent(), (Commands{26})) << "the module has no firmware update";
    EXPECT_TRUE(session->unsupportedCommands().contains(26));

    // What is unsupported is remembered per connection, so a new one has to ask again.
    connect();
    open();
    EXPECT_EQ(run(session->readOtaStatus()), std::nullopt);
    EXPECT_EQ(sent(), (Commands{1, 26})) << "asked again on the next connection";
}

// Samples the simulated activity on both sides of each change, so a boundary that moves by a
// millisecond fails.
TEST_F(SessionMockTest, ActivityFollowsTheModulesPattern)
{
    struct Case {
        int64_t atMs; // since the start of the module's cycle
        int64_t midi;
    };
    // The pattern repeats every 1800 ms: 1 up to 450, 0 up to 900, 36 up to 1350, then 0 again. At
    // 2700 ms the module is 900 ms into its second cycle and gives 36.
    const std::vector<Case> cases = {{0, 1},    {449, 1},   {450, 0},  {899, 0},
                                     {900, 36}, {1350, 0},  {1799, 0}, {1800, 1},
                                     {2250, 0}, {2700, 36}, {3599, 0}, {3600, 1}};
    open();
    sent();
    int64_t nowMs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atMs);
        // Advances by the difference from the row before, so the times in the table must not go
        // down.
        clock->advance(c.atMs - nowMs);
        nowMs = c.atMs;
        EXPECT_EQ(run(session->readActivity()), (ActivityRecord{0, c.midi}));
    }
    // One command 17 per row: no read falls back to another command or sends a second one.
    EXPECT_EQ(sent(), Commands(cases.size(), 17)) << "the module knows the newer command";
    EXPECT_TRUE(session->cvActivitySupported);
}

} // namespace
} // namespace vesk::test
