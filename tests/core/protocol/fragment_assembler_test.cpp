/*
 * Cuts encoded control frames into fragments with splitIntoFragments and feeds them to
 * FragmentAssembler, checking that the frame comes back on the last fragment and that bad input
 * fails with a reason text. Hand-built fragments give the splitter an independent layout to match
 * and let the assembler see sequences the splitter would not make. The fixture hands the assembler
 * a manual clock, because a transfer can also expire by time.
 */
#include "core/protocol/control_frame.h"
#include "core/protocol/fragment_assembler.h"
#include "core/protocol/protocol_exception.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::ManualClock;

namespace {

// Drains the lazy sequence until next() returns empty. A refused argument surfaces as an exception
// from next().
std::vector<QByteArray> split(const QByteArray& frame, int64_t id, int64_t largest)
{
    std::vector<QByteArray> out;
    auto seq = splitIntoFragments(frame, id, largest);
    while (auto f = seq.next()) {
        out.push_back(*f);
    }
    return out;
}

// The encoding adds 20 bytes around the payload, so frameOf(0) is 20 bytes, frameOf(30) is 50 and
// frameOf(256) is 276, the largest frame the splitter accepts.
QByteArray frameOf(int payloadLength)
{
    return encodeControlFrame({frameKindResponse, 3, 0, 77, QByteArray(payloadLength, 'p')});
}

// Writes the 6-byte fragment header by hand: version, flags, then id and offset with the low byte
// first. Flag 1 marks the first fragment, 2 the last, 3 a fragment that is both, and 0 one in
// between.
QByteArray fragment(uint8_t flags, uint16_t id, uint16_t offset, const QByteArray& data,
                    uint8_t version = 1)
{
    QByteArray f;
    f.append(char(version));
    f.append(char(flags));
    f.append(char(id & 0xFF));
    f.append(char(id >> 8));
    f.append(char(offset & 0xFF));
    f.append(char(offset >> 8));
    return f + data;
}

// Turns a refusal into its reason text. A completed frame returned by addFragment is dropped, so
// tests that need the frame call addFragment directly.
QString reasonOf(FragmentAssembler& a, const QByteArray& f)
{
    try {
        a.addFragment(f);
    } catch (const ProtocolException& e) {
        return e.reason();
    }
    return QStringLiteral("ok");
}

struct Assembler : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(123456);
    FragmentAssembler assembler{clock};
};

} // namespace

TEST(FragmentSplit, CutsFramesByTheLargestFragmentSize)
{
    const QByteArray twenty = frameOf(0);
    // A limit of 20 leaves 14 data bytes after the header, so 20 bytes become 14 and 6, the second
    // at offset 14.
    auto parts = split(twenty, 5, 20);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], fragment(1, 5, 0, twenty.left(14)));
    EXPECT_EQ(parts[1], fragment(2, 5, 14, twenty.mid(14)));

    const QByteArray full = frameOf(256);
    parts = split(full, 65535, 244);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size() - 6, 238);
    EXPECT_EQ(parts[1].size() - 6, 38);
    EXPECT_EQ(uint8_t(parts[1][4]) | uint8_t(parts[1][5]) << 8, 238);

    parts = split(full, 1, 300);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], fragment(3, 1, 0, full));
}

TEST(FragmentSplit, RejectsBadArgumentsWhenTheFirstFragmentIsAsked)
{
    struct Case {
        const char* name;
        QByteArray frame;
        int64_t id;
        int64_t largest;
    };
    // The cases lie just outside the limits: 277 is one above the largest frame, 65536 does not
    // fit the 16-bit id, and a limit of 6 leaves no room for data.
    const std::vector<Case> cases = {
        {"empty frame", {}, 1, 20},        {"277-byte frame", QByteArray(277, 'x'), 1, 20},
        {"transfer 0", frameOf(0), 0, 20}, {"transfer 65536", frameOf(0), 65536, 20},
        {"largest 6", frameOf(0), 1, 6},
    };
    for (const auto& c : cases) {
        auto seq = splitIntoFragments(c.frame, c.id, c.largest); // nothing checked yet
        try {
            seq.next();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.reason(), QStringLiteral("fragment")) << c.name;
        }
    }
}

TEST_F(Assembler, ReturnsTheFrameOnTheLastFragmentOnly)
{
    // Size 7 carries one data byte per fragment, so the 220-byte frame takes 220 of them; at 244
    // and 282 it fits in one and the inner loop is skipped.
    for (int largest : {7, 20, 100, 244, 282}) {
        const QByteArray frame = frameOf(200);
        const auto parts = split(frame, 9, largest);
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            EXPECT_FALSE(assembler.addFragment(parts[i]).has_value()) << largest;
        }
        EXPECT_EQ(assembler.addFragment(parts.back()), frame) << largest;
        EXPECT_FALSE(assembler.inProgress());
    }
}

TEST_F(Assembler, GapOfTwoSecondsExpiresATransfer)
{
    const auto parts = split(frameOf(30), 4, 20);
    ASSERT_EQ(parts.size(), 4u);
    assembler.addFragment(parts[0]);
    // One microsecond under the limit is still accepted; a gap of exactly 2000 ms is already too
    // long.
    clock->advanceMicros(1'999'999);
    EXPECT_EQ(reasonOf(assembler, parts[1]), "ok");
    clock->advance(2000);
    EXPECT_EQ(reasonOf(assembler, parts[2]), "fragment_timeout");
    // The assembler is reset: a continuation now has no transfer.
    EXPECT_EQ(reasonOf(assembler, parts[3]), "fragment");

    // A first fragment after a long gap starts afresh without error.
    assembler.addFragment(parts[0]);
    clock->advance(5000);
    EXPECT_EQ(reasonOf(assembler, parts[0]), "ok");
    assembler.addFragment(parts[1]);
    assembler.addFragment(parts[2]);
    EXPECT_EQ(assembler.addFragment(parts[3]), frameOf(30));
}

TEST_F(Assembler, FirstFragmentAbandonsARunningTransfer)
{
    const auto a = split(frameOf(30), 4, 20);
    const QByteArray other = frameOf(3);
    const auto b = split(other, 5, 20);
    assembler.addFragment(a[0]);
    assembler.addFragment(a[1]);
    // Arrives while 28 bytes of a are buffered. They have to be discarded, or b[1] could not
    // complete the 23-byte frame.
    assembler.addFragment(b[0]);
    EXPECT_EQ(assembler.addFragment(b[1]), other);
}

TEST_F(Assembler, RejectsOutOfOrderAndMalformedFragments)
{
    const QByteArray frame = frameOf(30);
    const auto parts = split(frame, 4, 20);
    QByteArray badMagic = frame;
    badMagic[0] = 'X';
    QByteArray badHeaderLength = frame;
    badHeaderLength[14] = 15;
    QByteArray bigPayload = frame;
    // Both length bytes set to 1 give 257, one above the largest payload.
    bigPayload[12] = char(1);
    bigPayload[13] = char(1);

    struct Case {
        const char* name;
        std::vector<QByteArray> feed; // all but the last must be accepted
    };
    // The frame is 50 bytes, so 40 + 10 completes it. The damaged headers are sent as 16 data
    // bytes without the last flag, so the refusal has to come from the header, before the rest
    // arrives. 277 data bytes make 283 with the fragment header, one above the 282 limit.
    const std::vector<Case> cases = {
        {"continuation without transfer", {parts[1]}},
        {"repeated fragment", {parts[0], parts[1], parts[1]}},
        {"skipped offset", {parts[0], parts[2]}},
        {"other transfer id", {parts[0], fragment(0, 5, 14, frame.mid(14, 14))}},
        {"first fragment not at offset 0", {fragment(1, 4, 14, frame.mid(14, 14))}},
        {"transfer id 0", {fragment(1, 0, 0, frame.left(14))}},
        {"last flag on incomplete frame", {parts[0], fragment(2, 4, 14, frame.mid(14, 14))}},
        {"complete frame without last flag",
         {fragment(1, 4, 0, frame.left(40)), fragment(0, 4, 40, frame.mid(40))}},
        {"more than the frame",
         {fragment(1, 4, 0, frame.left(40)), fragment(2, 4, 40, frame.mid(40) + "x")}},
        {"6-byte notification", {fragment(1, 4, 0, {})}},
        {"flags 4", {fragment(4, 4, 0, frame.left(14))}},
        {"version 2", {fragment(1, 4, 0, frame.left(14), 2)}},
        {"283 bytes", {fragment(1, 4, 0, QByteArray(277, 'V'))}},
        {"buffer not starting with VK", {fragment(1, 4, 0, badMagic.left(16))}},
        {"header length byte not 16", {fragment(1, 4, 0, badHeaderLength.left(16))}},
        {"payload above 256", {fragment(1, 4, 0, bigPayload.left(16))}},
        {"single last fragment shorter than a header", {fragment(3, 4, 0, frame.left(10))}},
    };
    for (const auto& c : cases) {
        assembler.reset();
        for (size_t i = 0; i + 1 < c.feed.size(); ++i) {
            ASSERT_EQ(reasonOf(assembler, c.feed[i]), "ok") << c.name << " step " << i;
        }
        EXPECT_EQ(reasonOf(assembler, c.feed.back()), "fragment") << c.name;
        EXPECT_FALSE(assembler.inProgress()) << c.name;
        // Always reset after a failure: a fresh transfer assembles cleanly.
        const auto fresh = split(frameOf(1), 8, 282);
        EXPECT_EQ(assembler.addFragment(fresh[0]), frameOf(1)) << c.name;
    }
}
