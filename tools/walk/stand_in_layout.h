// The stand-in level's pieces, laid out through any box maker: the walk tool's own level
// (StandInWorld) and the same level as a map of the world scene (StandInMap) are one layout.
//
// `box(centre, size, palette, rotation_deg, solid)` makes one textured box (solid ones collide).
// Units: metres; y up, -z north. See stand_in_world.h for the spots and the pieces' measures.
#pragma once

#include "engine/core/math.h"
#include "tools/walk/stand_in_world.h"

#include <cmath>
#include <glm/glm.hpp>

namespace walk {

template <class Box> void lay_out_stand_in(Box&& box) {
    using glm::vec3;
    using W = StandInWorld;
    box(vec3(0.0f, -0.5f, -10.0f), vec3(90.0f, 1.0f, 70.0f), "concrete", vec3(0.0f), true);
    // A line on the open floor every 5 m to the north, to read distances off the screen.
    // Painted only (no body), so walking over them is walking on the floor.
    for (int i = 1; i <= 6; ++i)
        box(vec3(0.0f, 0.005f, -5.0f * float(i)), vec3(3.0f, 0.01f, 0.1f), "paint_white", vec3(0.0f), false);

    // A slab 0.4 m thick rising north at `degrees`, its top face starting on the floor at PIECE_START.
    auto ramp = [&](float x, float degrees, const char* palette) {
        const float a = engine::deg_to_rad(degrees);
        const vec3 dir(0.0f, std::sin(a), -std::cos(a));
        const vec3 normal(0.0f, std::cos(a), std::sin(a));
        const float thick = 0.4f;
        const vec3 centre =
            vec3(x, 0.0f, W::PIECE_START) + dir * (W::RAMP_LENGTH * 0.5f) - normal * (thick * 0.5f);
        box(centre, vec3(4.0f, thick, W::RAMP_LENGTH), palette, vec3(degrees, 0.0f, 0.0f), true);
    };
    ramp(W::RAMP_30.x, 30.0f, "sandstone");
    ramp(W::RAMP_60.x, 60.0f, "rock");

    for (int i = 0; i < W::STEP_COUNT; ++i) {
        const float top = W::STEP_RISE * float(i + 1);
        const float z0 = W::PIECE_START - W::STEP_TREAD * float(i);
        const float depth = W::STEP_TREAD * float(W::STEP_COUNT - i) + 4.0f; // each runs on under the next
        box(vec3(W::STEPS.x, top * 0.5f, z0 - depth * 0.5f), vec3(4.0f, top, depth), "tile", vec3(0.0f),
            true);
    }
    box(vec3(W::CURB.x, W::CURB_RISE * 0.5f, W::PIECE_START - 3.0f), vec3(4.0f, W::CURB_RISE, 6.0f),
        "barrier", vec3(0.0f), true);

    // The tunnel: a slab on two side walls, its underside CEILING_HEIGHT above the floor.
    const float mid = W::PIECE_START - W::TUNNEL_LENGTH * 0.5f;
    box(vec3(W::TUNNEL.x, W::CEILING_HEIGHT + 0.15f, mid), vec3(4.0f, 0.3f, W::TUNNEL_LENGTH),
        "concrete_dark", vec3(0.0f), true);
    for (float side : {-2.25f, 2.25f})
        box(vec3(W::TUNNEL.x + side, (W::CEILING_HEIGHT + 0.3f) * 0.5f, mid),
            vec3(0.5f, W::CEILING_HEIGHT + 0.3f, W::TUNNEL_LENGTH), "brick", vec3(0.0f), true);

    box(vec3(W::WALL_FACE_X + 0.25f, 1.5f, W::PIECE_START - 4.0f), vec3(0.5f, 3.0f, 14.0f), "brick_grey",
        vec3(0.0f), true);
}

} // namespace walk
