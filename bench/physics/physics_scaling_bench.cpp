// How the physics tick grows with the level: 20 character bodies walking among N static boxes, at
// 128 ticks a second. Two layouts: the boxes packed on the 120 m floor of bench_physics (denser as
// N grows), and spread at the density of 1,000 boxes on that floor (the floor grows with N). Reports
// the median tick and the median per box; the per-box figure should stay flat in the spread layout.
#include "engine/core/random.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace engine;

constexpr int RATE = 128;
constexpr int CHARACTERS = 20;

class Walker : public CharacterBody3D {
public:
    Walker(uint64_t seed, float reach) : CharacterBody3D("Walker"), _rng(seed), _reach(reach) {
        add_new<CollisionShape3D>(CapsuleShape::make(0.35f, 1.8f))->set_position({0.0f, 0.9f, 0.0f});
        set_collision_layer(4);
        set_collision_mask(1);
    }

    void on_physics_process(double dt) override {
        _timer -= dt;
        if (_timer <= 0.0) {
            _timer = 2.0;
            // Head back toward the middle when near the edge, so nobody walks off the floor.
            glm::vec3 p = global_transform().origin;
            float a = float(_rng.randf() * TAU);
            glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
            if (std::max(std::fabs(p.x), std::fabs(p.z)) > _reach)
                dir = safe_normalize(glm::vec3(-p.x, 0, -p.z));
            _wish = dir * 5.0f;
        }
        glm::vec3 v = velocity();
        v.x = _wish.x;
        v.z = _wish.z;
        v.y = is_on_floor() ? 0.0f : v.y - 14.0f * float(dt);
        set_velocity(v);
        move_and_slide(dt);
    }

private:
    Rng _rng;
    float _reach;
    glm::vec3 _wish{0.0f};
    double _timer = 0.0;
};

struct Level {
    Level(int boxes, bool spread) {
        tree.set_physics_ticks_per_second(RATE);
        const float half = spread ? 55.0f * std::sqrt(float(boxes) / 1000.0f) : 55.0f;
        auto* scene = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Level")));
        auto* floor = scene->add_new<StaticBody3D>("Floor");
        floor->set_position({0.0f, -0.5f, 0.0f});
        floor->set_collision_mask(0);
        floor->add_new<CollisionShape3D>(BoxShape::make({2.0f * half + 10.0f, 1.0f, 2.0f * half + 10.0f}));
        Rng rng(7);
        for (int i = 0; i < boxes; ++i) {
            glm::vec3 size(float(rng.randf_range(0.5, 3.0)), float(rng.randf_range(0.3, 3.0)),
                           float(rng.randf_range(0.5, 3.0)));
            auto* box = scene->add_new<StaticBody3D>("Box" + std::to_string(i));
            box->set_position(
                {float(rng.randf_range(-half, half)), size.y * 0.5f, float(rng.randf_range(-half, half))});
            box->set_rotation({0.0f, float(rng.randf_range(0.0, TAU)), 0.0f});
            box->set_collision_mask(0);
            box->add_new<CollisionShape3D>(BoxShape::make(size));
        }
        for (int i = 0; i < CHARACTERS; ++i) {
            auto* w = scene->add_new<Walker>(100 + uint64_t(i), half * 0.8f);
            w->set_name("Walker" + std::to_string(i));
            w->set_position({float(rng.randf_range(-40.0, 40.0)), 0.0f, float(rng.randf_range(-40.0, 40.0))});
            walkers.push_back(w);
        }
        for (int i = 0; i < RATE; ++i) tree.step(1.0 / RATE); // settle
    }

    SceneTree tree;
    std::vector<Walker*> walkers;
};

void run(benchmark::State& state, bool spread) {
    const int boxes = int(state.range(0));
    Level level(boxes, spread);
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        level.tree.step(1.0 / RATE);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // Every walker must still stand on the floor: a tick that lets them fall through times nothing.
    for (Walker* w : level.walkers)
        if (w->global_transform().origin.y < -1.0f) state.SkipWithError("a walker fell through the floor");
    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    state.counters["median_us"] = median;
    state.counters["ns_per_box"] = median * 1000.0 / boxes;
}

void BM_TickPacked(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_TickPacked)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_TickSpread(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_TickSpread)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
