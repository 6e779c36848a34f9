// CharacterBody3D: a kinematic body moved by code with move_and_slide (players, soldiers).
//
// Rigid bodies are pushed by it but never push it. Its velocity and position may be written at any
// time (corrections, spawns); the next move starts from them.
//
// move_and_slide(dt), with up = +y:
//   1. Recovery: when the body overlaps something it collides with, it is pushed out along the
//      contact normals (at most RECOVERY_PASSES passes), to SAFE_MARGIN clear.
//   2. Slide: the motion velocity * dt is swept through the world (Bullet convex sweeps, the
//      body's mask, its exceptions and itself left out) at most MAX_SLIDES times. At each contact
//      the body stops SAFE_MARGIN short and the surface is classed by its normal: a floor when it
//      is within FLOOR_MAX_ANGLE of up, a ceiling when within FLOOR_MAX_ANGLE of down, else a wall.
//        - floor: the velocity loses its downward part (landing); the rest of the motion keeps its
//          horizontal part and follows the floor's slope, so walking up or down a ramp keeps the
//          horizontal speed (a rising motion is projected onto the floor instead);
//        - wall: the motion and the velocity lose the part that goes into the wall. While the body
//          stands or rises, and whenever the plain slide would lift it, the wall's normal is taken
//          level first, so a steep slope is never climbed; a falling body slides down it;
//        - ceiling: the motion and velocity lose the part that goes into it (a jump stops there).
//      Running into a second wall slides along the crease of the two.
//   3. Snap: when the body stood on a floor after the previous move, found none in this one and
//      its velocity does not point up, it is swept down by up to FLOOR_SNAP_LENGTH, sliding along
//      any steep surface or edge it meets on the way, and put on the first floor it finds (when it
//      finds none it does not move). A jump is therefore never pulled back, and walking down a
//      ramp or off a step lower than the snap length stays on the floor (rolling off an edge can
//      push the body a few centimetres away from it).
// is_on_floor / floor_normal and the wall and ceiling flags describe the last move. There is no
// step-up: the rounded bottom of a capsule rides over edges whose contact normal is a floor.
//
// The constants below are part of the game's movement contract: the game server moves its bodies
// with the same values and the same rules. Change them only together with it.
#pragma once

#include "engine/core/math.h"
#include "engine/physics/physics_body_3d.h"

namespace engine {

class CharacterBody3D : public PhysicsBody3D {
public:
    // --- The movement contract ---
    static constexpr float FLOOR_MAX_ANGLE = deg_to_rad(45.0f); // radians from up; steeper is a wall
    static constexpr float FLOOR_SNAP_LENGTH = 0.2f;            // metres
    static constexpr float SAFE_MARGIN = 0.001f;                // metres kept clear of surfaces
    static constexpr int MAX_SLIDES = 4;                        // sweeps per move
    static constexpr int RECOVERY_PASSES = 4;                   // depenetration passes per move
    // Floor and ceiling tests allow this much over FLOOR_MAX_ANGLE (radians), so a ramp built at
    // exactly the limit is still a floor despite rounding.
    static constexpr float FLOOR_ANGLE_TOLERANCE = 0.01f;

    CharacterBody3D();
    explicit CharacterBody3D(std::string name);
    const char* type_name() const override { return "CharacterBody3D"; }

    const glm::vec3& velocity() const { return _velocity; } // m/s
    void set_velocity(const glm::vec3& v) { _velocity = v; }

    // Moves by velocity * dt as described above and updates the velocity. Returns true when the
    // body touched anything on the way (the snap excepted). Outside a tree it does nothing.
    bool move_and_slide(double dt);

    bool is_on_floor() const { return _on_floor; }
    bool is_on_wall() const { return _on_wall; }
    bool is_on_ceiling() const { return _on_ceiling; }
    // Normal of the last floor / wall touched in the last move (zero when there was none).
    glm::vec3 floor_normal() const { return _on_floor ? _floor_normal : glm::vec3(0.0f); }
    glm::vec3 wall_normal() const { return _on_wall ? _wall_normal : glm::vec3(0.0f); }

    // "velocity", then the base's names.
    bool set_property(std::string_view name, const Variant& value) override;

private:
    glm::vec3 _recover(const glm::vec3& position);

    glm::vec3 _velocity{0.0f};
    glm::vec3 _floor_normal{0.0f, 1.0f, 0.0f};
    glm::vec3 _wall_normal{0.0f};
    bool _on_floor = false;
    bool _on_wall = false;
    bool _on_ceiling = false;
};

} // namespace engine
