#pragma once
// Synthetic firmware images in the published ESP-IDF application image layout: image header,
// first segment header and application description, padded to the size asked for.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstring>

namespace vesk::host::test {

struct ImageShape {
    QByteArray version = "1.0.0";
    QByteArray project = "qv_vesk_hubcarrier_v1_1_dac2x";
    int size = 288;
    uint8_t magic = 0xE9;
    uint32_t descriptionMagic = 0xABCD5432;
    char fill = 0x5A; // marks the image, so tests can tell two of one version apart
};

inline QByteArray firmwareImage(const ImageShape& shape)
{
    QByteArray image(std::max(shape.size, 288), shape.fill);
    auto put32 = [&](int offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            image[offset + i] = char((value >> (8 * i)) & 0xFF);
        }
    };
    auto putText = [&](int offset, int size, const QByteArray& text) {
        std::memset(image.data() + offset, 0, size);
        std::memcpy(image.data() + offset, text.constData(),
                    std::min<qsizetype>(size, text.size()));
    };
    // Image header (24 bytes): magic, segment count, flash mode, size/frequency, entry point...
    image[0] = char(shape.magic);
    image[1] = 1;
    image[2] = 2;
    image[3] = 0x20;
    put32(4, 0x40080000);
    std::memset(image.data() + 8, 0, 16);
    // First segment header: load address and length.
    put32(24, 0x3F400020);
    put32(28, uint32_t(image.size() - 32));
    // Application description (256 bytes from offset 32).
    put32(32, shape.descriptionMagic);
    put32(36, 0);
    std::memset(image.data() + 40, 0, 8);
    putText(48, 32, shape.version);
    putText(80, 32, shape.project);
    putText(112, 16, "12:00:00");
    putText(128, 16, "Dec 31 2026");
    putText(144, 32, "v5.1");
    image.resize(shape.size); // sizes below 288 cut the description short
    return image;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

} // namespace vesk::host::test
