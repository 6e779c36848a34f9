// A headless scene with a physics space, stepped tick by tick, and a walking capsule.
#pragma once

#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/scene_tree.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace physics_test {

using namespace engine;

constexpr float RADIUS = 0.35f;
constexpr float HEIGHT = 1.8f;
constexpr float GRAVITY = 14.0f;

// A character driven like the game's player: the horizontal velocity is set each tick, gravity
// applies only in the air, and a jump sets the vertical speed.
class Walker : public CharacterBody3D {
public:
    explicit Walker(float height = HEIGHT) : CharacterBody3D("Walker") {
        capsule = CapsuleShape::make(RADIUS, height);
        collider = add_new<CollisionShape3D>(capsule, "Collision");
        collider->set_position({0.0f, height * 0.5f, 0.0f});
    }
    void set_height(float h) {
        capsule->set_height(h);
        collider->set_position({0.0f, h * 0.5f, 0.0f});
    }

    void on_physics_process(double dt) override {
        glm::vec3 v = velocity();
        if (walking) {
            v.x = wish.x;
            v.z = wish.z;
        }
        if (jump) {
            v.y = jump;
            jump = 0.0f;
        } else if (!is_on_floor() || gravity_always) {
            v.y -= GRAVITY * float(dt);
        }
        set_velocity(v);
        move_and_slide(dt);
        ++ticks;
        if (!is_on_floor()) ++air_ticks;
        max_y = std::max(max_y, position().y);
        if (after_move) after_move(*this);
    }

    std::shared_ptr<CapsuleShape> capsule;
    CollisionShape3D* collider = nullptr;
    glm::vec3 wish{0.0f};
    bool walking = true;
    bool gravity_always = false; // like a dead player: pulled down on the floor too
    float jump = 0.0f;           // vertical speed for the next tick
    int ticks = 0;
    int air_ticks = 0;
    float max_y = -1e9f;
    std::function<void(Walker&)> after_move;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(int rate = 60) {
        tree.set_physics_ticks_per_second(rate);
        scene = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Scene")));
    }

    PhysicsSpace& space() { return scene->world_3d()->ext<PhysicsSpace>(); }
    int rate() const { return tree.physics_ticks_per_second(); }

    // Runs whole ticks, one drawn frame per tick.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / tree.physics_ticks_per_second());
    }
    void run(double seconds) { tick(int(seconds * rate() + 0.5)); }

    StaticBody3D* box(const glm::vec3& size, const glm::vec3& centre,
                      const glm::vec3& rotation_deg = glm::vec3(0.0f), uint32_t layer = 1) {
        auto* body = scene->add_new<StaticBody3D>();
        body->set_position(centre);
        body->set_rotation_degrees(rotation_deg);
        body->set_collision_layer(layer);
        body->set_collision_mask(0);
        body->add_new<CollisionShape3D>(BoxShape::make(size));
        return body;
    }
    // The floor: a slab whose top is y = 0.
    StaticBody3D* floor(float half = 50.0f) { return box({2 * half, 1.0f, 2 * half}, {0.0f, -0.5f, 0.0f}); }
    // A slab rising along +x at `deg` degrees, its top face starting at `foot` (on the floor) and
    // running `length` metres up the slope.
    StaticBody3D* ramp(float deg, const glm::vec3& foot, float length, float width = 6.0f) {
        float a = deg_to_rad(deg);
        glm::vec3 dir(std::cos(a), std::sin(a), 0.0f);
        glm::vec3 normal(-std::sin(a), std::cos(a), 0.0f);
        const float thick = 0.4f;
        glm::vec3 centre = foot + dir * (length * 0.5f) - normal * (thick * 0.5f);
        return box({length, thick, width}, centre, {0.0f, 0.0f, deg});
    }

    Walker* walker(const glm::vec3& at, float height = HEIGHT) {
        auto* w = scene->add_new<Walker>(height);
        w->set_position(at);
        w->set_collision_layer(2);
        w->set_collision_mask(1);
        return w;
    }

    SceneTree tree;
    Node3D* scene = nullptr;
};

} // namespace physics_test
