#pragma once
// The failure types of the application: each carries the text a user sees.

#include "core/protocol/commands.h"
#include "core/protocol/payload_map.h"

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

// Malformed frame, payload or reply; callers tell failures apart by `reason()`.
class ProtocolException : public VeskError {
public:
    explicit ProtocolException(QString reason);
    const QString& reason() const noexcept { return _reason; }

private:
    QString _reason;
};

// The module answered with a non-zero status (1..8).
class CommandException : public VeskError {
public:
    CommandException(int code, PayloadMap details = {});
    explicit CommandException(ReplyStatus status, PayloadMap details = {})
        : CommandException(statusCode(status), std::move(details))
    {}
    int code() const noexcept { return _code; }
    ReplyStatus status() const noexcept { return static_cast<ReplyStatus>(_code); }
    bool is(ReplyStatus status) const noexcept { return _code == statusCode(status); }
    const PayloadMap& details() const noexcept { return _details; }

private:
    int _code;
    PayloadMap _details;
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

// Text form of any exception, as the view models show it.
QString errorText(const std::exception& error);
QString errorText(std::exception_ptr error);

} // namespace vesk
