// The player in the stand-in level, headless, stepped one physics tick per drawn frame, driven by
// Game's default key bindings and a recording stand-in for the match client.
#pragma once

#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/player/player.h"
#include "tools/walk/recording_link.h"
#include "tools/walk/stand_in_world.h"
#include "tools/walk/walk_platform.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace player_test {

using orvel::Player;
using walk::StandInWorld;

inline glm::vec2 flat(const glm::vec3& v) {
    return {v.x, v.z};
}
inline float hspeed(const Player* p) {
    return glm::length(flat(p->velocity()));
}

struct Walk {
    explicit Walk(int rate = 64, walk::WalkDevice device = {}) {
        tree.set_physics_ticks_per_second(rate);
        game = walk::make_walk_game(device);
        world = static_cast<StandInWorld*>(tree.set_current_scene(std::make_unique<StandInWorld>()));
        player = world->add(std::make_unique<Player>());
        link = world->add(std::make_unique<walk::RecordingLink>(player));
        player->net = link;
        tree.step(0.0); // the deferred start-up
    }

    int rate() const { return tree.physics_ticks_per_second(); }
    // Ticks in `seconds` of play, rounded to the nearest tick.
    int ticks(double seconds) const { return int(std::lround(seconds * rate())); }

    // Runs n ticks, one drawn frame each.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / rate());
    }
    void run(double seconds) { tick(ticks(seconds)); }

    // Puts the player on a spot facing `yaw` (0 = north), still, and lets it settle on the floor.
    void place(glm::vec3 spot, float yaw = 0.0f) {
        player->set_global_position(spot);
        player->set_rotation({0.0f, yaw, 0.0f});
        player->set_velocity(glm::vec3(0.0f));
        player->reset_physics_interpolation();
        tick(4);
        ASSERT_TRUE(player->is_on_floor()) << "settled at " << spot.x << ", " << spot.z;
        link->commands.clear();
        link->positions.clear();
    }

    // Actions, as the bindings or the touch controls press them; seen from the next tick on.
    void hold(const std::string& action, float strength = 1.0f) { input.action_press(action, strength); }
    void release(const std::string& action) { input.action_release(action); }
    // Pressed for one tick.
    void tap(const std::string& action) {
        hold(action);
        tick();
        release(action);
    }

    int last_bits() const { return link->commands.empty() ? -1 : int(link->commands.back().buttons); }

    engine::SceneTree tree;
    engine::Input input{tree};
    std::unique_ptr<orvel::Game> game;
    StandInWorld* world = nullptr;
    Player* player = nullptr;
    walk::RecordingLink* link = nullptr;
};

} // namespace player_test
