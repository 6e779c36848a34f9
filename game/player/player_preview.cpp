// Player: the throw's geometry and the grenade's trajectory preview, in every display update.
//
// The preview flies a grenade from where the hand would let it go, at the speed the cook so far
// gives, through Grenade::step -- the integrator every thrown grenade moves by -- for the rest of
// its fuse, at the current physics rate. What the player sends for a throw is only the cook time
// and the view (player_combat.cpp); the release point, the lift, the speed and the share of the
// body's velocity below are the preview's own.
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game_tables.h"
#include "game/player/grenade.h"
#include "game/player/player.h"
#include "game/player/throw_preview.h"
#include "game/player/weapon.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace orvel {

namespace {

constexpr float THROW_LIFT = 0.18f;                     // added to the view's forward axis (world up)
constexpr glm::vec3 RELEASE_OFFSET{0.2f, -0.1f, -0.5f}; // in the camera's axes: right, down, ahead
constexpr float RELEASE_PULL_IN = 0.6f;                 // of the way to a wall between eye and hand
constexpr float CARRIED_VELOCITY = 0.6f;                // share of the body's velocity the grenade keeps
constexpr double SHORTEST_ARC = 0.25;                   // seconds of flight shown however long the cook

} // namespace

double Player::throw_speed(double held) {
    const double t = std::clamp(held / CHARGE_TIME, 0.0, 1.0);
    return THROW_MIN + (THROW_MAX - THROW_MIN) * t;
}

Player::ThrowStart Player::throw_start(double held) const {
    const engine::Transform3D view = camera->global_transform();
    const glm::vec3 forward = -view.basis[2];
    const glm::vec3 dir = glm::normalize(forward + glm::vec3(0.0f, THROW_LIFT, 0.0f));
    ThrowStart s;
    s.position = view.xform(RELEASE_OFFSET);
    // A wall between the eye and the hand: the grenade leaves short of it. The ray sees only the
    // level, so it never meets the player's own body (LAYER_PLAYER).
    if (engine::World3D* world = world_3d())
        if (auto hit = world->ext<engine::PhysicsSpace>().intersect_ray(
                {.from = view.origin, .to = s.position, .mask = uint32_t(GameTables::LAYER_WORLD)}))
            s.position = view.origin + (hit->position - view.origin) * RELEASE_PULL_IN;
    s.velocity = dir * float(throw_speed(held)) + velocity() * CARRIED_VELOCITY;
    return s;
}

void Player::warm_up_preview(glm::vec3 at) {
    preview->show_point(at);
    _preview_warm_frame = tree() ? int64_t(tree()->process_frames()) : -1;
}

// Shown while alive with a grenade cooking, or with one in hand that could be cooked now.
void Player::_update_grenade_preview() {
    const bool due = !dead && (weapon->is_cooking() || (weapon->kind == "grenade" && !weapon->busy &&
                                                        weapon->grenade_cooldown <= 0.0));
    engine::World3D* world = world_3d();
    if (!due || !world || !tree()) {
        // The warm-up's dot and ring stay for the image they were shown in.
        if (!tree() || int64_t(tree()->process_frames()) != _preview_warm_frame) preview->hide();
        return;
    }
    const double dt = 1.0 / double(tree()->physics_ticks_per_second());
    const double held = weapon->is_cooking() ? weapon->cook_time : 0.0;
    const int steps = int(std::floor(std::max(Grenade::FUSE - held, SHORTEST_ARC) / dt));
    const ThrowStart s = throw_start(held);
    preview->show_flight(world->ext<engine::PhysicsSpace>(), s.position, s.velocity, steps, float(dt),
                         camera->global_position());
}

} // namespace orvel
