#pragma once
// Preference store held in memory, for tests: it can hold reads until released and fail on
// demand, so callers' handling of a slow or broken store can be exercised.

#include "platform/async/shared_completion.h"
#include "platform/preferences/preference_store.h"

#include <QVariant>

#include <map>
#include <memory>

namespace vesk {

class MemoryPreferenceStore final : public PreferenceStore,
                                    public std::enable_shared_from_this<MemoryPreferenceStore> {
public:
    QCoro::Task<std::optional<bool>> getBool(QString key) override;
    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) override;
    QCoro::Task<void> setBool(QString key, bool value) override;
    QCoro::Task<void> setString(QString key, QString value) override;
    QCoro::Task<void> setStringList(QString key, QStringList value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> updateStringList(QString key, StringListChange change) override;

    // Reads wait until releaseReads() and then answer with the value they found when issued;
    // writes are never held.
    void holdReads();
    void releaseReads();
    // Every later access throws this failure (or none again with std::nullopt).
    void failWith(std::optional<PreferenceStoreError::Kind> kind) { _failure = kind; }
    // A failure that is not one of the store's own (callers must pass it on).
    void failWithOther(bool other) { _otherFailure = other; }

    bool contains(const QString& key) const { return _values.count(key) > 0; }
    QVariant rawValue(const QString& key) const;
    int reads() const { return _reads; }
    int writes() const { return _writes; }

private:
    QCoro::Task<std::optional<QVariant>> read(QString key);
    void checkFailure() const;

    std::map<QString, QVariant> _values;
    std::optional<SharedCompletion<void>> _readGate;
    std::optional<PreferenceStoreError::Kind> _failure;
    bool _otherFailure = false;
    int _reads = 0;
    int _writes = 0;
};

} // namespace vesk
