// bench_maps: what each map costs -- its build, face deconfliction and batching, and then, from the
// player's start at 1280 x 720, the draw calls of a frame and the frame rate at LOW and at HIGH.
//
//   xvfb-run -a bench_maps [--runs N] [--frames N] [--passes] [ID ...]
//
// Without ids every map of the table is measured (an id whose builder is not built yet loads the
// yard, and says so). Each run of a map is a fresh process: it loads the map at LOW, cold (the
// palettes' textures and materials are made then, as in the game's first load), draws the warm-up
// and --frames frames, then loads it again at HIGH, warm, and draws as many. Frames are finished
// with glFinish, so the time is llvmpipe's too. Prints medians over the runs: build (build and
// build_outside), deconflict and batch in ms (cold; the warm build in brackets), the draw calls of
// a frame and the frame rate at each quality, and how many of the calls draw the sun's shadows.
// --passes adds, per quality, where a frame's time goes (the renderer's passes, timed in frames of
// their own after the measured ones).
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics_types.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/core/game.h"
#include "game/scenes.h"
#include "game/world/maps/map_registry.h"
#include "game/world/world.h"
#include "tools/walk/walk_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr const char* PASS_NAMES[] = {"front",   "shadows",     "prepass", "opaque",
                                      "effects", "transparent", "post"};
static_assert(std::size(PASS_NAMES) == size_t(engine::RenderPass::Count));
bool g_passes = false;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One load of `id` at `quality` and `frames` drawn frames; writes "<prefix>.<figure> value" lines.
bool measure(engine::SceneTree& tree, engine::Renderer& renderer, engine::Gui& gui, orvel::Game& game,
             const std::string& id, int quality, int frames, const char* prefix, FILE* out) {
    game.apply_preset(quality);
    game.apply_settings();
    renderer.settings() = game.last_pushed().render;
    game.map_id = id;

    std::map<std::string, double> step_ms;
    Clock::time_point last = Clock::now();
    std::unique_ptr<engine::Node> scene =
        engine::SceneLoader::get().instantiate(std::string(orvel::Game::WORLD_SCENE));
    auto* world = dynamic_cast<orvel::World*>(scene.get());
    if (!world) return false;
    world->load_observer = [&](std::string_view step) {
        step_ms[std::string(step)] = ms_since(last);
        last = Clock::now();
    };
    tree.set_current_scene(std::move(scene), std::string(orvel::Game::WORLD_SCENE));
    world->load_observer = nullptr;
    std::fprintf(out, "%s.build %.4f\n", prefix, step_ms["build"] + step_ms["build_outside"]);
    std::fprintf(out, "%s.deconflict %.4f\n", prefix, step_ms["deconflict"]);
    std::fprintf(out, "%s.batch %.4f\n", prefix, step_ms["batch"]);

    // The warm-up under the cover, then the frames from the start.
    renderer.warm_up(*tree.root());
    auto frame = [&] {
        tree.step(1.0 / 60.0);
        renderer.begin_frame();
        renderer.render_frame(*tree.root(), gui.draw());
        renderer.finish();
    };
    for (int i = 0; i < orvel::World::WARM_UP_FIRST_WAIT + orvel::World::WARM_UP_SHOW + 30; ++i) frame();
    std::vector<double> times;
    uint32_t calls = 0, shadow_calls = 0;
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point t = Clock::now();
        frame();
        times.push_back(ms_since(t));
        calls = renderer.stats().draw_calls;
        shadow_calls = renderer.stats().shadow_draw_calls;
    }
    std::fprintf(out, "%s.calls %u\n", prefix, calls);
    std::fprintf(out, "%s.shadow_calls %u\n", prefix, shadow_calls);
    std::fprintf(out, "%s.fps %.3f\n", prefix, 1000.0 / median(times));
    if (g_passes) {
        renderer.settings().measure_passes = true;
        std::vector<double> pass[std::size(PASS_NAMES)];
        for (int i = 0; i < frames; ++i) {
            frame();
            for (size_t p = 0; p < std::size(PASS_NAMES); ++p) pass[p].push_back(renderer.stats().pass_ms[p]);
        }
        for (size_t p = 0; p < std::size(PASS_NAMES); ++p)
            std::fprintf(out, "%s.pass.%s %.4f\n", prefix, PASS_NAMES[p], median(pass[p]));
        renderer.settings().measure_passes = false;
    }
    return true;
}

int one_run(const std::string& id, int frames, FILE* out) {
    engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    engine::GlContextDesc desc;
    desc.width = WIDTH;
    desc.height = HEIGHT;
    desc.visible = false;
    std::string error;
    auto context = engine::GlContext::create(desc, &error);
    if (!context) return 1;
    auto renderer = engine::Renderer::create_gl(engine::GlProfile::Desktop);
    if (!renderer) return 1;
    renderer->set_window_size({WIDTH, HEIGHT});
    engine::SceneTree tree;
    tree.root()->set_size({WIDTH, HEIGHT});
    engine::Input input(tree);
    engine::Gui* gui = engine::Gui::install(tree);
    engine::register_physics_types();
    orvel::register_scene_types();
    auto game = walk::make_walk_game({.window_height = HEIGHT});
    game->mode = "menu"; // offline: no match client
    if (!measure(tree, *renderer, *gui, *game, id, orvel::Quality::LOW, frames, "low", out)) return 1;
    if (!measure(tree, *renderer, *gui, *game, id, orvel::Quality::HIGH, frames, "high", out)) return 1;
    return 0;
}

// The runs of one map in fresh processes: figure name to its values.
bool run_map(const std::string& id, int runs, int frames,
             std::map<std::string, std::vector<double>>& figures) {
    std::fflush(stdout); // a child must not print what the parent has buffered
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            const int code = one_run(id, frames, out);
            std::fclose(out);
            _exit(code);
        }
        close(fds[1]);
        FILE* in = fdopen(fds[0], "r");
        char name[64];
        double value = 0.0;
        while (std::fscanf(in, "%63s %lf", name, &value) == 2) figures[name].push_back(value);
        std::fclose(in);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5, frames = 60;
    std::vector<std::string> ids;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--passes") {
            g_passes = true;
        } else if (a.starts_with("--")) {
            std::fprintf(stderr, "usage: bench_maps [--runs N] [--frames N] [--passes] [ID ...]\n");
            return 2;
        } else {
            ids.push_back(a);
        }
    }
    if (ids.empty())
        for (const auto& row : orvel::Game::MAPS) ids.emplace_back(row.id);

    std::printf("maps at 1280x720 from the player's start, %d runs of %d frames, medians\n", runs, frames);
    std::printf("%-10s %20s %10s %8s %8s   %-13s %-13s %s\n", "map", "build ms (warm)", "deconflict", "batch",
                "total", "calls low/high", "fps low/high", "of the calls, shadows low/high");
    for (const std::string& id : ids) {
        std::map<std::string, std::vector<double>> f;
        if (!run_map(id, runs, frames, f)) {
            std::fprintf(stderr, "bench_maps: a run of %s failed (no GL context?)\n", id.c_str());
            return 1;
        }
        const orvel::MapRegistry::Builder* b = orvel::MapRegistry::resolve(id);
        const bool own = b && b->name == orvel::Game::map_script(id);
        const double build = median(f["low.build"]), deconflict = median(f["low.deconflict"]),
                     batch = median(f["low.batch"]);
        char warm[32];
        std::snprintf(warm, sizeof warm, "%.1f (%.1f)", build, median(f["high.build"]));
        std::printf("%-10s %20s %10.1f %8.1f %8.1f   %5.0f / %-5.0f %5.1f / %-5.1f %5.0f / %-5.0f%s\n",
                    id.c_str(), warm, deconflict, batch, build + deconflict + batch, median(f["low.calls"]),
                    median(f["high.calls"]), median(f["low.fps"]), median(f["high.fps"]),
                    median(f["low.shadow_calls"]), median(f["high.shadow_calls"]),
                    own ? "" : "  (no builder yet: the yard)");
        if (g_passes)
            for (const char* q : {"low", "high"}) {
                std::printf("  %-4s ms:", q);
                for (const char* p : PASS_NAMES)
                    std::printf(" %s %.2f", p, median(f[std::string(q) + ".pass." + p]));
                std::printf("\n");
            }
        std::fflush(stdout);
    }
    return 0;
}
