#pragma once
// The demonstrations the module view plays during the control tutorial, in their fixed order.

#include <optional>

namespace vesk {

enum class ModelTutorialDemo {
    discovery,
    usbControl,
    bleControl,
    usbHost,
    usbDevice,
    usbPort,
    funcStart,
    funcStop,
};

inline constexpr int modelTutorialDemoCount = 8;

// The demo at `index` of the order above, or none outside it.
inline std::optional<ModelTutorialDemo> modelTutorialDemoAt(int index)
{
    if (index < 0 || index >= modelTutorialDemoCount) {
        return std::nullopt;
    }
    return static_cast<ModelTutorialDemo>(index);
}

} // namespace vesk
