// Cost of one display update and one physics tick on a tree of 10,000 nodes.
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

#include <benchmark/benchmark.h>

namespace {

class Spinner : public engine::Node3D {
public:
    void on_process(double dt) override { rotate_y(float(dt)); }
    void on_physics_process(double dt) override { translate({0.0f, float(dt) * 0.01f, 0.0f}); }
};

// 10,000 nodes: 100 groups of 99 spinners under plain Node3D parents.
void build(engine::SceneTree& tree) {
    auto scene = std::make_unique<engine::Node3D>("Level");
    for (int g = 0; g < 100; ++g) {
        auto* parent = scene->add_new<engine::Node3D>("Group");
        for (int i = 0; i < 99; ++i) parent->add_new<Spinner>();
    }
    tree.set_current_scene(std::move(scene));
}

void BM_DisplayUpdateAndTick(benchmark::State& state) {
    engine::SceneTree tree;
    tree.set_physics_ticks_per_second(60);
    build(tree);
    for (auto _ : state) tree.step(1.0 / 60.0); // one tick and one update per step
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DisplayUpdateAndTick)->Unit(benchmark::kMicrosecond);

void BM_DisplayUpdateOnly(benchmark::State& state) {
    engine::SceneTree tree;
    tree.set_physics_ticks_per_second(1);
    build(tree);
    for (auto _ : state) tree.step(1.0 / 1000.0);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DisplayUpdateOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
