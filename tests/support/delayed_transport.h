#pragma once
// A control transport that wraps another and lets each request take a virtual round trip on the
// test's clock: half of it before the module sees the request, the rest before the reply comes
// back. The round trip is fixed, or jittered by a seeded generator so that a run repeats.

#include "core/transport/control_transport.h"
#include "platform/async/clock.h"

#include <cstdint>
#include <memory>
#include <random>

namespace vesk::test {

class DelayedTransport final : public ControlTransport {
    Q_OBJECT
public:
    // Each round trip is `roundTripMs` ± `jitterMs` (uniform, whole milliseconds, at least 0).
    DelayedTransport(std::shared_ptr<ControlTransport> inner, std::shared_ptr<Clock> clock,
                     int64_t roundTripMs, int64_t jitterMs = 0, uint32_t seed = 1);

    TransportKind kind() const override { return _inner->kind(); }
    QCoro::Task<void> open() override;
    QCoro::Task<QByteArray> request(QByteArray frame) override;
    QCoro::Task<void> close() override;

    int64_t requests() const { return _requests; }
    int64_t longestRoundTripMs() const { return _longestMs; }

private:
    int64_t nextRoundTripMs();

    std::shared_ptr<ControlTransport> _inner;
    std::shared_ptr<Clock> _clock;
    int64_t _roundTripMs;
    int64_t _jitterMs;
    std::mt19937 _random;
    int64_t _requests = 0;
    int64_t _longestMs = 0;
};

} // namespace vesk::test
