// Soldier puppets: 20 soldiers driven by one sample each per display update, as the match client
// drives them, and what they cost to draw at a graphics preset.
//
//   bench_enemy [--soldiers N] [--frames N] [--quality low|medium|high] [--draw 0|1]
//
// Driving: every display update (60 a second, physics at the match's 128 ticks) each soldier gets
// a sample that keeps it running in a circle, crouching and standing, aiming and leaning, with a
// shot now and then and a weapon switch every few seconds. Reports the medians of the samples
// alone (net_apply for every soldier), of the rest of the update (the tree's physics ticks,
// process and flush) and of both together, and how often the soldiers' capsules were rebuilt.
//
// Drawing (--draw 1, the default): the same view of the stage drawn at 1280x720 with the game's
// preset applied through Game, once empty and once with the soldiers, frames timed with glFinish;
// reports the medians and the draw calls of each, and the calls per soldier. Run it under Xvfb
// (xvfb-run -a -s "-screen 0 1920x1080x24") or with SDL_VIDEODRIVER=offscreen.
#include "engine/core/math.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/light_3d.h"
#include "engine/render/renderer.h"
#include "game/core/game.h"
#include "game/core/game_platform.h"
#include "game/player/enemy.h"
#include "tools/soldier_stage/stage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;
using soldier_stage::Sample;
using soldier_stage::Stage;

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr int MATCH_RATE = 128;
const char* const GUNS[] = {"rifle", "pistol", "smg", "knife_combat", "shotgun"};

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Soldier i at time t: running round its own circle, crouching every few seconds.
Sample sample_at(int i, double t) {
    Sample m;
    const float r = 2.0f + 0.25f * float(i % 4);
    const float a = float(t * 0.9 + i * 0.7);
    const glm::vec3 centre(-8.0f + 4.0f * float(i % 5), 0.0f, -2.0f - 3.0f * float(i / 5));
    m.pos = centre + glm::vec3(std::cos(a), 0.0f, std::sin(a)) * r;
    m.vel = glm::vec3(-std::sin(a), 0.0f, std::cos(a)) * (r * 0.9f);
    m.yaw = std::atan2(-m.vel.x, -m.vel.z);
    m.pitch = 0.2f * std::sin(float(t) + float(i));
    m.crouch = std::clamp(std::sin(float(t * 1.3) + float(i)) * 2.0f, 0.0f, 1.0f);
    m.aiming = (i + int(t)) % 3 == 0;
    m.lean = (i % 2 ? 0.3f : -0.3f) * std::max(0.0f, std::sin(float(t * 0.7) + float(i)));
    m.weapon = GUNS[(i + int(t / 3.0)) % 5];
    m.back = i % 2 ? "sniper" : "";
    m.reloading = (i + int(t)) % 7 == 0;
    return m;
}

void add_soldiers(Stage& stage, int n) {
    for (int i = 0; i < n; ++i)
        stage.add_soldier({.team = i % 2, .callsign = "Unit " + std::to_string(i)}, sample_at(i, 0.0));
}

// Drives every soldier for one display update and steps the tree; returns the two parts in ms.
std::pair<double, double> update(Stage& stage, int frame) {
    const double t = frame * FRAME;
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < stage.driver->entries.size(); ++i) {
        orvel::Enemy* e = stage.driver->entries[i].soldier.get();
        if (!e) continue;
        const Sample m = sample_at(int(i), t);
        e->net_apply(m.pos, m.yaw, m.pitch, m.crouch, m.vel, m.weapon, m.aiming, m.lean, m.sliding,
                     m.reloading, m.back, m.inspecting, FRAME);
        if ((frame + int(i) * 7) % 40 == 0) e->net_fired(m.pos + glm::vec3(0.0f, 1.4f, -20.0f), "shot");
    }
    const double samples = ms_since(t0);
    const auto t1 = std::chrono::steady_clock::now();
    stage.tree.step(FRAME);
    return {samples, ms_since(t1)};
}

void drive_bench(int soldiers, int frames) {
    Stage stage;
    stage.tree.set_physics_ticks_per_second(MATCH_RATE);
    stage.tree.set_max_physics_steps_per_frame(8);
    stage.driver->set_process(false); // the bench drives the soldiers itself, timed
    add_soldiers(stage, soldiers);
    std::vector<orvel::Enemy*> list;
    for (const auto& e : stage.driver->entries) list.push_back(e.soldier.get());
    for (int f = 0; f < 120; ++f) update(stage, f);
    uint32_t builds_before = 0;
    for (orvel::Enemy* e : list) builds_before += e->shape_builds();
    std::vector<double> samples, rest, total;
    for (int f = 120; f < 120 + frames; ++f) {
        const auto [a, b] = update(stage, f);
        samples.push_back(a);
        rest.push_back(b);
        total.push_back(a + b);
    }
    uint32_t builds = 0;
    for (orvel::Enemy* e : list) builds += e->shape_builds();
    std::printf("bench_enemy drive, %d soldiers, %d display updates at 60/s, physics %d/s:\n", soldiers,
                frames, MATCH_RATE);
    std::printf("  samples (net_apply for all): median %.3f ms (%.1f us per soldier)\n", median(samples),
                1000.0 * median(samples) / soldiers);
    std::printf("  rest of the update (physics ticks, process, flush): median %.3f ms\n", median(rest));
    std::printf("  whole update: median %.3f ms; capsule rebuilds during the run: %u\n", median(total),
                builds - builds_before);
}

struct Drawn {
    double median_ms;
    double submit_ms; // front end and GL calls, before waiting for the GPU
    uint32_t calls, shadow_calls, triangles;
};

Drawn draw_bench(Renderer& r, int soldiers, int frames, int width, int height) {
    Stage stage;
    stage.tree.root()->set_size({width, height});
    stage.tree.set_physics_ticks_per_second(MATCH_RATE);
    stage.look({0.0f, 3.2f, 9.0f}, {0.0f, 0.8f, -5.0f}, 70.0f);
    // The preset's sun: LOW draws one orthogonal shadow map over 40 m.
    const orvel::Game* game = orvel::Game::current();
    const int shadows = game ? game->shadows : 1;
    stage.sun->shadow_mode = shadows <= 1   ? DirectionalShadowMode::Orthogonal
                             : shadows == 2 ? DirectionalShadowMode::Parallel2Splits
                                            : DirectionalShadowMode::Parallel4Splits;
    stage.sun->shadow_max_distance = shadows <= 1 ? 40.0f : shadows == 2 ? 70.0f : 100.0f;
    stage.driver->set_process(false);
    add_soldiers(stage, soldiers);
    RenderTarget target({width, height});
    r.warm_up(*stage.tree.root());
    std::vector<double> ms, submit;
    for (int f = 0; f < frames + 10; ++f) {
        update(stage, f);
        const auto t0 = std::chrono::steady_clock::now();
        r.begin_frame();
        r.render_viewport(*stage.tree.root(), &target);
        const double sent = ms_since(t0);
        r.finish();
        if (f >= 10) {
            ms.push_back(ms_since(t0));
            submit.push_back(sent);
        }
    }
    const FrameStats& st = r.stats();
    return {median(ms), median(submit), st.draw_calls, st.shadow_draw_calls, st.triangles};
}

} // namespace

int main(int argc, char** argv) {
    int soldiers = 20, frames = 600, width = 1280, height = 720;
    bool draw = true;
    int quality = orvel::Quality::LOW;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* a = argv[i];
        const char* v = argv[i + 1];
        if (!std::strcmp(a, "--soldiers"))
            soldiers = std::clamp(std::atoi(v), 1, 200);
        else if (!std::strcmp(a, "--frames"))
            frames = std::clamp(std::atoi(v), 10, 100000);
        else if (!std::strcmp(a, "--draw"))
            draw = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--quality"))
            quality = !std::strcmp(v, "high")     ? orvel::Quality::HIGH
                      : !std::strcmp(v, "medium") ? orvel::Quality::MEDIUM
                                                  : orvel::Quality::LOW;
    }
    orvel::Enemy::rng().set_seed(3);
    drive_bench(soldiers, frames);
    if (!draw) return 0;

    GlContextDesc desc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    std::string error;
    auto ctx = GlContext::create(desc, &error);
    if (!ctx) {
        std::fprintf(stderr, "bench_enemy: %s\n", error.c_str());
        return 1;
    }
    auto renderer = Renderer::create_gl(GlProfile::Desktop);
    if (!renderer) return 1;
    RenderSettings rs;
    rs.shadows_enabled = true;
    renderer->settings() = rs;
    // The game's own preset reaches the renderer through Game, as in the running game.
    orvel::Game game(orvel::make_engine_platform(renderer.get()));
    game.apply_preset(quality);
    game.apply_settings();
    const int draw_frames = std::min(frames, 200);
    const Drawn empty = draw_bench(*renderer, 0, draw_frames, width, height);
    const Drawn full = draw_bench(*renderer, soldiers, draw_frames, width, height);
    const char* names[] = {"LOW", "MEDIUM", "HIGH"};
    std::printf("bench_enemy draw at %s, %dx%d, %d frames:\n", names[quality], width, height, draw_frames);
    std::printf("  stage alone: median %.2f ms (submission %.2f), %u draw calls (%u shadow), %u triangles\n",
                empty.median_ms, empty.submit_ms, empty.calls, empty.shadow_calls, empty.triangles);
    std::printf(
        "  with %d soldiers: median %.2f ms (submission %.2f), %u draw calls (%u shadow), %u triangles\n",
        soldiers, full.median_ms, full.submit_ms, full.calls, full.shadow_calls, full.triangles);
    std::printf("  per soldier: %.1f draw calls (%.1f of them shadow), %.3f ms\n",
                double(full.calls - empty.calls) / soldiers,
                double(full.shadow_calls - empty.shadow_calls) / soldiers,
                (full.median_ms - empty.median_ms) / soldiers);
    return 0;
}
