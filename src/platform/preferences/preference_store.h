#pragma once
// The key-value preference store the application keeps its flags and presets in; one
// implementation over QSettings for the program, one in memory for tests.

#include "platform/vesk_error.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vesk {

// A failure of the store itself, as opposed to a value of the wrong kind (TypeError).
class PreferenceStoreError : public VeskError {
public:
    enum class Kind {
        missingImplementation, // no store exists on this platform
        platformError,         // the platform reported a read or write failure
        notInitialized,        // the store was used before it was set up
    };
    PreferenceStoreError(Kind kind, QString message);
    Kind kind() const noexcept { return _kind; }

private:
    Kind _kind;
};

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // Absent keys read as nullopt; a value of another kind throws TypeError.
    virtual QCoro::Task<std::optional<bool>> getBool(QString key) = 0;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<std::optional<QStringList>> getStringList(QString key) = 0;

    // Writes return once the value is durable; failures throw PreferenceStoreError.
    virtual QCoro::Task<void> setBool(QString key, bool value) = 0;
    virtual QCoro::Task<void> setString(QString key, QString value) = 0;
    virtual QCoro::Task<void> setStringList(QString key, QStringList value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;

    // Reads the list under `key` and writes what `change` makes of it with nothing else run in
    // between, so that two updates at once never lose one another. `change` sees none when the
    // key is absent or holds no list of texts; when it throws, nothing is written and its
    // failure passes on.
    using StringListChange = std::function<QStringList(std::optional<QStringList>)>;
    virtual QCoro::Task<void> updateStringList(QString key, StringListChange change) = 0;
};

} // namespace vesk
