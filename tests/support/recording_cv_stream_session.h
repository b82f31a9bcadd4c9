#pragma once
// Passes every CV stream call on to another session and records what the players sent and how
// the module answered: writes with their start times unwrapped onto one module time line,
// refusals by code, and counts of every operation.

#include "core/models/cv_stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vesk::test {

struct RecordedWrite {
    int64_t startUs = 0;  // as sent (modulo 2^32)
    int64_t moduleUs = 0; // unwrapped onto the recorder's module time line; 0 for "at once"
    int64_t intervalUs = 0;
    std::vector<std::vector<int64_t>> frames;
    int refusedWith = 0;    // module status; 0 when accepted
    int64_t answeredUs = 0; // module time in the answer, unwrapped; 0 unless accepted
};

class RecordingCvStreamSession final
    : public CvStreamSession,
      public std::enable_shared_from_this<RecordingCvStreamSession> {
public:
    // `moduleStartUs` is the module's unwrapped time at the start: the line the start times
    // are unwrapped onto.
    RecordingCvStreamSession(std::shared_ptr<CvStreamSession> inner, int64_t moduleStartUs);

    QCoro::Task<std::optional<CvStreamStatus>> readCvStreamStatus() override;
    QCoro::Task<CvStreamRecord> leaseCvStream() override;
    using CvStreamSession::writeCvStreamSamples;
    QCoro::Task<CvStreamRecord> writeCvStreamSamples(int64_t lease,
                                                     std::vector<std::vector<int64_t>> frames,
                                                     int64_t startUs, int64_t intervalUs) override;
    QCoro::Task<void> releaseCvLease(int64_t lease) override;
    QCoro::Task<void> releaseCvStream(std::optional<int64_t> lease) override;
    ControlTransport& connectionEvents() override { return _inner->connectionEvents(); }

    const std::vector<RecordedWrite>& writes() const { return _writes; }
    // Refusals of any operation, by module status.
    const std::map<int, int64_t>& refusals() const { return _refusals; }
    int64_t statusReads() const { return _statusReads; }
    int64_t leases() const { return _leases; }
    int64_t releases() const { return _releases; }
    int64_t failures() const { return _failures; } // other than module refusals

private:
    void noteFailure(std::exception_ptr error);

    std::shared_ptr<CvStreamSession> _inner;
    int64_t _lastModuleUs;
    int64_t _lastAnsweredUs;
    std::vector<RecordedWrite> _writes;
    std::map<int, int64_t> _refusals;
    int64_t _statusReads = 0;
    int64_t _leases = 0;
    int64_t _releases = 0;
    int64_t _failures = 0;
};

} // namespace vesk::test
