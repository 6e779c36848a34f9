// The look kit's one-off costs: painting every palette texture (first use of each during a run),
// and batching a large level once it is built. Run with
//   bench_look --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
// and quote the medians. BM_MergeBoxes runs at 5,000 and 20,000 boxes: batching should grow with the
// level, no faster. Each run checks that every box was merged into the batches.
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

void BM_MergeBoxes(benchmark::State& state) {
    const int boxes = int(state.range(0));
    int batches = 0;
    size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<engine::SceneTree>();
        auto* world = tree->root()->add_new<engine::Node3D>("World");
        build_level(world, boxes);
        state.ResumeTiming();
        const int merged = Batcher::merge(world);
        benchmark::DoNotOptimize(merged);
        state.PauseTiming();
        const engine::Node* out = world->get_node("Batches");
        batches = out ? int(out->child_count()) : 0;
        triangles = 0;
        if (out)
            for (const auto& b : out->children())
                if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(b.get()))
                    triangles += mi->mesh()->surface_arrays(0).positions.size() / 3;
        tree.reset();
        state.ResumeTiming();
        // Every box is eligible: all of them and all their twelve triangles end in the batches.
        if (merged != boxes || triangles != size_t(boxes) * 12) {
            state.SkipWithError(("merged " + std::to_string(merged) + " of " + std::to_string(boxes) +
                                 " boxes into " + std::to_string(triangles) + " triangles")
                                    .c_str());
            return;
        }
    }
    state.counters["batches"] = batches;
}
BENCHMARK(BM_MergeBoxes)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
