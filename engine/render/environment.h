// Environment: background, ambient light, fog and tone for a world; WorldEnvironment puts one
// into its world (the first WorldEnvironment in the world wins).
#pragma once

#include "engine/core/color.h"
#include "engine/render/material.h"
#include "engine/scene/node.h"

#include <memory>

namespace engine {

class World3D;

enum class BackgroundMode : uint8_t {
    ClearColor, // the renderer's default clear colour
    Color,      // background_color
    Sky,        // sky_material's sky() function
    Transparent // alpha 0 (sub-viewports composited over something else)
};

class Environment {
public:
    static std::shared_ptr<Environment> create() { return std::make_shared<Environment>(); }

    BackgroundMode background = BackgroundMode::ClearColor;
    Color background_color{0.3f, 0.3f, 0.3f, 1};
    float background_energy = 1.0f;
    std::shared_ptr<ShaderMaterial> sky_material; // with void sky(); see shader.h

    Color ambient_light_color{0, 0, 0, 1};
    float ambient_light_energy = 1.0f;
    // 0..1: share of ambient light that comes from the sky (by surface direction) instead of the colour.
    float ambient_light_sky_contribution = 1.0f;

    bool fog_enabled = false;
    Color fog_light_color{0.52f, 0.55f, 0.6f, 1};
    float fog_density = 0.01f;   // exponential: fog = 1 - exp(-density * distance)
    float fog_sky_affect = 0.0f; // 0..1 how much fog covers the sky

    float tonemap_exposure = 1.0f; // linear light is multiplied by this before display

    // Glow: light above the threshold bleeds into its surroundings (emission energies above 1).
    bool glow_enabled = false;
    float glow_intensity = 0.8f;     // how much of the blurred light is added back
    float glow_strength = 1.0f;      // widens the blur
    float glow_bloom = 0.0f;         // 0..1: share of all light (not only bright light) that glows
    float glow_hdr_threshold = 1.0f; // linear light above which a pixel glows

    // Brightness, contrast and saturation, applied after tone mapping (1 = unchanged).
    bool adjustment_enabled = false;
    float adjustment_brightness = 1.0f;
    float adjustment_contrast = 1.0f;
    float adjustment_saturation = 1.0f;

    // Volumetric fog: a haze between the eye and the world's surfaces, lit by the ambient light
    // (the colour and the sky's share, as surfaces get it) and by the sun where the sun's shadows
    // let it through, so sunlit haze shows brighter than haze in shadow. Light fades by
    // exp(-density x distance) over the first `length` metres of each view ray; surfaces beyond
    // are seen through all of it and no more. The background is left alone (like the distance fog
    // with fog_sky_affect 0): the sky keeps its colours. See-through surfaces take the same haze
    // without the shadows. Drawn in both profiles; it takes the off-screen path.
    bool volumetric_fog_enabled = false;
    float volumetric_fog_density = 0.05f;    // share of the light lost per metre (for small values)
    Color volumetric_fog_albedo{1, 1, 1, 1}; // colour of the light the haze scatters
    float volumetric_fog_length = 64.0f;     // metres from the eye the haze reaches

    // Screen-space ambient occlusion (desktop profile): creases and contact areas darken.
    bool ssao_enabled = false;
    float ssao_radius = 1.0f;    // metres around each point that can occlude it
    float ssao_intensity = 1.0f; // 0 = none
};

class WorldEnvironment : public Node {
public:
    WorldEnvironment();
    explicit WorldEnvironment(std::string name);
    ~WorldEnvironment() override;
    const char* type_name() const override { return "WorldEnvironment"; }

    const std::shared_ptr<Environment>& environment() const { return _env; }
    void set_environment(std::shared_ptr<Environment> env) { _env = std::move(env); }

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    std::shared_ptr<Environment> _env;
    std::weak_ptr<World3D> _registered;
};

} // namespace engine
