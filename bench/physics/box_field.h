// The level the physics benches stand on: a floor and `boxes` still boxes of random sizes and turns,
// scattered over a square of half-side `half` (metres) round the origin.
#pragma once

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"

#include <string>

namespace bench {

inline void add_box_field(engine::Node3D& scene, int boxes, float half, engine::Rng& rng) {
    using namespace engine;
    auto* floor = scene.add_new<StaticBody3D>("Floor");
    floor->set_position({0.0f, -0.5f, 0.0f});
    floor->set_collision_mask(0);
    floor->add_new<CollisionShape3D>(BoxShape::make({2.0f * half + 10.0f, 1.0f, 2.0f * half + 10.0f}));
    for (int i = 0; i < boxes; ++i) {
        glm::vec3 size(float(rng.randf_range(0.5, 3.0)), float(rng.randf_range(0.3, 3.0)),
                       float(rng.randf_range(0.5, 3.0)));
        auto* box = scene.add_new<StaticBody3D>("Box" + std::to_string(i));
        box->set_position(
            {float(rng.randf_range(-half, half)), size.y * 0.5f, float(rng.randf_range(-half, half))});
        box->set_rotation({0.0f, float(rng.randf_range(0.0, TAU)), 0.0f});
        box->set_collision_mask(0);
        box->add_new<CollisionShape3D>(BoxShape::make(size));
    }
}

} // namespace bench
