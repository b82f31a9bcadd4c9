/*
 * Saves the connected module's settings as a named preset, reading them through the view model and
 * handing the result to the repository. Connection loss is thrown to the caller as StateError.
 */
#include "connection/presets/preset_save.h"

#include "platform/vesk_error.h"

namespace vesk {

namespace {

QString sessionGone()
{
    return QStringLiteral("Connection lost. Reconnect to save a preset.");
}

} // namespace

QCoro::Task<QString> savePresetFromModule(QPointer<ConnectionViewModel> connection,
                                          std::shared_ptr<DeviceSession> session,
                                          std::shared_ptr<PresetRepository> presets, QString name)
{
    // Rejects a session that is no longer the view model's current one, so another module's
    // settings are not saved by mistake.
    if (!connection || !session || connection->session() != session) {
        throw StateError(sessionGone());
    }
    const bool cvOutput = connection->snapshot() && connection->snapshot()->capabilities.cvOutput;
    const ConfigAndAssignments source = co_await connection->readPresetSource();
    if (!connection) {
        throw StateError(sessionGone());
    }
    const ConfigSnapshot& c = source.config;
    // Without CV outputs the preset carries no assignments, even if the module reported some.
    const std::optional<std::vector<CvAssignment>> assignments =
        cvOutput ? source.assignments : std::nullopt;
    DevicePreset preset(name, assignments, c.midiInputs, c.bleBufferMs, c.outputs, c.clockSource,
                        c.clockRatio, c.midiClockOut, c.internalBpm, c.linkSnap);
    co_await presets->savePreset(std::move(preset));
    co_return QStringLiteral("Preset saved.");
}

} // namespace vesk
