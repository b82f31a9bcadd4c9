/*
 * Picks the dialog's text and bar value from two inputs, without keeping state. A transfer
 * percentage wins over the module's status, and with neither the update counts as being prepared.
 * Only a transfer, or writing with a known size, yields a bar value.
 */
#include "screens/connection/install_progress.h"

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

QString failedText(int64_t error)
{
    return QStringLiteral("Update failed (code %1).").arg(error);
}

} // namespace

InstallProgress installProgress(std::optional<int> transferPercent,
                                const std::optional<OtaStatus>& status)
{
    if (transferPercent) {
        // Text and bar share the clamped number: 130 gives "100%" and 1.0.
        const int percent = std::clamp(*transferPercent, 0, 100);
        return {QStringLiteral("Transferring over USB… %1%").arg(percent), percent / 100.0};
    }
    if (!status) {
        return {QStringLiteral("Preparing update…"), std::nullopt};
    }
    switch (status->phase) {
    case OtaPhase::writing: {
        // A module that has not announced the size yet (or reports nonsense) gets no share.
        if (status->size <= 0) {
            return {QStringLiteral("Writing firmware… 0%"), std::nullopt};
        }
        // Keeps the share within 0..1 even if more bytes than the size are reported.
        const int64_t bytes = std::clamp<int64_t>(status->bytes, 0, status->size);
        // The bar gets the exact share, the text whole percents rounded down: 199 of 200 bytes
        // gives 0.995 and "99%".
        const double share = static_cast<double>(bytes) / static_cast<double>(status->size);
        // Whole percents in integers: 29/100 as a double times 100 falls below 29.
        const int percent = status->size <= std::numeric_limits<int64_t>::max() / 100
                                ? static_cast<int>(bytes * 100 / status->size)
                                : static_cast<int>(share * 100.0);
        return {QStringLiteral("Writing firmware… %1%").arg(percent), share};
    }
    case OtaPhase::failed:
        return {failedText(status->error), std::nullopt};
    case OtaPhase::checking:
        return {QStringLiteral("Checking firmware…"), std::nullopt};
    case OtaPhase::rebooting:
        // A reboot that carries an error code is shown as a failed update.
        if (status->error != 0) {
            return {failedText(status->error), std::nullopt};
        }
        return {QStringLiteral("Restarting module…"), std::nullopt};
    default:
        return {QStringLiteral("Preparing update…"), std::nullopt};
    }
}

} // namespace vesk
