/*
 * Puts the connection layer together in two steps: one function gathers the real clock, Bluetooth
 * central, messenger and other services into an environment, and another turns an environment into
 * a ConnectionViewModel by filling a table of callbacks. The callbacks capture shared pointers, so
 * the discovery, the USB backend and the simulated module outlive the function that made them and
 * are shared between calls. Firmware questions travel as method calls over the environment's
 * messenger, and their answers are decoded before use.
 */
#include "app/connection_environment.h"

#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/ble/ble_control_transport.h"
#include "core/ble/ble_discovery.h"
#include "core/usb/usb_midi_control_transport.h"
#include "platform/ble/ble_central.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/usb_firmware_channel.h"
#include "platform/services/platform_services.h"
#include "platform/vesk_error.h"

namespace vesk {

namespace {

// The pointer is taken by value so that the coroutine's own copy keeps the discovery alive while
// it is suspended. The other coroutines here take their arguments by value for the same reason.
QCoro::Task<void> startDiscovery(std::shared_ptr<BleDiscovery> discovery)
{
    // The pointer is null when the environment has no Bluetooth central. The exception is stored
    // in the task and reaches whoever awaits it.
    if (!discovery) {
        throw BleError(BleError::Kind::unavailable, QStringLiteral("Bluetooth is not available"));
    }
    co_await discovery->start();
}

QCoro::Task<void> stopDiscovery(std::shared_ptr<BleDiscovery> discovery)
{
    // Unlike starting, stopping without a discovery does nothing, so callers can stop without
    // knowing whether Bluetooth exists.
    if (discovery) {
        co_await discovery->stop();
    }
}

QCoro::Task<std::vector<DiscoveredDevice>>
listUsbDevices(std::shared_ptr<const UsbMidiControlBackend> backend)
{
    co_return co_await backend->devices();
}

} // namespace

ConnectionEnvironment ConnectionEnvironment::real(std::shared_ptr<VisibilitySource> visibility)
{
    ConnectionEnvironment environment;
    environment.clock = std::make_shared<RealClock>();
    environment.bleCentral = PlatformServices::bleCentral();
    environment.messenger = InProcessMessenger::applicationSide(InProcessMessenger::shared());
    environment.visibility = std::move(visibility);
    // Uses the clock set above, so the clock has to be assigned first.
    environment.httpClients = makeQtHttpClientFactory(environment.clock);
    environment.site = SupportSite::fromEnvironment(std::nullopt);
    return environment;
}

QCoro::Task<std::optional<QString>>
newerFirmwareVersion(std::shared_ptr<ChannelMessenger> messenger, QString version)
{
    using usb_firmware::NewerFirmwareVersion;
    // The channel lives in the coroutine's frame, so it is still there when the answer arrives.
    const MethodChannel channel(usb_firmware::channelName, std::move(messenger));
    const ChannelValue answer = co_await channel.invokeMethod(
        NewerFirmwareVersion::method, usb_firmware::encodeModuleVersion(version));
    Decoded<std::optional<QString>> decoded = NewerFirmwareVersion::decodeResult(answer);
    // An answer of the wrong shape becomes a TypeError. An empty optional is a well-formed answer
    // and is returned as it is.
    if (!decoded.ok()) {
        throw TypeError(decoded.problem());
    }
    co_return std::move(decoded).value();
}

QCoro::Task<std::optional<QByteArray>> findFirmware(std::shared_ptr<ChannelMessenger> messenger,
                                                    QString version)
{
    using usb_firmware::FindFirmware;
    const MethodChannel channel(usb_firmware::channelName, std::move(messenger));
    // Sends the same encoded version as the lookup above. Only the method name and the result type
    // differ, here bytes instead of text.
    const ChannelValue answer = co_await channel.invokeMethod(
        FindFirmware::method, usb_firmware::encodeModuleVersion(version));
    Decoded<std::optional<QByteArray>> decoded = FindFirmware::decodeResult(answer);
    if (!decoded.ok()) {
        throw TypeError(decoded.problem());
    }
    co_return std::move(decoded).value();
}

std::unique_ptr<ConnectionViewModel> createConnectionViewModel(ConnectionEnvironment environment)
{
    const std::shared_ptr<Clock> clock = environment.clock;

    // 1. Discovery, when there is a central to scan with.
    std::shared_ptr<BleDiscovery> discovery;
    // Without a central the pointer stays null, and the scan callbacks below each handle that
    // case.
    if (environment.bleCentral) {
        discovery = std::make_shared<BleDiscovery>(environment.bleCentral);
    }

    // 2. The simulated module, made at the first demo connection and kept for the run, so a
    // later demo connection finds what the earlier one left.
    auto mockSlot = std::make_shared<std::shared_ptr<MockDevice>>();

    // 3. Updates.
    auto updateService =
        std::make_shared<UpdateService>(environment.httpClients, clock, environment.site);

    // 4. The USB pair over the one backend.
    auto usbBackend = std::make_shared<const UsbMidiControlBackend>(environment.messenger);

    ConnectionDependencies deps;
    deps.clock = clock;
    deps.usbDevices = [usbBackend] { return listUsbDevices(usbBackend); };
    // Each call makes a new transport for the given id, while all of them share the one backend.
    deps.usbTransportFactory = [usbBackend, clock,
                                visibility = environment.visibility](const QString& id) {
        return std::shared_ptr<ControlTransport>(
            std::make_shared<UsbMidiControlTransport>(id, clock, visibility, usbBackend));
    };

    // 5. The firmware lookup on the program's firmware channel.
    deps.newerBundledFirmware = [messenger = environment.messenger](QString version) {
        return newerFirmwareVersion(messenger, std::move(version));
    };
    deps.findFirmware = [messenger = environment.messenger](QString version) {
        return vesk::findFirmware(messenger, std::move(version));
    };

    // 6. BLE scan operations and transports.
    deps.discoveryResults = [discovery](ConnectionDependencies::DeviceCallback onDevice,
                                        ConnectionDependencies::ErrorCallback onError) {
        // The caller still gets an object to own, but one that never reports a device or an error.
        if (!discovery) {
            return std::make_unique<QObject>();
        }
        std::unique_ptr<BleScanResultStream> stream = discovery->scanResults();
        // The stream is both sender and context, so destroying the returned object also ends the
        // callbacks.
        QObject::connect(stream.get(), &BleScanResultStream::device, stream.get(),
                         [onDevice](const DiscoveredDevice& device) { onDevice(device); });
        QObject::connect(
            stream.get(), &BleScanResultStream::error, stream.get(),
            [onError](const BleError& error) { onError(std::make_exception_ptr(error)); });
        // Converted to the base type so that both returns of the lambda have the same type.
        // QObject's virtual destructor makes deleting the stream through it correct.
        return std::unique_ptr<QObject>(std::move(stream));
    };
    deps.startBleScan = [discovery] { return startDiscovery(discovery); };
    deps.stopBleScan = [discovery] { return stopDiscovery(discovery); };
    deps.bleTransportFactory = [central = environment.bleCentral, clock](const QString& id) {
        return std::shared_ptr<ControlTransport>(
            std::make_shared<BleControlTransport>(id, central, clock));
    };

    // 7. The simulated transport factory.
    deps.mockTransportFactory = [mockSlot, clock] {
        // The lambda captures a pointer to the slot, not to the device, so every copy of the
        // callback sees the same slot. The first call fills it; later calls make a new transport
        // over the same device.
        if (!*mockSlot) {
            *mockSlot = std::make_shared<MockDevice>(clock);
        }
        return std::shared_ptr<ControlTransport>(std::make_shared<MockTransport>(*mockSlot, clock));
    };

    // The BLE MIDI and Wi-Fi setup flows of each connection run on its session.
    deps.bleMidiOperations = [](std::shared_ptr<DeviceSession> session) {
        return std::shared_ptr<BleMidiOperations>(
            std::make_shared<SessionBleMidiOperations>(std::move(session)));
    };
    deps.wifiOperations = [](std::shared_ptr<DeviceSession> session) {
        return std::shared_ptr<WifiOperations>(
            std::make_shared<SessionWifiOperations>(std::move(session)));
    };

    // 8.
    deps.updateService = std::move(updateService);
    // The table is moved away here, so every callback has to be set before this line.
    return std::make_unique<ConnectionViewModel>(std::move(deps));
}

} // namespace vesk
