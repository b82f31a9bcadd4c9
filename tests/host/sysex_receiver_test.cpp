// The USB MIDI system-exclusive framing: packing, token, message layout and the receive parser.

#include "host/sysex_receiver.h"

#include "core/protocol/control_frame.h"

#include <gtest/gtest.h>

#include <random>

using namespace vesk::host;

namespace {

// Takes ints so that values above 0x7F can be listed without a cast at every use.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(char(v));
    }
    return out;
}

// In these tests kind 1 is a request and kind 2 its reply. The payload byte 0xA5 has its high bit
// set, so packing a frame always has header bits to carry unless the payload is empty.
QByteArray frame(int64_t kind, int64_t command, int64_t sequence, int payloadLength = 3)
{
    return vesk::encodeControlFrame(
        {kind, command, 0, sequence, QByteArray(payloadLength, char(0xA5))});
}

// Splits into the groups 6F 1B 2F 05, lowest first. All four differ and none is zero.
const SessionToken token = tokenBytes(0x0ABCDEF);

} // namespace

TEST(SysexPacking, PacksGroupsOfSevenBehindTheirHighBits)
{
    struct Case {
        const char* name;
        QByteArray input;
        QByteArray packed;
    };
    // Bit i of a group's header is the high bit of its byte i. So 80 01 becomes header 01 followed
    // by 00 01, and a high bit in the seventh byte gives header 0x40. Eight bytes need a second
    // header for the one left over.
    const Case cases[] = {
        {"empty", {}, {}},
        {"two bytes", bytes({0x80, 0x01}), bytes({0x01, 0x00, 0x01})},
        {"eight 0xFF", QByteArray(8, char(0xFF)),
         bytes({0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x01, 0x7F})},
        {"seven low bytes", bytes({1, 2, 3, 4, 5, 6, 7}), bytes({0, 1, 2, 3, 4, 5, 6, 7})},
        {"high bit of the last of seven", bytes({0, 0, 0, 0, 0, 0, 0x80}),
         bytes({0x40, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packPayload(c.input), c.packed) << c.name;
        // An optional without a value never equals a byte array, so the empty case also requires a
        // successful, empty result.
        EXPECT_EQ(unpackPayload(c.packed), c.input) << c.name;
    }
}

TEST(SysexPacking, RoundTripsEveryFrameLengthWithTheStatedSize)
{
    // The fixed seed makes a failing length repeatable.
    std::mt19937 random(7);
    for (int n = 0; n <= vesk::maxFrameLength; ++n) {
        QByteArray input(n, 0);
        for (char& b : input) {
            b = char(random());
        }
        const QByteArray packed = packPayload(input);
        // One header per started group of seven: 7 bytes take 8, 8 bytes take 10, and none take
        // none.
        EXPECT_EQ(packed.size(), n + (n + 6) / 7) << n;
        for (char b : packed) {
            // On a MIDI stream a byte of 0x80 or more is a status byte, so one in the packed data
            // would break up the message.
            ASSERT_EQ(uint8_t(b) & 0x80, 0) << n;
        }
        EXPECT_EQ(unpackPayload(packed), input) << n;
    }
}

TEST(SysexPacking, RejectsMalformedGroups)
{
    struct Case {
        const char* name;
        QByteArray packed;
    };
    // A header must be followed by at least one byte, and it may set bits only for bytes its group
    // has. Header 0x04 marks a third byte where two follow; 0x7F marks a seventh where six follow.
    const Case cases[] = {
        {"header alone", bytes({0x00})},
        {"header with nothing after a full group", bytes({0, 1, 2, 3, 4, 5, 6, 7, 0x00})},
        {"header bit at the group length", bytes({0x04, 0x01, 0x02})},
        {"header bit 6 over a group of six", bytes({0x7F, 1, 2, 3, 4, 5, 6})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(unpackPayload(c.packed).has_value()) << c.name;
    }
}

TEST(SysexToken, CarriesTwentyEightBitsInSevenBitGroups)
{
    EXPECT_EQ(tokenBytes(1), (SessionToken{1, 0, 0, 0}));
    EXPECT_EQ(tokenBytes(0x0FFFFFFF), (SessionToken{0x7F, 0x7F, 0x7F, 0x7F}));
    // The lowest group goes first: 0x80 is bit 7, the first bit of the second group. Bit 21
    // likewise opens the fourth, as three groups of seven lie below it.
    EXPECT_EQ(tokenBytes(0x80), (SessionToken{0, 1, 0, 0}));
    EXPECT_EQ(tokenBytes(1u << 21), (SessionToken{0, 0, 0, 1}));
    EXPECT_EQ(tokenValue(tokenBytes(0x0ABCDEF)), 0x0ABCDEFu);
}

TEST(SysexMessage, LaysOutPrefixKindTokenPayloadAndEnd)
{
    // Token 0x81 is 1 + 1 * 128, hence 01 01 00 00. With no payload the message is 11 bytes: ten
    // up to the end of the token, then 0xF7.
    const QByteArray close = buildMessage(2, tokenBytes(0x81), {});
    EXPECT_EQ(close, bytes({0xF0, 0x7D, 'V', 'K', 0x01, 0x02, 0x01, 0x01, 0x00, 0x00, 0xF7}));

    const QByteArray largest = buildMessage(1, token, QByteArray(vesk::maxFrameLength, 'x'));
    // A frame of 276 bytes packs to 276 + 40 = 316; the ten bytes ahead of it and the end byte
    // make 327.
    EXPECT_EQ(largest.size(), 327);
    EXPECT_EQ(uint8_t(largest.back()), sysexEnd);
}

// --- receive parser ---

class SysexParser : public ::testing::Test {
protected:
    // Puts a request in flight: command 7, sequence 42. The reply cases below vary one property at
    // a time against it.
    void SetUp() override
    {
        rx.token = token;
        rx.expected = frame(1, 7, 42);
    }

    // Feeds every byte; answers how many times a waiter would have been woken.
    int feed(const QByteArray& stream)
    {
        int wakes = 0;
        for (char b : stream) {
            wakes += rx.receiveByte(uint8_t(b)) ? 1 : 0;
        }
        return wakes;
    }

    // Keeps its state from one case to the next within a test, so the loops reset the fields they
    // are about to check.
    SysexReceiver rx;
};

TEST_F(SysexParser, RecordsStatusMessagesOfThisSessionOnly)
{
    struct Case {
        const char* name;
        QByteArray message;
        std::optional<uint8_t> recorded;
    };
    // Kinds 2 to 5 are recorded even though a request is in flight. Kind 1 carries a reply and is
    // not a status, so without a payload it leaves no trace. The replacements at offsets 1 and 4
    // hit the manufacturer and version bytes, and the foreign token differs in a single bit.
    const Case cases[] = {
        {"close", buildMessage(2, token, {}), 2},
        {"probe", buildMessage(3, token, {}), 3},
        {"kind 4", buildMessage(4, token, {}), 4},
        {"kind 5", buildMessage(5, token, {}), 5},
        {"another token", buildMessage(3, tokenBytes(0x0ABCDEE), {}), std::nullopt},
        {"kind 1 of ten bytes", buildMessage(1, token, {}), std::nullopt},
        {"kind 6", buildMessage(6, token, {}), std::nullopt},
        {"other manufacturer", buildMessage(3, token, {}).replace(1, 1, "\x7E"), std::nullopt},
        {"other version", buildMessage(3, token, {}).replace(4, 1, "\x02"), std::nullopt},
    };
    for (const Case& c : cases) {
        rx.acknowledged.reset();
        EXPECT_EQ(feed(c.message), c.recorded ? 1 : 0) << c.name;
        EXPECT_EQ(rx.acknowledged, c.recorded) << c.name;
        EXPECT_FALSE(rx.response.has_value()) << c.name;
    }
}

TEST_F(SysexParser, AcceptsOnlyTheReplyToTheRequestInFlight)
{
    // Command and sequence match the request, so the wrong length is the one thing that can get
    // this frame refused.
    QByteArray shortLength = frame(2, 7, 42, 4);
    shortLength[12] = 3; // payload-length field one short of the frame
    struct Case {
        const char* name;
        QByteArray reply;
        bool accepted;
    };
    const Case cases[] = {
        {"matching reply", frame(2, 7, 42), true},
        {"empty payload", frame(2, 7, 42, 0), true},
        {"largest frame", frame(2, 7, 42, 256), true},
        {"other command", frame(2, 8, 42), false},
        {"other sequence (late reply)", frame(2, 7, 41), false},
        {"request kind", frame(1, 7, 42), false},
        {"length field does not match", shortLength, false},
        {"shorter than a frame", frame(2, 7, 42).left(19), false},
    };
    // The request stays in place throughout: several replies in a row are accepted against the
    // same expected frame.
    for (const Case& c : cases) {
        rx.response.reset();
        EXPECT_EQ(feed(buildMessage(1, token, c.reply)), c.accepted ? 1 : 0) << c.name;
        EXPECT_EQ(rx.response.has_value(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(*rx.response, c.reply) << c.name;
            // Accepting a reply also empties the buffer, so nothing of it is left in front of the
            // next message.
            EXPECT_TRUE(rx.partial.isEmpty()) << c.name;
        }
    }
}

TEST_F(SysexParser, IgnoresRepliesWithoutARequestOrWithAnotherToken)
{
    // An empty expected frame means that no request is in flight; even a well-formed reply with
    // the right token is then dropped.
    rx.expected.clear();
    EXPECT_EQ(feed(buildMessage(1, token, frame(2, 7, 42))), 0);
    rx.expected = frame(1, 7, 42);
    EXPECT_EQ(feed(buildMessage(1, tokenBytes(5), frame(2, 7, 42))), 0);
    EXPECT_FALSE(rx.response.has_value());
}

TEST_F(SysexParser, SkipsOtherMidiTrafficInsideAndAroundAMessage)
{
    const QByteArray reply = frame(2, 7, 42);
    const QByteArray message = buildMessage(1, token, reply);
    struct Case {
        const char* name;
        QByteArray before;
        qsizetype at;
        QByteArray inside;
    };
    // The offset says where the foreign bytes cut in: 3 is between the two letters, 8 and 9 are
    // inside the token, 12 and 20 in the payload. The data bytes of a note or a pitch bend must be
    // skipped along with their status byte, or they would be read as part of the message. The last
    // case inserts nothing and puts its stray bytes ahead of the start byte.
    const Case cases[] = {
        {"clock bytes", {}, 12, bytes({0xF8, 0xFA, 0xFE})},
        {"note on", {}, 12, bytes({0x90, 0x3C, 0x64})},
        {"program change", {}, 3, bytes({0xC2, 0x05})},
        {"pitch bend", {}, 20, bytes({0xE0, 0x00, 0x40})},
        {"song position", {}, 8, bytes({0xF2, 0x10, 0x20})},
        {"tune request", {}, 9, bytes({0xF6})},
        {"note and stray data before", bytes({0x90, 0x3C, 0x64, 0x3C, 0x64, 0x11}), 1, {}},
    };
    for (const Case& c : cases) {
        rx.response.reset();
        rx.partial.clear();
        QByteArray stream = message;
        stream.insert(c.at, c.inside);
        EXPECT_EQ(feed(c.before + stream), 1) << c.name;
        // Comparing the whole reply catches a single foreign byte that slipped into the payload.
        EXPECT_EQ(rx.response, reply) << c.name;
    }
}

TEST_F(SysexParser, RejectsBadPackingAndKeepsWaiting)
{
    QByteArray badHeader = buildMessage(1, token, frame(2, 7, 42));
    badHeader.insert(badHeader.size() - 1, bytes({0x04, 0x01})); // bit 2 over a group of one
    QByteArray lonelyHeader = buildMessage(1, token, frame(2, 7, 42));
    lonelyHeader.insert(lonelyHeader.size() - 1, char(0x00));
    for (const QByteArray& message : {badHeader, lonelyHeader}) {
        EXPECT_EQ(feed(message), 0);
        EXPECT_FALSE(rx.response.has_value());
    }
    // A rejected message waits for the next 0xF0, which starts afresh.
    EXPECT_EQ(feed(buildMessage(1, token, frame(2, 7, 42))), 1);
}

TEST_F(SysexParser, HoldsAtMostOneMessageOfThreeHundredTwentySixBytes)
{
    rx.expected = frame(1, 7, 42, 256);
    const QByteArray largest = buildMessage(1, token, frame(2, 7, 42, 256));
    // The end byte is not stored, so the longest message of 327 bytes needs room for 326.
    ASSERT_EQ(largest.size() - 1, maxPartialLength);
    EXPECT_EQ(feed(largest), 1);

    QByteArray tooLong = largest;
    // One data byte more, 327 before the end byte, has to make the parser drop the message and
    // empty its buffer.
    tooLong.insert(tooLong.size() - 1, char(0x00));
    rx.response.reset();
    EXPECT_EQ(feed(tooLong), 0);
    EXPECT_FALSE(rx.response.has_value());
    EXPECT_TRUE(rx.partial.isEmpty());
}

TEST_F(SysexParser, DataBytesWithoutAMessageAreIgnored)
{
    // 0x7D is the manufacturer byte, but it means nothing without 0xF0 before it, and a lone 0xF7
    // must not complete a message.
    EXPECT_EQ(feed(bytes({0x01, 0x02, 0x7D, 0xF7})), 0);
    EXPECT_TRUE(rx.partial.isEmpty());
    EXPECT_FALSE(rx.acknowledged.has_value());
}
