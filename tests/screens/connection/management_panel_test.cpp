// The management panel's decisions as tables, and the panel over the connection view model on
// the simulated module: writes, refused writes, section switches and the reset on disconnect.

#include "connection/view_models/connection_fixture.h"
#include "core/models/reply_maps.h"
#include "platform/motion/reduced_motion.h"
#include "screens/connection/ble_midi_settings_model.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/device_section_model.h"
#include "screens/connection/management_panel_model.h"
#include "screens/connection/midi_section_model.h"
#include "support/qml_fixture.h"

#include <QPointer>

#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The defaulted arguments describe a module with a valid saved configuration, ready storage and
// USB role 1, so config(11, false) is the plain saved case. Fields not named here keep the
// defaults of ConfigSnapshot.
ConfigSnapshot config(int64_t schema, bool dirty, bool savedValid = true, bool storageReady = true,
                      int64_t usbRole = 1)
{
    ConfigSnapshot c;
    c.schemaVersion = schema;
    c.dirty = dirty;
    c.savedValid = savedValid;
    c.storageReady = storageReady;
    c.usbRole = usbRole;
    return c;
}

// The default policy of 1 equals the default usbRole of config(), so usb(1) leaves no restart
// pending. The rows that expect a restart pass policy 3 against a configured role of 1.
UsbStatus usb(int64_t role, int64_t policy = 1)
{
    UsbStatus s;
    s.role = role;
    s.policy = policy;
    return s;
}

// The rows fix the order of the checks. The first one is dirty, has no valid save and has a role
// waiting for a restart all at once, yet must report the storage. Among the dirty rows, only
// schema 6 without a USB status drops the "Applied" part.
TEST(ConfigStateText, FirstMatchingRowWins)
{
    struct Case {
        const char* name;
        ConfigSnapshot config;
        std::optional<UsbStatus> usb;
        const char* text;
    } cases[] = {
        {"storage not ready beats everything", config(11, true, false, false, 1), usb(1, 3),
         "Device storage not ready"},
        {"restart pending, dirty", config(11, true, true, true, 1), usb(1, 3),
         "Unsaved · USB restart required"},
        {"restart pending, saved", config(11, false, true, true, 1), usb(1, 3),
         "Saved · USB restart required"},
        {"schema 4 has no role to be pending", config(4, false, true, true, 1), usb(1, 3),
         "Saved to device"},
        {"saved", config(11, false), usb(1), "Saved to device"},
        {"defaults", config(11, false, false), std::nullopt, "Defaults not yet saved"},
        {"dirty, schema 4, no status", config(4, true), std::nullopt, "Applied · Unsaved changes"},
        {"dirty, schema 6, no status", config(6, true), std::nullopt, "Unsaved changes"},
        {"dirty with a status", config(11, true), usb(1), "Applied · Unsaved changes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(configStateText(c.config, c.usb), QString::fromUtf8(c.text));
    }
}

// The arguments are the anchor's offset, whether the section changed, the remembered offset and
// the largest offset the content allows. The anchor comes first, then the memory, which counts
// only after a change of section, and otherwise the top.
TEST(SettingsScrollOffset, AnchorThenMemoryClamped)
{
    EXPECT_EQ(settingsScrollOffset(120, true, 40, 500), 120);
    // The anchor is clamped as well: 900 in an extent of 500 stops at 500, so a block near the end
    // of the content cannot reach the top of the view.
    EXPECT_EQ(settingsScrollOffset(900, false, std::nullopt, 500), 500);
    EXPECT_EQ(settingsScrollOffset(std::nullopt, true, 40, 500), 40);
    EXPECT_EQ(settingsScrollOffset(std::nullopt, true, std::nullopt, 500), 0);
    EXPECT_EQ(settingsScrollOffset(std::nullopt, false, 40, 500), 0); // same section: the top
    // An offset remembered while the content was longer is cut to what is left: 300 becomes 100.
    EXPECT_EQ(settingsScrollOffset(std::nullopt, true, 300, 100), 100);
    EXPECT_EQ(settingsScrollOffset(std::nullopt, true, 300, -20), 0); // content shorter than view
}

// Byte counts stay at their defaults, since the firmware checks below vary only the phase and the
// error code.
OtaStatus ota(OtaPhase phase, int64_t error = 0)
{
    OtaStatus status;
    status.phase = phase;
    status.error = error;
    return status;
}

TEST(DeviceSection, UsbLineRolesWifiAndFirmware)
{
    UsbStatus keys = usb(2);
    keys.mounted = true;
    keys.product = QStringLiteral("Keys");
    keys.vid = 0x0A1B;
    keys.pid = 0x00C2;
    keys.port = 1;
    // The ids are printed as four lower-case hex digits with leading zeros, so 0x00C2 reads 00c2.
    // The port is stored from zero and shown from one: port 1 reads "MIDI port 2".
    EXPECT_EQ(usbDeviceLine(keys), QStringLiteral("Keys · 0a1b:00c2 · MIDI port 2 / Cable 0"));
    // The product name and ids are still filled in here, so it is the mounted flag alone that
    // removes the line.
    keys.mounted = false;
    EXPECT_EQ(usbDeviceLine(keys), std::nullopt);
    EXPECT_EQ(usbDeviceLine(usb(1)), std::nullopt);

    // The index is the place of the module's role in the entries, or -1 when the role is not on
    // offer. Schema 4 offers nothing, 5 only Device, and 6 and 11 put Auto first. Role 2 is in no
    // list, so even schema 11 gives -1 for it.
    struct RoleCase {
        int64_t schema;
        int64_t role;
        std::vector<ChoiceEntry> entries;
        int index;
    } roles[] = {
        {4, 1, {}, -1},
        {5, 1, {{QStringLiteral("Device"), 1}}, 0},
        {6, 3, {{QStringLiteral("Auto"), 3}, {QStringLiteral("Device"), 1}}, 0},
        {11, 1, {{QStringLiteral("Auto"), 3}, {QStringLiteral("Device"), 1}}, 1},
        {11, 2, {{QStringLiteral("Auto"), 3}, {QStringLiteral("Device"), 1}}, -1},
    };
    for (const RoleCase& c : roles) {
        // Schema and role are folded into one number for the failure message: schema 11 with role
        // 2 reads 112.
        SCOPED_TRACE(c.schema * 10 + c.role);
        EXPECT_EQ(usbRoleEntries(c.schema), c.entries);
        EXPECT_EQ(choiceIndex(usbRoleEntries(c.schema), c.role), c.index);
    }

    LinkStatus online;
    online.wifiOnline = true;
    // The flag in the first argument wins over a link that is already online. Without it, a
    // missing status reads as unknown, which is kept apart from a status that says offline.
    EXPECT_EQ(wifiStatusText(true, online), QStringLiteral("Connecting…"));
    EXPECT_EQ(wifiStatusText(false, std::nullopt), QStringLiteral("Status unknown"));
    EXPECT_EQ(wifiStatusText(false, online), QStringLiteral("Connected"));
    EXPECT_EQ(wifiStatusText(false, LinkStatus{}), QStringLiteral("Not connected"));

    EXPECT_EQ(firmwareStatusLine(ota(OtaPhase::failed, 7)),
              QStringLiteral("Update failed (code 7)."));
    EXPECT_EQ(firmwareStatusLine(ota(OtaPhase::checking)), QStringLiteral("Checking firmware…"));
    // The writing phase gives an empty line here, whereas installProgress words the same phase
    // with a percentage.
    EXPECT_EQ(firmwareStatusLine(ota(OtaPhase::writing)), QString());
    // Rebooting still counts as a running update. A failed one does not, and neither does a
    // missing status.
    EXPECT_TRUE(firmwareUpdateInProgress(ota(OtaPhase::rebooting)));
    EXPECT_FALSE(firmwareUpdateInProgress(ota(OtaPhase::failed)));
    EXPECT_FALSE(firmwareUpdateInProgress(std::nullopt));
}

TEST(MidiSection, PortNamesAndSignalFlow)
{
    // A port name depends on the vendor, the product and the port count together, so the test
    // changes one of them at a time on the same status.
    UsbStatus known = usb(2);
    known.vid = 0x1235;
    known.pid = 0x0123;
    known.portCount = 3;
    EXPECT_EQ(usbPortName(known, 0), QStringLiteral("MIDI"));
    EXPECT_EQ(usbPortName(known, 2), QStringLiteral("DAW"));
    known.portCount = 2; // the same device with another port count: numbered
    EXPECT_EQ(usbPortName(known, 0), QStringLiteral("Port 1"));
    // portCount is still 2 from the step above. This product has its DAW port first and its MIDI
    // port second, so the order of names belongs to the product and not to the vendor.
    known.pid = 0x0113;
    EXPECT_EQ(usbPortName(known, 0), QStringLiteral("DAW"));
    EXPECT_EQ(usbPortName(known, 1), QStringLiteral("MIDI"));
    // Without known ids the name is a number counted from one: index 4 reads "Port 5".
    EXPECT_EQ(usbPortName(usb(2), 4), QStringLiteral("Port 5"));

    // Both masks use the same bits for the same links: 1 is BLE, 2 is USB and 4 is TRS. Inputs of
    // 7 therefore mean all three. Outputs also have bit 8, which the flow does not list:
    // routing(0, 8) reads "None enabled" on both sides.
    const auto routing = [](int64_t inputs, int64_t outputs) {
        ConfigSnapshot c;
        c.midiInputs = inputs;
        c.outputs = outputs;
        return c;
    };
    // The USB note is expected in every row, even where USB input is off. In the host and
    // negotiating rows it is joined to a sentence about the role in one string. The BLE note
    // appears only in the row that has BLE on both sides.
    const QString usbNote = QStringLiteral("USB input is not returned to USB.");
    struct Case {
        const char* name;
        ConfigSnapshot config;
        std::optional<UsbStatus> usb;
        MidiSignalFlow flow;
    } cases[] = {
        {"all in, device role",
         routing(7, 15),
         usb(1),
         {QStringLiteral("USB / TRS / BLE"),
          QStringLiteral("USB / TRS / BLE"),
          {usbNote, QStringLiteral("BLE input is not returned to BLE.")}}},
        {"host role lists no USB output",
         routing(2, 6),
         usb(2),
         {QStringLiteral("USB"),
          QStringLiteral("TRS"),
          {QStringLiteral("USB Host receives only. USB input is not returned to USB.")}}},
        {"no status",
         routing(4, 2),
         std::nullopt,
         {QStringLiteral("TRS"), QStringLiteral("USB (status unknown)"), {usbNote}}},
        {"negotiating, nothing on",
         routing(0, 8),
         usb(0),
         {QStringLiteral("None enabled"),
          QStringLiteral("None enabled"),
          {QStringLiteral("USB role is negotiating. USB input is not returned to USB.")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(midiSignalFlow(c.config, c.usb), c.flow);
    }
    // The text gives the reason why USB output is unavailable. Role 1 can send, so it has no
    // reason, and nullopt stands for that.
    EXPECT_EQ(usbOutputBlockedText(usb(2)), QStringLiteral("Host currently receives only."));
    EXPECT_EQ(usbOutputBlockedText(usb(0)),
              QStringLiteral("Available when USB is in Device role."));
    EXPECT_EQ(usbOutputBlockedText(usb(1)), std::nullopt);
}

TEST(BleMidiSettings, StatusLinesActionsAndLatency)
{
    // The defaults describe a module that has not scanned, has no results and knows no device
    // name, so a row names only what sets it apart.
    const auto state = [](BleMidiPhase phase, bool reconnect = false, int64_t scanId = 0,
                          int64_t count = 0, const char* name = "") {
        BleMidiState s;
        s.phase = phase;
        s.reconnect = reconnect;
        s.scanId = scanId;
        s.count = count;
        s.name = QString::fromUtf8(name);
        return s;
    };
    // The key names the button that goes with the phase: "disconnect" while there is a scan, a
    // link or a retry to end, "setup" otherwise, closing included. Idle needs the scan fields too:
    // scan id 3 with a count of 0 reads "No devices found", while a count of 2, or no scan id at
    // all, reads "Not connected".
    struct Case {
        BleMidiState state;
        const char* line;
        const char* key;
    } cases[] = {
        {state(BleMidiPhase::scanning), "Scanning…", "ble-midi-disconnect"},
        {state(BleMidiPhase::scanning, true), "Reconnecting…", "ble-midi-disconnect"},
        {state(BleMidiPhase::connecting), "Connecting…", "ble-midi-disconnect"},
        {state(BleMidiPhase::ready, false, 0, 0, "Keys"), "Keys", "ble-midi-disconnect"},
        {state(BleMidiPhase::ready), "MIDI device", "ble-midi-disconnect"},
        {state(BleMidiPhase::waiting), "Reconnecting…", "ble-midi-disconnect"},
        {state(BleMidiPhase::closing), "Disconnecting…", "ble-midi-setup"},
        {state(BleMidiPhase::failed), "Connection failed", "ble-midi-setup"},
        {state(BleMidiPhase::idle, false, 3, 0), "No devices found", "ble-midi-setup"},
        {state(BleMidiPhase::idle, false, 3, 2), "Not connected", "ble-midi-setup"},
        {state(BleMidiPhase::idle), "Not connected", "ble-midi-setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(bleMidiStatusLine(c.state), QString::fromUtf8(c.line));
        EXPECT_EQ(bleMidiAction(c.state.phase).key, QString::fromUtf8(c.key));
    }
    EXPECT_EQ(bleMidiAction(BleMidiPhase::scanning).tooltip,
              QStringLiteral("Cancel BLE MIDI scan"));
    EXPECT_EQ(bleMidiAction(BleMidiPhase::ready).tooltip, QStringLiteral("Disconnect BLE MIDI"));
    EXPECT_FALSE(bleMidiAction(BleMidiPhase::idle).red);

    BleMidiScanEntry entry;
    entry.suffix = 42;
    entry.rssi = -61;
    // The suffix is printed as four upper-case hex digits, so 42 becomes 002A.
    EXPECT_EQ(bleMidiResultDetail(entry), QStringLiteral("002A · -61 dBm"));

    // Two latencies are offered as standard, and neither 0 nor 75 adds to them. A value outside
    // the list, such as 30, is appended as a third entry, so that choiceIndex can still find what
    // the module has set.
    EXPECT_EQ(bleLatencyEntries(0).size(), 2U);
    EXPECT_EQ(bleLatencyEntries(75).size(), 2U);
    const std::vector<ChoiceEntry> odd = bleLatencyEntries(30);
    ASSERT_EQ(odd.size(), 3U);
    EXPECT_EQ(odd[2], (ChoiceEntry{QStringLiteral("30 ms"), 30}));
    EXPECT_EQ(choiceIndex(odd, 30), 2);
}

// BLE MIDI operations whose module state the test sets; operations can be held on a gate.
class FakeBleMidi final : public BleMidiOperations {
public:
    // Reading does not go through hold(), so status polls carry on while an operation is held. The
    // counter lets a test prove that a poll took place.
    QCoro::Task<std::optional<BleMidiState>> readBleMidiState() override
    {
        ++stateReads;
        co_return state;
    }
    QCoro::Task<std::vector<BleMidiScanEntry>> readBleMidiScanList(BleMidiState) override
    {
        std::vector<BleMidiScanEntry> read = results; // a copy: co_return would move the member
        co_return read;
    }
    // The operations share one order: hold() records the call, waits if there is a gate, and only
    // then does the state change. A held operation is therefore already in calls while the polled
    // state still shows the old phase.
    QCoro::Task<void> startBleMidiScan() override
    {
        co_await hold(QStringLiteral("scan"));
        state.phase = BleMidiPhase::scanning;
        // This is the scan id that entry() puts on its results. The count is taken from results at
        // this moment, so a test has to fill them before it starts the scan.
        state.scanId = 5;
        state.count = int64_t(results.size());
    }
    QCoro::Task<void> stopBleMidiScan() override
    {
        co_await hold(QStringLiteral("cancel"));
        state.phase = BleMidiPhase::idle;
    }
    // The phase stops at closing and goes no further by itself. The test moves it on to idle,
    // which lets it check the panel in between.
    QCoro::Task<void> disconnectBleMidi() override
    {
        co_await hold(QStringLiteral("disconnect"));
        state.phase = BleMidiPhase::closing;
    }
    QCoro::Task<void> connectBleMidi(BleMidiScanEntry entry) override
    {
        // The name becomes part of the recorded call, so a test can tell which result was picked.
        // The entry is a by-value parameter, which the coroutine keeps as its own copy across the
        // wait.
        co_await hold(QStringLiteral("connect ") + entry.name);
        state.phase = BleMidiPhase::connecting;
    }
    QCoro::Task<void> setBleMidiRole(BleMidiRole role) override
    {
        // Any role other than central is recorded as "device".
        co_await hold(role == BleMidiRole::central ? QStringLiteral("host")
                                                   : QStringLiteral("device"));
        state.role = role;
    }

    // Suffixes count up from 0x1A2B, so the entry with index 1 shows 1A2C in its detail text.
    static BleMidiScanEntry entry(int64_t index, const char* name, int64_t rssi)
    {
        BleMidiScanEntry e;
        e.index = index;
        e.name = QString::fromUtf8(name);
        e.rssi = rssi;
        e.scanId = 5;
        e.suffix = 0x1A2B + index;
        return e;
    }

    // Tests write this directly to play the module's part, and the operations write it too. The
    // page learns of a change when it next reads the state.
    BleMidiState state;
    std::vector<BleMidiScanEntry> results;
    // While this is empty, operations run through at once. Once it is set, each operation that
    // starts waits on it until the test completes it.
    std::optional<SharedCompletion<void>> gate;
    // Calls in the order they were started, including one that is still waiting on the gate.
    std::vector<QString> calls;
    int stateReads = 0;

private:
    QCoro::Task<void> hold(QString call)
    {
        calls.push_back(std::move(call));
        if (gate) {
            // The copy keeps the completion alive in the coroutine's own frame. A test may reset
            // the gate while an operation is suspended on it, and waiting on the member itself
            // would then refer to a destroyed object.
            const SharedCompletion<void> waitFor = *gate;
            co_await waitFor;
        }
    }
};

// The page over the view model on the simulated module.
class ManagementPanelTest : public vesk::test::ConnectionTest {
protected:
    // The flag sits on one shared instance, so TearDown has to switch it off again or it would
    // carry over to later tests. The handle checks below accept only exact end positions, which a
    // handle still in motion would not meet.
    void SetUp() override { ReducedMotion::instance()->setReduced(true); }
    void TearDown() override
    {
        // The page was handed a bare pointer to the view model, so it is destroyed here while vm
        // still exists, and before motion is switched back on.
        fixture.reset();
        ReducedMotion::instance()->setReduced(false);
    }
    // This loads the page without connecting, and the tests connect afterwards. The size decides
    // what can be tested: 700 by 500 makes the Device section long enough to scroll, and 1000 by
    // 900 gives the BLE MIDI rows room to be clicked.
    void open(QSize size = QSize(1000, 644))
    {
        fixture = std::make_unique<vesk::test::QmlFixture>(size);
        fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        // The frame takes input once the model view has loaded, which takes frames and real time.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                // Each check draws first, because qWaitFor itself only runs the event loop. This
                // wait is in real time, unlike settle(), which moves the test clock.
                frames();
                return page().startupDone();
            },
            90'000))
            << "the page never finished starting";
    }
    // Usable only once open() has loaded the page, since the root and its state are both
    // dereferenced. The state is looked up again on each call, so nothing outlives the fixture.
    ConnectionPageState& page()
    {
        return *fixture->root()->property("pageState").value<ConnectionPageState*>();
    }
    QQuickItem* item(const QString& name) { return fixture->findInWindow(name); }
    void frames()
    {
        // Drawing and event handling alternate, so a change brought by the events of one round is
        // drawn in the next.
        for (int i = 0; i < 5; ++i) {
            fixture->render();
            QCoreApplication::processEvents();
        }
    }
    // Moves the test clock in steps of 10 ms and handles events after each one, so that a timer or
    // reply set off by one step can be followed up in the next. The default of 200 makes 20 steps,
    // and 25 would be rounded up to 30 ms. Frames come last, so positions read afterwards are
    // current.
    void settle(int64_t ms = 200)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
        frames();
    }
    // Sends a real mouse click to the middle of the item, then lets the module's reply arrive. It
    // insists on a visible item but not on an enabled one, because the test of held operations
    // clicks a disabled button on purpose.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre(target));
        settle();
    }
    // Mouse events take window coordinates, and the scene of a QQuickWindow uses the same ones, so
    // the mapped centre can be used as it is.
    static QPoint centre(QQuickItem* target)
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // Whether the switch's visible handle sits at the track's far end; none when it is not drawn.
    std::optional<bool> handleAtEnd(const QString& name)
    {
        // The parts of a switch are found by suffix: midi-input-1 has midi-input-1-indicator and
        // midi-input-1-handle.
        QQuickItem* track = item(name + QStringLiteral("-indicator"));
        QQuickItem* handle = item(name + QStringLiteral("-handle"));
        // A handle that is nearly without width, or still partly transparent, counts as not drawn,
        // so it cannot pass for either position.
        if (!track || !handle || !handle->isVisible() || handle->width() < 10 ||
            handle->opacity() < 1) {
            return std::nullopt;
        }
        // Both ends are compared exactly. With a track of 50 and a handle of 20, x 0 gives false,
        // 30 gives true and 15 gives nullopt, which matches neither expectation, so a handle left
        // halfway fails the test.
        if (handle->x() == 0) {
            return false;
        }
        return handle->x() + handle->width() == track->width() ? std::optional(true) : std::nullopt;
    }
    qreal scrollY() { return item(QStringLiteral("page-scroll"))->property("contentY").toReal(); }

    // Null until open() runs, so item(), page() and click() all need open() first.
    std::unique_ptr<vesk::test::QmlFixture> fixture;
};

// The steps build on one connection and cannot be reordered: the inputs are switched on while
// writes still succeed, and the latency choice near the end is only there because BLE MIDI input
// was enabled before the fault.
TEST_F(ManagementPanelTest, WritesReachTheModuleAndRefusedOnesLeaveTheSnapshot)
{
    open();
    connectDemo();
    settle();
    EXPECT_EQ(page().selectedSection(), SettingsSection::midi);
    fixture->saveShot(QStringLiteral("panel-midi"));
    // For the inputs, the number in the name is the position of the bit: midi-input-1 stands for
    // mask 2 and midi-input-2 for mask 4.
    QQuickItem* usbIn = item(QStringLiteral("midi-input-1"));
    ASSERT_NE(usbIn, nullptr);
    EXPECT_FALSE(usbIn->property("checked").toBool());
    EXPECT_EQ(handleAtEnd(QStringLiteral("midi-input-1")), false);

    // A click asks the module; its reply turns the switch on.
    click(QStringLiteral("midi-input-1"));
    EXPECT_EQ(vm->snapshot()->config.midiInputs & 2, 2);
    EXPECT_TRUE(item(QStringLiteral("midi-input-1"))->property("checked").toBool());
    EXPECT_EQ(handleAtEnd(QStringLiteral("midi-input-1")), true);
    click(QStringLiteral("midi-input-0")); // BLE MIDI in: the Device section shows the latency
    // 4 was set from the start, and the two clicks added 2 and 1.
    EXPECT_EQ(vm->snapshot()->config.midiInputs, 7);
    // Clock OUT stays as it was through an output write.
    click(QStringLiteral("midi-output-4"));
    // The whole mask is compared, which shows that the clicked output went off and that bit 8
    // survived the write.
    EXPECT_EQ(vm->snapshot()->config.outputs, 8);

    // Refused writes: a click, a handle drag and a list pick all leave the old value shown.
    vesk::test::FaultPlan refused(vesk::test::Fault::moduleStatus, 4, 0, -1);
    refused.status = 3;
    // The fault is not taken back in this test, so the expectations below are all of values left
    // as they were.
    fault->inject(refused);
    click(QStringLiteral("midi-input-2"));
    EXPECT_FALSE(vm->messageText().isEmpty());
    EXPECT_EQ(vm->snapshot()->config.midiInputs & 4, 4);
    EXPECT_TRUE(item(QStringLiteral("midi-input-2"))->property("checked").toBool());

    QQuickItem* trs = item(QStringLiteral("midi-input-2"));
    // The switch is on, so 10 px from its right end lies on the handle. Eight moves, from 2 to 30
    // px to the left, make the gesture a drag instead of a click.
    const QPoint from = trs->mapToScene(QPointF(trs->width() - 10, trs->height() / 2)).toPoint();
    QTest::mousePress(&fixture->window(), Qt::LeftButton, {}, from);
    for (int dx = 2; dx <= 30; dx += 4) {
        QTest::mouseMove(&fixture->window(), from - QPoint(dx, 0));
    }
    QTest::mouseRelease(&fixture->window(), Qt::LeftButton, {}, from - QPoint(30, 0));
    settle();
    EXPECT_EQ(vm->snapshot()->config.midiInputs & 4, 4);
    EXPECT_TRUE(item(QStringLiteral("midi-input-2"))->property("checked").toBool());
    // A drag moves the handle by itself, so "checked" alone would not reveal one that stayed where
    // it was released.
    EXPECT_EQ(handleAtEnd(QStringLiteral("midi-input-2")), true);
    EXPECT_EQ(handleAtEnd(QStringLiteral("midi-output-2")), false);

    // BLE MIDI is an input: the Device section shows the latency choice.
    page().showSettingsSection(SettingsSection::device);
    settle();
    QQuickItem* latency = item(QStringLiteral("ble-midi-latency"));
    ASSERT_NE(latency, nullptr);
    ASSERT_TRUE(latency->isVisible());
    // The starting latency is not assumed. Whatever is shown before the refused pick has to be
    // shown after it.
    const int before = latency->property("currentIndex").toInt();
    const QString shown = latency->property("displayText").toString();
    click(QStringLiteral("ble-midi-latency"));
    auto* popup = latency->property("popup").value<QObject*>();
    ASSERT_TRUE(popup && popup->property("visible").toBool());
    fixture->saveShot(QStringLiteral("panel-device-dropdown"));
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    QQuickItem* other = nullptr;
    // itemAtIndex is called by name because the list view's C++ class is not public Qt API. It
    // gives null for a row that has not been created, hence the check after it. The row asked for
    // is always another than the current one: 1 if that is 0, otherwise 0.
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, other),
                              Q_ARG(int, before == 0 ? 1 : 0));
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre(other));
    settle();
    // A combo box moves its own index when a row is clicked, so the index and the text both have
    // to return to the module's value once the write is refused.
    EXPECT_EQ(latency->property("currentIndex").toInt(), before);
    EXPECT_EQ(latency->property("displayText").toString(), shown);
}

TEST_F(ManagementPanelTest, SectionsKeepTheirScrollAndResetOnDisconnect)
{
    // The small window makes the Device content taller than the view, without which every offset
    // would be clamped to 0.
    open(QSize(700, 500));
    connectDemo();
    settle();
    QQuickItem* scroll = item(QStringLiteral("page-scroll"));
    ASSERT_NE(scroll, nullptr);
    click(QStringLiteral("settings-device"));
    EXPECT_EQ(page().selectedSection(), SettingsSection::device);
    fixture->saveShot(QStringLiteral("panel-device-narrow"));
    const qreal extent = scroll->property("contentHeight").toReal() - scroll->height();
    // There has to be room for the offsets of 90 and 60 set below, or clamping would change them.
    ASSERT_GT(extent, 100);
    scroll->setProperty("contentY", 90);

    click(QStringLiteral("settings-midi"));
    // This section has not been scrolled yet, so nothing is remembered for it and it opens at the
    // top.
    EXPECT_EQ(scrollY(), 0);
    click(QStringLiteral("settings-device"));
    EXPECT_EQ(scrollY(), 90); // remembered
    click(QStringLiteral("settings-device"));
    EXPECT_EQ(scrollY(), 0); // the selected button again: the top

    // An anchor brings its block to the top.
    page().showSettingsSection(SettingsSection::device, SettingsAnchor::firmware);
    settle();
    QQuickItem* firmware = item(QStringLiteral("firmware"));
    auto* content = scroll->property("contentItem").value<QQuickItem*>();
    // Read again after settling, so that the limit is the one in force for this scroll.
    const qreal extentNow = scroll->property("contentHeight").toReal() - scroll->height();
    // The target is the block's offset inside the content, unless the content ends first: a block
    // at 700 with an extent of 550 leaves the view at 550.
    EXPECT_NEAR(scrollY(), std::min(firmware->mapToItem(content, QPointF()).y(), extentNow), 0.5)
        << "extent " << extentNow;

    // A CV output goes to the CV panel and selects it there.
    page().showSettingsSection(SettingsSection::cv, std::nullopt, 3);
    // One call leaves three marks: the requested output, a count of one and the selection. The
    // request and the selection must both be gone after the disconnect.
    EXPECT_EQ(page().focusCvOutput(), 3);
    EXPECT_EQ(page().cvFocusCount(), 1);
    EXPECT_EQ(page().selectedCvOutput(), 3);
    // Going back to Device and scrolling gives the disconnect something to clear. From the MIDI
    // section at the top, the checks on section and offset would pass without any reset.
    page().showSettingsSection(SettingsSection::device);
    settle();
    scroll->setProperty("contentY", 60);

    run(vm->disconnect());
    settle();
    EXPECT_EQ(page().selectedSection(), SettingsSection::midi);
    EXPECT_TRUE(page().sectionOffsets().isEmpty());
    EXPECT_EQ(page().pendingAnchor(), std::nullopt);
    EXPECT_EQ(page().focusCvOutput(), std::nullopt);
    EXPECT_EQ(page().selectedCvOutput(), std::nullopt);
    connectDemo();
    settle();
    // A new connection starts on MIDI at the top, and the 60 set before the disconnect does not
    // come back.
    EXPECT_TRUE(item(QStringLiteral("midiInputs"))->isVisible());
    EXPECT_EQ(scrollY(), 0);
}

TEST_F(ManagementPanelTest, StateLineStaysAboveTheSnackBar)
{
    open();
    connectDemo();
    settle();
    QQuickItem* snack = item(QStringLiteral("statusSnackBar"));
    QQuickItem* line = item(QStringLiteral("save-bar"));
    ASSERT_TRUE(snack && line);
    ASSERT_TRUE(snack->isVisible()); // "Module connected as USB Device."
    // Measured by a lambda because the line moves between the two checks. Scene y grows downwards,
    // so staying above the snack bar means a bottom edge no greater than the bar's top, with half
    // a pixel for rounding.
    const auto lineBottom = [&] { return line->mapToScene(QPointF(0, line->height())).y(); };
    EXPECT_LE(lineBottom(), snack->mapToScene(QPointF()).y() + 0.5);
    // Four seconds on the test clock outlast the message, after which the state line has to drop
    // to the lower edge of the window.
    settle(4000);
    ASSERT_FALSE(snack->isVisible());
    EXPECT_NEAR(lineBottom(), fixture->window().height(), 0.5);
}

TEST_F(ManagementPanelTest, AnchorMissingOnOldSchemaFallsBackToTheMemory)
{
    // The script stands in for the simulated module: replies are looked up by command number and
    // must be in place before connectUsbDevice() asks for them. configMap(6) makes this a schema 6
    // module.
    scripted = vesk::test::ScriptedTransport::create(clock, TransportKind::usbMidi);
    scripted->answer(1, vesk::test::ScriptedReply::ok(vesk::test::deviceInfoMap("1.0.9")));
    scripted->answer(2, vesk::test::ScriptedReply::ok(vesk::test::capabilitiesMap()));
    scripted->answer(3, vesk::test::ScriptedReply::ok(vesk::test::configMap(6)));
    scripted->answer(7, vesk::test::ScriptedReply::ok(vesk::test::usbStatusMap(1, false)));
    // These commands get a bare status where the others get a map, so the page has to do without
    // their data.
    for (int64_t command : {23, 26, 34, 28}) {
        scripted->answer(command, vesk::test::ScriptedReply::withStatus(2));
    }
    open(QSize(700, 500));
    connectUsbDevice();
    settle();
    click(QStringLiteral("settings-device"));
    // With this block hidden, the wifi anchor used below has nowhere to scroll to.
    EXPECT_FALSE(item(QStringLiteral("wifi"))->isVisible());
    QQuickItem* roles = item(QStringLiteral("usb-role"));
    EXPECT_EQ(roles->property("count").toInt(), 2); // "Auto" and "Device"
    EXPECT_EQ(roles->property("displayText").toString(), QStringLiteral("Select USB role"));
    // Two roles are on offer but none is selected, so the box shows its prompt where a role would
    // stand.
    EXPECT_EQ(roles->property("currentIndex").toInt(), -1);
    QQuickItem* scroll = item(QStringLiteral("page-scroll"));
    scroll->setProperty("contentY", 40);
    click(QStringLiteral("settings-midi"));
    page().showSettingsSection(SettingsSection::device, SettingsAnchor::wifi);
    settle();
    // The missing anchor counts as no anchor, and since the section changed, the remembered 40
    // applies, as in settingsScrollOffset(std::nullopt, true, 40, 500).
    EXPECT_EQ(scrollY(), 40);
}

// The BLE MIDI panel over operations whose module state the test sets.
class BleMidiPanelTest : public ManagementPanelTest {
protected:
    // The fake is put in place before the page opens and connects, so the first poll already reads
    // it. Whatever a test sets on the fake before this call is what the panel shows first.
    void openDevice()
    {
        bleMidiOperations = fake;
        open(QSize(1000, 900));
        connectDemo();
        page().showSettingsSection(SettingsSection::device);
        settle(2500); // the first status poll reads the BLE MIDI state
    }
    // An item that does not exist counts as not shown, so a negative check holds whether the panel
    // hides the item or never creates it.
    bool shown(const QString& name)
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString text(const QString& name, const char* property = "text")
    {
        QQuickItem* found = item(name);
        return found ? found->property(property).toString() : QStringLiteral("<none>");
    }
    // isEnabled() also reflects disabled parents, so a control counts as disabled when its whole
    // group is. A missing item reads as disabled too.
    bool enabled(const QString& name)
    {
        QQuickItem* found = item(name);
        return found && found->isEnabled();
    }
    // Lets a few status polls pass.
    void polls() { settle(4000); }
    // The index is the row's place in the open list, not the value behind it. The combo is clicked
    // first because its rows are looked up in the popup, which has to be showing.
    void pick(const QString& combo, int index)
    {
        click(combo);
        auto* popup = item(combo)->property("popup").value<QObject*>();
        ASSERT_TRUE(popup && popup->property("visible").toBool());
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, index));
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre(row));
        settle();
    }

    // Shared between the test, which changes the state, and the connection, which calls the
    // operations.
    std::shared_ptr<FakeBleMidi> fake = std::make_shared<FakeBleMidi>();
};

TEST_F(BleMidiPanelTest, HostRoleScansShowsResultsAndConnectsToOne)
{
    openDevice();
    ASSERT_TRUE(shown(QStringLiteral("ble-midi-role")));
    EXPECT_EQ(text(QStringLiteral("ble-midi-role"), "displayText"), QStringLiteral("Device"));
    EXPECT_FALSE(shown(QStringLiteral("ble-midi-host")));

    pick(QStringLiteral("ble-midi-role"), 1);
    // Comparing the whole list shows that the pick caused one call and nothing else ran before it.
    EXPECT_EQ(fake->calls, std::vector<QString>{QStringLiteral("host")});
    EXPECT_EQ(text(QStringLiteral("ble-midi-role"), "displayText"), QStringLiteral("Host"));
    ASSERT_TRUE(shown(QStringLiteral("ble-midi-host")));
    EXPECT_EQ(text(QStringLiteral("ble-midi-status")), QStringLiteral("Not connected"));
    EXPECT_FALSE(shown(QStringLiteral("ble-midi-results")));

    // Filled before the scan starts, because the fake takes its count from these entries at that
    // moment.
    fake->results = {FakeBleMidi::entry(0, "Keys", -48), FakeBleMidi::entry(1, "Pads", -70)};
    click(QStringLiteral("ble-midi-setup"));
    EXPECT_EQ(fake->calls.back(), QStringLiteral("scan"));
    EXPECT_EQ(text(QStringLiteral("ble-midi-status")), QStringLiteral("Scanning…"));
    EXPECT_TRUE(shown(QStringLiteral("ble-midi-progress")));
    ASSERT_TRUE(shown(QStringLiteral("ble-midi-results")));
    EXPECT_EQ(item(QStringLiteral("ble-midi-results"))->property("count").toInt(), 2);
    EXPECT_EQ(item(QStringLiteral("ble-midi-disconnect"))->property("tooltip").toString(),
              QStringLiteral("Cancel BLE MIDI scan"));

    // A poll that reads the same state keeps the rows; a changed result replaces them.
    const QPointer<QQuickItem> first = item(QStringLiteral("ble-midi-result-0"));
    // A QPointer turns null when its item is destroyed, so a rebuilt row cannot pass for the old
    // one by landing at the same address.
    const QPointer<QQuickItem> second = item(QStringLiteral("ble-midi-result-1"));
    ASSERT_TRUE(first && second);
    const int reads = fake->stateReads;
    polls();
    // Without proof that the state was read again, unchanged rows would show nothing.
    EXPECT_GT(fake->stateReads, reads);
    EXPECT_EQ(item(QStringLiteral("ble-midi-result-0")), first.data());
    EXPECT_EQ(item(QStringLiteral("ble-midi-result-1")), second.data());
    EXPECT_EQ(page().bleMidiSettings()->results()[1].toMap()[QStringLiteral("detail")],
              QStringLiteral("1A2C · -70 dBm"));

    fake->results[1].rssi = -52;
    // The count goes to 3 although the fake still returns two entries: the difference from the
    // last state is what matters here, not the number.
    fake->state.count = 3; // the module's state moves, so the list is read again
    polls();
    EXPECT_EQ(page().bleMidiSettings()->results()[1].toMap()[QStringLiteral("detail")],
              QStringLiteral("1A2C · -52 dBm"));

    click(QStringLiteral("ble-midi-connect-1"));
    EXPECT_EQ(fake->calls.back(), QStringLiteral("connect Pads"));
    EXPECT_EQ(text(QStringLiteral("ble-midi-status")), QStringLiteral("Connecting…"));
}

TEST_F(BleMidiPanelTest, ControlsAreDisabledWhileAnOperationRunsOrTheLinkCloses)
{
    // Set before openDevice(), whose settling includes the first poll, so the panel comes up as a
    // host that is already connected.
    fake->state.role = BleMidiRole::central;
    fake->state.phase = BleMidiPhase::ready;
    fake->state.name = QStringLiteral("Keys");
    fake->state.count = 1;
    fake->results = {FakeBleMidi::entry(0, "Keys", -48)};
    openDevice();
    ASSERT_TRUE(shown(QStringLiteral("ble-midi-host")));
    EXPECT_EQ(text(QStringLiteral("ble-midi-status")), QStringLiteral("Keys"));
    const QStringList controls = {QStringLiteral("ble-midi-role"),
                                  QStringLiteral("ble-midi-disconnect"),
                                  QStringLiteral("ble-midi-connect-0")};
    for (const QString& name : controls) {
        EXPECT_TRUE(enabled(name)) << name.toStdString();
    }

    // Held: everything waits for the operation, and a second press starts nothing.
    fake->gate = SharedCompletion<void>();
    click(QStringLiteral("ble-midi-disconnect"));
    // The call is listed although it is still held, because hold() records it before waiting.
    EXPECT_EQ(fake->calls, std::vector<QString>{QStringLiteral("disconnect")});
    for (const QString& name : controls) {
        EXPECT_FALSE(enabled(name)) << name.toStdString();
    }
    // Three further attempts: one by mouse on the disabled button and two straight on the model,
    // past the controls. The list of calls has to stay at one, so the model itself must turn them
    // down.
    click(QStringLiteral("ble-midi-disconnect"));
    page().bleMidiSettings()->chooseRole(0);
    page().bleMidiSettings()->connectResult(0);
    settle();
    EXPECT_EQ(fake->calls.size(), 1U);

    // Released into "closing": still disabled until the module is idle again.
    fake->gate->complete();
    settle();
    EXPECT_EQ(text(QStringLiteral("ble-midi-status")), QStringLiteral("Disconnecting…"));
    EXPECT_FALSE(enabled(QStringLiteral("ble-midi-role")));
    // The button's name has changed along with the phase: closing goes with "setup", as in the
    // table of bleMidiAction, so "disconnect" is no longer the one to ask for.
    EXPECT_FALSE(enabled(QStringLiteral("ble-midi-setup")));
    fake->state.phase = BleMidiPhase::idle;
    fake->gate.reset();
    // No operation reports the change to idle, so only a status poll can bring it to the panel.
    // That takes the longer wait of polls() in place of a plain settle().
    polls();
    EXPECT_EQ(text(QStringLiteral("ble-midi-status")), QStringLiteral("Not connected"));
    EXPECT_TRUE(enabled(QStringLiteral("ble-midi-role")));
    EXPECT_TRUE(enabled(QStringLiteral("ble-midi-setup")));
}

} // namespace
