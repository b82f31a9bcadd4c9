/*
 * Drives the CV stream calls, which share command 24 and tell their operation by key 0: 0 asks for
 * the status, 1 takes a lease, 2 sends samples and 3 releases. The lease number given by the
 * module links the later calls, and all but the status also carry the session identifier. Badly
 * shaped frames fail before they enter the request queue. The plain release passes its failure on
 * and leaves the session open, while the absorbing one hides the failure by closing the session.
 * The last tests follow a connection loss to the interface the players use.
 */
#include "cv_session_fixture.h"

#include <QSignalSpy>

using namespace vesk;
using namespace vesk::test;

namespace {

using Commands = std::vector<int64_t>;
using Frames = std::vector<std::vector<int64_t>>;

// Builds a complete status reply with a different value under each key, so that a decoder mixing
// up keys is caught: key 1 gives 10 and key 2 gives 20. Key 10 is the one boolean.
PayloadMap statusMap(int64_t lease)
{
    PayloadMap map;
    for (int64_t key = 0; key < 16; ++key) {
        map.insert(key, key == 10 ? B(true) : I(key == 0 ? lease : key * 10));
    }
    return map;
}

// The reply to a lease, sample or release request. Its key order is the reverse of CvStreamRecord,
// which starts with the device time and ends with the lease.
PayloadMap record(int64_t lease, int64_t freeFrames = 64, int64_t deviceUs = 1000)
{
    return {{0, I(lease)}, {1, I(freeFrames)}, {2, I(deviceUs)}};
}

} // namespace

TEST_F(SessionTest, StatusIsAskedWithoutTheIdentifierAndOnlyWhileTheModuleKnowsIt)
{
    open();
    transport->push(ScriptedReply::ok(statusMap(3)));
    const auto status = run(session->readCvStreamStatus());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream, (CvStreamRecord{20, 10, 3}));
    EXPECT_TRUE(status->playing);
    EXPECT_EQ(lastMap(), (PayloadMap{{0, I(0)}}));

    // Status 2 on the second request marks the stream as unknown to this module, so the third call
    // returns empty without sending. The mark ends with the connection: after reopening, the
    // status is asked for again.
    transport->push(ScriptedReply::withStatus(2));
    EXPECT_EQ(run(session->readCvStreamStatus()), std::nullopt);
    EXPECT_EQ(run(session->readCvStreamStatus()), std::nullopt);
    EXPECT_EQ(sentCommands(), (Commands{24, 24})) << "not asked again in this connection";

    run(session->close());
    open();
    // A status without key 15 is malformed, which is a failure and not the empty result of a
    // module without a stream.
    transport->push(ScriptedReply::ok(without(statusMap(3), 15)));
    EXPECT_EQ(failure(session->readCvStreamStatus()), "ProtocolException: schema");
}

TEST_F(SessionTest, LeaseSamplesAndReleaseCarryTheIdentifier)
{
    open();
    transport->answer(24, [](const SentRequest& sent) {
        // A lease request gets the new lease 5; the other operations get back the lease they sent
        // under key 1.
        return ScriptedReply::ok(record(sent.map->integer(0) == 1 ? 5 : sent.map->integer(1)));
    });
    EXPECT_EQ(run(session->leaseCvStream()), (CvStreamRecord{1000, 64, 5}));
    EXPECT_EQ(lastMap(), (PayloadMap{{0, I(1)}, {1, I(255)}, {2, I(7)}}));

    CvStreamSession& players = *session;
    EXPECT_EQ(run(players.writeCvStreamSamples(5, Frames{{-1, 5000}, {0, -5000}}, 4000, 250)).lease,
              5);
    // Samples go out frame by frame as four hex digits each, in two's complement with the high
    // byte first: -1 is ffff, 5000 is 1388, 0 is 0000, and -5000 is 65536 - 5000 = 60536, or ec78.
    EXPECT_EQ(lastMap(), (PayloadMap{{0, I(2)},
                                     {1, I(5)},
                                     {2, I(7)},
                                     {3, I(4000)},
                                     {4, I(250)},
                                     {5, T("ffff13880000ec78")}}));
    // Start and interval may each reach 2^32 - 1; one more is refused, as the rows of the
    // bad-frame test show.
    run(players.writeCvStreamSamples(5, Frames{{1}, {2}}, 0xFFFFFFFFLL, 0xFFFFFFFFLL));
    EXPECT_EQ(lastMap().integer(3), 0xFFFFFFFFLL) << "the last reading of the module's clock";
    // Start and interval default to 0 when left out, and both keys are still sent.
    run(players.writeCvStreamSamples(5, Frames{{100}}));
    EXPECT_EQ(lastMap().integer(3), 0);
    EXPECT_EQ(lastMap().integer(4), 0);

    run(session->releaseCvLease(5));
    EXPECT_EQ(lastMap(), (PayloadMap{{0, I(3)}, {1, I(5)}, {2, I(7)}}));

    // Key 2 is absent, so the reply does not decode as a stream record.
    transport->push(ScriptedReply::ok({{0, I(5)}, {1, I(64)}}));
    EXPECT_EQ(failure(session->leaseCvStream()), "ProtocolException: schema");
    transport->push(ScriptedReply::withStatus(3));
    EXPECT_EQ(failure(session->releaseCvLease(5)), "Module error (code 3).");
    EXPECT_TRUE(session->isConnected()) << "the plain release leaves the session alone";
}

TEST_F(SessionTest, BadFramesAreRefusedBeforeAnythingIsQueued)
{
    open();
    SharedCompletion<void> held;
    // An unanswered activity request occupies the queue, so a write that had to wait for its turn
    // could not be ready below. The pending count of 1 is this request alone.
    transport->push(ScriptedReply::ok({{0, I(0)}, {1, I(0)}}).heldBy(held));
    auto busy = session->readActivity();
    drainEvents();
    struct Row {
        Frames frames;
        int64_t startUs;
        int64_t intervalUs;
        const char* error;
    };
    const char* samples = "ProtocolException: cv_stream_samples";
    const char* range = "Invalid value";
    // The first four rows break the rules for frames: at least one frame, at most eight values in
    // it, the same width throughout, and no value above 5000. The other four put start or interval
    // just outside 0 to 2^32 - 1 and fail with a different text.
    const Row rows[] = {
        {Frames{}, 0, 0, samples},
        {Frames{{0, 0, 0, 0, 0, 0, 0, 0, 0}}, 0, 0, samples},
        {Frames{{1}, {1, 2}}, 0, 0, samples},
        {Frames{{5001}}, 0, 0, samples},
        {Frames{{1}, {2}}, -1, 250, range},
        {Frames{{1}, {2}}, 0x1'0000'0000LL, 250, range},
        {Frames{{1}, {2}}, 1000, -1, range},
        {Frames{{1}, {2}}, 1000, 0x1'0000'0000LL, range},
    };
    for (const Row& row : rows) {
        auto write = session->writeCvStreamSamples(5, row.frames, row.startUs, row.intervalUs);
        EXPECT_TRUE(write.isReady()) << "refused without waiting for its turn";
        EXPECT_EQ(session->pendingRequests(), 1);
        EXPECT_EQ(failure(std::move(write)), row.error) << row.startUs << " " << row.intervalUs;
    }
    held.complete();
    run(std::move(busy));

    // Eight full frames do not fit one request's payload: refused in its turn, unsent.
    const Frames tooMany(8, std::vector<int64_t>(8, 0));
    // Equal frames of eight zeros pass the early checks, so this failure comes from encoding the
    // payload: the samples alone take 8 x 8 x 4 = 256 hex digits.
    EXPECT_EQ(failure(session->writeCvStreamSamples(5, tooMany, 1000, 250)),
              "ProtocolException: cbor");
    EXPECT_EQ(sentCommands(), (Commands{17}));
    EXPECT_TRUE(session->isConnected());
}

TEST_F(SessionTest, TheAbsorbingReleaseEndsTheSessionWhenItFails)
{
    struct Row {
        const char* name;
        // Empty means the lease has to be looked up with a status request first; 0 means none is
        // held, so nothing is sent.
        std::optional<int64_t> lease;
        std::vector<ScriptedReply> replies;
        Commands sent;
        bool closed;
    };
    const auto transportFailure =
        ScriptedReply::fail(std::make_exception_ptr(TimeoutError(QStringLiteral("timed out"))));
    // The session stays open when the lease is released or there is nothing to release, which
    // includes lease 0 in the status and a module that answers status 2. After a refusal, a
    // timeout or an unreadable reply there is no proof that the lease is gone, and the session is
    // closed.
    const Row rows[] = {
        {"given lease", 4, {ScriptedReply::ok(record(0))}, {24}, false},
        {"lease from the status",
         std::nullopt,
         {ScriptedReply::ok(statusMap(9)), ScriptedReply::ok(record(0))},
         {24, 24},
         false},
        {"no lease held", std::nullopt, {ScriptedReply::ok(statusMap(0))}, {24}, false},
        {"given lease 0", 0, {}, {}, false},
        {"module without a stream", std::nullopt, {ScriptedReply::withStatus(2)}, {24}, false},
        {"release refused", 4, {ScriptedReply::withStatus(3)}, {24}, true},
        {"status read fails", std::nullopt, {transportFailure}, {24}, true},
        {"malformed release reply", 4, {ScriptedReply::ok({})}, {24}, true},
    };
    for (const Row& row : rows) {
        open();
        for (const ScriptedReply& reply : row.replies) {
            transport->push(reply);
        }
        // closeCalls adds up over the rows, including the close that ends each of them, so only
        // the difference belongs to this release.
        const int closesBefore = transport->closeCalls;
        EXPECT_EQ(failure(session->releaseCvStream(row.lease)), "no failure") << row.name;
        EXPECT_EQ(sentCommands(), row.sent) << row.name;
        EXPECT_EQ(!session->isConnected(), row.closed) << row.name;
        EXPECT_EQ(transport->closeCalls - closesBefore, row.closed ? 1 : 0) << row.name;
        // Picks the row where a lookup is followed by a release: lease 9 must come from the status
        // reply, and 7 is the session identifier.
        if (row.lease == std::nullopt && row.sent.size() == 2) {
            EXPECT_EQ(lastMap(), (PayloadMap{{0, I(3)}, {1, I(9)}, {2, I(7)}})) << row.name;
        }
        run(session->close());
    }
}

TEST_F(SessionTest, OnlyAFailedCloseReachesTheCallerOfTheAbsorbingRelease)
{
    const QString stuck = QStringLiteral("Bad state: stuck");
    open();
    // Stays set for the whole test, so both closes that the releases cause below fail with it.
    transport->closeFailure = std::make_exception_ptr(StateError(QStringLiteral("stuck")));

    // A release that succeeds never closes, so the broken close stays out of sight.
    transport->push(ScriptedReply::ok(record(0)));
    EXPECT_EQ(failure(session->releaseCvStream(4)), "no failure");
    EXPECT_EQ(transport->closeCalls, 0);

    // The module refuses the release; the close that absorbs it fails with its own error.
    transport->push(ScriptedReply::withStatus(3));
    EXPECT_EQ(failure(session->releaseCvStream(4)), stuck);
    EXPECT_EQ(transport->closeCalls, 1);
    EXPECT_FALSE(session->isConnected()) << "closed all the same";
    EXPECT_EQ(session->sessionId(), std::nullopt);

    // Not connected any more: the queue refuses at once and the close fails again.
    transport->clearSent();
    EXPECT_EQ(failure(session->releaseCvStream(std::nullopt)), stuck);
    EXPECT_TRUE(transport->sent().empty());
    EXPECT_EQ(transport->closeCalls, 2);
}

TEST_F(SessionTest, ThePlayersFaceReportsConnectionLoss)
{
    open();
    CvStreamSession& players = *session;
    int losses = 0;
    QObject::connect(&players.connectionEvents(), &ControlTransport::events,
                     [&losses] { ++losses; });
    transport->emitLoss();
    // Counted before any events are drained, so the loss has to be forwarded from within
    // emitLoss() itself.
    EXPECT_EQ(losses, 1);
    drainEvents();
    EXPECT_EQ(failure(players.leaseCvStream()), connectionLost);
}

TEST_F(SessionTest, ALossReportedDuringTheSessionsOwnCloseIsForwarded)
{
    open();
    CvStreamSession& players = *session;
    int playerEvents = 0;
    QObject::connect(&players.connectionEvents(), &ControlTransport::events,
                     [&playerEvents] { ++playerEvents; });
    QSignalSpy lost(session.get(), &DeviceSession::connectionLost);

    // The link goes down while the transport closes, as a BLE link does.
    SharedCompletion<void> closing;
    // Holds the transport's close open, so that the loss arrives in the middle of the session's
    // own close.
    transport->closeGate = closing;
    auto close = session->close();
    drainEvents();
    // Taken once the close is under way, so that a change seen after the loss cannot come from the
    // start of the close.
    const int64_t generation = session->generation();
    transport->emitLoss();
    drainEvents();
    EXPECT_EQ(playerEvents, 1);
    EXPECT_EQ(lost.count(), 1) << "the session says what its players see";
    EXPECT_EQ(session->generation(), generation) << "the closed session is not changed by it";
    closing.complete();
    run(std::move(close));

    transport->closeGate.reset();
    open();
    // A loss remembered from the closed connection would show here as a dropped session or a
    // second signal.
    EXPECT_TRUE(session->isConnected()) << "the next open is not taken for lost";
    EXPECT_EQ(lost.count(), 1);
}
