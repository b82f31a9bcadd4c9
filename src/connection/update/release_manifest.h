#pragma once
// The release manifest "version.json": which release the maker has published. Everything in it
// is checked against this application's own constants; it supplies no address of its own.

#include "connection/update/support_site.h"

#include <QByteArrayView>
#include <QString>

namespace vesk {

inline constexpr int64_t kReleaseManifestMaxBytes = 8192;

// The release version the manifest announces. Throws FormatError("Invalid release manifest")
// when a rule is broken, FormatError("Invalid release version") for a bad version text and
// TypeError for a missing or mistyped entry.
QString validateReleaseManifest(QByteArrayView bytes, const SupportSite& site);

} // namespace vesk
