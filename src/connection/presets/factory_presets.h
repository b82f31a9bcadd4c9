#pragma once
// The five presets built into the application. They share one configuration and differ in
// name, clock source and CV assignments; the BLE buffer is the connected module's own, so
// applying one leaves that setting as it is.

#include "core/models/device_preset.h"

#include <vector>

namespace vesk {

std::vector<DevicePreset> factoryPresets(int64_t bleBufferMs);

} // namespace vesk
