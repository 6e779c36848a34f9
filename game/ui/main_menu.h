// MainMenu: the first scene.
//
// What stands now are its start-up duties: the mouse is visible and the tree unpaused, the logo
// shows, a saved player name signs in to the game server, and if nothing has lifted the start-up
// cover after FADE_FALLBACK seconds the menu fades it in itself. The pages (survival, inventory,
// shop, online, settings) join it later.
#pragma once

#include "engine/ui/control.h"
#include "game/core/game.h"

namespace orvel {

class MainMenu : public engine::Control, public BackHandler {
public:
    static constexpr double FADE_FALLBACK = 3.0; // seconds

    MainMenu();
    const char* type_name() const override { return "MainMenu"; }

    void on_ready() override;
    // The back request on the home page with nothing open: not consumed, so the game ends.
    bool go_back() override { return false; }

private:
    void _build();
    void _sign_in();
};

} // namespace orvel
