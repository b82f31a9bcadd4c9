// Every fault of the link on each kind of request a session makes: the request ends in the
// session's own text or exception, nothing waits forever (virtual time), no damaged or late
// reply is taken for another request's, and the next request works.

#include "integration/session/session_mock_fixture.h"
#include "platform/async/time_limit.h"

#include <functional>

namespace vesk::test {
namespace {

// Turns a request's result into text that a table can compare: the value is dropped and "ok"
// returned, while an exception derived from std::exception becomes its errorText. The task is
// taken by value, so the coroutine frame owns it until it ends. QCoro tasks start running when
// they are called, so calling this already hands the request to the session, and run() later waits
// for the end.
template <typename T> QCoro::Task<QString> outcome(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return errorText(e);
    }
    co_return QStringLiteral("ok");
}

// Drops the DeviceInfo but lets an exception through, so a failed opening still reaches outcome()
// with its own text.
QCoro::Task<void> ignore(QCoro::Task<DeviceInfo> task)
{
    co_await std::move(task);
}

// One fault and what it must lead to, whichever request it hits. The plan names no command here;
// the matrix test fills it in from the request's row. The last two fields are passed on to the
// follow-up check, which needs them to know the state the module should be in.
struct FaultCase {
    const char* name;
    FaultPlan plan;
    QString text;       // the request's failure, or "ok"
    int64_t atLeastMs;  // virtual time the request takes at least
    bool reachesModule; // the module handled the request
    bool dropsConnection;
};

// Delays a reply by ms of virtual time. No command is set: a test that must hit a particular one
// sets plan.command on its own copy.
FaultPlan late(int64_t ms)
{
    FaultPlan plan(Fault::lateReply);
    plan.delayMs = ms;
    return plan;
}

const QString correlation = QStringLiteral("ProtocolException: correlation");

// A damaged, lost or foreign reply still means that the module carried out the request, so
// reachesModule is true for all rows except the restarted module, which answers code 8 instead of
// doing the work. A tempo write hit by the disconnect, for example, must be found at revision 1
// with 150 BPM after reconnecting. A time of 0 sets no lower bound.
const std::vector<FaultCase> faults = {
    {"dropped reply", {Fault::dropReply}, QStringLiteral("Reply timed out"), 5000, true, false},
    // The session sets no limit of its own: a late reply is still this request's reply.
    {"late reply", late(12'000), QStringLiteral("ok"), 12'000, true, false},
    {"checksum bit", {Fault::flipCrcBit}, QStringLiteral("ProtocolException: crc"), 0, true, false},
    {"truncated frame",
     {Fault::truncate},
     QStringLiteral("ProtocolException: truncated"),
     0,
     true,
     false},
    {"another sequence number", {Fault::wrongSequence}, correlation, 0, true, false},
    {"another command", {Fault::wrongCommand}, correlation, 0, true, false},
    {"a request frame", {Fault::wrongKind}, correlation, 0, true, false},
    {"disconnect mid-request",
     {Fault::disconnect},
     QStringLiteral("Bad state: Mock disconnected"),
     0,
     true,
     true},
    {"restarted module",
     {Fault::restartedModule},
     QStringLiteral("Module error (code 8)."),
     0,
     false,
     false},
};

// Pairs each request with a follow-up check. The lambdas capture the fixture and read its session
// member when they are called, so a check still works after the test has replaced a lost session.
class FaultMatrixTest : public SessionMockTest {
protected:
    // The command is the one the fault is aimed at. For a request that sends several commands it
    // picks the one to spoil: "configuration and assignments" is hit on 31, the assignment read,
    // and not on 3.
    struct Request {
        const char* name;
        int64_t command;
        // Sends the request; its failure text or "ok".
        std::function<QCoro::Task<QString>()> send;
        // Checks that the next request works and sees the module's true state, given whether
        // the module handled the spoiled request and whether the link survived it.
        std::function<void(bool handled, bool sameLink)> checkAgain;
    };

    ConfigSnapshot config() { return run(session->readConfig()); }
    std::optional<std::vector<CvAssignment>> assignments()
    {
        return run(session->readCvAssignments());
    }
    // Writes index 1, the entry the check looks at afterwards; the factory assignment at index 0
    // stays as it was.
    QCoro::Task<std::vector<CvAssignment>> writeGate()
    {
        return session->writeCvAssignment(1, gate());
    }
    // An absent status becomes a default one here, so the caller compares plain fields without
    // testing the optional first.
    CvStreamStatus streamStatus()
    {
        return run(session->readCvStreamStatus()).value_or(CvStreamStatus{});
    }
    // The same value is written and compared, with the fields not set here left at their defaults
    // on both sides.
    static CvAssignment gate()
    {
        CvAssignment a;
        a.event = CvEvent::noteGate;
        a.inputs = 4;
        return a;
    }

    // Checks that ignore both arguments belong to requests whose follow-up answer is the same
    // whether or not the spoiled one was handled. The others work out the expected state from
    // them. Each check sends at least one real request, except that of "open", which looks at the
    // identifier that the opening left.
    std::vector<Request> kindsOfRequest()
    {
        return {
            {"open", 1, [this] { return outcome(ignore(session->confirmDeviceSession())); },
             [this](bool, bool) { EXPECT_EQ(session->sessionId(), 1); }},
            {"device information", 1, [this] { return outcome(session->readInfo()); },
             [this](bool, bool) {
                 EXPECT_EQ(run(session->readInfo()).model, QStringLiteral("QV Vesk Mock"));
             }},
            {"configuration read", 3, [this] { return outcome(session->readConfig()); },
             [this](bool, bool) { EXPECT_EQ(config().internalBpm, 120); }},
            {"tempo write", 4, [this] { return outcome(session->writeInternalBpm(150, 0)); },
             [this](bool handled, bool) {
                 // If the write was handled, the module is at revision 1 with 150 BPM and the next
                 // write takes it to 2; if not, it is still at 0 with 120 BPM and goes to 1. Using
                 // now.revision keeps the second write from being refused as stale in either case.
                 const ConfigSnapshot now = config();
                 EXPECT_EQ(now.revision, handled ? 1 : 0);
                 EXPECT_EQ(now.internalBpm, handled ? 150 : 120);
                 EXPECT_EQ(run(session->writeInternalBpm(160, now.revision)).revision,
                           now.revision + 1);
                 EXPECT_EQ(config().internalBpm, 160);
             }},
            {"combined status", 28, [this] { return outcome(session->readStatus()); },
             [this](bool, bool) {
                 const auto status = run(session->readStatus());
                 ASSERT_TRUE(status) << "a fault must not make the command look unknown";
                 EXPECT_EQ(status->usb.product, QStringLiteral("QV Vesk USB Control"));
             }},
            {"activity", 17, [this] { return outcome(session->readActivity()); },
             [this](bool, bool) {
                 EXPECT_EQ(run(session->readActivity()).cv, 0);
                 EXPECT_TRUE(session->cvActivitySupported);
             }},
            {"CV assignment read", 31, [this] { return outcome(session->readCvAssignments()); },
             [this](bool, bool) {
                 const auto list = assignments();
                 ASSERT_TRUE(list);
                 EXPECT_EQ((*list)[0].event, CvEvent::notePitch);
                 EXPECT_EQ(session->gamepadAssignmentsSupported, true)
                     << "a fault is not taken for an older module";
             }},
            {"configuration and assignments", 31,
             [this] { return outcome(session->readConfigAndAssignments()); },
             [this](bool, bool) {
                 const ConfigAndAssignments both = run(session->readConfigAndAssignments());
                 EXPECT_EQ(both.config, config());
                 ASSERT_TRUE(both.assignments);
                 EXPECT_EQ(both.assignments->at(0).event, CvEvent::notePitch);
             }},
            {"CV assignment write", 32, [this] { return outcome(writeGate()); },
             [this](bool handled, bool) {
                 // Index 1 shows whether the spoiled write took effect. The second write must
                 // return the gate there both when it is new and when it merely repeats what is
                 // stored.
                 const auto list = assignments();
                 ASSERT_TRUE(list);
                 EXPECT_EQ((*list)[1], handled ? gate() : unassignedCvAssignment);
                 EXPECT_EQ(run(writeGate())[1], gate());
             }},
            {"CV stream lease", 24, [this] { return outcome(session->leaseCvStream()); },
             [this](bool handled, bool sameLink) {
                 // A lease whose answer was lost is still held; the status tells which.
                 const int64_t held = streamStatus().stream.lease;
                 // A lease belongs to the link it was given on. After a disconnect the module had
                 // handled the request, but sameLink is false, so the expected lease is 0 and not
                 // 1.
                 EXPECT_EQ(held, handled && sameLink ? 1 : 0);
                 if (held != 0) {
                     run(session->releaseCvLease(held));
                 }
                 EXPECT_NE(run(session->leaseCvStream()).lease, 0);
             }},
            {"MIDI monitor", 6, [this] { return outcome(session->readMidiMonitor(0)); },
             [this](bool handled, bool) {
                 // The argument skips events already seen. After a handled poll event 1 exists, so
                 // reading from 1 returns just event 2; otherwise reading from 0 returns just
                 // event 1. Both ways the batch holds one event.
                 const MidiMonitorBatch batch = run(session->readMidiMonitor(handled ? 1 : 0));
                 EXPECT_EQ(batch.latest, handled ? 2 : 1) << "each handled poll made one event";
                 EXPECT_EQ(batch.events.size(), 1u);
             }},
            {"BLE MIDI state", 34, [this] { return outcome(session->readBleMidiState()); },
             [this](bool, bool) {
                 EXPECT_EQ(run(session->readBleMidiState()), BleMidiState{})
                     << "a fault must not make the command look unknown";
             }},
        };
    }
};

// Runs the full product of faults and requests, each pair on its own module and connection, so a
// failure in one pair leaves no state behind for the next.
TEST_F(FaultMatrixTest, EveryFaultOnEveryKindOfRequest)
{
    // Just the row count is needed here; the lambdas are not called before a connection has been
    // made.
    const size_t rows = kindsOfRequest().size();
    for (const FaultCase& fault : faults) {
        for (size_t row = 0; row < rows; ++row) {
            // A new module starts at revision 0, 120 BPM and session identifier 1, which the
            // checks count on. It must be in place before connect(), which links the session to
            // it.
            device = std::make_shared<MockDevice>(clock);
            connect();
            const Request request = kindsOfRequest()[row];
            SCOPED_TRACE(std::string(fault.name) + " on " + request.name);
            // For this row the opening is itself the request under test. The other rows open first
            // and inject afterwards: "device information" also uses command 1, so a fault injected
            // earlier would be spent on the opening.
            const bool opening = std::string(request.name) == "open";
            if (!opening) {
                open();
            }
            FaultPlan plan = fault.plan;
            plan.command = request.command;
            wire->inject(plan);
            sent();

            const int64_t startedMicros = clock->nowMicros();
            const QString text = run(request.send());
            EXPECT_EQ(text, fault.text);
            // The clock counts microseconds and the table milliseconds: a dropped reply must take
            // at least 5000 * 1000 = 5,000,000.
            EXPECT_GE(clock->nowMicros() - startedMicros, fault.atLeastMs * 1000);
            // Shows that the plan really met its command. With a wrong number in a row, the
            // request would pass untouched.
            EXPECT_EQ(wire->faultsApplied(), 1);

            // A failed opening ends the session even when the link itself survives, as with a
            // checksum bit. A late reply to the opening still ends in "ok", so that session stays
            // connected.
            const bool failedOpen = opening && fault.text != QStringLiteral("ok");
            const bool lost = fault.dropsConnection || failedOpen;
            // Runs pending events first, so that a reported drop has reached the session before
            // its state is checked.
            drainEvents();
            EXPECT_EQ(session->isConnected(), !lost);
            if (lost) {
                // sent() also empties its record, so the next call shows just what the refused
                // read sent.
                sent();
                EXPECT_EQ(failure(session->readConfig()), connectionLost);
                EXPECT_EQ(sent(), Commands{}) << "refused at once, nothing sent";
                // The device is kept, so the follow-up check after this reconnect sees what the
                // module did with the spoiled request.
                run(session->close());
                connect();
                open();
            } else if (fault.plan.fault == Fault::restartedModule) {
                EXPECT_FALSE(session->sessionId()) << "status 8 forgets the identifier";
            }
            EXPECT_TRUE(session->pendingRequests() == 0);

            request.checkAgain(fault.reachesModule, !lost);
        }
    }
}

// Covers requests still waiting in the queue when the one ahead of them loses the link.
TEST_F(FaultMatrixTest, WorkQueuedBehindALostConnectionIsRefused)
{
    open();
    wire->inject({Fault::disconnect, 3});
    sent();
    // All three start here in this order, but the session sends one at a time. The read is on the
    // wire when the link goes; the other two are still queued.
    auto inFlight = outcome(session->readConfig());
    auto second = outcome(session->readCapabilities());
    auto third = outcome(session->writeInternalBpm(150, 0));
    EXPECT_EQ(session->pendingRequests(), 3);
    // The request in flight reports the link's own failure, while the queued ones get the
    // session's text because they were not sent.
    EXPECT_EQ(run(std::move(inFlight)), QStringLiteral("Bad state: Mock disconnected"));
    EXPECT_EQ(run(std::move(second)), connectionLost);
    EXPECT_EQ(run(std::move(third)), connectionLost);
    EXPECT_EQ(sent(), (Commands{3})) << "nothing reaches a closed link";
    EXPECT_EQ(session->pendingRequests(), 0);
    EXPECT_FALSE(session->isConnected());

    run(session->close());
    connect();
    open();
    // Revision 0 is accepted because the queued write did not reach the module. Had it done so,
    // the revision would be 1 and this write refused as stale.
    EXPECT_EQ(run(session->writeInternalBpm(150, 0)).internalBpm, 150);
}

// A request that times out must free the queue for the one behind it.
TEST_F(FaultMatrixTest, ALostReplyDoesNotHoldUpTheQueue)
{
    open();
    wire->inject({Fault::dropReply, 4});
    auto lost = outcome(session->writeInternalBpm(150, 0));
    auto next = outcome(session->readConfig());
    EXPECT_EQ(run(std::move(lost)), QStringLiteral("Reply timed out"));
    EXPECT_EQ(run(std::move(next)), QStringLiteral("ok"));
    // The 5 seconds are the lost reply's time limit alone; the read queued behind it adds no
    // virtual time.
    EXPECT_EQ(clock->nowMicros(), 5'000'000) << "the next request went out at once";
    EXPECT_EQ(config().internalBpm, 150) << "the write reached the module; only its reply was lost";
}

// A caller that stops waiting does not stop the request: the next operation waits for the
// late reply to be consumed by its own request and then gets its own answer.
TEST_F(FaultMatrixTest, ALateReplyIsNeverTakenForTheNextRequests)
{
    open();
    wire->inject(late(10'000));
    // The limit ends the caller's wait at 3 s while the read stays in flight until its reply
    // arrives at 10 s. The write, queued behind it, has to wait as well, hence two pending
    // requests after the caller has given up.
    auto gaveUp = outcome(withTimeLimit<ConfigSnapshot>(clock, 3000, session->readConfig(),
                                                        QStringLiteral("Too slow")));
    auto write = session->writeInternalBpm(150, 0);
    EXPECT_EQ(run(std::move(gaveUp)), QStringLiteral("Too slow"));
    EXPECT_EQ(clock->nowMicros(), 3'000'000);
    EXPECT_EQ(session->pendingRequests(), 2);

    const ConfigSnapshot written = run(std::move(write));
    EXPECT_GE(clock->nowMicros(), 10'000'000);
    // The late configuration reply carries revision 0 and 120 BPM, so these values show that the
    // write received its own answer.
    EXPECT_EQ(written.revision, 1);
    EXPECT_EQ(written.internalBpm, 150);
    EXPECT_EQ(config(), written);
    EXPECT_EQ(session->pendingRequests(), 0);
}

// The reply of an earlier connection state is never used, however the connection ended.
TEST_F(FaultMatrixTest, AReplyAfterTheConnectionEndedIsDropped)
{
    for (const bool moduleSide : {false, true}) {
        SCOPED_TRACE(moduleSide ? "the module dropped the link" : "the session closed");
        // Each pass needs a module at revision 0, or the second write would be stale.
        device = std::make_shared<MockDevice>(clock);
        connect();
        open();
        wire->inject(late(10'000));
        auto write = outcome(session->writeInternalBpm(150, 0));
        // One second into the ten-second delay the module has handled the write, but its reply is
        // still on the way.
        clock->advance(1000);
        if (moduleSide) {
            run(mock->close());
            drainEvents();
        } else {
            run(session->close());
        }
        EXPECT_FALSE(session->isConnected());
        // The request in flight ends with the same text whichever side closed the link.
        EXPECT_EQ(run(std::move(write)), connectionChanged);
        EXPECT_EQ(session->pendingRequests(), 0);
        // In the first pass the session is already closed, so this also covers closing it twice.
        run(session->close());
        connect();
        open();
        EXPECT_EQ(config().internalBpm, 150) << "the module had handled it";
    }
}

// A scan is several requests inside a 7 s window: a fault on any of them ends the scan with its
// own failure, a reply later than the window ends it with the window's, and the next scan works.
TEST_F(FaultMatrixTest, AWifiScanEndsWithinItsWindow)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        QString text;
    };
    // Command 10 starts the scan and 11 fetches a page. A dropped page reply fails after 5 s,
    // before the 7 s window ends, so it reports the reply's timeout. A reply delayed by 1000 ms
    // fits the window, one delayed by 7500 ms does not.
    const std::vector<Case> cases = {
        {"start: checksum bit", {Fault::flipCrcBit, 10}, QStringLiteral("ProtocolException: crc")},
        {"start: restarted module",
         {Fault::restartedModule, 10},
         QStringLiteral("Module error (code 8).")},
        {"page: dropped reply", {Fault::dropReply, 11}, QStringLiteral("Reply timed out")},
        {"page: late, within the window", late(1000), QStringLiteral("ok")},
        {"page: later than the window", late(7500), QStringLiteral("Wi-Fi scan timed out")},
        {"page: another command", {Fault::wrongCommand, 11}, correlation},
        {"page: disconnect",
         {Fault::disconnect, 11},
         QStringLiteral("Bad state: Mock disconnected")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect();
        open();
        FaultPlan plan = c.plan;
        // late() leaves the command open, and both late rows are about the page.
        if (plan.fault == Fault::lateReply) {
            plan.command = 11;
        }
        wire->inject(plan);
        EXPECT_EQ(run(outcome(session->scanWifiNetworks([] { return false; }))), c.text);
        drainEvents();
        // The disconnect row is the one that loses the link; after the others the same session has
        // to scan again.
        if (!session->isConnected()) {
            run(session->close());
            connect();
            open();
        }
        // After the 7500 ms row the late page is still due when the window ends, so this scan must
        // also get its full list of two networks in spite of it.
        EXPECT_EQ(run(session->scanWifiNetworks([] { return false; })).size(), 2u);
    }
}

} // namespace
} // namespace vesk::test
