// Grenade: a thrown frag as a match shows it, and the flight integrator that moves it.
//
// The game server owns every grenade: it announces each throw with a start position, velocity and
// fuse and later reports the explosion, whose damage is its own. The match client makes a Grenade
// for each announced throw; it flies by `step`, bounces and clinks, and explodes where the server
// says (explode_at). The same `step` draws the player's throw preview, so the arc in hand is the
// path a thrown grenade takes.
//
// A plain 3D node that moves itself, not a physics body: its one ray per step meets level geometry
// only, so soldiers, the player and debris never stop it. GRAVITY is the grenade's own 9.8 m/s²,
// not the player's 14, and no match rule scales it.
//
// Lifetime: freed by its explosion, by the match client (a round start), or -- a `visual_only` copy
// whose explosion never came -- by itself at `fuse` + VISUAL_LINGER seconds. The world's warm-up
// makes one with its physics step switched off; that one never moves or times out.
//
// Units: metres, seconds, radians; positions global. Main thread only.
#pragma once

#include "engine/core/object.h"
#include "engine/scene/node3d.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>

namespace engine {
class PhysicsSpace;
}

namespace orvel {

class Grenade : public engine::Node3D {
public:
    static constexpr std::string_view MODEL = "assets/weapons/frag/frag_pixel.glb"; // the frag's look
    static constexpr double FUSE = 3.0;            // seconds; default fuse, and the preview's span
    static constexpr double RADIUS = 9.0;          // metres; the blast's look and the HUD's warning distance
    static constexpr float GRAVITY = 9.8f;         // m/s² down
    static constexpr float BODY_RADIUS = 0.06f;    // metres: the ray's reach ahead, the gap kept to a surface
    static constexpr float BOUNCE = 0.38f;         // share of the speed into a surface that comes back out
    static constexpr float SLIDE = 0.72f;          // share of the speed along a surface a bounce keeps
    static constexpr float AIR_DRAG = 0.05f;       // share of the velocity lost per second in the air
    static constexpr float REST_SPEED = 0.8f;      // m/s; slower after a bounce off a floor: at rest
    static constexpr float FLOOR_NORMAL_Y = 0.7f;  // surfaces whose normal rises more than this are floors
    static constexpr float CLINK_SPEED = 2.0f;     // m/s; bounces from faster clink
    static constexpr float FULL_SPIN_SPEED = 6.0f; // m/s; the model tumbles at full rate from here
    static constexpr float MAX_SPIN = 9.0f;        // rad/s, each axis
    static constexpr float MODEL_SCALE = 1.3f;
    static constexpr double VISUAL_LINGER = 1.5; // seconds past the fuse a visual copy waits for its blast

    // What one integration step gives.
    struct Step {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        bool bounced = false;
    };
    // One step of dt seconds from `pos` at `vel` in the space: gravity, then drag, then a ray along
    // the move (reaching BODY_RADIUS further) against level geometry. On a hit the velocity splits
    // at the surface -- the part along it times SLIDE, the part into it reflected times BOUNCE --
    // and the grenade is put BODY_RADIUS off the hit point; the rest of that step's travel is
    // dropped. A floor (normal y above FLOOR_NORMAL_Y) stops it when it leaves slower than
    // REST_SPEED. Allocates nothing.
    static Step step(engine::PhysicsSpace& space, const glm::vec3& pos, const glm::vec3& vel, float dt);

    Grenade();
    ~Grenade() override;
    const char* type_name() const override { return "Grenade"; }

    // --- Set by the match client before the grenade enters the tree (position and velocity right
    // after) ---
    engine::WeakRef<engine::Node3D> thrower; // the local player or the thrower's soldier, or none
    engine::WeakRef<engine::Node> level;     // parent of its sounds and effects (the world)
    double fuse = FUSE;                      // seconds; the match client gives the server's + 0.5
    glm::vec3 velocity{0.0f};                // m/s
    bool visual_only = false;                // frees itself at fuse + VISUAL_LINGER
    int64_t net_id = 0;                      // the server's grenade id

    // The blast as the server reports it at `pos` (not necessarily where this flight ended): the
    // sound, the explosion of RADIUS, shake for every player by its distance; then the grenade is
    // freed.
    void explode_at(const glm::vec3& pos);
    // Camera shake the blast at `distance` metres gives: 1.4 - distance / 22, kept within 0..1.2
    // (full within 4.4 m, none beyond 30.8 m).
    static double shake_at(double distance);

    // --- Its own state ---
    double _time = 0.0;               // seconds of age
    glm::vec3 _spin{0.0f};            // the model's tumble, rad/s per axis
    engine::Node3D* _model = nullptr; // the frag, or none when its file cannot be loaded

protected:
    void on_enter_tree() override;
    void on_physics_process(double delta) override;

private:
    bool _built = false;
};

} // namespace orvel
