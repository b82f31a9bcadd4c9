/*
 * Keeps one boolean in memory in front of an optional store. Only markSeen() fills the cache, so
 * until then each readSeen() asks the store again, and a missing store, missing key or failed read
 * counts as not seen.
 */
#include "ui/guide_preference.h"

#include "platform/preferences/preference_store.h"

namespace vesk {

std::shared_ptr<GuidePreference> GuidePreference::create(QString key,
                                                         std::shared_ptr<PreferenceStore> store)
{
    return std::shared_ptr<GuidePreference>(new GuidePreference(std::move(key), std::move(store)));
}

GuidePreference::GuidePreference(QString key, std::shared_ptr<PreferenceStore> store)
    : _key(std::move(key)), _store(std::move(store))
{}

QCoro::Task<bool> GuidePreference::readSeen()
{
    // Holds the object alive while the coroutine is suspended, even if the caller drops its
    // pointer.
    auto self = shared_from_this();
    if (_cachedSeen) {
        co_return *_cachedSeen;
    }
    if (!_store) {
        co_return false;
    }
    std::optional<bool> stored;
    try {
        stored = co_await _store->getBool(_key);
    } catch (const PreferenceStoreError&) {
        co_return _cachedSeen.value_or(false);
    }
    // A markSeen() during the read decides.
    if (_cachedSeen) {
        co_return *_cachedSeen;
    }
    co_return stored.value_or(false);
}

QCoro::Task<void> GuidePreference::markSeen(bool seen)
{
    auto self = shared_from_this();
    // Set before the first suspension, so a read already waiting finds it when it resumes.
    _cachedSeen = seen;
    if (!_store) {
        co_return;
    }
    try {
        if (seen) {
            co_await _store->setBool(_key, true);
        } else {
            // False is stored as an absent key, which readSeen() reads back as false.
            co_await _store->remove(_key);
        }
    } catch (const PreferenceStoreError&) {
        // The cache already holds the value; the page behaves the same this session.
    }
}

} // namespace vesk
