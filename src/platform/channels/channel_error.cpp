/*
 * Both constructors render their what() text to UTF-8 up front, from members initialised before
 * it, so the noexcept what() only returns a pointer into the exception object.
 */
#include "platform/channels/channel_error.h"

namespace vesk {

ChannelError::ChannelError(QString code, QString message, ChannelValue details)
    : _code(std::move(code)), _message(std::move(message)), _details(std::move(details)),
      _utf8((_message.isEmpty() ? _code : _message).toStdString())
{}

NotImplemented::NotImplemented(QString channel, QString method)
    : _channel(std::move(channel)), _method(std::move(method)),
      _utf8(QStringLiteral("Method \"%1\" is not implemented on channel \"%2\"")
                .arg(_method, _channel)
                .toStdString())
{}

} // namespace vesk
