/*
 * Turns update phases into text and wire indexes into phases; the index conversion relies on the
 * enumerators running from 0 up to `current` without gaps.
 */
#include "connection/update/ota_phase.h"

namespace vesk {

QString otaPhaseText(OtaPhase phase)
{
    switch (phase) {
    case OtaPhase::idle:
        return QStringLiteral("OtaPhase.idle");
    case OtaPhase::checking:
        return QStringLiteral("OtaPhase.checking");
    case OtaPhase::ready:
        return QStringLiteral("OtaPhase.ready");
    case OtaPhase::writing:
        return QStringLiteral("OtaPhase.writing");
    case OtaPhase::rebooting:
        return QStringLiteral("OtaPhase.rebooting");
    case OtaPhase::failed:
        return QStringLiteral("OtaPhase.failed");
    case OtaPhase::current:
        return QStringLiteral("OtaPhase.current");
    }
    return {};
}

std::optional<OtaPhase> otaPhaseFromIndex(int64_t index)
{
    // The range is tested before the cast: 6 gives `current`, while 7 and -1 give none.
    if (index < 0 || index > static_cast<int64_t>(OtaPhase::current)) {
        return std::nullopt;
    }
    return static_cast<OtaPhase>(index);
}

} // namespace vesk
