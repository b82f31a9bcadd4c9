#pragma once
// Choosing which MIDI port of the USB device on the module's host port is used (command 29).

#include "core/protocol/payload_map.h"

#include <cstdint>

namespace vesk {

// Range error "Invalid value" unless `port` is 0..portCount - 1 and the ids are 16-bit values;
// key 1 is the device key, vendor id shifted left 16 OR product id.
PayloadMap usbHostPortRequest(int64_t port, int64_t portCount, int64_t vid, int64_t pid);

} // namespace vesk
