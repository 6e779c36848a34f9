/*
 * Connects light nodes to the render scene and lets their fields be set by name. A light adds
 * itself to its world's RenderScene on entering the tree and removes itself on leaving. Property
 * names pass from the concrete light to Light3D and then to Node3D, so each level handles just its
 * own.
 */
#include "engine/render/light_3d.h"

#include "engine/render/render_scene.h"

namespace engine {

Light3D::Light3D(LightType t, std::string name) : Node3D(std::move(name)), _type(t) {}
Light3D::~Light3D() = default;

// Tests visibility through the whole tree, so a hidden ancestor turns the light off too; zero or
// negative energy also does.
bool Light3D::is_active() const {
    return energy > 0.0f && is_visible_in_tree();
}

bool Light3D::set_property(std::string_view name, const Variant& value) {
    // The comma expressions assign and then yield true. A numeric property given a non-number
    // matches nothing here and falls through to Node3D.
    if (value.is_number()) {
        if (name == "energy") return energy = float(value.as_real()), true;
        if (name == "shadow_bias") return shadow_bias = float(value.as_real()), true;
        if (name == "shadow_normal_bias") return shadow_normal_bias = float(value.as_real()), true;
        if (name == "shadow_blur") return shadow_blur = float(value.as_real()), true;
    }
    if (name == "color") return variant_to_color(value, color);
    if (name == "shadow_enabled" && value.is_bool()) return shadow_enabled = value.as_bool(), true;
    return Node3D::set_property(name, value);
}

void Light3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    if (auto w = world_of(this)) {
        w->ext<RenderScene>().add_light(this);
        // Held weakly, so the light does not keep its world alive; without a world it stays
        // unregistered.
        _registered = w;
    }
}

void Light3D::engine_exit_tree() {
    // Uses the world remembered on entry, so removal reaches the scene that holds the raw pointer.
    // If that world has expired, there is nothing to remove.
    if (auto w = _registered.lock()) w->ext<RenderScene>().remove_light(this);
    _registered.reset();
    Node3D::engine_exit_tree();
}

glm::vec3 DirectionalLight3D::direction() const {
    // Column 2 of the basis is local +z, hence the minus sign. A zero result falls back to
    // straight down, so callers still get a usable direction.
    glm::vec3 d = safe_normalize(-global_transform_interpolated().basis[2]);
    return d == glm::vec3(0.0f) ? glm::vec3(0, -1, 0) : d;
}

bool DirectionalLight3D::set_property(std::string_view name, const Variant& value) {
    if (value.is_number() && name == "shadow_max_distance")
        return shadow_max_distance = float(value.as_real()), true;
    if (name == "shadow_mode") {
        const std::string m = value.as_string();
        if (m == "orthogonal")
            shadow_mode = DirectionalShadowMode::Orthogonal;
        else if (m == "2_splits")
            shadow_mode = DirectionalShadowMode::Parallel2Splits;
        else if (m == "4_splits")
            shadow_mode = DirectionalShadowMode::Parallel4Splits;
        else
            return false;
        return true;
    }
    return Light3D::set_property(name, value);
}

bool OmniLight3D::set_property(std::string_view name, const Variant& value) {
    if (value.is_number()) {
        if (name == "range") return range = float(value.as_real()), true;
        if (name == "attenuation") return attenuation = float(value.as_real()), true;
    }
    return Light3D::set_property(name, value);
}

glm::vec3 SpotLight3D::direction() const {
    glm::vec3 d = safe_normalize(-global_transform_interpolated().basis[2]);
    // Falls back to world -z, where an unrotated spot points, unlike the sun's downward fallback.
    return d == glm::vec3(0.0f) ? glm::vec3(0, 0, -1) : d;
}

bool SpotLight3D::set_property(std::string_view name, const Variant& value) {
    if (value.is_number()) {
        if (name == "range") return range = float(value.as_real()), true;
        if (name == "attenuation") return attenuation = float(value.as_real()), true;
        if (name == "spot_angle") return spot_angle = float(value.as_real()), true;
        if (name == "spot_angle_attenuation") return spot_angle_attenuation = float(value.as_real()), true;
    }
    return Light3D::set_property(name, value);
}

} // namespace engine
