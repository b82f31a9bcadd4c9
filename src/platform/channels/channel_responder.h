#pragma once
// The shared state behind a ChannelResponder; for messenger implementations only.

#include "platform/channels/channel_messenger.h"

#include <atomic>

namespace vesk {

struct ChannelResponder::Slot {
    explicit Slot(ChannelReplyCallback callback);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // Posts the reply to the main thread; called once, after `replied` was set.
    void deliver(ChannelMessage message);

    std::atomic<bool> replied{false};
    ChannelReplyCallback onReply;
};

} // namespace vesk
