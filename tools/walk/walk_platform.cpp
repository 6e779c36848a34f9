/*
 * Builds a Game on the walk platform and applies its bindings at once, so an engine::Input made
 * afterwards misses them: they went to the fallback map.
 */
#include "tools/walk/walk_platform.h"

#include "engine/input/input.h"
#include "game/core/game.h"

namespace walk {

engine::InputMap& WalkPlatform::input_map() {
    if (engine::Input* in = engine::Input::current()) return in->map();
    return _fallback;
}

std::unique_ptr<orvel::Game> make_walk_game(const WalkDevice& device) {
    auto game = std::make_unique<orvel::Game>(std::make_unique<WalkPlatform>(device));
    game->apply_bindings();
    return game;
}

} // namespace walk
