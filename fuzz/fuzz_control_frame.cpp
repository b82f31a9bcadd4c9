// Any byte string either decodes to a frame that re-encodes to the same bytes, or fails with
// ProtocolException.
#include "core/errors.h"
#include "core/protocol/control_codec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const vesk::ControlFrame frame = vesk::decodeControlFrame(bytes);
        if (vesk::encodeControlFrame(frame) != bytes) {
            std::abort();
        }
    } catch (const vesk::ProtocolException&) {
    }
    return 0;
}
