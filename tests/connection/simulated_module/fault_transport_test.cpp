// The fault-injecting transport over the simulated module, at the frame level: each fault
// shows up as the failure or damaged reply it stands for, and the next request goes through.

#include "connection/simulated_module/mock_transport.h"
#include "connection/simulated_module/module_fixture.h"
#include "core/protocol/protocol_exception.h"
#include "support/fault_transport.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <functional>

namespace vesk::test {
namespace {

// Holds a module, the plain transport to it and the fault layer around that transport. Tests work
// on raw frames without a session object, so a damaged reply reaches them as bytes instead of
// being rejected on the way.
class FaultTransportTest : public ::testing::Test {
protected:
    FaultTransportTest()
    {
        fault =
            std::make_shared<FaultTransport>(std::make_shared<MockTransport>(device, clock), clock);
        // The manual clock is handed to runTask so that waits pass in simulated time; the 5 and 12
        // second cases below do not hold up the test run.
        runTask(fault->open(), clock.get());
    }
    // Returns the reply frame undecoded. Callers choose between readReply for a good frame and
    // decodeControlFrame where the header itself is under test.
    QByteArray send(int64_t command, const PayloadMap& request)
    {
        return runTask(fault->request(requestFrame(command, request)), clock.get());
    }
    // Command 3 reads the configuration and key 1 is its revision. It goes through the fault layer
    // too, so it also proves that the transport still works after a fault.
    int64_t revision() { return readReply(send(3, {}), 3).integer(1); }

    // Must stay declared before device, whose initialiser uses it; members are initialised in
    // declaration order.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MockDevice> device = std::make_shared<MockDevice>(clock);
    std::shared_ptr<FaultTransport> fault;
};

FaultPlan lateBy(int64_t ms)
{
    FaultPlan plan(Fault::lateReply);
    plan.delayMs = ms;
    return plan;
}

// Sets the tempo (key 12) to 150. Key 0 names the revision being changed, 0, so the write is
// accepted by a module that has not been written to yet.
const PayloadMap tempoWrite = withSession({{0, I(0)}, {12, I(150)}});

TEST_F(FaultTransportTest, EachFaultSpoilsOneReply)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        // Checks the spoiled exchange, given the reply bytes (or the failure text).
        std::function<void(const QByteArray&, const QString&)> check;
        int64_t revisionAfter; // 1 when the module handled the write
    };
    // Gives the reason a frame was refused, or an empty string when it decodes, so a fault that
    // failed to spoil the frame shows up as a mismatch.
    const auto reason = [](const QByteArray& bytes) {
        try {
            decodeControlFrame(bytes);
        } catch (const ProtocolException& e) {
            return e.reason();
        }
        return QString();
    };
    const std::vector<Case> cases = {
        {"dropped reply",
         {Fault::dropReply},
         [&](const QByteArray&, const QString& error) {
             EXPECT_EQ(error, QStringLiteral("Reply timed out"));
             EXPECT_GE(clock->nowMicros(), 5'000'000);
         },
         1},
        {"late reply", lateBy(12'000),
         [&](const QByteArray& bytes, const QString&) {
             // The reply arrives intact, well after the 5 seconds at which a dropped one times
             // out.
             EXPECT_EQ(readReply(bytes, 4).status, 0);
             EXPECT_GE(clock->nowMicros(), 12'000'000);
         },
         1},
        {"checksum bit",
         {Fault::flipCrcBit},
         [&](const QByteArray& bytes, const QString&) {
             EXPECT_EQ(reason(bytes), QStringLiteral("crc"));
         },
         1},
        {"truncated",
         {Fault::truncate},
         [&](const QByteArray& bytes, const QString&) {
             EXPECT_EQ(reason(bytes), QStringLiteral("truncated"));
         },
         1},
        {"sequence",
         {Fault::wrongSequence},
         [](const QByteArray& bytes, const QString&) {
             const ControlFrame f = decodeControlFrame(bytes);
             // The request went out with sequence 7; this fault changes that one field to 8 and
             // leaves the command alone.
             EXPECT_EQ(f.sequence, 8);
             EXPECT_EQ(f.command, 4);
         },
         1},
        {"command",
         {Fault::wrongCommand},
         [](const QByteArray& bytes, const QString&) {
             const ControlFrame f = decodeControlFrame(bytes);
             // The counterpart of the sequence case: command 4 becomes 5 while the sequence stays
             // 7.
             EXPECT_EQ(f.command, 5);
             EXPECT_EQ(f.sequence, 7);
         },
         1},
        {"kind",
         {Fault::wrongKind},
         [](const QByteArray& bytes, const QString&) {
             EXPECT_EQ(decodeControlFrame(bytes).kind, frameKindRequest);
         },
         1},
        {"restarted module",
         {Fault::restartedModule},
         [](const QByteArray& bytes, const QString&) {
             const Answer a = readReply(bytes, 4);
             // Status 8 is the answer for a session the module does not know. The write was not
             // carried out, hence revision 0 afterwards.
             EXPECT_EQ(a.status, 8);
             EXPECT_TRUE(a.map.isEmpty());
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh module per case, because tempoWrite needs revision 0. The clock is kept, so its
        // time adds up from case to case and the checks on it are lower bounds.
        device = std::make_shared<MockDevice>(clock);
        fault =
            std::make_shared<FaultTransport>(std::make_shared<MockTransport>(device, clock), clock);
        runTask(fault->open(), clock.get());
        fault->inject(c.plan);
        QByteArray bytes;
        QString error;
        try {
            // When this throws, bytes stays empty and the check gets the error text; otherwise
            // error stays empty and the check gets the frame.
            bytes = send(4, tempoWrite);
        } catch (const VeskError& e) {
            error = e.text();
        }
        c.check(bytes, error);
        EXPECT_EQ(fault->faultsApplied(), 1);
        EXPECT_EQ(revision(), c.revisionAfter); // and the next request works
    }
}

TEST_F(FaultTransportTest, DisconnectInTheMiddleOfARequest)
{
    // The spy has to be attached before the disconnect, or the signal would be missed.
    QSignalSpy events(fault.get(), &ControlTransport::events);
    fault->inject({Fault::disconnect});
    try {
        send(4, tempoWrite);
        ADD_FAILURE() << "answered";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Mock disconnected"));
    }
    // Lets posted events run before the signals are counted.
    drainEvents();
    EXPECT_EQ(events.count(), 1);
    EXPECT_THROW(send(3, {}), StateError);

    // The module handled the write before the link dropped; a new connection sees it.
    auto next = std::make_shared<MockTransport>(device, clock);
    runTask(next->open(), clock.get());
    // The new transport shares the module but not the fault layer. The tempo was written under key
    // 12 and is read back under key 15.
    const QByteArray reply = runTask(next->request(requestFrame(3, {})), clock.get());
    EXPECT_EQ(readReply(reply, 3).integer(15), 150);
}

TEST_F(FaultTransportTest, PlansPickTheirRequests)
{
    // Fault, command, matching requests to skip, and how many to spoil. This plan lets the first
    // command 3 pass and spoils the next two; the -1 in the plan below sets no limit.
    fault->inject({Fault::restartedModule, 3, 1, 2});
    fault->inject({Fault::wrongKind, 1, 0, -1});
    // A reply whose kind was changed to a request has no usable status, so it is reported as -1,
    // which no other reply here returns.
    const auto status = [&](int64_t command) {
        const ControlFrame f = decodeControlFrame(send(command, {}));
        return f.kind == frameKindRequest ? -1 : f.status;
    };
    EXPECT_EQ(status(3), 0); // skipped
    EXPECT_EQ(status(2), 0); // another command
    EXPECT_EQ(status(3), 8);
    EXPECT_EQ(status(3), 8);
    EXPECT_EQ(status(3), 0);  // used up
    EXPECT_EQ(status(1), -1); // every time
    EXPECT_EQ(status(1), -1);
    // Requests are recorded whether or not their reply was spoiled. Of these seven, four were: two
    // under each plan.
    EXPECT_EQ(fault->commandsSeen(), (std::vector<int64_t>{3, 2, 3, 3, 3, 1, 1}));
    EXPECT_EQ(fault->faultsApplied(), 4);
}

} // namespace
} // namespace vesk::test
