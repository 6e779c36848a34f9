// AmmoPickup: an ammunition box of one calibre, or a frag grenade, lying on the ground in a
// survival match.
//
// The server owns the drops: the match client makes a pickup for each drop it lists, places it,
// frees it when the drop is gone or after flying it into the camera on the server's pick-up
// notice. Picking up is a request to the server, so a pickup only shows: a holder that floats and
// turns with the box (or the frag) inside, and, for a box, the calibre's name in its colour above
// it, in the interface language (relabelled on every change of language).
//
// A trigger volume with no collision layer and no mask: it touches and detects nothing, and it
// has no lifetime of its own. `display_only` (set by the match client on every drop it shows) asks
// for exactly that, which every pickup of this game is.
//
// Fields are set before the pickup enters the tree; the look is built once, on entering. A calibre
// outside the table shows a plain box without a label. Units: metres, seconds, radians. Main
// thread only.
#pragma once

#include "engine/physics/area_3d.h"

#include <string>

namespace engine {
class Label3D;
}

namespace orvel {

class AmmoPickup : public engine::Area3D {
public:
    static constexpr float BOX_PIXELS_PER_METRE = 32.0f; // "container_teal", object space
    static constexpr float STRIPE_ENERGY = 1.5f;
    static constexpr float FRAG_SCALE = 1.6f;
    static constexpr float FLOAT_HEIGHT = 0.45f; // metres; the holder's height at rest
    static constexpr float BOB = 0.08f;          // metres up and down
    static constexpr float BOB_RATE = 3.0f;      // radians of the bob per second
    static constexpr float TURN_RATE = 1.8f;     // rad/s about the vertical
    static constexpr float LABEL_HEIGHT = 0.4f;  // metres above the pickup
    static constexpr float LABEL_PIXEL = 0.004f; // metres per text pixel
    static constexpr int LABEL_FONT = 36;        // pixels
    static constexpr int LABEL_OUTLINE = 6;      // pixels

    AmmoPickup();
    ~AmmoPickup() override;
    const char* type_name() const override { return "AmmoPickup"; }

    // --- Set by the match client before the pickup enters the tree ---
    std::string item = "ammo";     // "ammo" (a box) or "grenade" (a frag)
    std::string ammo_type = "9mm"; // the box's calibre, a key of Weapon::AMMO
    bool display_only = false;     // look only, no trigger, no lifetime

    // --- Built on entering the tree ---
    engine::Node3D* holder = nullptr; // bobs and turns with the box or the frag inside
    engine::Label3D* label = nullptr; // the calibre's name; none for a frag
    double _age = 0.0;                // seconds since it entered

protected:
    void on_enter_tree() override;
    void on_process(double delta) override;

private:
    void _build();
    void _build_box();
    void _relabel();
    bool _built = false;
};

} // namespace orvel
