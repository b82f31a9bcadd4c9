/*
 * Carries method calls and their results over a messenger. The calling side encodes a request,
 * suspends its coroutine until the reply arrives, then returns the decoded value or throws. The
 * answering side decodes the request, runs the handler, and maps whatever it throws to a reply. An
 * empty reply stands for "not implemented" in both directions.
 */
#include "platform/channels/method_channel.h"

namespace vesk {

void MethodResult::success(ChannelValue value) const
{
    _responder.reply(encodeSuccessEnvelope(std::move(value)));
}

void MethodResult::error(QString code, QString message, ChannelValue details) const
{
    error(ChannelError(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::error(const ChannelError& error) const
{
    _responder.reply(encodeErrorEnvelope(error));
}

void MethodResult::notImplemented() const
{
    _responder.reply(std::nullopt);
}

namespace detail {

ChannelReplyAwaiter::ChannelReplyAwaiter(std::shared_ptr<ChannelMessenger> messenger,
                                         QString channel, ChannelMessage message)
    : _messenger(std::move(messenger)), _channel(std::move(channel)), _message(std::move(message)),
      _reply(std::make_shared<ChannelMessage>())
{}

void ChannelReplyAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // The messenger never answers inside send(), so the handle is resumed from the event loop.
    _messenger->send(_channel, std::move(_message),
                     [reply = _reply, handle](ChannelMessage message) {
                         *reply = std::move(message);
                         // The reply must be stored first, because resuming runs await_resume() at
                         // once, inside this call. The lambda shares ownership of the storage with
                         // the awaiter.
                         handle.resume();
                     });
}

ChannelMessage ChannelReplyAwaiter::await_resume()
{
    // Moves the reply out, so it can be taken only once.
    return std::move(*_reply);
}

} // namespace detail

namespace {

// A free coroutine with by-value parameters: its frame owns the messenger, name and arguments, so
// a pending call doesn't depend on the MethodChannel that started it.
QCoro::Task<ChannelValue> invokeOn(std::shared_ptr<ChannelMessenger> messenger, QString channel,
                                   QString method, ChannelValue arguments)
{
    // Named locals: g++ 12 mishandles non-trivial temporaries inside a co_await operand.
    ChannelMessage request = encodeMethodCall(MethodCall{method, std::move(arguments)});
    detail::ChannelReplyAwaiter awaiter(messenger, channel, std::move(request));
    ChannelMessage reply = co_await awaiter;
    // Both a missing handler and an explicit notImplemented() arrive as the empty reply.
    if (!reply) {
        throw NotImplemented(channel, method);
    }
    co_return decodeEnvelope(*reply);
}

void dispatchCall(const MethodChannel::Handler& handler, ChannelMessage message,
                  ChannelResponder responder)
{
    // Shares the responder's slot with the copy given to the handler. A handler may keep its copy
    // and answer later; if it replies and then throws, the first reply stands and the error below
    // is dropped.
    const MethodResult result(responder);
    std::optional<MethodCall> call = decodeMethodCall(message);
    if (!call) {
        result.error(QStringLiteral("error"), QStringLiteral("Malformed method call"));
        return;
    }
    try {
        // ChannelError and NotImplemented both derive from std::exception, so they are caught
        // before it to keep their own kinds of reply.
        handler(std::move(*call), result);
    } catch (const ChannelError& e) {
        result.error(e);
    } catch (const NotImplemented&) {
        result.notImplemented();
    } catch (const std::exception& e) {
        result.error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    } catch (...) {
        result.error(QStringLiteral("error"), QStringLiteral("Unknown failure"));
    }
}

} // namespace

MethodChannel::MethodChannel(QString name, std::shared_ptr<ChannelMessenger> messenger)
    : _name(std::move(name)), _messenger(std::move(messenger))
{}

QCoro::Task<ChannelValue> MethodChannel::invokeMethod(QString method, ChannelValue arguments) const
{
    return invokeOn(_messenger, _name, std::move(method), std::move(arguments));
}

void MethodChannel::setMethodCallHandler(Handler handler) const
{
    // Once the handler is removed, callers get the empty reply, which invokeMethod reports as
    // NotImplemented.
    if (!handler) {
        _messenger->setMessageHandler(_name, {});
        return;
    }
    _messenger->setMessageHandler(
        _name, [handler = std::move(handler)](ChannelMessage message, ChannelResponder responder) {
            dispatchCall(handler, std::move(message), std::move(responder));
        });
}

} // namespace vesk
