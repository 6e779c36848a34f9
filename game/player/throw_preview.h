// ThrowPreview: the arc of a grenade in hand -- dots along the path a throw would take now, and a
// ring where the grenade would lie when its fuse runs out.
//
// The player's node for its trajectory preview. The flight runs through Grenade::step, the
// integrator that moves every thrown grenade, so the arc is that path point for point. The dots
// are drawn over everything (no depth test, after the ordinary transparent objects); the ring sits
// on the surface below the flight's end. Neither casts a shadow.
//
// Placement: the node keeps itself at the world's origin (its own global transform is reset on
// every show), so its children are placed in world coordinates whatever the player does, and it is
// never physics-interpolated. Every node, mesh and buffer is made once: an update moves and shows
// what exists and allocates nothing (the path buffer grows only when a longer flight than ever
// before is asked for).
//
// Units: metres, seconds. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/scene/node3d.h"

#include <array>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {
class MeshInstance3D;
class PhysicsSpace;
} // namespace engine

namespace orvel {

class ThrowPreview : public engine::Node3D {
public:
    static constexpr int ARC_DOTS = 60;            // most dots shown
    static constexpr float DOT_RADIUS = 0.03f;     // metres
    static constexpr float NEAR_EYE = 1.4f;        // metres; dots closer to the camera are left out
    static constexpr float DOT_GROWTH = 0.05f;     // extra dot scale per metre from the camera
    static constexpr float RING_INNER = 0.32f;     // metres
    static constexpr float RING_OUTER = 0.4f;      // metres
    static constexpr float RING_LIFT = 0.04f;      // metres off the surface, along its normal
    static constexpr float RING_PROBE_UP = 0.2f;   // the ring's ray starts this far above the flight's end
    static constexpr float RING_PROBE_DOWN = 3.0f; // and ends this far below it
    static constexpr engine::Color DOT_COLOR{1.0f, 1.0f, 1.0f, 0.8f};
    static constexpr engine::Color RING_COLOR{1.0f, 0.55f, 0.25f, 0.95f};

    ThrowPreview();
    ~ThrowPreview() override;
    const char* type_name() const override { return "ThrowPreview"; }

    // Flies a grenade from `start` at `velocity` for `steps` steps of `dt` seconds through the
    // space and shows the arc: a dot after every stride-th step (stride = steps / ARC_DOTS, at least
    // 1) up to ARC_DOTS of them, none within NEAR_EYE of `eye`, each scaled by 1 + DOT_GROWTH x its
    // distance from `eye`; and the ring on the level below the last position (facing up at that
    // position when the level has nothing there).
    void show_flight(engine::PhysicsSpace& space, const glm::vec3& start, const glm::vec3& velocity,
                     int steps, float dt, const glm::vec3& eye);
    // One dot and the ring, facing up, at a point (the world's warm-up shows the materials once).
    void show_point(const glm::vec3& at);
    void hide();
    bool is_shown() const { return is_visible(); }

    // The dots placed by the last show (the first dot_count() of dots() are drawn).
    int dot_count() const { return _placed; }
    const std::array<engine::MeshInstance3D*, ARC_DOTS>& dots() const { return _dots; }
    engine::MeshInstance3D* ring() const { return _ring; }
    // The grenade's position after each step of the last flight.
    const std::vector<glm::vec3>& path() const { return _path; }

private:
    void _place_dot(const glm::vec3& at, float scale);
    void _place_ring(const glm::vec3& at, const glm::vec3& normal);
    void _show_placed();

    std::array<engine::MeshInstance3D*, ARC_DOTS> _dots{};
    engine::MeshInstance3D* _ring = nullptr;
    int _placed = 0;
    std::vector<glm::vec3> _path;
};

} // namespace orvel
