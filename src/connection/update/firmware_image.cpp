/*
 * Accepts a firmware image only if its size, two magic numbers, version and project name all
 * match, reading them at fixed offsets.
 */
#include "connection/update/firmware_image.h"

#include "connection/update/release_version.h"

#include <QString>

#include <cstring>

namespace vesk {

namespace {

// A NUL-terminated text field that must read exactly `expected`.
bool fieldReads(QByteArrayView image, qsizetype offset, QByteArrayView expected)
{
    // Does no bounds check of its own, so the caller must have checked the size; the terminator
    // test rejects a longer text that merely begins with the expected one.
    return image.sliced(offset, expected.size()) == expected &&
           image[offset + expected.size()] == '\0';
}

} // namespace

bool isFirmwareImageAcceptable(QByteArrayView image)
{
    // Must come first: the highest offset read below is 109, within the 288-byte minimum.
    if (!isFirmwareFileSizeAcceptable(image.size())) {
        return false;
    }
    if (static_cast<unsigned char>(image[0]) != 0xE9) {
        return false;
    }
    const auto byte = [&image](qsizetype i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(image[i]));
    };
    const uint32_t descriptionMagic = byte(32) | byte(33) << 8 | byte(34) << 16 | byte(35) << 24;
    if (descriptionMagic != 0xABCD5432u) {
        return false;
    }
    const QByteArray version = QString::fromUtf16(kAppRelease).toLatin1();
    return fieldReads(image, 48, version) &&
           fieldReads(image, 80, QByteArrayView(kFirmwareProject, std::strlen(kFirmwareProject)));
}

bool isFirmwareFileSizeAcceptable(int64_t size)
{
    return size >= kFirmwareImageMinBytes && size <= kFirmwareImageMaxBytes;
}

} // namespace vesk
