// Feeds a stream of notifications to one assembler and every frame it assembles to the frame
// and map decoders. The input is a sequence of records: one byte of elapsed milliseconds (x16),
// one length byte, then that many fragment bytes.
#include "core/protocol/control_frame.h"
#include "core/protocol/fragment_assembler.h"
#include "core/protocol/protocol_exception.h"

#include <cstdlib>
#include <functional>

namespace {

class FuzzClock final : public vesk::Clock {
public:
    int64_t now = 0;
    int64_t nowMicros() const override { return now; }
    int64_t epochMillis() const override { return now / 1000; }
    TimerId startTimer(int64_t, std::function<void()>) override { return 0; }
    void cancelTimer(TimerId) override {}
};

// On to the decoders, as the BLE transport hands a reply to the session. Half the frames get a
// good checksum first (the selector is the checksum's last byte), so the decoders behind it
// are reached.
void decode(QByteArray frame)
{
    if (uint8_t(frame.back()) & 1) {
        const uint32_t crc = vesk::frameCrc(frame);
        for (int i = 0; i < 4; ++i) {
            frame[frame.size() - 4 + i] = char((crc >> (8 * i)) & 0xFF);
        }
    }
    try {
        const vesk::ControlFrame decoded = vesk::decodeControlFrame(frame);
        if (vesk::encodeControlFrame(decoded) != frame) {
            std::abort();
        }
        vesk::decodePayloadMap(decoded.payload);
    } catch (const vesk::ProtocolException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto clock = std::make_shared<FuzzClock>();
    vesk::FragmentAssembler assembler(clock);
    size_t i = 0;
    while (i + 2 <= size) {
        clock->now += int64_t(data[i]) * 16'000;
        const size_t length = std::min<size_t>(data[i + 1] + (data[i] & 1 ? 256 : 0), size - i - 2);
        const QByteArray fragment(reinterpret_cast<const char*>(data + i + 2), qsizetype(length));
        i += 2 + length;
        try {
            if (auto frame = assembler.addFragment(fragment)) {
                if (frame->size() < 20 || frame->size() > 276 || frame->left(2) != "VK") {
                    std::abort();
                }
                decode(*frame);
            }
        } catch (const vesk::ProtocolException& e) {
            if (assembler.inProgress()) {
                std::abort(); // a failure always leaves the assembler reset
            }
        }
    }
    return 0;
}
