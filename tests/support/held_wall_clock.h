#pragma once
// The real clock whose wall time can be held still. The simulated module derives its MIDI
// activity from the wall time, so holding it holds the activity its monitor reads, while the
// polls and every other timer keep running in real time.

#include "connection/view_models/midi_monitor_view_model.h"
#include "platform/async/clock.h"

#include <QObject>
#include <QTest>

#include <optional>

namespace vesk::test {

class HeldWallClock final : public Clock {
public:
    int64_t nowMicros() const override { return _real.nowMicros(); }
    int64_t epochMillis() const override { return _held.value_or(_real.epochMillis()); }
    TimerId startTimer(int64_t delayMs, std::function<void()> callback) override
    {
        return _real.startTimer(delayMs, std::move(callback));
    }
    void cancelTimer(TimerId id) override { _real.cancelTimer(id); }

    void hold(int64_t epochMillis) { _held = epochMillis; }
    void release() { _held.reset(); }
    int64_t realEpochMillis() const { return _real.epochMillis(); }

private:
    RealClock _real;
    std::optional<int64_t> _held;
};

// Waits, up to `timeoutMs`, for `monitor` to read some activity and holds the wall time at that
// reading, so that the module goes on reporting it; false when no activity came.
inline bool holdActivity(HeldWallClock& clock, MidiMonitorViewModel& monitor, int timeoutMs)
{
    // At a change, right after the module answered: a value read earlier may be stale.
    bool held = false;
    const QMetaObject::Connection watching = QObject::connect(
        &monitor, &MidiMonitorViewModel::midiActivityChanged, &monitor, [&clock, &monitor, &held] {
            if (!held && monitor.midiActivity() != 0) {
                clock.hold(clock.realEpochMillis());
                held = true;
            }
        });
    const bool came = QTest::qWaitFor([&held] { return held; }, timeoutMs);
    QObject::disconnect(watching);
    return came;
}

} // namespace vesk::test
