#pragma once
// Values of the integer-keyed payload maps that control frames carry.

#include <QString>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace vesk {

// Integer, bool or text. Built through the named constructors so that a literal never turns
// into a bool by accident.
class PayloadValue {
public:
    enum class Kind { integer, boolean, text };

    static PayloadValue integer(int64_t value) { return PayloadValue(value); }
    static PayloadValue boolean(bool value) { return PayloadValue(Bool{value}); }
    static PayloadValue text(QString value) { return PayloadValue(std::move(value)); }

    Kind kind() const { return static_cast<Kind>(_value.index()); }
    bool isInteger() const { return kind() == Kind::integer; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isText() const { return kind() == Kind::text; }

    // Precondition: the kind matches.
    int64_t toInteger() const { return std::get<int64_t>(_value); }
    bool toBool() const { return std::get<Bool>(_value).value; }
    const QString& toText() const { return std::get<QString>(_value); }

    bool operator==(const PayloadValue&) const = default;

private:
    struct Bool {
        bool value;
        bool operator==(const Bool&) const = default;
    };
    explicit PayloadValue(int64_t v) : _value(v) {}
    explicit PayloadValue(Bool v) : _value(v) {}
    explicit PayloadValue(QString v) : _value(std::move(v)) {}

    std::variant<int64_t, Bool, QString> _value;
};

// Insertion-ordered map from unsigned keys to values. Small (at most 16 entries on the wire),
// so a vector with linear lookup beats a tree.
class PayloadMap {
public:
    using Entry = std::pair<int64_t, PayloadValue>;

    PayloadMap() = default;
    PayloadMap(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key, keeping its position.
    void insert(int64_t key, PayloadValue value);
    bool contains(int64_t key) const { return find(key) != nullptr; }
    const PayloadValue* find(int64_t key) const;
    void remove(int64_t key);
    void reserve(size_t entries) { _entries.reserve(entries); }
    // For a decoder that has checked the keys ascend: appends without looking for the key.
    void appendAscending(int64_t key, PayloadValue value)
    {
        _entries.emplace_back(key, std::move(value));
    }

    size_t size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    const std::vector<Entry>& entries() const { return _entries; }

    // Typed reads for decoders that ran the schema check first.
    int64_t integer(int64_t key) const { return find(key)->toInteger(); }
    bool boolean(int64_t key) const { return find(key)->toBool(); }
    const QString& text(int64_t key) const { return find(key)->toText(); }

    bool operator==(const PayloadMap&) const = default;

private:
    std::vector<Entry> _entries;
};

} // namespace vesk
