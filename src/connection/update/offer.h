#pragma once
// What the application offers for a module: an obligatory application update, an application
// update, the built-in firmware, or nothing; and the rule that decides it.

#include <QString>

#include <optional>

namespace vesk {

enum class Offer { required, control, firmware, none };

// "Offer.required", "Offer.control", ...
QString offerText(Offer offer);

// `latest`: the latest published release or none; `firmware`: the module's firmware version, or
// none to judge the release alone. A module newer than this build gives `required`, a newer
// release `control`, an older module `firmware`. Throws FormatError("Invalid release version")
// when either text is not a release version.
Offer offerFor(const std::optional<QString>& latest, const std::optional<QString>& firmware);

} // namespace vesk
