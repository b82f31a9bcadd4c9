/*
 * Builds outgoing SysEx messages and parses incoming MIDI bytes into status messages or the
 * awaited reply. receiveByte collects a message in `partial`, and 0xF7 makes evaluatePartial judge
 * it against `token` and `expected`, which must therefore be set before the bytes arrive. The
 * outcome lands in `acknowledged` or `response`. Payloads are packed into 7-bit bytes because MIDI
 * reserves values from 0x80 up for status bytes.
 */
#include "host/sysex_receiver.h"

namespace vesk::host {

namespace {

// Plain char is signed on some platforms, where 0xF0 would read as a negative number and never
// equal sysexStart.
uint8_t at(QByteArrayView bytes, qsizetype i)
{
    return static_cast<uint8_t>(bytes[i]);
}

bool hasPrefix(QByteArrayView bytes)
{
    return bytes.size() >= sysexPrefixLength && at(bytes, 0) == sysexStart &&
           at(bytes, 1) == sysexManufacturer && bytes[2] == 'V' && bytes[3] == 'K' &&
           at(bytes, 4) == sysexFormatVersion;
}

// Does not check the length: callers first make sure that a whole header is there.
bool hasToken(QByteArrayView bytes, const SessionToken& token)
{
    for (int i = 0; i < 4; ++i) {
        if (at(bytes, sysexTokenOffset + i) != token[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// For example, 300 gives {44, 2, 0, 0}, and tokenValue turns that back into 44 + 2 * 128 = 300.
// Bits 28 to 31 are dropped, so values above maxTokenValue do not survive the round trip.
SessionToken tokenBytes(uint32_t value)
{
    return {uint8_t(value & 0x7F), uint8_t((value >> 7) & 0x7F), uint8_t((value >> 14) & 0x7F),
            uint8_t((value >> 21) & 0x7F)};
}

uint32_t tokenValue(const SessionToken& token)
{
    return uint32_t(token[0] & 0x7F) | uint32_t(token[1] & 0x7F) << 7 |
           uint32_t(token[2] & 0x7F) << 14 | uint32_t(token[3] & 0x7F) << 21;
}

// For example, 81 02 FF (hex) has high bits in its first and third bytes, so the header is 05 and
// the result 05 01 02 7F. The size adds one header per started group: 8 bytes need 8 + 14 / 7 =
// 10.
QByteArray packPayload(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    QByteArray out(n + (n + 6) / 7, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    auto* to = reinterpret_cast<uint8_t*>(out.data());
    for (qsizetype start = 0; start < n; start += 7) {
        const qsizetype length = std::min<qsizetype>(7, n - start);
        uint8_t header = 0;
        for (qsizetype k = 0; k < length; ++k) {
            header |= uint8_t((in[start + k] >> 7) << k);
            to[1 + k] = in[start + k] & 0x7F;
        }
        to[0] = header;
        to += length + 1;
    }
    return out;
}

std::optional<QByteArray> unpackPayload(QByteArrayView packed)
{
    const auto* in = reinterpret_cast<const uint8_t*>(packed.data());
    const qsizetype size = packed.size();
    QByteArray out(size, Qt::Uninitialized); // never longer than its packed form
    auto* to = reinterpret_cast<uint8_t*>(out.data());
    qsizetype written = 0;
    qsizetype i = 0;
    while (i < size) {
        const uint8_t header = in[i];
        const qsizetype remaining = size - i - 1;
        if (remaining == 0) {
            return std::nullopt;
        }
        const qsizetype length = std::min<qsizetype>(7, remaining);
        // For a last group of three bytes, header 0x05 passes (5 >> 3 is 0) while 0x08 is refused,
        // since its bit 3 belongs to no byte.
        if ((header >> length) != 0) {
            return std::nullopt;
        }
        for (qsizetype k = 0; k < length; ++k) {
            to[written++] = uint8_t(in[i + 1 + k] | (((header >> k) & 1) << 7));
        }
        i += length + 1;
    }
    out.truncate(written);
    return out;
}

QByteArray buildMessage(uint8_t kind, const SessionToken& token, QByteArrayView payload)
{
    QByteArray message;
    message.reserve(sysexHeaderLength + payload.size() + (payload.size() + 6) / 7 + 1);
    message.append(char(sysexStart));
    message.append(char(sysexManufacturer));
    message.append("VK", 2);
    message.append(char(sysexFormatVersion));
    message.append(char(kind));
    // Written unmasked, so token bytes must already be below 0x80, as those from tokenBytes are.
    for (uint8_t b : token) {
        message.append(char(b));
    }
    message.append(packPayload(payload));
    message.append(char(sysexEnd));
    return message;
}

bool SysexReceiver::receiveByte(uint8_t b)
{
    if (b >= 0xF8) {
        return false; // real-time bytes may sit anywhere, even inside a message
    }
    if (b == sysexEnd) {
        return evaluatePartial();
    }
    if (b == sysexStart) {
        partial.clear();
        partial.reserve(maxPartialLength);
        partial.append(char(b));
        shortBytesRemaining = 0;
        return false;
    }
    // Counts the data bytes a short message still owes, so that they stay out of `partial`. After
    // 90 3C 40 in the middle of a SysEx message, both data bytes are skipped and collecting goes
    // on.
    if ((b >= 0xC0 && b <= 0xDF) || b == 0xF1 || b == 0xF3) {
        shortBytesRemaining = 1;
        return false;
    }
    if ((b >= 0x80 && b <= 0xBF) || (b >= 0xE0 && b <= 0xEF) || b == 0xF2) {
        shortBytesRemaining = 2;
        return false;
    }
    // Only 0xF4 to 0xF6 get this far; they carry no data bytes.
    if (b >= 0xF4) {
        shortBytesRemaining = 0;
        return false;
    }
    if (shortBytesRemaining > 0) {
        --shortBytesRemaining;
    } else if (partial.isEmpty()) {
        // no running status: a stray data byte belongs to nothing
    } else if (partial.size() >= maxPartialLength) {
        // An overlong message is dropped whole: with `partial` empty, the rest of its data is
        // ignored until the next 0xF0.
        partial.clear();
    } else {
        partial.append(char(b));
    }
    return false;
}

std::optional<QByteArray> SysexReceiver::decodeDataMessage() const
{
    if (partial.size() < sysexHeaderLength || !hasPrefix(partial) ||
        uint8_t(partial[sysexKindOffset]) != uint8_t(MessageKind::data) ||
        !hasToken(partial, token)) {
        return std::nullopt;
    }
    auto frame = unpackPayload(QByteArrayView(partial).sliced(sysexHeaderLength));
    if (!frame || frame->size() > maxFrameLength) {
        return std::nullopt;
    }
    return frame;
}

bool SysexReceiver::evaluatePartial()
{
    // A status message is a bare header without payload. Other kinds fall through to
    // decodeDataMessage, which accepts only MessageKind::data.
    if (partial.size() == sysexHeaderLength && hasPrefix(partial)) {
        const uint8_t kind = uint8_t(partial[sysexKindOffset]);
        if (kind >= 2 && kind <= 5 && hasToken(partial, token)) {
            acknowledged = kind;
            partial.clear();
            return true;
        }
    }
    auto frame = decodeDataMessage();
    if (!frame || !isReplyToExpected(*frame)) {
        // Ignored; the bytes stay until the next 0xF0 replaces them.
        return false;
    }
    response = std::move(*frame);
    partial.clear();
    return true;
}

// Command and sequence must both match, so a late answer to a request with another sequence number
// is ignored. While `expected` is shorter than minFrameLength, no frame matches.
bool SysexReceiver::isReplyToExpected(const QByteArray& frame) const
{
    const std::optional<FrameHeader> reply = peekFrameHeader(frame);
    const std::optional<FrameHeader> request = peekFrameHeader(expected);
    return reply && request && expected.size() >= minFrameLength &&
           frame.size() == reply->frameLength() && reply->kind == frameKindResponse &&
           reply->command == request->command && reply->sequence == request->sequence;
}

} // namespace vesk::host
