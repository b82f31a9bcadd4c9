#pragma once
// Applying a preset to the module, over the session's request primitives and its configuration
// requests. Written against any configuration snapshot type with the configuration's field
// names, so that the session can hand in its own snapshot.

#include "core/models/cv_assignment_operations.h"
#include "core/models/device_commands.h"
#include "core/models/device_preset.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// What applying a preset needs beyond the request primitives: the configuration requests,
// each answered with the module's new configuration.
template <typename Snapshot> class PresetApplyCommands : public DeviceCommands {
public:
    // Command 3.
    virtual QCoro::Task<Snapshot> readConfigSnapshot() = 0;
    // Command 4 with the revision it is based on and one group of setting entries.
    virtual QCoro::Task<Snapshot> writeConfigEntries(int64_t revision, PayloadMap entries) = 0;
    // Command 5.
    virtual QCoro::Task<Snapshot> saveConfigSnapshot(int64_t revision) = 0;
};

template <typename Snapshot> ModuleConfigState presetModuleState(const Snapshot& s)
{
    return ModuleConfigState{
        s.schemaVersion, PresetSettings{s.midiInputs, s.bleBufferMs, s.outputs, s.clockSource,
                                        s.clockRatio, s.midiClockOut, s.internalBpm, s.linkSnap}};
}

// One queued operation: every gate is passed before the first write, then the settings that
// differ are written one group at a time (each on the revision of the previous reply), then the
// assignments that differ, then one save when the module reports unsaved changes.
template <typename Snapshot>
QCoro::Task<Snapshot> applyPresetToModule(std::shared_ptr<PresetApplyCommands<Snapshot>> commands,
                                          DevicePreset preset)
{
    Snapshot latest = co_await commands->readConfigSnapshot();
    checkPresetConfigGates(presetModuleState(latest), preset.settings());

    std::optional<std::vector<CvAssignment>> moduleAssignments;
    if (preset.cvAssignments()) {
        moduleAssignments = co_await readCvAssignments(commands);
        checkPresetCvSupport(preset, moduleAssignments, commands->cvAssignmentSupport());
    }

    for (PresetWriteStep step : presetWriteSteps) {
        std::optional<PayloadMap> entries =
            presetConfigWrite(step, presetModuleState(latest), preset.settings());
        if (entries) {
            const int64_t revision = latest.revision;
            latest = co_await commands->writeConfigEntries(revision, std::move(*entries));
        }
    }

    if (preset.cvAssignments()) {
        const std::vector<CvAssignment> wanted = *preset.cvAssignments();
        for (int64_t output : presetCvWrites(wanted, *moduleAssignments)) {
            co_await writeCvAssignment(commands, output, wanted[static_cast<size_t>(output)],
                                       std::nullopt);
        }
    }

    if (latest.dirty) {
        const int64_t revision = latest.revision;
        latest = co_await commands->saveConfigSnapshot(revision);
    }
    co_return latest;
}

} // namespace vesk
