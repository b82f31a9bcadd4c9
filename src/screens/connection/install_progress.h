#pragma once
// The one line and the bar of the "Installing firmware" dialog, from the view model's write
// progress and the module's update status.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"

#include <QString>

#include <optional>

namespace vesk {

struct InstallProgress {
    QString text;
    // 0..1; none draws an indeterminate bar.
    std::optional<double> value;

    bool operator==(const InstallProgress&) const = default;
};

InstallProgress installProgress(std::optional<int> transferPercent,
                                const std::optional<OtaStatus>& status);

} // namespace vesk
