// Any byte string either decodes to a frame that re-encodes to the same bytes, or fails with
// ProtocolException. Half the inputs get their checksum (and, for half of those, their payload
// length) fixed first, since random bytes almost never carry a good CRC and everything behind
// that check would go unexercised; a decoded payload goes on to the map decoder.
#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <cstdlib>

namespace {

void putLe32(QByteArray& bytes, qsizetype offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The selector is the last byte, which the fix-up overwrites anyway.
    if (size >= vesk::minFrameLength && size <= vesk::maxFrameLength && (data[size - 1] & 1)) {
        if (data[size - 1] & 2) {
            const auto payloadLength = uint16_t(size - vesk::minFrameLength);
            bytes[12] = char(payloadLength & 0xFF);
            bytes[13] = char(payloadLength >> 8);
        }
        putLe32(bytes, bytes.size() - vesk::frameTrailerLength, vesk::frameCrc(bytes));
    }
    try {
        const vesk::ControlFrame frame = vesk::decodeControlFrame(bytes);
        if (vesk::encodeControlFrame(frame) != bytes) {
            std::abort();
        }
        const vesk::PayloadMap map = vesk::decodePayloadMap(frame.payload);
        if (vesk::encodePayloadMap(map) != frame.payload) {
            std::abort();
        }
    } catch (const vesk::ProtocolException&) {
    }
    return 0;
}
