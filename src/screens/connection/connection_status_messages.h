#pragma once
// Turns changes of the connected module's BLE MIDI and USB state into the page's short status
// messages; remembers what it saw last so a repeated poll says nothing new.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

struct StatusMessage {
    QString text;
    bool replaceCurrent = false;
    bool operator==(const StatusMessage&) const = default;
};

class ConnectionStatusMessages {
public:
    // One notification of the view model: the module's USB status (none without a snapshot or
    // without the record), its BLE MIDI status, and whether BLE MIDI runs as central.
    std::vector<StatusMessage> observe(const std::optional<UsbStatus>& usb, bool connected,
                                       const std::optional<BleMidiStatus>& bleMidi,
                                       bool bleMidiCentral);

private:
    std::optional<int64_t> _lastUsbRole;
    bool _lastUsbMounted = false;
    std::optional<BleMidiStatus> _lastBleMidiStatus;
};

} // namespace vesk
