#pragma once
// The legends printed on the module's panel: each control's name under it, drawn at build time
// in the brand font into the texture of the panel face. The places follow from the panel table,
// so a legend always sits under its control.

#include "screens/connection/panel_control.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::assets {

// The panel face's texture: the whole face, u from the face's left edge as seen from the front
// (model +z) to its right, v from the top down.
inline constexpr int legendWidth = 256;
inline constexpr int legendHeight = 1280;

// The legend of a control, or none (the status light explains itself).
std::optional<std::string> legendText(PanelControl control);

// The area under a control that its legend is centred in, in model coordinates.
struct LegendBox {
    double top = 0;
    double bottom = 0;
    double left = 0; // model z of the edge on the viewer's left (the larger z)
    double right = 0;
};
LegendBox legendBox(PanelControl control);

// The texture position (0 to 1) of a point of the panel face given by its model y and z.
struct PanelUv {
    double u = 0;
    double v = 0;
};
PanelUv panelUv(double y, double z);

// A font read from a WOFF or TrueType file; empty when the file cannot be read.
class LegendFont {
public:
    explicit LegendFont(const std::string& path);
    ~LegendFont();
    LegendFont(const LegendFont&) = delete;
    LegendFont& operator=(const LegendFont&) = delete;

    bool valid() const { return _info != nullptr; }
    // Coverage (0 to 255) of `text` set `capHeight` pixels tall into a `width` x `height`
    // image, centred on (`centreX`, `centreY`).
    void draw(std::vector<std::uint8_t>& image, int width, int height, const std::string& text,
              double centreX, double centreY, double capHeight) const;

private:
    std::vector<unsigned char> _sfnt;
    void* _info = nullptr; // stbtt_fontinfo
};

// The legends' ink coverage over the panel face, legendWidth x legendHeight, row by row from
// the top.
std::vector<std::uint8_t> legendCoverage(const LegendFont& font);

} // namespace vesk::assets
