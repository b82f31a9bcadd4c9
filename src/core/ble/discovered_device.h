#pragma once
// A module found by BLE discovery or by the USB device listing: only what connecting needs.

#include <QString>

namespace vesk {

struct DiscoveredDevice {
    // BLE: the central's device identifier. USB: the endpoint path.
    QString id;

    bool operator==(const DiscoveredDevice&) const = default;
};

} // namespace vesk
