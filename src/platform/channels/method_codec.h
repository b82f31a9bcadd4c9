#pragma once
// The envelopes that method and event channels put on a messenger: a call is [method,
// arguments], a success reply or event is [value], an error reply or error event is [code,
// message, details].

#include "platform/channels/channel_error.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/channel_value.h"

#include <QString>

#include <optional>

namespace vesk {

struct MethodCall {
    QString method;
    ChannelValue arguments;

    bool operator==(const MethodCall&) const = default;
};

ChannelValue encodeMethodCall(const MethodCall& call);
// None when the message is not a call.
std::optional<MethodCall> decodeMethodCall(const ChannelMessage& message);

ChannelValue encodeSuccessEnvelope(ChannelValue result);
ChannelValue encodeErrorEnvelope(const ChannelError& error);
// The value of a success envelope. Throws the ChannelError of an error envelope, and a
// ChannelError with the code "error" for anything that is no envelope.
ChannelValue decodeEnvelope(const ChannelValue& envelope);

} // namespace vesk
