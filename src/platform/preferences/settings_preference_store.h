#pragma once
// Preference store in an INI file through QSettings; every write is synced and its status
// checked, so "saved" is only reported once the file holds the value.

#include "platform/preferences/preference_store.h"

#include <QSettings>

#include <memory>

namespace vesk {

class SettingsPreferenceStore final : public PreferenceStore {
public:
    // The store at the platform's usual place for this organisation and application.
    SettingsPreferenceStore();
    // The store in the given file (tests, portable installs).
    explicit SettingsPreferenceStore(const QString& filePath);

    QCoro::Task<std::optional<bool>> getBool(QString key) override;
    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) override;
    QCoro::Task<void> setBool(QString key, bool value) override;
    QCoro::Task<void> setString(QString key, QString value) override;
    QCoro::Task<void> setStringList(QString key, QStringList value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> updateStringList(QString key, StringListChange change) override;

private:
    std::optional<QVariant> readValue(const QString& key);
    void write(const QString& key, const QVariant& value);
    void commit();

    std::unique_ptr<QSettings> _settings;
};

} // namespace vesk
