// USB MIDI framing throughput and the exchange round trip over the fake MIDI system.
#include "host/midi_control.h"
#include "host/sysex_receiver.h"
#include "host/testing/fake_midi_system.h"
#include "host/testing/virtual_vesk_module.h"

#include <benchmark/benchmark.h>

using namespace vesk::host;

namespace {

// Builds a frame as a 16-byte header, the payload and four closing bytes, so size must be at least
// 20. Header bytes not set here stay zero.
QByteArray frameOf(int size)
{
    QByteArray frame(size, '\0');
    frame[0] = 'V';
    frame[1] = 'K';
    frame[2] = 1;
    frame[4] = 1;
    frame[5] = 3;
    const int payload = size - 20;
    // The payload length is stored low byte first: size 276 gives 256, so byte 12 is 0x00 and byte
    // 13 is 0x01.
    frame[12] = char(payload & 0xFF);
    frame[13] = char(payload >> 8);
    for (int i = 16; i < size; ++i) {
        // The cast keeps the low eight bits, so index 17 gives 640, stored as 0x80. Such values
        // with the top bit set cannot travel as plain SysEx data bytes, which makes the packing do
        // real work.
        frame[i] = char(i * 37 + 11);
    }
    return frame;
}

void BM_SysexPack276(benchmark::State& state)
{
    const QByteArray frame = frameOf(276);
    for (auto _ : state) {
        benchmark::DoNotOptimize(packPayload(frame));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame.size());
}
BENCHMARK(BM_SysexPack276);

void BM_SysexUnpack276(benchmark::State& state)
{
    const QByteArray packed = packPayload(frameOf(276));
    for (auto _ : state) {
        benchmark::DoNotOptimize(unpackPayload(packed));
    }
    // Counts unpacked bytes, as the packing benchmark does, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * 276);
}
BENCHMARK(BM_SysexUnpack276);

void BM_SysexParseReply276(benchmark::State& state)
{
    const SessionToken token = tokenBytes(0x1234567);
    QByteArray reply = frameOf(276);
    reply[4] = 2;
    const QByteArray message = buildMessage(1, token, reply);
    SysexReceiver rx;
    rx.token = token;
    // The receiver holds the request, whose byte 4 is 1, while the message carries the reply with
    // 2 there. Both sides need the same token.
    rx.expected = frameOf(276);
    for (auto _ : state) {
        for (char b : message) {
            rx.receiveByte(uint8_t(b));
        }
        benchmark::DoNotOptimize(rx.response);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * message.size());
}
BENCHMARK(BM_SysexParseReply276);

// Answers every request with itself marked as a response.
class MirrorResponder final : public vesk::FrameResponder {
public:
    std::optional<QByteArray> respond(const QByteArray& request) override
    {
        QByteArray reply = request;
        reply[4] = 2;
        return reply;
    }
};

void BM_ExchangeRoundTripOverFakeMidi(benchmark::State& state)
{
    auto fake = std::make_shared<FakeMidiSystem>();
    fake->setReplyDelay(0);
    auto module = std::make_shared<VirtualVeskModule>(std::make_shared<MirrorResponder>());
    const auto attached = fake->attachModule(module);
    MIDIControl link(fake, fake);
    link.openEndpoint(QString::number(attached.source) + '/' +
                      QString::number(attached.destination));
    const QByteArray request = frameOf(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(link.exchangeFrame(request));
        // Emptying the sent log stays outside the timing, and doing it each round keeps the log
        // from growing with the iteration count.
        state.PauseTiming();
        fake->clearSent();
        state.ResumeTiming();
    }
}
// Size 20 is a frame with no payload and 276 one with 256 bytes. Wall time also counts any
// waiting, which CPU time would miss.
BENCHMARK(BM_ExchangeRoundTripOverFakeMidi)->Arg(20)->Arg(276)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
