#pragma once
// The values that cross a platform channel: null, truth values, 64-bit integers, doubles, text,
// typed byte data, lists and maps with text keys. Each kind is its own: text never reads as
// bytes, an integer never reads as a double.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vesk {

class ChannelValue;
struct ChannelMapEntry;

using ChannelList = std::vector<ChannelValue>;

// Map with text keys that keeps the order of insertion; a key appears once.
class ChannelMap {
public:
    using Entry = ChannelMapEntry;

    // Declared here, defined once the entry type is complete.
    ChannelMap();
    ChannelMap(const ChannelMap& other);
    ChannelMap(ChannelMap&& other) noexcept;
    ChannelMap& operator=(const ChannelMap& other);
    ChannelMap& operator=(ChannelMap&& other) noexcept;
    ~ChannelMap();
    // A repeated key keeps its first position and takes the later value.
    ChannelMap(std::initializer_list<Entry> entries);

    void insert(QString key, ChannelValue value);
    // The value under `key`, or null when the key is absent.
    const ChannelValue* find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }

    qsizetype size() const;
    bool empty() const;
    const Entry* begin() const;
    const Entry* end() const;

    // Two maps are equal when they hold the same keys with equal values, in any order.
    bool operator==(const ChannelMap& other) const;

private:
    std::vector<Entry> _entries;
};

class ChannelValue {
public:
    enum class Kind { null, boolean, integer, floating, text, bytes, list, map };

    ChannelValue() = default;

    static ChannelValue boolean(bool value);
    static ChannelValue integer(int64_t value);
    static ChannelValue floating(double value);
    static ChannelValue text(QString value);
    static ChannelValue bytes(QByteArray value);
    static ChannelValue list(ChannelList value);
    static ChannelValue map(ChannelMap value);

    Kind kind() const { return static_cast<Kind>(_value.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Each answers only for its own kind and is empty (or null) for every other.
    std::optional<bool> asBoolean() const;
    std::optional<int64_t> asInteger() const;
    std::optional<double> asFloating() const;
    const QString* asText() const;
    const QByteArray* asBytes() const;
    const ChannelList* asList() const;
    const ChannelMap* asMap() const;

    bool operator==(const ChannelValue& other) const;

private:
    using Storage = std::variant<std::monostate, bool, int64_t, double, QString, QByteArray,
                                 ChannelList, ChannelMap>;
    explicit ChannelValue(Storage value) : _value(std::move(value)) {}

    Storage _value;
};

struct ChannelMapEntry {
    QString first;
    ChannelValue second;
};

inline ChannelMap::ChannelMap() = default;
inline ChannelMap::ChannelMap(const ChannelMap& other) = default;
inline ChannelMap::ChannelMap(ChannelMap&& other) noexcept = default;
inline ChannelMap& ChannelMap::operator=(const ChannelMap& other) = default;
inline ChannelMap& ChannelMap::operator=(ChannelMap&& other) noexcept = default;
inline ChannelMap::~ChannelMap() = default;

inline qsizetype ChannelMap::size() const
{
    return static_cast<qsizetype>(_entries.size());
}

inline bool ChannelMap::empty() const
{
    return _entries.empty();
}

inline const ChannelMapEntry* ChannelMap::begin() const
{
    return _entries.data();
}

inline const ChannelMapEntry* ChannelMap::end() const
{
    return _entries.data() + _entries.size();
}

// Name of a kind, for messages.
QString channelKindName(ChannelValue::Kind kind);

} // namespace vesk
