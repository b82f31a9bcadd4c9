#pragma once
// The two ways a channel call fails on the calling side: the handler's error reply, or no
// handler (or no such method) at all.

#include "platform/channels/channel_value.h"

#include <QString>

#include <exception>
#include <string>

namespace vesk {

// An error reply: a fixed code per channel, the failure's text and optional details.
class ChannelError : public std::exception {
public:
    ChannelError(QString code, QString message = {}, ChannelValue details = {});

    const QString& code() const noexcept { return _code; }
    const QString& message() const noexcept { return _message; }
    const ChannelValue& details() const noexcept { return _details; }
    // The message, or the code when there is no message.
    const char* what() const noexcept override { return _utf8.c_str(); }

private:
    QString _code;
    QString _message;
    ChannelValue _details;
    std::string _utf8;
};

// The not-implemented reply: nothing on the other side handles this method on this channel.
class NotImplemented : public std::exception {
public:
    NotImplemented(QString channel, QString method);

    const QString& channel() const noexcept { return _channel; }
    const QString& method() const noexcept { return _method; }
    const char* what() const noexcept override { return _utf8.c_str(); }

private:
    QString _channel;
    QString _method;
    std::string _utf8;
};

} // namespace vesk
