#pragma once
// The light a surface of the model sends towards the viewer in the studio: the renderer's
// metallic-roughness shading under the studio's probe and one key light, evaluated once here so
// that the model is drawn unlit with these colours (a lit frame costs several times an unlit one
// on a software renderer). The result is linear, before the renderer's tone mapping.

#include "studio_light.h"

namespace vesk::assets {

struct SurfaceMaterial {
    Rgb baseColour; // sRGB-encoded, as a colour is picked
    double metallic = 0;
    double roughness = 0.5;
};

// The light from above the viewer's left shoulder (in the scene: towards +x, down and -z).
Direction keyLightDirection();

// `normal` and `towardsViewer` are unit directions in the scene's space.
Rgb shadeSurface(const SurfaceMaterial& material, Direction normal, Direction towardsViewer,
                 const StudioProbe& probe);

} // namespace vesk::assets
