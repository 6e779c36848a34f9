// ORVEL: opens the window, creates the singletons and runs the scene tree until the window closes.
#include "engine/app/app.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/os/os.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/core/sfx.h"

int main() {
    engine::AppConfig config;
#ifdef ORVEL_MOBILE_PROFILE
    config.profile = engine::RenderProfile::Mobile;
#endif
    engine::App app;
    if (!app.open(config)) {
        engine::log_error("ORVEL needs OpenGL 3.3 (or OpenGL ES 3.0 in the mobile build) to start");
        return 1;
    }
    int code = 0;
    {
        engine::SceneTree tree;
        engine::AudioServer audio;
        engine::Input input(tree, std::make_unique<engine::SdlInputDevice>());

        // The singletons, in this order, before the first scene.
        auto* game = tree.root()->add(std::make_unique<orvel::Game>(orvel::make_engine_platform()));
        if (game->is_mobile()) game->apply_preset(game->phone_tier());
        game->load_settings();
        game->apply_settings();
        tree.add_input_hook(game, 10, [game](engine::InputEvent& ev) { return game->handle_global_key(ev); });
        tree.root()->add(std::make_unique<orvel::Sfx>(orvel::SfxOptions{.mobile = engine::is_mobile()}));

        code = app.run(tree);
        game->save_settings();
    }
    app.close();
    return code;
}
