#include "game/ui/main_menu.h"

#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "game/online/net.h"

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

} // namespace orvel
