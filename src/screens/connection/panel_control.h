#pragma once
// The tappable controls of the module's front panel, in their fixed order; the connection page
// names them to the 3D module view (highlights, tutorial pairs).

#include <optional>

namespace vesk {

enum class PanelControl {
    usb,
    func,
    midiIn,
    midiOut,
    syncIn,
    syncOut,
    wifi,
    port1,
    port2,
    port3,
    port4,
    port5,
    port6,
    port7,
    port8,
};

inline constexpr int panelControlCount = 15;

// The control at `index` of the order above, or none outside it.
inline std::optional<PanelControl> panelControlAt(int index)
{
    if (index < 0 || index >= panelControlCount) {
        return std::nullopt;
    }
    return static_cast<PanelControl>(index);
}

// The control of CV output `output` (0-based), or none outside 0 ... 7.
inline std::optional<PanelControl> cvPortControl(int output)
{
    if (output < 0 || output > 7) {
        return std::nullopt;
    }
    return static_cast<PanelControl>(static_cast<int>(PanelControl::port1) + output);
}

} // namespace vesk
