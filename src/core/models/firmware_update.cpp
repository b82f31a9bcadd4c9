#include "core/models/firmware_update.h"

#include "platform/vesk_error.h"

namespace vesk {

namespace {

void putLe32(char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

void checkFirmwareImage(const QByteArray& image)
{
    if (image.size() < firmwareImageMinBytes || image.size() > firmwareImageMaxBytes ||
        static_cast<uint8_t>(image.at(0)) != 0xE9) {
        throw FormatError(QStringLiteral("Select a signed QV Vesk application .bin."));
    }
}

FirmwareChunker::FirmwareChunker(QByteArray image) : _image(std::move(image))
{
    checkFirmwareImage(_image);
    _buffer.reserve(firmwareChunkHeaderBytes + firmwareChunkBytes);
}

const QByteArray& FirmwareChunker::nextChunk()
{
    const qsizetype chunk = std::min(firmwareChunkBytes, _image.size() - _offset);
    _buffer.resize(firmwareChunkHeaderBytes + chunk);
    char* out = _buffer.data();
    putLe32(out, static_cast<uint32_t>(_image.size()));
    putLe32(out + 4, static_cast<uint32_t>(_offset));
    std::copy_n(_image.constData() + _offset, chunk, out + firmwareChunkHeaderBytes);
    _offset += chunk;
    return _buffer;
}

std::optional<int> FirmwareChunker::progress()
{
    const int percent = static_cast<int>((static_cast<int64_t>(_offset) * 100) / _image.size());
    if (_lastPercent == percent) {
        return std::nullopt;
    }
    _lastPercent = percent;
    return percent;
}

PayloadMap wifiUpdateRequest(bool install, const std::optional<QString>& version)
{
    PayloadMap map{{0, PayloadValue::boolean(install)}};
    if (version) {
        map.insert(1, PayloadValue::text(*version));
    }
    return map;
}

PayloadMap otaRestartConfirmRequest()
{
    return PayloadMap{{0, PayloadValue::boolean(true)}};
}

} // namespace vesk
