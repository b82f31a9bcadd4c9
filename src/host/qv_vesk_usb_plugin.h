#pragma once
// The native side of the USB control channel (platform/channels/usb_control_channel.h): lists the
// module's USB MIDI control interfaces, opens one, exchanges control frames, answers liveness
// questions and closes. It owns one link and runs every call on the channel's serial queue, so the
// link serves one call at a time; replies go back on the main thread. Registered under
// GeneratedPlugins::usbControlName.

#include "host/link_clock.h"
#include "host/midi_control.h"
#include "host/midi_system.h"
#include "host/plugin_registry.h"
#include "host/serial_queue.h"
#include "platform/channels/method_channel.h"

#include <QMetaObject>

#include <memory>

namespace vesk::host {

class QvVeskUsbPlugin : public std::enable_shared_from_this<QvVeskUsbPlugin> {
public:
    static constexpr const char* interfaceName = "QV Vesk USB MIDI";

    // Creates the plug-in on the registrar's messenger and leaves it in the registrar's keeping.
    static std::shared_ptr<QvVeskUsbPlugin>
    registerWith(PluginRegistrar& registrar, std::shared_ptr<MidiSystem> system,
                 std::shared_ptr<LinkClock> clock = std::make_shared<SteadyLinkClock>());
    static std::shared_ptr<QvVeskUsbPlugin>
    create(std::shared_ptr<ChannelMessenger> messenger, std::shared_ptr<MidiSystem> system,
           std::shared_ptr<LinkClock> clock = std::make_shared<SteadyLinkClock>());

    // Lets queued calls finish, then the link closes.
    ~QvVeskUsbPlugin();
    QvVeskUsbPlugin(const QvVeskUsbPlugin&) = delete;
    QvVeskUsbPlugin& operator=(const QvVeskUsbPlugin&) = delete;

    // The application is ending: closes the link on the queue and waits for it, so the module
    // gets its close message before the process ends.
    void applicationWillTerminate();

private:
    QvVeskUsbPlugin(std::shared_ptr<ChannelMessenger> messenger, std::shared_ptr<MidiSystem> system,
                    std::shared_ptr<LinkClock> clock);

    void handleMethodCall(MethodCall call, MethodResult result);
    void handleControlCall(const MethodCall& call, const MethodResult& result);
    ChannelValue listDevices() const;

    std::unique_ptr<MIDIControl> _midi;
    QMetaObject::Connection _quitObserver;
    // Declared after the link, so it is stopped (and its work done) before the link goes.
    SerialQueue _queue;
    MethodChannel _channel;
};

} // namespace vesk::host
