/*
 * Builds, reads and compares the values that travel over channels. Each factory stores its
 * argument in one chosen variant alternative, and the matching reader looks only at that
 * alternative, so no conversion between kinds takes place. Maps are small ordered vectors searched
 * linearly; lists and maps nest further values, and comparison recurses through them.
 */
#include "platform/channels/channel_value.h"

#include <algorithm>

namespace vesk {

ChannelMap::ChannelMap(std::initializer_list<Entry> entries)
{
    for (const auto& entry : entries) {
        insert(entry.first, entry.second);
    }
}

void ChannelMap::insert(QString key, ChannelValue value)
{
    for (auto& entry : _entries) {
        // Overwriting in place keeps keys unique and positions stable: inserting a=3 into {a:1,
        // b:2} gives {a:3, b:2}.
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.push_back(Entry{std::move(key), std::move(value)});
}

const ChannelValue* ChannelMap::find(QStringView key) const
{
    for (const auto& entry : _entries) {
        if (entry.first == key) {
            // The pointer leads into the vector's storage, so inserting a new key may leave it
            // dangling.
            return &entry.second;
        }
    }
    return nullptr;
}

bool ChannelMap::operator==(const ChannelMap& other) const
{
    // With equal sizes and unique keys on both sides, finding each of our keys in the other map is
    // enough; no second pass is needed.
    if (_entries.size() != other._entries.size()) {
        return false;
    }
    return std::all_of(begin(), end(), [&other](const Entry& entry) {
        const ChannelValue* theirs = other.find(entry.first);
        return theirs != nullptr && *theirs == entry.second;
    });
}

ChannelValue ChannelValue::boolean(bool value)
{
    // The alternative is named explicitly, so no overload choice can pick another kind. kind()
    // casts the variant index, so Storage and Kind must list their members in the same order:
    // int64_t is index 2, as is Kind::integer.
    return ChannelValue(Storage(std::in_place_type<bool>, value));
}

ChannelValue ChannelValue::integer(int64_t value)
{
    return ChannelValue(Storage(std::in_place_type<int64_t>, value));
}

ChannelValue ChannelValue::floating(double value)
{
    return ChannelValue(Storage(std::in_place_type<double>, value));
}

ChannelValue ChannelValue::text(QString value)
{
    return ChannelValue(Storage(std::in_place_type<QString>, std::move(value)));
}

ChannelValue ChannelValue::bytes(QByteArray value)
{
    return ChannelValue(Storage(std::in_place_type<QByteArray>, std::move(value)));
}

ChannelValue ChannelValue::list(ChannelList value)
{
    return ChannelValue(Storage(std::in_place_type<ChannelList>, std::move(value)));
}

ChannelValue ChannelValue::map(ChannelMap value)
{
    return ChannelValue(Storage(std::in_place_type<ChannelMap>, std::move(value)));
}

std::optional<bool> ChannelValue::asBoolean() const
{
    if (const bool* v = std::get_if<bool>(&_value)) {
        return *v;
    }
    return std::nullopt;
}

std::optional<int64_t> ChannelValue::asInteger() const
{
    if (const int64_t* v = std::get_if<int64_t>(&_value)) {
        return *v;
    }
    return std::nullopt;
}

std::optional<double> ChannelValue::asFloating() const
{
    if (const double* v = std::get_if<double>(&_value)) {
        return *v;
    }
    return std::nullopt;
}

const QString* ChannelValue::asText() const
{
    return std::get_if<QString>(&_value);
}

const QByteArray* ChannelValue::asBytes() const
{
    return std::get_if<QByteArray>(&_value);
}

const ChannelList* ChannelValue::asList() const
{
    return std::get_if<ChannelList>(&_value);
}

const ChannelMap* ChannelValue::asMap() const
{
    return std::get_if<ChannelMap>(&_value);
}

bool ChannelValue::operator==(const ChannelValue& other) const
{
    // integer(1) and floating(1.0) differ here by kind. A NaN double is unequal to itself, and so
    // is a list or map holding one.
    if (_value.index() != other._value.index()) {
        return false;
    }
    // QString compares a null string equal to an empty one, which is what a channel means too.
    return _value == other._value;
}

QString channelKindName(ChannelValue::Kind kind)
{
    switch (kind) {
    case ChannelValue::Kind::null:
        return QStringLiteral("null");
    case ChannelValue::Kind::boolean:
        return QStringLiteral("bool");
    case ChannelValue::Kind::integer:
        return QStringLiteral("int");
    case ChannelValue::Kind::floating:
        return QStringLiteral("double");
    case ChannelValue::Kind::text:
        return QStringLiteral("text");
    case ChannelValue::Kind::bytes:
        return QStringLiteral("bytes");
    case ChannelValue::Kind::list:
        return QStringLiteral("list");
    case ChannelValue::Kind::map:
        return QStringLiteral("map");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("unknown");
}

} // namespace vesk
