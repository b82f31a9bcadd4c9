/*
 * Keeps preferences as QVariants in a map, with counters, a gate and failures that a test can set.
 * The typed getters share read(), which takes the value, waits at the gate if there is one and
 * only then checks for a failure. Writes check for a failure first and then change the map at
 * once, without waiting.
 */
#include "platform/preferences/memory_preference_store.h"

#include <stdexcept>

namespace vesk {

void MemoryPreferenceStore::holdReads()
{
    // A second call keeps the present gate, so one releaseReads() frees the reads of both.
    if (!_readGate) {
        _readGate.emplace();
    }
}

void MemoryPreferenceStore::releaseReads()
{
    if (_readGate) {
        _readGate->complete();
        // With the gate gone, later reads pass straight through until holdReads() is called again.
        _readGate.reset();
    }
}

QVariant MemoryPreferenceStore::rawValue(const QString& key) const
{
    const auto it = _values.find(key);
    return it == _values.end() ? QVariant() : it->second;
}

void MemoryPreferenceStore::checkFailure() const
{
    // This failure wins when both kinds are set.
    if (_otherFailure) {
        throw std::runtime_error("unexpected store failure");
    }
    if (_failure) {
        throw PreferenceStoreError(*_failure, QStringLiteral("store failure"));
    }
}

QCoro::Task<std::optional<QVariant>> MemoryPreferenceStore::read(QString key)
{
    // Keeps the store alive while the read is suspended. It needs the store to be owned by a
    // shared_ptr; otherwise shared_from_this() throws.
    auto self = shared_from_this();
    // Counted before the gate, so a test can see that a held read has been issued. A read that
    // fails later counts too.
    ++_reads;
    // The value is taken when the read is issued, as a platform read in flight would have it.
    std::optional<QVariant> value;
    if (const auto it = _values.find(key); it != _values.end()) {
        value = it->second;
    }
    if (_readGate) {
        // The coroutine waits on its own copy, because releaseReads() resets the member.
        const SharedCompletion<void> gate = *_readGate;
        co_await gate;
    }
    // Checked after the wait, so a failure set while the read was held still reaches it.
    checkFailure();
    co_return std::optional<QVariant>(std::move(value));
}

QCoro::Task<std::optional<bool>> MemoryPreferenceStore::getBool(QString key)
{
    auto self = shared_from_this();
    const auto value = co_await read(key);
    if (!value) {
        co_return std::nullopt;
    }
    if (value->typeId() != QMetaType::Bool) {
        throw TypeError(QStringLiteral("preference ") + key + QStringLiteral(" is not a boolean"));
    }
    co_return value->toBool();
}

QCoro::Task<std::optional<QString>> MemoryPreferenceStore::getString(QString key)
{
    auto self = shared_from_this();
    const auto value = co_await read(key);
    if (!value) {
        co_return std::nullopt;
    }
    // Types must match exactly and nothing is converted: after setBool(key, true), getString(key)
    // throws instead of giving "true".
    if (value->typeId() != QMetaType::QString) {
        throw TypeError(QStringLiteral("preference ") + key + QStringLiteral(" is not a text"));
    }
    co_return value->toString();
}

QCoro::Task<std::optional<QStringList>> MemoryPreferenceStore::getStringList(QString key)
{
    auto self = shared_from_this();
    const auto value = co_await read(key);
    if (!value) {
        co_return std::nullopt;
    }
    if (value->typeId() != QMetaType::QStringList) {
        throw TypeError(QStringLiteral("preference ") + key +
                        QStringLiteral(" is not a list of texts"));
    }
    co_return value->toStringList();
}

QCoro::Task<void> MemoryPreferenceStore::setBool(QString key, bool value)
{
    // A failing write throws here, leaving both the counter and the map as they were.
    checkFailure();
    ++_writes;
    _values[key] = value;
    co_return;
}

QCoro::Task<void> MemoryPreferenceStore::setString(QString key, QString value)
{
    checkFailure();
    ++_writes;
    _values[key] = value;
    co_return;
}

QCoro::Task<void> MemoryPreferenceStore::setStringList(QString key, QStringList value)
{
    checkFailure();
    ++_writes;
    _values[key] = value;
    co_return;
}

QCoro::Task<void> MemoryPreferenceStore::updateStringList(QString key, StringListChange change)
{
    // Not held like reads: the update reads and writes in one step, as a store must.
    checkFailure();
    std::optional<QStringList> current;
    if (const auto it = _values.find(key);
        it != _values.end() && it->second.typeId() == QMetaType::QStringList) {
        current = it->second.toStringList();
    }
    // Runs before the counters and the map are touched, so a throwing change leaves no trace.
    QStringList next = change(std::move(current));
    ++_reads;
    ++_writes;
    _values[key] = std::move(next);
    co_return;
}

QCoro::Task<void> MemoryPreferenceStore::remove(QString key)
{
    checkFailure();
    // Removing an absent key also counts as a write.
    ++_writes;
    _values.erase(key);
    co_return;
}

} // namespace vesk
