// The simulated module's CV stream: status record and tick period, the lease, the frame queue
// rules across several requests, and its clock wrapping at 2^32 microseconds.

#include "connection/simulated_module/module_fixture.h"

#include "core/protocol/protocol_exception.h"

namespace vesk::test {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

// Four characters per output value, so a frame for eight outputs is 32 characters and samples(7)
// gives 224. All values are zero digits, as these tests look at lengths and times, not at
// voltages.
QString samples(int64_t frames, int64_t outputs = 8)
{
    return QString(static_cast<qsizetype>(frames * outputs * 4), QLatin1Char('0'));
}

class ModuleStream : public ModuleTest {
protected:
    // Takes the link as a parameter so that a test can talk to the module through one whose clock
    // starts elsewhere. Session 0 leaves key 2 out altogether instead of sending a zero.
    Answer on(MockLink& at, PayloadMap request, int64_t session = 1)
    {
        if (session != 0) {
            request.insert(2, I(session));
        }
        return readReply(device->answer(requestFrame(24, request), at), 24);
    }
    Answer stream(PayloadMap request, int64_t session = 1)
    {
        return on(link, std::move(request), session);
    }
    // Operation 2: the frames in text start at startUs on the module's clock and follow each other
    // by intervalUs. A start of 0 means play at once.
    Answer queue(int64_t lease, int64_t startUs, int64_t intervalUs, QString text)
    {
        return stream({{0, I(2)},
                       {1, I(lease)},
                       {3, I(startUs)},
                       {4, I(intervalUs)},
                       {5, PayloadValue::text(std::move(text))}});
    }
    // The bare status request works without a session and does not change the queue, so it can be
    // asked between any two steps.
    int64_t freeFrames() { return stream({{0, I(0)}}, 0).integer(1); }
    int64_t leaseAll()
    {
        const Answer a = stream({{0, I(1)}, {1, I(255)}});
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(a.status, 0);
        return a.integer(0);
    }
    void writeConfig(PayloadMap settings)
    {
        // Key 0 must name the current revision, so it is read from the module just before each
        // write; two calls in a row work without the test tracking it.
        settings.insert(0, I(config(1)));
        ASSERT_EQ(askSession(4, settings).status, 0);
    }
};

TEST_F(ModuleStream, StatusRecord)
{
    // At 120 bpm with 24 ticks per beat a tick lasts 20833 µs, so after one second 48 ticks have
    // passed and the last fell at 48 * 20833 = 999984. Keys 6, 7 and 8 report that time, the
    // period and the count.
    clock->advanceMicros(1'000'000);
    EXPECT_EQ(stream({{0, I(0)}}, 0).map, (PayloadMap{{0, I(0)},
                                                      {1, I(64)},
                                                      {2, I(1'000'000)},
                                                      {3, I(2)},
                                                      {4, I(1)},
                                                      {5, I(2 * 32 + 1 + 8)},
                                                      {6, I(48 * 20833)},
                                                      {7, I(20833)},
                                                      {8, I(48)},
                                                      {9, I(1)},
                                                      {10, B(true)},
                                                      {11, I(0)},
                                                      {12, I(0)},
                                                      {13, I(0)},
                                                      {14, I(0)},
                                                      {15, I(0)}}));
    EXPECT_EQ(stream({{0, I(1)}, {1, I(5)}}).status, 0);
    // Key 15 is the mask of leased outputs: 0 before, and 5 (outputs 0 and 2) after the lease.
    EXPECT_EQ(stream({{0, I(0)}}, 0).integer(15), 5);
}

// A beat lasts 60,000,000 / bpm µs. The internal and MIDI sources divide it by 24, the clock input
// and link rows do not; the ratio then stretches or shortens it. Fractions are cut off: 300 bpm
// gives 200000 / 24 = 8333, and 120 bpm at x3 gives 6944.
TEST_F(ModuleStream, TickPeriodFollowsClockSourceTempoAndRatio)
{
    struct Case {
        const char* name;
        int64_t source;
        int64_t bpm;
        int64_t ratio;
        int64_t period;
        int64_t pulses;
    };
    const std::vector<Case> cases = {
        {"internal 120", 5, 120, 1, 20833, 1},    {"internal 120 /2", 5, 120, -2, 41666, 1},
        {"internal 120 x2", 5, 120, 2, 10416, 1}, {"internal 300", 5, 300, 1, 8333, 1},
        {"clock in", 3, 120, 1, 500000, 1},       {"link /8", 4, 120, -8, 4'000'000, 0},
        {"ble midi x3", 0, 120, 3, 6944, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new module starts at 120 bpm and ratio 1, which is why the two writes below are made
        // for other values only.
        device = std::make_shared<MockDevice>(clock);
        writeConfig({{5, I(4)}, {6, I(c.source)}, {7, I(12)}, {8, B(true)}});
        if (c.bpm != 120) {
            writeConfig({{12, I(c.bpm)}});
        }
        if (c.ratio != 1) {
            writeConfig({{10, I(c.ratio)}});
        }
        const Answer status = stream({{0, I(0)}}, 0);
        EXPECT_EQ(status.integer(7), c.period);
        EXPECT_EQ(status.integer(9), c.pulses);
        // Source and ratio share one number. Adding 8 keeps the ratio part from going negative:
        // link at /8 gives 4 * 32 - 8 + 8 = 128, BLE MIDI at x3 gives 11.
        EXPECT_EQ(status.integer(5), c.source * 32 + c.ratio + 8);
    }
}

TEST_F(ModuleStream, Lease)
{
    // A missing session and a wrong one are both answered with 8. The same malformed status
    // request gets 8 without a session and 1 with one, so the session is checked before the
    // payload.
    EXPECT_EQ(stream({{0, I(1)}, {1, I(255)}}, 0).status, 8);
    EXPECT_EQ(stream({{0, I(1)}, {1, I(255)}}, 2).status, 8);
    EXPECT_EQ(stream({{0, I(0)}, {1, I(1)}}, 0).status, 8); // not the bare status request
    EXPECT_EQ(stream({{0, I(0)}, {1, I(1)}}).status, 1);
    EXPECT_EQ(stream({{0, I(1)}, {1, I(0)}}).status, 1);
    // The mask must name at least one output and has eight bits, so 0 and 256 are the nearest
    // refused values.
    EXPECT_EQ(stream({{0, I(1)}, {1, I(256)}}).status, 1);
    EXPECT_EQ(stream({{0, I(9)}}).status, 1);

    clock->advanceMicros(250);
    const Answer first = stream({{0, I(1)}, {1, I(255)}});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.map, (PayloadMap{{0, I(1)}, {1, I(64)}, {2, I(250)}}));
    // One lease at a time: a second request is refused with 4 even from the session that holds the
    // first, and the reply carries no record.
    const Answer second = stream({{0, I(1)}, {1, I(3)}});
    EXPECT_EQ(second.status, 4);
    EXPECT_TRUE(second.map.isEmpty());

    // The lease number is 1, so both queueing and releasing under number 2 are refused with 3, and
    // the existing lease is untouched.
    EXPECT_EQ(queue(2, 1250, 0, samples(1)).status, 3);
    EXPECT_EQ(stream({{0, I(3)}, {1, I(2)}}).status, 3);
    ASSERT_EQ(queue(1, 1250, 0, samples(1)).status, 0);
    EXPECT_EQ(stream({{0, I(3)}, {1, I(1)}}).map, (PayloadMap{{0, I(0)}, {1, I(64)}, {2, I(250)}}));
    EXPECT_EQ(stream({{0, I(3)}, {1, I(1)}}).status, 3); // nothing left to release
    EXPECT_EQ(queue(1, 1250, 0, samples(1)).status, 3);
    // Numbers go up with each lease granted, so a sender still using the old number 1 cannot write
    // into the new lease. The refused attempts above used up no number.
    EXPECT_EQ(leaseAll(), 2);
}

TEST_F(ModuleStream, QueueHoldsSixtyFourFramesAcrossRequests)
{
    const int64_t lease = leaseAll();
    // Seven eight-value frames are the most one request can carry.
    EXPECT_THROW(requestFrame(24, {{0, I(2)},
                                   {1, I(lease)},
                                   {2, I(1)},
                                   {3, I(100000)},
                                   {4, I(1000)},
                                   {5, PayloadValue::text(samples(8))}}),
                 ProtocolException);
    int64_t start = 10'000;
    // Nine requests of seven frames make 63, leaving one place. The start moves on by seven
    // intervals each time, because a batch has to begin after the last queued frame.
    for (int request = 0; request < 9; ++request) {
        const Answer a = queue(lease, start, 1000, samples(7));
        ASSERT_EQ(a.status, 0) << request;
        EXPECT_EQ(a.integer(1), 64 - 7 * (request + 1));
        start += 7 * 1000;
    }
    // The batch is refused as a whole: the next line can still fill the one free place.
    const Answer overflow = queue(lease, start, 1000, samples(2)); // 65 frames
    EXPECT_EQ(overflow.status, 4);
    EXPECT_TRUE(overflow.map.isEmpty());
    // A single frame needs no interval, so 0 is accepted here.
    EXPECT_EQ(queue(lease, start, 0, samples(1)).integer(1), 0);
    EXPECT_EQ(queue(lease, start + 1000, 0, samples(1)).status, 4);

    // Frames leave the queue once their time has come (a frame due now counts as played).
    clock->advanceMicros(10'000);
    EXPECT_EQ(freeFrames(), 1);
    // Moves the clock to 73000, the time of the 64th frame, so that the last one has played as
    // well.
    clock->advanceMicros(start - 10'000);
    EXPECT_EQ(freeFrames(), 64);
}

TEST_F(ModuleStream, QueueTimingRules)
{
    const int64_t lease = leaseAll();
    clock->advanceMicros(5000);
    struct Case {
        const char* name;
        int64_t start;
        int64_t interval;
        QString text;
        int64_t status;
    };
    // All times are measured from 5000. In the span case the first frame is within two seconds,
    // but the seventh falls at 1,005,000 + 6 * 200,000 = 2,205,000, past the limit of 2,005,000.
    // The last case sits exactly on that limit and is accepted.
    const std::vector<Case> cases = {
        {"start now", 5000, 1000, samples(2), 1},
        {"start in the past", 4000, 1000, samples(2), 1},
        {"interval 999", 6000, 999, samples(2), 1},
        {"no interval for two frames", 6000, 0, samples(2), 1},
        {"negative interval", 6000, -1000, samples(2), 1},
        {"huge interval", 6000, 0xFFFFFFFF, samples(7), 1},
        {"span beyond two seconds", 5000 + 1'000'000, 200'000, samples(7), 1},
        {"text not whole frames", 6000, 1000, samples(2) + QStringLiteral("00"), 1},
        {"empty text", 6000, 1000, QString(), 1},
        {"two seconds ahead", 5000 + 2'000'000, 0, samples(1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queue(lease, c.start, c.interval, c.text).status, c.status);
    }
    // One place taken: the refused requests left nothing in the queue.
    EXPECT_EQ(freeFrames(), 63);
    EXPECT_EQ(stream({{0, I(2)}, {1, I(lease)}, {3, I(6000)}, {4, I(0)}, {5, I(0)}}).status, 1);

    // Play at once: the queue is dropped and nothing is queued.
    EXPECT_EQ(queue(lease, 0, 0, samples(1)).integer(1), 64);
    // Playing at once takes a single frame.
    EXPECT_EQ(queue(lease, 0, 0, samples(2)).status, 1);

    // A batch must start after the last queued frame.
    ASSERT_EQ(queue(lease, 10'000, 1000, samples(3)).status, 0);
    // The queue ends at 12000. Starting at that same time is already too early, 12001 is accepted.
    // The refusal is 3, unlike the 1 for times that are wrong whatever the queue holds.
    EXPECT_EQ(queue(lease, 12'000, 1000, samples(1)).status, 3);
    EXPECT_EQ(queue(lease, 11'000, 1000, samples(1)).status, 3);
    EXPECT_EQ(queue(lease, 12'001, 1000, samples(1)).status, 0);
}

TEST_F(ModuleStream, FrameLengthFollowsTheLeasedOutputs)
{
    // Mask 0b101 leases two outputs, so a frame is 8 characters. The second request has 12, one
    // and a half frames, and is refused.
    ASSERT_EQ(stream({{0, I(1)}, {1, I(0b101)}}).status, 0);
    EXPECT_EQ(queue(1, 1000, 1000, samples(3, 2)).integer(1), 61);
    EXPECT_EQ(queue(1, 5000, 1000, samples(1, 3)).status, 1);
}

TEST_F(ModuleStream, ModuleClockWrapsAtTwoToThirtyTwo)
{
    // The second argument is added to the clock, so this link's module time begins 500 µs before
    // the wrap.
    MockLink nearWrap(clock, twoTo32 - 500);
    ASSERT_EQ(on(nearWrap, {{0, I(1)}, {1, I(1)}}).status, 0);
    EXPECT_EQ(on(nearWrap, {{0, I(0)}}, 0).integer(2), twoTo32 - 500);

    // Before the wrap, a start just past it is 600 µs ahead.
    EXPECT_EQ(on(nearWrap, {{0, I(2)},
                            {1, I(1)},
                            {3, I(100)},
                            {4, I(1000)},
                            {5, PayloadValue::text(samples(2, 1))}})
                  .status,
              0);
    clock->advanceMicros(1000);
    const Answer status = on(nearWrap, {{0, I(0)}}, 0);
    EXPECT_EQ(status.integer(2), 500);
    EXPECT_EQ(status.integer(1), 63); // the first frame has played, the second is due at 1100
    // Ticks are counted on unwrapped time and reduced afterwards. Here 206161 ticks have passed,
    // the last at 4,294,952,113, still before the wrap. Counting from the wrapped 500 would give 0
    // for both.
    const int64_t now = twoTo32 + 500;
    EXPECT_EQ(status.integer(8), (now / 20833) % twoTo32);
    EXPECT_EQ(status.integer(6), (now / 20833 * 20833) % twoTo32);

    // After the wrap, start times are small numbers again; one below the clock is in the past.
    EXPECT_EQ(
        on(nearWrap,
           {{0, I(2)}, {1, I(1)}, {3, I(400)}, {4, I(0)}, {5, PayloadValue::text(samples(1, 1))}})
            .status,
        1);
    // Start 1500 is after the frame waiting at 1100, so it joins the queue and 62 places remain.
    EXPECT_EQ(
        on(nearWrap,
           {{0, I(2)}, {1, I(1)}, {3, I(1500)}, {4, I(0)}, {5, PayloadValue::text(samples(1, 1))}})
            .map,
        (PayloadMap{{0, I(1)}, {1, I(62)}, {2, I(500)}}));
    // Brings the module time to 1500, when both waiting frames are due.
    clock->advanceMicros(1000);
    EXPECT_EQ(on(nearWrap, {{0, I(0)}}, 0).integer(1), 64);
}

} // namespace
} // namespace vesk::test
