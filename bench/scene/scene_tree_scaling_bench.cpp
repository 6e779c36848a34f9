// How the tree's step grows with the tree: one tick and one display update on N nodes, built as in
// bench_scene_tree (groups of 99 spinners under plain Node3D parents), and the same tree where most
// nodes have nothing to do. Reports the time per node; it should stay flat from 10,000 to 100,000
// nodes.
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

class Spinner : public engine::Node3D {
public:
    void on_process(double dt) override { rotate_y(float(dt)); }
    void on_physics_process(double dt) override { translate({0.0f, float(dt) * 0.01f, 0.0f}); }
};

// Groups of 100 nodes: a plain Node3D parent and 99 children, of which every `busy_every`-th is a
// spinner and the rest plain Node3D (level geometry: updates switched on, nothing to do).
std::vector<Spinner*> build(engine::SceneTree& tree, int nodes, int busy_every) {
    std::vector<Spinner*> spinners;
    auto scene = std::make_unique<engine::Node3D>("Level");
    for (int g = 0; g < nodes / 100; ++g) {
        auto* parent = scene->add_new<engine::Node3D>("Group");
        for (int i = 0; i < 99; ++i) {
            if (i % busy_every == 0)
                spinners.push_back(parent->add_new<Spinner>());
            else
                parent->add_new<engine::Node3D>("Still");
        }
    }
    tree.set_current_scene(std::move(scene));
    return spinners;
}

void run(benchmark::State& state, int busy_every) {
    const int nodes = int(state.range(0));
    engine::SceneTree tree;
    tree.set_physics_ticks_per_second(60);
    std::vector<Spinner*> spinners = build(tree, nodes, busy_every);
    int64_t steps = 0;
    for (auto _ : state) {
        tree.step(1.0 / 60.0);
        ++steps;
    }
    // Every spinner must have turned once per step and risen once per tick.
    const float want = float(steps) / 60.0f;
    for (Spinner* s : {spinners.front(), spinners[spinners.size() / 2], spinners.back()})
        if (std::fabs(s->rotation().y - want) > 1e-3f * std::max(1.0f, want))
            state.SkipWithError("a spinner missed its update");
    state.SetItemsProcessed(state.iterations() * nodes);
    state.counters["s_per_node"] = benchmark::Counter(
        double(state.iterations()) * nodes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every node but the group parents spins.
void BM_StepPerNode(benchmark::State& state) {
    run(state, 1);
}
BENCHMARK(BM_StepPerNode)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One node in 33 spins; the time is still given per node of the tree.
void BM_StepMostlyStill(benchmark::State& state) {
    run(state, 33);
}
BENCHMARK(BM_StepMostlyStill)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
