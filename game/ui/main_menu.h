// MainMenu: the first scene.
//
// What stands now are its start-up duties: the mouse is visible and the tree unpaused, the logo
// shows over the backdrop -- a world in backdrop mode on a map drawn at random, in a
// reduced-resolution view of its own, its sound at BACKDROP_VOLUME_DB -- whose orbit lifts the
// start-up cover, a saved player name signs in to the game server, and if nothing has lifted the
// cover after FADE_FALLBACK seconds the menu fades it in itself. The pages (survival, inventory,
// shop, online, settings) join it later.
#pragma once

#include "engine/ui/control.h"
#include "game/core/game.h"

#include <string>

namespace orvel {

class ScaledView;
class World;

class MainMenu : public engine::Control, public BackHandler {
public:
    static constexpr double FADE_FALLBACK = 3.0;        // seconds
    static constexpr float BACKDROP_VOLUME_DB = -14.0f; // the world's sound while the backdrop runs

    MainMenu();
    const char* type_name() const override { return "MainMenu"; }

    void on_ready() override;
    // The back request on the home page with nothing open: not consumed, so the game ends.
    bool go_back() override { return false; }

    // The backdrop's view and world (null when the world scene could not be built).
    ScaledView* backdrop_view() const { return _backdrop_view; }
    World* backdrop() const { return _backdrop; }

    // A map id of the map table, drawn at random.
    static std::string random_map();

private:
    void _build();
    void _sign_in();
    void _build_backdrop();

    ScaledView* _backdrop_view = nullptr;
    World* _backdrop = nullptr;
};

} // namespace orvel
