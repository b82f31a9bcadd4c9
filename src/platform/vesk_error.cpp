/*
 * Builds the failure types and turns any caught exception into display text. The derived types
 * pass their message to VeskError, and both errorText() forms end in the same lookup.
 */
#include "platform/vesk_error.h"

namespace vesk {

// _utf8 is made from the member _text, which is declared first and so already filled; what() can
// then return a pointer that lives as long as the exception.
VeskError::VeskError(QString text) : _text(std::move(text)), _utf8(_text.toStdString()) {}

// The base is initialised first and copies the message, so moving it into _message afterwards is
// fine. "closed" gives the text "Bad state: closed" and the message "closed".
StateError::StateError(QString message)
    : VeskError(QStringLiteral("Bad state: ") + message), _message(std::move(message))
{}

FormatError::FormatError(QString message) : VeskError(std::move(message)) {}

TypeError::TypeError(QString message) : VeskError(std::move(message)) {}

TimeoutError::TimeoutError(QString message) : VeskError(std::move(message)) {}

UnsupportedOperationError::UnsupportedOperationError(QString message)
    : VeskError(std::move(message))
{}

RangeError::RangeError(QString message) : VeskError(std::move(message)) {}

ArgumentError::ArgumentError(QString message) : VeskError(std::move(message)) {}

QString errorText(const std::exception& error)
{
    // Takes the QString directly instead of decoding what() again.
    if (auto* own = dynamic_cast<const VeskError*>(&error)) {
        return own->text();
    }
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to reach the object behind the pointer, which must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace vesk
