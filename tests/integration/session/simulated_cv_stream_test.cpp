// The CV stream through the session against the simulated module: the status record follows
// the configuration, the module's microsecond clock wraps at 2^32 without upsetting frame
// timing, and the lease and frame queue keep their limits.

#include "core/models/cv_stream.h"
#include "integration/session/session_mock_fixture.h"

namespace vesk::test {
namespace {

// The cast comes before the shift, because shifting a 32-bit int by 32 places is undefined.
constexpr int64_t twoTo32 = int64_t(1) << 32;

using Frames = std::vector<std::vector<int64_t>>;

// Every value is the same, since these tests look at timing and queue space and not at what the
// outputs play. The default of eight values gives one per output.
Frames frames(size_t count, size_t values = 8)
{
    return Frames(count, std::vector<int64_t>(values, 2500));
}

class CvStreamTest : public SessionMockTest {
protected:
    // A missing status is recorded as a failure without leaving the test, and the empty record
    // returned keeps the caller's code valid.
    CvStreamStatus status()
    {
        const auto s = run(session->readCvStreamStatus());
        if (!s) {
            ADD_FAILURE() << "the module knows the CV stream";
            return {};
        }
        return *s;
    }
    CvStreamRecord lease() { return run(session->leaseCvStream()); }
    // Frames one millisecond apart starting `aheadUs` after the module time `nowUs`, the start
    // written modulo 2^32 as a client computes it from the module's readings.
    QCoro::Task<CvStreamRecord> queue(int64_t leaseId, int64_t nowUs, int64_t aheadUs, size_t count,
                                      int64_t intervalUs = 1000)
    {
        // From 2^32 - 3000, a frame 5000 ahead starts at 2000. The sum must not be negative,
        // because % keeps the sign in C++; the one negative offset used here starts from a time
        // far above it.
        const int64_t start = (nowUs + aheadUs) % twoTo32;
        return session->writeCvStreamSamples(leaseId, frames(count), start, intervalUs);
    }
    template <typename T> int64_t refusedWith(QCoro::Task<T> task)
    {
        const auto refused = refusal(std::move(task));
        // The value -1 stands for no refusal by the module. The fixture has already recorded the
        // failure by then, and the caller's comparison fails as well.
        return refused ? refused->code() : -1;
    }
};

TEST_F(CvStreamTest, TheStatusFollowsTheClockSettings)
{
    struct Case {
        const char* name;
        int64_t source;
        int64_t bpm;
        int64_t ratio;
        int64_t periodUs;
        int64_t pulses;
    };
    // A MIDI clock period is a 24th of a beat: 60,000,000 / 120 / 24 gives 20,833 after
    // truncation. A negative ratio lengthens it and a positive one shortens it, so 300 BPM times 8
    // gives 1,041. Clock IN and Link count whole beats, so 500,000 divided by 8 in tempo becomes
    // 4,000,000.
    const std::vector<Case> cases = {
        {"TRS MIDI clock", 2, 120, 1, 20'833, 1},
        {"internal, 120 BPM", 5, 120, 1, 20'833, 1},
        {"internal, divided by 2", 5, 120, -2, 41'666, 1},
        {"internal, times 2", 5, 120, 2, 10'416, 1},
        {"internal, 300 BPM times 8", 5, 300, 8, 1'041, 1},
        {"Clock IN", 3, 120, 1, 500'000, 1},
        {"Ableton Link divided by 8", 4, 120, -8, 4'000'000, 0},
    };
    open();
    // Moves the module away from time 0, where every tick count would be 0. Requests take no
    // virtual time here, so each row can expect exactly this reading.
    clock->advanceMicros(123'456);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigSnapshot config = run(session->readConfig());
        // Every write needs the current revision, so each takes it from the result of the one
        // before. The last result is dropped, which is why each row starts with a fresh read.
        config = run(session->writeMidiRouting(4, c.source, 12, true, config.revision));
        config = run(session->writeInternalBpm(c.bpm, config.revision));
        run(session->writeClockRatio(c.ratio, config.revision));

        const CvStreamStatus s = status();
        EXPECT_EQ(s.periodUs, c.periodUs);
        EXPECT_EQ(s.source, c.source);
        EXPECT_EQ(s.ratio, c.ratio);
        // Adding 8 maps the ratios -8 to 8 onto 0 to 16, which stays below the step of 32 between
        // sources. No two combinations in that range share an epoch: source 4 with -8 gives 128,
        // source 5 with 1 gives 169.
        EXPECT_EQ(s.syncEpoch, c.source * 32 + c.ratio + 8);
        EXPECT_EQ(s.pulses, c.pulses);
        EXPECT_EQ(s.stream, (CvStreamRecord{123'456, 64, 0}));
        EXPECT_EQ(s.tickUs % c.periodUs, 0);
        // Ticks count whole periods since the module's start: 123,456 / 20,833 is 5, while the
        // 500,000 and 4,000,000 periods are still at tick 0.
        EXPECT_EQ(s.tick, 123'456 / c.periodUs);
        EXPECT_TRUE(s.playing);
        EXPECT_EQ(syncPosition(s), std::nullopt) << "the transport is not running";
    }
}

TEST_F(CvStreamTest, TheModuleClockWraps)
{
    // The module starts 3 ms before its clock overflows, so the 5 ms advance carries it to 2000 on
    // the other side.
    connect(twoTo32 - 3000);
    open();
    const CvStreamStatus before = status();
    EXPECT_EQ(before.stream.deviceUs, twoTo32 - 3000);
    clock->advance(5);
    const CvStreamStatus after = status();
    EXPECT_EQ(after.stream.deviceUs, 2000);
    // Plain subtraction would give a large negative number here. The helper takes the difference
    // across the wrap and returns the 5000 that really passed.
    EXPECT_EQ(moduleTimeDifference(after.stream.deviceUs, before.stream.deviceUs), 5000);
    // The last tick may lie before the wrap while the reading lies after it, so its age is also
    // taken with the wrapping difference.
    for (const CvStreamStatus& s : {before, after}) {
        const int64_t sinceTick = moduleTimeDifference(s.stream.deviceUs, s.tickUs);
        EXPECT_GE(sinceTick, 0);
        EXPECT_LT(sinceTick, s.periodUs) << "the last tick is the one just before now";
    }
    EXPECT_GE(after.tick, before.tick);
    EXPECT_LE(after.tick - before.tick, 1);
}

TEST_F(CvStreamTest, FramesAreTimedAcrossTheWrap)
{
    connect(twoTo32 - 3000);
    open();
    const CvStreamRecord leased = lease();
    EXPECT_EQ(leased, (CvStreamRecord{twoTo32 - 3000, 64, 1}));
    const int64_t now = leased.deviceUs;

    // 5 ms ahead lands at 2000 after the wrap: a small number that is still in the future.
    const CvStreamRecord queued = run(queue(1, now, 5000, 3));
    EXPECT_EQ(queued.freeFrames, 61);
    EXPECT_EQ(queued.lease, 1);

    struct Case {
        const char* name;
        int64_t aheadUs;
        size_t count;
        int64_t intervalUs;
        int64_t code;
    };
    // Three frames are queued at 5000, 6000 and 7000 ahead. A frame at 6500 therefore comes too
    // early and gets code 3, unlike the other rows with code 1. In the row for the last frame, the
    // first is inside the limit at 1,999,500 but the second falls at 2,000,500.
    const std::vector<Case> refused = {
        {"just behind now, across the wrap", -1000, 1, 0, 1},
        {"now itself", 0, 1, 0, 1},
        {"first frame beyond 2 s", 2'000'001, 1, 0, 1},
        {"last frame beyond 2 s", 1'999'500, 2, 1000, 1},
        {"frames closer than 1 ms", 100'000, 2, 999, 1},
        {"several frames without an interval", 100'000, 2, 0, 1},
        {"not after the last queued frame", 6500, 1, 0, 3},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusedWith(queue(1, now, c.aheadUs, c.count, c.intervalUs)), c.code);
    }
    // The count drops from 61 to 60, so none of the refused requests left a frame in the queue.
    // One microsecond after the last frame at 7000 is enough.
    EXPECT_EQ(run(queue(1, now, 7001, 1, 0)).freeFrames, 60) << "just after the last one";

    // Ten milliseconds pass the last frame at 7001. The clock reads -3000 + 10,000 = 7000, all 64
    // places are free again and the lease is still held.
    clock->advance(10);
    const CvStreamStatus played = status();
    EXPECT_EQ(played.stream, (CvStreamRecord{7000, 64, 1})) << "all four frames have played";
    EXPECT_EQ(played.outputMask, 255);
}

// The payload limit allows seven eight-value frames a request, so a full queue takes several.
TEST_F(CvStreamTest, TheQueueHoldsSixtyFourFrames)
{
    open();
    const int64_t now = lease().deviceUs;
    int64_t ahead = 1000;
    // Nine requests of seven frames make 63, the last of them at 63,000. The clock stands still
    // meanwhile, so nothing plays and frees a place while the queue fills.
    for (int request = 0; request < 9; ++request) {
        run(queue(1, now, ahead, 7));
        ahead += 7000;
    }
    // A request that does not fit is refused as a whole. If one of its two frames had been kept,
    // the single frame after it would no longer fit.
    EXPECT_EQ(refusedWith(queue(1, now, ahead, 2)), 4) << "65 frames";
    EXPECT_EQ(run(queue(1, now, ahead, 1)).freeFrames, 0);
    EXPECT_EQ(refusedWith(queue(1, now, ahead + 1000, 1)), 4);

    // Eight frames do not fit one request: refused before anything is sent.
    sent();
    EXPECT_EQ(failure(queue(1, now, ahead + 1000, 8)), QStringLiteral("ProtocolException: cbor"));
    EXPECT_EQ(sent(), Commands{});

    // One frame at start 0 and interval 0 plays at once and empties the queue.
    EXPECT_EQ(run(session->writeCvStreamSamples(1, frames(1))).freeFrames, 64);
}

TEST_F(CvStreamTest, TheLeaseIsHeldOncePerConnection)
{
    open();
    EXPECT_EQ(lease().lease, 1);
    EXPECT_EQ(refusedWith(session->leaseCvStream()), 4) << "already leased";
    // The module time is still 0, because the clock has not been advanced since the connection was
    // made. The start is valid, so the refusal is about the lease.
    EXPECT_EQ(refusedWith(queue(2, 0, 5000, 1)), 3) << "someone else's lease";
    run(session->releaseCvLease(1));
    EXPECT_EQ(status().stream, (CvStreamRecord{0, 64, 0}));
    EXPECT_EQ(refusedWith(queue(1, 0, 5000, 1)), 3) << "released";
    EXPECT_EQ(refusedWith(session->releaseCvLease(1)), 3);
    // Lease numbers count up within a connection, so an old number cannot match a later lease. A
    // new connection starts again at 1.
    EXPECT_EQ(lease().lease, 2);
    // Leaves a lease and three waiting frames behind, so that the new connection below has
    // something to prove gone.
    run(queue(2, 0, 5000, 3));

    connect();
    open();
    const CvStreamStatus fresh = status();
    EXPECT_EQ(fresh.stream, (CvStreamRecord{0, 64, 0})) << "lease and queue end with the link";
    EXPECT_EQ(fresh.outputMask, 0);
    EXPECT_EQ(lease().lease, 1);
}

// The release the players make when they stop: it gives the outputs back, reads the lease from
// the module when the player does not know it, and ends the session instead of failing.
TEST_F(CvStreamTest, TheAbsorbingReleaseGivesTheOutputsBackOrEndsTheSession)
{
    struct Case {
        const char* name;
        bool leased;
        std::optional<int64_t> lease;
        std::optional<FaultPlan> fault;
        Commands sent;
        bool closes;
    };
    // Status read and release share command 24, so an unknown lease shows up as two of them. With
    // no lease held the read is enough, and with lease 0 given nothing is sent. A lost status
    // reply stops the sequence before the release.
    const std::vector<Case> cases = {
        {"the lease given", true, 1, {}, {24}, false},
        {"the lease read from the module", true, std::nullopt, {}, {24, 24}, false},
        {"no lease held", false, std::nullopt, {}, {24}, false},
        {"lease 0 given", true, 0, {}, {}, false},
        {"someone else's lease", true, 2, {}, {24}, true},
        {"the status reply lost", true, std::nullopt, FaultPlan(Fault::dropReply, 24), {24}, true},
        {"the release reply damaged", true, 1, FaultPlan(Fault::flipCrcBit, 24), {24}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets its own connection, because some rows end with the session closed and the
        // lease number must start at 1.
        connect();
        open();
        if (c.leased) {
            ASSERT_EQ(lease().lease, 1);
        }
        // Planned only after the lease is taken, so the fault meets the release and not the setup.
        if (c.fault) {
            wire->inject(*c.fault);
        }
        sent();
        // The release succeeds from the caller's view in every row, including those with a fault.
        // The caller learns of trouble only through the session, which is checked next.
        EXPECT_EQ(failure(session->releaseCvStream(c.lease)), QStringLiteral("no failure"));
        EXPECT_EQ(sent(), c.sent);
        drainEvents();
        EXPECT_EQ(session->isConnected(), !c.closes);
        EXPECT_EQ(session->pendingRequests(), 0);
        if (c.closes) {
            EXPECT_EQ(session->sessionId(), std::nullopt);
            // A later operation fails with the reconnect message instead of waiting for a reply.
            EXPECT_EQ(failure(session->readConfig()), connectionLost);
            connect();
            open();
            EXPECT_EQ(lease().lease, 1) << "the outputs ended with the link";
            continue;
        }
        const CvStreamStatus after = status();
        // True only for the row that passes lease 0, since an empty optional does not compare
        // equal to 0. Nothing was released there, so lease 1 and the full output mask must still
        // be in place.
        const bool kept = c.leased && c.lease == 0;
        EXPECT_EQ(after.stream.lease, kept ? 1 : 0);
        EXPECT_EQ(after.outputMask, kept ? 255 : 0);
    }
}

} // namespace
} // namespace vesk::test
