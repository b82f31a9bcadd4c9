/*
 * Runs both ends of an event channel over plain messages. The receiving stream installs a message
 * handler, sends "listen", and turns each incoming envelope into a signal until an empty message
 * ends it. The producing side answers "listen" and "cancel" and feeds events through a sink whose
 * shared state is switched off when the listening ends. A table of current owners makes sure that
 * only the newest stream of a channel on a messenger removes its handler. That table, the streams
 * and the producer state have no lock and rely on the main thread; a sink's atomic flag is what
 * other threads may touch.
 */
#include "platform/channels/event_channel.h"

#include "platform/channels/method_codec.h"

#include <QDebug>
#include <QHash>
#include <QPointer>

#include <utility>

namespace vesk {

namespace {

// Which stream currently receives a channel's events, per messenger (main thread only).
using OwnerKey = std::pair<const ChannelMessenger*, QString>;
// QPointer entries turn null when their stream is destroyed, so a lookup can't yield a dead
// stream.
QHash<OwnerKey, QPointer<ChannelEventStream>>& owners()
{
    static QHash<OwnerKey, QPointer<ChannelEventStream>> table;
    return table;
}

void logCallFailure(const QString& channel, const QString& method, const ChannelMessage& reply)
{
    if (!reply) {
        qWarning().noquote() << "Event channel" << channel << "has no handler for" << method;
        return;
    }
    // Decoded only for its exception: an error reply surfaces as ChannelError, while a successful
    // value is discarded.
    try {
        decodeEnvelope(*reply);
    } catch (const ChannelError& e) {
        qWarning().noquote() << "Event channel" << channel << method << "failed:" << e.code()
                             << e.message();
    }
}

} // namespace

ChannelEventStream::ChannelEventStream(QString channel, std::shared_ptr<ChannelMessenger> messenger)
    : _channel(std::move(channel)), _messenger(std::move(messenger))
{}

ChannelEventStream::~ChannelEventStream()
{
    // The QObject base is still alive here, so the owner table's QPointer still equals this and
    // detach() can recognise its own entry.
    cancel();
}

void ChannelEventStream::start(ChannelValue arguments)
{
    const OwnerKey key(_messenger.get(), _channel);
    // The older stream is only marked inactive and sends no "cancel"; the producer ends its
    // running sink itself when the second "listen" arrives.
    if (auto previous = owners().value(key)) {
        previous->_active = false;
    }
    owners().insert(key, QPointer<ChannelEventStream>(this));
    _active = true;
    QPointer<ChannelEventStream> self(this);
    // Installed before "listen" goes out, so the first event already finds a handler. It replaces
    // an older stream's handler and holds a QPointer, which makes a call after this stream's
    // destruction harmless.
    _messenger->setMessageHandler(_channel,
                                  [self](ChannelMessage message, ChannelResponder responder) {
                                      // Events carry no answer, so the sender is released before
                                      // any connected slot runs.
                                      responder.reply(std::nullopt);
                                      if (self) {
                                          self->receive(message);
                                      }
                                  });
    // The reply may come after the stream is gone, so the callback captures a copy of the name
    // instead of this.
    const QString channel = _channel;
    _messenger->send(_channel,
                     encodeMethodCall(MethodCall{QStringLiteral("listen"), std::move(arguments)}),
                     [channel](ChannelMessage reply) {
                         logCallFailure(channel, QStringLiteral("listen"), reply);
                     });
}

void ChannelEventStream::receive(const ChannelMessage& message)
{
    if (!_active) {
        return;
    }
    if (!message) {
        // Detaching first means that a slot of ended() sees an inactive stream, may start a new
        // listening or delete this one, and triggers no "cancel".
        detach();
        emit ended();
        return;
    }
    try {
        const ChannelValue value = decodeEnvelope(*message);
        emit eventReceived(value);
    } catch (const ChannelError& e) {
        emit error(e);
    }
}

void ChannelEventStream::detach()
{
    _active = false;
    const OwnerKey key(_messenger.get(), _channel);
    // After a takeover the handler belongs to the newer stream; removing it without this check
    // would cut that stream off.
    if (owners().value(key) == this) {
        owners().remove(key);
        _messenger->setMessageHandler(_channel, {});
    }
}

void ChannelEventStream::cancel()
{
    // Makes repeated calls harmless and keeps an ended or superseded stream from cancelling the
    // producer that now serves another one.
    if (!_active) {
        return;
    }
    detach();
    const QString channel = _channel;
    _messenger->send(_channel, encodeMethodCall(MethodCall{QStringLiteral("cancel"), {}}),
                     [channel](ChannelMessage reply) {
                         logCallFailure(channel, QStringLiteral("cancel"), reply);
                     });
}

void EventSink::success(ChannelValue event) const
{
    // A sink may outlive both its listening and the messenger, so the flag and the weak link are
    // each checked before sending.
    if (!_state->active.load()) {
        return;
    }
    if (auto messenger = _state->messenger.lock()) {
        messenger->send(_state->channel, encodeSuccessEnvelope(std::move(event)), {});
    }
}

void EventSink::error(QString code, QString message, ChannelValue details) const
{
    if (!_state->active.load()) {
        return;
    }
    if (auto messenger = _state->messenger.lock()) {
        messenger->send(_state->channel,
                        encodeErrorEnvelope(
                            ChannelError(std::move(code), std::move(message), std::move(details))),
                        {});
    }
}

void EventSink::endOfStream() const
{
    // exchange lets only one call send the end marker; a repeated call, or one after a cancel,
    // sends nothing.
    if (!_state->active.exchange(false)) {
        return;
    }
    if (auto messenger = _state->messenger.lock()) {
        messenger->send(_state->channel, std::nullopt, {});
    }
}

bool EventSink::isActive() const
{
    return _state->active.load();
}

EventChannel::EventChannel(QString name, std::shared_ptr<ChannelMessenger> messenger)
    : _name(std::move(name)), _messenger(std::move(messenger))
{}

std::unique_ptr<ChannelEventStream> EventChannel::listen(ChannelValue arguments) const
{
    // The caller must keep the returned stream, since destroying it cancels the listening.
    auto stream = std::make_unique<ChannelEventStream>(_name, _messenger);
    stream->start(std::move(arguments));
    return stream;
}

namespace {

struct ProducerState {
    EventStreamHandler handler;
    // The sink state of the latest "listen", null before the first one and after a "cancel".
    // endOfStream does not clear it, so onCancel still runs for an ended sink on the next "listen"
    // or "cancel".
    std::shared_ptr<EventSink::State> current;
};

void answerProducerCall(const std::shared_ptr<ProducerState>& state,
                        const std::shared_ptr<ChannelMessenger>& messenger, const QString& name,
                        ChannelMessage message, ChannelResponder responder)
{
    const std::optional<MethodCall> call = decodeMethodCall(message);
    if (!call) {
        responder.reply(encodeErrorEnvelope(
            ChannelError(QStringLiteral("error"), QStringLiteral("Malformed method call"))));
        return;
    }
    try {
        if (call->method == QLatin1String("listen")) {
            // current is emptied before onCancel runs, so a throw there leaves no stale sink
            // behind. No "cancel" message exists in this case, hence the null arguments.
            if (auto running = std::exchange(state->current, nullptr)) {
                running->active = false;
                if (state->handler.onCancel) {
                    state->handler.onCancel({});
                }
            }
            auto sink = std::make_shared<EventSink::State>();
            sink->messenger = messenger;
            sink->channel = name;
            state->current = sink;
            state->handler.onListen(call->arguments, EventSink(sink));
            responder.reply(encodeSuccessEnvelope({}));
        } else if (call->method == QLatin1String("cancel")) {
            auto running = std::exchange(state->current, nullptr);
            // A second "cancel" in a row lands here, because the first one emptied current.
            if (!running) {
                responder.reply(encodeErrorEnvelope(ChannelError(
                    QStringLiteral("error"), QStringLiteral("No active stream to cancel"))));
                return;
            }
            running->active = false;
            if (state->handler.onCancel) {
                state->handler.onCancel(call->arguments);
            }
            responder.reply(encodeSuccessEnvelope({}));
        } else {
            responder.reply(std::nullopt);
        }
    } catch (const ChannelError& e) {
        // Must precede the std::exception branch, its base class, or the handler's own error code
        // and details would be lost.
        responder.reply(encodeErrorEnvelope(e));
    } catch (const std::exception& e) {
        responder.reply(encodeErrorEnvelope(
            ChannelError(QStringLiteral("error"), QString::fromUtf8(e.what()))));
    }
}

} // namespace

void EventChannel::setStreamHandler(EventStreamHandler handler) const
{
    if (!handler.onListen) {
        _messenger->setMessageHandler(_name, {});
        return;
    }
    // Shared because the messenger may copy the handler for each call; all copies must see the
    // same current sink.
    auto state = std::make_shared<ProducerState>();
    state->handler = std::move(handler);
    // Weak links only: the messenger's handler table must not keep the messenger alive.
    std::weak_ptr<ChannelMessenger> weakMessenger = _messenger;
    _messenger->setMessageHandler(_name, [state, weakMessenger, name = _name](
                                             ChannelMessage message, ChannelResponder responder) {
        auto messenger = weakMessenger.lock();
        if (!messenger) {
            // No explicit reply is needed: dropping the responder sends the empty one.
            return;
        }
        answerProducerCall(state, messenger, name, std::move(message), std::move(responder));
    });
}

} // namespace vesk
