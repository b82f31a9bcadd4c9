#pragma once
// A named event channel: the receiving side listens and gets events, error events and the end
// of the stream; the producing side installs a stream handler that feeds an EventSink.

#include "platform/channels/channel_error.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/channel_value.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace vesk {

// One listening of an event channel, on the main thread. Connect to its signals; cancelling
// or destroying it sends "cancel". A new listening of the same channel on the same messenger
// takes the events over from an older one.
class ChannelEventStream : public QObject {
    Q_OBJECT
public:
    ChannelEventStream(QString channel, std::shared_ptr<ChannelMessenger> messenger);
    ~ChannelEventStream() override;

    const QString& channel() const { return _channel; }
    // True from listening until cancel, the end of the stream or a takeover.
    bool isActive() const { return _active; }
    void cancel();

    // Used by EventChannel.
    void start(ChannelValue arguments);
    void receive(const ChannelMessage& message);

signals:
    // Not named event(): that would hide QObject::event.
    void eventReceived(const vesk::ChannelValue& value);
    void error(const vesk::ChannelError& error);
    void ended();

private:
    void detach();

    QString _channel;
    std::shared_ptr<ChannelMessenger> _messenger;
    bool _active = false;
};

// The producing side's handle of one listening. Copies share it; usable from any thread; after
// endOfStream or once the listener cancelled, everything sent is dropped.
class EventSink {
public:
    struct State;
    explicit EventSink(std::shared_ptr<State> state) : _state(std::move(state)) {}

    void success(ChannelValue event) const;
    void error(QString code, QString message = {}, ChannelValue details = {}) const;
    void endOfStream() const;
    bool isActive() const;

private:
    std::shared_ptr<State> _state;
};

struct EventSink::State {
    // Weak: the messenger's handler table holds the running sink.
    std::weak_ptr<ChannelMessenger> messenger;
    QString channel;
    std::atomic<bool> active{true};
};

// What the producing side does on "listen" and "cancel". Both run on the main thread; a throw
// from onListen answers the "listen" call with an error reply.
struct EventStreamHandler {
    std::function<void(ChannelValue arguments, EventSink sink)> onListen;
    std::function<void(ChannelValue arguments)> onCancel;
};

class EventChannel {
public:
    EventChannel(QString name, std::shared_ptr<ChannelMessenger> messenger);

    const QString& name() const { return _name; }

    // Starts listening: sends "listen" with the arguments. A failing "listen" (no handler, or an
    // error reply) is only logged; the stream then stays silent.
    std::unique_ptr<ChannelEventStream> listen(ChannelValue arguments = {}) const;

    // Installs the producing side; an empty onListen removes it. A second "listen" ends the
    // running sink (with onCancel) before starting the new one.
    void setStreamHandler(EventStreamHandler handler) const;

private:
    QString _name;
    std::shared_ptr<ChannelMessenger> _messenger;
};

} // namespace vesk
