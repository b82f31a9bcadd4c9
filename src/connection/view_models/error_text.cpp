#include "connection/view_models/error_text.h"

#include "core/protocol/protocol_exception.h"
#include "platform/channels/channel_error.h"

namespace vesk {

QString commandErrorText(int code)
{
    switch (code) {
    case statusCode(ReplyStatus::refused):
        return QStringLiteral(
            "Configuration changed elsewhere. Current values loaded; review and retry.");
    case statusCode(ReplyStatus::busy):
        return QStringLiteral("Device busy. Disconnect other clients or try later.");
    case statusCode(ReplyStatus::storageFailed):
        return QStringLiteral("Save failed. Check device storage.");
    case statusCode(ReplyStatus::notReady):
        return QStringLiteral(
            "Connection not ready. Hold the module button for discovery and reconnect.");
    case statusCode(ReplyStatus::rejected):
        return QStringLiteral(
            "Device rejected request. Accept the Bluetooth pairing prompt and retry.");
    case statusCode(ReplyStatus::sessionInvalid):
        return QStringLiteral("Device restarted. Please reconnect.");
    default:
        return QStringLiteral("Device returned error %1").arg(code);
    }
}

QString userErrorText(const std::exception& error)
{
    if (auto* command = dynamic_cast<const CommandException*>(&error)) {
        return commandErrorText(command->code());
    }
    if (dynamic_cast<const VeskError*>(&error) != nullptr) {
        return errorText(error);
    }
    if (auto* channel = dynamic_cast<const ChannelError*>(&error);
        channel && !channel->message().isEmpty()) {
        return channel->message(); // the program's own text for a failed USB or firmware call
    }
    // Foreign exceptions carry implementation wording, not a user text.
    return QStringLiteral("Unexpected error. Please reconnect.");
}

QString userErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userErrorText(e);
    } catch (...) {
        return QStringLiteral("Unexpected error. Please reconnect.");
    }
}

} // namespace vesk
