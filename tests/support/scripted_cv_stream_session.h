#pragma once
// A CV stream session for player tests: a scripted module with a sync clock (source, tick
// period, transport, Link offset, stale ticks), a lease and a frame queue checked the way the
// module checks them, refusals scripted per operation, a log of every request with its virtual
// times and frames, a check that no two requests overlap, and connection events on demand.

#include "core/models/cv_stream.h"
#include "core/transport/control_transport.h"
#include "support/manual_clock.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

enum class CvRequestKind { status, lease, write, release };

struct CvRequestRecord {
    CvRequestKind kind = CvRequestKind::status;
    int64_t sentUs = 0;      // virtual time of the call
    int64_t answeredUs = -1; // virtual time of the answer or failure; -1 while pending
    int64_t moduleUs = 0;    // the module's unwrapped time when it handled the request
    int64_t lease = 0;       // the lease named by a write or release
    std::vector<std::vector<int64_t>> frames = {};
    int64_t startUs = 0;
    int64_t intervalUs = 0;
    std::optional<int> refusedWith = {}; // module status of a refusal
    bool failed = false;                 // refused, or failed in any other way
};

// One frame as the module will play it.
struct CvPlayedFrame {
    int64_t moduleUs = 0; // unwrapped module time
    std::vector<int64_t> values;
};

// The module's sync clock. Tick 0 lies at `originUs` (unwrapped module time).
struct ScriptedSync {
    int64_t source = 1;
    int64_t ratio = 1;
    int64_t periodUs = 20'833;
    int64_t originUs = 0;
    int64_t pulses = 1;
    bool playing = true;
    int64_t transport = 0;
    int64_t transportRevision = 0;
    int64_t transportUs = 0; // unwrapped module time of the transport event
    int64_t syncEpoch = 0;
    // Ticks stop at this module time (a clock that went away).
    std::optional<int64_t> frozenAtUs;
};

class ScriptedCvStreamSession final : public CvStreamSession,
                                      public std::enable_shared_from_this<ScriptedCvStreamSession> {
public:
    static constexpr int64_t queueCapacity = 64;
    static constexpr int64_t foreignLease = 77;

    // The module clock reads `moduleStartUs` at the clock's current time.
    static std::shared_ptr<ScriptedCvStreamSession> create(std::shared_ptr<ManualClock> clock,
                                                           int64_t moduleStartUs = 0);
    ScriptedCvStreamSession(std::shared_ptr<ManualClock> clock, int64_t moduleStartUs);

    QCoro::Task<std::optional<CvStreamStatus>> readCvStreamStatus() override;
    QCoro::Task<CvStreamRecord> leaseCvStream() override;
    using CvStreamSession::writeCvStreamSamples;
    QCoro::Task<CvStreamRecord> writeCvStreamSamples(int64_t lease,
                                                     std::vector<std::vector<int64_t>> frames,
                                                     int64_t startUs, int64_t intervalUs) override;
    QCoro::Task<void> releaseCvLease(int64_t lease) override;
    // As the device session does: a failed release closes the session, and only a failure of
    // that close (closeFails) reaches the caller.
    QCoro::Task<void> releaseCvStream(std::optional<int64_t> lease) override;
    ControlTransport& connectionEvents() override { return *_events; }

    // --- The script ---
    ScriptedSync sync;
    bool cvStreamSupported = true;
    // Virtual round trip of every request (whole milliseconds: half before the module sees
    // it, the rest before the answer).
    int64_t roundTripMs = 2;
    bool closeFails = false;
    // The next `times` requests of `kind` are refused with `code` before the module sees them.
    void refuse(CvRequestKind kind, int code, int times = 1);
    // The next `times` requests of `kind` fail with `error`.
    void fail(CvRequestKind kind, std::exception_ptr error, int times = 1);
    // Another client holds the stream; none frees it.
    void setForeignLease(bool held);
    // The module forgets the lease (and its queue), as after a restart of the stream.
    void dropLease();
    // Called when a request reaches the module, before it is answered.
    std::function<void(CvRequestKind)> onRequest;
    // The control connection drops: events are emitted, later requests fail.
    void emitConnectionEvent();

    // --- What happened ---
    int64_t moduleNowUs() const { return _moduleStartUs + _clock->nowMicros() - _clockStartUs; }
    const std::vector<CvRequestRecord>& log() const { return _log; }
    std::vector<CvRequestRecord> requestsOf(CvRequestKind kind) const;
    // Frames accepted by the module, in order.
    const std::vector<CvPlayedFrame>& played() const { return _played; }
    bool overlapped() const { return _overlapped; }
    int64_t heldLease() const { return _moduleLease; }
    int absorbingReleases() const { return _absorbingReleases; }
    bool isClosed() const { return _closed; }
    bool isConnected() const { return _connected && !_closed; }

private:
    struct Failure {
        std::optional<int> code;
        std::exception_ptr error;
        int times = 0;
    };

    CvStreamStatus statusNow();
    CvStreamRecord recordNow();
    // Starts a request: logs it, checks the connection and the overlap, and waits for the way
    // to the module. Returns the log index.
    QCoro::Task<size_t> begin(CvRequestKind kind);
    // Throws a scripted refusal or failure for the request at `index`, if one is due.
    void applyScript(size_t index);
    QCoro::Task<void> answer(size_t index);
    // The one way of every request: begun, its details logged, refused as scripted, handled by
    // `module` at the module's moment, and answered after the round trip, failed or not.
    template <typename T>
    QCoro::Task<T> request(CvRequestRecord what,
                           T (ScriptedCvStreamSession::*module)(size_t index));
    // What the module does with each kind of request; the details stand in the log at `index`.
    std::optional<CvStreamStatus> statusReply(size_t index);
    CvStreamRecord grantLease(size_t index);
    CvStreamRecord queueFrames(size_t index);
    void releaseHeld(size_t index);
    void refused(size_t index, int code);
    void dropPlayed();

    std::shared_ptr<ManualClock> _clock;
    int64_t _moduleStartUs;
    int64_t _clockStartUs;
    std::shared_ptr<ControlTransport> _events;
    std::map<CvRequestKind, std::deque<Failure>> _script;
    std::vector<CvRequestRecord> _log;
    std::vector<CvPlayedFrame> _played;
    std::vector<int64_t> _queue; // unwrapped module times of queued frames
    int64_t _moduleLease = 0;
    int64_t _leaseCounter = 0;
    int _inFlight = 0;
    bool _overlapped = false;
    bool _connected = true;
    bool _closed = false;
    int _absorbingReleases = 0;
};

} // namespace vesk::test
