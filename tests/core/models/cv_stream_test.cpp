/*
 * Checks how CV stream requests, replies and sync decisions are computed, with no module attached.
 * Sample frames go in as integer vectors and come out as hex text inside a payload keyed by
 * integers; replies go the other way, from a payload map to a status or record struct. The sync
 * tests skip decoding, fill status structs directly and check the position, restart and poll
 * results drawn from them. Finally a fake session records its write calls, which makes the default
 * timing arguments of the session interface visible.
 */
#include "core/models/cv_stream.h"

#include "core/transport/control_transport.h"
#include "support/failure_text.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using vesk::test::reasonOf;

namespace {

using Frames = std::vector<std::vector<int64_t>>;

// Builds a reply with keys 0 to 15. With the default tick the values all differ, so a decoder that
// mixes up two keys yields a wrong field. The tick is a parameter so that a test can move it past
// the signed 32-bit range.
PayloadMap statusMap(int64_t tick = 7)
{
    PayloadMap map;
    const int64_t values[16] = {11,   40, 123456, 4,   2, 3,    1000, 500000,
                                tick, 24, 0,      250, 9, 2000, 16,   255};
    // Key 10 is a boolean, so the 0 at that place in the array is never used.
    for (int64_t key = 0; key < 16; ++key) {
        map.insert(key,
                   key == 10 ? PayloadValue::boolean(true) : PayloadValue::integer(values[key]));
    }
    return map;
}

// Fixes the tick at 100, the base from which the link rows below count their expected positions.
CvStreamStatus linkStatus(int64_t tickUs, int64_t transportUs, int64_t periodUs)
{
    CvStreamStatus s;
    s.source = 4;
    s.transport = transportStarted;
    s.tick = 100;
    s.tickUs = tickUs;
    s.transportUs = transportUs;
    s.periodUs = periodUs;
    return s;
}

} // namespace

TEST(CvStreamSamples, WritesFourHexDigitsPerValue)
{
    // Eight values are the widest frame accepted here, giving 8 * 4 = 32 digits; nine are refused
    // in the next test.
    EXPECT_EQ(cvStreamSampleText({{0, 0, 0, 0, 0, 0, 0, 0}}), QString(32, QLatin1Char('0')));
    EXPECT_EQ(cvStreamSampleText({{-1}}), "ffff");
    EXPECT_EQ(cvStreamSampleText({{5000}}), "1388");
    // Negative values are 16-bit two's complement: 65536 - 5000 = 60536, which is ec78.
    EXPECT_EQ(cvStreamSampleText({{-5000}}), "ec78");
    // Frames are joined without a separator, so the text alone does not tell two frames of two
    // from one frame of four.
    EXPECT_EQ(cvStreamSampleText({{1, 2}, {-2, 255}}), "00010002fffe00ff");
}

TEST(CvStreamSamples, RefusesBadFramesBeforeSending)
{
    struct Case {
        const char* name;
        Frames frames;
    };
    // The first frame sets the width for the rest. One row puts its 5001 in the second frame, so
    // checking the first frame alone would not catch it.
    const std::vector<Case> cases = {
        {"no frames", {}},
        {"empty first frame", {{}}},
        {"nine values", {{0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"second frame of another width", {{0, 0}, {0}}},
        {"above 5000 mV", {{0}, {5001}}},
        {"below -5000 mV", {{-5001}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reasonOf([&] { cvStreamSamplesRequest(1, c.frames); }), "cv_stream_samples")
            << c.name;
    }
}

TEST(CvStreamRequests, CarryTheOperationAndArguments)
{
    EXPECT_EQ(cvStreamStatusRequest(), (PayloadMap{{0, PayloadValue::integer(0)}}));
    EXPECT_EQ(cvStreamLeaseRequest(),
              (PayloadMap{{0, PayloadValue::integer(1)}, {1, PayloadValue::integer(255)}}));
    EXPECT_EQ(cvStreamReleaseRequest(12),
              (PayloadMap{{0, PayloadValue::integer(3)}, {1, PayloadValue::integer(12)}}));
    // Whole maps are compared, so an extra entry fails too; key 2 must stay absent here.
    EXPECT_EQ(cvStreamSamplesRequest(12, {{-1, 1}}, 1000, 250),
              (PayloadMap{{0, PayloadValue::integer(2)},
                          {1, PayloadValue::integer(12)},
                          {3, PayloadValue::integer(1000)},
                          {4, PayloadValue::integer(250)},
                          {5, PayloadValue::text(QStringLiteral("ffff0001"))}}));
}

TEST(CvStreamRecords, DecodeStatusAndStreamReplies)
{
    const CvStreamStatus s = decodeCvStreamStatus(statusMap());
    // The record lists its values in the reverse of key order: key 2 gives 123456, key 1 gives 40
    // and key 0 gives 11.
    EXPECT_EQ(s.stream, (CvStreamRecord{123456, 40, 11}));
    EXPECT_EQ(s.source, 4);
    EXPECT_EQ(s.ratio, 2);
    EXPECT_EQ(s.syncEpoch, 3);
    EXPECT_EQ(s.tickUs, 1000);
    EXPECT_EQ(s.periodUs, 500000);
    EXPECT_EQ(s.tick, 7);
    EXPECT_EQ(s.pulses, 24);
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.transport, 250);
    EXPECT_EQ(s.transportRevision, 9);
    EXPECT_EQ(s.transportUs, 2000);
    EXPECT_EQ(s.songPosition, 16);
    EXPECT_EQ(s.outputMask, 255);

    // The tick travels as an unsigned 32-bit number and is read as signed, so 0xFFFFFFFF becomes
    // -1. 0x100000000 needs a 33rd bit and is refused instead of being cut to 0.
    EXPECT_EQ(decodeCvStreamStatus(statusMap(0xFFFFFFFFLL)).tick, -1);
    EXPECT_EQ(decodeCvStreamStatus(statusMap(0x80000000LL)).tick, -2147483648LL);
    EXPECT_EQ(reasonOf([] { decodeCvStreamStatus(statusMap(0x100000000LL)); }), "schema");
    // Integer 1 does not pass for true: the kind of the value is checked as well as its presence.
    PayloadMap wrongKind = statusMap();
    wrongKind.insert(10, PayloadValue::integer(1));
    EXPECT_EQ(reasonOf([&] { decodeCvStreamStatus(wrongKind); }), "schema");
    PayloadMap short15 = statusMap();
    short15.remove(15);
    EXPECT_EQ(reasonOf([&] { decodeCvStreamStatus(short15); }), "schema");

    EXPECT_EQ(decodeCvStreamRecord(vesk::test::intMap({5, 30, 777})), (CvStreamRecord{777, 30, 5}));
    EXPECT_EQ(reasonOf([] { decodeCvStreamRecord(vesk::test::intMap({5, 30})); }), "schema");
    EXPECT_EQ(reasonOf([] { decodeCvStreamRecord(vesk::test::intMap({5, 30, 1, 2})); }), "schema");
}

TEST(CvStreamSync, PositionFollowsTheSource)
{
    struct Case {
        const char* name;
        CvStreamStatus status;
        std::optional<CvSyncPosition> position;
    };
    // Uses the same times as a link row that does give a position, so the missing result comes
    // from the transport value alone.
    CvStreamStatus stopped = linkStatus(0, 1500, 1000);
    stopped.transport = 252;
    // The period is zero here, yet sources 1, 5 and -1 still give a position, so they do not
    // depend on link timing.
    auto withSource = [](int64_t source) {
        CvStreamStatus s = linkStatus(0, 0, 0);
        s.source = source;
        return s;
    };
    // Link rows count periods from tick 100. With 1500 us and a period of 1000 that is 1.5,
    // rounded to 2, giving tick 102 and remainder -0.5. The difference is rounded, not the sum:
    // -1.5 becomes -2 and tick 98, while rounding 98.5 would give 99. Across the wrap, 0x100 -
    // 0xFFFFFF00 is 512 modulo 2^32, exactly one period.
    const std::vector<Case> cases = {
        {"transport stopped", stopped, std::nullopt},
        {"MIDI clock", withSource(1), CvSyncPosition{0.0, 1}},
        {"internal clock", withSource(5), CvSyncPosition{0.0, 1}},
        {"negative source", withSource(-1), CvSyncPosition{0.0, 1}},
        {"Clock IN", withSource(3), std::nullopt},
        {"unknown source", withSource(6), std::nullopt},
        {"link, half rounds away from zero", linkStatus(0, 1500, 1000), CvSyncPosition{-0.5, 102}},
        {"link, 2.5 is not rounded to even", linkStatus(0, 2500, 1000), CvSyncPosition{-0.5, 103}},
        {"link, negative half", linkStatus(1500, 0, 1000), CvSyncPosition{0.5, 98}},
        {"link across the clock wrap", linkStatus(0xFFFFFF00LL, 0x100, 512),
         CvSyncPosition{0.0, 101}},
        {"link without a period", linkStatus(0, 1500, 0), std::nullopt},
        {"link with a negative period", linkStatus(0, 1500, -1000), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncPosition(c.status), c.position) << c.name;
    }
}

TEST(CvStreamSync, RestartAndPollInterval)
{
    CvStreamStatus before;
    before.syncEpoch = 1;
    before.transportRevision = 4;
    CvStreamStatus epoch = before;
    epoch.syncEpoch = 2;
    CvStreamStatus revised = before;
    revised.transportRevision = 5;
    revised.transport = transportStarted;
    CvStreamStatus revisedStopped = revised;
    revisedStopped.transport = 252;

    // A new epoch counts even with the flag false. A new transport revision counts only with the
    // flag true and the transport started.
    EXPECT_TRUE(syncRestarted(epoch, before, false));
    EXPECT_TRUE(syncRestarted(revised, before, true));
    EXPECT_FALSE(syncRestarted(revised, before, false));
    EXPECT_FALSE(syncRestarted(revisedStopped, before, true));
    EXPECT_FALSE(syncRestarted(before, before, true));

    // Results stay between 25000 and 320000. The case inside these limits gives five times its
    // argument, and the largest int64_t must reach the upper limit without overflowing on the way.
    EXPECT_EQ(statusPollIntervalUs(1000), 25000);
    EXPECT_EQ(statusPollIntervalUs(10000), 50000);
    EXPECT_EQ(statusPollIntervalUs(100000), 320000);
    EXPECT_EQ(statusPollIntervalUs(-5), 25000);
    EXPECT_EQ(statusPollIntervalUs(std::numeric_limits<int64_t>::max()), 320000);

    // The difference is taken modulo 2^32 and read as signed, so 5 lies 6 after 0xFFFFFFFF, across
    // the wrap.
    EXPECT_EQ(moduleTimeDifference(5, 0xFFFFFFFFLL), 6);
    EXPECT_EQ(moduleTimeDifference(0xFFFFFFFFLL, 5), -6);
}

namespace {

// Gives RecordingStream an object to return by reference from connectionEvents; its tasks finish
// without doing any work.
class IdleTransport final : public ControlTransport {
public:
    TransportKind kind() const override { return TransportKind::mock; }
    QCoro::Task<void> open() override { co_return; }
    QCoro::Task<QByteArray> request(QByteArray) override { co_return QByteArray(); }
    QCoro::Task<void> close() override { co_return; }
};

// Records what a player asks of the stream.
class RecordingStream final : public CvStreamSession {
public:
    QCoro::Task<std::optional<CvStreamStatus>> readCvStreamStatus() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<CvStreamRecord> leaseCvStream() override { co_return CvStreamRecord{0, 64, 3}; }
    QCoro::Task<CvStreamRecord> writeCvStreamSamples(int64_t lease, Frames frames, int64_t startUs,
                                                     int64_t intervalUs) override
    {
        // Keeps the number of frames, not their contents, between the lease and the two times.
        written.push_back({lease, static_cast<int64_t>(frames.size()), startUs, intervalUs});
        co_return CvStreamRecord{0, 63, lease};
    }
    QCoro::Task<void> releaseCvLease(int64_t) override { co_return; }
    QCoro::Task<void> releaseCvStream(std::optional<int64_t>) override { co_return; }
    ControlTransport& connectionEvents() override { return transport; }

    std::vector<std::array<int64_t, 4>> written;
    IdleTransport transport;
};

} // namespace

TEST(CvStreamSessionInterface, ImmediateFrameUsesZeroTiming)
{
    RecordingStream stream;
    // Default arguments come from the static type of the call. The override declares none, so the
    // two-argument call below needs this base reference.
    CvStreamSession& session = stream;
    vesk::test::runTask(session.writeCvStreamSamples(3, Frames{{100}}));
    vesk::test::runTask(session.writeCvStreamSamples(3, Frames{{1}, {2}}, 5000, 250));
    EXPECT_EQ(stream.written,
              (std::vector<std::array<int64_t, 4>>{{3, 1, 0, 0}, {3, 2, 5000, 250}}));
}
