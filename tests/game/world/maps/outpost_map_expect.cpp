// The outpost's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

MAP_EXPECTATION(outpost) {
    map_harness::MapExpectation e;
    e.id = "outpost";
    e.digest = 0x8b51dfeda04f5a38ull;
    e.area = {{-36.5f, -28.5f}, {36.5f, 28.5f}}; // the ice wall's inner faces
    e.omni = 7;                                  // 2 in the hall, 2 in the huts, 3 lamp posts
    e.spot = 0;
    e.flicker = 0;
    e.glows = 0;
    e.global_words = 18; // 9 uniform reals: three barrel clusters
    e.overlaps = {
        // Walls meeting at corners overlap in a square of half their thickness.
        {{0.0f, 2.5f, -30.0f}, {38.0f, 2.5f, 0.0f}, "ice wall, north-east corner"},
        {{0.0f, 2.5f, -30.0f}, {-38.0f, 2.5f, 0.0f}, "ice wall, north-west corner"},
        {{38.0f, 2.5f, 0.0f}, {0.0f, 2.5f, 30.0f}, "ice wall, south-east corner"},
        {{0.0f, 2.5f, 30.0f}, {-38.0f, 2.5f, 0.0f}, "ice wall, south-west corner"},
        {{-7.85f, 2.1f, -12.0f}, {-14.0f, 2.1f, -8.35f}, "hall, north-west corner"},
        {{10.05f, 2.1f, -12.0f}, {14.0f, 2.1f, -8.35f}, "hall, north-east corner"},
        {{-7.85f, 2.1f, 6.0f}, {-14.0f, 2.1f, 4.55f}, "hall, south-west corner"},
        {{10.05f, 2.1f, 6.0f}, {14.0f, 2.1f, 4.55f}, "hall, south-east corner"},
        {{-27.0f, 1.6f, -6.0f}, {-32.0f, 1.6f, -2.0f}, "red hut, north-west corner"},
        {{-27.0f, 1.6f, -6.0f}, {-22.0f, 1.6f, -4.55f}, "red hut, north-east corner"},
        {{-27.0f, 1.6f, 2.0f}, {-32.0f, 1.6f, -2.0f}, "red hut, south-west corner"},
        {{-27.0f, 1.6f, 2.0f}, {-22.0f, 1.6f, 0.55f}, "red hut, south-east corner"},
        {{-27.0f, 1.6f, 10.0f}, {-32.0f, 1.6f, 14.0f}, "blue hut, north-west corner"},
        {{-27.0f, 1.6f, 10.0f}, {-22.0f, 1.6f, 11.45f}, "blue hut, north-east corner"},
        {{-27.0f, 1.6f, 18.0f}, {-32.0f, 1.6f, 14.0f}, "blue hut, south-west corner"},
        {{-27.0f, 1.6f, 18.0f}, {-22.0f, 1.6f, 16.55f}, "blue hut, south-east corner"},
        {{25.0f, 1.6f, -24.0f}, {20.0f, 1.6f, -22.55f}, "green hut, north-west corner"},
        {{25.0f, 1.6f, -24.0f}, {30.0f, 1.6f, -20.0f}, "green hut, north-east corner"},
        {{25.0f, 1.6f, -16.0f}, {20.0f, 1.6f, -17.45f}, "green hut, south-west corner"},
        {{25.0f, 1.6f, -16.0f}, {30.0f, 1.6f, -20.0f}, "green hut, south-east corner"},
        // The partition runs to the long walls' centre lines.
        {{-7.85f, 2.1f, -12.0f}, {-2.0f, 2.1f, -10.05f}, "the partition's north end in the north wall"},
        {{-7.85f, 2.1f, 6.0f}, {-2.0f, 2.1f, 4.55f}, "the partition's south end in the south wall"},
        // Each hall door, 4 m east of its wall's middle, overlaps the next window by 0.4 m: the
        // window's lintel runs into the door's.
        {{4.0f, 3.35f, -12.0f}, {5.4f, 3.15f, -12.0f}, "north hall door: its lintel and the window's"},
        {{4.0f, 3.35f, 6.0f}, {5.4f, 3.15f, 6.0f}, "south hall door: its lintel and the window's"},
        // The helipad ramp: the slab starts 0.15 m before its foot, in the snow, and its lower edge
        // at the top runs under the deck it meets.
        {{0.0f, -0.5f, 0.0f}, {15.483f, 0.787f, 12.0f}, "the helipad ramp's foot in the ground"},
        {{26.0f, 1.0f, 12.0f}, {15.483f, 0.787f, 12.0f}, "the helipad ramp's top under the deck"},
        // Pieces resting in each other.
        {{10.0f, 2.5f, -24.0f}, {10.0f, 0.5f, -21.0f}, "the north fuel tank on its plinth"},
        {{10.0f, 2.5f, -18.0f}, {10.0f, 0.5f, -21.0f}, "the south fuel tank on its plinth"},
        {{-18.0f, 0.6f, 22.0f}, {-18.0f, 1.5f, 22.0f}, "the mast's core stands in its base"},
        {{-24.0f, 0.5f, -14.0f}, {-24.0f, 1.1f, -14.0f}, "a snow drift's cap sunk into its base"},
        {{10.0f, 0.5f, 22.0f}, {10.0f, 1.1f, 22.0f}, "a snow drift's cap sunk into its base"},
        {{-30.0f, 0.5f, 22.0f}, {-30.0f, 1.1f, 22.0f}, "a snow drift's cap sunk into its base"},
        {{32.0f, 0.5f, -6.0f}, {32.0f, 1.1f, -6.0f}, "a snow drift's cap sunk into its base"},
        // The kit's props.
        {{31.0f, 2.75f, 8.0f},
         {32.55f, 2.6f, 8.1f},
         "a crate stack turned 30 degrees: its side crate turns into the large one"},
    };
    return e;
}
