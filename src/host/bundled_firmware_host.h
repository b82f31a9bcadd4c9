#pragma once
// The native side of the firmware channel (platform/channels/usb_firmware_channel.h): tells the
// application whether a firmware image newer than the module's ships with the program, and hands
// over its bytes. All file work runs on the channel's own serial queue.

#include "host/serial_queue.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/method_channel.h"

#include <QString>

#include <memory>
#include <optional>

namespace vesk::host {

class BundledFirmwareHost : public std::enable_shared_from_this<BundledFirmwareHost> {
public:
    // `resourcesFolder` is the program's resources folder (holding "Firmware"), none when the
    // program has none.
    static std::shared_ptr<BundledFirmwareHost> create(std::shared_ptr<ChannelMessenger> messenger,
                                                       std::optional<QString> resourcesFolder);
    // Removes the channel's handler and lets queued work finish.
    ~BundledFirmwareHost();
    BundledFirmwareHost(const BundledFirmwareHost&) = delete;
    BundledFirmwareHost& operator=(const BundledFirmwareHost&) = delete;

private:
    BundledFirmwareHost(std::shared_ptr<ChannelMessenger> messenger,
                        std::optional<QString> resourcesFolder);

    void handleFirmwareCall(MethodCall call, MethodResult result);
    static void resolveFirmware(const MethodCall& call, const MethodResult& result,
                                const std::optional<QString>& resourcesFolder);

    std::optional<QString> _resourcesFolder;
    SerialQueue _queue;
    MethodChannel _channel;
};

// share/vesk-control beside the executable's bin/, when it exists. Fixed by the installation:
// the images found there are sent to the module, so no user setting may point elsewhere.
std::optional<QString> bundledResourcesFolder();

} // namespace vesk::host
