/*
 * Keeps preferences in an INI file through QSettings. Reads go through readValue(), which tells a
 * broken file from an absent key, and every change ends in commit(), which syncs the file and
 * turns a bad status into a PreferenceStoreError. As the file keeps no types, the getters for
 * flags and lists also accept the forms that such values come back in. None of the coroutines
 * awaits anything, so each runs to its end without suspending.
 */
#include "platform/preferences/settings_preference_store.h"

#include <QCoreApplication>
#include <QMetaType>

namespace vesk {

namespace {

QString statusText(QSettings::Status status)
{
    // Called only after NoError is ruled out, so whatever is not an access error is a format
    // error.
    return status == QSettings::AccessError
               ? QStringLiteral("the preference file cannot be accessed")
               : QStringLiteral("the preference file is malformed");
}

// None for a value that is not a list of texts.
std::optional<QStringList> asStringList(const QVariant& value)
{
    // QSettings reads a one-element list back as a plain string, and an empty list as an
    // invalid value.
    if (!value.isValid()) {
        // Callers ask only about keys that exist, so an invalid value here means a stored empty
        // list and not a missing one.
        return QStringList{};
    }
    if (value.typeId() == QMetaType::QString) {
        // Any single text passes as a list: "a" written by setString() reads as ["a"].
        return QStringList{value.toString()};
    }
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList list;
        // One item that is not text rejects the whole list: ["a", 1] gives none, not ["a"].
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString) {
                return std::nullopt;
            }
            list.append(item.toString());
        }
        return list;
    }
    return std::nullopt;
}

} // namespace

// The file's place follows from the organization and application names, so they must be set before
// the store is built.
SettingsPreferenceStore::SettingsPreferenceStore()
    : _settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QCoreApplication::organizationName(),
                                            QCoreApplication::applicationName()))
{}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& filePath)
    : _settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{}

std::optional<QVariant> SettingsPreferenceStore::readValue(const QString& key)
{
    // Checked before the lookup, since a file that could not be read would otherwise look like one
    // without the key.
    if (_settings->status() != QSettings::NoError) {
        throw PreferenceStoreError(PreferenceStoreError::Kind::platformError,
                                   statusText(_settings->status()));
    }
    // value() gives an invalid QVariant both for a missing key and for a stored empty list;
    // contains() keeps the two apart.
    if (!_settings->contains(key)) {
        return std::nullopt;
    }
    return _settings->value(key);
}

void SettingsPreferenceStore::commit()
{
    // setValue() and remove() may change only what QSettings holds in memory. Syncing writes it
    // out now, so that the status read next covers this very change.
    _settings->sync();
    if (_settings->status() != QSettings::NoError) {
        throw PreferenceStoreError(PreferenceStoreError::Kind::platformError,
                                   statusText(_settings->status()));
    }
}

void SettingsPreferenceStore::write(const QString& key, const QVariant& value)
{
    _settings->setValue(key, value);
    commit();
}

QCoro::Task<std::optional<bool>> SettingsPreferenceStore::getBool(QString key)
{
    const auto value = readValue(key);
    if (!value) {
        co_return std::nullopt;
    }
    // INI files keep no types: a bool comes back as the text "true" or "false".
    if (value->typeId() == QMetaType::Bool) {
        co_return value->toBool();
    }
    if (value->typeId() == QMetaType::QString) {
        const QString text = value->toString();
        // Only these exact spellings count; "True" or "1" ends in the TypeError below.
        if (text == QLatin1String("true")) {
            co_return true;
        }
        if (text == QLatin1String("false")) {
            co_return false;
        }
    }
    throw TypeError(QStringLiteral("preference ") + key + QStringLiteral(" is not a boolean"));
}

QCoro::Task<std::optional<QString>> SettingsPreferenceStore::getString(QString key)
{
    const auto value = readValue(key);
    if (!value) {
        co_return std::nullopt;
    }
    // QSettings reads an unquoted comma as a list separator, so a hand-written a, b arrives as a
    // list and throws here. Texts saved by setString() are quoted where needed.
    if (value->typeId() != QMetaType::QString) {
        throw TypeError(QStringLiteral("preference ") + key + QStringLiteral(" is not a text"));
    }
    co_return value->toString();
}

QCoro::Task<std::optional<QStringList>> SettingsPreferenceStore::getStringList(QString key)
{
    const auto value = readValue(key);
    if (!value) {
        co_return std::nullopt;
    }
    auto list = asStringList(*value);
    if (!list) {
        throw TypeError(QStringLiteral("preference ") + key +
                        QStringLiteral(" is not a list of texts"));
    }
    co_return std::move(*list);
}

QCoro::Task<void> SettingsPreferenceStore::setBool(QString key, bool value)
{
    write(key, value);
    co_return;
}

QCoro::Task<void> SettingsPreferenceStore::setString(QString key, QString value)
{
    write(key, value);
    co_return;
}

QCoro::Task<void> SettingsPreferenceStore::setStringList(QString key, QStringList value)
{
    write(key, value);
    co_return;
}

QCoro::Task<void> SettingsPreferenceStore::updateStringList(QString key, StringListChange change)
{
    // Read, change and write in one go: nothing can run in between.
    const auto value = readValue(key);
    std::optional<QStringList> current;
    if (value) {
        // Unlike getStringList(), a value of another kind does not throw: change is given none,
        // and its list replaces the old value.
        current = asStringList(*value);
    }
    // The argument is worked out before write() starts, so when change throws, the stored value
    // stays.
    write(key, change(std::move(current)));
    co_return;
}

QCoro::Task<void> SettingsPreferenceStore::remove(QString key)
{
    // QSettings also removes the keys grouped below this one: removing "a" takes "a/b" with it.
    _settings->remove(key);
    commit();
    co_return;
}

} // namespace vesk
