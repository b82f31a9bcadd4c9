/*
 * Pins down the CBOR subset used for control frame payloads: maps with ascending unsigned keys
 * whose values are integers, booleans or text. Both directions are compared with literal bytes as
 * well as with each other, so a mistake shared by encoder and decoder would still show. A refusal
 * throws ProtocolException, and the helpers turn that into a reason text for the case tables:
 * "cbor" for the encoding, "schema" for a well-formed map of the wrong shape.
 */
#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <gtest/gtest.h>

using namespace vesk;
using Kind = PayloadValue::Kind;

namespace {

QString encodeReason(const PayloadMap& map)
{
    try {
        encodePayloadMap(map);
    } catch (const ProtocolException& e) {
        return e.reason();
    }
    return QStringLiteral("ok");
}

QString decodeReason(const char* hex)
{
    try {
        decodePayloadMap(QByteArray::fromHex(hex));
    } catch (const ProtocolException& e) {
        return e.reason();
    }
    return QStringLiteral("ok");
}

PayloadValue I(int64_t v)
{
    return PayloadValue::integer(v);
}

} // namespace

TEST(PayloadCodec, EncodesInShortestFormWithSortedKeys)
{
    // a2 announces two entries, 00 05 is key 0 with 5, and 01 f5 is key 1 with true. Key 1 is
    // passed in first and still comes out second.
    EXPECT_EQ(encodePayloadMap({{1, PayloadValue::boolean(true)}, {0, I(5)}}).toHex(),
              QByteArray("a2000501f5"));
    struct Case {
        int64_t value;
        const char* hex;
    };
    // The positive values sit on both sides of each change of width: up to 23 fits in the head
    // byte, 24 needs one more byte, 256 two and 65536 four. A negative n is stored as -1 - n, so
    // -25 becomes 24 and gives 38 18.
    const std::vector<Case> cases = {
        {23, "17"},
        {24, "1818"},
        {255, "18ff"},
        {256, "190100"},
        {65535, "19ffff"},
        {65536, "1a00010000"},
        {0xFFFFFFFF, "1affffffff"},
        {-1, "20"},
        {-24, "37"},
        {-25, "3818"},
        {-2147483648LL, "3a7fffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodePayloadMap({{0, I(c.value)}}).toHex(), QByteArray("a100") + c.hex)
            << c.value;
    }
    EXPECT_EQ(encodePayloadMap({}).toHex(), QByteArray("a0"));
    // The text length counts UTF-8 bytes, not characters: one letter gives length 2.
    EXPECT_EQ(encodePayloadMap({{0, PayloadValue::text(QStringLiteral("é"))}}).toHex(),
              QByteArray("a10062c3a9"));
    EXPECT_EQ(encodePayloadMap({{300, PayloadValue::boolean(false)}}).toHex(),
              QByteArray("a119012cf4"));
}

TEST(PayloadCodec, EncodeRejectsValuesOutsideTheSubset)
{
    PayloadMap seventeen;
    for (int i = 0; i < 17; ++i) {
        seventeen.insert(i, I(i));
    }
    PayloadMap sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen.insert(i, I(i));
    }
    struct Case {
        const char* name;
        PayloadMap map;
        const char* reason;
    };
    // Integers run from -2^31 to 2^32 - 1, keys are not negative and stay below 2^32, and a map
    // holds at most 16 entries. A lone or reversed surrogate has no UTF-8 form, so it is refused
    // instead of replaced. 253 letters plus 4 bytes of heads make 257, one past the payload limit.
    const std::vector<Case> cases = {
        {"2^32", {{0, I(4294967296LL)}}, "cbor"},
        {"below int32", {{0, I(-2147483649LL)}}, "cbor"},
        {"negative key", {{-1, I(0)}}, "cbor"},
        {"key 2^32", {{4294967296LL, I(0)}}, "cbor"},
        {"17 entries", seventeen, "cbor"},
        {"16 entries", sixteen, "ok"},
        {"lone high surrogate", {{0, PayloadValue::text(QString(QChar(0xD800)))}}, "cbor"},
        {"lone low surrogate", {{0, PayloadValue::text(QString(QChar(0xDC00)) + "a")}}, "cbor"},
        {"reversed pair",
         {{0, PayloadValue::text(QString(QChar(0xDC00)) + QChar(0xD800))}},
         "cbor"},
        {"valid pair", {{0, PayloadValue::text(QString::fromUtf8("\xF0\x9F\x8E\xB9"))}}, "ok"},
        {"200 ASCII characters", {{0, PayloadValue::text(QString(200, 'a'))}}, "ok"},
        {"text passing 256 bytes", {{0, PayloadValue::text(QString(253, 'a'))}}, "cbor"},
        {"text of exactly 256 bytes", {{0, PayloadValue::text(QString(251, 'a'))}}, "ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeReason(c.map), QString::fromLatin1(c.reason)) << c.name;
    }
    // One byte for the map head, one for the key, two for the text head since 200 is above 23,
    // then 200 letters.
    EXPECT_EQ(encodePayloadMap({{0, PayloadValue::text(QString(200, 'a'))}}).size(), 204);
}

TEST(PayloadCodec, DecodesEveryValueKind)
{
    const PayloadMap map = decodePayloadMap(QByteArray::fromHex("a4"
                                                                "0018ff"
                                                                "013a7fffffff"
                                                                "02f5"
                                                                "0362c3a9"));
    const PayloadMap expected{{0, I(255)},
                              {1, I(-2147483648LL)},
                              {2, PayloadValue::boolean(true)},
                              {3, PayloadValue::text(QStringLiteral("é"))}};
    EXPECT_EQ(map, expected);
    EXPECT_TRUE(decodePayloadMap(QByteArray::fromHex("a0")).isEmpty());
}

TEST(PayloadCodec, RoundTripsWhatItEncodes)
{
    // Keys 23, 24 and 70000 need heads of different widths, and 0xFFFFFFFF has to come back
    // positive, which a signed 32-bit value could not hold.
    const PayloadMap map{{0, I(0)},
                         {7, PayloadValue::text(QStringLiteral("QV Vesk"))},
                         {9, PayloadValue::boolean(false)},
                         {23, I(-100000)},
                         {24, I(0xFFFFFFFF)},
                         {70000, PayloadValue::text(QString())}};
    EXPECT_EQ(decodePayloadMap(encodePayloadMap(map)), map);
}

TEST(PayloadCodec, DecodeRejectsMalformedPayloads)
{
    struct Case {
        const char* name;
        const char* hex;
        const char* reason;
    };
    // The decoder takes just the form the encoder would write: 18 05 is refused because 5 fits in
    // the head byte, and keys must strictly rise, so a repeat fails too. A head byte keeps the
    // type in its top three bits and the width in the low five; bc is a map head with the reserved
    // width 28.
    const std::vector<Case> cases = {
        {"empty", "", "cbor"},
        {"not a map", "00", "cbor"},
        {"17 entries announced", "b1", "cbor"},
        {"5 in the 1-byte form", "a1001805", "cbor"},
        {"255 in the 2-byte form", "a1001900ff", "cbor"},
        {"65535 in the 4-byte form", "a1001a0000ffff", "cbor"},
        {"8-byte argument", "a1001b0000000000000001", "cbor"},
        {"reserved information 28", "a1001c", "cbor"},
        {"reserved information 29", "a1001d", "cbor"},
        {"reserved information 30", "a1001e", "cbor"},
        {"reserved information 28 in the map head", "bc", "cbor"},
        // Refused from the head alone: nothing is sized by a length the payload cannot hold.
        {"text declaring 2^32 - 15 bytes", "a1007afffffff1 6162", "cbor"},
        {"indefinite map", "bf", "cbor"},
        {"keys descending", "a20100 0000", "cbor"},
        {"key repeated", "a20000 0001", "cbor"},
        {"text key", "a16161 00", "cbor"},
        {"null", "a100f6", "cbor"},
        {"undefined", "a100f7", "cbor"},
        {"half float", "a100f93c00", "cbor"},
        {"array", "a10080", "cbor"},
        {"inner map", "a100a0", "cbor"},
        {"byte string", "a10040", "cbor"},
        {"tag", "a100c000", "cbor"},
        {"text short", "a100636162", "cbor"},
        {"trailing byte", "a1000000", "cbor"},
        {"missing value", "a100", "cbor"},
        {"head truncated", "a10019ff", "cbor"},
        {"negative below int32", "a1003a80000000", "cbor"},
        {"overlong utf-8", "a10062c0af", "cbor"},
        {"utf-8 surrogate", "a10063eda080", "cbor"},
        {"above U+10FFFF", "a10064f4900000", "cbor"},
        {"truncated utf-8", "a10062e282", "cbor"},
        {"lone continuation", "a1006180", "cbor"},
        {"int32 minimum", "a1003a7fffffff", "ok"},
        {"four-byte utf-8", "a10064f09f8eb9", "ok"},
    };
    for (const auto& c : cases) {
        QByteArray hex(c.hex);
        hex.replace(' ', "");
        EXPECT_EQ(decodeReason(hex.constData()), QString::fromLatin1(c.reason)) << c.name;
    }
    EXPECT_EQ(decodeReason(QByteArray("a1").append(QByteArray(256, '0')).constData()),
              QStringLiteral("cbor"))
        << "payload above 256 bytes";
}

TEST(PayloadCodec, HeadReaderAdvancesTheCursor)
{
    const QByteArray bytes = QByteArray::fromHex("1a0001000017");
    qsizetype cursor = 0;
    // The head 1a is followed by four argument bytes, so the cursor moves from 0 to 5. The next
    // read takes 17 as the value 23 and leaves the cursor at the end, where a further read must
    // throw instead of reading past the buffer.
    const CborHead first = readCborHead(bytes, cursor);
    EXPECT_EQ(first.major, 0);
    EXPECT_EQ(first.argument, 65536);
    EXPECT_EQ(cursor, 5);
    EXPECT_EQ(readCborHead(bytes, cursor).argument, 23);
    EXPECT_THROW(readCborHead(bytes, cursor), ProtocolException);
}

TEST(PayloadCodec, SchemaCheck)
{
    // A kind's position is the key it belongs to: key 0 must be boolean and key 1 integer.
    const std::vector<Kind> kinds{Kind::boolean, Kind::integer};
    auto reason = [&](const PayloadMap& map) {
        try {
            checkSchema(map, kinds);
        } catch (const ProtocolException& e) {
            return e.reason();
        }
        return QStringLiteral("ok");
    };
    EXPECT_EQ(reason({{0, PayloadValue::boolean(true)}, {1, I(7)}}), "ok");
    EXPECT_EQ(reason({{0, PayloadValue::boolean(true)}}), "schema");
    // The entry count is right here, so the keys themselves have to be compared, not just the
    // size.
    EXPECT_EQ(reason({{0, PayloadValue::boolean(true)}, {2, I(7)}}), "schema");
    EXPECT_EQ(reason({{0, I(1)}, {1, I(7)}}), "schema");
    EXPECT_EQ(reason({{0, PayloadValue::boolean(true)}, {1, PayloadValue::text("7")}}), "schema");
    EXPECT_EQ(reason({{0, PayloadValue::boolean(true)}, {1, I(7)}, {2, I(1)}}), "schema");
}
