#pragma once
// One CV learn run: reads the module's MIDI monitor from "now" on, in batches of at most six,
// again at once while the module's cursor moves ahead of what was read and every 25 ms when
// caught up, until the recogniser finds a gesture, the caller cancels or the connection
// changes. Starts the module's gamepad learn where the firmware has it and always stops it
// again while the connection is unchanged.

#include "connection/cv_learn/cv_learn_recogniser.h"
#include "platform/async/clock.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

inline constexpr int64_t cvLearnPollMs = 25;
inline constexpr int64_t cvLearnBatchLimit = 6;

// One monitor read as the learn asks for it.
struct CvLearnRead {
    int64_t cursor = 0;
    int64_t limit = 0;
    MidiMonitorFilter filter = MidiMonitorFilter::all;
    std::optional<int64_t> padToken;
    bool operator==(const CvLearnRead&) const = default;
};

// What the learn uses of the device session.
struct CvLearnMonitor {
    std::function<QCoro::Task<MidiMonitorBatch>(CvLearnRead)> readBatch;
    // The gamepad learn's token, or none where the firmware has no gamepad learn.
    std::function<QCoro::Task<std::optional<int64_t>>()> startGamepadLearn;
    std::function<QCoro::Task<void>(int64_t)> stopGamepadLearn;
    // True once the connection the learn started on is gone or replaced.
    std::function<bool()> connectionChanged;
};

// The caller's side: `armed` once the module listens, `cancelled` when the caller gave up,
// `noteStarted` when the first note of a chord goes down.
struct CvLearnCallbacks {
    std::function<void()> armed;
    std::function<bool()> cancelled;
    std::function<void()> noteStarted;
};

class CvLearn : public std::enable_shared_from_this<CvLearn> {
public:
    CvLearn(std::shared_ptr<Clock> clock, CvLearnSettings settings, CvLearnMonitor monitor,
            CvLearnCallbacks callbacks);

    // The proposals, or none when cancelled or the connection changed. Module, transport and
    // recogniser errors pass on, after the gamepad learn has been stopped.
    QCoro::Task<std::optional<std::vector<CvAssignment>>> run();

private:
    QCoro::Task<std::optional<std::vector<CvAssignment>>> listen();
    bool abandoned() const;

    std::shared_ptr<Clock> _clock;
    CvLearnRecogniser _recogniser;
    CvLearnMonitor _monitor;
    CvLearnCallbacks _callbacks;
    std::optional<int64_t> _padToken;
};

} // namespace vesk
