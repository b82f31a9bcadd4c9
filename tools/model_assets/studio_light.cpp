/*
 * Computes the studio's light as one grey value from a closed formula of latitude and longitude,
 * and tints it only when a colour is handed out. The image function samples that formula on a
 * grid, while the probe averages it over a fixed set of directions. The probe's constructor fills
 * the cube maps of the middle levels up front; level 0 is evaluated directly, and the diffuse
 * level on demand with its results kept. Cube map reads invert the mapping from texel to direction
 * used to fill them, so the two face conventions must change together.
 */
#include "studio_light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vesk::assets {

namespace {

constexpr double degrees = 180.0 / std::numbers::pi;

// A soft overhead box towards the front and two upright strips either side of the viewer, over a
// grey room that darkens towards the floor. Latitude from -90 (down) to 90, longitude from -180
// to 180.
double radianceAt(double latitude, double longitude)
{
    const auto smooth = [](double edge0, double edge1, double x) {
        const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    // 1 within `halfWidth` of the centre, fading to 0 over a further `soft`, which must be above 0
    // because `smooth` divides by it. The distance does not wrap at 180 degrees, so a window has
    // to end before that seam.
    const auto window = [&](double value, double centre, double halfWidth, double soft) {
        return 1 - smooth(halfWidth, halfWidth + soft, std::abs(value - centre));
    };
    // Both branches give 0.32 at the horizon, so no edge shows there. The grey reaches 0.40
    // straight up and 0.08 from 40 degrees below the horizon downwards.
    const double room =
        latitude > 0 ? 0.32 + 0.08 * latitude / 90.0 : 0.32 - 0.24 * smooth(0, 40, -latitude);
    // Full from latitude 40 to 76 and gone at 34 and 82. At its centre the sum is about 0.37 of
    // room plus 5.5, or 5.87.
    const double softbox = window(latitude, 58, 18, 6) * window(longitude, 0, 55, 12) * 5.5;
    double strips = 0;
    for (const double at : {-75.0, 75.0}) {
        strips += window(longitude, at, 5, 3) * window(latitude, 10, 40, 8) * 3.2;
    }
    return room + softbox + strips;
}

// The studio is a little warm.
Rgb tinted(double value)
{
    return {value, value * 0.99, value * 0.97};
}

double radianceTowards(Direction d)
{
    const Direction n = normalised(d);
    // Rounding can leave a unit vector's y slightly beyond 1, where asin would return NaN.
    return radianceAt(std::asin(std::clamp(n.y, -1.0, 1.0)) * degrees,
                      std::atan2(n.z, n.x) * degrees);
}

Direction cross(Direction a, Direction b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The Hammersley point i of n: evenly spread samples, the same on every run.
std::pair<double, double> hammersley(std::uint32_t i, std::uint32_t n)
{
    // Reverses the 32 bits of i, then reads them as a binary fraction by scaling with 2 to the
    // power -32: i = 1, 2, 3 give 0.5, 0.25, 0.75. The result stays below 1.
    std::uint32_t bits = i;
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return {static_cast<double>(i) / n, static_cast<double>(bits) * 2.3283064365386963e-10};
}

constexpr std::uint32_t lobeSamples = 1024;

// Sample directions around +z: GGX half vectors for `roughness`, or cosine-weighted directions
// for the diffuse level (roughness below 0).
const std::vector<Direction>& lobe(int level)
{
    // Built once, on the first call, and shared by every texel and probe. Entry 0 stays empty
    // because level 0 is not filtered.
    static const std::array<std::vector<Direction>, StudioProbe::levels> lobes = [] {
        std::array<std::vector<Direction>, StudioProbe::levels> all;
        for (int l = 1; l < StudioProbe::levels; ++l) {
            const bool diffuse = l == StudioProbe::levels - 1;
            // With six levels the divisor is 4, so levels 1 to 4 get roughness 0.25 to 1. The last
            // level also gets a value here, but its diffuse branch ignores it.
            const double roughness = static_cast<double>(l) / (StudioProbe::levels - 2);
            const double alpha = roughness * roughness;
            for (std::uint32_t i = 0; i < lobeSamples; ++i) {
                const auto [u, v] = hammersley(i, lobeSamples);
                const double cosTheta =
                    diffuse ? std::sqrt(1 - v) : std::sqrt((1 - v) / (1 + (alpha * alpha - 1) * v));
                const double sinTheta = std::sqrt(std::max(0.0, 1 - cosTheta * cosTheta));
                const double phi = 2 * std::numbers::pi * u;
                all[static_cast<std::size_t>(l)].push_back(
                    {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta});
            }
        }
        return all;
    }();
    return lobes[static_cast<std::size_t>(level)];
}

double filtered(int level, Direction normal)
{
    if (level == 0) {
        return radianceTowards(normal);
    }
    const bool diffuse = level == StudioProbe::levels - 1;
    // At the poles the y axis is parallel to the normal and their cross product vanishes, so
    // normalising it would divide by zero; the z axis stands in there.
    const bool nearPole = 1 - std::abs(normal.y) <= 1e-7;
    const Direction up = !nearPole ? Direction{0, 1, 0} : Direction{0, 0, normal.y > 0 ? 1 : -1.0};
    const Direction tangent = normalised(cross(up, normal));
    const Direction bitangent = cross(normal, tangent);
    double sum = 0;
    double weight = 0;
    for (const Direction& s : lobe(level)) {
        const Direction h{tangent.x * s.x + bitangent.x * s.y + normal.x * s.z,
                          tangent.y * s.x + bitangent.y * s.y + normal.y * s.z,
                          tangent.z * s.x + bitangent.z * s.y + normal.z * s.z};
        // The cosine is already in the density of these samples, so a plain mean is right;
        // weighting by it again would count it twice.
        if (diffuse) {
            sum += radianceTowards(h);
            weight += 1;
            continue;
        }
        // The reflection of the view along the normal about the half vector, weighted by its
        // cosine.
        const double nh = dot(normal, h);
        // A half vector more than 45 degrees from the normal reflects below the surface; its `nl`
        // is not positive and the sample is dropped from both sums.
        const Direction l{2 * nh * h.x - normal.x, 2 * nh * h.y - normal.y,
                          2 * nh * h.z - normal.z};
        const double nl = dot(normal, l);
        if (nl > 0) {
            sum += radianceTowards(l) * nl;
            weight += nl;
        }
    }
    return weight > 0 ? sum / weight : 0;
}

// The direction through texel (column, row) of a cube face `size` texels wide, and back: the
// face and the (fractional) texel position a direction falls on.
Direction cubeTexelDirection(int face, int size, double column, double row)
{
    // The cube map convention: s across and t down each face, seen from inside the cube.
    const double s = 2 * (column + 0.5) / size - 1;
    const double t = 2 * (row + 0.5) / size - 1;
    switch (face) {
    case 0:
        return normalised({1, -t, -s});
    case 1:
        return normalised({-1, -t, s});
    case 2:
        return normalised({s, 1, t});
    case 3:
        return normalised({s, -1, -t});
    case 4:
        return normalised({s, -t, 1});
    default:
        return normalised({-s, -t, -1});
    }
}

// The largest component picks the face, with ties going to x, then y. Texel centres fall on whole
// numbers, so positions run from -0.5 to size - 0.5 and the caller must clamp its indices.
void cubeTexelOf(Direction d, int size, int* face, double* column, double* row)
{
    const double ax = std::abs(d.x);
    const double ay = std::abs(d.y);
    const double az = std::abs(d.z);
    double s = 0;
    double t = 0;
    if (ax >= ay && ax >= az) {
        *face = d.x > 0 ? 0 : 1;
        s = (d.x > 0 ? -d.z : d.z) / ax;
        t = -d.y / ax;
    } else if (ay >= az) {
        *face = d.y > 0 ? 2 : 3;
        s = d.x / ay;
        t = (d.y > 0 ? d.z : -d.z) / ay;
    } else {
        *face = d.z > 0 ? 4 : 5;
        s = (d.z > 0 ? d.x : -d.x) / az;
        t = -d.y / az;
    }
    *column = (s + 1) / 2 * size - 0.5;
    *row = (t + 1) / 2 * size - 0.5;
}

} // namespace

Direction normalised(Direction d)
{
    // The direction must not have zero length, since the length is the divisor.
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / length, d.y / length, d.z / length};
}

double dot(Direction a, Direction b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Rgb studioRadiance(Direction d)
{
    return tinted(radianceTowards(d));
}

std::vector<float> studioEnvironment()
{
    // Equirectangular: column u is the longitude, row v the latitude from +90 to -90 degrees.
    std::vector<float> pixels;
    pixels.reserve(static_cast<std::size_t>(studioWidth * studioHeight * 3));
    for (int v = 0; v < studioHeight; ++v) {
        // Sampled at the row's centre, so the poles themselves are not hit: row 0 of 256 lies at
        // about 89.65 degrees.
        const double latitude = 90.0 - 180.0 * (v + 0.5) / studioHeight;
        for (int u = 0; u < studioWidth; ++u) {
            const double longitude = 360.0 * (u + 0.5) / studioWidth - 180.0;
            const Rgb value = tinted(radianceAt(latitude, longitude));
            pixels.insert(pixels.end(), {static_cast<float>(value.r), static_cast<float>(value.g),
                                         static_cast<float>(value.b)});
        }
    }
    return pixels;
}

StudioProbe::StudioProbe()
{
    // Faces are 32, 16, 8 and 4 texels wide, filled row by row as `level` indexes them. Each texel
    // costs a full pass over the lobe's 1024 samples, so a probe is worth building once and
    // sharing.
    for (int l = 1; l < levels - 1; ++l) {
        const int n = size >> l;
        for (int face = 0; face < 6; ++face) {
            std::vector<double>& texels =
                _cubes[static_cast<std::size_t>(l)][static_cast<std::size_t>(face)];
            texels.reserve(static_cast<std::size_t>(n * n));
            for (int row = 0; row < n; ++row) {
                for (int column = 0; column < n; ++column) {
                    texels.push_back(filtered(l, cubeTexelDirection(face, n, column, row)));
                }
            }
        }
    }
}

double StudioProbe::level(int level, Direction direction) const
{
    const Direction d = normalised(direction);
    if (level == 0) {
        return radianceTowards(d);
    }
    if (level == levels - 1) {
        // Normals of the generated faces repeat exactly up to rounding: a micro-unit grid is
        // finer than any difference that shows.
        const auto grid = [](double v) { return static_cast<std::int64_t>(std::llround(v * 1e6)); };
        const auto key = std::tuple{grid(d.x), grid(d.y), grid(d.z)};
        // The first direction to land in a grid cell sets the value for the whole cell. This const
        // method writes to the map without a lock, so calls on one probe must not run at the same
        // time.
        const auto found = _diffuse.find(key);
        if (found != _diffuse.end()) {
            return found->second;
        }
        return _diffuse.emplace(key, filtered(level, d)).first->second;
    }
    // Only levels 1 to 4 may get here, as the other two have no cube maps to index.
    const int n = size >> level;
    int face = 0;
    double column = 0;
    double row = 0;
    cubeTexelOf(d, n, &face, &column, &row);
    // Bilinear within the face, its edge texels repeated outwards.
    const std::vector<double>& texels =
        _cubes[static_cast<std::size_t>(level)][static_cast<std::size_t>(face)];
    const auto at = [&](int c, int r) {
        return texels[static_cast<std::size_t>(std::clamp(r, 0, n - 1) * n +
                                               std::clamp(c, 0, n - 1))];
    };
    // Floor rather than truncation matters at the edge: column -0.5 gives c0 = -1 and fc = 0.5,
    // and both indices clamp to texel 0. Truncating would give fc = -0.5 and extrapolate.
    const int c0 = static_cast<int>(std::floor(column));
    const int r0 = static_cast<int>(std::floor(row));
    const double fc = column - c0;
    const double fr = row - r0;
    const double top = at(c0, r0) + (at(c0 + 1, r0) - at(c0, r0)) * fc;
    const double bottom = at(c0, r0 + 1) + (at(c0 + 1, r0 + 1) - at(c0, r0 + 1)) * fc;
    return top + (bottom - top) * fr;
}

Rgb StudioProbe::specular(Direction reflected, double lod) const
{
    // Stops at the roughest level so that a reflection does not blend into the diffuse one. A lod
    // of 2.6 mixes 40% of level 2 with 60% of level 3; at 4 and above both reads are level 4.
    const double clamped = std::clamp(lod, 0.0, static_cast<double>(levels - 2));
    const int lower = static_cast<int>(std::floor(clamped));
    const int upper = std::min(lower + 1, levels - 2);
    const double t = clamped - lower;
    const double a = level(lower, reflected);
    return tinted(a + (level(upper, reflected) - a) * t);
}

Rgb StudioProbe::diffuse(Direction normal) const
{
    return tinted(level(levels - 1, normal));
}

} // namespace vesk::assets
