#pragma once
// Strict UTF-8 decoding: QString::fromUtf8 replaces bad sequences silently, outside input must not.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vesk {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool isValidUtf8(QByteArrayView bytes);

// The decoded text, or none when the bytes are not well-formed UTF-8.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

} // namespace vesk
