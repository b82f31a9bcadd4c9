// BLE MIDI setup and Wi-Fi setup over fake session operations: when the state is read again,
// what a busy module does to the next poll, one user operation at a time, the Wi-Fi scan token
// and the 20 s online wait in virtual time.

#include "connection/view_models/ble_midi_setup.h"
#include "connection/view_models/connection_fixture.h"
#include "connection/view_models/wifi_setup.h"
#include "core/models/reply_maps.h"
#include "core/protocol/protocol_exception.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

class FakeBleMidi final : public BleMidiOperations {
public:
    QCoro::Task<std::optional<BleMidiState>> readBleMidiState() override
    {
        ++stateReads;
        if (stateFailure) {
            std::exception_ptr failure = std::exchange(stateFailure, nullptr);
            std::rethrow_exception(failure);
        }
        co_return state;
    }
    QCoro::Task<std::vector<BleMidiScanEntry>> readBleMidiScanList(BleMidiState s) override
    {
        ++listReads;
        std::vector<BleMidiScanEntry> list;
        for (int64_t i = 0; i < s.count; ++i) {
            list.push_back(
                BleMidiScanEntry{i, QStringLiteral("Keys %1").arg(i), -50, s.scanId, 7, 0});
        }
        co_return list;
    }
    QCoro::Task<void> startBleMidiScan() override { return op(QStringLiteral("scan")); }
    QCoro::Task<void> stopBleMidiScan() override { return op(QStringLiteral("cancel")); }
    QCoro::Task<void> disconnectBleMidi() override { return op(QStringLiteral("disconnect")); }
    QCoro::Task<void> connectBleMidi(BleMidiScanEntry entry) override
    {
        return op(QStringLiteral("connect %1").arg(entry.index));
    }
    QCoro::Task<void> setBleMidiRole(BleMidiRole role) override
    {
        return op(role == BleMidiRole::central ? QStringLiteral("central")
                                               : QStringLiteral("peripheral"));
    }

    QCoro::Task<void> op(QString name)
    {
        ops.push_back(name);
        if (opGate) {
            const SharedCompletion<void> gate = *opGate;
            co_await gate;
        }
        if (opFailure) {
            std::rethrow_exception(opFailure);
        }
    }

    std::optional<BleMidiState> state = BleMidiState{};
    std::exception_ptr stateFailure;
    std::exception_ptr opFailure;
    std::optional<SharedCompletion<void>> opGate;
    std::vector<QString> ops;
    int stateReads = 0;
    int listReads = 0;
};

class BleMidiSetupTest : public ::testing::Test {
protected:
    void run(QCoro::Task<void> task) { runTask(std::move(task), *clock); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeBleMidi> fake = std::make_shared<FakeBleMidi>();
    std::shared_ptr<BleMidiSetup> setup = std::make_shared<BleMidiSetup>(fake);
};

TEST_F(BleMidiSetupTest, IdleModuleIsReadOnceUntilSomethingChanges)
{
    QSignalSpy spy(setup.get(), &BleMidiSetup::changed);
    run(setup->refresh());
    EXPECT_EQ(fake->stateReads, 1);
    run(setup->refresh());
    run(setup->refresh());
    EXPECT_EQ(fake->stateReads, 1);
    EXPECT_EQ(spy.count(), 1);

    // The module's status moved: read again; an equal state notifies nobody.
    run(setup->refresh(true));
    EXPECT_EQ(fake->stateReads, 2);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(BleMidiSetupTest, ProgressIsFollowedAtEveryPollWithItsResults)
{
    fake->state->phase = BleMidiPhase::scanning;
    fake->state->count = 2;
    run(setup->refresh());
    run(setup->refresh());
    EXPECT_EQ(fake->stateReads, 2);
    EXPECT_EQ(setup->results().size(), 2u);

    fake->state->phase = BleMidiPhase::ready;
    fake->state->count = 0;
    run(setup->refresh());
    EXPECT_TRUE(setup->results().empty());
    run(setup->refresh());
    EXPECT_EQ(fake->stateReads, 3); // ready: no longer followed
}

TEST_F(BleMidiSetupTest, BusyOrNotReadyAnswersAreRetriedAtTheNextPollWithoutAMessage)
{
    for (int code : {4, 6}) {
        SCOPED_TRACE(code);
        setup = std::make_shared<BleMidiSetup>(fake);
        fake->stateReads = 0;
        fake->stateFailure = std::make_exception_ptr(CommandException(code));
        run(setup->refresh());
        EXPECT_TRUE(setup->stale());
        EXPECT_TRUE(setup->error() == std::nullopt);
        run(setup->refresh());
        EXPECT_EQ(fake->stateReads, 2);
        EXPECT_FALSE(setup->stale());
    }
    // Anything else goes to the caller.
    fake->stateFailure = std::make_exception_ptr(CommandException(5));
    EXPECT_THROW(run(setup->refresh(true)), CommandException);
    EXPECT_FALSE(setup->refreshing());
}

TEST_F(BleMidiSetupTest, OneUserOperationAtATimeAndItsFailureIsShown)
{
    run(setup->refresh());
    SharedCompletion<void> gate;
    fake->opGate = gate;
    auto scanning = setup->scan();
    drainEvents();
    EXPECT_TRUE(setup->running());
    run(setup->connectResult(BleMidiScanEntry{3, {}, 0, 0, 0, 0})); // ignored while the scan runs
    gate.complete();
    run(std::move(scanning));
    EXPECT_EQ(fake->ops, std::vector<QString>{QStringLiteral("scan")});
    EXPECT_EQ(fake->stateReads, 2); // the operation reads the state afterwards
    EXPECT_FALSE(setup->running());

    fake->opGate.reset();
    fake->opFailure = std::make_exception_ptr(CommandException(7));
    run(setup->setRole(BleMidiRole::central));
    EXPECT_EQ(
        setup->error(),
        QStringLiteral("Device rejected request. Accept the Bluetooth pairing prompt and retry."));
    fake->opFailure = nullptr;
    run(setup->disconnect());
    EXPECT_TRUE(setup->error() == std::nullopt);

    setup->dispose();
    run(setup->cancel());
    EXPECT_EQ(fake->ops.back(), QStringLiteral("disconnect"));
}

class FakeWifi final : public WifiOperations {
public:
    QCoro::Task<std::vector<WifiNetwork>> scanWifi(std::function<bool()> isStale) override
    {
        staleTests.push_back(isStale);
        const SharedCompletion<void> gate = scanGate;
        co_await gate;
        if (isStale()) {
            throw StateError(QStringLiteral("Wi-Fi scan cancelled"));
        }
        co_return std::vector<WifiNetwork>{WifiNetwork{QStringLiteral("Studio"), -40, true}};
    }
    QCoro::Task<void> setWifiCredentials(QString ssid, QString) override
    {
        joined.push_back(ssid);
        if (joinFailure) {
            std::rethrow_exception(joinFailure);
        }
        co_return;
    }
    SharedCompletion<void> scanGate = SharedCompletion<void>::completed();
    std::vector<std::function<bool()>> staleTests;
    std::vector<QString> joined;
    std::exception_ptr joinFailure;
};

class WifiSetupTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeWifi> fake = std::make_shared<FakeWifi>();
    int changes = 0;
    std::shared_ptr<WifiSetup> setup =
        std::make_shared<WifiSetup>(fake, clock, [this] { ++changes; });
};

TEST_F(WifiSetupTest, OnlyTheLatestScanDelivers)
{
    SharedCompletion<void> gate;
    fake->scanGate = gate;
    auto first = setup->scan();
    auto second = setup->scan();
    drainEvents();
    ASSERT_EQ(fake->staleTests.size(), 2u);
    EXPECT_TRUE(fake->staleTests[0]());
    EXPECT_FALSE(fake->staleTests[1]());
    gate.complete();
    EXPECT_THROW(runTask(std::move(first), *clock), StateError);
    EXPECT_EQ(runTask(std::move(second), *clock).size(), 1u);

    setup->cancelScan();
    EXPECT_TRUE(fake->staleTests[1]());
}

TEST_F(WifiSetupTest, WaitEndsWhenTheModuleIsOnlineOrAfterTwentySeconds)
{
    runTask(setup->connect(QStringLiteral("Studio"), QStringLiteral("secret")), *clock);
    EXPECT_TRUE(setup->waiting());
    SharedCompletion<void> waiter = *setup->onlineWaiter();
    clock->advance(5000);
    setup->onLinkStatus(LinkStatus{false, true, 0, 0});
    EXPECT_TRUE(setup->waiting());
    setup->onLinkStatus(LinkStatus{true, true, 0, 0});
    EXPECT_FALSE(setup->waiting());
    EXPECT_TRUE(waiter.isCompleted());
    clock->advance(20'000);
    EXPECT_EQ(changes, 0); // the timer was cancelled

    runTask(setup->connect(QStringLiteral("Studio"), QStringLiteral("secret")), *clock);
    waiter = *setup->onlineWaiter();
    clock->advance(19'999);
    EXPECT_FALSE(waiter.isCompleted());
    clock->advance(1);
    EXPECT_TRUE(waiter.isCompleted());
    EXPECT_FALSE(setup->waiting());
    EXPECT_EQ(changes, 1);
}

TEST_F(WifiSetupTest, FailedJoinLeavesItIdle)
{
    fake->joinFailure = std::make_exception_ptr(CommandException(7));
    EXPECT_THROW(runTask(setup->connect(QStringLiteral("Studio"), QStringLiteral("x")), *clock),
                 CommandException);
    EXPECT_FALSE(setup->waiting());
    EXPECT_TRUE(setup->onlineWaiter() == std::nullopt);
}

// The setups inside a connection: the status poll drives them.
class ConnectedSetupTest : public ConnectionTest {
protected:
    ConnectedSetupTest()
    {
        scripted = ScriptedTransport::create(clock, TransportKind::usbMidi);
        scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.9")));
        scripted->answer(2, ScriptedReply::ok(capabilitiesMap()));
        scripted->answer(3, ScriptedReply::ok(configMap(11)));
        scripted->answer(26, ScriptedReply::withStatus(2));
        scripted->answer(28, [this](const SentRequest&) {
            // flags: bit 0 Wi-Fi online, bit 1 Link enabled, bits 2.. BLE MIDI status
            return ScriptedReply::ok(combinedStatusMap(flags, usbStatusMap(1)));
        });
    }
    void connectWithSetups()
    {
        rebuildWith(bleMidi, wifi);
        run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
        ASSERT_TRUE(vm->connected());
    }
    void rebuildWith(std::shared_ptr<FakeBleMidi> b, std::shared_ptr<FakeWifi> w)
    {
        ConnectionDependencies deps;
        deps.clock = clock;
        deps.usbTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.bleMidiOperations = [b](std::shared_ptr<DeviceSession>) { return b; };
        deps.wifiOperations = [w](std::shared_ptr<DeviceSession>) { return w; };
        spy.reset();
        vm = std::make_unique<ConnectionViewModel>(std::move(deps));
        spy = std::make_unique<QSignalSpy>(vm.get(), &ConnectionViewModel::changed);
    }

    int64_t flags = 2;
    std::shared_ptr<FakeBleMidi> bleMidi = std::make_shared<FakeBleMidi>();
    std::shared_ptr<FakeWifi> wifi = std::make_shared<FakeWifi>();
};

TEST_F(ConnectedSetupTest, PollEndsTheWifiWaitAndReadsBleMidiAgainWhenItsStatusMoves)
{
    connectWithSetups();
    clock->advance(1000);
    EXPECT_EQ(bleMidi->stateReads, 1);
    clock->advance(1000);
    EXPECT_EQ(bleMidi->stateReads, 1);
    flags = 2 | (1 << 2); // BLE MIDI now discoverable
    clock->advance(1000);
    EXPECT_EQ(bleMidi->stateReads, 2);

    runTask(vm->wifiSetup()->connect(QStringLiteral("Studio"), QStringLiteral("pw")), *clock);
    EXPECT_TRUE(vm->wifiConnectPending());
    const int before = spy->count();
    flags |= 1; // the module is online
    clock->advance(1000);
    EXPECT_FALSE(vm->wifiConnectPending());
    EXPECT_GT(spy->count(), before);

    std::shared_ptr<WifiSetup> setup = vm->wifiSetup();
    run(vm->disconnect());
    EXPECT_TRUE(setup->disposed());
    EXPECT_TRUE(vm->wifiSetup() == nullptr);
    EXPECT_TRUE(vm->bleMidiSetup() == nullptr);
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

TEST_F(ConnectionTest, DemoJoinsWifiAndReportsItsBleMidiStateThroughTheSession)
{
    connectDemo();
    clock->advance(1000); // the first poll reads the module's BLE MIDI state
    ASSERT_TRUE(vm->bleMidiSetup()->state().has_value());
    EXPECT_EQ(vm->bleMidiSetup()->state()->phase, BleMidiPhase::idle);

    runTask(vm->wifiSetup()->connect(QStringLiteral("Studio"), QStringLiteral("pw")), *clock);
    const std::vector<int64_t> sent = newCommands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 12), 1);
    EXPECT_TRUE(vm->wifiConnectPending());
    const std::optional<SharedCompletion<void>> waiter = vm->wifiConnectWaiter();
    ASSERT_TRUE(waiter.has_value());
    clock->advance(1000); // the module reports itself online at the next status poll
    EXPECT_FALSE(vm->wifiConnectPending());
    EXPECT_TRUE(waiter->isCompleted());
    EXPECT_TRUE(vm->snapshot()->linkStatus->wifiOnline);
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

TEST_F(ConnectionTest, RefusedBleMidiStateReadDoesNotStallThePoll)
{
    // Every BLE MIDI state read is rejected; the steps after it must still run every tick.
    FaultPlan refused(Fault::moduleStatus, 34, 0, -1);
    refused.status = 7;
    plans.push_back(refused);
    connectDemo();
    runTask(vm->wifiSetup()->connect(QStringLiteral("Studio"), QStringLiteral("pw")), *clock);
    ASSERT_TRUE(vm->wifiConnectPending());
    newCommands();

    clock->advance(1000);
    std::vector<int64_t> sent = newCommands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 34), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 26), 1); // the update status step ran
    EXPECT_FALSE(vm->wifiConnectPending());                 // and so did the link step
    EXPECT_FALSE(vm->bleMidiSetup()->state().has_value());
    // The status did not move since the refusal: the state is not asked again every second.
    clock->advance(2000);
    sent = newCommands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 34), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 28), 2);
    EXPECT_TRUE(vm->connected());
}

} // namespace
} // namespace vesk::test
