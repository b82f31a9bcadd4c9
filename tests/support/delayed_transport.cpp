/*
 * Passes requests to the inner transport with a drawn round trip split around them, and relays
 * that transport's events undelayed. Opening and closing are handed on without any delay. Both
 * waits run on the given clock, and the counters are updated before the first one, so a request
 * that later fails is still counted.
 */
#include "support/delayed_transport.h"

#include <algorithm>

namespace vesk::test {

DelayedTransport::DelayedTransport(std::shared_ptr<ControlTransport> inner,
                                   std::shared_ptr<Clock> clock, int64_t roundTripMs,
                                   int64_t jitterMs, uint32_t seed)
    : _inner(std::move(inner)), _clock(std::move(clock)), _roundTripMs(roundTripMs),
      _jitterMs(std::max<int64_t>(jitterMs, 0)), _random(seed)
{
    connect(_inner.get(), &ControlTransport::events, this, &ControlTransport::events);
}

int64_t DelayedTransport::nextRoundTripMs()
{
    int64_t ms = _roundTripMs;
    if (_jitterMs > 0) {
        // Both ends are included: 10 ± 3 draws from 7 to 13. With 2 ± 5 a draw of -4 gives -2,
        // which the clamp below turns into 0.
        std::uniform_int_distribution<int64_t> spread(-_jitterMs, _jitterMs);
        ms += spread(_random);
    }
    return std::max<int64_t>(ms, 0);
}

QCoro::Task<void> DelayedTransport::open()
{
    auto self = shared_from_this();
    co_await _inner->open();
}

QCoro::Task<QByteArray> DelayedTransport::request(QByteArray frame)
{
    // Holds the transport until the coroutine ends, even if the caller lets go of it during a
    // wait.
    auto self = shared_from_this();
    const int64_t roundTrip = nextRoundTripMs();
    ++_requests;
    _longestMs = std::max(_longestMs, roundTrip);
    co_await _clock->sleep(roundTrip / 2);
    QByteArray reply = co_await _inner->request(std::move(frame));
    // The remainder rather than a second half, so an odd trip loses nothing: 5 ms waits 2 before
    // and 3 after.
    co_await _clock->sleep(roundTrip - roundTrip / 2);
    co_return reply;
}

QCoro::Task<void> DelayedTransport::close()
{
    auto self = shared_from_this();
    co_await _inner->close();
}

} // namespace vesk::test
