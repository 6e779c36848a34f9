/*
 * Constructs the Game node and records the latest instance, which current() returns until that
 * instance is destroyed.
 */
#include "game/core/game.h"

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

namespace orvel {

namespace {
Game*& current_game() {
    static Game* g = nullptr;
    return g;
}
} // namespace

Game::Game(std::unique_ptr<GamePlatform> platform) : engine::Node("Game"), _platform(std::move(platform)) {
    set_process_mode(engine::ProcessMode::Always);
    bindings = default_bindings();
    if (_platform->is_mobile()) _apply_phone_start_values();
    current_game() = this;
}

Game::~Game() {
    // A Game constructed later may have taken the slot, and its pointer must stay.
    if (current_game() == this) current_game() = nullptr;
}

Game* Game::current() {
    return current_game();
}

} // namespace orvel
