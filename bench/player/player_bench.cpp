// Cost of one physics step of the local player at 128 steps a second, in the stand-in level: the
// whole step (input, the rules, the capsule's move and slide, landing, footsteps) and the command
// handed to a recording match client. Reports the median step as a counter, for the player
// walking a circle on open floor, sprinting into a wall, crouch-walking under the low ceiling
// (the stand-up test every step) and sliding.
#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/player/player.h"
#include "tools/walk/recording_link.h"
#include "tools/walk/stand_in_world.h"
#include "tools/walk/walk_platform.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using walk::StandInWorld;

constexpr int RATE = 128;

struct Scene {
    explicit Scene(glm::vec3 spot) {
        tree.set_physics_ticks_per_second(RATE);
        game = walk::make_walk_game();
        auto* world = tree.set_current_scene(std::make_unique<StandInWorld>());
        player = world->add(std::make_unique<orvel::Player>());
        link = world->add(std::make_unique<walk::RecordingLink>(player));
        player->net = link;
        player->respawn(engine::Transform3D(spot));
        for (int i = 0; i < RATE / 4; ++i) tree.step(1.0 / RATE);
    }
    engine::SceneTree tree;
    engine::Input input{tree};
    std::unique_ptr<orvel::Game> game;
    orvel::Player* player = nullptr;
    walk::RecordingLink* link = nullptr;
};

// Steps the player alone, as the tree's physics pass calls it; `between` runs untimed after each.
// The player's physics step is protected; the bench calls it as the tree does.
struct Step : orvel::Player {
    static void run(orvel::Player& player, double dt) { (player.*(&Step::on_physics_process))(dt); }
};

template <class F> void run(benchmark::State& state, Scene& s, F between) {
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Step::run(*s.player, 1.0 / RATE);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (s.link->commands.size() > 4096) {
            s.link->commands.clear();
            s.link->positions.clear();
        }
        between();
    }
    benchmark::DoNotOptimize(s.player->global_position());
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_WalkACircle(benchmark::State& state) {
    Scene s(StandInWorld::OPEN + glm::vec3(0, 0, -20));
    s.input.set_action_strength("move_forward", 1.0f);
    s.input.set_action_strength("move_right", 0.3f);
    run(state, s, [&] { s.player->rotate_y(1.0f / RATE); }); // a 5 m circle on open floor
}
BENCHMARK(BM_WalkACircle)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SprintIntoAWall(benchmark::State& state) {
    Scene s(StandInWorld::WALL);
    s.player->set_rotation({0.0f, -engine::PI / 2, 0.0f}); // facing the wall, pressed against it
    s.input.set_action_strength("move_forward", 1.0f);
    s.input.set_action_strength("sprint", 1.0f);
    for (int i = 0; i < RATE; ++i) s.tree.step(1.0 / RATE); // run up to it
    run(state, s, [] {});
    if (s.player->global_position().x < StandInWorld::WALL_FACE_X - 0.5f)
        state.SkipWithError("left the wall");
}
BENCHMARK(BM_SprintIntoAWall)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_CrouchUnderTheCeiling(benchmark::State& state) {
    Scene s(StandInWorld::TUNNEL + glm::vec3(0, 0, -4)); // inside, under the 1.5 m ceiling
    s.input.set_action_strength("crouch", 1.0f);
    for (int i = 0; i < RATE / 2; ++i) s.tree.step(1.0 / RATE);
    s.input.set_action_strength("crouch", 0.0f); // let go: the stand-up test fails every step
    s.input.set_action_strength("move_right", 1.0f);
    run(state, s, [&] { s.player->rotate_y(2.0f / RATE); });
}
BENCHMARK(BM_CrouchUnderTheCeiling)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_Slide(benchmark::State& state) {
    Scene s(StandInWorld::OPEN + glm::vec3(0, 0, -10));
    s.input.set_action_strength("crouch", 1.0f);
    // Each timed step slides: a fresh slide is set up (untimed) whenever one ends.
    auto rearm = [&] {
        if (s.player->sliding) return;
        s.player->set_global_position(StandInWorld::OPEN + glm::vec3(0, 0, -10));
        s.player->set_velocity({0.0f, 0.0f, -9.0f});
        s.player->sliding = true;
        s.player->_slide_time = 0.0f;
    };
    rearm();
    run(state, s, rearm);
}
BENCHMARK(BM_Slide)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
