#pragma once
// The connection view model over the simulated module, with a second client of the same
// module that can change its configuration behind the view model's back.

#include "connection/view_models/connection_fixture.h"
#include "support/payload_values.h"

namespace vesk::test {

class OperationsTest : public ConnectionTest {
protected:
    // Opens a second session on the module (a phone app, say) and runs `change` on it.
    void changeElsewhere(std::function<QCoro::Task<void>(std::shared_ptr<DeviceSession>)> change)
    {
        auto other = DeviceSession::create(std::make_shared<MockTransport>(device, clock), clock);
        run(other->confirmDeviceSession());
        run(change(other));
        run(other->close());
    }
    const ConfigSnapshot& config() const { return vm->snapshot()->config; }
    void inject(FaultPlan plan) { fault->inject(std::move(plan)); }
};

} // namespace vesk::test
