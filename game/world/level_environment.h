// LevelEnvironment: the world scene's environment node, as scenes/world.json describes it.
//
// A WorldEnvironment whose Environment draws the sky with a sky shader and whose look -- ambient
// light, fog and tone -- is written in the scene description. These are the world scene's own
// values: the look of every map key a map's environment leaves out (and all of "yard"). The sky
// shader's parameters keep their defaults from the shader file.
//
// Properties (besides Node's): "sky_shader" (a resource path such as "shaders/sky.glsl"),
// "ambient_color", "ambient_energy", "ambient_sky", "fog_color", "fog_density", "fog_sky_affect",
// "exposure", "glow_intensity", "glow_bloom", "glow_hdr_threshold", "ssao_radius",
// "ssao_intensity". A sky shader that cannot be read leaves a plain colour background.
//
// Main thread only.
#pragma once

#include "engine/render/environment.h"

namespace orvel {

class LevelEnvironment : public engine::WorldEnvironment {
public:
    LevelEnvironment();
    const char* type_name() const override { return "LevelEnvironment"; }

    bool set_property(std::string_view name, const engine::Variant& value) override;
};

} // namespace orvel
