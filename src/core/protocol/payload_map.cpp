/*
 * Keeps payload entries in a flat list searched from front to back, in insertion order rather than
 * sorted by key.
 */
#include "core/protocol/payload_map.h"

#include <algorithm>

namespace vesk {

PayloadMap::PayloadMap(std::initializer_list<Entry> entries)
{
    for (const auto& [key, value] : entries) {
        insert(key, value);
    }
}

// Overwrites the value in place when the key exists, so keys stay unique and the entry keeps its
// position.
void PayloadMap::insert(int64_t key, PayloadValue value)
{
    for (auto& entry : _entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.emplace_back(key, std::move(value));
}

const PayloadValue* PayloadMap::find(int64_t key) const
{
    for (const auto& entry : _entries) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

void PayloadMap::remove(int64_t key)
{
    std::erase_if(_entries, [key](const Entry& e) { return e.first == key; });
}

} // namespace vesk
