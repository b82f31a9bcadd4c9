#pragma once
// The general failure types of the application: each carries the text a user sees. The
// protocol and module failures derive from the same base in core/protocol/protocol_exception.h.

#include <QString>

#include <exception>
#include <string>

namespace vesk {

// Base of every failure the application raises; `text()` is its user-facing form.
class VeskError : public std::exception {
public:
    explicit VeskError(QString text);
    const QString& text() const noexcept { return _text; }
    const char* what() const noexcept override { return _utf8.c_str(); }

private:
    QString _text;
    std::string _utf8;
};

// An operation that is not possible in the current state.
class StateError : public VeskError {
public:
    explicit StateError(QString message);
    const QString& message() const noexcept { return _message; }

private:
    QString _message;
};

// Input that does not have the expected form; the text is the message alone.
class FormatError : public VeskError {
public:
    explicit FormatError(QString message);
};

// A value of the wrong kind in decoded data (a JSON entry, a channel argument).
class TypeError : public VeskError {
public:
    explicit TypeError(QString message);
};

// A time limit passed; the text is the message alone.
class TimeoutError : public VeskError {
public:
    explicit TimeoutError(QString message);
};

// The module's firmware cannot do the operation; the text is the message alone.
class UnsupportedOperationError : public VeskError {
public:
    explicit UnsupportedOperationError(QString message);
};

// An argument outside its allowed range; the text is the message alone.
class RangeError : public VeskError {
public:
    explicit RangeError(QString message);
};

// An argument that cannot be used; the text is the message alone.
class ArgumentError : public VeskError {
public:
    explicit ArgumentError(QString message);
};

// Text form of any exception, as the view models show it.
QString errorText(const std::exception& error);
QString errorText(std::exception_ptr error);

} // namespace vesk
