#pragma once
// The test a firmware image passes before any byte of it is sent to a module: the application
// image layout with this release's version and the module's project name.

#include <QByteArrayView>

#include <cstdint>

namespace vesk {

inline constexpr int64_t kFirmwareImageMinBytes = 288; // the application description ends here
inline constexpr int64_t kFirmwareImageMaxBytes = 4'194'304; // 4 MiB
inline constexpr char kFirmwareProject[] = "qv_vesk_hubcarrier_v1_1_dac2x";

// Size, image magic, description magic, version field "1.0.9" and project name all hold.
bool isFirmwareImageAcceptable(QByteArrayView image);

// Whether a file of this size may be read as an image at all; a larger one is refused before
// it is read.
bool isFirmwareFileSizeAcceptable(int64_t size);

} // namespace vesk
