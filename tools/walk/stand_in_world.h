// StandInWorld: a small offline level to walk the player in before the world scene exists -- a
// floor, ramps of 30 and 60 degrees, a ceiling 1.5 m up, a wall, low steps and a curb, under a sun.
//
// Every piece is a static body on LAYER_WORLD with a palette-textured box, so the player's rays
// and sweeps meet it as they meet a map. The spots are origins for the player in front of each
// piece, all facing north (-z): a piece starts 2 m north of its spot, and the wall runs along its
// spot 1 m to the east.
//
//   x:  -17  -10    0    10   16   22   28
//       wall tunnel open ramp ramp steps curb
//                        30   60
//
// Units: metres; y up, -z north. Main thread only.
#pragma once

#include "engine/scene/node3d.h"

#include <glm/vec3.hpp>

namespace walk {

class StandInWorld : public engine::Node3D {
public:
    // Spots, each 2 m south of its piece; the open spot has 30 m of flat floor to the north.
    static constexpr glm::vec3 OPEN{0.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 RAMP_30{10.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 RAMP_60{16.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 STEPS{22.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 CURB{28.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 TUNNEL{-10.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 WALL{-17.0f, 0.0f, 0.0f}; // the wall's face 1 m to the right (+x)

    static constexpr float PIECE_START = -2.0f;   // z where each piece begins
    static constexpr float RAMP_LENGTH = 6.0f;    // along each slope
    static constexpr float CEILING_HEIGHT = 1.5f; // the tunnel's clearance
    static constexpr float TUNNEL_LENGTH = 6.0f;  // along z
    static constexpr float STEP_RISE = 0.08f;     // each of the steps: ridden over
    static constexpr float STEP_TREAD = 0.35f;
    static constexpr int STEP_COUNT = 6;
    static constexpr float CURB_RISE = 0.25f; // too high to walk up: jumped
    static constexpr float WALL_FACE_X = -16.0f;

    // Builds every piece, the sun and the sky colour.
    StandInWorld();
    const char* type_name() const override { return "StandInWorld"; }

    // A box of `size` centred on `centre`, turned by `rotation_deg` (z, then x, then y); solid
    // boxes are static bodies on LAYER_WORLD.
    void box(const glm::vec3& centre, const glm::vec3& size, const char* palette,
             const glm::vec3& rotation_deg = glm::vec3(0.0f), bool solid = true);
};

} // namespace walk
