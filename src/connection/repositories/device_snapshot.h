#pragma once
// One consistent picture of the connected module: who it is, what it can do, how it is
// configured, and what its USB and Link sides report. A value; every change makes a new one.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"

#include <optional>

namespace vesk {

struct DeviceSnapshot {
    DeviceInfo info;
    DeviceCapabilities capabilities;
    ConfigSnapshot config;
    // Absent when the module does not answer the USB status request.
    std::optional<UsbStatus> usbStatus;
    // Absent below configuration schema 7 and when the module does not answer.
    std::optional<LinkStatus> linkStatus;

    DeviceSnapshot withConfig(ConfigSnapshot newConfig) const
    {
        DeviceSnapshot copy = *this;
        copy.config = std::move(newConfig);
        return copy;
    }
    DeviceSnapshot withStatus(std::optional<UsbStatus> usb, std::optional<LinkStatus> link) const
    {
        DeviceSnapshot copy = *this;
        copy.usbStatus = std::move(usb);
        copy.linkStatus = std::move(link);
        return copy;
    }
};

} // namespace vesk
