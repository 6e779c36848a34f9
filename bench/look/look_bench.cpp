// The look kit's one-off costs: painting every palette texture (first use of each during a run),
// and batching a large level once it is built. Run with
//   bench_look --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
// and quote the medians.
#include "engine/core/random.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/scene_tree.h"
#include "game/look/batcher.h"
#include "game/look/pixel_tex.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace orvel;

void BM_AllPalettes(benchmark::State& state) {
    for (auto _ : state) {
        PixelTex::clear_caches();
        for (const Palette& p : PixelTex::PALETTES) benchmark::DoNotOptimize(PixelTex::texture(p.name).get());
    }
    state.counters["palettes"] = double(PixelTex::PALETTES.size());
}
BENCHMARK(BM_AllPalettes)->Unit(benchmark::kMicrosecond);

// 5,000 solid boxes (a body holding a shape and a mesh, each mesh with its own palette material)
// over 192 x 192 m (16 cells), inside a running tree as a freshly built world is.
void build_level(engine::Node* world, int boxes) {
    const char* palettes[] = {"concrete", "crate", "container_red", "container_teal",
                              "metal",    "sand",  "brick",         "asphalt"};
    engine::Rng rng(11);
    for (int i = 0; i < boxes; ++i) {
        auto* body = world->add_new<engine::Node3D>("Body" + std::to_string(i));
        body->set_position(
            {float(rng.randf_range(-96, 96)), float(rng.randf_range(0, 6)), float(rng.randf_range(-96, 96))});
        body->add_new<engine::Node3D>("Shape");
        auto* mi = body->add_new<engine::MeshInstance3D>("Mesh");
        mi->set_mesh(engine::BoxMesh::create({float(rng.randf_range(0.5, 4)), float(rng.randf_range(0.5, 4)),
                                              float(rng.randf_range(0.5, 4))}));
        const bool object_space = rng.chance(0.1);
        mi->set_material_override(PixelTex::material(palettes[rng.below(8)], 16.0, !object_space));
    }
}

void BM_Merge5000Boxes(benchmark::State& state) {
    const int boxes = int(state.range(0));
    int batches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<engine::SceneTree>();
        auto* world = tree->root()->add_new<engine::Node3D>("World");
        build_level(world, boxes);
        state.ResumeTiming();
        const int merged = Batcher::merge(world);
        benchmark::DoNotOptimize(merged);
        state.PauseTiming();
        batches = int(world->get_node("Batches")->child_count());
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["batches"] = batches;
}
BENCHMARK(BM_Merge5000Boxes)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
