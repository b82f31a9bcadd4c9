/*
 * Stores presets as JSON texts in one string list and decodes them when they are listed. Saving
 * and deleting hand the store a function that turns the current list into the new one, so they act
 * on the list as it is then, not on one read earlier. A preset is identified by its position
 * together with its exact text.
 */
#include "connection/repositories/preset_repository.h"

#include "platform/vesk_error.h"

#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace vesk {

namespace {

const QRegularExpression& defaultName()
{
    // Anchored on the whole text: "$" alone would also accept a trailing line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("Preset [1-9][0-9]*")));
    return pattern;
}

QString presetsChanged()
{
    return QStringLiteral("Presets changed. Select the preset again.");
}

} // namespace

PresetRepository::PresetRepository(std::shared_ptr<PreferenceStore> store)
    : _store(std::move(store))
{}

QCoro::Task<QStringList> PresetRepository::loadStoredPresets()
{
    auto self = shared_from_this();
    std::optional<QStringList> list;
    try {
        list = co_await _store->getStringList(storageKey);
    } catch (const TypeError&) {
        // Something other than a list under our key reads as no presets.
    }
    co_return list.value_or(QStringList{});
}

QCoro::Task<std::vector<StoredPreset>> PresetRepository::listStoredPresets()
{
    auto self = shared_from_this();
    const QStringList texts = co_await loadStoredPresets();
    std::vector<StoredPreset> presets;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The index is the position in the full list, gaps included: if text 0 does not decode,
        // the first preset returned has index 1, and deletePreset still finds it.
        if (auto stored = decodeStoredPreset(i, texts[i])) {
            presets.push_back(std::move(*stored));
        }
    }
    co_return presets;
}

QCoro::Task<void> PresetRepository::savePreset(DevicePreset preset)
{
    auto self = shared_from_this();
    const QString text = preset.toJson();
    PreferenceStore::StringListChange append = [text](std::optional<QStringList> current) {
        QStringList list = current.value_or(QStringList{});
        list.append(text);
        return list;
    };
    auto update = _store->updateStringList(storageKey, std::move(append));
    co_await std::move(update);
}

QCoro::Task<void> PresetRepository::deletePreset(StoredPreset stored)
{
    auto self = shared_from_this();
    PreferenceStore::StringListChange remove =
        [index = stored.index, raw = stored.raw](std::optional<QStringList> current) {
            QStringList list = current.value_or(QStringList{});
            // The position alone is not enough: once entry 0 is deleted elsewhere, index 1 points
            // at what used to be entry 2, and the text comparison catches that.
            if (index < 0 || index >= list.size() || list[index] != raw) {
                throw StateError(presetsChanged());
            }
            list.removeAt(index);
            return list;
        };
    auto update = _store->updateStringList(storageKey, std::move(remove));
    co_await std::move(update);
}

QString PresetRepository::nextDefaultPresetName(const std::vector<StoredPreset>& presets)
{
    QSet<QString> names;
    int64_t matching = 0;
    for (const StoredPreset& stored : presets) {
        names.insert(stored.preset.name());
        if (defaultName().match(stored.preset.name()).hasMatch()) {
            ++matching;
        }
    }
    // With "Preset 1" and "Preset 3" stored, two names match and the search starts at 3, which is
    // taken, so the result is "Preset 4". The gap at 2 is not filled.
    int64_t n = matching + 1;
    while (names.contains(QStringLiteral("Preset ") + QString::number(n))) {
        ++n;
    }
    return QStringLiteral("Preset ") + QString::number(n);
}

} // namespace vesk
