#include "host/qv_vesk_usb_plugin.h"

#include "platform/channels/main_thread.h"

#include <QCoreApplication>
#include <QObject>

namespace vesk::host {

namespace {

void replySuccess(const MethodResult& result, ChannelValue value)
{
    postToMainThread([result, value = std::move(value)] { result.success(value); });
}

void replyError(const MethodResult& result, QString message)
{
    postToMainThread([result, message = std::move(message)] {
        result.error(QString::fromLatin1(QvVeskUsbPlugin::errorCode), message);
    });
}

void replyNotImplemented(const MethodResult& result)
{
    postToMainThread([result] { result.notImplemented(); });
}

} // namespace

std::shared_ptr<QvVeskUsbPlugin> QvVeskUsbPlugin::registerWith(PluginRegistrar& registrar,
                                                               std::shared_ptr<MidiSystem> system,
                                                               std::shared_ptr<LinkClock> clock)
{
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
    std::weak_ptr<QvVeskUsbPlugin> weak = plugin;
    plugin->_channel.setMethodCallHandler([weak](MethodCall call, MethodResult result) {
        if (auto self = weak.lock()) {
            self->handleMethodCall(std::move(call), std::move(result));
        } else {
            result.notImplemented();
        }
    });
    if (auto* app = QCoreApplication::instance()) {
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
      _queue(QString::fromLatin1(channelName)),
      _channel(QString::fromLatin1(channelName), std::move(messenger))
{}

QvVeskUsbPlugin::~QvVeskUsbPlugin()
{
    QObject::disconnect(_quitObserver);
    _channel.setMethodCallHandler({});
}

void QvVeskUsbPlugin::applicationWillTerminate()
{
    _queue.dispatchAndWait([this] { _midi->closeEndpoint(); });
}

void QvVeskUsbPlugin::handleMethodCall(MethodCall call, MethodResult result)
{
    // The destructor waits for queued work, so `this` outlives every call queued here.
    _queue.dispatch([this, call = std::move(call), result] { handleControlCall(call, result); });
}

void QvVeskUsbPlugin::handleControlCall(const MethodCall& call, const MethodResult& result)
{
    const QString& method = call.method;
    if (method == QLatin1String("devices")) {
        if (const auto unavailable = _midi->unavailableText()) {
            replyError(result, *unavailable);
        } else {
            replySuccess(result, listDevices());
        }
    } else if (method == QLatin1String("open")) {
        try {
            const ChannelMap* arguments = call.arguments.asMap();
            const ChannelValue* path = arguments ? arguments->find(u"path") : nullptr;
            const QString* text = path ? path->asText() : nullptr;
            if (!text) {
                throw makeMidiError(QStringLiteral("Invalid USB MIDI endpoint."));
            }
            _midi->openEndpoint(*text);
            replySuccess(result, {});
        } catch (const std::exception& error) {
            // A failed open never leaves a session behind, not even the one open before.
            _midi->closeEndpoint();
            replyError(result, failureMessage(error));
        }
    } else if (method == QLatin1String("exchange")) {
        try {
            const QByteArray* frame = call.arguments.asBytes();
            if (!frame) {
                throw makeMidiError(QStringLiteral("Invalid request"));
            }
            replySuccess(result, ChannelValue::bytes(_midi->exchangeFrame(*frame)));
        } catch (const std::exception& error) {
            replyError(result, failureMessage(error));
        }
    } else if (method == QLatin1String("connected")) {
        bool alive = false;
        try {
            alive = _midi->probeConnection();
        } catch (const std::exception&) {
            alive = false; // any problem means no
        }
        replySuccess(result, ChannelValue::boolean(alive));
    } else if (method == QLatin1String("close")) {
        _midi->closeEndpoint();
        replySuccess(result, {});
    } else {
        replyNotImplemented(result);
    }
}

ChannelValue QvVeskUsbPlugin::listDevices() const
{
    ChannelList list;
    for (const EndpointPair& pair : _midi->findEndpoints()) {
        list.push_back(ChannelValue::map(ChannelMap{
            {QStringLiteral("id"), ChannelValue::text(pair.path)},
            {QStringLiteral("name"), ChannelValue::text(QString::fromLatin1(interfaceName))}}));
    }
    return ChannelValue::list(std::move(list));
}

} // namespace vesk::host
