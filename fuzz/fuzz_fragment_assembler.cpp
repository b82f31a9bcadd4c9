// Feeds a stream of notifications to one assembler. The input is a sequence of records:
// one byte of elapsed milliseconds (x16), one length byte, then that many fragment bytes.
#include "core/errors.h"
#include "core/protocol/ble_fragments.h"
#include "core/protocol/control_codec.h"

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
            }
        } catch (const vesk::ProtocolException& e) {
            if (assembler.inProgress()) {
                std::abort(); // a failure always leaves the assembler reset
            }
        }
    }
    return 0;
}
