#pragma once
// Time for the USB MIDI link's blocking waits: the link waits on its condition variable with
// absolute deadlines in seconds of uptime. Tests put virtual time in its place.

#include <condition_variable>
#include <functional>
#include <mutex>

namespace vesk::host {

class LinkClock {
public:
    virtual ~LinkClock() = default;
    // Seconds of monotonic uptime.
    virtual double now() = 0;
    // Waits on `condition` (with `lock` held) until `ready` holds or `deadline` has passed;
    // answers `ready()`. Spurious and unrelated wake-ups only lead to another check.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                           double deadline, const std::function<bool()>& ready) = 0;
};

class SteadyLinkClock final : public LinkClock {
public:
    double now() override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   double deadline, const std::function<bool()>& ready) override;
};

} // namespace vesk::host
