#include "surface_shading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::assets {

namespace {

// The key light's strength (white) and the studio's exposure.
constexpr double keyLight = 0.55;
constexpr double exposure = 1.0;
// A dielectric's reflectance at normal incidence (index of refraction 1.5).
constexpr double dielectricF0 = 0.04;

// sRGB-encoded to linear.
double linear(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double schlick(double cosine)
{
    const double n = 1 - cosine;
    return n * n * n * n * n;
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

Direction halfway(Direction a, Direction b)
{
    return normalised({a.x + b.x, a.y + b.y, a.z + b.z});
}

double ggxDistribution(double cosine, double alpha)
{
    const double alpha2 = alpha * alpha;
    const double d = 1 + (alpha2 - 1) * cosine * cosine;
    return alpha2 / (std::numbers::pi * d * d);
}

double ggxVisibility(double cosine, double alpha)
{
    const double k = 0.5 * alpha;
    return 0.5 / (cosine * (1 - k) + k);
}

// The probe's response of a rough surface seen at `nDotV`: scale and bias of the reflectance.
std::pair<double, double> brdfApproximation(double nDotV, double roughness)
{
    const double r[4] = {roughness * -1.0 + 1.0, roughness * -0.0275 + 0.0425,
                         roughness * -0.572 + 1.04, roughness * 0.022 - 0.04};
    const double a004 = std::min(r[0] * r[0], std::exp2(-9.28 * nDotV)) * r[0] + r[1];
    return {-1.04 * a004 + r[2], 1.04 * a004 + r[3]};
}

double exposed(double value)
{
    return 1 - std::exp(-value * exposure);
}

} // namespace

Direction keyLightDirection()
{
    // Turned 35 degrees down, then 70 degrees about the vertical, from looking along -z.
    const double pitch = -35 * std::numbers::pi / 180;
    const double yaw = -70 * std::numbers::pi / 180;
    const Direction pitched{0, std::sin(pitch), -std::cos(pitch)};
    return normalised({pitched.z * std::sin(yaw), pitched.y, pitched.z * std::cos(yaw)});
}

Rgb shadeSurface(const SurfaceMaterial& material, Direction normal, Direction towardsViewer,
                 const StudioProbe& probe)
{
    const Direction& n = normal;
    const Direction& v = towardsViewer;
    const double metal = material.metallic;
    const double rough = material.roughness;
    const double nDotV = std::clamp(dot(n, v), 0.0, 1.0);

    const Direction lightDir = keyLightDirection();
    const Direction l{-lightDir.x, -lightDir.y, -lightDir.z};
    const double nDotL = std::max(0.0, dot(n, l));
    const Direction h = halfway(v, l);
    const double lDotH = std::max(0.0, dot(l, h));
    const double nDotH = std::max(0.0, dot(n, h));
    const double roughClamped = std::clamp(rough, 0.00001, 1.0);
    const double alpha = roughClamped * roughClamped;
    const double diffuse90 = 0.5 + 2 * lDotH * lDotH * rough;
    const double burley =
        mix(1, diffuse90, schlick(nDotL)) * mix(1, diffuse90, schlick(nDotV)) * nDotL;
    const double ggx = nDotL * ggxDistribution(nDotH, alpha) * ggxVisibility(nDotL, alpha) *
                       ggxVisibility(std::max(0.0, dot(n, v)), alpha);
    const double vDotN2 = 2 * dot(n, v);
    const Direction mirror{vDotN2 * n.x - v.x, vDotN2 * n.y - v.y, vDotN2 * n.z - v.z};
    const Rgb probeDiffuse = probe.diffuse(n);
    // The renderer reads its probe at five levels per unit of roughness.
    const Rgb probeSpecular = probe.specular(normalised(mirror), rough * 5);
    const auto [scale, bias] = brdfApproximation(nDotV, rough);

    const auto channel = [&](double base, double diffuseLight, double specularLight) {
        base = linear(base);
        const double f0 = dielectricF0 * (1 - metal) + base * metal;
        // The share reflected at this angle (Schlick's approximation, capped by the roughness).
        const double share = f0 + (std::max(1 - rough, f0) - f0) * std::pow(1 - nDotV, 5.0);
        // Burley diffuse and GGX specular under the key light, then the studio's irradiance
        // and its filtered reflection; metals have no diffuse part.
        double diffuse = base * burley * keyLight * (1 - metal);
        double specular = ggx * mix(schlick(lDotH), 1, f0) * keyLight;
        diffuse += base * (1 - share) * exposed(diffuseLight);
        specular += exposed(specularLight * (share * scale + bias));
        return diffuse * (1 - metal) + specular;
    };
    return {channel(material.baseColour.r, probeDiffuse.r, probeSpecular.r),
            channel(material.baseColour.g, probeDiffuse.g, probeSpecular.g),
            channel(material.baseColour.b, probeDiffuse.b, probeSpecular.b)};
}

} // namespace vesk::assets
