// bench_world_load: the world scene's load of a map, from the first call to the first drawn image,
// split by step. Each run is a fresh process (nothing cached: palettes, materials, shader
// programs), drawn by the GL renderer into a hidden 1280 x 720 window.
//
//   xvfb-run -a bench_world_load [--runs N] [--map ID] [--quality low|medium|high]
//
// Without --map the map is the walk tool's stand-in level (no map of the game is built yet; an id
// whose builder does not exist builds an empty level). Prints the median of every step, in ms.
#include "engine/core/log.h"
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
#include "tools/walk/stand_in_map.h"
#include "tools/walk/walk_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 9;
    std::string map;
    int quality = orvel::Quality::HIGH;
};

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One cold load; writes "step ms" lines to `out` in order.
int one_load(const Options& o, FILE* out) {
    engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    engine::GlContextDesc desc;
    desc.width = 1280;
    desc.height = 720;
    desc.visible = false;
    std::string error;
    auto context = engine::GlContext::create(desc, &error);
    if (!context) return 1;
    auto renderer = engine::Renderer::create_gl(engine::GlProfile::Desktop);
    if (!renderer) return 1;
    renderer->set_window_size({1280, 720});
    engine::SceneTree tree;
    tree.root()->set_size({1280, 720});
    engine::Gui* gui = engine::Gui::install(tree);
    engine::register_physics_types();
    orvel::register_scene_types();
    auto game = walk::make_walk_game();
    game->apply_preset(o.quality);
    game->apply_settings();
    renderer->settings() = game->last_pushed().render;
    if (o.map.empty())
        orvel::MapRegistry::set_override(walk::make_stand_in_map, walk::StandInMap::NAME);
    else
        game->map_id = o.map;

    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    auto lap = [&](const char* step) {
        std::fprintf(out, "%s %.4f\n", step, ms_since(last));
        last = Clock::now();
    };
    std::unique_ptr<engine::Node> scene =
        engine::SceneLoader::get().instantiate(std::string(orvel::Game::WORLD_SCENE));
    auto* world = dynamic_cast<orvel::World*>(scene.get());
    if (!world) return 1;
    lap("scene");
    // "ready" is the scene's children (the player with its weapon's rig) entering the tree.
    world->load_observer = [&](std::string_view step) { lap(std::string(step).c_str()); };
    tree.set_current_scene(std::move(scene), std::string(orvel::Game::WORLD_SCENE));
    world->load_observer = nullptr;
    lap("rest");
    tree.step(1.0 / 60.0);
    lap("update");
    renderer->begin_frame();
    renderer->render_frame(*tree.root(), gui->draw());
    renderer->finish();
    lap("draw");
    std::fprintf(out, "total %.4f\n", ms_since(start));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--map" && i + 1 < argc)
            o.map = argv[++i];
        else if (a == "--quality" && i + 1 < argc) {
            const std::string q = argv[++i];
            o.quality = q == "low"      ? orvel::Quality::LOW
                        : q == "medium" ? orvel::Quality::MEDIUM
                                        : orvel::Quality::HIGH;
        } else {
            std::fprintf(stderr,
                         "usage: bench_world_load [--runs N] [--map ID] [--quality low|medium|high]\n");
            return 2;
        }
    }
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;
    for (int r = 0; r < o.runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            const int code = one_load(o, out);
            std::fclose(out);
            _exit(code);
        }
        close(fds[1]);
        FILE* in = fdopen(fds[0], "r");
        char step[64];
        double ms = 0.0;
        while (std::fscanf(in, "%63s %lf", step, &ms) == 2) {
            if (!times.count(step)) order.push_back(step);
            times[step].push_back(ms);
        }
        std::fclose(in);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_world_load: a run failed (no GL context?)\n");
            return 1;
        }
    }
    std::printf("world load of %s, %d cold runs, medians in ms:\n",
                o.map.empty() ? "the stand-in level" : o.map.c_str(), o.runs);
    for (const std::string& step : order) {
        std::vector<double>& v = times[step];
        std::sort(v.begin(), v.end());
        std::printf("  %-14s %8.3f\n", step.c_str(), v[v.size() / 2]);
    }
    return 0;
}
