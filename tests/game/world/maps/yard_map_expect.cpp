// The yard's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

namespace {

using glm::vec3;
using map_harness::AllowedOverlap;

// A point of the north side turned to side 0 (north), 1 (west), 2 (south) or 3 (east).
vec3 side_turn(int side, const vec3& p) {
    switch (side) {
    case 1:
        return {p.z, p.y, -p.x};
    case 2:
        return {-p.x, p.y, -p.z};
    case 3:
        return {-p.z, p.y, p.x};
    default:
        return p;
    }
}

} // namespace

MAP_EXPECTATION(yard) {
    map_harness::MapExpectation e;
    e.id = "yard";
    e.digest = 0xb6845ae7b14328f4ull;
    e.area = {{-42.0f, -42.0f}, {42.0f, 42.0f}};
    e.omni = 18; // 2 warehouse, 2 office, the tower's, 6 lamp posts, 4 exit signs, 2 flickering, the bridge's
    e.spot = 5;  // the flood lights
    e.flicker = 2;
    e.glows = 0;
    e.global_words = 98; // 49 uniform reals: 6 shelf crates, 15 barrels, 18 pallet layers, 3 drums, 7 cones

    // The outer wall's pillars stand 0.6 m into the wall behind them.
    for (int side = 0; side < 4; ++side)
        for (int i = -3; i <= 3; ++i)
            e.overlaps.push_back({side_turn(side, {0.0f, 3.25f, -42.5f}),
                                  side_turn(side, {12.0f * float(i), 3.45f, -41.9f}),
                                  "a pillar in the outer wall"});

    const AllowedOverlap listed[] = {
        // Ramps: the slab starts 0.15 m before its foot, inside the floor, and its lower edge at
        // the top runs under the floor it meets.
        {{0.0f, -0.5f, 0.0f}, {-32.75f, 1.536f, 7.751f}, "the office ramp's foot in the ground"},
        {{0.0f, -0.5f, 0.0f}, {0.0f, 1.537f, 11.016f}, "the tower ramp's foot in the ground"},
        {{-32.75f, 3.35f, 0.5f}, {-32.75f, 1.536f, 7.751f}, "the office ramp's top under the landing"},
        {{0.0f, 3.35f, 0.0f}, {0.0f, 1.537f, 11.016f}, "the tower ramp's top under the deck"},
        {{-34.0f, 3.5f, 6.0f},
         {-32.75f, 1.536f, 7.751f},
         "the office ramp, 2.2 m wide, 0.1 m into the west wall"},
        // Walls meeting at corners overlap in a square of half their thickness.
        {{-9.8f, 3.5f, -21.0f}, {-12.0f, 3.5f, -23.7f}, "warehouse, south-west corner"},
        {{9.8f, 3.5f, -21.0f}, {12.0f, 3.5f, -23.7f}, "warehouse, south-east corner"},
        {{-7.0f, 3.5f, -35.0f}, {-12.0f, 3.5f, -32.3f}, "warehouse, north-west corner"},
        {{7.0f, 3.5f, -35.0f}, {12.0f, 3.5f, -32.3f}, "warehouse, north-east corner"},
        {{-22.0f, 3.5f, -1.45f}, {-24.25f, 3.5f, -2.0f}, "office, north-east corner"},
        {{-22.0f, 3.5f, 13.75f}, {-24.4f, 3.5f, 14.0f}, "office, south-east corner"},
        {{-31.75f, 3.5f, -2.0f}, {-34.0f, 3.5f, 6.0f}, "office, north-west corner"},
        {{-31.6f, 3.5f, 14.0f}, {-34.0f, 3.5f, 6.0f}, "office, south-west corner"},
        {{8.35f, 1.3f, 37.0f}, {8.0f, 1.3f, 37.5f}, "guard hut, north-west corner"},
        {{10.65f, 1.3f, 37.0f}, {11.0f, 1.3f, 37.35f}, "guard hut, north-east corner"},
        {{9.5f, 1.3f, 40.0f}, {8.0f, 1.3f, 39.5f}, "guard hut, south-west corner"},
        {{9.5f, 1.3f, 40.0f}, {11.0f, 1.3f, 39.65f}, "guard hut, south-east corner"},
        // The office's upper floor and landing run to the walls' centre lines.
        {{-22.0f, 3.5f, -1.45f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 1.745f, 0.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the sill of the upper door"},
        {{-22.0f, 3.5f, 1.85f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 4.9f, 4.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 3.5f, 5.35f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 2.295f, 7.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 3.5f, 8.65f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 4.9f, 10.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 3.5f, 11.35f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 2.295f, 12.5f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-22.0f, 3.5f, 13.75f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the east wall"},
        {{-31.75f, 3.5f, -2.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the north wall"},
        {{-28.0f, 2.295f, -2.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the north wall"},
        {{-24.25f, 3.5f, -2.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the north wall"},
        {{-31.6f, 3.5f, 14.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the south wall"},
        {{-28.0f, 4.9f, 14.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the south wall"},
        {{-24.4f, 3.5f, 14.0f}, {-26.75f, 3.35f, 6.0f}, "upper floor in the south wall"},
        {{-31.75f, 3.5f, -2.0f}, {-32.75f, 3.35f, 0.5f}, "landing in the north wall"},
        {{-34.0f, 3.5f, 6.0f}, {-32.75f, 3.35f, 0.5f}, "landing in the west wall"},
        // The bridge and its rails start on the east wall's centre line, at the upper door.
        {{-22.0f, 3.5f, -1.45f}, {-13.5f, 3.35f, 0.0f}, "bridge in the east wall"},
        {{-22.0f, 1.745f, 0.0f}, {-13.5f, 3.35f, 0.0f}, "bridge in the sill of the upper door"},
        {{-22.0f, 3.5f, 1.85f}, {-13.5f, 3.35f, 0.0f}, "bridge in the east wall"},
        {{-22.0f, 3.5f, -1.45f}, {-13.5f, 4.5f, -1.0f}, "bridge rail in the east wall"},
        {{-22.0f, 3.5f, -1.45f}, {-13.5f, 4.0f, -1.0f}, "bridge rail in the east wall"},
        {{-22.0f, 3.5f, 1.85f}, {-13.5f, 4.5f, 1.0f}, "bridge rail in the east wall"},
        {{-22.0f, 3.5f, 1.85f}, {-13.5f, 4.0f, 1.0f}, "bridge rail in the east wall"},
        // The deck's rails cross at its corners.
        {{0.0f, 4.5f, -5.0f}, {5.0f, 4.506f, 0.0f}, "deck rails, north-east corner"},
        {{0.0f, 4.0f, -5.0f}, {5.0f, 4.006f, 0.0f}, "deck rails, north-east corner"},
        {{0.0f, 4.5f, -5.0f}, {-5.0f, 4.506f, -3.05f}, "deck rails, north-west corner"},
        {{0.0f, 4.0f, -5.0f}, {-5.0f, 4.006f, -3.05f}, "deck rails, north-west corner"},
        {{5.0f, 4.506f, 0.0f}, {3.3f, 4.5f, 5.0f}, "deck rails, south-east corner"},
        {{5.0f, 4.006f, 0.0f}, {3.3f, 4.0f, 5.0f}, "deck rails, south-east corner"},
        {{-3.3f, 4.5f, 5.0f}, {-5.0f, 4.506f, 3.05f}, "deck rails, south-west corner"},
        {{-3.3f, 4.0f, 5.0f}, {-5.0f, 4.006f, 3.05f}, "deck rails, south-west corner"},
        // The kit's props.
        {{-18.007f, 1.45f, 25.906f}, {-19.323f, 1.05f, 25.427f}, "a truck's bonnet runs 0.1 m into its cab"},
        {{19.188f, 1.45f, 31.279f}, {20.582f, 1.05f, 31.401f}, "a truck's bonnet runs 0.1 m into its cab"},
        {{9.0f, 0.75f, 6.0f},
         {10.55f, 0.6f, 6.1f},
         "a crate stack turned 30 degrees: its side crate turns into the large one"},
    };
    e.overlaps.insert(e.overlaps.end(), std::begin(listed), std::end(listed));
    return e;
}
