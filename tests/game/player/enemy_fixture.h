// A headless shooting range for soldier puppets: a floor on the world layer, a level node, the
// soldier scene, and a sample that tests change field by field before handing it to net_apply.
#pragma once

#include "engine/core/math.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game_tables.h"
#include "game/core/weapon_catalogue.h"
#include "game/player/enemy.h"
#include "game/scenes.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace enemy_test {

using namespace engine;
using orvel::Enemy;
using orvel::GameTables;

constexpr double DT = 1.0 / 60.0;

inline bool near3(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    return glm::length(a - b) <= eps;
}

inline std::string str(const glm::vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// One snapshot sample; tests change what they need.
struct Sample {
    glm::vec3 pos{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float crouch = 0.0f;
    glm::vec3 vel{0.0f};
    std::string weapon = "rifle";
    bool aiming = false;
    float lean = 0.0f;
    bool sliding = false;
    bool reloading = false;
    std::string back;
    bool inspecting = false;

    void apply(Enemy* e, double dt = DT) const {
        e->net_apply(pos, yaw, pitch, crouch, vel, weapon, aiming, lean, sliding, reloading, back, inspecting,
                     dt);
    }
};

class Range {
public:
    Range() {
        register_physics_types();
        orvel::register_scene_types();
        tree.set_physics_ticks_per_second(60);
        level = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Level")));
        floor = wall({100.0f, 1.0f, 100.0f}, {0.0f, -0.5f, 0.0f});
        enemies = level->add_new<Node3D>("Enemies");
        Enemy::set_clock_ms(0.0); // breathing and the reload hand at rest
        Enemy::rng().set_seed(5);
    }
    ~Range() { Enemy::set_clock_ms(-1.0); }

    // A solid box of the level on the world layer.
    StaticBody3D* wall(const glm::vec3& size, const glm::vec3& centre) {
        auto* b = level->add_new<StaticBody3D>("Wall");
        b->set_position(centre);
        b->set_collision_layer(GameTables::LAYER_WORLD);
        b->set_collision_mask(0);
        b->add_new<CollisionShape3D>(BoxShape::make(size));
        return b;
    }

    // A soldier from the soldier scene, set up as the match client does before it enters the tree.
    Enemy* soldier(const std::function<void(Enemy&)>& setup = {}) {
        std::unique_ptr<Node> node = SceneLoader::get().instantiate("scenes/enemy.json");
        auto* made = dynamic_cast<Enemy*>(node.get());
        EXPECT_NE(made, nullptr) << "the soldier scene's root is not a soldier";
        if (!made) return nullptr;
        node.release();
        std::unique_ptr<Enemy> e(made);
        e->networked = true;
        e->level = level;
        if (setup) setup(*e);
        return enemies->add(std::move(e));
    }

    // Drives a soldier with the same sample for a while, one display update per tick.
    void drive(Enemy* e, const Sample& s, double seconds) {
        for (double t = 0.0; t + 1e-9 < seconds; t += DT) {
            s.apply(e);
            tree.step(DT);
        }
    }

    void run(double seconds) {
        for (double t = 0.0; t + 1e-9 < seconds; t += DT) tree.step(DT);
    }

    // Children of the level whose names start with a prefix.
    template <class T> std::vector<T*> found(std::string_view prefix) const {
        std::vector<T*> out;
        for (const auto& c : level->children())
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->name().starts_with(prefix)) out.push_back(t);
        return out;
    }

    SceneTree tree;
    Node3D* level = nullptr;
    Node3D* enemies = nullptr;
    StaticBody3D* floor = nullptr;
};

} // namespace enemy_test
