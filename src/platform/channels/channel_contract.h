#pragma once
// What a channel contract's decoder gives back: the value, or what was wrong with what arrived.
// The calling side raises the problem as its own type error; the answering side replies with its
// channel's error text.

#include <QString>

#include <optional>
#include <utility>

namespace vesk {

template <typename T> class Decoded {
public:
    static Decoded of(T value) { return Decoded(std::move(value), {}); }
    static Decoded malformed(QString problem) { return Decoded(std::nullopt, std::move(problem)); }

    bool ok() const { return _value.has_value(); }
    // Only when ok().
    const T& value() const& { return *_value; }
    T&& value() && { return std::move(*_value); }
    const QString& problem() const { return _problem; }

private:
    Decoded(std::optional<T> value, QString problem)
        : _value(std::move(value)), _problem(std::move(problem))
    {}

    std::optional<T> _value;
    QString _problem;
};

} // namespace vesk
