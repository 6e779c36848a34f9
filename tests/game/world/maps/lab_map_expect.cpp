// The lab's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

MAP_EXPECTATION(lab) {
    using glm::vec3;
    map_harness::MapExpectation e;
    e.id = "lab";
    e.digest = 0xb6383e39dad9054cull;
    e.area = {{-32.0f, -24.0f}, {32.0f, 24.0f}};
    e.omni = 9; // the reactor's, one in each of the six wing rooms, two in the hall
    e.spot = 0;
    e.flicker = 1; // the reactor's
    // The core, 2 console screens, the bench strip, the locker's, 3 equipment strips, 4 tank rims,
    // 6 wing and 2 hall ceiling panels.
    e.glows = 20;
    e.global_words = 0; // nothing drawn at random

    auto allow = [&e](const vec3& a, const vec3& b, const char* why) { e.overlaps.push_back({a, b, why}); };
    // The pieces of a hall wall (x = +-10) from north to south: wall, the lintel of the north door,
    // wall, the middle door's lintel, wall, the south door's lintel, wall.
    const float HALL_PIECES[][2] = {{4.5f, -20.75f}, {6.0f, -16.0f}, {4.5f, -8.0f}, {6.0f, 0.0f},
                                    {4.5f, 8.0f},    {6.0f, 16.0f},  {4.5f, 20.75f}};
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            // Walls meet on their centre lines, so each end runs half a thickness into the other.
            allow({21.0f * sx, 2.25f, 24.0f * sz}, {32.0f * sx, 2.25f, 0.0f}, "outer walls at a corner");
            allow({21.0f * sx, 2.25f, 24.0f * sz}, {10.0f * sx, 4.5f, 20.75f * sz},
                  "a hall wall's end in the wing's outer wall");
            allow({0.0f, 4.5f, 24.0f * sz}, {10.0f * sx, 4.5f, 20.75f * sz},
                  "a hall wall's end in the hall's outer wall");
            allow({32.0f * sx, 2.25f, 0.0f}, {25.1f * sx, 2.25f, 8.0f * sz},
                  "a partition's end in the outer wall");
            allow({10.0f * sx, 4.5f, 8.0f * sz}, {12.9f * sx, 2.25f, 8.0f * sz},
                  "a partition's end in the hall wall");
            // A wing roof reaches 0.1 m past the hall wall's centre line, into the hall's end walls.
            allow({0.0f, 4.5f, 24.0f * sz}, {21.15f * sx, 4.7f, 0.0f},
                  "a wing roof in the hall's outer wall");
        }
        for (const auto& p : HALL_PIECES)
            allow({10.0f * sx, p[0], p[1]}, {21.15f * sx, 4.7f, 0.0f},
                  "a wing roof resting in the hall wall");
        // The mezzanine deck and its rails run 0.05 m into the hall walls beside them.
        allow({10.0f * sx, 4.5f, -20.75f}, {0.0f, 3.35f, -20.0f}, "the mezzanine deck in a hall wall");
        allow({10.0f * sx, 6.0f, -16.0f}, {0.0f, 3.35f, -20.0f}, "the mezzanine deck in a door's lintel");
        allow({10.0f * sx, 6.0f, -16.0f}, {5.85f * sx, 4.5f, -16.0f}, "the mezzanine's top rail in a lintel");
        allow({10.0f * sx, 6.0f, -16.0f}, {5.85f * sx, 4.0f, -16.0f},
              "the mezzanine's middle rail in a lintel");
    }
    allow({0.0f, 4.5f, -24.0f}, {0.0f, 3.35f, -20.0f},
          "the mezzanine deck runs to the north wall's centre line");
    // The ramp's slab starts 0.15 m before its foot, inside the floor, and its lower edge at the top
    // runs under the deck it meets.
    allow({0.0f, -0.5f, 0.0f}, {0.0f, 1.536f, -10.995f}, "the mezzanine ramp's foot in the floor");
    allow({0.0f, 3.35f, -20.0f}, {0.0f, 1.536f, -10.995f}, "the mezzanine ramp's top under the deck");
    allow({0.0f, 0.6f, 0.0f}, {0.0f, 2.0f, 0.0f}, "the reactor's vessel stands in its base");
    allow({-7.0f, 0.75f, 14.0f}, {-5.45f, 0.6f, 14.1f},
          "a crate stack turned 20 degrees: its side crate turns into the large one");
    return e;
}
