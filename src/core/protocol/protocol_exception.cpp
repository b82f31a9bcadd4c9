/*
 * Builds each exception's message text through the base class and keeps the data callers examine
 * beside it.
 */
#include "core/protocol/protocol_exception.h"

namespace vesk {

// The base is built first, so the message copies the reason before the member moves it.
ProtocolException::ProtocolException(QString reason)
    : VeskError(QStringLiteral("ProtocolException: ") + reason), _reason(std::move(reason))
{}

CommandException::CommandException(int code, PayloadMap details)
    : VeskError(QStringLiteral("Module error (code %1).").arg(code)), _code(code),
      _details(std::move(details))
{}

} // namespace vesk
