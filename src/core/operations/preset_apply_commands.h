#pragma once
// Applying a preset to the module, over the session's request primitives and its configuration
// requests.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"
#include "core/models/device_preset.h"
#include "core/operations/device_commands.h"

#include <QCoroTask>

#include <memory>

namespace vesk {

// What applying a preset needs beyond the request primitives: the configuration requests,
// each answered with the module's new configuration.
class PresetApplyCommands : public DeviceCommands {
public:
    // Command 3.
    virtual QCoro::Task<ConfigSnapshot> readConfigSnapshot() = 0;
    // Command 4 with the revision it is based on and one group of setting entries.
    virtual QCoro::Task<ConfigSnapshot> writeConfigEntries(int64_t revision,
                                                           PayloadMap entries) = 0;
    // Command 5.
    virtual QCoro::Task<ConfigSnapshot> saveConfigSnapshot(int64_t revision) = 0;
};

ModuleConfigState presetModuleState(const ConfigSnapshot& s);

// One queued operation: every gate is passed before the first write, then the settings that
// differ are written one group at a time (each on the revision of the previous reply), then the
// assignments that differ, then one save when the module reports unsaved changes.
QCoro::Task<ConfigSnapshot> applyPresetToModule(std::shared_ptr<PresetApplyCommands> commands,
                                                DevicePreset preset);

} // namespace vesk
