// How the physics tick grows with the level: 20 character bodies walking among N static boxes, at
// 128 ticks a second. Two layouts: the boxes packed on the 120 m floor of bench_physics (denser as
// N grows), and spread at the density of 1,000 boxes on that floor (the floor grows with N). Reports
// the median tick and the median per box; the per-box figure should stay flat in the spread layout.
// Then the two costs that grew with the square of the bodies: freeing bodies the space never synced,
// and a tick with many contact monitors.
#include "bench/physics/box_field.h"
#include "engine/core/random.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/rigid_body_3d.h"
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
        Rng rng(7);
        bench::add_box_field(*scene, boxes, half, rng);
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

// Building a level of N boxes and tearing it down in the same frame, before the space ever synced
// them (a map left during loading). Reports the time per box.
void BM_FreeBeforeFirstSync(benchmark::State& state) {
    const int boxes = int(state.range(0));
    SceneTree tree;
    auto* scene = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Level")));
    PhysicsSpace& space = scene->world_3d()->ext<PhysicsSpace>();
    std::vector<StaticBody3D*> made;
    for (auto _ : state) {
        made.clear();
        for (int i = 0; i < boxes; ++i) {
            auto* box = scene->add_new<StaticBody3D>("Box");
            box->set_position({float(i % 100), 0.5f, float(i / 100)});
            box->add_new<CollisionShape3D>(BoxShape::make(glm::vec3(1.0f)));
            made.push_back(box);
        }
        // Last built, first freed: the order that searched the whole list of bodies to sync for each.
        for (size_t i = made.size(); i-- > 0;) made[i]->free();
        if (space.object_count() != 0) state.SkipWithError("bodies left in the space");
    }
    state.counters["ns_per_box"] = benchmark::Counter(
        double(state.iterations()) * boxes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeBeforeFirstSync)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// N crates resting side by side on a floor, every one monitoring its contacts (debris that plays a
// sound when hit): one tick, with the median per crate.
void BM_TickContactMonitors(benchmark::State& state) {
    const int crates = int(state.range(0));
    SceneTree tree;
    tree.set_physics_ticks_per_second(RATE);
    auto* scene = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Level")));
    const int side = int(std::ceil(std::sqrt(float(crates))));
    auto* floor = scene->add_new<StaticBody3D>("Floor");
    floor->set_position({0.0f, -0.5f, 0.0f});
    floor->add_new<CollisionShape3D>(BoxShape::make({3.0f * side + 10.0f, 1.0f, 3.0f * side + 10.0f}));
    std::vector<RigidBody3D*> all;
    int reports = 0;
    for (int i = 0; i < crates; ++i) {
        auto* c = scene->add_new<RigidBody3D>("Crate");
        c->set_position({3.0f * float(i % side - side / 2), 0.5f, 3.0f * float(i / side - side / 2)});
        c->add_new<CollisionShape3D>(BoxShape::make(glm::vec3(1.0f)));
        c->set_contact_monitor(true);
        c->set_max_contacts_reported(4);
        c->set_can_sleep(false);
        c->body_entered.connect([&reports](Node*) { ++reports; });
        all.push_back(c);
    }
    for (int i = 0; i < 8; ++i) tree.step(1.0 / RATE);
    std::vector<double> us;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        tree.step(1.0 / RATE);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // Every crate reported the floor once, and still touches it.
    if (reports != crates) state.SkipWithError("a crate missed its touch of the floor, or reported it again");
    for (RigidBody3D* c : {all.front(), all.back()})
        if (c->colliding_bodies().size() != 1) state.SkipWithError("a crate lost its contact");
    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    state.counters["median_us"] = median;
    state.counters["ns_per_crate"] = median * 1000.0 / crates;
}
BENCHMARK(BM_TickContactMonitors)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
