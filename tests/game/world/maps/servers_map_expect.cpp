// The servers hall's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

#include <cmath>

namespace {

using glm::vec3;
using map_harness::AllowedOverlap;

// A catwalk railing's bars run through its posts: the top bar 1.0 m and the middle bar 0.5 m above
// the deck (6 mm higher along z), the posts 1 m tall every length / (int(length / 3) + 1) metres.
void rail_through_posts(std::vector<AllowedOverlap>& out, const vec3& a, const vec3& b) {
    const vec3 d = b - a, mid = (a + b) * 0.5f;
    const float lift = std::abs(d.z) > std::abs(d.x) ? 0.006f : 0.0f;
    const int n = int(glm::length(d) / 3.0f) + 1;
    for (float bar : {1.0f, 0.5f})
        for (int i = 0; i <= n; ++i)
            out.push_back({mid + vec3(0.0f, bar + lift, 0.0f),
                           a + d * (float(i) / float(n)) + vec3(0.0f, 0.5f, 0.0f),
                           "a catwalk rail's bar through its post"});
}

} // namespace

MAP_EXPECTATION(servers) {
    map_harness::MapExpectation e;
    e.id = "servers";
    e.digest = 0xdf177dbf330b8d5cull;
    e.area = {{-35.7f, -27.7f}, {35.7f, 27.7f}}; // the perimeter's inner faces
    e.omni = 13;
    e.spot = 0;
    e.flicker = 2; // the two red ones
    // 120 on the racks, 21 round the atrium, 7 in the control room, 6 in the UPS bay, 7 in the
    // cooling plant (3 of them rings), 3 over the roller doors, 4 on power cabinets, 4 on the
    // north-east blocks, and 22 on the walls and the ceiling.
    e.glows = 194;
    e.global_words = 0;

    const float walk = 4.2f;
    for (float x : {-31.8f, 31.8f})
        for (const auto& [z0, z1] :
             {std::pair{-25.5f, -16.0f}, {-13.0f, -4.0f}, {-1.0f, 8.0f}, {11.0f, 18.0f}})
            rail_through_posts(e.overlaps, {x, walk, z0}, {x, walk, z1});
    for (const auto& [x0, x1] : {std::pair{-31.2f, -27.8f}, {-24.2f, -14.0f}, {14.0f, 24.2f}, {27.8f, 31.2f}})
        rail_through_posts(e.overlaps, {x0, walk, -22.2f}, {x1, walk, -22.2f});

    const AllowedOverlap listed[] = {
        // Ramps: the slab starts 0.15 m before its foot, inside the floor, and its lower edge at the
        // top runs under the deck it meets.
        {{0.0f, -0.5f, 0.0f}, {-33.7f, 1.888f, 22.473f}, "the west side ramp's foot in the floor"},
        {{0.0f, -0.5f, 0.0f}, {33.7f, 1.888f, 22.473f}, "the east side ramp's foot in the floor"},
        {{0.0f, -0.5f, 0.0f}, {-26.0f, 1.888f, -18.027f}, "the west aisle ramp's foot in the floor"},
        {{0.0f, -0.5f, 0.0f}, {26.0f, 1.888f, -18.027f}, "the east aisle ramp's foot in the floor"},
        {{-33.7f, 4.0f, -3.75f}, {-33.7f, 1.888f, 22.473f}, "the west side ramp's top under its deck"},
        {{33.7f, 4.0f, -3.75f}, {33.7f, 1.888f, 22.473f}, "the east side ramp's top under its deck"},
        {{0.0f, 4.0f, -24.0f}, {-26.0f, 1.888f, -18.027f}, "the west aisle ramp's top under the north deck"},
        {{0.0f, 4.0f, -24.0f}, {26.0f, 1.888f, -18.027f}, "the east aisle ramp's top under the north deck"},
        // The block layout is point-symmetric, the aisle ramps mirror-symmetric: this block stands on
        // the east ramp's foot (4.6 cm into the slab; the ramp's east 2.25 m stay free).
        {{26.0f, 1.888f, -18.027f}, {24.65f, 0.55f, -13.0f}, "an aisle block on the east aisle ramp's foot"},
        // Walls meeting at corners overlap in a square of half their thickness.
        {{0.0f, 5.5f, -28.0f}, {-36.0f, 5.5f, 0.0f}, "the hall, north-west corner"},
        {{0.0f, 5.5f, -28.0f}, {36.0f, 5.5f, 0.0f}, "the hall, north-east corner"},
        {{0.0f, 5.5f, 28.0f}, {-36.0f, 5.5f, 0.0f}, "the hall, south-west corner"},
        {{0.0f, 5.5f, 28.0f}, {36.0f, 5.5f, 0.0f}, "the hall, south-east corner"},
        {{-8.15f, 1.9f, -19.0f}, {-10.0f, 1.9f, -20.55f}, "the control room, south-west corner"},
        {{8.15f, 1.9f, -19.0f}, {10.0f, 1.9f, -20.55f}, "the control room, south-east corner"},
        // The control room's side walls start on the hall wall's centre line.
        {{0.0f, 5.5f, -28.0f}, {-10.0f, 1.9f, -27.75f}, "the control room's west wall in the hall wall"},
        {{0.0f, 5.5f, -28.0f}, {10.0f, 1.9f, -27.75f}, "the control room's east wall in the hall wall"},
        // The kit's crate stacks: a turned stack's side crate turns into the large one, and the
        // north-east stack stands 0.15 m into the end of the rack beside it.
        {{-5.0f, 0.75f, 18.0f}, {-3.45f, 0.6f, 18.1f}, "a crate stack turned 20 degrees"},
        {{15.0f, 0.75f, -4.0f}, {16.55f, 0.6f, -3.9f}, "a crate stack turned 30 degrees"},
        {{23.0f, 1.2f, -21.5f}, {22.0f, 0.75f, -26.0f}, "the north-east crate stack in a rack's end"},
        {{23.0f, 1.2f, -21.5f}, {23.55f, 0.6f, -25.9f}, "the north-east crate stack in a rack's end"},
    };
    e.overlaps.insert(e.overlaps.end(), std::begin(listed), std::end(listed));
    return e;
}
