// WeaponPickup: a gun lying on the ground in a survival match, over a glowing disc in its tier's
// colour.
//
// Like AmmoPickup it only shows what the server's drop list holds (the match client makes, places
// and frees it; taking it is the "interact" request): the gun on its side floats and turns, and a
// label over it names the gun and its tier while the player stands within LABEL_DISTANCE, with a
// third line naming the key that swaps it in when the player's weapon would not take it by itself.
// The label's text is rebuilt in every display update while it shows, so it follows the interface
// language and the key bindings; the text is shaped again only when it changed.
//
// A trigger volume with no collision layer and no mask, and no lifetime of its own (see
// AmmoPickup). `gun` is set before it enters the tree; the match client reads it back to choose
// the pick-up prompt. Units: metres, seconds, radians. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/physics/area_3d.h"

#include <array>
#include <string>

namespace engine {
class Label3D;
}

namespace orvel {

class WeaponPickup : public engine::Area3D {
public:
    // The disc's and the label's colour by the gun's tier (Weapon::TIER_NAMES).
    static constexpr std::array<engine::Color, 3> TIER_COLORS = {engine::Color{0.85f, 0.88f, 0.92f},
                                                                 engine::Color{0.45f, 0.85f, 0.5f},
                                                                 engine::Color{0.45f, 0.65f, 1.0f}};
    static constexpr float DISC_RADIUS = 0.7f;  // metres
    static constexpr float DISC_HEIGHT = 0.02f; // metres; also its centre's height
    static constexpr float DISC_ENERGY = 1.2f;
    static constexpr float FLOAT_HEIGHT = 0.75f;  // metres; the holder's height at rest
    static constexpr float BOB = 0.06f;           // metres up and down
    static constexpr float BOB_RATE = 2.2f;       // radians of the bob per second
    static constexpr float TURN_RATE = 0.9f;      // rad/s about the vertical
    static constexpr float LABEL_HEIGHT = 1.5f;   // metres above the pickup
    static constexpr float LABEL_PIXEL = 0.0045f; // metres per text pixel
    static constexpr int LABEL_FONT = 40;         // pixels
    static constexpr int LABEL_OUTLINE = 8;       // pixels
    static constexpr double LABEL_DISTANCE = 5.0; // metres from the player within which it shows

    WeaponPickup();
    ~WeaponPickup() override;
    const char* type_name() const override { return "WeaponPickup"; }

    // --- Set by the match client before the pickup enters the tree ---
    std::string gun = "smg";   // the gun shown (a weapon id)
    bool display_only = false; // look only, no trigger, no lifetime

    // The colour of a tier, clamped into the table.
    static engine::Color tier_color(int tier);
    // The label's lines for the player's weapon at this moment: the gun's name and its tier's,
    // translated, and the swap hint when that weapon would not take the gun by itself.
    std::string label_text() const;

    // --- Built on entering the tree ---
    engine::Node3D* holder = nullptr; // bobs and turns with the gun inside
    engine::Label3D* label = nullptr; // hidden unless the player is near
    double _age = 0.0;                // seconds since it entered

protected:
    void on_enter_tree() override;
    void on_process(double delta) override;

private:
    void _build();
    bool _built = false;
};

} // namespace orvel
