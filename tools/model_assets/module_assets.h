#pragma once
// Builds the module's preview assets from the panel table: the binary glTF model lit by the studio,
// the studio environment (Radiance HDR) and the status light mask. Every byte follows from the
// table and the constants here, so two runs write the same files.

#include "panel_legends.h"
#include "studio_light.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace vesk::assets {

inline constexpr const char* moduleModelFile = "qv-vesk-preview.glb";
inline constexpr const char* studioEnvironmentFile = "preview-studio.hdr";
inline constexpr const char* wifiMaskFile = "tutorial-wifi-mask.png";

inline constexpr int maskSize = 128;

// The model as glTF: a "body" node and one node per panel control, named after it, with its
// origin at the control's centre. Coordinates are written with z negated (see module_assets.cpp).
// With a font, the panel face carries the legends (panel_legends.h) as its texture.
tinygltf::Model buildModuleModel(const LegendFont* font = nullptr);

// RGBA, white with the glow in the alpha channel.
std::vector<std::uint8_t> wifiMask();

// Writes the three files into `directory`, the legends in the font at `fontPath` (WOFF or
// TrueType; none when empty); false with `error` set when a file cannot be written or the font
// cannot be read.
bool writeModuleAssets(const std::string& directory, const std::string& fontPath,
                       std::string* error);

} // namespace vesk::assets
