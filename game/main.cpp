// ORVEL: opens the window and runs the game's scene tree until the window closes.
#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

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
    engine::SceneTree tree;
    int code = app.run(tree);
    app.close();
    return code;
}
