/*
 * Gives a world environment node a plain colour background at construction, then lets named scene
 * properties overwrite single fields of that Environment. A shader that loads and has a sky
 * function switches the background to a shader-drawn sky. The constructor has to attach the
 * Environment first, because set_property dereferences it before looking at the name.
 */
#include "game/world/level_environment.h"

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/scene/node3d.h"

namespace orvel {

LevelEnvironment::LevelEnvironment() : engine::WorldEnvironment("Environment") {
    auto env = engine::Environment::create();
    env->background = engine::BackgroundMode::Color;
    set_environment(std::move(env));
}

// Returns false when a known name gets a value of the wrong type. A name not matched here goes on
// to the base class, whose answer is returned.
bool LevelEnvironment::set_property(std::string_view name, const engine::Variant& value) {
    engine::Environment& e = *environment();
    if (name == "sky_shader") {
        if (!value.is_string()) return false;
        auto shader = engine::Shader::load(value.as_string());
        if (!shader || !shader->has_function("sky")) {
            engine::log_warn("LevelEnvironment: no sky shader in {}; the sky is a plain colour",
                             value.as_string());
            // True despite the failure, since the name and type were right; the background stays
            // as it was.
            return true;
        }
        e.sky_material = engine::ShaderMaterial::create(std::move(shader));
        e.background = engine::BackgroundMode::Sky;
        return true;
    }
    auto colour = [&](engine::Color& out) { return engine::variant_to_color(value, out); };
    // Writes only after the type check, so a mistyped value leaves the field unchanged.
    auto number = [&](float& out) {
        if (!value.is_number()) return false;
        out = float(value.as_real());
        return true;
    };
    if (name == "ambient_color") return colour(e.ambient_light_color);
    if (name == "ambient_energy") return number(e.ambient_light_energy);
    if (name == "ambient_sky") return number(e.ambient_light_sky_contribution);
    if (name == "fog_color") return colour(e.fog_light_color);
    if (name == "fog_density") return number(e.fog_density);
    if (name == "fog_sky_affect") return number(e.fog_sky_affect);
    if (name == "exposure") return number(e.tonemap_exposure);
    if (name == "glow_intensity") return number(e.glow_intensity);
    if (name == "glow_bloom") return number(e.glow_bloom);
    if (name == "glow_hdr_threshold") return number(e.glow_hdr_threshold);
    if (name == "ssao_radius") return number(e.ssao_radius);
    if (name == "ssao_intensity") return number(e.ssao_intensity);
    return engine::WorldEnvironment::set_property(name, value);
}

} // namespace orvel
