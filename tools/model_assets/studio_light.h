#pragma once
// The studio the module is lit by: its radiance in every direction (written as the
// equirectangular image) and that radiance filtered as a light probe filters it, for the
// lighting the generator bakes into the model.

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace vesk::assets {

inline constexpr int studioWidth = 512;
inline constexpr int studioHeight = 256;

// A direction in the scene's space: y up, the front panel facing -x.
struct Direction {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

Direction normalised(Direction d);
double dot(Direction a, Direction b);

// Linear radiance towards a direction (longitude 0 along +x and 90 degrees along +z).
Rgb studioRadiance(Direction d);

// Linear RGB, row by row from the top (straight up) to the bottom (straight down).
std::vector<float> studioEnvironment();

// The studio as a renderer's light probe holds it: six levels, 0 to 4 filtered with a GGX lobe
// of roughness 0, 0.25, 0.5, 0.75 and 1 (the reflection seen along the surface normal), the
// last the cosine-weighted mean (diffuse). The filtered levels are held as cube maps 64 texels
// wide at level 0, halving per level, and read bilinearly as a renderer reads them; the diffuse
// level is computed per direction and kept (the model's faces share few normals).
class StudioProbe {
public:
    static constexpr int levels = 6;
    static constexpr int size = 64;

    StudioProbe();

    // Level `level` towards `direction`.
    double level(int level, Direction direction) const;
    // Between the levels, as a sampler reads level `lod` (0 to levels - 2) of the probe.
    Rgb specular(Direction reflected, double lod) const;
    Rgb diffuse(Direction normal) const;

private:
    // Face by face (+x, -x, +y, -y, +z, -z), row by row; none for level 0 and the last.
    std::array<std::array<std::vector<double>, 6>, levels> _cubes;
    mutable std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, double> _diffuse;
};

} // namespace vesk::assets
