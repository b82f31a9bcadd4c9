#pragma once
// The byte layout of a control frame: header fields, bounds and the header peek. Header-only and
// free of the codec, so that the native USB MIDI side reads frames by the same table without
// linking the control library.

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

namespace vesk {

inline constexpr int frameHeaderLength = 16;
inline constexpr int frameTrailerLength = 4;
inline constexpr int maxPayloadLength = 256;
inline constexpr int minFrameLength = frameHeaderLength + frameTrailerLength;
inline constexpr int maxFrameLength = minFrameLength + maxPayloadLength;

inline constexpr uint8_t frameKindRequest = 1;
inline constexpr uint8_t frameKindResponse = 2;
inline constexpr uint8_t frameVersion = 1;
inline constexpr std::array<char, 2> frameMagic{'V', 'K'};

// Header fields in wire order; multi-byte fields are little-endian.
enum class FrameField {
    magic,
    version,
    versionReserved, // checked together with the version
    kind,
    command,
    status,
    statusReserved,
    sequence,
    payloadLength,
    headerLength,
    headerReserved,
};

struct FrameFieldSlot {
    FrameField field;
    int offset;
    int size;
};

inline constexpr std::array<FrameFieldSlot, 11> frameHeaderLayout{{
    {FrameField::magic, 0, 2},
    {FrameField::version, 2, 1},
    {FrameField::versionReserved, 3, 1},
    {FrameField::kind, 4, 1},
    {FrameField::command, 5, 1},
    {FrameField::status, 6, 1},
    {FrameField::statusReserved, 7, 1},
    {FrameField::sequence, 8, 4},
    {FrameField::payloadLength, 12, 2},
    {FrameField::headerLength, 14, 1},
    {FrameField::headerReserved, 15, 1},
}};

constexpr const FrameFieldSlot& frameSlot(FrameField field)
{
    return frameHeaderLayout[static_cast<size_t>(field)];
}

// The slots follow each other without gaps and fill the header exactly.
static_assert([] {
    int next = 0;
    for (size_t i = 0; i < frameHeaderLayout.size(); ++i) {
        if (static_cast<size_t>(frameHeaderLayout[i].field) != i ||
            frameHeaderLayout[i].offset != next) {
            return false;
        }
        next += frameHeaderLayout[i].size;
    }
    return next == frameHeaderLength;
}());

// A field's value, little-endian; the header must hold frameHeaderLength bytes.
constexpr uint32_t readFrameField(const char* header, FrameField field)
{
    const FrameFieldSlot& slot = frameSlot(field);
    uint32_t value = 0;
    for (int i = slot.size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(header[slot.offset + i]);
    }
    return value;
}

constexpr void writeFrameField(char* header, FrameField field, uint32_t value)
{
    const FrameFieldSlot& slot = frameSlot(field);
    for (int i = 0; i < slot.size; ++i) {
        header[slot.offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The routing fields of a frame header, read as they stand: nothing here is checked.
struct FrameHeader {
    uint8_t kind = 0;
    uint8_t command = 0;
    uint32_t sequence = 0;
    int payloadLength = 0;

    // The byte count the header announces.
    int frameLength() const { return payloadLength + minFrameLength; }
    bool operator==(const FrameHeader&) const = default;
};

// None when fewer bytes than a header are given.
inline std::optional<FrameHeader> peekFrameHeader(QByteArrayView bytes)
{
    if (bytes.size() < frameHeaderLength) {
        return std::nullopt;
    }
    const char* h = bytes.data();
    return FrameHeader{static_cast<uint8_t>(readFrameField(h, FrameField::kind)),
                       static_cast<uint8_t>(readFrameField(h, FrameField::command)),
                       readFrameField(h, FrameField::sequence),
                       static_cast<int>(readFrameField(h, FrameField::payloadLength))};
}

// The magic and the header length byte: what a reassembler checks before it trusts the length.
inline bool hasFrameMagic(QByteArrayView bytes)
{
    return bytes.size() >= frameHeaderLength && bytes[0] == frameMagic[0] &&
           bytes[1] == frameMagic[1] &&
           readFrameField(bytes.data(), FrameField::headerLength) == frameHeaderLength;
}

} // namespace vesk
