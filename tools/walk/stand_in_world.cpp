#include "tools/walk/stand_in_world.h"

#include "engine/core/math.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/core/game_tables.h"
#include "game/look/pixel_tex.h"

#include <cmath>

namespace walk {

using glm::vec3;

StandInWorld::StandInWorld() : engine::Node3D("StandInWorld") {
    box({0.0f, -0.5f, -10.0f}, {90.0f, 1.0f, 70.0f}, "concrete");
    // A line on the open floor every 5 m to the north, to read distances off the screen.
    // Painted only (no body), so walking over them is walking on the floor.
    for (int i = 1; i <= 6; ++i)
        box({0.0f, 0.005f, -5.0f * float(i)}, {3.0f, 0.01f, 0.1f}, "paint_white", vec3(0.0f), false);

    _ramp(RAMP_30.x, 30.0f, "sandstone");
    _ramp(RAMP_60.x, 60.0f, "rock");

    for (int i = 0; i < STEP_COUNT; ++i) {
        const float top = STEP_RISE * float(i + 1);
        const float z0 = PIECE_START - STEP_TREAD * float(i);
        const float depth = STEP_TREAD * float(STEP_COUNT - i) + 4.0f; // each runs on under the next
        box({STEPS.x, top * 0.5f, z0 - depth * 0.5f}, {4.0f, top, depth}, "tile");
    }
    box({CURB.x, CURB_RISE * 0.5f, PIECE_START - 3.0f}, {4.0f, CURB_RISE, 6.0f}, "barrier");

    // The tunnel: a slab on two side walls, its underside CEILING_HEIGHT above the floor.
    const float mid = PIECE_START - TUNNEL_LENGTH * 0.5f;
    box({TUNNEL.x, CEILING_HEIGHT + 0.15f, mid}, {4.0f, 0.3f, TUNNEL_LENGTH}, "concrete_dark");
    for (float side : {-2.25f, 2.25f})
        box({TUNNEL.x + side, (CEILING_HEIGHT + 0.3f) * 0.5f, mid},
            {0.5f, CEILING_HEIGHT + 0.3f, TUNNEL_LENGTH}, "brick");

    box({WALL_FACE_X + 0.25f, 1.5f, PIECE_START - 4.0f}, {0.5f, 3.0f, 14.0f}, "brick_grey");

    auto* sun = add_new<engine::DirectionalLight3D>();
    sun->set_basis(engine::basis_looking_at(glm::normalize(vec3(0.45f, -1.0f, -0.35f))));
    sun->color = engine::Color::hex(0xfff1dc);
    sun->energy = 0.9f;
    sun->shadow_enabled = true;
    auto env = engine::Environment::create();
    env->background = engine::BackgroundMode::Color;
    env->background_color = engine::Color::hex(0x86a6c4);
    env->ambient_light_color = engine::Color::hex(0x56606c);
    env->ambient_light_sky_contribution = 0.0f;
    add_new<engine::WorldEnvironment>()->set_environment(env);
}

void StandInWorld::box(const vec3& centre, const vec3& size, const char* palette, const vec3& rotation_deg,
                       bool solid) {
    engine::Node3D* piece = nullptr;
    if (solid) {
        auto* body = add_new<engine::StaticBody3D>();
        body->set_collision_layer(uint32_t(orvel::GameTables::LAYER_WORLD));
        body->set_collision_mask(0);
        body->add_new<engine::CollisionShape3D>(engine::BoxShape::make(size));
        piece = body;
    } else {
        piece = add_new<engine::Node3D>();
    }
    piece->set_position(centre);
    piece->set_rotation_degrees(rotation_deg);
    auto* mesh = piece->add_new<engine::MeshInstance3D>();
    mesh->set_mesh(engine::BoxMesh::create(size));
    const bool level = rotation_deg == vec3(0.0f);
    mesh->set_material_override(orvel::PixelTex::material(palette, 16.0, level));
}

// A slab 0.4 m thick rising north at `degrees`, its top face starting on the floor at PIECE_START.
void StandInWorld::_ramp(float x, float degrees, const char* palette) {
    const float a = engine::deg_to_rad(degrees);
    const vec3 dir(0.0f, std::sin(a), -std::cos(a));
    const vec3 normal(0.0f, std::cos(a), std::sin(a));
    const float thick = 0.4f;
    const vec3 centre = vec3(x, 0.0f, PIECE_START) + dir * (RAMP_LENGTH * 0.5f) - normal * (thick * 0.5f);
    box(centre, {4.0f, thick, RAMP_LENGTH}, palette, {degrees, 0.0f, 0.0f});
}

} // namespace walk
