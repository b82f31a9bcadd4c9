#pragma once
// The save step of "Save as preset": builds a preset from what the connected module holds now
// and appends it to the user's presets. Reports success only once the store has been written.

#include "connection/repositories/preset_repository.h"
#include "connection/view_models/connection_view_model.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace vesk {

// `session` is the device session the save was started on; a save after it was replaced
// fails with "Connection lost. Reconnect to save a preset.". Completes with "Preset saved.".
QCoro::Task<QString> savePresetFromModule(QPointer<ConnectionViewModel> connection,
                                          std::shared_ptr<DeviceSession> session,
                                          std::shared_ptr<PresetRepository> presets, QString name);

} // namespace vesk
