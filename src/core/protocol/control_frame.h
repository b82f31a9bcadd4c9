#pragma once
// The control protocol's wire forms: the checksummed control frame and the CBOR subset of its
// payload maps. Pure functions; every malformed input raises ProtocolException.

#include "core/protocol/frame_layout.h"
#include "core/protocol/payload_map.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <utility>
#include <vector>

namespace vesk {

inline constexpr int maxPayloadEntries = 16;

struct ControlFrame {
    int64_t kind = frameKindRequest;
    int64_t command = 0;
    int64_t status = 0;
    int64_t sequence = 1;
    QByteArray payload;

    bool operator==(const ControlFrame&) const = default;
};

[[noreturn]] void throwProtocolError(const QString& reason);

void checkFrameHeader(int64_t kind, int64_t command, int64_t status, int64_t sequence);
QByteArray encodeControlFrame(const ControlFrame& frame);
ControlFrame decodeControlFrame(QByteArrayView bytes);

// Reflected CRC-32 (IEEE 802.3) of the first `count` bytes; count is clamped to the size.
uint32_t crc32Prefix(QByteArrayView bytes, qsizetype count);
// CRC of every byte but the four-byte trailer.
uint32_t frameCrc(QByteArrayView bytes);

// --- CBOR payload maps ---

enum class CborMajor : uint8_t { unsignedInt = 0, negativeInt = 1, text = 3, map = 5, simple = 7 };

struct CborHead {
    uint8_t major;
    int64_t argument;
};

// Appends a head in its shortest form.
void appendCborHead(QByteArray& out, uint8_t major, int64_t argument);
// Reads one head at `cursor` and advances it.
CborHead readCborHead(QByteArrayView payload, qsizetype& cursor);

QByteArray encodePayloadMap(const PayloadMap& map);
PayloadMap decodePayloadMap(QByteArrayView payload);

// Fails with "schema" unless the map holds exactly keys 0..n-1 with the given kinds.
void checkSchema(const PayloadMap& map, std::initializer_list<PayloadValue::Kind> kinds);
void checkSchema(const PayloadMap& map, const std::vector<PayloadValue::Kind>& kinds);

} // namespace vesk
