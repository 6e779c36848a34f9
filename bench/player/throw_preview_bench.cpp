// Cost of one update of the grenade's trajectory preview at 128 steps a second: the release
// point's ray, 384 steps of the grenade's integrator (one ray each) and the landing ring's ray,
// with the dots and the ring placed -- what the player does in every display update while a frag
// is in hand. Reports the median and 99th percentile of the update as counters, for a throw over
// the stand-in level's open floor (it lands, bounces and rests: most steps meet the floor), a throw
// into the wall at close range, a throw straight up (in the air for most of its flight), and the
// open-floor throw among 1,000 scattered crates (a map's worth of level bodies around it).
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/player/player.h"
#include "game/player/throw_preview.h"
#include "game/player/weapon.h"
#include "tools/walk/recording_link.h"
#include "tools/walk/stand_in_world.h"
#include "tools/walk/walk_platform.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using walk::StandInWorld;

constexpr int RATE = 128;

struct Scene {
    Scene(glm::vec3 spot, float yaw, float pitch, int crates = 0) {
        tree.set_physics_ticks_per_second(RATE);
        game = walk::make_walk_game();
        world = static_cast<StandInWorld*>(tree.set_current_scene(std::make_unique<StandInWorld>()));
        engine::Rng rng(29);
        for (int i = 0; i < crates; ++i) {
            const glm::vec3 at(float(rng.randf_range(-40.0, 40.0)), 0.5f,
                               float(rng.randf_range(-40.0, 20.0)));
            if (glm::length(at - spot) < 3.0f) continue; // room to stand
            world->box(at, {1.0f, 1.0f, 1.0f}, "container_teal");
        }
        player = world->add(std::make_unique<orvel::Player>());
        link = world->add(std::make_unique<walk::RecordingLink>(player));
        player->net = link;
        player->respawn(engine::Transform3D(spot));
        player->set_rotation({0.0f, yaw, 0.0f});
        player->head->set_rotation({pitch, 0.0f, 0.0f});
        player->weapon->_apply_kind("grenade");
        for (int i = 0; i < RATE / 4; ++i) tree.step(1.0 / RATE);
    }
    engine::SceneTree tree;
    engine::Input input{tree};
    std::unique_ptr<orvel::Game> game;
    StandInWorld* world = nullptr;
    orvel::Player* player = nullptr;
    walk::RecordingLink* link = nullptr;
};

// One preview update as the player's display update makes it, timed alone.
void run(benchmark::State& state, Scene& s) {
    engine::PhysicsSpace& space = s.world->world_3d()->ext<engine::PhysicsSpace>();
    const float dt = 1.0f / RATE;
    const int steps = int(std::floor(3.0 / double(dt)));
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const orvel::Player::ThrowStart start = s.player->throw_start(0.0);
        s.player->preview->show_flight(space, start.position, start.velocity, steps, dt,
                                       s.player->camera->global_position());
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(s.player->preview->path().back());
    if (s.player->preview->path().size() != size_t(steps)) state.SkipWithError("the flight was cut short");
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["dots"] = s.player->preview->dot_count();
}

void BM_OverTheOpenFloor(benchmark::State& state) {
    Scene s(StandInWorld::OPEN, 0.0f, 0.1f);
    run(state, s);
}
BENCHMARK(BM_OverTheOpenFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_IntoTheWall(benchmark::State& state) {
    Scene s(StandInWorld::WALL, -engine::PI / 2, 0.1f); // the wall 1 m to the east
    run(state, s);
}
BENCHMARK(BM_IntoTheWall)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_StraightUp(benchmark::State& state) {
    Scene s(StandInWorld::OPEN, 0.0f, 1.5f);
    run(state, s);
}
BENCHMARK(BM_StraightUp)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_AmongAThousandCrates(benchmark::State& state) {
    Scene s(StandInWorld::OPEN, 0.0f, 0.1f, 1000);
    run(state, s);
}
BENCHMARK(BM_AmongAThousandCrates)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
