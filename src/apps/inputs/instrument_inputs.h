#pragma once
// The sensor inputs of the instrument apps: each one a stream of typed samples over an event
// channel. Nothing on this platform produces them, so until a producer answers "listen" the
// streams stay silent.

#include "apps/inputs/instrument_input.h"
#include "apps/orbit/orbit_motion.h"
#include "apps/theremin/theremin_tracking.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/event_channel.h"
#include "platform/vesk_error.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace vesk {

QString instrumentInputText(InstrumentInput input);

struct BreathSample {
    double level = 0.0;
    QString state;
    bool operator==(const BreathSample&) const = default;
};

inline const QString fluteBreathChannel = QStringLiteral("qv_vesk/flute_breath");
inline const QString orbitMotionChannel = QStringLiteral("qv_vesk/orbit_motion");
inline const QString shakerMotionChannel = QStringLiteral("qv_vesk/shaker_motion");
inline const QString thereminDepthChannel = QStringLiteral("qv_vesk/theremin_depth");

// The conversions of one event each; a value that does not fit throws the error that the
// stream passes on as an error event.
BreathSample breathSampleFrom(const ChannelValue& value);
OrbitSample orbitSampleFrom(const ChannelValue& value);
double shakeStrengthFrom(const ChannelValue& value);
ThereminDepthFrame depthFrameFrom(const ChannelValue& value);

// A broadcast stream of one event channel, on the main thread: "listen" when the first
// subscriber subscribes, "cancel" when the last one leaves or the stream is destroyed.
template <typename T> class InstrumentStream {
public:
    struct Handlers {
        std::function<void(const T&)> onData;
        // A value that did not fit, or the producer's ChannelError.
        std::function<void(std::exception_ptr)> onError;
        std::function<void()> onDone;
    };

private:
    struct Core {
        QString channel;
        std::shared_ptr<ChannelMessenger> messenger;
        std::function<T(const ChannelValue&)> convert;
        std::map<uint64_t, Handlers> subscribers;
        uint64_t nextId = 1;
        std::unique_ptr<ChannelEventStream> listening;
        bool done = false;

        void stopListening()
        {
            // Destroying the listening sends "cancel" when it is still active.
            listening.reset();
        }

        template <typename Call> void forEach(Call call)
        {
            std::vector<uint64_t> ids;
            for (const auto& entry : subscribers) {
                ids.push_back(entry.first);
            }
            for (uint64_t id : ids) {
                const auto it = subscribers.find(id);
                if (it != subscribers.end()) {
                    const Handlers handlers = it->second;
                    call(handlers);
                }
            }
        }
    };

public:
    // Move-only; cancelling (or destroying) it ends this subscriber's events.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<Core> core, uint64_t id) : _core(std::move(core)), _id(id) {}
        Subscription(Subscription&& other) noexcept
            : _core(std::exchange(other._core, {})), _id(other._id)
        {}
        Subscription& operator=(Subscription&& other) noexcept
        {
            if (this != &other) {
                cancel();
                _core = std::exchange(other._core, {});
                _id = other._id;
            }
            return *this;
        }
        ~Subscription() { cancel(); }

        void cancel()
        {
            auto core = std::exchange(_core, {}).lock();
            if (!core) {
                return;
            }
            core->subscribers.erase(_id);
            if (core->subscribers.empty()) {
                core->stopListening();
            }
        }

    private:
        std::weak_ptr<Core> _core;
        uint64_t _id = 0;
    };

    InstrumentStream(QString channel, std::shared_ptr<ChannelMessenger> messenger,
                     std::function<T(const ChannelValue&)> convert)
        : _core(std::make_shared<Core>())
    {
        _core->channel = std::move(channel);
        _core->messenger = std::move(messenger);
        _core->convert = std::move(convert);
    }
    ~InstrumentStream() { _core->stopListening(); }
    InstrumentStream(const InstrumentStream&) = delete;
    InstrumentStream& operator=(const InstrumentStream&) = delete;

    const QString& channel() const { return _core->channel; }
    bool isListening() const { return _core->listening != nullptr; }

    [[nodiscard]] Subscription listen(Handlers handlers)
    {
        const uint64_t id = _core->nextId++;
        if (_core->done) {
            // The stream has ended; a late subscriber learns it at once.
            if (handlers.onDone) {
                handlers.onDone();
            }
            return {};
        }
        _core->subscribers.emplace(id, std::move(handlers));
        if (!_core->listening) {
            startListening();
        }
        return Subscription(_core, id);
    }

private:
    void startListening()
    {
        std::weak_ptr<Core> weak = _core;
        auto stream = EventChannel(_core->channel, _core->messenger).listen();
        QObject::connect(stream.get(), &ChannelEventStream::eventReceived, stream.get(),
                         [weak](const ChannelValue& value) {
                             auto core = weak.lock();
                             if (!core) {
                                 return;
                             }
                             std::optional<T> sample;
                             std::exception_ptr error;
                             try {
                                 sample.emplace(core->convert(value));
                             } catch (...) {
                                 error = std::current_exception();
                             }
                             core->forEach([&](const Handlers& h) {
                                 if (sample && h.onData) {
                                     h.onData(*sample);
                                 } else if (error && h.onError) {
                                     h.onError(error);
                                 }
                             });
                         });
        QObject::connect(stream.get(), &ChannelEventStream::error, stream.get(),
                         [weak](const ChannelError& e) {
                             auto core = weak.lock();
                             if (!core) {
                                 return;
                             }
                             const auto error = std::make_exception_ptr(e);
                             core->forEach([&](const Handlers& h) {
                                 if (h.onError) {
                                     h.onError(error);
                                 }
                             });
                         });
        QObject::connect(stream.get(), &ChannelEventStream::ended, stream.get(), [weak] {
            auto core = weak.lock();
            if (!core) {
                return;
            }
            core->done = true;
            auto subscribers = std::exchange(core->subscribers, {});
            for (const auto& entry : subscribers) {
                if (entry.second.onDone) {
                    entry.second.onDone();
                }
            }
            // Not destroyed here: this runs inside the listening's own signal.
        });
        _core->listening = std::move(stream);
    }

    std::shared_ptr<Core> _core;
};

class InstrumentInputs {
public:
    explicit InstrumentInputs(std::shared_ptr<ChannelMessenger> messenger);

    // Each call makes a new stream over the same channel.
    std::unique_ptr<InstrumentStream<BreathSample>> breathSamples() const;
    std::unique_ptr<InstrumentStream<OrbitSample>> orbitSamples() const;
    std::unique_ptr<InstrumentStream<double>> shakerStrengths() const;
    std::unique_ptr<InstrumentStream<ThereminDepthFrame>> depthFrames() const;

private:
    std::shared_ptr<ChannelMessenger> _messenger;
};

} // namespace vesk
