// Cost of one display update and one physics tick on trees of 10,000 and 100,000 nodes. The cost per
// node (items_per_second) should not fall as the tree grows. Each run checks that every spinner
// turned once per update and moved once per tick.
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

class Spinner : public engine::Node3D {
public:
    void on_process(double dt) override {
        rotate_y(float(dt));
        ++updates;
    }
    void on_physics_process(double dt) override {
        translate({0.0f, float(dt) * 0.01f, 0.0f});
        ++ticks;
    }
    int64_t updates = 0, ticks = 0;
};

// `nodes` nodes: groups of 99 spinners under plain Node3D parents.
std::vector<Spinner*> build(engine::SceneTree& tree, int nodes) {
    std::vector<Spinner*> spinners;
    auto scene = std::make_unique<engine::Node3D>("Level");
    for (int g = 0; g < nodes / 100; ++g) {
        auto* parent = scene->add_new<engine::Node3D>("Group");
        for (int i = 0; i < 99; ++i) spinners.push_back(parent->add_new<Spinner>());
    }
    tree.set_current_scene(std::move(scene));
    return spinners;
}

// Every spinner ran `updates` display updates and `ticks` physics ticks (-1: as many as the first).
void check(benchmark::State& state, const std::vector<Spinner*>& spinners, int64_t updates, int64_t ticks) {
    if (spinners.empty()) return state.SkipWithError("no spinners");
    if (ticks < 0) ticks = spinners.front()->ticks;
    for (const Spinner* s : spinners)
        if (s->updates != updates || s->ticks != ticks) {
            state.SkipWithError(("a spinner ran " + std::to_string(s->updates) + " updates and " +
                                 std::to_string(s->ticks) + " ticks, not " + std::to_string(updates) +
                                 " and " + std::to_string(ticks))
                                    .c_str());
            return;
        }
}

void BM_DisplayUpdateAndTick(benchmark::State& state) {
    const int nodes = int(state.range(0));
    engine::SceneTree tree;
    tree.set_physics_ticks_per_second(60);
    const auto spinners = build(tree, nodes);
    for (auto _ : state) tree.step(1.0 / 60.0); // one tick and one update per step
    check(state, spinners, int64_t(state.iterations()), int64_t(state.iterations()));
    state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_DisplayUpdateAndTick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_DisplayUpdateOnly(benchmark::State& state) {
    const int nodes = int(state.range(0));
    engine::SceneTree tree;
    tree.set_physics_ticks_per_second(1);
    const auto spinners = build(tree, nodes);
    int64_t steps = 0;
    for (auto _ : state) {
        tree.step(1.0 / 1000.0);
        ++steps;
    }
    check(state, spinners, steps, -1);
    state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_DisplayUpdateOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
