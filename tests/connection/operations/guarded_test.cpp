/*
 * Exercises runGuarded, which runs one operation at a time while connected and turns an exception
 * into a message, a state or the end of the connection. The tests hand it small coroutines that
 * read, write with a chosen revision, wait on a gate or throw, and then look at the view model. A
 * failure reported by the module itself leaves the connection open, while a lost, damaged or
 * restarted exchange closes it. The last tests use a USB connection to show how being hidden or
 * shown changes what follows.
 */
#include "connection/operations/operations_fixture.h"

namespace vesk::test {
namespace {

class GuardedTest : public OperationsTest {};

// The session is taken by value so that the suspended coroutine holds its own reference. The
// counter is a plain pointer and must outlive the task.
QCoro::Task<void> readConfigOnce(std::shared_ptr<DeviceSession> session, int* runs)
{
    // Counted before the first suspension, so runs tells whether the operation was started even
    // when the read then fails.
    ++*runs;
    co_await session->readConfig();
}

QCoro::Task<void> waitFor(SharedCompletion<void> gate, int* runs)
{
    ++*runs;
    co_await gate;
}

QCoro::Task<void> writeBuffer(std::shared_ptr<DeviceSession> session, int64_t ms, int64_t revision)
{
    co_await session->writeBleBufferMs(ms, revision);
}

QCoro::Task<void> failWith(std::exception_ptr error)
{
    std::rethrow_exception(error);
    // Never reached, but it makes this function a coroutine. The exception is then raised inside
    // the task and meets whoever awaits it, as a failing operation's would.
    co_return;
}

TEST_F(GuardedTest, RunsOneOperationAtATimeWhileConnected)
{
    int runs = 0;
    // The gate is already complete, so an operation started by mistake would finish and be counted
    // instead of hanging the test.
    run(vm->runGuarded([&runs] { return waitFor(SharedCompletion<void>::completed(), &runs); }));
    EXPECT_EQ(runs, 0) << "not connected";

    connectDemo();
    SharedCompletion<void> gate;
    QCoro::Task<void> first = vm->runGuarded([gate, &runs] { return waitFor(gate, &runs); });
    drainEvents();
    EXPECT_TRUE(vm->busy());
    EXPECT_TRUE(vm->working());
    // The gate is still closed, so this call can finish only if the second operation is dropped.
    // If it were queued, run() would wait for a gate that opens later.
    run(vm->runGuarded([gate, &runs] { return waitFor(gate, &runs); }));
    EXPECT_EQ(runs, 1) << "a second tap while one runs is ignored";

    gate.complete();
    run(std::move(first));
    EXPECT_FALSE(vm->busy());
    EXPECT_FALSE(vm->working());
    EXPECT_FALSE(vm->message().has_value());
    EXPECT_TRUE(vm->connected());
}

TEST_F(GuardedTest, FailuresBecomeTextsAndEndTheConnectionUnlessTheModuleAnswered)
{
    const auto status = [](int64_t code) {
        FaultPlan plan(Fault::moduleStatus);
        plan.status = code;
        return plan;
    };
    struct Case {
        FaultPlan plan;
        QString text;
        bool kept;
    };
    // The cases with a status are answers from the module, so the connection is kept. Status 1 has
    // no wording of its own here and falls back to its number. A restart, a missing reply and a
    // failed checksum end the connection.
    const std::vector<Case> cases = {
        {status(4), "Device busy. Disconnect other clients or try later.", true},
        {status(5), "Save failed. Check device storage.", true},
        {status(6), "Connection not ready. Hold the module button for discovery and reconnect.",
         true},
        {status(7), "Device rejected request. Accept the Bluetooth pairing prompt and retry.",
         true},
        {status(1), "Device returned error 1", true},
        {status(3), "Configuration changed elsewhere. Current values loaded; review and retry.",
         true},
        {FaultPlan(Fault::restartedModule), "Device restarted. Please reconnect.", false},
        {FaultPlan(Fault::dropReply), "Reply timed out", false},
        {FaultPlan(Fault::flipCrcBit), "ProtocolException: crc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        connectDemo();
        // Injected after connecting, so the fault meets the guarded read and not the connection
        // setup.
        inject(c.plan);
        int runs = 0;
        std::shared_ptr<DeviceSession> session = vm->session();
        run(vm->runGuarded([session, &runs] { return readConfigOnce(session, &runs); }));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(vm->messageText().toStdString(), c.text.toStdString());
        EXPECT_EQ(vm->connected(), c.kept);
        EXPECT_FALSE(vm->busy());
        EXPECT_FALSE(vm->working());
        run(vm->disconnect());
    }
}

TEST_F(GuardedTest, RefusedWriteAdoptsTheModulesConfiguration)
{
    connectDemo();
    // Taken before the other client writes, so the write of 10 below carries an outdated revision.
    // The module keeps 40, and the snapshot has to show that value.
    const int64_t stale = config().revision;
    changeElsewhere([](std::shared_ptr<DeviceSession> other) -> QCoro::Task<void> {
        const ConfigSnapshot current = co_await other->readConfig();
        co_await other->writeBleBufferMs(40, current.revision);
    });
    std::shared_ptr<DeviceSession> session = vm->session();
    run(vm->runGuarded([session, stale] { return writeBuffer(session, 10, stale); }));
    EXPECT_EQ(vm->messageText(),
              "Configuration changed elsewhere. Current values loaded; review and retry.");
    ASSERT_TRUE(vm->connected());
    EXPECT_EQ(config().bleBufferMs, 40);
    EXPECT_GT(config().revision, stale);
}

TEST_F(GuardedTest, RefusalWithUndecodableConfigurationIsAMalformedReply)
{
    connectDemo();
    FaultPlan plan(Fault::moduleStatus);
    plan.status = 3;
    // These details do not decode as a configuration, so there is nothing to adopt. The same
    // status that keeps the connection in the table above ends it here.
    plan.details = PayloadMap{{0, I(99)}};
    inject(plan);
    std::shared_ptr<DeviceSession> session = vm->session();
    run(vm->runGuarded([session] { return writeBuffer(session, 10, 0); }));
    EXPECT_EQ(vm->messageText(), "ProtocolException: schema");
    EXPECT_FALSE(vm->connected());
}

TEST_F(GuardedTest, UpdateRequiredEndsTheConnectionWithoutAText)
{
    connectDemo();
    const auto error = std::make_exception_ptr(UpdateRequired(QStringLiteral("9.0.0")));
    run(vm->runGuarded([error] { return failWith(error); }));
    EXPECT_FALSE(vm->connected());
    // The requirement is a state of its own, so the missing message does not mean the operation
    // succeeded.
    EXPECT_TRUE(vm->hasUpdateRequired());
    EXPECT_FALSE(vm->message().has_value());
}

TEST_F(GuardedTest, TimeOutWhileHiddenReconnectsWhenShownAgain)
{
    connectUsbDevice();
    run(vm->setForeground(false));
    inject(FaultPlan(Fault::dropReply));
    int runs = 0;
    std::shared_ptr<DeviceSession> session = vm->session();
    run(vm->runGuarded([session, &runs] { return readConfigOnce(session, &runs); }));
    EXPECT_FALSE(vm->connected());
    EXPECT_TRUE(vm->canReconnect());

    run(vm->setForeground(true));
    EXPECT_TRUE(vm->connected());
    // One entry comes from the first connection and one from the reconnect on return.
    EXPECT_EQ(madeFor.size(), 2u);
}

TEST_F(GuardedTest, ReturningToTheFrontDuringAnOperationRefreshesAfterIt)
{
    connectUsbDevice();
    run(vm->setForeground(false));
    SharedCompletion<void> gate;
    int runs = 0;
    QCoro::Task<void> running = vm->runGuarded([gate, &runs] { return waitFor(gate, &runs); });
    run(vm->setForeground(true));
    // The reload cannot run beside the open operation, so it is noted and carried out when that
    // ends.
    EXPECT_TRUE(vm->refreshAfterOperation());

    // Changed while the gate is closed: a reload made at once on return would have missed the 99.
    changeElsewhere([](std::shared_ptr<DeviceSession> other) -> QCoro::Task<void> {
        const ConfigSnapshot current = co_await other->readConfig();
        co_await other->writeInternalBpm(99, current.revision);
    });
    gate.complete();
    run(std::move(running));
    EXPECT_FALSE(vm->refreshAfterOperation());
    ASSERT_TRUE(vm->connected());
    EXPECT_EQ(config().internalBpm, 99) << "the snapshot was reloaded after the operation";
}

TEST_F(GuardedTest, TimeOutWhileShownDoesNotReconnect)
{
    connectUsbDevice();
    inject(FaultPlan(Fault::dropReply));
    int runs = 0;
    std::shared_ptr<DeviceSession> session = vm->session();
    run(vm->runGuarded([session, &runs] { return readConfigOnce(session, &runs); }));
    // Same fault as in the hidden case, but with the view model in front no reconnect is offered.
    EXPECT_FALSE(vm->connected());
    EXPECT_FALSE(vm->canReconnect());
}

} // namespace
} // namespace vesk::test
