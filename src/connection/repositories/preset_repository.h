#pragma once
// The user's own presets, kept in the preference store as one list of JSON texts (oldest
// first). Holds no state of its own: every operation reads the store afresh, so all pages and
// windows see the same list.

#include "core/models/device_preset.h"
#include "platform/preferences/preference_store.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vesk {

class PresetRepository : public std::enable_shared_from_this<PresetRepository> {
public:
    static inline const QString storageKey = QStringLiteral("midi_sync_cv_presets_v1");

    explicit PresetRepository(std::shared_ptr<PreferenceStore> store);

    // The stored texts as they are; empty when the key is absent or holds no list of texts.
    QCoro::Task<QStringList> loadStoredPresets();
    // The entries that decode, in stored order; the others keep their place (and index).
    QCoro::Task<std::vector<StoredPreset>> listStoredPresets();
    // Appends; the list is read and written in one step of the store, so saves at the same
    // moment keep every entry, and entries that do not decode are written back unchanged.
    QCoro::Task<void> savePreset(DevicePreset preset);
    // Removes the entry when its position still holds exactly its text, else a state error
    // "Presets changed. Select the preset again." and nothing is written.
    QCoro::Task<void> deletePreset(StoredPreset stored);

    // "Preset " followed by the first free number from (names of the form "Preset N") + 1.
    static QString nextDefaultPresetName(const std::vector<StoredPreset>& presets);

private:
    std::shared_ptr<PreferenceStore> _store;
};

} // namespace vesk
