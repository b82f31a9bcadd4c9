#include "host/bundled_firmware_host.h"

#include "host/firmware_scan.h"
#include "host/host_error.h"
#include "platform/channels/usb_firmware_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vesk::host {

std::shared_ptr<BundledFirmwareHost>
BundledFirmwareHost::create(std::shared_ptr<ChannelMessenger> messenger,
                            std::optional<QString> resourcesFolder)
{
    std::shared_ptr<BundledFirmwareHost> host(
        new BundledFirmwareHost(std::move(messenger), std::move(resourcesFolder)));
    std::weak_ptr<BundledFirmwareHost> weak = host;
    host->_channel.setMethodCallHandler([weak](MethodCall call, MethodResult result) {
        auto self = weak.lock();
        if (!self) {
            result.notImplemented();
            return;
        }
        self->handleFirmwareCall(std::move(call), std::move(result));
    });
    return host;
}

BundledFirmwareHost::BundledFirmwareHost(std::shared_ptr<ChannelMessenger> messenger,
                                         std::optional<QString> resourcesFolder)
    : _resourcesFolder(std::move(resourcesFolder)), _queue(usb_firmware::channelName),
      _channel(usb_firmware::channelName, std::move(messenger))
{}

BundledFirmwareHost::~BundledFirmwareHost()
{
    _channel.setMethodCallHandler({});
}

void BundledFirmwareHost::handleFirmwareCall(MethodCall call, MethodResult result)
{
    if (call.method != usb_firmware::FindFirmware::method &&
        call.method != usb_firmware::NewerFirmwareVersion::method) {
        result.notImplemented();
        return;
    }
    // The queued work carries what it needs, so it runs to its end even if the host goes.
    _queue.dispatch([call = std::move(call), result, folder = _resourcesFolder] {
        resolveFirmware(call, result, folder);
    });
}

void BundledFirmwareHost::resolveFirmware(const MethodCall& call, const MethodResult& result,
                                          const std::optional<QString>& resourcesFolder)
{
    ChannelValue reply;
    std::optional<QString> failure;
    try {
        const QString* version = usb_firmware::decodeModuleVersion(call.arguments);
        if (!version) {
            throw makeFirmwareError(QStringLiteral("Invalid firmware version."));
        }
        if (!resourcesFolder) {
            throw makeFirmwareError(QStringLiteral("Application resources unavailable."));
        }
        reply = scanBundledFirmware(*resourcesFolder + QStringLiteral("/Firmware"), *version,
                                    call.method == usb_firmware::FindFirmware::method);
    } catch (const std::exception& error) {
        failure = failureMessage(error);
    }
    // The reply slot carries the answer to the main thread.
    if (failure) {
        result.error(usb_firmware::errorCode, *failure);
    } else {
        result.success(std::move(reply));
    }
}

std::optional<QString> bundledResourcesFolder()
{
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/" VESK_RESOURCES_RELATIVE));
    if (!QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    return path;
}

} // namespace vesk::host
