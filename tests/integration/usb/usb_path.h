#pragma once
// Both sides of a USB connection in one process: the application's backend and transport on the
// application side of a messenger, the program's USB control plug-in on its platform side, and a
// simulated module behind the fake MIDI system.

#include "connection/simulated_module/mock_device.h"
#include "core/device_session/device_session.h"
#include "core/usb/usb_midi_control_transport.h"
#include "host/qv_vesk_usb_plugin.h"
#include "host/testing/fake_midi_system.h"
#include "host/testing/virtual_vesk_module.h"
#include "platform/channels/in_process_messenger.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace vesk::test {

// Answers through the simulated module. A new session token is a new connection, so the
// module's link starts afresh; armed, it pulls the cable instead of answering.
class UsbModuleResponder final : public FrameResponder {
public:
    UsbModuleResponder(std::shared_ptr<MockDevice> module, std::shared_ptr<bool> unplugArmed)
        : _module(std::move(module)), _unplugArmed(std::move(unplugArmed))
    {}

    void watch(std::weak_ptr<host::VirtualVeskModule> peer,
               std::weak_ptr<host::FakeMidiSystem> fake)
    {
        _peer = std::move(peer);
        _fake = std::move(fake);
    }

    std::optional<QByteArray> respond(const QByteArray& requestFrame) override
    {
        if (*_unplugArmed) {
            *_unplugArmed = false;
            if (auto fake = _fake.lock()) {
                fake->unplug(QStringLiteral("Vesk USB"));
            }
            return std::nullopt;
        }
        if (auto peer = _peer.lock()) {
            const auto token = peer->lastToken();
            if (token != _token) {
                _token = token;
                _module->resetResponderLink();
            }
        }
        return _module->respond(requestFrame);
    }

private:
    std::shared_ptr<MockDevice> _module;
    std::shared_ptr<bool> _unplugArmed;
    std::weak_ptr<host::VirtualVeskModule> _peer;
    std::weak_ptr<host::FakeMidiSystem> _fake;
    std::optional<host::SessionToken> _token;
};

struct UsbPath {
    explicit UsbPath(MockDeviceOptions options = MockDeviceOptions{true})
        : module(std::make_shared<MockDevice>(clock, options)),
          responder(std::make_shared<UsbModuleResponder>(module, unplugArmed)),
          peer(std::make_shared<host::VirtualVeskModule>(responder))
    {
        responder->watch(peer, fake);
    }

    ~UsbPath() { settle(); }

    UsbPath(const UsbPath&) = delete;
    UsbPath& operator=(const UsbPath&) = delete;

    // Plugs the module in; answers its interface's path.
    QString attach()
    {
        const auto attached = fake->attachModule(peer);
        peer->respondOnMainThread(fake, attached.source);
        return QString::number(attached.source) + '/' + QString::number(attached.destination);
    }

    std::shared_ptr<UsbMidiControlTransport> transport(const QString& id)
    {
        return std::make_shared<UsbMidiControlTransport>(id, clock, nullptr, backend);
    }

    std::shared_ptr<DeviceSession> session(const QString& id)
    {
        return DeviceSession::create(transport(id), clock);
    }

    // Lets every call queued on the plug-in finish and its reply land.
    void settle()
    {
        try {
            runTask(backend->devices(), *clock);
        } catch (...) {
            // Only the waiting matters here.
        }
        drainEvents();
    }

    // A pulled cable the next time the module is asked for anything.
    void unplugOnNextRequest() { *unplugArmed = true; }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<host::FakeMidiSystem> fake = std::make_shared<host::FakeMidiSystem>();
    std::shared_ptr<bool> unplugArmed = std::make_shared<bool>(false);
    std::shared_ptr<MockDevice> module;
    std::shared_ptr<UsbModuleResponder> responder;
    std::shared_ptr<host::VirtualVeskModule> peer;
    std::shared_ptr<host::QvVeskUsbPlugin> plugin =
        host::QvVeskUsbPlugin::create(InProcessMessenger::platformSide(messenger), fake, fake);
    std::shared_ptr<const UsbMidiControlBackend> backend =
        std::make_shared<UsbMidiControlBackend>(InProcessMessenger::applicationSide(messenger));
};

} // namespace vesk::test
