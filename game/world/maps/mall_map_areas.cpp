// MallMap: the areas between and behind the store rows -- the loading bay, the food court, the
// cinema lobby, the arcade, the concourse and plaza furniture, and the service corridors.
#include "game/world/maps/mall_map.h"

#include <cmath>

namespace orvel {

using glm::vec3;

namespace {

constexpr engine::Color SERVICE_LIGHT{0.9f, 0.95f, 1.0f};

} // namespace

// The bay fills the ground floor's x 25.5..42 from the north front line to the north wall; its west
// side wall is store 3's east wall too.
void MallMap::_bay() {
    const WallGap side[] = {{6.2f, 2.8f, 0.0f, 2.8f}, {11.5f, 3.0f, 0.0f, 2.8f}}; // store 3, the corridor
    w.wall({25.5f, 0.0f, -FZ}, {25.5f, 0.0f, -HZ}, LOW, 0.4f, "concrete", side);
    const WallGap front[] = {{8.25f, 4.0f, 0.0f, 3.2f}, {3.0f, 2.0f, 1.0f, 2.6f}, {13.5f, 2.0f, 1.0f, 2.6f}};
    w.wall({25.5f, 0.0f, -FZ}, {HX, 0.0f, -FZ}, LOW, 0.4f, "concrete", front);

    w.box({33.7f, 0.011f, -18.8f}, {16.0f, 0.02f, 14.0f}, "concrete_dark", vec3(0.0f), false);
    w.truck({33.5f, 0.0f, -17.0f}, 90.0f);
    w.crate_stack({28.0f, 0.0f, -24.6f}, 8.0f, true);
    w.crate_stack({37.0f, 0.0f, -24.6f}, -12.0f, false);
    w.crate_stack({27.5f, 0.0f, -13.2f}, 20.0f, false);
    w.box({40.3f, 0.15f, -13.6f}, {1.6f, 0.3f, 1.6f}, "wood"); // a pallet and its load
    w.box({40.3f, 0.45f, -13.6f}, {1.2f, 0.3f, 1.2f}, "crate");
    // Three roller doors painted on the north wall, with their hazard sills.
    for (float x : {31.0f, 35.5f, 40.0f}) {
        w.box({x, 1.8f, -25.66f}, {3.6f, 3.6f, 0.06f}, "siding", vec3(0.0f), false);
        w.box({x, 0.15f, -25.6f}, {3.4f, 0.3f, 0.1f}, "hazard", vec3(0.0f), false);
    }
    w.box({33.5f, 2.3f, -24.4f}, {0.8f, LOW, 0.8f}, "concrete");
    glow({33.7f, 4.54f, -18.8f}, {10.0f, 0.05f, 0.6f}, WARM, 2.0f);
    glow({33.7f, 4.0f, -11.72f}, {5.0f, 0.6f, 0.06f}, {1.0f, 0.7f, 0.2f}, 2.5f); // over the opening
}

// Ground floor, x -16..16 between the front and back lines, open to the concourse; the partition
// doors of stores 5 and 6 lead into it from the sides.
void MallMap::_food_court() {
    w.box({0.0f, 0.011f, 15.75f}, {31.55f, 0.02f, 8.3f}, "wood_floor", vec3(0.0f), false);
    for (int ix = 0; ix < 5; ++ix) {
        const float x = -10.0f + 5.0f * float(ix);
        for (float z : {13.6f, 16.8f}) {
            w.box({x, 0.4f, z}, {1.4f, 0.8f, 1.4f}, "wood");
            const char* stool = (ix + int(std::floor(z))) % 2 == 0 ? "cloth_red" : "cloth_blue";
            w.box({x - 1.0f, 0.25f, z}, vec3(0.5f), stool);
            w.box({x + 1.0f, 0.25f, z}, vec3(0.5f), stool);
        }
    }
    const WallGap back[] = {{8.0f, 2.8f, 0.0f, 2.8f}, {24.0f, 2.8f, 0.0f, 2.8f}}; // to the corridor
    w.wall({-16.0f, 0.0f, BZ}, {16.0f, 0.0f, BZ}, LOW, 0.4f, "plaster_warm", back);
    const float counters[] = {-12.5f, -3.5f, 3.5f, 12.5f};
    for (size_t n = 0; n < 4; ++n) {
        const float x = counters[n];
        w.box({x, 0.55f, 19.45f}, {4.0f, 1.1f, 0.8f}, "wood");
        glow({x, 3.4f, 19.87f}, {3.6f, 0.8f, 0.05f}, SIGNS[(n + 2) % 6], 2.6f);
        glow({x, 1.15f, 19.45f}, {3.6f, 0.04f, 0.5f}, {1.0f, 0.95f, 0.8f}, 1.5f);
    }
    glow({0.0f, 4.54f, 15.8f}, {20.0f, 0.05f, 0.7f}, WARM, 2.0f);
    for (float x : {-12.0f, 12.0f}) w.box({x, 2.3f, 12.0f}, {0.8f, LOW, 0.8f}, "plaster");
}

// Upper floor inside store 13's shell, whose open front, sign, ceiling strip and back doors the row
// built.
void MallMap::_cinema() {
    const engine::Color top[] = {{1.0f, 0.8f, 0.4f}, {1.0f, 0.5f, 0.4f}};   // west, east
    const engine::Color board[] = {{0.9f, 0.9f, 1.0f}, {1.0f, 0.7f, 0.3f}}; // west, east
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -7.5f : 7.5f;
        w.box({x, 5.55f, 14.2f}, {5.0f, 1.1f, 0.9f}, "wood"); // ticket counter
        glow({x, 6.13f, 14.2f}, {4.6f, 0.04f, 0.5f}, top[side], 1.8f);
        for (float post : {-2.1f, 2.1f})
            w.box({x + post, 7.2f, 14.2f}, {0.1f, 2.3f, 0.1f}, "metal", vec3(0.0f), false);
        glow({x, 8.2f, 14.2f}, {4.6f, 0.7f, 0.06f}, board[side], 2.4f);
    }
    for (float x : {-5.0f, 0.0f, 5.0f}) // posters on the back wall
        glow({x, 7.6f, 19.87f}, {2.2f, 3.0f, 0.05f}, SIGNS[size_t(int(std::floor(x / 5.0f + 4.0f)) % 6)],
             2.2f);
    for (float x : {-12.5f, 12.5f}) w.box({x, 5.25f, 17.0f}, {3.0f, 0.5f, 0.8f}, "cloth_red");
    glow({0.0f, 9.0f, 11.73f}, {14.0f, 0.8f, 0.06f}, {1.0f, 0.35f, 0.3f}, 2.8f); // the marquee
    glow({0.0f, 9.44f, 15.8f}, {20.0f, 0.05f, 0.7f}, WARM, 2.0f);
    for (float x : {-12.0f, 12.0f}) w.box({x, 7.25f, 12.0f}, {0.8f, UP, 0.8f}, "plaster");
}

// Upper floor, x -42..-31 and z 2.5..11.5: the west wall, store 12's front (its western door opens
// into the arcade) and two walls of its own.
void MallMap::_arcade() {
    const WallGap north[] = {{4.5f, 3.0f, 0.0f, 2.8f}};
    const WallGap east[] = {{5.0f, 3.0f, 0.0f, 2.8f}};
    w.wall({-HX, DECK, 2.5f}, {-31.0f, DECK, 2.5f}, UP, 0.4f, "concrete_dark", north);
    w.wall({-31.0f, DECK, 2.5f}, {-31.0f, DECK, FZ}, UP, 0.4f, "concrete_dark", east);
    w.box({-36.5f, 5.011f, 7.0f}, {10.6f, 0.02f, 8.4f}, "carpet_blue", vec3(0.0f), false);

    const engine::Color c[] = {
        {1.0f, 0.3f, 0.8f}, {0.3f, 1.0f, 1.0f}, {1.0f, 0.9f, 0.3f}, {0.5f, 1.0f, 0.4f}};
    auto cabinet = [&](float x, float z, int screen, int top) {
        w.box({x, 5.9f, z}, {0.8f, 1.8f, 0.9f}, "server_black");
        glow({x + 0.42f, 6.3f, z}, {0.04f, 0.6f, 0.6f}, c[screen % 4], 3.0f);
        glow({x, 6.83f, z}, {0.7f, 0.04f, 0.8f}, c[top % 4], 3.0f);
    };
    for (int i = 0; i < 6; ++i) cabinet(-41.28f, 4.2f + 1.3f * float(i), i, i + 1); // along the west wall
    for (int i = 0; i < 4; ++i) cabinet(-37.8f, 5.0f + 1.5f * float(i), i + 2, i);  // the middle row
    glow({-36.5f, 9.44f, 7.0f}, {8.0f, 0.05f, 0.5f}, {1.0f, 0.4f, 0.9f}, 2.5f);
    glow({-36.5f, 8.8f, 2.72f}, {5.0f, 0.6f, 0.05f}, {0.4f, 1.0f, 1.0f}, 2.8f); // sign inside the north wall
}

void MallMap::_concourse() {
    for (float z : {-9.6f, 9.6f})
        w.box({0.0f, 0.011f, z}, {48.0f, 0.02f, 0.5f}, "carpet_red", vec3(0.0f), false);
    for (float s : {-1.0f, 1.0f}) {
        const engine::Color kiosk =
            s < 0.0f ? engine::Color(0.5f, 0.85f, 1.0f) : engine::Color(1.0f, 0.8f, 0.4f);
        w.box({33.0f * s, 1.2f, 0.0f}, {3.0f, 2.4f, 3.0f}, "plaster_warm");
        glow({31.48f * s, 1.9f, 0.0f}, {0.05f, 0.7f, 2.2f}, kiosk, 2.8f); // facing the middle
        glow({33.0f * s, 1.9f, 1.52f}, {2.2f, 0.7f, 0.05f}, kiosk, 2.8f); // facing south
        for (float x : {30.0f, 37.0f})
            for (float z : {-6.0f, 6.0f}) w.box({x * s, 2.3f, z}, {0.8f, LOW, 0.8f}, "concrete");
        _planter({27.5f * s, 0.0f, -3.0f}, 90.0f);
        _planter({27.5f * s, 0.0f, 3.0f}, 90.0f);
        for (float z : {-9.4f, 9.4f}) {
            w.box({34.0f * s, 0.25f, z}, {2.4f, 0.5f, 0.7f}, "wood");
            w.cylinder({28.0f * s, 0.0f, z}, 0.3f, 0.9f, "metal");
        }
    }
    // In front of the north row's partitions and the bay wall, and of the south row's partitions.
    for (float x : {-25.5f, -8.5f, 8.5f, 25.5f}) _planter({x, 0.0f, -10.4f}, 0.0f);
    for (float x : {-29.0f, -16.0f, 16.0f, 29.0f}) _planter({x, 0.0f, 10.4f}, 0.0f);
    // Ceiling strips under the deck.
    for (float s : {-1.0f, 1.0f})
        for (float z : {-5.0f, 5.0f}) glow({33.0f * s, 4.54f, z}, {8.0f, 0.05f, 0.5f}, WARM, 2.0f);
    for (float s : {-1.0f, 1.0f})
        for (float z : {-9.4f, 9.4f}) glow({19.0f * s, 4.54f, z}, {10.0f, 0.05f, 0.5f}, WARM, 2.0f);
}

// On the deck at the two ends of the void, and the bar on the east plaza.
void MallMap::_upper_plazas() {
    for (float s : {-1.0f, 1.0f}) {
        const char* sofa = s < 0.0f ? "cloth_blue" : "cloth_red";
        w.box({36.5f * s, 5.35f, -9.9f}, {3.0f, 0.7f, 1.0f}, sofa);
        w.box({29.5f * s, 5.35f, -9.9f}, {3.0f, 0.7f, 1.0f}, sofa);
        w.box({33.0f * s, 5.2f, -9.9f}, {1.2f, 0.4f, 1.0f}, "wood");
        for (float x : {30.0f, 37.0f})
            for (float z : {-6.0f, 6.0f}) w.box({x * s, 7.25f, z}, {0.8f, UP, 0.8f}, "concrete");
        _planter({27.5f * s, DECK, -1.5f}, 90.0f);
        _planter({27.5f * s, DECK, 1.5f}, 90.0f);
        for (float sz : {-1.0f, 1.0f}) {
            w.box({14.5f * s, 5.25f, 8.5f * sz}, {2.4f, 0.5f, 0.7f}, "wood");
            w.cylinder({18.5f * s, DECK, 8.4f * sz}, 0.3f, 0.9f, "metal");
        }
        glow({33.0f * s, 9.44f, 0.0f}, {12.0f, 0.05f, 0.6f}, WARM, 2.0f);
        for (float z : {-9.4f, 9.4f}) glow({17.0f * s, 9.44f, z}, {14.0f, 0.05f, 0.5f}, WARM, 2.0f);
    }
    const engine::Color bar(1.0f, 0.8f, 0.4f);
    w.box({33.5f, 5.55f, 8.5f}, {6.0f, 1.1f, 0.9f}, "wood");
    glow({33.5f, 6.15f, 8.5f}, {5.6f, 0.04f, 0.5f}, bar, 1.5f);
    for (float x : {31.2f, 35.8f}) w.box({x, 7.2f, 8.5f}, {0.1f, 2.3f, 0.1f}, "metal", vec3(0.0f), false);
    glow({33.5f, 8.0f, 8.5f}, {5.0f, 0.7f, 0.06f}, bar, 2.6f);
    for (float z : {-9.4f, 9.4f}) glow({0.0f, 9.44f, z}, {8.0f, 0.05f, 0.5f}, WARM, 2.0f);
}

// The same set behind the stores on both floors. The upper floor's strips run over the two stair
// holes too, as the ground floor's do, and leave out the corridor behind store 11 where the ground
// floor has the bay.
void MallMap::_service() {
    for (float y : {0.0f, DECK}) {
        const float ceiling = y == 0.0f ? LOW : ROOF;
        // The corridors' floor paint; upstairs it leaves the two stair holes open, so nobody takes
        // the paint over a hole for floor.
        const Rect strips[] = {{-41.7f, 25.3f, -25.65f, -20.35f}, {-41.65f, 41.65f, 20.35f, 25.65f}};
        std::vector<Rect> paint(std::begin(strips), std::end(strips));
        if (y == DECK)
            for (const Rect& hole : STAIR_HOLES) paint = subtract(paint, hole);
        for (const Rect& r : paint)
            w.box({(r.x0 + r.x1) * 0.5f, y + 0.011f, (r.z0 + r.z1) * 0.5f}, {r.x1 - r.x0, 0.02f, r.z1 - r.z0},
                  "concrete_dark", vec3(0.0f), false);
        for (float x : {-36.0f, -24.0f, -12.0f, 0.0f, 12.0f, 24.0f, 36.0f})
            glow({x, ceiling - 0.06f, 23.0f}, {4.0f, 0.05f, 0.4f}, SERVICE_LIGHT, 2.0f);
        for (float x : {-36.0f, -24.0f, -12.0f, 0.0f, 12.0f, 24.0f})
            glow({x, ceiling - 0.06f, -23.0f}, {4.0f, 0.05f, 0.4f}, SERVICE_LIGHT, 2.0f);
        w.crate_stack({-14.0f, y, -24.6f}, 5.0f, false);
        w.crate_stack({10.0f, y, -24.6f}, -8.0f, true);
        w.barrel_cluster({-2.0f, y, -24.8f});
        w.crate_stack({-20.0f, y, 24.6f}, 10.0f, true);
        w.crate_stack({6.0f, y, 24.6f}, -5.0f, false);
        w.barrel_cluster({18.0f, y, 24.8f});
        w.jersey_barrier({-4.0f, y, 22.9f}, 90.0f);
    }
    // Under the deck beside the two stair ramps.
    glow({-31.8f, 4.54f, -21.4f}, {10.0f, 0.05f, 0.3f}, SERVICE_LIGHT, 2.0f);
    glow({31.8f, 4.54f, 21.4f}, {10.0f, 0.05f, 0.3f}, SERVICE_LIGHT, 2.0f);
}

} // namespace orvel
