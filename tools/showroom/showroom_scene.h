// A small demonstration scene for the renderer: palette-textured triplanar boxes and primitives,
// a sun with split shadows, coloured omni and spot lights, a sky and distance fog; the
// environment effects are switched by the options.
#pragma once

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/scene/node.h"

#include <memory>

namespace showroom {

struct SceneOptions {
    engine::DirectionalShadowMode shadow_mode = engine::DirectionalShadowMode::Parallel4Splits;
    bool fog = true;
    bool glow = false;
    bool ssao = false;
    bool volumetric = false;
    bool adjust = false; // a warm, contrasty grade (brightness, contrast, saturation)
    float exposure = 1.0f;
};

// Builds the scene under `root`; returns the camera (made current).
engine::Camera3D* build_scene(engine::Node* root, const SceneOptions& options);

} // namespace showroom
