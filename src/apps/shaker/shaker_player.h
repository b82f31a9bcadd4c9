/*
 * Declares a player that must be owned by a shared_ptr, as create() arranges, because its timers
 * and coroutines take weak or shared pointers to it. Callers use start(), then setStrength() as
 * the shaking changes, then stop() or dispose(). start() alone already goes for the lease, and a
 * strength set before it is ignored.
 */
#pragma once
// Fires short gates on the eight CV outputs while the device is shaken: timed batches of three
// trigger slotWord, streamed ahead of the module's clock, each slot opening the gates of a random
// set of outputs picked by the weights; every slot that fires is reported back to the page.

#include "apps/shaker/shaker_weights.h"
#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vesk {

class ShakerPlayer : public QObject, public std::enable_shared_from_this<ShakerPlayer> {
    Q_OBJECT
public:
    using HitCallback = std::function<void(int mask)>;

    static std::shared_ptr<ShakerPlayer> create(std::shared_ptr<CvStreamSession> session,
                                                HitCallback onHit,
                                                std::shared_ptr<ShakerWeights> weights,
                                                std::shared_ptr<Clock> clock,
                                                std::unique_ptr<ShakerRandom> random = nullptr);
    ShakerPlayer(std::shared_ptr<CvStreamSession> session, HitCallback onHit,
                 std::shared_ptr<ShakerWeights> weights, std::shared_ptr<Clock> clock,
                 std::unique_ptr<ShakerRandom> random);
    ~ShakerPlayer() override;

    // Takes effect at the next pick; the pointer must not be null.
    void setWeights(std::shared_ptr<ShakerWeights> weights) { _weights = std::move(weights); }
    void start();
    SharedCompletion<void> stop();
    void setStrength(double x);
    void dispose();
    // Stricter than isRunning(): it also needs a connection, a strength above 0 and no reset
    // waiting.
    bool isActive() const;
    bool isRunning() const { return _running; }
    bool holdsLease() const { return _lease.has_value(); }

private:
    void onConnectionEvent();
    SharedCompletion<void> schedule();
    QCoro::Task<void> runDrain(SharedCompletion<void> done);
    QCoro::Task<void> drain();
    QCoro::Task<void> zeroOutput(int64_t lease);
    QCoro::Task<void> reset();
    void cancelTimers();
    void recordReply(const CvStreamRecord& reply, int64_t t0);
    int64_t deviceTarget(int64_t now) const;
    void armBatchTimer(int64_t delayUs);
    void afterBatch(int64_t b, double accumulator, double threshold);
    QCoro::Task<void> sendBatch(int64_t lease);
    void scheduleGateNotices(int64_t b, uint32_t slotWord);
    int64_t clockUs() const { return _clock->nowMicros() - _startedUs; }

    std::shared_ptr<CvStreamSession> _session;
    std::shared_ptr<ShakerWeights> _weights;
    HitCallback _onHit;
    std::unique_ptr<ShakerRandom> _random;
    std::shared_ptr<Clock> _clock;
    int64_t _startedUs;
    QMetaObject::Connection _disconnect;
    bool _running = false;
    bool _connected = true;
    bool _disposed = false;
    // Set by stop() and cleared by drain(), which then runs reset() before it considers playing.
    bool _resetPending = false;
    bool _drainRequested = false;
    // The completion of the drain in progress, empty when none runs; this is what keeps drains to
    // one at a time.
    std::optional<SharedCompletion<void>> _draining;
    double _strength = 0.0;
    // Grows with every slot; a slot fires once this reaches _threshold, which is then subtracted.
    double _accumulator = 1.0;
    double _threshold = 1.0;
    std::optional<int64_t> _lease;
    // True once open gates may have reached the outputs; zeroOutput() and reset() clear it.
    bool _outputDirty = false;
    std::optional<CvStreamRecord> _stream;
    // The clockUs() time matched to the deviceUs held in _stream.
    int64_t _replyLocalUs = 0;
    int64_t _rttLeadUs = 6'000;
    int64_t _heldLeadUs = 0;
    int64_t _penaltyUs = 0;
    int64_t _backoffUs = 4'000;
    // Device time at which the last batch ends; when empty, the next batch may start at once.
    std::optional<int64_t> _nextBatchUs;
    OneShotTimer _batchTimer;
    std::map<uint64_t, std::unique_ptr<OneShotTimer>> _gateTimers;
    uint64_t _nextGateTimer = 0;
    uint64_t _generation = 0;
};

} // namespace vesk
