#pragma once
// System-exclusive framing of control frames over USB MIDI: message layout, session token, 7-bit
// packing, and the byte-wise receive parser that picks status messages and the awaited reply out
// of a MIDI byte stream. Pure data logic; the link feeds the parser under its lock.

#include "core/protocol/frame_layout.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

namespace vesk::host {

inline constexpr uint8_t sysexStart = 0xF0;
inline constexpr uint8_t sysexEnd = 0xF7;
inline constexpr uint8_t sysexManufacturer = 0x7D; // reserved for non-commercial use
inline constexpr uint8_t sysexFormatVersion = 0x01;
// F0, manufacturer, "VK", format version; then the message kind and the four token bytes.
inline constexpr int sysexPrefixLength = 5;
inline constexpr int sysexKindOffset = sysexPrefixLength;
inline constexpr int sysexTokenOffset = sysexKindOffset + 1;
inline constexpr int sysexHeaderLength = sysexTokenOffset + 4;

enum class MessageKind : uint8_t { data = 1, close = 2, probe = 3 };

// The longest message the parser assembles, without its 0xF7.
inline constexpr int maxPartialLength = 326;
inline constexpr uint32_t maxTokenValue = 0x0FFFFFFF;

using SessionToken = std::array<uint8_t, 4>;

// Bits 0-6, 7-13, 14-20 and 21-27 of the value, least significant group first.
SessionToken tokenBytes(uint32_t value);
uint32_t tokenValue(const SessionToken& token);

// Groups of seven bytes, each led by a header byte carrying the group's high bits.
QByteArray packPayload(QByteArrayView bytes);
// The inverse of packPayload; none when a header byte has nothing after it or has bits set at or
// above its group's length.
std::optional<QByteArray> unpackPayload(QByteArrayView packed);

// Prefix, kind, token, packed payload, 0xF7.
QByteArray buildMessage(uint8_t kind, const SessionToken& token, QByteArrayView payload);

// The link's receive fields and the parser over them. Not thread-safe: the link holds its lock
// around every use.
struct SysexReceiver {
    SessionToken token{};
    QByteArray partial;
    int64_t shortBytesRemaining = 0;
    std::optional<QByteArray> response;
    QByteArray expected;
    std::optional<uint8_t> acknowledged;

    // Feeds one MIDI byte; true when a status kind or a reply was just recorded, so the waiting
    // call must be woken.
    bool receiveByte(uint8_t b);
    // `partial` unpacked when it is a data message of this session, else none.
    std::optional<QByteArray> decodeDataMessage() const;

private:
    bool evaluatePartial();
    bool isReplyToExpected(const QByteArray& frame) const;
};

} // namespace vesk::host
