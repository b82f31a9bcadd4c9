/*
 * Prints the controls' names into a one-channel coverage image that spans the whole panel face.
 * LegendFont loads a font, unwrapping WOFF into a plain TrueType layout first, and draws one
 * centred line at a time. legendCoverage() goes through the controls, takes each text and box,
 * turns the box's middle into pixels with panelUv() and has the font draw there. Positions stay in
 * model units until that last step.
 */
#include "panel_legends.h"

#include <stb_truetype.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace vesk::assets {

namespace {

// Legends in model units: their capitals this tall, this far under the control.
constexpr double capHeight = 0.023;
constexpr double gap = 0.004;
// Capitals of 0.023 centred in this height leave 0.0045 free above and below.
constexpr double boxHeight = 0.032;
// The width places the legend but does not limit it: a longer text is neither shrunk nor cut to
// the box.
constexpr double boxWidth = 0.15;
// A little extra space between letters keeps small capitals apart.
constexpr double tracking = 0.035;

// Reads up to four bytes, the first as the highest: 0x01 0x02 gives 258. The caller checks that
// the bytes exist.
std::uint32_t bigEndian(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// A WOFF file's font as the TrueType file it wraps: the same tables, each inflated; empty when
// the file is malformed.
std::vector<unsigned char> sfntFromWoff(const std::vector<unsigned char>& woff)
{
    constexpr std::size_t headerSize = 44;
    constexpr std::size_t entrySize = 20;
    // Too short for a header, or without the WOFF signature.
    if (woff.size() < headerSize || bigEndian(woff.data(), 4) != 0x774F4646u) {
        return {};
    }
    const std::uint32_t flavor = bigEndian(woff.data() + 4, 4);
    const std::uint32_t tables = bigEndian(woff.data() + 12, 2);
    // The whole table directory must fit before any entry is read.
    if (woff.size() < headerSize + tables * entrySize) {
        return {};
    }
    // TrueType's header holds values for a binary search over the tables, based on the largest
    // power of two that fits. Ten tables give 8 and a selector of 3, so the fields are 128, 3 and
    // 160 - 128 = 32.
    std::uint32_t searchRange = 1;
    std::uint32_t entrySelector = 0;
    while (searchRange * 2 <= tables) {
        searchRange *= 2;
        ++entrySelector;
    }
    std::vector<unsigned char> out;
    putBigEndian(out, flavor, 4);
    putBigEndian(out, tables, 2);
    putBigEndian(out, searchRange * 16, 2);
    putBigEndian(out, entrySelector, 2);
    putBigEndian(out, tables * 16 - searchRange * 16, 2);
    // At this point `out` holds the 12 header bytes, so the data starts behind the directory: at
    // 12 + 160 = 172 for ten tables.
    std::size_t dataOffset = out.size() + tables * 16;
    std::vector<unsigned char> data;
    for (std::uint32_t t = 0; t < tables; ++t) {
        const unsigned char* entry = woff.data() + headerSize + t * entrySize;
        const std::uint32_t offset = bigEndian(entry + 4, 4);
        const std::uint32_t compressed = bigEndian(entry + 8, 4);
        const std::uint32_t original = bigEndian(entry + 12, 4);
        // The offset is tested first, so the subtraction cannot wrap round. The cap of 16 MiB per
        // table keeps a damaged length from asking for a huge allocation.
        if (offset > woff.size() || compressed > woff.size() - offset || original > (1u << 24)) {
            return {};
        }
        std::vector<unsigned char> table(original);
        // WOFF stores a table as it is when compression gains nothing, which shows as equal
        // lengths. A stored length above the original is malformed.
        if (compressed < original) {
            uLongf length = original;
            if (uncompress(table.data(), &length, woff.data() + offset, compressed) != Z_OK ||
                length != original) {
                return {};
            }
        } else if (compressed == original) {
            std::copy_n(woff.data() + offset, original, table.begin());
        } else {
            return {};
        }
        out.insert(out.end(), entry, entry + 4);       // tag
        out.insert(out.end(), entry + 16, entry + 20); // checksum
        // Offsets count from the start of the new file. Directory and data are built side by side
        // and joined at the end.
        putBigEndian(out, static_cast<std::uint32_t>(dataOffset + data.size()), 4);
        putBigEndian(out, original, 4);
        data.insert(data.end(), table.begin(), table.end());
        // Tables start on a multiple of four: one of 10 bytes takes 12, while its directory entry
        // still says 10.
        data.resize((data.size() + 3) / 4 * 4, 0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

stbtt_fontinfo* info(void* p)
{
    return static_cast<stbtt_fontinfo*>(p);
}

} // namespace

std::optional<std::string> legendText(PanelControl control)
{
    switch (control) {
    case PanelControl::usb:
        return "USB";
    case PanelControl::func:
        return "FUNC";
    case PanelControl::midiIn:
        return "MIDI IN";
    case PanelControl::midiOut:
        return "MIDI OUT";
    case PanelControl::syncIn:
        return "SYNC IN";
    case PanelControl::syncOut:
        return "SYNC OUT";
    case PanelControl::wifi:
        return std::nullopt;
    // The remaining controls are numbered from port1 as CV 1, so the ports must follow one another
    // in the enum.
    default:
        return "CV " + std::to_string(static_cast<int>(control) -
                                      static_cast<int>(PanelControl::port1) + 1);
    }
}

LegendBox legendBox(PanelControl control)
{
    const PanelControlGeometry& g = panelGeometry(control);
    const double top = g.panelY - g.panelHeight / 2 - gap;
    // Left is the larger z. A box that would pass the panel's left edge is moved inwards whole:
    // with the edge at 0.5, a control at 0.45 gets a box from 0.5 to 0.35 instead of from 0.525.
    const double left = std::min(g.panelZ + boxWidth / 2, bodyHalfDepth);
    return {top, top - boxHeight, left, left - boxWidth};
}

// u grows from the left edge, at the largest z, and v from the top down like image rows. The
// centre of the face gives (0.5, 0.5).
PanelUv panelUv(double y, double z)
{
    return {(bodyHalfDepth - z) / (2 * bodyHalfDepth), (bodyHalfHeight - y) / (2 * bodyHalfHeight)};
}

LegendFont::LegendFont(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file),
                                           std::istreambuf_iterator<char>()};
    // A file that cannot be opened gives no bytes and ends up as an invalid font, as does a
    // malformed WOFF. Anything without the WOFF signature is tried as TrueType.
    _sfnt = bytes.size() >= 4 && bigEndian(bytes.data(), 4) == 0x774F4646u ? sfntFromWoff(bytes)
                                                                           : bytes;
    // stb_truetype keeps a pointer into the font's bytes instead of copying them, so _sfnt must
    // stay unchanged as long as _info is in use.
    auto* font = new stbtt_fontinfo;
    if (_sfnt.empty() ||
        !stbtt_InitFont(font, _sfnt.data(), stbtt_GetFontOffsetForIndex(_sfnt.data(), 0))) {
        delete font;
        return;
    }
    _info = font;
}

LegendFont::~LegendFont()
{
    delete info(_info);
}

void LegendFont::draw(std::vector<std::uint8_t>& image, int width, int height,
                      const std::string& text, double centreX, double centreY,
                      double capPixels) const
{
    if (!_info) {
        return;
    }
    stbtt_fontinfo* font = info(_info);
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    stbtt_GetCodepointBox(font, 'H', &x0, &y0, &x1, &y1);
    // The capital H sets the size: if it is 1400 font units tall and 14 pixels are wanted, the
    // scale is 0.01. The lower bound of 1 avoids a division by zero for a font without a usable H.
    const float scale = static_cast<float>(capPixels / std::max(1, y1));
    int unitsPerEm = 0;
    {
        int ascent = 0;
        int descent = 0;
        int lineGap = 0;
        stbtt_GetFontVMetrics(font, &ascent, &descent, &lineGap);
        // The descent is negative, so this is the full height from lowest to highest: 1900 and
        // -500 give 2400. The letter spacing is a share of it.
        unitsPerEm = ascent - descent;
    }
    // Lay the line out, then place it centred.
    std::vector<double> pens;
    double pen = 0;
    // Each char is taken as one code point, so the text must be plain ASCII.
    for (std::size_t i = 0; i < text.size(); ++i) {
        pens.push_back(pen);
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(font, text[i], &advance, &bearing);
        pen += advance * scale + tracking * unitsPerEm * scale;
        if (i + 1 < text.size()) {
            pen += stbtt_GetCodepointKernAdvance(font, text[i], text[i + 1]) * scale;
        }
    }
    // The spacing after the last letter is taken off again, or the line would sit slightly left of
    // its centre.
    const double lineWidth = pen - tracking * unitsPerEm * scale;
    const double left = centreX - lineWidth / 2;
    // Rows count downwards, so half a capital's height below the centre is the baseline.
    const double baseline = centreY + capPixels / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const double x = left + pens[i];
        // The fraction goes to the rasteriser and the whole part to the pixel position below: x =
        // 10.3 draws a glyph shifted by 0.3 from column 10. Rounding instead would make the
        // spacing of small letters uneven.
        const float shiftX = static_cast<float>(x - std::floor(x));
        const float shiftY = static_cast<float>(baseline - std::floor(baseline));
        int bx0 = 0;
        int by0 = 0;
        int bx1 = 0;
        int by1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(font, text[i], scale, scale, shiftX, shiftY, &bx0, &by0,
                                            &bx1, &by1);
        const int w = bx1 - bx0;
        const int h = by1 - by0;
        // A space has no pixels; its advance is already in the pens.
        if (w <= 0 || h <= 0) {
            continue;
        }
        std::vector<unsigned char> glyph(static_cast<std::size_t>(w * h));
        stbtt_MakeCodepointBitmapSubpixel(font, glyph.data(), w, h, w, scale, scale, shiftX, shiftY,
                                          text[i]);
        const int ox = static_cast<int>(std::floor(x)) + bx0;
        const int oy = static_cast<int>(std::floor(baseline)) + by0;
        for (int gy = 0; gy < h; ++gy) {
            for (int gx = 0; gx < w; ++gx) {
                const int px = ox + gx;
                const int py = oy + gy;
                // Parts of a glyph beyond the image are dropped, so a legend near the edge cannot
                // write outside it.
                if (px < 0 || py < 0 || px >= width || py >= height) {
                    continue;
                }
                std::uint8_t& to = image[static_cast<std::size_t>(py * width + px)];
                // Taking the larger value lets the boxes of neighbouring glyphs overlap: neither
                // erases the other, and the sum cannot overflow a byte.
                to = std::max(to, glyph[static_cast<std::size_t>(gy * w + gx)]);
            }
        }
    }
}

std::vector<std::uint8_t> legendCoverage(const LegendFont& font)
{
    std::vector<std::uint8_t> image(static_cast<std::size_t>(legendWidth * legendHeight), 0);
    // The letter size follows the height alone, so letters keep their shape on the panel only
    // while the image has the proportions of the face.
    const double pixelsPerUnit = legendHeight / (2 * bodyHalfHeight);
    for (int i = 0; i < panelControlCount; ++i) {
        const auto control = static_cast<PanelControl>(i);
        const std::optional<std::string> text = legendText(control);
        if (!text) {
            continue;
        }
        const LegendBox box = legendBox(control);
        const PanelUv centre = panelUv((box.top + box.bottom) / 2, (box.left + box.right) / 2);
        font.draw(image, legendWidth, legendHeight, *text, centre.u * legendWidth,
                  centre.v * legendHeight, capHeight * pixelsPerUnit);
    }
    return image;
}

} // namespace vesk::assets
