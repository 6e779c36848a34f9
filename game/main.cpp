// ORVEL: opens the window, creates the singletons and runs the scene tree until the game quits.
#include "engine/app/app.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/os/os.h"
#include "engine/physics/physics_types.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/core/game.h"
#include "game/interface/game_theme.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/scenes.h"
#include "game/sfx/sfx.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* USAGE = "usage: orvel [--help]  (no other options: everything is set in the game; "
                              "ORVEL_SERVER, ORVEL_PROFILE and ORVEL_NET_DEBUG come from the environment)";

// The game takes no options besides --help: -1 to go on, else the exit status.
int read_arguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::puts(USAGE);
            return 0;
        }
        std::fprintf(stderr, "orvel: unknown argument '%s' (try --help)\n", argv[i]);
        return 2;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (int status = read_arguments(argc, argv); status >= 0) return status;
    engine::AppConfig config;
#ifdef ORVEL_MOBILE_PROFILE
    config.profile = engine::GlProfile::Mobile;
#endif
    engine::App app;
    std::string why;
    if (!app.open(config, &why)) {
        // One line, nothing allocated yet: the game needs a window with OpenGL 3.3 (or OpenGL ES 3.0
        // in the mobile build).
        std::fprintf(stderr, "orvel: cannot open a window: %s\n", why.c_str());
        return 1;
    }
    auto renderer = engine::Renderer::create_gl(config.profile);
    if (!renderer) {
        app.close();
        return 1;
    }
    int code = 0;
    {
        engine::SceneTree tree;
        engine::AudioServer audio;
        engine::Input input(tree, std::make_unique<engine::SdlInputDevice>());
        engine::Gui* gui = engine::Gui::install(tree);
        engine::register_physics_types();

        // The singletons, in this order, before the first scene. Game runs its start-up as it
        // enters the tree: settings, language, bindings, display and the opaque cover; the theme
        // rests on the fonts the language chose.
        auto* game =
            tree.root()->add(std::make_unique<orvel::Game>(orvel::make_engine_platform(renderer.get())));
        orvel::install_theme(*game);
        tree.root()->add(std::make_unique<orvel::Sfx>(orvel::SfxOptions{.mobile = engine::is_mobile()}));
        tree.root()->add(std::make_unique<orvel::Net>());
        orvel::register_scene_types();
        orvel::NetMatch::install_in_worlds();
        tree.change_scene(std::string(orvel::Game::MENU_SCENE));

        app.on_draw = [&](engine::SceneTree& t, glm::ivec2 size) {
            if (t.root()->size() != size) t.root()->set_size(size);
            renderer->set_window_size(size);
            renderer->begin_frame();
            renderer->render_frame(*t.root(), gui->draw());
        };
        // Settings are saved as they change, and on a close request (Game handles it).
        code = app.run(tree);
        app.on_draw = nullptr;
    }
    renderer.reset();
    app.close();
    return code;
}
