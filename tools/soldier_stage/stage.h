// A small stage for soldier puppets: a concrete floor with a brick wall behind it, a sun, a sky
// colour and a camera, and a driver node that feeds every soldier one sample per display update
// the way the match client does. The soldier_stage tool takes its pictures on it; the soldier
// benchmark times it.
//
// Soldiers come from the soldier scene (scenes/enemy.json) like the match client's, with the fields
// set before they enter the tree. Main thread only.
#pragma once

#include "engine/core/object.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace engine {
class Camera3D;
class DirectionalLight3D;
class Node3D;
} // namespace engine

namespace orvel {
class Enemy;
}

namespace soldier_stage {

// One snapshot sample, as net_apply takes it.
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
    bool moving = false; // pos runs on along vel between updates
};

// What the match client sets before a soldier enters the tree.
struct SoldierSpec {
    int team = 1;
    bool team_colors = true;
    bool heavy = false;
    bool drops_gun = true;
    std::string callsign{};
    engine::Variant look{}; // node metadata "look"; nil for none
};

// Calls net_apply on every soldier it knows, every display update.
class Driver : public engine::Node {
public:
    struct Entry {
        engine::WeakRef<orvel::Enemy> soldier;
        Sample sample;
    };
    Driver() : engine::Node("Driver") {}
    void on_process(double dt) override;
    std::vector<Entry> entries;
};

class Stage {
public:
    // Registers the scene types once and builds the floor, the wall, the light and the camera.
    Stage();
    ~Stage();

    // A soldier from the soldier scene, driven by `sample` from the next display update on.
    orvel::Enemy* add_soldier(const SoldierSpec& spec, const Sample& sample);
    Sample* sample_of(const orvel::Enemy* soldier);
    // Steps the tree in display updates of dt (one physics step each at 60 Hz).
    void run(double seconds, double dt = 1.0 / 60.0);
    // Points the camera from `eye` at `target`.
    void look(const glm::vec3& eye, const glm::vec3& target, float fov = 50.0f);

    engine::SceneTree tree;
    engine::Node3D* level = nullptr;   // parent of effects, corpses and dropped guns
    engine::Node3D* enemies = nullptr; // the soldiers
    Driver* driver = nullptr;
    engine::Camera3D* camera = nullptr;
    engine::DirectionalLight3D* sun = nullptr;
};

} // namespace soldier_stage
