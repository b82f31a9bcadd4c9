/*
 * Converts control frames to and from bytes, and payload maps to and from a small, strict subset
 * of CBOR. A frame is a header, the payload and a CRC-32 trailer, with its numbers little-endian,
 * while CBOR arguments are big-endian. Both frame directions share checkFrameHeader and
 * crc32Prefix, so they agree on header values and checksum. The map functions handle only the
 * payload bytes, through arg and read for the CBOR heads. Malformed input ends in a
 * ProtocolException with a short reason such as "crc" or "cbor".
 */
#include "core/protocol/control_codec.h"

#include "core/errors.h"
#include "core/protocol/utf8.h"

#include <array>

namespace vesk {

namespace {

const std::array<uint32_t, 256>& crcTable()
{
    // Built on the first call and shared afterwards; C++ makes this initialization thread-safe.
    // The constant is the bit-reversed CRC-32 polynomial, which is why the bits are shifted out to
    // the right.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1U) ? (c >> 1) ^ 0xEDB88320U : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Where char is signed, a byte of 0xFF would read as -1. The cast gives 255, so shifts and
// comparisons work on the raw value.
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

// A lone surrogate cannot be encoded as UTF-8.
bool hasUnpairedSurrogate(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= n) {
                return true;
            }
            const char16_t next = text[i + 1].unicode();
            if (next < 0xDC00 || next > 0xDFFF) {
                return true;
            }
            // Steps over the low half of a valid pair, which would otherwise be taken for a lone
            // surrogate on the next turn.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// Being noreturn, it lets read leave width and minimum unset on the branch that fails.
[[noreturn]] void cborError()
{
    throwProtocolError(QStringLiteral("cbor"));
}

} // namespace

void throwProtocolError(const QString& reason)
{
    throw ProtocolException(reason);
}

// Takes wide integers so that the encoder catches out-of-range values before they are narrowed to
// bytes. Sequence 0 is refused, and a request must carry status 0.
void checkFrameHeader(int64_t kind, int64_t command, int64_t status, int64_t sequence)
{
    if (kind != frameKindRequest && kind != frameKindResponse) {
        throwProtocolError(QStringLiteral("kind"));
    }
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
    // The zero fill matters: bytes 3, 7 and 15 are not set below, and the decoder demands zero
    // there.
    QByteArray out(n + minFrameLength, '\0');
    char* p = out.data();
    p[0] = 'V';
    p[1] = 'K';
    p[2] = 1;
    p[4] = static_cast<char>(frame.kind);
    p[5] = static_cast<char>(frame.command);
    p[6] = static_cast<char>(frame.status);
    writeLe32(p + 8, static_cast<uint32_t>(frame.sequence));
    // The payload length goes out low byte first: 300 bytes give 44 and 1, as 300 = 1 * 256 + 44.
    p[12] = static_cast<char>(n & 0xFF);
    p[13] = static_cast<char>(n >> 8);
    p[14] = frameHeaderLength;
    if (n > 0) {
        std::copy(frame.payload.cbegin(), frame.payload.cend(), p + frameHeaderLength);
    }
    // Written last, since the checksum covers the finished header and payload but not the trailer
    // itself.
    writeLe32(p + frameHeaderLength + n, crc32Prefix(out, frameHeaderLength + n));
    return out;
}

ControlFrame decodeControlFrame(QByteArrayView bytes)
{
    const qsizetype length = bytes.size();
    // Must come first: the header reads below use fixed offsets without bounds checks of their
    // own.
    if (length < minFrameLength) {
        throwProtocolError(QStringLiteral("truncated"));
    }
    if (length > maxFrameLength) {
        throwProtocolError(QStringLiteral("length"));
    }
    if (bytes[0] != 'V' || bytes[1] != 'K' || byteAt(bytes, 7) != 0 ||
        byteAt(bytes, 14) != frameHeaderLength || byteAt(bytes, 15) != 0) {
        throwProtocolError(QStringLiteral("header"));
    }
    if (byteAt(bytes, 2) != 1 || byteAt(bytes, 3) != 0) {
        throwProtocolError(QStringLiteral("version"));
    }
    ControlFrame frame;
    frame.kind = byteAt(bytes, 4);
    frame.command = byteAt(bytes, 5);
    frame.status = byteAt(bytes, 6);
    frame.sequence = readLe32(bytes, 8);
    checkFrameHeader(frame.kind, frame.command, frame.status, frame.sequence);
    const qsizetype n = qsizetype(byteAt(bytes, 12)) | qsizetype(byteAt(bytes, 13)) << 8;
    if (n > maxPayloadLength) {
        throwProtocolError(QStringLiteral("length"));
    }
    // The buffer must hold exactly one frame. Missing bytes are reported as "truncated", extra
    // ones as "length"; after both checks the trailer lies directly behind the payload.
    if (length < n + minFrameLength) {
        throwProtocolError(QStringLiteral("truncated"));
    }
    if (length > n + minFrameLength) {
        throwProtocolError(QStringLiteral("length"));
    }
    if (frameCrc(bytes) != readLe32(bytes, length - frameTrailerLength)) {
        throwProtocolError(QStringLiteral("crc"));
    }
    // The payload is copied, so the frame stays valid after the caller's buffer is gone.
    frame.payload = bytes.sliced(frameHeaderLength, n).toByteArray();
    return frame;
}

uint32_t crc32Prefix(QByteArrayView bytes, qsizetype count)
{
    const auto& table = crcTable();
    // Clipped to the view, so a large count cannot read past its end. A count of zero or less
    // reads nothing and gives 0.
    const qsizetype end = std::min(count, bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t crc = 0xFFFFFFFFU;
    for (qsizetype i = 0; i < end; ++i) {
        crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFFU];
    }
    return ~crc;
}

uint32_t frameCrc(QByteArrayView bytes)
{
    return crc32Prefix(bytes, bytes.size() - frameTrailerLength);
}

// --- CBOR ---

void arg(QByteArray& out, uint8_t major, int64_t argument)
{
    // Arguments stop at 32 bits, matching read, which refuses the 8-byte form.
    if (argument < 0 || argument > 0xFFFFFFFFLL) {
        cborError();
    }
    const auto lead = static_cast<uint8_t>(major << 5);
    if (argument <= 23) {
        out.append(static_cast<char>(lead | argument));
        return;
    }
    int width;
    uint8_t info;
    // The shortest form is required because read refuses longer ones. For example, 500 with major
    // type 0 becomes 0x19 0x01 0xF4: info 25, then two bytes, high byte first.
    if (argument <= 0xFF) {
        width = 1;
        info = 24;
    } else if (argument <= 0xFFFF) {
        width = 2;
        info = 25;
    } else {
        width = 4;
        info = 26;
    }
    out.append(static_cast<char>(lead | info));
    for (int i = width - 1; i >= 0; --i) {
        out.append(static_cast<char>((argument >> (8 * i)) & 0xFF));
    }
}

CborHead read(QByteArrayView payload, qsizetype& cursor)
{
    if (cursor >= payload.size()) {
        cborError();
    }
    const uint8_t initial = byteAt(payload, cursor++);
    // The top three bits are the major type. The low five hold the argument itself up to 23, or a
    // code for how many bytes follow.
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
    // Compares with what is left, so the loop below stays inside the payload.
    if (width > payload.size() - cursor) {
        cborError();
    }
    int64_t value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 8) | byteAt(payload, cursor++);
    }
    // Refuses a value that would fit a shorter form: 0x18 0x05 carries 5, which belongs in the
    // initial byte. Each number thus has one accepted encoding.
    if (value < minimum) {
        cborError();
    }
    head.argument = value;
    return head;
}

QByteArray encodePayloadMap(const PayloadMap& map)
{
    if (map.size() > maxPayloadEntries) {
        cborError();
    }
    // Sorted by key because the decoder accepts only rising keys. The pointers refer to entries of
    // map and avoid copying the values.
    std::vector<const PayloadMap::Entry*> sorted;
    sorted.reserve(map.size());
    for (const auto& entry : map) {
        sorted.push_back(&entry);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });

    QByteArray out;
    out.reserve(64);
    arg(out, uint8_t(CborMajor::map), int64_t(map.size()));
    for (const auto* entry : sorted) {
        arg(out, uint8_t(CborMajor::unsignedInt), entry->first);
        const PayloadValue& value = entry->second;
        switch (value.kind()) {
        case PayloadValue::Kind::boolean:
            out.append(value.toBool() ? '\xF5' : '\xF4');
            break;
        case PayloadValue::Kind::integer: {
            const int64_t v = value.toInteger();
            // Negative values stop at the 32-bit signed minimum, while arg lets positive ones run
            // up to 0xFFFFFFFF.
            if (v < -2147483648LL) {
                cborError();
            }
            if (v >= 0) {
                arg(out, uint8_t(CborMajor::unsignedInt), v);
            } else {
                // CBOR stores a negative number as -1 - v, so -500 is written as 499.
                arg(out, uint8_t(CborMajor::negativeInt), -1 - v);
            }
            break;
        }
        case PayloadValue::Kind::text: {
            // Checked before the conversion, since toUtf8 does not report a lone surrogate as an
            // error.
            if (hasUnpairedSurrogate(value.toText())) {
                cborError();
            }
            const QByteArray utf8 = value.toText().toUtf8();
            if (utf8.size() > maxPayloadLength) {
                cborError();
            }
            arg(out, uint8_t(CborMajor::text), utf8.size());
            out.append(utf8);
            break;
        }
        }
        // Tested after each entry, so an oversized map fails before the remaining entries are
        // encoded.
        if (out.size() > maxPayloadLength) {
            cborError();
        }
    }
    return out;
}

PayloadMap decodePayloadMap(QByteArrayView payload)
{
    // An empty payload is not an empty map, which still takes one byte, 0xA0.
    if (payload.isEmpty() || payload.size() > maxPayloadLength) {
        cborError();
    }
    qsizetype cursor = 0;
    const CborHead mapHead = read(payload, cursor);
    if (mapHead.major != uint8_t(CborMajor::map) || mapHead.argument > maxPayloadEntries) {
        cborError();
    }
    PayloadMap result;
    // Starts below zero so that key 0 is accepted. Requiring each key to exceed the previous one
    // also rules out duplicates.
    int64_t previousKey = -1;
    for (int64_t i = 0; i < mapHead.argument; ++i) {
        const CborHead key = read(payload, cursor);
        if (key.major != uint8_t(CborMajor::unsignedInt) || key.argument <= previousKey) {
            cborError();
        }
        previousKey = key.argument;
        const CborHead head = read(payload, cursor);
        switch (head.major) {
        case uint8_t(CborMajor::unsignedInt):
            result.insert(key.argument, PayloadValue::integer(head.argument));
            break;
        case uint8_t(CborMajor::negativeInt):
            // The largest accepted argument, 0x7FFFFFFF, decodes to -2147483648, the same lower
            // limit as in the encoder.
            if (head.argument > 0x7FFFFFFF) {
                cborError();
            }
            result.insert(key.argument, PayloadValue::integer(-1 - head.argument));
            break;
        case uint8_t(CborMajor::simple):
            if (head.argument == 20) {
                result.insert(key.argument, PayloadValue::boolean(false));
            } else if (head.argument == 21) {
                result.insert(key.argument, PayloadValue::boolean(true));
            } else {
                cborError();
            }
            break;
        case uint8_t(CborMajor::text): {
            // Must precede the slice, which requires its range to lie within the payload.
            if (head.argument > payload.size() - cursor) {
                cborError();
            }
            auto text = decodeUtf8Strict(payload.sliced(cursor, head.argument));
            if (!text) {
                cborError();
            }
            // read moved the cursor past the head only, so the text bytes are skipped here before
            // the next key is read.
            cursor += head.argument;
            result.insert(key.argument, PayloadValue::text(std::move(*text)));
            break;
        }
        // Byte strings, arrays, nested maps and tags are refused; values are limited to integers,
        // booleans and text.
        default:
            cborError();
        }
    }
    // Bytes left over after the announced entries make the whole payload invalid.
    if (cursor != payload.size()) {
        cborError();
    }
    return result;
}

// The position in kinds is the key. With equal sizes and every position found, the map holds
// exactly the keys from 0 upward: three kinds mean keys 0, 1 and 2, with no gaps or extras.
void checkSchema(const PayloadMap& map, const std::vector<PayloadValue::Kind>& kinds)
{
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
