/*
 * Builds and takes apart the list values that calls and replies travel as. The item count tells
 * the kind of a reply, one for success and three for an error, so the encoders and decodeEnvelope
 * must change together. A message that is no call decodes to nullopt, whereas a reply that fits
 * neither shape throws.
 */
#include "platform/channels/method_codec.h"

namespace vesk {

ChannelValue encodeMethodCall(const MethodCall& call)
{
    return ChannelValue::list({ChannelValue::text(call.method), call.arguments});
}

std::optional<MethodCall> decodeMethodCall(const ChannelMessage& message)
{
    if (!message) {
        return std::nullopt;
    }
    const ChannelList* items = message->asList();
    if (items == nullptr || items->size() != 2) {
        return std::nullopt;
    }
    const QString* method = (*items)[0].asText();
    if (method == nullptr) {
        return std::nullopt;
    }
    return MethodCall{*method, (*items)[1]};
}

ChannelValue encodeSuccessEnvelope(ChannelValue result)
{
    return ChannelValue::list({std::move(result)});
}

ChannelValue encodeErrorEnvelope(const ChannelError& error)
{
    // A null message goes out as a null value, not as text, so decodeEnvelope can give back a null
    // QString.
    return ChannelValue::list(
        {ChannelValue::text(error.code()),
         error.message().isNull() ? ChannelValue() : ChannelValue::text(error.message()),
         error.details()});
}

ChannelValue decodeEnvelope(const ChannelValue& envelope)
{
    if (const ChannelList* items = envelope.asList()) {
        if (items->size() == 1) {
            return (*items)[0];
        }
        if (items->size() == 3) {
            const QString* code = (*items)[0].asText();
            const QString* message = (*items)[1].asText();
            // Three items with a code that is not text fall through to the malformed error.
            if (code != nullptr && (message != nullptr || (*items)[1].isNull())) {
                throw ChannelError(*code, message ? *message : QString(), (*items)[2]);
            }
        }
    }
    throw ChannelError(QStringLiteral("error"), QStringLiteral("Malformed channel envelope"));
}

} // namespace vesk
