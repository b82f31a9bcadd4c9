#pragma once
// The CV stream: the face of the device session that the instrument players drive (lease the
// outputs, queue timed frames, release), its records and request forms, and the pure helpers
// the players share to follow the module's sync clock.

#include "core/protocol/payload_map.h"

#include <memory>

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

class ControlTransport;

// Operation numbers under key 0 of command 24.
enum class CvStreamOperation : int64_t { status = 0, lease = 1, samples = 2, release = 3 };

inline constexpr int64_t cvStreamAllOutputs = 255;
inline constexpr int64_t cvStreamMaxMillivolts = 5000;
inline constexpr int64_t cvStreamMaxValuesPerFrame = 8;
inline constexpr int64_t transportStarted = 250;               // MIDI Start status byte
inline constexpr int64_t cvStreamMaxModuleTime = 0xFFFFFFFFLL; // the module's clock is 32-bit

// Reply of the lease, samples and release operations.
struct CvStreamRecord {
    int64_t deviceUs = 0;
    int64_t freeFrames = 0;
    int64_t lease = 0; // 0 = no lease
    bool operator==(const CvStreamRecord&) const = default;
};

struct CvStreamStatus {
    CvStreamRecord stream;
    int64_t source = 0;
    int64_t ratio = 0;
    int64_t syncEpoch = 0;
    int64_t tickUs = 0;
    int64_t periodUs = 0;
    int64_t tick = 0; // the unsigned 32-bit counter read as signed
    int64_t pulses = 0;
    bool playing = false;
    int64_t transport = 0;
    int64_t transportRevision = 0;
    int64_t transportUs = 0;
    int64_t songPosition = 0;
    int64_t outputMask = 0;
    bool operator==(const CvStreamStatus&) const = default;
};

// Loop anchor of a player that follows the sync clock.
struct CvSyncPosition {
    double offset = 0.0;
    int64_t tick = 0;
    bool operator==(const CvSyncPosition&) const = default;
};

// Exactly three integers; else ProtocolException "schema".
CvStreamRecord decodeCvStreamRecord(const PayloadMap& map);
// Exactly sixteen values (key 10 a bool, the others integers); else ProtocolException "schema".
CvStreamStatus decodeCvStreamStatus(const PayloadMap& map);

// Frames as four lower-case hex digits per value; raises ProtocolException "cv_stream_samples"
// for an empty list, a first frame of 0 or more than 8 values, frames of unequal width or a
// value outside -5000..5000 mV.
QString cvStreamSampleText(const std::vector<std::vector<int64_t>>& frames);

// Request maps of command 24, without the session identifier (key 2) that the session adds to
// all but the status request. A samples request raises RangeError "Invalid value" for a start
// or interval outside 0 .. cvStreamMaxModuleTime, and the sample text's errors above.
PayloadMap cvStreamStatusRequest();
PayloadMap cvStreamLeaseRequest();
PayloadMap cvStreamSamplesRequest(int64_t lease, const std::vector<std::vector<int64_t>>& frames,
                                  int64_t startUs = 0, int64_t intervalUs = 0);
PayloadMap cvStreamReleaseRequest(int64_t lease);

// Signed 32-bit difference of two readings of the module's wrapping microsecond clock.
int64_t moduleTimeDifference(int64_t laterUs, int64_t earlierUs);

// None unless the transport runs; none for Clock IN and unknown sources, and for Ableton Link
// without a positive tick period.
std::optional<CvSyncPosition> syncPosition(const CvStreamStatus& status);
bool syncRestarted(const CvStreamStatus& now, const CvStreamStatus& before, bool withTransport);
// Five times the latency, clamped to 25 ms .. 320 ms.
int64_t statusPollIntervalUs(int64_t latencyUs);

// What the players need of the device session. DeviceSession implements it; every operation
// is one queued operation of the session.
class CvStreamSession {
public:
    virtual ~CvStreamSession() = default;

    // None when the module does not know command 24 (remembered for the connection).
    virtual QCoro::Task<std::optional<CvStreamStatus>> readCvStreamStatus() = 0;
    // Leases all eight outputs; a CommandException of code 4 means another client holds them.
    virtual QCoro::Task<CvStreamRecord> leaseCvStream() = 0;
    // Frames of millivolt values, value i driving output i + 1; startUs 0 and intervalUs 0 with
    // one frame apply it at once and drop the queued frames.
    virtual QCoro::Task<CvStreamRecord>
    writeCvStreamSamples(int64_t lease, std::vector<std::vector<int64_t>> frames, int64_t startUs,
                         int64_t intervalUs) = 0;
    // One frame applied at once, dropping the queued frames.
    QCoro::Task<CvStreamRecord> writeCvStreamSamples(int64_t lease,
                                                     std::vector<std::vector<int64_t>> frames)
    {
        return writeCvStreamSamples(lease, std::move(frames), 0, 0);
    }
    // The plain release; its failure reaches the caller.
    virtual QCoro::Task<void> releaseCvLease(int64_t lease) = 0;
    // Reads the lease when none is given; any failure of these steps closes the session instead
    // of reaching the caller, and only a failure of that close reaches it.
    virtual QCoro::Task<void> releaseCvStream(std::optional<int64_t> lease) = 0;
    // Emits `events()` whenever the control connection drops.
    virtual ControlTransport& connectionEvents() = 0;
};

} // namespace vesk
