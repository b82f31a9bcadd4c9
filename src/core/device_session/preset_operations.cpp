// Applying a device preset through the session: one queued operation from the first read to the
// save.

#include "core/device_session/device_session.h"
#include "core/device_session/session_commands.h"
#include "core/operations/preset_apply_commands.h"

namespace vesk {

QCoro::Task<ConfigSnapshot> DeviceSession::applyPresetToModule(DevicePreset preset)
{
    auto self = shared_from_this();
    return runSerialized<ConfigSnapshot>(
        [self, preset] { return vesk::applyPresetToModule(sessionCommands(self), preset); });
}

} // namespace vesk
