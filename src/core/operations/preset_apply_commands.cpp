/*
 * Brings the module's settings and CV assignments in line with a preset. The snapshot in latest
 * runs through the whole operation: each configuration reply replaces it, and the next request
 * takes its revision from it.
 */
#include "core/operations/preset_apply_commands.h"

#include "core/operations/cv_operations.h"

#include <optional>
#include <vector>

namespace vesk {

ModuleConfigState presetModuleState(const ConfigSnapshot& s)
{
    return ModuleConfigState{
        s.schemaVersion, PresetSettings{s.midiInputs, s.bleBufferMs, s.outputs, s.clockSource,
                                        s.clockRatio, s.midiClockOut, s.internalBpm, s.linkSnap}};
}

QCoro::Task<ConfigSnapshot> applyPresetToModule(std::shared_ptr<PresetApplyCommands> commands,
                                                DevicePreset preset)
{
    ConfigSnapshot latest = co_await commands->readConfigSnapshot();
    checkPresetConfigGates(presetModuleState(latest), preset.settings());

    std::optional<std::vector<CvAssignment>> moduleAssignments;
    if (preset.cvAssignments()) {
        // Read before any write because the support check needs the flags this read settles. The
        // same list later tells which outputs differ.
        moduleAssignments = co_await readCvAssignments(commands);
        checkPresetCvSupport(preset, moduleAssignments, commands->cvAssignmentSupport());
    }

    for (PresetWriteStep step : presetWriteSteps) {
        // Compared with the newest reply, not the first snapshot; none means this group needs no
        // request.
        std::optional<PayloadMap> entries =
            presetConfigWrite(step, presetModuleState(latest), preset.settings());
        if (entries) {
            const int64_t revision = latest.revision;
            latest = co_await commands->writeConfigEntries(revision, std::move(*entries));
        }
    }

    if (preset.cvAssignments()) {
        const std::vector<CvAssignment> wanted = *preset.cvAssignments();
        // Output numbers index wanted directly, so output 3 gets wanted[3]. Passing no second
        // assignment makes each a single write.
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
