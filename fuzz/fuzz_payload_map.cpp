// Any payload either decodes to a map whose encoding is the same bytes (the accepted subset is
// canonical), or fails with ProtocolException.
#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const vesk::PayloadMap map = vesk::decodePayloadMap(bytes);
        if (vesk::encodePayloadMap(map) != bytes) {
            std::abort();
        }
    } catch (const vesk::ProtocolException&) {
    }
    return 0;
}
