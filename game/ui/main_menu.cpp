#include "game/ui/main_menu.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "game/interface/scaled_view.h"
#include "game/online/net.h"
#include "game/sfx/sfx.h"
#include "game/world/world.h"

namespace orvel {

MainMenu::MainMenu() : engine::Control("MainMenu") {}

void MainMenu::on_ready() {
    set_anchors_preset(engine::LayoutPreset::FullRect);
    Game* game = Game::current();
    if (game && game->theme) set_theme(game->theme);
    _build();
    if (!game || !tree()) return;
    game->platform().show_mouse();
    tree()->set_pause(false);
    _sign_in();
    tree()->create_timer(this, FADE_FALLBACK, [] {
        Game* g = Game::current();
        if (g && g->fade_opacity() > 0.99f) g->fade_in();
    });
    _build_backdrop();
}

// A saved name signs in at once while offline. Not after a connection that ended with a text (a
// kick, a refused sign-in, a lost connection): that text is for the player to read, and only the
// player starts the next attempt.
void MainMenu::_sign_in() {
    Game* game = Game::current();
    Net* net = Net::current();
    if (!game || !net || game->net_name.empty()) return;
    if (net->status() != Net::Status::OFFLINE || !net->end_text().empty()) return;
    net->connect_to(Net::server_address(), game->net_name);
}

void MainMenu::_build() {
    auto logo = std::make_unique<engine::Label>("ORVEL");
    logo->set_name("Logo");
    logo->set_anchors_preset(engine::LayoutPreset::FullRect);
    logo->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    logo->set_vertical_alignment(engine::VerticalAlignment::Center);
    logo->add_theme_font_size_override("font_size", 72);
    if (Game* game = Game::current(); game && game->title_font)
        logo->add_theme_font_override("font", game->title_font);
    add_child(std::move(logo));
}

std::string MainMenu::random_map() {
    engine::Rng rng;
    rng.randomize();
    return std::string(Game::MAPS[rng.below(uint32_t(Game::MAPS.size()))].id);
}

// The backdrop lies under everything else of the menu: a view without a camera of its own, with a
// 3D world of its own, holding a world scene in backdrop mode (the world brings its camera).
void MainMenu::_build_backdrop() {
    std::unique_ptr<engine::Node> scene =
        engine::SceneLoader::get().instantiate(std::string(Game::WORLD_SCENE));
    auto* world = dynamic_cast<World*>(scene.get());
    if (!world) {
        engine::log_warn("MainMenu: the world scene could not be built; the menu has no backdrop");
        return;
    }
    world->attract = true;
    world->attract_map = random_map();
    auto view = std::make_unique<ScaledView>(false);
    view->set_name("Backdrop");
    view->viewport()->set_own_world_3d(true);
    _backdrop_view = static_cast<ScaledView*>(add_child_at(std::move(view), 0));
    if (Sfx* sfx = Sfx::current()) sfx->set_world_volume(BACKDROP_VOLUME_DB);
    _backdrop = static_cast<World*>(_backdrop_view->viewport()->add_child(std::move(scene)));
}

} // namespace orvel
