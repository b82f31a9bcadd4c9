#pragma once
// The stack the streaming players are played through end to end: the real device session,
// confirmed, over a delayed link to the simulated module in virtual time, and a recorder in
// front of it. The module's clock starts `untilWrapUs` below 2^32, so it wraps during a run.

#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "support/delayed_transport.h"
#include "support/manual_clock.h"
#include "support/recording_cv_stream_session.h"

#include <cstdint>
#include <memory>

namespace vesk::test {

struct SimulatedCvSession {
    // Each round trip of the link is `roundTripMs` ± `jitterMs`, drawn from `seed`.
    explicit SimulatedCvSession(int64_t untilWrapUs, int64_t roundTripMs = 2, int64_t jitterMs = 0,
                                uint32_t seed = 1);

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<MockDevice> device;
    int64_t moduleStart;
    std::shared_ptr<MockTransport> mock;
    std::shared_ptr<DelayedTransport> link;
    std::shared_ptr<DeviceSession> session;
    // What the players are given: every CV stream call through it is recorded.
    std::shared_ptr<RecordingCvStreamSession> recorder;
};

} // namespace vesk::test
