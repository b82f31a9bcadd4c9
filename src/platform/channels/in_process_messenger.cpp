/*
 * Connects two messenger sides through one shared core with a handler table for each. Sending
 * queues a task on the main thread; that task looks up the opposite side's handler, wraps the
 * reply callback in a responder and calls the handler. The mutex guards just the tables, never a
 * running handler, so handlers may send or change registrations freely.
 */
#include "platform/channels/in_process_messenger.h"

#include "platform/channels/channel_responder.h"
#include "platform/channels/main_thread.h"

#include <QDebug>
#include <QHash>

#include <array>
#include <exception>
#include <mutex>

namespace vesk {

struct InProcessMessenger::Core {
    std::mutex mutex;
    // Indexed by side: 0 is the application, 1 the platform.
    std::array<QHash<QString, ChannelMessenger::MessageHandler>, 2> handlers;
};

namespace {

void handOver(std::shared_ptr<InProcessMessenger::Core> core, int side, QString channel,
              ChannelMessage message, ChannelReplyCallback onReply)
{
    ChannelMessenger::MessageHandler handler;
    {
        // The handler is copied out and called after the lock is released. Otherwise a handler
        // that calls setMessageHandler would deadlock on this non-recursive mutex, and one that
        // replaces itself would be destroyed while running.
        std::lock_guard lock(core->mutex);
        handler = core->handlers[side].value(channel);
    }
    // Created before the handler check so that each path, including a throwing handler, ends in a
    // reply.
    ChannelResponder responder(std::make_shared<ChannelResponder::Slot>(std::move(onReply)));
    if (!handler) {
        responder.reply(std::nullopt);
        return;
    }
    try {
        handler(std::move(message), responder);
    } catch (const std::exception& e) {
        // Channel layers above catch their handlers' failures; this one only keeps the loop
        // alive. The responder answers empty when it goes out of scope unanswered.
        qWarning().noquote() << "Message handler of channel" << channel << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "Message handler of channel" << channel << "failed";
    }
}

} // namespace

class InProcessMessenger::Side final : public ChannelMessenger {
public:
    Side(std::shared_ptr<Core> core, int own) : _core(std::move(core)), _own(own) {}

    void send(const QString& channel, ChannelMessage message, ChannelReplyCallback onReply) override
    {
        // 1 - _own picks the opposite table: 0 sends to 1, and 1 to 0. The task holds the core
        // instead of this, so a queued message survives the messenger. The lookup happens on
        // delivery, so a handler installed in the meantime still gets the message.
        postToMainThread([core = _core, side = 1 - _own, channel, message = std::move(message),
                          onReply = std::move(onReply)]() mutable {
            handOver(std::move(core), side, std::move(channel), std::move(message),
                     std::move(onReply));
        });
    }

    void setMessageHandler(const QString& channel, MessageHandler handler) override
    {
        std::lock_guard lock(_core->mutex);
        if (handler) {
            _core->handlers[_own].insert(channel, std::move(handler));
        } else {
            _core->handlers[_own].remove(channel);
        }
    }

private:
    std::shared_ptr<Core> _core;
    int _own;
};

InProcessMessenger::InProcessMessenger()
    : _core(std::make_shared<Core>()), _application(std::make_unique<Side>(_core, 0)),
      _platform(std::make_unique<Side>(_core, 1))
{}

// Defined here because the unique_ptr members need the complete Side type to delete it.
InProcessMessenger::~InProcessMessenger() = default;

std::shared_ptr<InProcessMessenger> InProcessMessenger::shared()
{
    // Never destroyed: handlers of plug-ins must not run their destructors after the
    // application object is gone.
    static const auto* instance =
        new std::shared_ptr<InProcessMessenger>(std::make_shared<InProcessMessenger>());
    return *instance;
}

std::shared_ptr<ChannelMessenger>
InProcessMessenger::applicationSide(const std::shared_ptr<InProcessMessenger>& messenger)
{
    // The aliasing constructor points at the side but shares ownership of the whole messenger.
    return std::shared_ptr<ChannelMessenger>(messenger, messenger->_application.get());
}

std::shared_ptr<ChannelMessenger>
InProcessMessenger::platformSide(const std::shared_ptr<InProcessMessenger>& messenger)
{
    return std::shared_ptr<ChannelMessenger>(messenger, messenger->_platform.get());
}

} // namespace vesk
