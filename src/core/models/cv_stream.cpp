/*
 * Converts between the stream command's payload maps and plain records, and derives timing from a
 * decoded status. Requests for samples and release carry a lease that the caller passes in. A
 * decoded status feeds the sync position, and two of them compared show whether sync has
 * restarted. No state is held here, so the caller keeps the previous status and the lease.
 */
#include "core/models/cv_stream.h"

#include "core/protocol/control_frame.h"
#include "platform/vesk_error.h"

#include <cmath>

namespace vesk {

namespace {

using Kind = PayloadValue::Kind;

PayloadValue I(int64_t v)
{
    return PayloadValue::integer(v);
}

PayloadValue op(CvStreamOperation o)
{
    return I(static_cast<int64_t>(o));
}

// Keeps the low 32 bits and reads them as two's complement, so 0xFFFFFFFF becomes -1.
int64_t signed32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace

CvStreamRecord decodeCvStreamRecord(const PayloadMap& map)
{
    checkSchema(map, {Kind::integer, Kind::integer, Kind::integer});
    return CvStreamRecord{map.integer(2), map.integer(1), map.integer(0)};
}

CvStreamStatus decodeCvStreamStatus(const PayloadMap& map)
{
    std::vector<Kind> kinds(16, Kind::integer);
    kinds[10] = Kind::boolean;
    checkSchema(map, kinds);
    const int64_t tick = map.integer(8);
    // The tick must arrive as an unsigned 32-bit number. Without this check signed32 would drop
    // the higher bits and turn 0x100000000 into tick 0.
    if (tick < 0 || tick > 0xFFFFFFFFLL) {
        throwProtocolError(QStringLiteral("schema"));
    }
    CvStreamStatus s;
    s.stream = CvStreamRecord{map.integer(2), map.integer(1), map.integer(0)};
    s.source = map.integer(3);
    s.ratio = map.integer(4);
    s.syncEpoch = map.integer(5);
    s.tickUs = map.integer(6);
    s.periodUs = map.integer(7);
    s.tick = signed32(tick);
    s.pulses = map.integer(9);
    s.playing = map.boolean(10);
    s.transport = map.integer(11);
    s.transportRevision = map.integer(12);
    s.transportUs = map.integer(13);
    s.songPosition = map.integer(14);
    s.outputMask = map.integer(15);
    return s;
}

// Each value becomes four hex digits, high digit first, frame after frame with no separator: a
// frame of 1 and -1 gives "0001ffff". All frames must share the first one's width, as the text
// itself does not mark where a frame ends.
QString cvStreamSampleText(const std::vector<std::vector<int64_t>>& frames)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto fail = [] { throwProtocolError(QStringLiteral("cv_stream_samples")); };
    if (frames.empty()) {
        fail();
    }
    const size_t width = frames.front().size();
    if (width < 1 || width > cvStreamMaxValuesPerFrame) {
        fail();
    }
    for (const auto& frame : frames) {
        if (frame.size() != width) {
            fail();
        }
        for (int64_t v : frame) {
            if (v < -cvStreamMaxMillivolts || v > cvStreamMaxMillivolts) {
                fail();
            }
        }
    }
    QString text;
    text.reserve(static_cast<qsizetype>(4 * width * frames.size()));
    for (const auto& frame : frames) {
        for (int64_t v : frame) {
            const auto bits = static_cast<uint16_t>(static_cast<int16_t>(v));
            for (int shift = 12; shift >= 0; shift -= 4) {
                text.append(QLatin1Char(digits[(bits >> shift) & 0xF]));
            }
        }
    }
    return text;
}

PayloadMap cvStreamStatusRequest()
{
    return PayloadMap{{0, op(CvStreamOperation::status)}};
}

PayloadMap cvStreamLeaseRequest()
{
    return PayloadMap{{0, op(CvStreamOperation::lease)}, {1, I(cvStreamAllOutputs)}};
}

PayloadMap cvStreamSamplesRequest(int64_t lease, const std::vector<std::vector<int64_t>>& frames,
                                  int64_t startUs, int64_t intervalUs)
{
    // Readings of the module's 32-bit clock; anything wider would be sent as some other time.
    for (int64_t time : {startUs, intervalUs}) {
        if (time < 0 || time > cvStreamMaxModuleTime) {
            throw RangeError(QStringLiteral("Invalid value"));
        }
    }
    QString text = cvStreamSampleText(frames);
    return PayloadMap{{0, op(CvStreamOperation::samples)},
                      {1, I(lease)},
                      {3, I(startUs)},
                      {4, I(intervalUs)},
                      {5, PayloadValue::text(std::move(text))}};
}

PayloadMap cvStreamReleaseRequest(int64_t lease)
{
    return PayloadMap{{0, op(CvStreamOperation::release)}, {1, I(lease)}};
}

// Subtracting as unsigned keeps the result right across a clock wrap: 5 minus 0xFFFFFFFB gives 10,
// and the reverse -10. The sign holds only while the readings lie less than 2^31 microseconds
// apart, about 35 minutes.
int64_t moduleTimeDifference(int64_t laterUs, int64_t earlierUs)
{
    const uint32_t d = static_cast<uint32_t>(laterUs) - static_cast<uint32_t>(earlierUs);
    return static_cast<int32_t>(d);
}

std::optional<CvSyncPosition> syncPosition(const CvStreamStatus& status)
{
    if (status.transport != transportStarted) {
        return std::nullopt;
    }
    const int64_t s = status.source;
    // These sources get a fixed position, and the status's timing fields are not read.
    if (s < 0 || s == 0 || s == 1 || s == 2 || s == 5) {
        return CvSyncPosition{0.0, 1};
    }
    // The period is the divisor below, so it must be above zero.
    if (s != 4 || status.periodUs <= 0) {
        return std::nullopt;
    }
    // Distance from the tick's time to the transport's, in periods. With tickUs 1000000,
    // transportUs 1025000 and a period of 20000, x is 1.25: the result is 0.25 and the status's
    // tick plus 1. The fraction stays within -0.5 to 0.5.
    const double x = static_cast<double>(moduleTimeDifference(status.transportUs, status.tickUs)) /
                     static_cast<double>(status.periodUs);
    const double r = std::round(x);
    return CvSyncPosition{x - r, status.tick + static_cast<int64_t>(r)};
}

bool syncRestarted(const CvStreamStatus& now, const CvStreamStatus& before, bool withTransport)
{
    if (now.syncEpoch != before.syncEpoch) {
        return true;
    }
    // A changed revision counts only if the transport is now started, so a stop is no restart.
    return withTransport && now.transport == transportStarted &&
           now.transportRevision != before.transportRevision;
}

int64_t statusPollIntervalUs(int64_t latencyUs)
{
    constexpr int64_t lowest = 25000;
    constexpr int64_t highest = 320000;
    // Compared before multiplying so that no latency can overflow.
    if (latencyUs <= lowest / 5) {
        return lowest;
    }
    // Both bounds divide evenly by 5, so the result has no jump: 5000 gives 25000, 10000 gives
    // 50000 and 64000 gives 320000.
    if (latencyUs >= highest / 5) {
        return highest;
    }
    return 5 * latencyUs;
}

} // namespace vesk
