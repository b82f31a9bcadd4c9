#pragma once
// A named method channel: the calling side awaits a call as a task; the answering side installs
// one handler that replies success, error or not-implemented.

#include "platform/channels/channel_error.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/method_codec.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace vesk {

// The reply slot of one call. Copies share the slot; usable from any thread; the first reply
// counts. A call whose every copy is dropped without a reply answers not-implemented.
class MethodResult {
public:
    explicit MethodResult(ChannelResponder responder) : _responder(std::move(responder)) {}

    void success(ChannelValue value = {}) const;
    void error(QString code, QString message = {}, ChannelValue details = {}) const;
    void error(const ChannelError& error) const;
    void notImplemented() const;
    bool hasReplied() const { return _responder.hasReplied(); }

private:
    ChannelResponder _responder;
};

class MethodChannel {
public:
    // Runs on the main thread. A handler that throws answers an error reply (a thrown
    // ChannelError as it is, anything else with the code "error"); a thrown NotImplemented
    // answers not-implemented.
    using Handler = std::function<void(MethodCall call, MethodResult result)>;

    MethodChannel(QString name, std::shared_ptr<ChannelMessenger> messenger);

    const QString& name() const { return _name; }

    // The call's result. Fails with ChannelError for an error reply and NotImplemented when the
    // other side has no handler or does not know the method. Resumes on the main thread.
    QCoro::Task<ChannelValue> invokeMethod(QString method, ChannelValue arguments = {}) const;

    // Installs this side's handler; an empty handler removes it.
    void setMethodCallHandler(Handler handler) const;

private:
    QString _name;
    std::shared_ptr<ChannelMessenger> _messenger;
};

namespace detail {
// One message and its reply, awaited.
class ChannelReplyAwaiter {
public:
    ChannelReplyAwaiter(std::shared_ptr<ChannelMessenger> messenger, QString channel,
                        ChannelMessage message);
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    ChannelMessage await_resume();

private:
    std::shared_ptr<ChannelMessenger> _messenger;
    QString _channel;
    ChannelMessage _message;
    std::shared_ptr<ChannelMessage> _reply;
};
} // namespace detail

} // namespace vesk
