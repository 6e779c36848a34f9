// The quarry's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

MAP_EXPECTATION(quarry) {
    map_harness::MapExpectation e;
    e.id = "quarry";
    e.digest = 0xf64f9172db11832dull;
    e.area = {{-38.5f, -30.5f}, {38.5f, 30.5f}}; // the rock face's inner faces
    e.omni = 6;                                  // the plant's light and 5 lamp posts
    e.spot = 0;
    e.flicker = 0;
    e.glows = 0;
    e.global_words = 24; // 12 uniform reals: four barrel clusters
    e.overlaps = {
        // Walls meeting at corners overlap in a square of half their thickness.
        {{0.0f, 5.5f, -32.0f}, {40.0f, 5.5f, 0.0f}, "rock face, north-east corner"},
        {{0.0f, 5.5f, -32.0f}, {-40.0f, 5.5f, 0.0f}, "rock face, north-west corner"},
        {{40.0f, 5.5f, 0.0f}, {0.0f, 5.5f, 32.0f}, "rock face, south-east corner"},
        {{0.0f, 5.5f, 32.0f}, {-40.0f, 5.5f, 0.0f}, "rock face, south-west corner"},
        {{-37.35f, 1.6f, 10.0f}, {-38.0f, 1.6f, 10.15f}, "cabin, north-west corner"},
        {{-28.45f, 1.6f, 10.0f}, {-28.0f, 1.6f, 10.15f}, "cabin, north-east corner"},
        // The cabin's 8 m sides hold their second window 0.1 m past the wall's end, so its sill and
        // lintel reach into the south wall's corner piece.
        {{-37.35f, 1.6f, 18.0f}, {-38.0f, 0.495f, 17.4f}, "cabin, south-west corner: the west window's sill"},
        {{-37.35f, 1.6f, 18.0f},
         {-38.0f, 2.65f, 17.4f},
         "cabin, south-west corner: the west window's lintel"},
        {{-28.45f, 1.6f, 18.0f}, {-28.0f, 0.495f, 17.4f}, "cabin, south-east corner: the east window's sill"},
        {{-28.45f, 1.6f, 18.0f},
         {-28.0f, 2.65f, 17.4f},
         "cabin, south-east corner: the east window's lintel"},
        // Ramps: the slab starts 0.15 m before its foot, inside the floor, and its lower edge at
        // the top runs under the floor it meets.
        {{0.0f, -0.5f, 0.0f}, {7.472f, 1.288f, -10.0f}, "the west bench ramp's foot in the ground"},
        {{0.0f, -0.5f, 0.0f}, {30.0f, 1.289f, 3.031f}, "the south bench ramp's foot in the ground"},
        {{0.0f, -0.5f, 0.0f}, {-2.0f, 1.512f, 7.808f}, "the landing ramp's foot in the ground"},
        {{26.25f, 1.5f, -17.25f}, {7.472f, 1.288f, -10.0f}, "the west bench ramp's top under the bench"},
        {{26.25f, 1.5f, -17.25f}, {30.0f, 1.289f, 3.031f}, "the south bench ramp's top under the bench"},
        {{-2.0f, 3.3f, 0.6f}, {-2.0f, 1.512f, 7.808f}, "the landing ramp's top under the landing"},
        // The tall crate stack west of the landing ramp: its top crate cuts 0.15 m into the ramp's
        // west edge and stands over it, so the ramp is 2.25 m clear beside it.
        {{-2.0f, 1.512f, 7.808f},
         {-3.8f, 2.25f, 6.0f},
         "the tall crate stack's top crate over the landing ramp"},
        // The kit's props.
        {{-32.0f, 0.75f, 22.0f},
         {-30.45f, 0.6f, 22.1f},
         "a crate stack turned 20 degrees: its side crate turns into the large one"},
        {{30.0f, 0.75f, 28.0f},
         {31.55f, 0.6f, 28.1f},
         "a crate stack turned -40 degrees: its side crate turns into the large one"},
        {{-19.2f, 1.45f, 6.0f}, {-20.6f, 1.05f, 6.0f}, "a truck's bonnet runs 0.1 m into its cab"},
        {{11.151f, 1.45f, 3.444f}, {12.53f, 1.05f, 3.201f}, "a truck's bonnet runs 0.1 m into its cab"},
        {{-31.094f, 1.45f, -13.007f},
         {-31.573f, 1.05f, -14.323f},
         "a truck's bonnet runs 0.1 m into its cab"},
    };
    return e;
}
