// Crosshair: draws the crosshair of the crosshair settings on any canvas item, pixel-exact.
//
// The HUD draws the live crosshair with the weapon's spread; the settings panel draws previews.
// Everything is laid out in whole screen pixels and converted back into the item's own
// coordinates, so lines fall on pixel boundaries at any interface scale.
#pragma once

#include <glm/vec2.hpp>

namespace engine {
class CanvasItem;
}

namespace orvel {

class Game;

class Crosshair {
public:
    // Draws on `canvas` centred at `centre` (the item's own coordinates). spread: the weapon's
    // spread in the item's units, which widens the gap when ch_dynamic is on; fade scales the
    // opacity; gun false (knife, fists, grenade) draws only the centre dot. Nothing is drawn for
    // the style Off or an opacity of 0.01 or less.
    static void draw(const Game& game, engine::CanvasItem& canvas, glm::vec2 centre, float spread,
                     float fade = 1.0f, bool gun = true);
    // The same with the running Game's settings; nothing without one.
    static void draw(engine::CanvasItem& canvas, glm::vec2 centre, float spread, float fade = 1.0f,
                     bool gun = true);

    static constexpr int CIRCLE_SEGMENTS = 64;
};

} // namespace orvel
