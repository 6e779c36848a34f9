// backdrop: the main menu as the game starts to it -- the logo over the world in backdrop mode --
// photographed at four points of the backdrop's orbit (0, 90, 180 and 270 degrees).
//
//   backdrop [--width N] [--height N] [--phone] [--quality low|medium|high] [--map ID] [--out DIR]
//
// Without --map the backdrop shows the walk tool's stand-in level; with it, the map of that id as
// the menu would load it. --phone draws as the phone build does; --quality applies that graphics
// preset first.
// Writes DIR/backdrop_000.png ... backdrop_270.png. Needs a display (xvfb-run -a without one).
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/core/game.h"
#include "game/interface/game_theme.h"
#include "game/interface/scaled_view.h"
#include "game/scenes.h"
#include "game/ui/main_menu.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/map_registry.h"
#include "game/world/world.h"
#include "tools/walk/stand_in_map.h"
#include "tools/walk/walk_platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Returns the exit code, so that main can end with "return usage()". 2 means a bad command line;
// failures while running return 1.
int usage() {
    std::fprintf(stderr, "usage: backdrop [--width N] [--height N] [--phone] [--quality low|medium|high] "
                         "[--map ID] [--out DIR]\n");
    return 2;
}

// The whole text must be a number from 64 to 8192. "12x" fails because the parse stops at the x,
// and "" fails because it reads as 0. On failure out keeps its value.
bool parse_size(const char* s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!end || *end || v < 64 || v > 8192) return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A quality of -1 means that no preset was asked for, and the game's own settings stay.
    int width = 1280, height = 720, quality = -1;
    bool phone = false;
    std::string out = ".", map_id;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches none of the branches below and ends
        // in usage(), so argv is not read past its end.
        const bool has_value = i + 1 < argc;
        if (a == "--phone") {
            phone = true;
        } else if (a == "--width" && has_value) {
            if (!parse_size(argv[++i], width)) return usage();
        } else if (a == "--height" && has_value) {
            if (!parse_size(argv[++i], height)) return usage();
        } else if (a == "--quality" && has_value) {
            const std::string q = argv[++i];
            if (q == "low")
                quality = orvel::Quality::LOW;
            else if (q == "medium")
                quality = orvel::Quality::MEDIUM;
            else if (q == "high")
                quality = orvel::Quality::HIGH;
            else
                return usage();
        } else if (a == "--map" && has_value) {
            map_id = argv[++i];
        } else if (a == "--out" && has_value) {
            out = argv[++i];
        } else {
            return usage();
        }
    }
    std::error_code ec;
    // The error code form does not throw when the directory cannot be made. The result is not
    // looked at here; a failure shows when the first picture cannot be written.
    std::filesystem::create_directories(out, ec);

    const engine::GlProfile profile = phone ? engine::GlProfile::Mobile : engine::GlProfile::Desktop;
    engine::GlContextDesc desc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    desc.profile = profile;
    std::string error;
    auto context = engine::GlContext::create(desc, &error);
    if (!context) {
        std::fprintf(stderr, "backdrop: no GL context: %s\n", error.c_str());
        return 1;
    }
    auto renderer = engine::Renderer::create_gl(profile);
    if (!renderer) return 1;
    renderer->set_window_size({width, height});

    engine::SceneTree tree;
    tree.root()->set_size({width, height});
    engine::Input input(tree);
    engine::Gui* gui = engine::Gui::install(tree);
    engine::register_physics_types();
    orvel::register_scene_types();
    auto game = walk::make_walk_game({.mobile = phone, .mobile_renderer = phone, .window_height = height});
    // The preset goes in before apply_settings(), and the renderer then copies what that call
    // pushed. In another order the pictures would be drawn with the earlier settings.
    if (quality >= 0) game->apply_preset(quality);
    game->apply_settings();
    renderer->settings() = game->last_pushed().render;
    orvel::install_theme(*game);
    // The menu draws its backdrop's map at random: this one instead.
    if (map_id.empty()) {
        orvel::MapRegistry::set_override(walk::make_stand_in_map, walk::StandInMap::NAME);
    } else {
        // The id is captured by value and looked up when the menu builds its map. An id that does
        // not resolve gives a plain MapBase, and one that map_exists() does not know is passed
        // under the default map's name.
        orvel::MapRegistry::set_override(
            [map_id](orvel::World& w) -> std::unique_ptr<orvel::MapBase> {
                if (const orvel::MapRegistry::Builder* b = orvel::MapRegistry::resolve(map_id))
                    return b->make(w);
                return std::make_unique<orvel::MapBase>(w);
            },
            orvel::Game::map_exists(map_id) ? map_id : std::string(orvel::Game::DEFAULT_MAP));
    }
    // The override has to be set by now, since the backdrop is asked for straight after this call.
    // The tree takes ownership of the menu; the pointer kept here only refers to it.
    auto* menu = static_cast<orvel::MainMenu*>(tree.set_current_scene(std::make_unique<orvel::MainMenu>()));
    orvel::World* world = menu->backdrop();
    if (!world || !world->backdrop_camera()) {
        std::fprintf(stderr, "backdrop: the menu has no backdrop\n");
        return 1;
    }
    tree.step(0.0);
    renderer->warm_up(*menu->backdrop_view()->viewport());
    for (int degrees : {0, 90, 180, 270}) {
        // The field is in radians, so 90 degrees is stored as about 1.571.
        world->_orbit = double(engine::deg_to_rad(float(degrees)));
        // Throws away the distance left from the previous angle, -1 being no real one. The field
        // is read again, as metres, in the line printed for each picture.
        world->_camera_distance = -1.0f;
        // Both this tick and the steps below pass zero seconds, so elapsed time does not carry the
        // camera on from the angle just set.
        world->_attract_tick(0.0);
        // Each angle is drawn three times, and the screenshot after the loop is taken once the
        // third frame is done.
        for (int i = 0; i < 3; ++i) {
            tree.step(0.0);
            renderer->begin_frame();
            renderer->render_frame(*tree.root(), gui->draw());
        }
        char name[32];
        std::snprintf(name, sizeof name, "backdrop_%03d.png", degrees);
        const std::string path = (std::filesystem::path(out) / name).string();
        // The first picture that cannot be written ends the run with 1; those saved before it stay
        // on disk.
        if (!renderer->save_screenshot(path)) {
            std::fprintf(stderr, "backdrop: could not write %s\n", path.c_str());
            return 1;
        }
        const glm::vec3 at = world->backdrop_camera()->global_position();
        std::printf("%s: camera at (%.2f, %.2f, %.2f), %.2f m from the point it looks at\n", path.c_str(),
                    at.x, at.y, at.z, world->_camera_distance);
    }
    return 0;
}
