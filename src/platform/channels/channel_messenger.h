#pragma once
// The carrier under method and event channels: named channels, one message handler per channel
// and side, and at most one reply per message.

#include "platform/channels/channel_value.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// A message or reply; none is the empty message (no handler, not implemented, end of stream).
using ChannelMessage = std::optional<ChannelValue>;
using ChannelReplyCallback = std::function<void(ChannelMessage reply)>;

// The one-shot reply slot handed to a message handler. Copies share one slot; it may be used
// from any thread; the first reply counts and later ones are dropped. When the last copy goes
// away without a reply, the sender gets the empty reply, so no caller waits forever.
class ChannelResponder {
public:
    struct Slot;
    explicit ChannelResponder(std::shared_ptr<Slot> slot) : _slot(std::move(slot)) {}

    // False when a reply had already been given.
    bool reply(ChannelMessage message) const;
    bool hasReplied() const;

private:
    std::shared_ptr<Slot> _slot;
};

class ChannelMessenger {
public:
    using MessageHandler = std::function<void(ChannelMessage message, ChannelResponder responder)>;

    virtual ~ChannelMessenger() = default;

    // Sends a message to the other side's handler of `channel`. `onReply` (may be empty) runs
    // exactly once on the main thread, on a later turn of its event loop, with the reply or,
    // when that side has no handler, the empty reply. Safe to call from any thread.
    virtual void send(const QString& channel, ChannelMessage message,
                      ChannelReplyCallback onReply) = 0;
    // Installs (or, with an empty handler, removes) this side's handler of `channel`. Handlers
    // run on the main thread.
    virtual void setMessageHandler(const QString& channel, MessageHandler handler) = 0;
};

} // namespace vesk
