/*
 * Wires a device session to the simulated module through a delayed link, with one manual clock
 * shared by them all, and puts the recorder in front once the session is confirmed.
 */
#include "support/app/simulated_cv_session.h"

#include "support/run_task.h"

namespace vesk::test {

// The initializers run in declaration order and build on each other; an `untilWrapUs` of 1,000,000
// gives a `moduleStart` of 4,293,967,296.
SimulatedCvSession::SimulatedCvSession(int64_t untilWrapUs, int64_t roundTripMs, int64_t jitterMs,
                                       uint32_t seed)
    : clock(std::make_shared<ManualClock>()), device(std::make_shared<MockDevice>(clock)),
      moduleStart((int64_t(1) << 32) - untilWrapUs),
      mock(std::make_shared<MockTransport>(device, clock, moduleStart)),
      link(std::make_shared<DelayedTransport>(mock, clock, roundTripMs, jitterMs, seed)),
      session(DeviceSession::create(link, clock))
{
    runTask(session->confirmDeviceSession(), clock.get());
    recorder = std::make_shared<RecordingCvStreamSession>(session, moduleStart);
}

} // namespace vesk::test
