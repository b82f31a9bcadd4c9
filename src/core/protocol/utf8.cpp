/*
 * Checks the bytes in one forward pass over lead and continuation bytes, and converts them only if
 * all of them pass.
 */
#include "core/protocol/utf8.h"

namespace vesk {

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        qsizetype extra;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b == 0xE0) {
            extra = 2;
            lo = 0xA0; // no overlong three-byte forms
        } else if (b == 0xED) {
            extra = 2;
            hi = 0x9F; // no surrogates
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            extra = 2;
        } else if (b == 0xF0) {
            extra = 3;
            lo = 0x90; // no overlong four-byte forms
        } else if (b >= 0xF1 && b <= 0xF3) {
            extra = 3;
        } else if (b == 0xF4) {
            extra = 3;
            hi = 0x8F; // nothing above U+10FFFF
        } else {
            return false; // continuation byte, 0xC0/0xC1 or 0xF5..0xFF
        }
        // Counts the bytes left after the lead, so the reads below stay in bounds. E2 82 at the
        // end needs 2 and has 1, so it fails.
        if (extra > n - i - 1) {
            return false;
        }
        // Only the second byte's range depends on the lead: E0 80 80 fails because 0x80 is below
        // 0xA0.
        if (p[i + 1] < lo || p[i + 1] > hi) {
            return false;
        }
        for (qsizetype k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    // Empty input passes the check and gives an empty string, not nullopt.
    if (!isValidUtf8(bytes)) {
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

} // namespace vesk
