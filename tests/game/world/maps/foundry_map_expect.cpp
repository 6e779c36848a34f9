// The foundry's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

MAP_EXPECTATION(foundry) {
    map_harness::MapExpectation e;
    e.id = "foundry";
    e.digest = 0x2ba2c974606c4666ull;
    e.area = {{-35.7f, -29.7f}, {35.7f, 29.7f}}; // the walls' inner faces
    e.omni = 15;                                 // per furnace its mouth and its pool, the booth's, ten lamps
    e.spot = 0;
    e.flicker = 2;      // the two pools
    e.glows = 7;        // per furnace its mouth, channel and pool; the ladle's metal
    e.global_words = 0; // the foundry draws nothing
    e.overlaps = {
        // The hall's walls meet at the corners in a square of half their thickness.
        {{0.0f, 7.0f, -30.0f}, {-36.0f, 7.0f, 0.0f}, "hall, north-west corner"},
        {{0.0f, 7.0f, -30.0f}, {36.0f, 7.0f, 0.0f}, "hall, north-east corner"},
        {{0.0f, 7.0f, 30.0f}, {-36.0f, 7.0f, 0.0f}, "hall, south-west corner"},
        {{0.0f, 7.0f, 30.0f}, {36.0f, 7.0f, 0.0f}, "hall, south-east corner"},
        // The catwalks are laid out from the walls' centre lines: decks, ramps and end rails run
        // 0.3 m into the side walls.
        {{-36.0f, 7.0f, 0.0f}, {-34.0f, 4.85f, -6.0f}, "west deck in the west wall"},
        {{-36.0f, 7.0f, 0.0f}, {-34.0f, 2.287f, 19.992f}, "west ramp in the west wall"},
        {{-36.0f, 7.0f, 0.0f}, {-34.0f, 6.0f, -26.0f}, "west end rail's top bar in the west wall"},
        {{-36.0f, 7.0f, 0.0f}, {-34.0f, 5.5f, -26.0f}, "west end rail's middle bar in the west wall"},
        {{36.0f, 7.0f, 0.0f}, {34.0f, 4.85f, 6.0f}, "east deck in the east wall"},
        {{36.0f, 7.0f, 0.0f}, {34.0f, 2.287f, -19.992f}, "east ramp in the east wall"},
        {{36.0f, 7.0f, 0.0f}, {34.0f, 6.0f, 26.0f}, "east end rail's top bar in the east wall"},
        {{36.0f, 7.0f, 0.0f}, {34.0f, 5.5f, 26.0f}, "east end rail's middle bar in the east wall"},
        // Ramps: the slab starts 0.15 m before its foot, inside the floor, and its lower edge at
        // the top runs under the deck it meets.
        {{0.0f, -0.5f, 0.0f}, {-34.0f, 2.287f, 19.992f}, "the west ramp's foot in the floor"},
        {{0.0f, -0.5f, 0.0f}, {34.0f, 2.287f, -19.992f}, "the east ramp's foot in the floor"},
        {{-34.0f, 4.85f, -6.0f}, {-34.0f, 2.287f, 19.992f}, "the west ramp's top under the deck"},
        {{34.0f, 4.85f, 6.0f}, {34.0f, 2.287f, -19.992f}, "the east ramp's top under the deck"},
        // Each deck's inner and end rails cross at the far corner.
        {{-32.0f, 6.006f, -6.0f}, {-34.0f, 6.0f, -26.0f}, "west rails' top bars, far corner"},
        {{-32.0f, 5.506f, -6.0f}, {-34.0f, 5.5f, -26.0f}, "west rails' middle bars, far corner"},
        {{32.0f, 6.006f, 6.0f}, {34.0f, 6.0f, 26.0f}, "east rails' top bars, far corner"},
        {{32.0f, 5.506f, 6.0f}, {34.0f, 5.5f, 26.0f}, "east rails' middle bars, far corner"},
        // The booth's walls meet at its corners.
        {{16.75f, 1.5f, 6.0f}, {16.0f, 1.5f, 6.5f}, "booth, north-west corner"},
        {{21.25f, 1.5f, 6.0f}, {22.0f, 1.5f, 8.0f}, "booth, north-east corner"},
        {{17.15f, 1.5f, 10.0f}, {16.0f, 1.5f, 9.5f}, "booth, south-west corner"},
        {{20.85f, 1.5f, 10.0f}, {22.0f, 1.5f, 8.0f}, "booth, south-east corner"},
        // The kit's props.
        {{-12.0f, 0.75f, -12.0f},
         {-10.45f, 0.6f, -11.9f},
         "a crate stack turned 20 degrees: its side crate turns into the large one"},
    };
    return e;
}
