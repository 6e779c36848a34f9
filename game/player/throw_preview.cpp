/*
 * Shows a flight or a single point by refilling a fixed pool of dots and one ring that the
 * constructor builds. A show moves the node to the world origin and resets _placed. It then fills
 * the pool from the front, sets the ring, and finally reveals the filled part. That order matters:
 * children are placed in world coordinates, and _show_placed reads the count the dots left behind.
 */
#include "game/player/throw_preview.h"

#include "engine/physics/physics_space.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/core/game_tables.h"
#include "game/player/grenade.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace orvel {

namespace {

// Makes a new material on each call, so the depth and priority settings given to the dots do not
// reach the ring.
std::shared_ptr<engine::StandardMaterial3D> flat_see_through(const engine::Color& c) {
    auto m = engine::StandardMaterial3D::create();
    m->albedo_color = c;
    m->shading = engine::ShadingMode::Unshaded;
    m->transparency = engine::Transparency::AlphaBlend;
    return m;
}

} // namespace

ThrowPreview::ThrowPreview() : engine::Node3D("ThrowPreview") {
    set_physics_interpolation_mode(engine::InterpolationMode::Off);
    auto dot_mesh = engine::SphereMesh::create(
        {.radius = DOT_RADIUS, .height = 2.0f * DOT_RADIUS, .radial_segments = 6, .rings = 3});
    auto dot_material = flat_see_through(DOT_COLOR);
    dot_material->no_depth_test = true;
    dot_material->render_priority = 1; // after the ordinary transparent objects
    for (int i = 0; i < ARC_DOTS; ++i) {
        auto* dot = add_new<engine::MeshInstance3D>("Dot");
        dot->set_mesh(dot_mesh);
        dot->set_material_override(dot_material);
        dot->set_cast_shadow(false);
        dot->set_visible(false);
        _dots[size_t(i)] = dot;
    }
    _ring = add_new<engine::MeshInstance3D>("Ring");
    _ring->set_mesh(engine::TorusMesh::create(
        {.inner_radius = RING_INNER, .outer_radius = RING_OUTER, .rings = 48, .ring_segments = 4}));
    _ring->set_material_override(flat_see_through(RING_COLOR));
    _ring->set_cast_shadow(false);
    set_visible(false);
}

ThrowPreview::~ThrowPreview() = default;

void ThrowPreview::show_flight(engine::PhysicsSpace& space, const glm::vec3& start, const glm::vec3& velocity,
                               int steps, float dt, const glm::vec3& eye) {
    set_global_transform(engine::Transform3D());
    _path.clear();
    _placed = 0;
    // At 180 steps the stride is 3 and the dots follow steps 0, 3, ... 177, sixty in all. Below 60
    // steps the division gives 0, and the floor of 1 keeps the modulo in the loop valid.
    const int stride = std::max(1, steps / ARC_DOTS);
    glm::vec3 p = start, v = velocity;
    for (int i = 0; i < steps; ++i) {
        const Grenade::Step s = Grenade::step(space, p, v, dt);
        p = s.position;
        v = s.velocity;
        _path.push_back(p);
        if (i % stride != 0 || _placed >= ARC_DOTS) continue;
        // A dot skipped for being near the eye takes no pool slot, so the slot goes to a later
        // step. At 10 m the scale is 1 + 0.05 x 10 = 1.5.
        const float d = glm::distance(p, eye);
        if (d >= NEAR_EYE) _place_dot(p, 1.0f + DOT_GROWTH * d);
    }

    // Starting above the last position lets the ray meet a surface that the flight ended on or
    // slightly under. With no steps, p is still the start.
    const auto ground = space.intersect_ray({.from = p + glm::vec3(0.0f, RING_PROBE_UP, 0.0f),
                                             .to = p - glm::vec3(0.0f, RING_PROBE_DOWN, 0.0f),
                                             .mask = uint32_t(GameTables::LAYER_WORLD)});
    if (ground)
        _place_ring(ground->position, ground->normal);
    else
        _place_ring(p, glm::vec3(0.0f, 1.0f, 0.0f));
    _show_placed();
}

// Leaves _path alone, so path() still describes the last flight.
void ThrowPreview::show_point(const glm::vec3& at) {
    set_global_transform(engine::Transform3D());
    _placed = 0;
    _place_dot(at, 1.0f);
    _place_ring(at, glm::vec3(0.0f, 1.0f, 0.0f));
    _show_placed();
}

void ThrowPreview::hide() {
    set_visible(false);
}

void ThrowPreview::_place_dot(const glm::vec3& at, float scale) {
    // Uses up one slot without a bounds check: callers must keep _placed below ARC_DOTS.
    _dots[size_t(_placed++)]->set_transform(engine::Transform3D(glm::mat3(scale), at));
}

// The ring's y axis is the surface normal; its x axis is level with the world's x (or -z when the
// normal lies within about 26 degrees of x).
void ThrowPreview::_place_ring(const glm::vec3& at, const glm::vec3& normal) {
    // A side parallel to the normal would make the cross product zero and its normalisation
    // invalid, hence the switch at 0.9. For flat ground, normal (0, 1, 0), the side is (1, 0, 0),
    // giving x = (0, 0, 1) and z = (-1, 0, 0), a right-handed basis.
    const glm::vec3 side = std::fabs(glm::dot(normal, glm::vec3(1.0f, 0.0f, 0.0f))) >= 0.9f
                               ? glm::vec3(0.0f, 0.0f, -1.0f)
                               : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 x = glm::normalize(glm::cross(side, normal));
    const glm::vec3 z = glm::cross(x, normal);
    _ring->set_transform(engine::Transform3D(glm::mat3(x, normal, z), at + normal * RING_LIFT));
}

void ThrowPreview::_show_placed() {
    // Also turns off dots left over from an earlier, longer arc.
    for (int i = 0; i < ARC_DOTS; ++i) _dots[size_t(i)]->set_visible(i < _placed);
    set_visible(true);
}

} // namespace orvel
