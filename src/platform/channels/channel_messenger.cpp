/*
 * Settles each message once: an explicit reply and the slot's destructor compete for one atomic
 * flag, and the first to set it hands the callback, if there is one, to the main thread.
 */
#include "platform/channels/channel_messenger.h"

#include "platform/channels/channel_responder.h"
#include "platform/channels/main_thread.h"

namespace vesk {

ChannelResponder::Slot::Slot(ChannelReplyCallback callback) : onReply(std::move(callback)) {}

ChannelResponder::Slot::~Slot()
{
    // A handler that dropped its responder would otherwise leave the caller waiting for good.
    if (!replied.exchange(true)) {
        deliver(std::nullopt);
    }
}

void ChannelResponder::Slot::deliver(ChannelMessage message)
{
    if (!onReply) {
        return;
    }
    postToMainThread([callback = std::move(onReply), message = std::move(message)]() mutable {
        callback(std::move(message));
    });
}

bool ChannelResponder::reply(ChannelMessage message) const
{
    // exchange returns the earlier value, so of two threads replying at once exactly one sees
    // false and delivers.
    if (_slot->replied.exchange(true)) {
        return false;
    }
    _slot->deliver(std::move(message));
    return true;
}

bool ChannelResponder::hasReplied() const
{
    return _slot->replied.load();
}

} // namespace vesk
