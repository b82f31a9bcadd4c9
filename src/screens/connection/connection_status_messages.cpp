/*
 * Compares the module's present state with what the previous call stored and returns a message for
 * each change worth telling. BLE MIDI comes first, then the USB role, then the USB mount. Every
 * stored value is updated after its comparison, even when nothing is said, so a repeated state
 * stays quiet.
 */
#include "screens/connection/connection_status_messages.h"

namespace vesk {

std::vector<StatusMessage>
ConnectionStatusMessages::observe(const std::optional<UsbStatus>& usb, bool connected,
                                  const std::optional<BleMidiStatus>& bleMidi, bool bleMidiCentral)
{
    std::vector<StatusMessage> messages;

    if (bleMidi != _lastBleMidiStatus) {
        std::optional<QString> text;
        if (bleMidi == BleMidiStatus::discoverable && !bleMidiCentral) {
            text = QStringLiteral("BLE MIDI discoverable. Waiting to connect…");
        } else if (bleMidi == BleMidiStatus::connected) {
            // Idle is announced only after a connection, so the first idle status says nothing.
            text = QStringLiteral("BLE MIDI connected.");
        } else if (bleMidi == BleMidiStatus::idle &&
                   _lastBleMidiStatus == BleMidiStatus::connected) {
            text = QStringLiteral("BLE MIDI disconnected.");
        }
        _lastBleMidiStatus = bleMidi;
        if (text) {
            messages.push_back({*text, true});
        }
    }

    // Losing the module clears the role, so reconnecting with role 1 announces "Device" again.
    const std::optional<int64_t> role =
        connected && usb ? std::optional<int64_t>(usb->role) : std::nullopt;
    if (role != _lastUsbRole && (role == 1 || role == 2)) {
        messages.push_back({QStringLiteral("Module connected as USB ") +
                                (*role == 1 ? QStringLiteral("Device") : QStringLiteral("Host")) +
                                QStringLiteral("."),
                            false});
    }
    _lastUsbRole = role;

    const bool mounted = connected && usb && usb->mounted;
    // Requires a connected module, so losing the module itself is not reported as a USB
    // disconnect.
    if (connected && usb && _lastUsbMounted && !usb->mounted) {
        messages.push_back(
            {QStringLiteral("USB ") +
                 (usb->role == 2 ? QStringLiteral("Host") : QStringLiteral("Device")) +
                 QStringLiteral(" disconnected."),
             false});
    }
    _lastUsbMounted = mounted;
    return messages;
}

} // namespace vesk
