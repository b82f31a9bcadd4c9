// Any byte string given as a firmware image: the application's check and the host's header
// check never read outside it, and an image the application accepts is one the host reads as
// this release's version.
#include "connection/update/firmware_image.h"
#include "connection/update/release_version.h"
#include "host/firmware_scan.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView image(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool acceptable = vesk::isFirmwareImageAcceptable(image);
    const auto version = vesk::host::acceptedImageVersion(
        image.first(std::min<qsizetype>(image.size(), vesk::host::firmwareHeaderReadSize)));
    static const auto release = vesk::parseImageVersion(QString::fromUtf16(vesk::kAppRelease));
    if (acceptable && (!version || version != release)) {
        std::abort();
    }
    if (version && vesk::parseImageVersion(vesk::host::versionText(*version)) != version) {
        std::abort();
    }
    return 0;
}
