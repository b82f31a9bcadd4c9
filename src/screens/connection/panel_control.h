#pragma once
// The tappable controls of the module's front panel, in their fixed order; the connection page
// names them to the 3D module view (highlights, tutorial pairs). The geometry table below is the
// only place that holds a position: the model generator and the view both read it.

#include <array>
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

// A point in model space: y up, the front panel faces -x, +z runs to the panel's left as seen
// from the front (the viewer's right is -z).
struct ModelPoint {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const ModelPoint&) const = default;
};

// A control's centre on the panel plane and its size (`panelWidth` along z, `panelHeight`
// along y).
struct PanelControlGeometry {
    double panelY = 0;
    double panelZ = 0;
    double panelWidth = 0;
    double panelHeight = 0;
};

inline constexpr std::array<PanelControlGeometry, panelControlCount> panelControlGeometries{{
    {0.328, 0.086, 0.07, 0.16},     // usb
    {0.11, 0.058, 0.106, 0.106},    // func
    {-0.106, 0.066, 0.134, 0.134},  // midiIn
    {-0.322, 0.066, 0.134, 0.134},  // midiOut
    {-0.538, 0.066, 0.134, 0.134},  // syncIn
    {-0.753, 0.066, 0.134, 0.134},  // syncOut
    {0.763, 0.055, 0.16, 0.12},     // wifi
    {0.756, -0.095, 0.134, 0.134},  // port1
    {0.54, -0.095, 0.134, 0.134},   // port2
    {0.325, -0.095, 0.134, 0.134},  // port3
    {0.109, -0.095, 0.134, 0.134},  // port4
    {-0.106, -0.095, 0.134, 0.134}, // port5
    {-0.322, -0.095, 0.134, 0.134}, // port6
    {-0.538, -0.095, 0.134, 0.134}, // port7
    {-0.753, -0.095, 0.134, 0.134}, // port8
}};

inline constexpr std::array<const char*, panelControlCount> panelControlNames{
    "usb",   "func",  "midiIn", "midiOut", "syncIn", "syncOut", "wifi", "port1",
    "port2", "port3", "port4",  "port5",   "port6",  "port7",   "port8"};

// The plane of the control fronts (nuts, button, USB bezel); the panel face lies a little behind.
inline constexpr double panelFrontX = -0.28;
inline constexpr double panelFaceX = -0.265;

// The module body: x from panelFrontX to bodyBackX, y within +-bodyHalfHeight, z within
// +-bodyHalfDepth.
inline constexpr double bodyBackX = 0.28;
inline constexpr double bodyHalfHeight = 0.86;
inline constexpr double bodyHalfDepth = 0.17;

// Three corners of the status light window: A top-left, B top-right, C bottom-left (seen from
// the front); the fourth is B + C - A.
inline constexpr ModelPoint lightWindowA{-0.2654286, 0.8115252, 0.1155055};
inline constexpr ModelPoint lightWindowB{-0.2611221, 0.8115251, -0.0188021};
inline constexpr ModelPoint lightWindowC{-0.2654285, 0.6907793, 0.1155055};

constexpr const PanelControlGeometry& panelGeometry(PanelControl control)
{
    return panelControlGeometries[static_cast<std::size_t>(control)];
}

constexpr const char* panelControlName(PanelControl control)
{
    return panelControlNames[static_cast<std::size_t>(control)];
}

constexpr ModelPoint panelCentre(PanelControl control)
{
    return {panelFrontX, panelGeometry(control).panelY, panelGeometry(control).panelZ};
}

} // namespace vesk
