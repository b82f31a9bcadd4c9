#pragma once
// A call that callers arriving while it runs join instead of starting again (a close), and
// waiting out such a call whatever its outcome.

#include "platform/async/shared_completion.h"
#include "platform/async/time_limit.h"

#include <QCoroTask>

#include <optional>

namespace vesk {

// The outcome of the call held in `slot`, or of `start()` begun now and held there. The
// owner may clear `slot` once the call has ended.
template <typename Start>
SharedCompletion<void> joinOrStart(std::optional<SharedCompletion<void>>& slot, Start start)
{
    if (slot) {
        return *slot;
    }
    SharedCompletion<void> call;
    slot = call;
    detail::forwardOutcome(start(), call);
    return call;
}

// Ends when `pending` has ended, be it done or failed; at once without one.
inline QCoro::Task<void> settled(std::optional<SharedCompletion<void>> pending)
{
    if (!pending) {
        co_return;
    }
    try {
        co_await *pending;
    } catch (...) {
        // Its own waiter reports the failure.
    }
}

} // namespace vesk
