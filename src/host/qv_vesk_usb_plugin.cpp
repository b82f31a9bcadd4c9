/*
 * Answers the USB control channel's method calls by running them on a serial queue against one
 * MIDIControl. The channel handler hands each call to handleMethodCall, which queues it;
 * handleControlCall then picks the operation by name and replies through the MethodResult. The
 * link is used only from work on that queue, including the close at application quit, so calls
 * never overlap on it.
 */
#include "host/qv_vesk_usb_plugin.h"

#include "platform/channels/usb_control_channel.h"

#include <QCoreApplication>
#include <QObject>

namespace vesk::host {

namespace {

using namespace usb_control;

// Called on the queue: the reply slot carries the answer to the main thread itself, so a post of
// our own would only add a second hop to every call.
void replySuccess(const MethodResult& result, ChannelValue value)
{
    result.success(std::move(value));
}

void replyError(const MethodResult& result, QString message)
{
    result.error(errorCode, std::move(message));
}

void replyNotImplemented(const MethodResult& result)
{
    result.notImplemented();
}

} // namespace

std::shared_ptr<QvVeskUsbPlugin> QvVeskUsbPlugin::registerWith(PluginRegistrar& registrar,
                                                               std::shared_ptr<MidiSystem> system,
                                                               std::shared_ptr<LinkClock> clock)
{
    // Kept only once create has succeeded, so a throw leaves nothing in the registrar. The
    // returned pointer shares ownership: a caller that holds on to it prolongs the plug-in's life
    // beyond the registrar's.
    auto plugin = create(registrar.messenger(), std::move(system), std::move(clock));
    registrar.keep(plugin);
    return plugin;
}

std::shared_ptr<QvVeskUsbPlugin>
QvVeskUsbPlugin::create(std::shared_ptr<ChannelMessenger> messenger,
                        std::shared_ptr<MidiSystem> system, std::shared_ptr<LinkClock> clock)
{
    std::shared_ptr<QvVeskUsbPlugin> plugin(
        new QvVeskUsbPlugin(std::move(messenger), std::move(system), std::move(clock)));
    // The handlers hold weak pointers because a strong one would keep the plug-in alive from
    // inside its own callbacks, and the destructor that removes them might never run.
    std::weak_ptr<QvVeskUsbPlugin> weak = plugin;
    plugin->_channel.setMethodCallHandler([weak](MethodCall call, MethodResult result) {
        if (auto self = weak.lock()) {
            self->handleMethodCall(std::move(call), std::move(result));
        } else {
            result.notImplemented();
        }
    });
    if (auto* app = QCoreApplication::instance()) {
        // Connected without a context object, so the lambda runs directly in the emitting thread
        // and nothing disconnects it automatically when the plug-in goes; the stored handle lets
        // the destructor do so.
        plugin->_quitObserver = QObject::connect(app, &QCoreApplication::aboutToQuit, [weak] {
            if (auto self = weak.lock()) {
                self->applicationWillTerminate();
            }
        });
    }
    return plugin;
}

QvVeskUsbPlugin::QvVeskUsbPlugin(std::shared_ptr<ChannelMessenger> messenger,
                                 std::shared_ptr<MidiSystem> system,
                                 std::shared_ptr<LinkClock> clock)
    : _midi(std::make_unique<MIDIControl>(std::move(system), std::move(clock))),
      _queue(usb_control::channelName), _channel(usb_control::channelName, std::move(messenger))
{}

// Both callbacks are removed before any member goes. The queue is then destroyed ahead of _midi,
// so calls still waiting in it run against a live link.
QvVeskUsbPlugin::~QvVeskUsbPlugin()
{
    QObject::disconnect(_quitObserver);
    _channel.setMethodCallHandler({});
}

void QvVeskUsbPlugin::applicationWillTerminate()
{
    _queue.dispatchAndWait([this] { _midi->closeEndpoint(); });
}

// The queued work takes a plain `this` on purpose: a shared_ptr could turn out to be the last one
// and destroy the plug-in on the queue's own thread, which would then have to wait for itself.
void QvVeskUsbPlugin::handleMethodCall(MethodCall call, MethodResult result)
{
    // The destructor waits for queued work, so `this` outlives every call queued here.
    _queue.dispatch([this, call = std::move(call), result] { handleControlCall(call, result); });
}

void QvVeskUsbPlugin::handleControlCall(const MethodCall& call, const MethodResult& result)
{
    const QString& method = call.method;
    if (method == Devices::method) {
        // Reported as an error so that the caller can tell it from an empty device list.
        if (const auto unavailable = _midi->unavailableText()) {
            replyError(result, *unavailable);
        } else {
            replySuccess(result, listDevices());
        }
    } else if (method == Open::method) {
        try {
            const std::optional<QString> path = Open::decodeArgument(call.arguments);
            if (!path) {
                // Thrown rather than answered here, so that a bad argument also passes through the
                // catch block and closes the open session.
                throw makeMidiError(QStringLiteral("Invalid USB MIDI endpoint."));
            }
            _midi->openEndpoint(*path);
            replySuccess(result, {});
        } catch (const std::exception& error) {
            // A failed open never leaves a session behind, not even the one open before.
            _midi->closeEndpoint();
            replyError(result, failureMessage(error));
        }
    } else if (method == Exchange::method) {
        try {
            const QByteArray* frame = Exchange::decodeArgument(call.arguments);
            if (!frame) {
                throw makeMidiError(QStringLiteral("Invalid request"));
            }
            replySuccess(result, Exchange::encodeResult(_midi->exchangeFrame(*frame)));
        } catch (const std::exception& error) {
            // Unlike a failed open, a failed exchange does not close the endpoint here.
            replyError(result, failureMessage(error));
        }
    } else if (method == Connected::method) {
        bool alive = false;
        try {
            alive = _midi->probeConnection();
        } catch (const std::exception&) {
            alive = false; // any problem means no
        }
        replySuccess(result, Connected::encodeResult(alive));
    } else if (method == Close::method) {
        _midi->closeEndpoint();
        replySuccess(result, {});
    } else {
        replyNotImplemented(result);
    }
}

ChannelValue QvVeskUsbPlugin::listDevices() const
{
    std::vector<DeviceEntry> entries;
    for (const EndpointPair& pair : _midi->findEndpoints()) {
        // All entries carry the same name; the path alone tells two interfaces apart.
        entries.push_back({pair.path, QString::fromLatin1(interfaceName)});
    }
    return Devices::encodeResult(entries);
}

} // namespace vesk::host
