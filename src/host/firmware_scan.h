#pragma once
// The rules for the firmware images that ship with the program: version texts, the application
// image header, and the scan of the Firmware folder for the newest image above the module's.

#include "core/models/version_parts.h"
#include "host/host_error.h"
#include "platform/channels/channel_value.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace vesk::host {

inline constexpr const char* firmwareErrorDomain = "QV Vesk MIDI";
inline constexpr const char* firmwareProjectName = "qv_vesk_hubcarrier_v1_1_dac2x";
inline constexpr int64_t minFirmwareImageSize = 288; // where the application description ends
inline constexpr int64_t maxFirmwareImageSize = 4 * 1024 * 1024;
inline constexpr int firmwareHeaderReadSize = 112;

HostError makeFirmwareError(const QString& text);

// Read with parseImageVersion.
using FirmwareVersion = VersionParts;
QString versionText(const FirmwareVersion& version);
bool isNewerVersion(const FirmwareVersion& candidate, const FirmwareVersion& best);

// The version of an acceptable image header (its first 112 bytes), or none.
std::optional<FirmwareVersion> acceptedImageVersion(QByteArrayView header);

// The newest acceptable image in `folder` newer than the module's firmware: its bytes (wantBytes)
// or its version text; null when acceptable images exist but none is newer. Throws HostError.
// Entries are taken in name order; hidden entries and symbolic links are never read.
ChannelValue scanBundledFirmware(const QString& folder, const QString& moduleVersion,
                                 bool wantBytes);

} // namespace vesk::host
