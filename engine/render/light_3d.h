// Lights: the directional sun, omni (point) lights and spot lights.
//
// Every field may change every frame. A light draws while it is visible in the tree and its
// energy is above 0; a sun with energy 0 costs nothing (no shadow pass either).
//
// Falloff of omni and spot lights: (1 - d / range)^attenuation, 0 beyond the range. Spot cone:
// full inside, fading toward spot_angle by spot_angle_attenuation.
#pragma once

#include "engine/core/color.h"
#include "engine/scene/node3d.h"

#include <memory>

namespace engine {

enum class LightType : uint8_t { Directional, Omni, Spot };

class Light3D : public Node3D {
public:
    ~Light3D() override;
    LightType light_type() const { return _type; }

    Color color{1, 1, 1, 1}; // display colour; times energy
    float energy = 1.0f;     // >= 0; 0 = off
    bool shadow_enabled = false;
    float shadow_bias = 0.03f;       // metres (directional) / depth units
    float shadow_normal_bias = 1.0f; // texels of the shadow map, along the surface normal
    float shadow_blur = 1.0f;        // scales the PCF kernel
    uint32_t cull_mask = 0xFFFFFu;   // visual layers this light lights

    // Visible in the tree and energy above 0.
    bool is_active() const;

    bool set_property(std::string_view name, const Variant& value) override;

protected:
    explicit Light3D(LightType t, std::string name);
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    LightType _type;
    std::weak_ptr<World3D> _registered;
};

enum class DirectionalShadowMode : uint8_t { Orthogonal, Parallel2Splits, Parallel4Splits };

// Shines along its local -z.
class DirectionalLight3D : public Light3D {
public:
    DirectionalLight3D() : Light3D(LightType::Directional, "DirectionalLight3D") {}
    const char* type_name() const override { return "DirectionalLight3D"; }

    DirectionalShadowMode shadow_mode = DirectionalShadowMode::Parallel4Splits;
    float shadow_max_distance = 100.0f; // metres from the camera that shadows reach
    // Split ends as fractions of the max distance (split 1, 2, 3; the last split ends at 1).
    float shadow_split_1 = 0.1f;
    float shadow_split_2 = 0.2f;
    float shadow_split_3 = 0.5f;
    float shadow_fade_start = 0.8f; // fraction of the max distance where shadows start fading out

    glm::vec3 direction() const; // unit, the way the light travels (world)
    bool set_property(std::string_view name, const Variant& value) override;
};

class OmniLight3D : public Light3D {
public:
    OmniLight3D() : Light3D(LightType::Omni, "OmniLight3D") {}
    const char* type_name() const override { return "OmniLight3D"; }

    float range = 5.0f;       // metres
    float attenuation = 1.0f; // falloff exponent

    bool set_property(std::string_view name, const Variant& value) override;
};

// Shines along its local -z.
class SpotLight3D : public Light3D {
public:
    SpotLight3D() : Light3D(LightType::Spot, "SpotLight3D") {}
    const char* type_name() const override { return "SpotLight3D"; }

    float range = 5.0f;
    float attenuation = 1.0f;
    float spot_angle = 45.0f;            // degrees from the axis to the edge of the cone
    float spot_angle_attenuation = 1.0f; // how the edge fades

    glm::vec3 direction() const;
    bool set_property(std::string_view name, const Variant& value) override;
};

} // namespace engine
