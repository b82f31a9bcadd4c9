#pragma once
// The failures of the control protocol: a malformed frame or reply, and a module's error status.

#include "core/protocol/commands.h"
#include "core/protocol/payload_map.h"
#include "platform/vesk_error.h"

#include <QString>

namespace vesk {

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

} // namespace vesk
