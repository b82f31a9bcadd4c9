// Control codec throughput against reference peers: zlib's crc32 and Qt's CBOR reader.
#include "core/protocol/control_frame.h"

#include <QCborStreamReader>

#include <benchmark/benchmark.h>
#include <zlib.h>

using namespace vesk;

namespace {

// Keys 0 to 15 cycle through the three value kinds: six integers, five booleans, five short texts.
// The integers have both signs, since 0 gives -500000, 3 gives -199991 and 6 gives 100018.
PayloadMap sixteenEntries()
{
    PayloadMap map;
    for (int i = 0; i < 16; ++i) {
        switch (i % 3) {
        case 0:
            map.insert(i, PayloadValue::integer(int64_t(i) * 100003 - 500000));
            break;
        case 1:
            map.insert(i, PayloadValue::boolean(i % 2 == 0));
            break;
        default:
            map.insert(i, PayloadValue::text(QStringLiteral("Studio %1").arg(i)));
        }
    }
    return map;
}

// Fixed bytes, the same on every run: 7, 38, 69 and so on, modulo 256. As 31 is odd, no value
// repeats within the first 256 bytes; the last 20 repeat the first 20.
QByteArray bytes276()
{
    QByteArray data(276, '\0');
    for (int i = 0; i < data.size(); ++i) {
        data[i] = char(i * 31 + 7);
    }
    return data;
}

void BM_FrameEncodeDecode16(benchmark::State& state)
{
    // Built once outside the loop, so the time covers encoding and decoding but not filling the
    // map.
    const PayloadMap map = sixteenEntries();
    for (auto _ : state) {
        const QByteArray frame =
            encodeControlFrame({frameKindRequest, 4, 0, 1234, encodePayloadMap(map)});
        const ControlFrame decoded = decodeControlFrame(frame);
        // The decoded map depends on every step before it, so keeping it alive keeps the whole
        // round trip from being optimised away.
        benchmark::DoNotOptimize(decodePayloadMap(decoded.payload));
    }
}
BENCHMARK(BM_FrameEncodeDecode16);

void BM_Crc32Ours(benchmark::State& state)
{
    const QByteArray data = bytes276();
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32Prefix(data, data.size()));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Crc32Ours);

void BM_Crc32Zlib(benchmark::State& state)
{
    // The same buffer as for the codec's own checksum, so the two byte rates compare directly.
    const QByteArray data = bytes276();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Crc32Zlib);

void BM_PayloadDecodeOurs(benchmark::State& state)
{
    const QByteArray payload = encodePayloadMap(sixteenEntries());
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePayloadMap(payload));
    }
}
BENCHMARK(BM_PayloadDecodeOurs);

void BM_PayloadDecodeQtCborStreamReader(benchmark::State& state)
{
    // The same payload as in BM_PayloadDecodeOurs, but the values are only summed or read as text;
    // no PayloadMap is built.
    const QByteArray payload = encodePayloadMap(sixteenEntries());
    for (auto _ : state) {
        QCborStreamReader reader(payload);
        reader.enterContainer();
        int64_t sum = 0;
        while (reader.hasNext()) {
            // Entries alternate key and value. The keys are 0 to 15, so the unsigned read fits
            // them.
            sum += int64_t(reader.toUnsignedInteger());
            reader.next();
            if (reader.isString()) {
                QString text;
                auto r = reader.readString();
                // Text arrives in chunks until the status is no longer Ok. Reading to the end
                // already moves the reader on, so this branch has no next(), unlike the other two.
                while (r.status == QCborStreamReader::Ok) {
                    text += r.data;
                    r = reader.readString();
                }
                benchmark::DoNotOptimize(text);
            } else if (reader.isBool()) {
                sum += reader.toBool();
                reader.next();
            } else {
                sum += reader.isNegativeInteger()
                           ? int64_t(-1) - int64_t(quint64(reader.toNegativeInteger()))
                           : int64_t(reader.toUnsignedInteger());
                reader.next();
            }
        }
        reader.leaveContainer();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PayloadDecodeQtCborStreamReader);

} // namespace

BENCHMARK_MAIN();
