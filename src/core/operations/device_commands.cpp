/*
 * Sends one command and turns the unknown-command status into an empty result, so that callers can
 * probe for support; other failure statuses still reach them as a CommandException.
 */
#include "core/operations/device_commands.h"

#include "core/protocol/protocol_exception.h"

namespace vesk {

QCoro::Task<std::optional<PayloadMap>> tryCommand(std::shared_ptr<DeviceCommands> commands,
                                                  Command command, PayloadMap request)
{
    std::optional<PayloadMap> reply;
    try {
        reply = co_await commands->sendCommand(command, std::move(request));
    } catch (const CommandException& e) {
        if (e.code() != statusCode(ReplyStatus::unknownCommand)) {
            throw;
        }
    }
    co_return reply;
}

} // namespace vesk
