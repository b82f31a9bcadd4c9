// Feeds a MIDI byte stream to the SysEx receiver of the USB link. The input starts with the
// session token (4 bytes) and the awaited request's command and sequence (5 bytes), then holds
// records: one op byte and one length byte (plus 256 when bit 2 of the op byte is set), then
// that many bytes, fed as
//   op 0: raw MIDI bytes;
//   op 1: a data message of this session carrying the bytes (a reply or not);
//   op 2: a reply to the awaited request carrying the bytes as payload, framed like the module
//         does it;
//   op 3: a status message of this session whose kind is the first byte.
// Whatever came before, a whole message must be read as what it is, and the receiver must
// never hold more than the longest message.
#include "core/protocol/control_frame.h"
#include "host/sysex_receiver.h"

#include <cstdlib>

using namespace vesk::host;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool feedByte(SysexReceiver& receiver, uint8_t b)
{
    const bool woken = receiver.receiveByte(b);
    check(receiver.partial.size() <= maxPartialLength);
    return woken;
}

// Feeds one whole message; true when its last byte woke the waiting call and no earlier one
// did.
bool feedMessage(SysexReceiver& receiver, QByteArrayView message)
{
    for (qsizetype i = 0; i + 1 < message.size(); ++i) {
        check(!feedByte(receiver, uint8_t(message[i])));
    }
    return feedByte(receiver, uint8_t(message.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9) {
        return 0;
    }
    SysexReceiver receiver;
    receiver.token = tokenBytes(uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
    vesk::ControlFrame request;
    request.command = data[4];
    request.sequence = int64_t(uint32_t(data[5]) | uint32_t(data[6]) << 8 |
                               uint32_t(data[7]) << 16 | uint32_t(data[8]) << 24);
    if (request.sequence == 0) {
        request.sequence = 1;
    }
    receiver.expected = vesk::encodeControlFrame(request);

    size_t i = 9;
    while (i + 2 <= size) {
        const uint8_t op = data[i] & 3;
        const size_t length = std::min<size_t>(data[i + 1] + (data[i] & 4 ? 256 : 0), size - i - 2);
        const QByteArrayView bytes(reinterpret_cast<const char*>(data + i + 2), qsizetype(length));
        i += 2 + length;
        receiver.response.reset();
        receiver.acknowledged.reset();
        switch (op) {
        case 0:
            for (const char b : bytes) {
                feedByte(receiver, uint8_t(b));
            }
            break;
        case 1: {
            const bool woken = feedMessage(
                receiver, buildMessage(uint8_t(MessageKind::data), receiver.token, bytes));
            if (bytes.size() > vesk::maxFrameLength) {
                check(!woken && !receiver.decodeDataMessage());
            } else if (woken) {
                check(receiver.response == bytes.toByteArray());
            } else {
                check(receiver.decodeDataMessage() == bytes.toByteArray());
            }
            break;
        }
        case 2: {
            vesk::ControlFrame reply = request;
            reply.kind = vesk::frameKindResponse;
            reply.payload = bytes.first(std::min<qsizetype>(bytes.size(), vesk::maxPayloadLength))
                                .toByteArray();
            const QByteArray frame = vesk::encodeControlFrame(reply);
            check(feedMessage(receiver,
                              buildMessage(uint8_t(MessageKind::data), receiver.token, frame)));
            check(receiver.response == frame);
            break;
        }
        case 3: {
            const uint8_t kind = bytes.isEmpty() ? 2 : uint8_t(bytes[0]) & 0x7F;
            const bool woken = feedMessage(receiver, buildMessage(kind, receiver.token, {}));
            check(woken == (kind >= 2 && kind <= 5));
            check(woken ? receiver.acknowledged == kind : !receiver.acknowledged);
            break;
        }
        }
    }
    return 0;
}
