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
#include "tools/walk/stand_in_layout.h"

#include <cmath>

namespace walk {

using glm::vec3;

StandInWorld::StandInWorld() : engine::Node3D("StandInWorld") {
    lay_out_stand_in([this](const vec3& centre, const vec3& size, const char* palette, const vec3& rot,
                            bool solid) { box(centre, size, palette, rot, solid); });

    auto* sun = add_new<engine::DirectionalLight3D>();
    sun->set_basis(engine::basis_looking_at(glm::normalize(vec3(0.45f, -1.0f, -0.35f))));
    sun->color = engine::Color::hex(0xfff1dc);
    sun->energy = 0.9f;
    sun->shadow_enabled = true;
    auto env = engine::Environment::create();
    env->background = engine::BackgroundMode::Color;
    env->background_color = engine::Color::hex(0x86a6c4);
    env->ambient_light_color = engine::Color::hex(0x56606c);
    // With no share from the sky, the ambient light comes from the fixed colour above alone.
    env->ambient_light_sky_contribution = 0.0f;
    add_new<engine::WorldEnvironment>()->set_environment(env);
}

void StandInWorld::box(const vec3& centre, const vec3& size, const char* palette, const vec3& rotation_deg,
                       bool solid) {
    engine::Node3D* piece = nullptr;
    if (solid) {
        auto* body = add_new<engine::StaticBody3D>();
        body->set_collision_layer(uint32_t(orvel::GameTables::LAYER_WORLD));
        // The body looks for nothing itself; others meet it through the world layer set above.
        body->set_collision_mask(0);
        // The shape and the mesh below take the same `size`, so what is seen is what collides.
        body->add_new<engine::CollisionShape3D>(engine::BoxShape::make(size));
        piece = body;
    } else {
        piece = add_new<engine::Node3D>();
    }
    // Set on the parent, so a ramp's shape and mesh tilt together.
    piece->set_position(centre);
    piece->set_rotation_degrees(rotation_deg);
    auto* mesh = piece->add_new<engine::MeshInstance3D>();
    mesh->set_mesh(engine::BoxMesh::create(size));
    // An exact comparison is enough, as the layout passes literal zeros for unturned pieces; a
    // ramp's (30, 0, 0) gives false.
    const bool level = rotation_deg == vec3(0.0f);
    mesh->set_material_override(orvel::PixelTex::material(palette, 16.0, level));
}

} // namespace walk
