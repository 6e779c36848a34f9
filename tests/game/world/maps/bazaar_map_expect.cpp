// The bazaar's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

// Fills a fresh record of what the harness should meet in the built bazaar and hands it back. The
// entries are of three kinds: the map's extent, plain counts, and pairs of boxes that are meant to
// run into each other, with the reason for each pair. Nothing is worked out here, the numbers are
// literals, so a change to the bazaar's walls, windows, ramps, stall lamps or barrels has to be
// carried over to the matching entry by hand.
MAP_EXPECTATION(bazaar) {
    map_harness::MapExpectation e;
    // The same text that bazaar_map_test.cpp puts in map_id. Ids are matched exactly, capitals
    // included: a misspelt one does not fail in the registry but resolves to the yard's builder.
    e.id = "bazaar";
    e.digest = 0xf0343d4c278bb96bull;
    // West-north and east-south corners as (x, z), 80 by 68 m about the origin. The edges are the
    // centre lines of the perimeter walls, as the first rows below show: the north wall is centred
    // on z = -34 and the east wall on x = 40. The walls are 1 m thick, so their outer faces stand
    // half a metre beyond this area.
    e.area = {{-40.0f, -34.0f}, {40.0f, 34.0f}};
    e.omni = 2; // the two over the stalls
    e.spot = 0;
    e.flicker = 0;
    e.glows = 0;
    // Two words to a real, 9 x 2 = 18. One barrel more in a cluster would draw one more real and
    // make this 20.
    e.global_words = 18; // 9 uniform reals: one per barrel of the three clusters

    // A row is the centres of two boxes and the reason they overlap. The centres are those of
    // single wall pieces, not of whole walls, so they depend on the windows. House 1 is 12 m wide
    // from x = -38: its first window is centred 3 m along and 1.4 m wide, so the first piece runs
    // from 0 to 2.3 m and its centre is 1.15 m in, at x = -36.85. Moving a window, or resizing a
    // house, therefore changes its corner rows too. Roof centres are the wall height plus half the
    // 0.4 m slab: 5 + 0.2 = 5.2.
    e.overlaps = {
        // The perimeter's four walls overlap at the corners by half their thickness.
        {{0.0f, 3.25f, -34.0f}, {40.0f, 3.25f, 0.0f}, "perimeter, north-east corner"},
        {{0.0f, 3.25f, -34.0f}, {-40.0f, 3.25f, 0.0f}, "perimeter, north-west corner"},
        {{40.0f, 3.25f, 0.0f}, {0.0f, 3.25f, 34.0f}, "perimeter, south-east corner"},
        {{0.0f, 3.25f, 34.0f}, {-40.0f, 3.25f, 0.0f}, "perimeter, south-west corner"},
        // So do the walls of every house.
        {{-36.85f, 2.5f, -30.0f}, {-38.0f, 2.5f, -28.35f}, "house 1, north-west corner"},
        {{-26.95f, 2.5f, -30.0f}, {-26.0f, 2.5f, -28.35f}, "house 1, north-east corner"},
        {{-36.85f, 2.5f, -16.0f}, {-38.0f, 2.5f, -17.45f}, "house 1, south-west corner"},
        {{-26.95f, 2.5f, -16.0f}, {-26.0f, 2.5f, -17.45f}, "house 1, south-east corner"},
        {{-21.35f, 2.0f, -30.0f}, {-22.0f, 2.0f, -29.35f}, "house 2, north-west corner"},
        {{-12.45f, 2.0f, -30.0f}, {-12.0f, 2.0f, -29.35f}, "house 2, north-east corner"},
        {{-21.35f, 2.0f, -20.0f}, {-22.0f, 2.0f, -20.45f}, "house 2, south-west corner"},
        {{-12.45f, 2.0f, -20.0f}, {-12.0f, 2.0f, -20.45f}, "house 2, south-east corner"},
        {{-6.35f, 2.5f, -30.0f}, {-8.0f, 2.5f, -28.85f}, "house 3, north-west corner"},
        {{4.55f, 2.5f, -30.0f}, {6.0f, 2.5f, -28.85f}, "house 3, north-east corner"},
        {{-6.35f, 2.5f, -18.0f}, {-8.0f, 2.5f, -18.95f}, "house 3, south-west corner"},
        {{4.55f, 2.5f, -18.0f}, {6.0f, 2.5f, -18.95f}, "house 3, south-east corner"},
        {{10.65f, 2.25f, -30.0f}, {10.0f, 2.25f, -29.35f}, "house 4, north-west corner"},
        {{19.55f, 2.25f, -30.0f}, {20.0f, 2.25f, -29.35f}, "house 4, north-east corner"},
        {{10.65f, 2.25f, -20.0f}, {10.0f, 2.25f, -20.45f}, "house 4, south-west corner"},
        {{19.55f, 2.25f, -20.0f}, {20.0f, 2.25f, -20.45f}, "house 4, south-east corner"},
        {{25.65f, 2.5f, -30.0f}, {24.0f, 2.5f, -27.85f}, "house 5, north-west corner"},
        {{36.55f, 2.5f, -30.0f}, {38.0f, 2.5f, -27.85f}, "house 5, north-east corner"},
        {{25.65f, 2.5f, -14.0f}, {24.0f, 2.5f, -15.95f}, "house 5, south-west corner"},
        {{36.55f, 2.5f, -14.0f}, {38.0f, 2.5f, -15.95f}, "house 5, south-east corner"},
        {{-37.35f, 2.25f, 12.0f}, {-38.0f, 2.25f, 14.65f}, "house 6, north-west corner"},
        {{-28.45f, 2.25f, 12.0f}, {-28.0f, 2.25f, 14.65f}, "house 6, north-east corner"},
        {{-37.35f, 2.25f, 30.0f}, {-38.0f, 2.25f, 27.55f}, "house 6, south-west corner"},
        {{-28.45f, 2.25f, 30.0f}, {-28.0f, 2.25f, 27.55f}, "house 6, south-east corner"},
        {{-20.85f, 2.5f, 16.0f}, {-22.0f, 2.5f, 17.65f}, "house 7, north-west corner"},
        {{-10.95f, 2.5f, 16.0f}, {-10.0f, 2.5f, 17.65f}, "house 7, north-east corner"},
        {{-20.85f, 2.5f, 30.0f}, {-22.0f, 2.5f, 28.55f}, "house 7, south-west corner"},
        {{-10.95f, 2.5f, 30.0f}, {-10.0f, 2.5f, 28.55f}, "house 7, south-east corner"},
        {{-2.35f, 2.0f, 18.0f}, {-4.0f, 2.0f, 19.15f}, "house 8, north-west corner"},
        {{8.55f, 2.0f, 18.0f}, {10.0f, 2.0f, 19.15f}, "house 8, north-east corner"},
        {{-2.35f, 2.0f, 30.0f}, {-4.0f, 2.0f, 29.05f}, "house 8, south-west corner"},
        {{8.55f, 2.0f, 30.0f}, {10.0f, 2.0f, 29.05f}, "house 8, south-east corner"},
        {{14.65f, 2.5f, 14.0f}, {14.0f, 2.5f, 16.15f}, "house 9, north-west corner"},
        {{23.55f, 2.5f, 14.0f}, {24.0f, 2.5f, 16.15f}, "house 9, north-east corner"},
        {{14.65f, 2.5f, 30.0f}, {14.0f, 2.5f, 28.05f}, "house 9, south-west corner"},
        {{23.55f, 2.5f, 30.0f}, {24.0f, 2.5f, 28.05f}, "house 9, south-east corner"},
        {{28.65f, 2.25f, 18.0f}, {28.0f, 2.25f, 19.15f}, "house 10, north-west corner"},
        {{37.55f, 2.25f, 18.0f}, {38.0f, 2.25f, 19.15f}, "house 10, north-east corner"},
        {{28.65f, 2.25f, 30.0f}, {28.0f, 2.25f, 29.05f}, "house 10, south-west corner"},
        {{37.55f, 2.25f, 30.0f}, {38.0f, 2.25f, 29.05f}, "house 10, south-east corner"},
        // Ramps: the slab starts 0.15 m before its foot, inside the sand, and its lower edge at
        // the top runs under the roof it meets.
        {{0.0f, -0.5f, 0.0f}, {-1.0f, 2.487f, -11.866f}, "house 3's ramp, its foot in the sand"},
        {{0.0f, -0.5f, 0.0f}, {19.0f, 2.487f, 7.866f}, "house 9's ramp, its foot in the sand"},
        {{-1.0f, 5.2f, -24.0f}, {-1.0f, 2.487f, -11.866f}, "house 3's ramp, its top under the roof"},
        {{19.0f, 5.2f, 22.0f}, {19.0f, 2.487f, 7.866f}, "house 9's ramp, its top under the roof"},
        // The parapets of a perch: the side ones run between the ends of the north and south
        // ones' inner faces, so each corner overlaps by the thickness.
        {{-1.0f, 5.85f, -30.6f}, {5.6f, 5.85f, -25.0f}, "house 3's perch, north-east corner"},
        {{-1.0f, 5.85f, -30.6f}, {-7.6f, 5.85f, -25.0f}, "house 3's perch, north-west corner"},
        {{-1.0f, 5.85f, -19.4f}, {5.6f, 5.85f, -25.0f}, "house 3's perch, south-east corner"},
        {{-1.0f, 5.85f, -19.4f}, {-7.6f, 5.85f, -25.0f}, "house 3's perch, south-west corner"},
        {{19.0f, 5.85f, 14.4f}, {23.6f, 5.85f, 22.0f}, "house 9's perch, north-east corner"},
        {{19.0f, 5.85f, 14.4f}, {14.4f, 5.85f, 22.0f}, "house 9's perch, north-west corner"},
        {{19.0f, 5.85f, 29.6f}, {23.6f, 5.85f, 22.0f}, "house 9's perch, south-east corner"},
        {{19.0f, 5.85f, 29.6f}, {14.4f, 5.85f, 22.0f}, "house 9's perch, south-west corner"},
        // The well's beam posts stand 0.2 m into its rim.
        {{0.0f, 0.5f, 2.0f}, {-1.1f, 1.6f, 2.0f}, "the well's west post in its rim"},
        {{0.0f, 0.5f, 2.0f}, {1.1f, 1.6f, 2.0f}, "the well's east post in its rim"},
        // The kit's props.
        {{-2.0f, 0.75f, 14.0f},
         {-0.45f, 0.6f, 14.1f},
         "a crate stack turned 30 degrees: its side crate turns into the large one"},
        {{28.8f, 1.45f, 8.0f}, {27.4f, 1.05f, 8.0f}, "the lorry's bonnet runs 0.1 m into its cab"},
    };
    return e;
}
