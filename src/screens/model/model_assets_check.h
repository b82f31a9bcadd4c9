#pragma once
// Whether the 3D module view's asset files are there and the studio light is a Radiance HDR
// image, checked before the QML loader is given them.

#include <QString>

namespace vesk {

inline constexpr const char* modelFileName = "qv-vesk-preview.glb";
inline constexpr const char* studioFileName = "preview-studio.hdr";

// Empty when the file starts like a Radiance HDR image with a size, else why not.
QString studioHeaderError(const QString& path);

// Empty when the folder holds the model and a studio light with a Radiance header, else why not.
// Reads files: call it off the UI thread.
QString modelAssetsError(const QString& directory);

} // namespace vesk
