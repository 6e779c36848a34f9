// The weapon's two costs that matter: building a Weapon (every gun and knife model instanced, all
// hands and forearms built and merged) as the player scene and the item preview do, and one
// display update of its motion. Run with
//   bench_weapon --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// and quote the medians. The "cold" build also loads and prepares every model file, as the first
// Weapon of a run does; later ones reuse the loaded prototypes.
#include "engine/render/camera_3d.h"
#include "engine/render/gltf_scene.h"
#include "engine/scene/scene_tree.h"
#include "game/look/batcher.h"
#include "game/look/pixel_tex.h"
#include "game/look/skins.h"
#include "game/player/weapon.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using orvel::Weapon;

void build_once(engine::Node* parent) {
    auto* w = parent->add_new<Weapon>();
    benchmark::DoNotOptimize(w);
}

void BM_BuildWeapon(benchmark::State& state) {
    engine::SceneTree tree;
    auto* camera = tree.root()->add_new<engine::Camera3D>("ViewCamera");
    build_once(camera); // the prototypes and prepared materials, as after the first Weapon
    for (auto _ : state) {
        state.PauseTiming();
        while (camera->child_count() > 0) camera->child(0)->free();
        tree.step(0.0);
        state.ResumeTiming();
        build_once(camera);
    }
}
BENCHMARK(BM_BuildWeapon)->Unit(benchmark::kMillisecond);

void BM_BuildWeaponCold(benchmark::State& state) {
    engine::SceneTree tree;
    auto* camera = tree.root()->add_new<engine::Camera3D>("ViewCamera");
    for (auto _ : state) {
        state.PauseTiming();
        while (camera->child_count() > 0) camera->child(0)->free();
        tree.step(0.0);
        engine::GltfScene::clear_cache();
        orvel::PixelTex::clear_caches();
        orvel::Skins::clear_cache();
        orvel::Batcher::clear_cache();
        state.ResumeTiming();
        build_once(camera);
    }
}
BENCHMARK(BM_BuildWeaponCold)->Unit(benchmark::kMillisecond);

// One update of a rifle held while walking and looking around, half aimed, springs moving.
void BM_Animate(benchmark::State& state) {
    engine::SceneTree tree;
    auto* camera = tree.root()->add_new<engine::Camera3D>("ViewCamera");
    auto* w = camera->add_new<Weapon>();
    w->sync_ammo({{"rifle", 30}}, {});
    w->_apply_kind("rifle");
    for (int i = 0; i < 60; ++i) w->animate(1.0 / 60.0, {0, 0}, {0, 0, 0}, true, false, false);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0) w->on_land(0.5);
        w->aiming = (frame / 20) % 2 == 0;
        w->animate(1.0 / 60.0, {3.0f, -1.0f}, {1.5f, 0.0f, -3.0f}, true, false, false);
    }
}
BENCHMARK(BM_Animate)->Unit(benchmark::kMicrosecond);

// The same update while the rifle reloads from empty, again and again: the reload's timeline (the
// magazine, the hand, the gun), the bolt and the dropped magazines' bookkeeping on top.
void BM_AnimateWhileReloading(benchmark::State& state) {
    engine::SceneTree tree;
    auto* camera = tree.root()->add_new<engine::Camera3D>("ViewCamera");
    auto* w = camera->add_new<Weapon>();
    w->setup_online({"rifle"}, "pistol", "fists", 0, {{"rifle", 0}}, {{"556", 1 << 30}}, "rifle", false);
    for (int i = 0; i < 60; ++i) w->animate(1.0 / 60.0, {0, 0}, {0, 0, 0}, true, false, false);
    for (auto _ : state) {
        if (!w->reloading) {
            w->sync_ammo({{"rifle", 0}}, {});
            w->start_reload();
        }
        w->animate(1.0 / 60.0, {3.0f, -1.0f}, {1.5f, 0.0f, -3.0f}, true, false, false);
    }
}
BENCHMARK(BM_AnimateWhileReloading)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
