/*
 * Checks the control frame codec in both directions: the exact bytes on the wire, the CRC, and the
 * reason given for a refused frame. A frame is a 16-byte header, up to 256 payload bytes and a
 * 4-byte CRC over both, so its size runs from 20 to 276 bytes. Malformed frames are mostly made by
 * patching a good one, and some are sealed again with withCrc. When a frame breaks several rules
 * the reason depends on which check runs first, so some cases pin that order.
 */
#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <random>

using namespace vesk;

namespace {

QByteArray frameBytes(const ControlFrame& frame)
{
    return encodeControlFrame(frame);
}

// Recomputes the CRC after a header byte was patched, so the decoder cannot put the refusal down
// to the checksum. Needs at least 4 bytes, as the last four are overwritten, lowest byte first.
QByteArray withCrc(QByteArray bytes)
{
    const uint32_t crc = crc32Prefix(bytes, bytes.size() - 4);
    for (int i = 0; i < 4; ++i) {
        bytes[bytes.size() - 4 + i] = char((crc >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// Gives the reason of the refusal, or "ok". The decoded frame is dropped, so this shows that a
// frame is accepted, not that its fields are right.
QString decodeReason(const QByteArray& bytes)
{
    try {
        decodeControlFrame(bytes);
    } catch (const ProtocolException& e) {
        return e.reason();
    }
    return QStringLiteral("ok");
}

QString encodeReason(const ControlFrame& frame)
{
    try {
        encodeControlFrame(frame);
    } catch (const ProtocolException& e) {
        return e.reason();
    }
    return QStringLiteral("ok");
}

ControlFrame response(QByteArray payload = {})
{
    return ControlFrame{frameKindResponse, 7, 0, 42, std::move(payload)};
}

} // namespace

TEST(ControlFrame, RoundTripsEveryField)
{
    // The upper limits together: command 255, status 8, sequence 2^32 - 1 and 256 payload bytes,
    // which makes 16 + 256 + 4 = 276.
    const ControlFrame frame{frameKindResponse, 255, 8, 0xFFFFFFFFLL, QByteArray(256, 'x')};
    const QByteArray bytes = encodeControlFrame(frame);
    ASSERT_EQ(bytes.size(), 276);
    EXPECT_EQ(decodeControlFrame(bytes), frame);

    // The smallest frame has no payload, 16 + 0 + 4 = 20 bytes, and here the lowest valid
    // sequence, 1.
    const ControlFrame empty{frameKindRequest, 0, 0, 1, {}};
    const QByteArray emptyBytes = encodeControlFrame(empty);
    EXPECT_EQ(emptyBytes.size(), 20);
    EXPECT_EQ(decodeControlFrame(emptyBytes), empty);
}

TEST(ControlFrame, WireLayoutIsLittleEndian)
{
    const QByteArray bytes = encodeControlFrame({frameKindRequest, 9, 0, 0x01020304, "ab"});
    // Row by row: magic, version 1 and a zero byte; kind 1, command 9, status 0 and a zero byte;
    // the sequence, lowest byte first; payload length 2; header length 16 and a zero byte.
    const QByteArray head = QByteArray::fromHex("564b0100"
                                                "01090000"
                                                "04030201"
                                                "0200"
                                                "1000");
    EXPECT_EQ(bytes.left(16), head);
    EXPECT_EQ(bytes.mid(16, 2), QByteArray("ab"));
    // 16 header bytes and 2 payload bytes make 18, which is both the span of the CRC and the
    // offset where it is stored.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), 18));
    EXPECT_EQ(frameCrc(bytes), crc);
    // Unsigned bytes keep a value above 0x7F from being sign-extended when it is widened and
    // shifted.
    const auto* t = reinterpret_cast<const uint8_t*>(bytes.constData()) + 18;
    EXPECT_EQ(uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24,
              crc);
}

TEST(ControlFrame, CrcMatchesReferenceImplementation)
{
    QByteArray data;
    for (int i = 0; i < 300; ++i) {
        data.append(char(i * 37 + 11));
    }
    // 0 covers the empty prefix, and 300 goes past the largest frame, so the function is not tied
    // to frame sizes.
    for (int count : {0, 1, 16, 255, 276, 300}) {
        const uint32_t expected =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(count)));
        EXPECT_EQ(crc32Prefix(data, count), expected) << count;
    }
    // The well-known CRC-32 check value for these nine digits, a fixed number that does not depend
    // on calling zlib.
    EXPECT_EQ(crc32Prefix(QByteArray("123456789"), 9), 0xCBF43926U);
}

// The sliced loop and its byte-wise tail must agree with zlib for every length and start, so
// random buffers are cut at random unaligned offsets.
TEST(ControlFrame, CrcMatchesZlibOverRandomBuffers)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 600);
    std::uniform_int_distribution<int> start(0, 15);
    for (int round = 0; round < 2000; ++round) {
        // The 16 extra bytes keep the cut below valid: with length 0 and start 15 one byte is
        // left.
        QByteArray data(length(random) + 16, Qt::Uninitialized);
        for (char& b : data) {
            b = char(byte(random));
        }
        const qsizetype from = start(random);
        const QByteArrayView view = QByteArrayView(data).sliced(from);
        // count may be shorter than the view, so this also shows that bytes behind the prefix are
        // not taken in.
        const qsizetype count = std::uniform_int_distribution<qsizetype>(0, view.size())(random);
        const uint32_t expected =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(view.data()), uInt(count)));
        ASSERT_EQ(crc32Prefix(view, count), expected) << "length " << count << " from " << from;
    }
}

TEST(ControlFrame, DecodeRejectsMalformedFrames)
{
    const QByteArray good = frameBytes(response("hello"));
    // bytes is a function so that a case can patch its own copy of the good frame.
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"19 bytes", [&] { return good.left(19); }, "truncated"},
        {"277 bytes of anything", [] { return QByteArray(277, 'V'); }, "length"},
        {"wrong magic and version",
         [&] {
             // Magic and version are both wrong, and the magic decides the reason.
             QByteArray b = good;
             b[0] = 'X';
             b[2] = 2;
             return b;
         },
         "header"},
        {"reserved byte 7",
         [&] {
             // The CRC is not renewed here, yet the reason is the header, so this check comes
             // before the CRC.
             QByteArray b = good;
             b[7] = 1;
             return b;
         },
         "header"},
        {"header length not 16",
         [&] {
             QByteArray b = good;
             b[14] = 17;
             return b;
         },
         "header"},
        {"reserved byte 15",
         [&] {
             QByteArray b = good;
             b[15] = 1;
             return b;
         },
         "header"},
        {"version 2",
         [&] {
             QByteArray b = good;
             b[2] = 2;
             return b;
         },
         "version"},
        {"reserved byte 3",
         [&] {
             QByteArray b = good;
             b[3] = 1;
             return b;
         },
         "version"},
        {"kind 3 with status 9",
         [&] {
             // Status 9 is invalid as well, but the kind is checked first.
             QByteArray b = good;
             b[4] = 3;
             b[6] = 9;
             return b;
         },
         "kind"},
        {"request with status 1",
         [&] {
             // A response may carry status 1; a request has to carry 0.
             QByteArray b = good;
             b[4] = 1;
             b[6] = 1;
             return withCrc(b);
         },
         "header"},
        {"status 9",
         [&] {
             QByteArray b = good;
             b[6] = 9;
             return withCrc(b);
         },
         "header"},
        {"sequence 0",
         [] {
             QByteArray b = encodeControlFrame(response());
             b[8] = 0;
             b[9] = 0;
             b[10] = 0;
             b[11] = 0;
             return withCrc(b);
         },
         "header"},
        {"announced 257 with matching size",
         [] {
             // A whole frame with 257 payload bytes would be 277 long and fail on its total size.
             // Cut to 276 it passes that check, and the announced length decides before the
             // missing byte can count as truncation.
             QByteArray b(277, '\0');
             b.replace(0, 16, encodeControlFrame(response()).left(16));
             b[12] = char(257 & 0xFF);
             b[13] = char(257 >> 8);
             return b.left(276);
         },
         "length"},
        {"one byte short", [&] { return good.left(good.size() - 1); }, "truncated"},
        {"one byte long", [&] { return good + 'z'; }, "length"},
        {"flipped payload bit",
         [&] {
             // Byte 17 is the second payload byte. The header still holds good, so it is left to
             // the CRC to catch the change.
             QByteArray b = good;
             b[17] = char(b[17] ^ 0x01);
             return b;
         },
         "crc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeReason(c.bytes()), QString::fromLatin1(c.reason)) << c.name;
    }
}

TEST(ControlFrame, AnnouncedLengthAboveLimitIsLengthEvenWhenSizesAgree)
{
    // 257 announced, 277 bytes present: the total length check fires first.
    QByteArray header = encodeControlFrame(response()).left(16);
    // Bytes 12 and 13 hold the payload length, low byte first: 1 + 1 * 256 = 257.
    header[12] = char(1);
    header[13] = char(1);
    EXPECT_EQ(decodeReason(header + QByteArray(261, '\0')), QStringLiteral("length"));
    // 257 announced but only 276 present.
    EXPECT_EQ(decodeReason(header + QByteArray(260, '\0')), QStringLiteral("length"));
}

TEST(ControlFrame, ValidBoundaryHeaders)
{
    // The accepted side of the limits: status 8 and sequence 2^32 - 1 pass, while 9 and 2^32 are
    // refused by the encoder test.
    EXPECT_EQ(decodeReason(frameBytes({frameKindResponse, 1, 8, 5, {}})), QStringLiteral("ok"));
    EXPECT_EQ(decodeReason(frameBytes({frameKindRequest, 1, 0, 0xFFFFFFFFLL, {}})),
              QStringLiteral("ok"));
}

TEST(ControlFrame, EncodeChecksItsFields)
{
    // The fields of ControlFrame are wider than their places on the wire, so values such as
    // command 256 or sequence 2^32 reach the encoder, which has to refuse them rather than cut
    // them down.
    struct Case {
        const char* name;
        ControlFrame frame;
        const char* reason;
    };
    // With kind 3 and status 9 the kind wins, the same order as in decoding. The 256-byte payload
    // is the accepted neighbour of the refused 257.
    const std::vector<Case> cases = {
        {"kind 0", {0, 1, 0, 1, {}}, "kind"},
        {"kind 3 status 9", {3, 1, 9, 1, {}}, "kind"},
        {"command 256", {1, 256, 0, 1, {}}, "header"},
        {"command -1", {1, -1, 0, 1, {}}, "header"},
        {"sequence 0", {1, 1, 0, 0, {}}, "header"},
        {"sequence 2^32", {1, 1, 0, 0x100000000LL, {}}, "header"},
        {"request status 1", {1, 1, 1, 1, {}}, "header"},
        {"response status 9", {2, 1, 9, 1, {}}, "header"},
        {"payload 257", {1, 1, 0, 1, QByteArray(257, 'a')}, "length"},
        {"payload 256", {1, 1, 0, 1, QByteArray(256, 'a')}, "ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeReason(c.frame), QString::fromLatin1(c.reason)) << c.name;
    }
}

TEST(ControlFrame, ProtocolExceptionText)
{
    // text() puts the type name in front, while the tables above compare the bare reason().
    EXPECT_EQ(ProtocolException(QStringLiteral("crc")).text(),
              QStringLiteral("ProtocolException: crc"));
    EXPECT_STREQ(ProtocolException(QStringLiteral("crc")).what(), "ProtocolException: crc");
}
