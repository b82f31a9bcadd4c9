/*
 * Turns control frames and payload maps into bytes and back, throwing with a short reason string
 * when input breaks a rule. The two layers meet only in the payload bytes: a map is encoded into a
 * byte array that a frame then carries, and the frame code never looks inside it. Encoding and
 * decoding share the header check and the CRC, so both directions hold to the same ranges. The
 * CBOR half accepts just the form it would write itself: shortest heads, strictly ascending keys
 * and no trailing bytes. No state outlives a call; the CRC tables are constants.
 */
#include "core/protocol/control_frame.h"

#include "core/protocol/protocol_exception.h"
#include "core/protocol/utf8.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vesk {

namespace {

// Slicing-by-16: table k maps a byte to its CRC contribution k bytes further on, so sixteen
// bytes fold into the register with sixteen independent lookups instead of a chain of them.
constexpr int crcSlices = 16;
using CrcTables = std::array<std::array<uint32_t, 256>, crcSlices>;

constexpr CrcTables makeCrcTables()
{
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Table 0 is the plain bytewise table: the byte is pushed through eight single-bit steps
        // of the reflected polynomial, low bit first.
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) ? (c >> 1) ^ 0xEDB88320U : c >> 1;
        }
        t[0][i] = c;
    }
    for (int k = 1; k < crcSlices; ++k) {
        for (uint32_t i = 0; i < 256; ++i) {
            // Advances the previous table's entry by one zero byte, using the same step as the
            // bytewise loop in crc32Prefix. Table k needs table k - 1 and table 0 complete, hence
            // the order of the loops.
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFU];
        }
    }
    return t;
}

constexpr CrcTables crcTables = makeCrcTables();

// Builds the word from single bytes, so the result depends neither on the host's byte order nor on
// the alignment of p.
uint32_t load32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Goes through uint8_t because char may be signed: 0xF5 would otherwise widen to a negative number
// and spoil the shifts and comparisons built on it.
uint8_t byteAt(QByteArrayView bytes, qsizetype i)
{
    return static_cast<uint8_t>(bytes[i]);
}

uint32_t readLe32(QByteArrayView bytes, qsizetype at)
{
    return uint32_t(byteAt(bytes, at)) | uint32_t(byteAt(bytes, at + 1)) << 8 |
           uint32_t(byteAt(bytes, at + 2)) << 16 | uint32_t(byteAt(bytes, at + 3)) << 24;
}

void writeLe32(char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The UTF-8 length of a text; none when it holds a lone surrogate, which UTF-8 cannot carry.
std::optional<qsizetype> utf8Length(const QString& text)
{
    // Walks UTF-16 code units, not characters. For example "é" is one unit and counts 2, while
    // U+1F600 is two units and counts 4.
    const auto* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate must be followed at once by a low one. The bound is tested first,
            // so a high surrogate in last place is refused without looking past the text.
            if (i + 1 >= n || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            length += 4;
            // The pair was counted as a whole; without this skip its low half would be taken for a
            // lone surrogate.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        } else {
            length += 3;
        }
    }
    return length;
}

// Writes a text already checked by utf8Length.
char* putUtf8(char* out, const QString& text)
{
    const auto* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        uint32_t c = u[i];
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written as F0 9F 98 80. Reading u[++i] relies on utf8Length having refused unpaired
            // halves.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(u[++i]) - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The CBOR functions report failures under this one reason, so callers cannot tell a bad head from
// a bad text or a payload that is too long.
[[noreturn]] void cborError()
{
    throwProtocolError(QStringLiteral("cbor"));
}

} // namespace

void throwProtocolError(const QString& reason)
{
    throw ProtocolException(reason);
}

// Takes 64-bit values so that an out-of-range number is seen before encodeControlFrame narrows it
// to its field; a command of 256 would otherwise go out as 0.
void checkFrameHeader(int64_t kind, int64_t command, int64_t status, int64_t sequence)
{
    if (kind != frameKindRequest && kind != frameKindResponse) {
        throwProtocolError(QStringLiteral("kind"));
    }
    // Sequence 0 is refused, and the upper bound is what four bytes hold. A request must carry
    // status 0; a response may use 0 to 8.
    if (command < 0 || command > 255 || sequence < 1 || sequence > 0xFFFFFFFFLL || status < 0 ||
        status > 8 || (kind == frameKindRequest && status != 0)) {
        throwProtocolError(QStringLiteral("header"));
    }
}

QByteArray encodeControlFrame(const ControlFrame& frame)
{
    checkFrameHeader(frame.kind, frame.command, frame.status, frame.sequence);
    const qsizetype n = frame.payload.size();
    if (n > maxPayloadLength) {
        throwProtocolError(QStringLiteral("length"));
    }
    // The zero fill also sets the reserved header bytes, which decodeControlFrame requires to be
    // 0.
    QByteArray out(n + minFrameLength, '\0');
    char* p = out.data();
    p[0] = frameMagic[0];
    p[1] = frameMagic[1];
    writeFrameField(p, FrameField::version, frameVersion);
    writeFrameField(p, FrameField::kind, uint32_t(frame.kind));
    writeFrameField(p, FrameField::command, uint32_t(frame.command));
    writeFrameField(p, FrameField::status, uint32_t(frame.status));
    writeFrameField(p, FrameField::sequence, uint32_t(frame.sequence));
    writeFrameField(p, FrameField::payloadLength, uint32_t(n));
    writeFrameField(p, FrameField::headerLength, frameHeaderLength);
    if (n > 0) {
        std::copy(frame.payload.cbegin(), frame.payload.cend(), p + frameHeaderLength);
    }
    // Must come last, since the CRC covers the finished header and payload. With a 3-byte payload
    // the frame has 23 bytes: the CRC runs over the first 19 and is stored at offset 19.
    writeLe32(p + frameHeaderLength + n, crc32Prefix(out, frameHeaderLength + n));
    return out;
}

// Expects exactly one whole frame. The order of the checks decides which reason is reported when
// several things are wrong, and the payload is copied out only after the CRC has matched.
ControlFrame decodeControlFrame(QByteArrayView bytes)
{
    const qsizetype length = bytes.size();
    // Guarantees a full header, which the field reads below need since they do no bounds checks of
    // their own.
    if (length < minFrameLength) {
        throwProtocolError(QStringLiteral("truncated"));
    }
    if (length > maxFrameLength) {
        throwProtocolError(QStringLiteral("length"));
    }
    const char* h = bytes.data();
    if (!hasFrameMagic(bytes) || readFrameField(h, FrameField::statusReserved) != 0 ||
        readFrameField(h, FrameField::headerReserved) != 0) {
        throwProtocolError(QStringLiteral("header"));
    }
    if (readFrameField(h, FrameField::version) != frameVersion ||
        readFrameField(h, FrameField::versionReserved) != 0) {
        throwProtocolError(QStringLiteral("version"));
    }
    ControlFrame frame;
    frame.kind = readFrameField(h, FrameField::kind);
    frame.command = readFrameField(h, FrameField::command);
    frame.status = readFrameField(h, FrameField::status);
    frame.sequence = readFrameField(h, FrameField::sequence);
    checkFrameHeader(frame.kind, frame.command, frame.status, frame.sequence);
    const qsizetype n = readFrameField(h, FrameField::payloadLength);
    if (n > maxPayloadLength) {
        throwProtocolError(QStringLiteral("length"));
    }
    // The announced length must match the input exactly. With n = 10 the frame takes 30 bytes: 29
    // is "truncated" and 31 is "length".
    if (length < n + minFrameLength) {
        throwProtocolError(QStringLiteral("truncated"));
    }
    if (length > n + minFrameLength) {
        throwProtocolError(QStringLiteral("length"));
    }
    if (frameCrc(bytes) != readLe32(bytes, length - frameTrailerLength)) {
        throwProtocolError(QStringLiteral("crc"));
    }
    frame.payload = bytes.sliced(frameHeaderLength, n).toByteArray();
    return frame;
}

// Starts from all ones and inverts at the end, so an empty range gives 0. Blocks of sixteen go
// through the tables and the rest byte by byte; 35 bytes make two blocks and three single steps.
uint32_t crc32Prefix(QByteArrayView bytes, qsizetype count)
{
    const auto& t = crcTables;
    qsizetype n = std::max<qsizetype>(0, std::min(count, bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t crc = 0xFFFFFFFFU;
    for (; n >= crcSlices; n -= crcSlices, p += crcSlices) {
        // The register is four bytes wide, so it overlaps only the first word of the block; the
        // other three words enter as they are.
        const uint32_t a = load32(p) ^ crc;
        const uint32_t b = load32(p + 4);
        const uint32_t c = load32(p + 8);
        const uint32_t d = load32(p + 12);
        // The table number is the count of bytes that follow within the block: the first byte has
        // fifteen after it and uses t[15], the last uses t[0].
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    }
    for (; n > 0; --n, ++p) {
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFFU];
    }
    return ~crc;
}

uint32_t frameCrc(QByteArrayView bytes)
{
    // For fewer than four bytes the count is negative, which crc32Prefix clamps to 0.
    return crc32Prefix(bytes, bytes.size() - frameTrailerLength);
}

// --- CBOR ---

namespace {

// The longest head: an initial byte and a four-byte argument.
constexpr int maxHeadLength = 5;

// Writes a head in its shortest form; the caller has checked the argument and the room.
char* putHead(char* out, uint8_t major, uint32_t argument)
{
    const auto lead = static_cast<uint8_t>(major << 5);
    if (argument <= 23) {
        *out++ = static_cast<char>(lead | argument);
        return out;
    }
    int width;
    if (argument <= 0xFF) {
        width = 1;
        *out++ = static_cast<char>(lead | 24);
    } else if (argument <= 0xFFFF) {
        width = 2;
        *out++ = static_cast<char>(lead | 25);
    } else {
        width = 4;
        *out++ = static_cast<char>(lead | 26);
    }
    for (int i = width - 1; i >= 0; --i) {
        *out++ = static_cast<char>((argument >> (8 * i)) & 0xFF);
    }
    return out;
}

// Limits arguments to what a four-byte head can hold, the widest that putHead writes and
// readCborHead accepts.
uint32_t checkedArgument(int64_t argument)
{
    if (argument < 0 || argument > 0xFFFFFFFFLL) {
        cborError();
    }
    return static_cast<uint32_t>(argument);
}

} // namespace

void appendCborHead(QByteArray& out, uint8_t major, int64_t argument)
{
    const uint32_t value = checkedArgument(argument);
    char head[maxHeadLength];
    out.append(head, putHead(head, major, value) - head);
}

CborHead readCborHead(QByteArrayView payload, qsizetype& cursor)
{
    // Checked here so that callers can ask for the next head without testing for the end of the
    // payload themselves.
    if (cursor >= payload.size()) {
        cborError();
    }
    const uint8_t initial = byteAt(payload, cursor++);
    // The top three bits are the major type. The low five are either the argument itself or, from
    // 24 on, a code for the width of what follows.
    CborHead head{static_cast<uint8_t>(initial >> 5), initial & 31};
    if (head.argument <= 23) {
        return head;
    }
    int width;
    int64_t minimum;
    switch (head.argument) {
    case 24:
        width = 1;
        minimum = 24;
        break;
    case 25:
        width = 2;
        minimum = 256;
        break;
    case 26:
        width = 4;
        minimum = 65536;
        break;
    default:
        cborError(); // 8-byte arguments, reserved values and indefinite lengths
    }
    if (width > payload.size() - cursor) {
        cborError();
    }
    int64_t value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 8) | byteAt(payload, cursor++);
    }
    // Refuses an argument that would have fitted a shorter head, so each value has one encoding:
    // 18 18 is 24, but 18 17 fails because 23 belongs in the initial byte.
    if (value < minimum) {
        cborError();
    }
    head.argument = value;
    return head;
}

// Writes entries in key order whatever order the map holds them in, so equal contents give equal
// bytes. A map holding key 0 = true becomes A1 00 F5.
QByteArray encodePayloadMap(const PayloadMap& map)
{
    const size_t count = map.size();
    if (count > maxPayloadEntries) {
        cborError();
    }
    // Keys in ascending order; maps are mostly built in order already, so insertion sort.
    std::array<const PayloadMap::Entry*, maxPayloadEntries> sorted{};
    size_t filled = 0;
    for (const auto& entry : map) {
        size_t at = filled++;
        while (at > 0 && sorted[at - 1]->first > entry.first) {
            sorted[at] = sorted[at - 1];
            --at;
        }
        sorted[at] = &entry;
    }

    // Built in place. A head or a bool may run past the payload limit into the slack; the
    // next step refuses it. A text is checked before it is written.
    std::array<char, maxPayloadLength + 2 * maxHeadLength> buffer;
    char* const begin = buffer.data();
    char* const limit = begin + maxPayloadLength;
    char* out = putHead(begin, uint8_t(CborMajor::map), uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const auto& [key, value] = *sorted[i];
        out = putHead(out, uint8_t(CborMajor::unsignedInt), checkedArgument(key));
        // Checked before the value is written: the slack has room for one overrunning head, not
        // for a series of them.
        if (out > limit) {
            cborError();
        }
        switch (value.kind()) {
        case PayloadValue::Kind::boolean:
            *out++ = value.toBool() ? '\xF5' : '\xF4';
            break;
        case PayloadValue::Kind::integer: {
            const int64_t v = value.toInteger();
            // Integers range from -2147483648 to 4294967295; the lower bound is tested here and
            // the upper one by checkedArgument.
            if (v < -2147483648LL) {
                cborError();
            }
            // CBOR stores a negative v as -1 - v, so -1 is written as 0 and -500 as 499.
            out = v >= 0 ? putHead(out, uint8_t(CborMajor::unsignedInt), checkedArgument(v))
                         : putHead(out, uint8_t(CborMajor::negativeInt), uint32_t(-1 - v));
            break;
        }
        case PayloadValue::Kind::text: {
            const QString& text = value.toText();
            const std::optional<qsizetype> length = utf8Length(text);
            if (!length || *length > maxPayloadLength) {
                cborError();
            }
            out = putHead(out, uint8_t(CborMajor::text), uint32_t(*length));
            // The head may already have passed the limit; the difference is then negative and even
            // an empty text is refused.
            if (*length > limit - out) {
                cborError();
            }
            out = putUtf8(out, text);
            break;
        }
        }
        if (out > limit) {
            cborError();
        }
    }
    if (out > limit) {
        cborError();
    }
    return QByteArray(begin, out - begin);
}

PayloadMap decodePayloadMap(QByteArrayView payload)
{
    if (payload.isEmpty() || payload.size() > maxPayloadLength) {
        cborError();
    }
    qsizetype cursor = 0;
    const CborHead mapHead = readCborHead(payload, cursor);
    if (mapHead.major != uint8_t(CborMajor::map) || mapHead.argument > maxPayloadEntries) {
        cborError();
    }
    PayloadMap result;
    result.reserve(size_t(mapHead.argument));
    // Starting at -1 lets key 0 through, while the strict comparison below refuses duplicate and
    // descending keys. That is what entitles the loop to call appendAscending.
    int64_t previousKey = -1;
    for (int64_t i = 0; i < mapHead.argument; ++i) {
        const CborHead key = readCborHead(payload, cursor);
        if (key.major != uint8_t(CborMajor::unsignedInt) || key.argument <= previousKey) {
            cborError();
        }
        previousKey = key.argument;
        const CborHead head = readCborHead(payload, cursor);
        switch (head.major) {
        case uint8_t(CborMajor::unsignedInt):
            result.appendAscending(key.argument, PayloadValue::integer(head.argument));
            break;
        case uint8_t(CborMajor::negativeInt):
            // Mirrors the encoder's lower bound: 0x7FFFFFFF stands for -2147483648, the smallest
            // value taken.
            if (head.argument > 0x7FFFFFFF) {
                cborError();
            }
            result.appendAscending(key.argument, PayloadValue::integer(-1 - head.argument));
            break;
        case uint8_t(CborMajor::simple):
            if (head.argument == 20) {
                result.appendAscending(key.argument, PayloadValue::boolean(false));
            } else if (head.argument == 21) {
                result.appendAscending(key.argument, PayloadValue::boolean(true));
            } else {
                cborError();
            }
            break;
        case uint8_t(CborMajor::text): {
            // The announced length comes from the input and has to be checked before slicing, as
            // sliced requires a range inside the view.
            if (head.argument > payload.size() - cursor) {
                cborError();
            }
            auto text = decodeUtf8Strict(payload.sliced(cursor, head.argument));
            if (!text) {
                cborError();
            }
            cursor += head.argument;
            result.appendAscending(key.argument, PayloadValue::text(std::move(*text)));
            break;
        }
        default:
            cborError();
        }
    }
    // Bytes left over after the announced entries make the payload invalid.
    if (cursor != payload.size()) {
        cborError();
    }
    return result;
}

void checkSchema(const PayloadMap& map, const std::vector<PayloadValue::Kind>& kinds)
{
    // With the sizes equal and the keys distinct, finding each key from 0 to n - 1 below also
    // proves that there is no other key.
    if (map.size() != kinds.size()) {
        throwProtocolError(QStringLiteral("schema"));
    }
    for (size_t i = 0; i < kinds.size(); ++i) {
        const PayloadValue* value = map.find(int64_t(i));
        if (value == nullptr || value->kind() != kinds[i]) {
            throwProtocolError(QStringLiteral("schema"));
        }
    }
}

void checkSchema(const PayloadMap& map, std::initializer_list<PayloadValue::Kind> kinds)
{
    checkSchema(map, std::vector<PayloadValue::Kind>(kinds));
}

} // namespace vesk
