#pragma once
// The messenger joining the application and the program inside one process: what one side
// sends reaches the other side's handler, and every handler call and reply is delivered on the
// main thread through its event loop.

#include "platform/channels/channel_messenger.h"

#include <memory>

namespace vesk {

class InProcessMessenger {
public:
    InProcessMessenger();
    ~InProcessMessenger();
    InProcessMessenger(const InProcessMessenger&) = delete;
    InProcessMessenger& operator=(const InProcessMessenger&) = delete;

    // The messenger of the running program; created on first use and kept for the process.
    static std::shared_ptr<InProcessMessenger> shared();

    // Each keeps the whole messenger alive.
    static std::shared_ptr<ChannelMessenger>
    applicationSide(const std::shared_ptr<InProcessMessenger>& messenger);
    static std::shared_ptr<ChannelMessenger>
    platformSide(const std::shared_ptr<InProcessMessenger>& messenger);

    struct Core;

private:
    class Side;
    std::shared_ptr<Core> _core;
    std::unique_ptr<Side> _application;
    std::unique_ptr<Side> _platform;
};

} // namespace vesk
