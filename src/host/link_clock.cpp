#include "host/link_clock.h"

#include <chrono>

namespace vesk::host {

namespace {

using Steady = std::chrono::steady_clock;

} // namespace

double SteadyLinkClock::now()
{
    return std::chrono::duration<double>(Steady::now().time_since_epoch()).count();
}

bool SteadyLinkClock::waitUntil(std::unique_lock<std::mutex>& lock,
                                std::condition_variable& condition, double deadline,
                                const std::function<bool()>& ready)
{
    const auto at = Steady::time_point(
        std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(deadline)));
    return condition.wait_until(lock, at, ready);
}

} // namespace vesk::host
