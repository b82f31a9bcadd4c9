/*
 * Chooses the offer by comparing the app's own release with the latest known release and the
 * module's firmware.
 */
#include "connection/update/offer.h"

#include "connection/update/release_version.h"

namespace vesk {

QString offerText(Offer offer)
{
    switch (offer) {
    case Offer::required:
        return QStringLiteral("Offer.required");
    case Offer::control:
        return QStringLiteral("Offer.control");
    case Offer::firmware:
        return QStringLiteral("Offer.firmware");
    case Offer::none:
        return QStringLiteral("Offer.none");
    }
    return {};
}

Offer offerFor(const std::optional<QString>& latest, const std::optional<QString>& firmware)
{
    const ReleaseVersion bundled = ReleaseVersion::app();
    // Unknown firmware counts as equal to the app's release, so it leads to neither required nor
    // firmware.
    const ReleaseVersion module = firmware ? ReleaseVersion::parse(*firmware) : bundled;
    if (bundled < module) {
        return Offer::required;
    }
    // The module's older firmware is offered only when no newer release is known; otherwise
    // control comes first.
    if (!latest || ReleaseVersion::parse(*latest) <= bundled) {
        return module < bundled ? Offer::firmware : Offer::none;
    }
    return Offer::control;
}

} // namespace vesk
