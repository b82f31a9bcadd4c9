// Connecting, polling, losing and ending a connection on the connection view model, end to end
// on the simulated module (with faults injected into its transport) and on scripted modules.

#include "connection/view_models/connection_fixture.h"
#include "core/models/reply_maps.h"

namespace vesk::test {
namespace {

// For polls where the number of requests of one kind matters and the rest of the sequence is left
// open.
int64_t count(const std::vector<int64_t>& commands, int64_t command)
{
    return std::count(commands.begin(), commands.end(), command);
}

TEST_F(ConnectionTest, DemoEndToEnd)
{
    run(vm->connectMock());
    ASSERT_TRUE(vm->connected());
    EXPECT_EQ(vm->connectionLabel(), QStringLiteral("Mock"));
    EXPECT_TRUE(vm->demo());
    EXPECT_FALSE(vm->canReconnect());
    EXPECT_FALSE(vm->busy());
    EXPECT_FALSE(vm->connecting());
    EXPECT_TRUE(vm->firmwareOfferCheck() == std::nullopt); // no offer check for the demo
    EXPECT_EQ(vm->snapshot()->config.internalBpm, 120);
    newCommands();

    // The 1 s status poll; the module answers the combined status, and the update status
    // request it does not know is not asked again.
    clock->advance(999);
    EXPECT_TRUE(newCommands().empty());
    clock->advance(1);
    const std::vector<int64_t> firstPoll = newCommands();
    EXPECT_EQ(count(firstPoll, 28), 1);
    EXPECT_EQ(count(firstPoll, 26), 1);
    clock->advance(1000);
    EXPECT_EQ(newCommands(), std::vector<int64_t>{28});

    // The 50 ms activity poll, once a view starts it.
    run(vm->midiMonitorModel()->start());
    clock->advance(100);
    // Three reads in 100 ms: one when the monitor starts, then one at 50 ms and one at 100 ms.
    EXPECT_EQ(count(newCommands(), 17), 3);

    // Change a setting through the session, disconnect, connect again: the module kept it.
    const int64_t revision = vm->snapshot()->config.revision;
    // Written through the session and not the view model. The new value lives in the mock device,
    // which the fixture keeps across connections while each connect gets a new transport.
    run(vm->session()->writeInternalBpm(150, revision));
    run(vm->disconnect());
    EXPECT_FALSE(vm->connected());
    EXPECT_TRUE(vm->midiMonitorModel() == nullptr);
    EXPECT_TRUE(vm->message() == std::nullopt);
    // The fixture still points at the closed transport here, so its total can show a late request.
    // 3000 ms would be three status polls.
    const size_t polled = seen().size();
    clock->advance(3000);
    EXPECT_EQ(seen().size(), polled); // nothing polls a closed connection

    run(vm->connectMock());
    ASSERT_TRUE(vm->connected());
    EXPECT_EQ(vm->snapshot()->config.internalBpm, 150);
    EXPECT_EQ(madeFor.size(), 2u);
}

TEST_F(ConnectionTest, RequestsOfConnectAndPollOnAUsbHostModule)
{
    // A module in the USB host role with a device attached: the first status read also asks
    // for the device's port count (command 29), once per attached device.
    scripted = ScriptedTransport::create(clock, TransportKind::usbMidi);
    scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.9")));
    scripted->answer(2, ScriptedReply::ok(capabilitiesMap()));
    scripted->answer(3, ScriptedReply::ok(configMap(11)));
    scripted->answer(28, ScriptedReply::ok(combinedStatusMap(3, usbStatusMap(2, true))));
    scripted->answer(29, ScriptedReply::ok({{0, I(4)}}));
    // Neither firmware updates nor a BLE MIDI link of its own: each asked once, then not again.
    scripted->answer(26, ScriptedReply::withStatus(2));
    scripted->answer(34, ScriptedReply::withStatus(2));

    run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
    ASSERT_TRUE(vm->connected());
    // The order of a connect: 1, 2 and 3 are read before the combined status 28, and 29 follows
    // because that status reports an attached device.
    EXPECT_EQ(scripted->sentCommands(), (std::vector<int64_t>{1, 2, 3, 28, 29}));
    EXPECT_EQ(vm->snapshot()->usbStatus->portCount, 4);
    EXPECT_EQ(vm->connectionLabel(), QStringLiteral("USB"));
    EXPECT_TRUE(vm->canReconnect());

    scripted->clearSent();
    clock->advance(1000);
    // Commands 34 and 26 are both answered with status 2, which stops them for this connection, so
    // the next poll is 28 alone. Command 29 is not repeated for the device already counted.
    EXPECT_EQ(scripted->sentCommands(), (std::vector<int64_t>{28, 34, 26}));
    scripted->clearSent();
    clock->advance(1000);
    EXPECT_EQ(scripted->sentCommands(), std::vector<int64_t>{28});
}

TEST_F(ConnectionTest, UsbConnectAsksForBundledFirmwareForAnOlderModule)
{
    // Set before connecting, because the lookup starts with the connection; drainEvents() then
    // lets it finish before the offer is read.
    bundledAnswer = QStringLiteral("1.0.9");
    connectUsbDevice();
    drainEvents();
    EXPECT_EQ(bundledAsked, std::vector<QString>{QStringLiteral("0.1.1")});
    EXPECT_EQ(vm->firmwareOffer(), QStringLiteral("1.0.9"));
    EXPECT_EQ(vm->pendingFirmwareOffer(), QStringLiteral("1.0.9"));
    run(vm->disconnect());
    EXPECT_TRUE(vm->firmwareOffer() == std::nullopt);
}

TEST_F(ConnectionTest, FailuresDuringConnectBecomeTheMessage)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        const char* message;
    };
    // The second argument is the command the fault acts on. Commands 1, 2 and 3 are requests of
    // the connect itself, so each case breaks the open at a chosen step.
    FaultPlan timeout(Fault::dropReply, 2);
    const Case cases[] = {
        {"module restarted", FaultPlan(Fault::restartedModule, 2),
         "Device restarted. Please reconnect."},
        {"reply time-out", timeout, "Reply timed out"},
        {"damaged reply", FaultPlan(Fault::flipCrcBit, 3), "ProtocolException: crc"},
        // The loss runs the connection-lost handling, which closes the session being opened;
        // the open's own failure is what the user reads.
        {"loss during the open", FaultPlan(Fault::disconnect, 1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // makeTransport() injects these into the transport that the next connect creates, so they
        // have to be set first.
        plans = {c.plan};
        run(vm->connectMock());
        EXPECT_FALSE(vm->connected());
        EXPECT_FALSE(vm->busy());
        EXPECT_FALSE(vm->connecting());
        EXPECT_TRUE(vm->repository() == nullptr);
        // A null message means the wording is not fixed: it must be some text, but not the
        // connection-lost text.
        if (c.message != nullptr) {
            EXPECT_EQ(vm->messageText(), QString::fromUtf8(c.message));
        } else {
            EXPECT_FALSE(vm->messageText().isEmpty());
            EXPECT_NE(vm->messageText(), lostText());
        }
        // Gives the close of the failed attempt time to finish before the next case makes a new
        // transport.
        clock->advance(10);
    }
    // Nothing of a failed attempt is left polling.
    const size_t before = seen().size();
    clock->advance(5000);
    EXPECT_EQ(seen().size(), before);
}

TEST_F(ConnectionTest, NewerModuleFirmwareSetsUpdateRequiredInsteadOfAMessage)
{
    scripted = ScriptedTransport::create(clock);
    // Version parts compare as numbers: 1.0.10 is newer than the 1.0.9 accepted elsewhere, though
    // as text it would sort before it. The connect ends at this reply, so no further answers are
    // scripted.
    scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.10")));
    run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
    EXPECT_FALSE(vm->connected());
    ASSERT_TRUE(vm->updateRequired().has_value());
    EXPECT_EQ(vm->updateRequired()->firmwareVersion(), QStringLiteral("1.0.10"));
    EXPECT_TRUE(vm->message() == std::nullopt);
    EXPECT_FALSE(vm->canReconnect());
    // At least one close is required, and a repeated close is accepted.
    EXPECT_GE(scripted->closeCalls, 1);
}

TEST_F(ConnectionTest, BluetoothConfirmationIsShownWhileTheModuleWaitsForItsButton)
{
    scripted = ScriptedTransport::create(clock, TransportKind::ble);
    const ScriptedReply waiting = ScriptedReply::withStatus(7, {{0, B(true)}});
    // Pushed replies are used up first, in order, before the standing answers below. The first
    // request is therefore refused twice with status 7 and succeeds on the third try.
    scripted->push(waiting);
    scripted->push(waiting);
    scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.9")));
    scripted->answer(2, ScriptedReply::ok(capabilitiesMap()));
    scripted->answer(3, ScriptedReply::ok(configMap(11)));
    scripted->answer(28, ScriptedReply::ok(combinedStatusMap(3, usbStatusMap(1))));

    std::vector<bool> seenFlags;
    QObject::connect(vm.get(), &ConnectionViewModel::changed, vm.get(),
                     [&] { seenFlags.push_back(vm->awaitingConfirmation()); });
    run(vm->connectBluetooth(DiscoveredDevice{QStringLiteral("ble-1")}));
    ASSERT_TRUE(vm->connected());
    EXPECT_FALSE(vm->awaitingConfirmation());
    // The flag is sampled at each notification. Two waiting replies must give a single
    // notification with the flag set, so a retry that changes nothing stays silent.
    EXPECT_EQ(std::count(seenFlags.begin(), seenFlags.end(), true), 1);
    EXPECT_EQ(vm->connectionLabel(), QStringLiteral("Bluetooth"));

    // USB and the demo never wait for the button.
    run(vm->disconnect());
    // The same reply over USB is an error at once, without a retry. The standing answers are still
    // in place, so this one reply is what fails the connect.
    scripted->push(waiting);
    run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(
        vm->messageText(),
        QStringLiteral("Device rejected request. Accept the Bluetooth pairing prompt and retry."));
}

TEST_F(ConnectionTest, ConfirmationTimeOutReadsAsABadState)
{
    scripted = ScriptedTransport::create(clock, TransportKind::ble);
    // A standing answer, so the module stays unconfirmed however often it is asked, and the wait
    // has to end by its own time limit. run() moves the clock that far.
    scripted->answer(1, ScriptedReply::withStatus(7, {{0, B(true)}}));
    run(vm->connectBluetooth(DiscoveredDevice{QStringLiteral("ble-1")}));
    EXPECT_FALSE(vm->connected());
    EXPECT_FALSE(vm->awaitingConfirmation());
    EXPECT_EQ(vm->messageText(),
              QStringLiteral("Bad state: Module confirmation timed out. Connect again to retry."));
}

TEST_F(ConnectionTest, DisconnectWhileConnectingDoesNothing)
{
    // Command 3 is answered 2000 ms late, which holds the connect open. drainEvents() does not
    // move the clock, so the connect is still waiting when disconnect() is called.
    plans = {FaultPlan(Fault::lateReply, 3)};
    plans[0].delayMs = 2000;
    auto connecting = vm->connectMock();
    drainEvents();
    EXPECT_TRUE(vm->busy());
    // Returns without ending anything, because a connect is in progress; that connect then
    // completes as if nothing had been asked.
    run(vm->disconnect());
    EXPECT_TRUE(vm->connecting());
    run(std::move(connecting));
    EXPECT_TRUE(vm->connected());
}

TEST_F(ConnectionTest, LossDuringAPollWhileVisibleWaitsForTheUser)
{
    connectUsbDevice();
    // Injected into the live transport, so the loss strikes at the next status poll, 1000 ms
    // later.
    fault->inject(FaultPlan(Fault::disconnect, 28));
    clock->advance(1000);
    drainEvents();
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(vm->messageText(), lostText());
    EXPECT_FALSE(vm->canReconnect());

    // A loss seen while visible does not arm the automatic reconnect, so hiding and showing must
    // change nothing. A madeFor count of 1 shows that no new transport was even tried.
    run(vm->setForeground(false));
    run(vm->setForeground(true));
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(madeFor.size(), 1u);
}

TEST_F(ConnectionTest, LossWhileHiddenReconnectsWhenShownAgain)
{
    connectUsbDevice(QStringLiteral("usb-7"));
    run(vm->setForeground(false));
    clock->advance(3000);
    EXPECT_TRUE(newCommands().empty()); // no status poll in the background
    // No poll runs while hidden, so the loss has to arrive as an event of the transport and not as
    // a failed request.
    emit fault->events();
    drainEvents();
    EXPECT_FALSE(vm->connected());
    EXPECT_TRUE(vm->canReconnect());
    EXPECT_EQ(vm->messageText(), lostText());

    run(vm->setForeground(true));
    EXPECT_TRUE(vm->connected());
    // The same id twice shows that the reconnect goes back to the device that was lost.
    EXPECT_EQ(madeFor, (std::vector<QString>{QStringLiteral("usb-7"), QStringLiteral("usb-7")}));
    EXPECT_FALSE(vm->busy());
    EXPECT_TRUE(vm->message() == std::nullopt);
}

TEST_F(ConnectionTest, DemoLostWhileHiddenIsNotReconnected)
{
    // The same steps as for a lost USB device, but a demo connection is not kept for a reconnect.
    connectDemo();
    run(vm->setForeground(false));
    emit fault->events();
    drainEvents();
    EXPECT_FALSE(vm->canReconnect());
    run(vm->setForeground(true));
    EXPECT_FALSE(vm->connected());
}

TEST_F(ConnectionTest, ShownAgainWhileConnectedReloadsTheSnapshotAndClearsItsFlags)
{
    connectUsbDevice();
    run(vm->setForeground(false));
    // Changes the module behind the view model's back, so 90 can reach the snapshot just by the
    // reload. The newCommands() call after it drops the write from the commands compared below.
    run(vm->session()->writeInternalBpm(90, vm->snapshot()->config.revision));
    newCommands();
    run(vm->setForeground(true));
    // The same four reads as a connect, but over the existing transport, as the single madeFor
    // entry confirms.
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{1, 2, 3, 28}));
    EXPECT_EQ(vm->snapshot()->config.internalBpm, 90);
    EXPECT_FALSE(vm->busy());
    EXPECT_FALSE(vm->resumeRefreshing());
    EXPECT_EQ(madeFor.size(), 1u);
}

TEST_F(ConnectionTest, ReloadFailingOnReturnReconnectsAndLeavesNoFlagSet)
{
    connectUsbDevice();
    run(vm->setForeground(false));
    // Breaks the first read of the reload. The fault sits in the current transport and not in
    // plans, so the transport made for the reconnect is free of it.
    fault->inject(FaultPlan(Fault::disconnect, 1));
    run(vm->setForeground(true));
    drainEvents();
    EXPECT_FALSE(vm->busy());
    EXPECT_FALSE(vm->resumeRefreshing());
    EXPECT_TRUE(vm->connected()); // reconnected over a new transport
    EXPECT_EQ(madeFor.size(), 2u);
    // disconnect() does nothing while an operation is marked as running, so a disconnect that
    // works shows that the flags were cleared.
    run(vm->disconnect()); // not refused by a flag left set
    EXPECT_FALSE(vm->connected());
}

TEST_F(ConnectionTest, TimedOutPollIsProbedAndClosesOnlyWhenTheProbeFailsToo)
{
    connectUsbDevice();
    // The poll times out but the module answers the probe: the connection stays.
    fault->inject(FaultPlan(Fault::dropReply, 28));
    clock->advance(1000);
    // Long enough for the status request to time out and the probe, command 1, to be answered. One
    // probe is expected, since the polls after it succeed again.
    clock->advance(6000);
    EXPECT_TRUE(vm->connected());
    EXPECT_EQ(count(newCommands(), 1), 1);

    // Both time out: the session is closed and the loss is reported.
    fault->inject(FaultPlan(Fault::dropReply, 28));
    fault->inject(FaultPlan(Fault::dropReply, 1));
    // Covers the next poll and two time-outs in a row, that of the status request and that of the
    // probe.
    clock->advance(12'000);
    drainEvents();
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(vm->messageText(), lostText());
}

TEST_F(ConnectionTest, PollSkipsWhileTheSessionHasPendingRequests)
{
    connectDemo();
    fault->inject([] {
        FaultPlan slow(Fault::lateReply, 3);
        // The read holds the session from 0 to 3500 ms, so the ticks at 1000, 2000 and 3000 ms are
        // skipped. The tick at 4000 ms is the first to send command 28 again.
        slow.delayMs = 3500;
        return slow;
    }());
    auto slowRead = vm->session()->readConfig();
    clock->advance(3000);
    EXPECT_EQ(newCommands(), std::vector<int64_t>{3}); // three ticks, no poll request
    run(std::move(slowRead));
    clock->advance(1000);
    EXPECT_EQ(count(newCommands(), 28), 1);
}

TEST_F(ConnectionTest, PollAfterAnOperationStartedDropsItsResult)
{
    // A poll whose reply is slow, and a disconnect that starts meanwhile: the poll's late
    // status must not reach the cleared snapshot.
    connectDemo();
    FaultPlan slow(Fault::lateReply, 28);
    // The poll goes out at 1000 ms and its reply is due at 1800 ms. The disconnect starts in
    // between, and the clock then runs to 2000 ms, past the late reply.
    slow.delayMs = 800;
    fault->inject(slow);
    clock->advance(1000);
    auto ending = vm->disconnect();
    clock->advance(1000);
    run(std::move(ending));
    EXPECT_FALSE(vm->connected());
    EXPECT_TRUE(vm->snapshot() == std::nullopt);
}

// A module that reports its firmware update status: how a loss reads while it restarts.
class OtaLossTest : public ConnectionTest {
protected:
    void connectWith(int64_t phase, int64_t error)
    {
        scripted = ScriptedTransport::create(clock, TransportKind::usbMidi);
        scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.9")));
        scripted->answer(2, ScriptedReply::ok(capabilitiesMap()));
        scripted->answer(3, ScriptedReply::ok(configMap(11)));
        scripted->answer(28, ScriptedReply::ok(combinedStatusMap(3, usbStatusMap(1))));
        scripted->answer(
            26, ScriptedReply::ok(
                    {{0, I(phase)}, {1, I(10)}, {2, I(100)}, {3, I(error)}, {4, T("1.0.9")}}));
        scripted->answer(34, ScriptedReply::withStatus(2));
        run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
        // Command 26 is not among the requests of a connect; it comes with the first poll. Without
        // this second the model would have no update status when the loss arrives.
        clock->advance(1000);
        ASSERT_TRUE(vm->otaStatus().has_value());
        scripted->emitLoss();
        drainEvents();
    }
};

TEST_F(OtaLossTest, RestartDuringAnUpdateIsNeverResumed)
{
    struct Case {
        int64_t phase;
        int64_t error;
        const char* message; // nullptr: unchanged (none)
    };
    // With phase 4 the loss leaves no message when the error is 0, and a non-zero error is shown
    // with its code. With phase 0 it reads as an ordinary loss. None of the three may offer a
    // reconnect.
    const Case cases[] = {
        {4, 0, nullptr},
        {4, 3, "Update failed (code 3)."},
        {0, 0, "Connection lost. Reconnect and reload to confirm changes and save status."},
    };
    for (const Case& c : cases) {
        // Tells the cases apart in a failure report: 40, 43 and 0.
        SCOPED_TRACE(c.phase * 10 + c.error);
        run(vm->setForeground(true));
        connectWith(c.phase, c.error);
        EXPECT_FALSE(vm->connected());
        EXPECT_FALSE(vm->canReconnect());
        if (c.message == nullptr) {
            EXPECT_TRUE(vm->message() == std::nullopt);
        } else {
            EXPECT_EQ(vm->messageText(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(ConnectionTest, TrafficCountersAloneReplaceTheSnapshotWithoutNotifying)
{
    scripted = ScriptedTransport::create(clock, TransportKind::usbMidi);
    scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.9")));
    scripted->answer(2, ScriptedReply::ok(capabilitiesMap()));
    scripted->answer(3, ScriptedReply::ok(configMap(11)));
    scripted->answer(26, ScriptedReply::withStatus(2));
    scripted->answer(34, ScriptedReply::withStatus(2));
    // The handler below captures both values by reference, so assigning to them changes the reply
    // of the next poll.
    int64_t received = 100;
    int64_t tempo = 120000;
    scripted->answer(28, [&](const SentRequest&) {
        PayloadMap map = combinedStatusMap(3, with(usbStatusMap(1), 8, I(received)));
        map.insert(15, I(tempo));
        return ScriptedReply::ok(map);
    });
    run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
    clock->advance(1000); // the first poll learns the update status is unknown
    const int notified = spy->count();

    received = 250;
    clock->advance(1000);
    EXPECT_EQ(vm->snapshot()->usbStatus->received, 250);
    // The snapshot holds the new counter, but listeners are not told, so a view that needs live
    // counters cannot rely on changed() for them.
    EXPECT_EQ(spy->count(), notified);

    tempo = 121000;
    clock->advance(1000);
    EXPECT_EQ(vm->snapshot()->linkStatus->tempoMillibpm, 121000);
    // A tempo change is a real change of state and gives exactly one notification.
    EXPECT_EQ(spy->count(), notified + 1);
}

TEST_F(ConnectionTest, DisposalEndsTheConnectionAndSilencesTheModel)
{
    connectDemo();
    // Held here so that the session can still be examined after the view model has let go of it.
    std::shared_ptr<DeviceSession> session = vm->session();
    vm->dispose();
    // Counted after dispose(), so what is checked is the silence from then on: through the closing
    // of the session and through the later calls, which must have no effect.
    const int notified = spy->count();
    drainEvents();
    clock->advance(2000);
    EXPECT_FALSE(session->isConnected());
    EXPECT_FALSE(vm->connected());
    run(vm->connectMock());
    run(vm->setForeground(false));
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(spy->count(), notified);
}

TEST_F(ConnectionTest, HidingPausesTheActivityPollAndShowingResumesIt)
{
    connectDemo();
    run(vm->midiMonitorModel()->start());
    run(vm->setForeground(false));
    // Drops what was sent before and during hiding. The 500 ms that follow would hold ten activity
    // polls.
    newCommands();
    clock->advance(500);
    EXPECT_TRUE(newCommands().empty());
    run(vm->setForeground(true));
    clock->advance(100);
    // Two ticks of 50 ms fit into 100 ms. The count is a lower bound because resuming may add a
    // read of its own.
    EXPECT_GE(count(newCommands(), 17), 2);
}

} // namespace
} // namespace vesk::test
