// Cost of one physics tick at 128 ticks a second: 20 character bodies walking, jumping and
// colliding among 1,000 static boxes on a 120 m floor (and among 4,000 and 16,000 boxes on floors as
// much larger, so the boxes stand as densely and the characters meet as many: the tick should grow
// with the boxes no faster than they do). Reports the median tick as a counter: the whole tree tick,
// the moves plus the space's step alone (no walk over the scene's nodes), and the tree tick with the
// characters standing still. Each run checks that the walkers walked and nobody fell through the
// floor.
#include "bench/physics/box_field.h"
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

// Walks like a soldier: a heading that changes every two seconds, a jump now and then, gravity in
// the air, move_and_slide every tick; never further than about 40 m from the middle.
class Soldier : public CharacterBody3D {
public:
    explicit Soldier(uint64_t seed) : CharacterBody3D("Soldier"), _rng(seed) {
        auto capsule = CapsuleShape::make(0.35f, 1.8f);
        add_new<CollisionShape3D>(capsule)->set_position({0.0f, 0.9f, 0.0f});
        set_collision_layer(4);
        set_collision_mask(1);
    }
    bool walking = true;

    void on_physics_process(double dt) override {
        if (!walking) return;
        _timer -= dt;
        if (_timer <= 0.0) {
            _timer = 2.0;
            float a = float(_rng.randf() * TAU);
            _wish = glm::vec3(std::cos(a), 0.0f, std::sin(a)) * 5.0f;
        }
        // Walkers stay among the boxes: past 40 m from the middle they head back (they used to
        // wander off the floor and fall for the rest of the run).
        const glm::vec3 p = global_position();
        if (std::max(std::abs(p.x), std::abs(p.z)) > 40.0f && glm::dot(_wish, p) > 0.0f) {
            _wish = glm::normalize(glm::vec3(-p.x, 0.0f, -p.z)) * 5.0f;
            _timer = 2.0;
        }
        glm::vec3 v = velocity();
        v.x = _wish.x;
        v.z = _wish.z;
        if (is_on_floor() && _rng.chance(1.0 / 200.0))
            v.y = 5.2f;
        else if (!is_on_floor())
            v.y -= 14.0f * float(dt);
        set_velocity(v);
        move_and_slide(dt);
    }

private:
    Rng _rng;
    glm::vec3 _wish{0.0f};
    double _timer = 0.0;
};

struct Level {
    explicit Level(int boxes) {
        // The same density of boxes at every count.
        const float half = 55.0f * std::sqrt(float(boxes) / 1000.0f);
        tree.set_physics_ticks_per_second(RATE);
        auto* scene = static_cast<Node3D*>(tree.set_current_scene(std::make_unique<Node3D>("Level")));
        Rng rng(7);
        bench::add_box_field(*scene, boxes, half, rng);
        for (int i = 0; i < CHARACTERS; ++i) {
            auto* s = scene->add_new<Soldier>(100 + uint64_t(i));
            s->set_name("Soldier" + std::to_string(i));
            s->set_position({float(rng.randf_range(-40.0, 40.0)), 0.0f, float(rng.randf_range(-40.0, 40.0))});
            soldiers.push_back(s);
        }
        for (int i = 0; i < RATE; ++i) tick(); // settle: spawns inside boxes get pushed out
    }
    void tick() { tree.step(1.0 / RATE); }

    SceneTree tree;
    std::vector<Soldier*> soldiers;
};

// physics_only: the 20 moves and the space's step, without the scene tree's walk over every node.
void run(benchmark::State& state, bool walking, bool physics_only = false) {
    Level level(int(state.range(0)));
    for (Soldier* s : level.soldiers) s->walking = walking;
    std::vector<glm::vec3> start;
    for (Soldier* s : level.soldiers) start.push_back(s->global_position());
    PhysicsSpace& space = level.soldiers[0]->world_3d()->ext<PhysicsSpace>();
    const double dt = 1.0 / RATE;
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (physics_only) {
            for (Soldier* s : level.soldiers) s->on_physics_process(dt);
            space.physics_step(dt);
            space.after_physics_step();
        } else {
            level.tick();
        }
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // Walkers left their places (a second of ticks or more), still ones stayed, and all stand above
    // the floor's underside.
    const bool long_run = us.size() >= size_t(RATE);
    for (size_t i = 0; i < level.soldiers.size(); ++i) {
        const glm::vec3 p = level.soldiers[i]->global_position();
        const float moved = glm::length(glm::vec2(p.x - start[i].x, p.z - start[i].z));
        if (p.y < -1.0f || !std::isfinite(p.y)) {
            const std::string where = "a character fell through the floor at x " + std::to_string(p.x) +
                                      ", z " + std::to_string(p.z) + " (y " + std::to_string(p.y) + ")";
            return state.SkipWithError(where.c_str());
        }
        if (walking && long_run && moved < 0.5f) return state.SkipWithError("a walker did not walk");
        if (!walking && moved > 0.01f) return state.SkipWithError("a character standing still moved");
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_Tick20CharactersAmongBoxes(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_Tick20CharactersAmongBoxes)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

void BM_MovesAndSpaceStepOnly(benchmark::State& state) {
    run(state, true, true);
}
BENCHMARK(BM_MovesAndSpaceStepOnly)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

void BM_TickCharactersStill(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_TickCharactersStill)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
