#pragma once
// Firmware updates: the image sent over the control connection in raw chunks of command 27,
// with its checks and progress rule, and the requests of the update over Wi-Fi.

#include "core/protocol/payload_map.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

inline constexpr qsizetype firmwareImageMinBytes = 288;
inline constexpr qsizetype firmwareImageMaxBytes = 4'194'304;
inline constexpr qsizetype firmwareChunkBytes = 248;
inline constexpr qsizetype firmwareChunkHeaderBytes = 8;

// Format error "Select a signed QV Vesk application .bin." unless the image is 288..4194304
// bytes and starts with 0xE9.
void checkFirmwareImage(const QByteArray& image);

// Cuts a checked image into chunk payloads: total length and offset (32-bit little-endian),
// then up to 248 image bytes. One buffer of 256 bytes is reused for every chunk.
class FirmwareChunker {
public:
    // Checks the image first.
    explicit FirmwareChunker(QByteArray image);

    bool done() const { return _offset >= _image.size(); }
    qsizetype offset() const { return _offset; }
    // The next chunk's payload; valid until the next call. Precondition: not done.
    const QByteArray& nextChunk();
    // The percent to report after the chunk just taken, or none when it did not change. The
    // first chunk always reports.
    std::optional<int> progress();

private:
    QByteArray _image;
    QByteArray _buffer;
    qsizetype _offset = 0;
    std::optional<int> _lastPercent;
};

// Command 25: look for an update (false) or install it (true), optionally a given version.
PayloadMap wifiUpdateRequest(bool install, const std::optional<QString>& version);
// Command 26 with 0 = true.
PayloadMap otaRestartConfirmRequest();

} // namespace vesk
