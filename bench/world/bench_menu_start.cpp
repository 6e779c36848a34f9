// bench_menu_start: from the game's start to the first drawn frame of the main menu's orbiting
// backdrop. Each run is a fresh process that starts as the game does (window, renderer, the
// singletons, the theme, the main menu) and stops once the frame that first shows the backdrop's
// camera has been drawn and finished.
//
//   xvfb-run -a bench_menu_start [--runs N] [--stand-in | --map ID]
//
// --stand-in puts the walk tool's stand-in level in the backdrop, --map the map of that id (as the
// menu would build it); without either the menu draws its map at random. Prints the medians in ms from
// the start: the window open, the singletons made (Game's start-up, the theme, every sound
// synthesised), the menu and its backdrop loaded, the first frame drawn.
#include "engine/app/app.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/os/os.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/core/game.h"
#include "game/interface/game_theme.h"
#include "game/online/net.h"
#include "game/scenes.h"
#include "game/sfx/sfx.h"
#include "game/ui/main_menu.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/map_registry.h"
#include "game/world/world.h"
#include "tools/walk/stand_in_map.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

bool backdrop_shown(engine::SceneTree& tree) {
    auto* menu = dynamic_cast<orvel::MainMenu*>(tree.current_scene());
    orvel::World* w = menu ? menu->backdrop() : nullptr;
    return w && w->backdrop_camera() && w->backdrop_camera()->is_current();
}

// One start, as main.cpp makes it; writes "mark ms" lines to `out`.
int one_start(bool stand_in, const std::string& map_id, FILE* out) {
    const Clock::time_point start = Clock::now();
    engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    // Marks the moment the backdrop world starts building its map.
    orvel::MapRegistry::set_override(
        [&](orvel::World& w) -> std::unique_ptr<orvel::MapBase> {
            std::fprintf(out, "map %.3f\n", ms_since(start));

            if (stand_in) return walk::make_stand_in_map(w);
            const orvel::MapRegistry::Builder* b =
                orvel::MapRegistry::resolve(map_id.empty() ? w.attract_map : map_id);
            return b ? b->make(w) : std::make_unique<orvel::MapBase>(w);
        },
        stand_in ? walk::StandInMap::NAME : map_id);
    engine::AppConfig config;
    engine::App app;
    if (!app.open(config)) return 1;
    auto renderer = engine::Renderer::create_gl(config.profile);
    if (!renderer) return 1;
    std::fprintf(out, "window %.3f\n", ms_since(start));
    engine::SceneTree tree;
    engine::AudioServer audio;
    engine::Input input(tree, std::make_unique<engine::SdlInputDevice>());
    engine::Gui* gui = engine::Gui::install(tree);
    engine::register_physics_types();
    auto* game = tree.root()->add(std::make_unique<orvel::Game>(orvel::make_engine_platform(renderer.get())));
    orvel::install_theme(*game);
    tree.root()->add(std::make_unique<orvel::Sfx>(orvel::SfxOptions{.mobile = engine::is_mobile()}));
    tree.root()->add(std::make_unique<orvel::Net>());
    orvel::register_scene_types();
    tree.change_scene(std::string(orvel::Game::MENU_SCENE));
    std::fprintf(out, "singletons %.3f\n", ms_since(start));
    bool loaded_marked = false;
    app.on_draw = [&](engine::SceneTree& t, glm::ivec2 size) {
        if (t.root()->size() != size) t.root()->set_size(size);
        if (!loaded_marked && backdrop_shown(t)) {
            loaded_marked = true;
            std::fprintf(out, "loaded %.3f\n", ms_since(start));
        }
        renderer->set_window_size(size);
        renderer->begin_frame();
        renderer->render_frame(*t.root(), gui->draw());
    };
    for (int frame = 0; frame < 600; ++frame) {
        app.iterate(tree, 1.0 / 60.0);
        if (backdrop_shown(tree)) {
            renderer->finish();
            std::fprintf(out, "backdrop %.3f\n", ms_since(start));
            std::fprintf(out, "programs %u\n", renderer->stats().programs_compiled);
            const Clock::time_point t = Clock::now();
            app.iterate(tree, 1.0 / 60.0);
            renderer->finish();
            std::fprintf(out, "next %.3f\n", ms_since(t));
            app.on_draw = nullptr;
            return 0;
        }
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 9;
    bool stand_in = false;
    std::string map_id;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--stand-in") {
            stand_in = true;
        } else if (a == "--map" && i + 1 < argc) {
            map_id = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_menu_start [--runs N] [--stand-in | --map ID]\n");
            return 2;
        }
    }
    std::vector<double> window, singletons, map, loaded, backdrop, programs, next;
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            const int code = one_start(stand_in, map_id, out);
            std::fclose(out);
            _exit(code);
        }
        close(fds[1]);
        FILE* in = fdopen(fds[0], "r");
        char mark[32];
        double ms = 0.0;
        while (std::fscanf(in, "%31s %lf", mark, &ms) == 2) {
            if (!std::strcmp(mark, "window")) window.push_back(ms);
            if (!std::strcmp(mark, "singletons")) singletons.push_back(ms);
            if (!std::strcmp(mark, "loaded")) loaded.push_back(ms);
            if (!std::strcmp(mark, "programs")) programs.push_back(ms);
            if (!std::strcmp(mark, "next")) next.push_back(ms);
            if (!std::strcmp(mark, "map")) map.push_back(ms);
            if (!std::strcmp(mark, "backdrop")) backdrop.push_back(ms);
        }
        std::fclose(in);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_menu_start: a run failed (no display?)\n");
            return 1;
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("start to the orbiting backdrop (%s), %d cold runs, medians in ms:\n",
                stand_in         ? "the stand-in level"
                : map_id.empty() ? "a map of the table drawn at random"
                                 : map_id.c_str(),
                runs);
    std::printf("  window open        %8.1f\n  singletons made    %8.1f\n  backdrop map made  %8.1f\n"
                "  menu and backdrop  %8.1f\n"
                "  first frame drawn  %8.1f  (%.0f shader programs built in it)\n",
                median(window), median(singletons), median(map), median(loaded), median(backdrop),
                median(programs));
    std::printf("  (the frame after it takes %.1f)\n", median(next));
    return 0;
}
