// YardMap: the yard's sections in build order, its outside, and its spawn points.
//
// Every size and position here is part of the level the game server rebuilds: collision comes
// out exactly as written, so these numbers are not tuning values.
#include "game/world/maps/yard_map.h"

#include "engine/core/random.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/world/world_details.h"

#include <cmath>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

// A point of the north side turned to side 0 (north), 1 (west), 2 (south) or 3 (east): a quarter
// turn about y per side, exact, so the four sides are mirror images to the last bit.
vec3 side_turn(int side, const vec3& p) {
    // Masking with 3 keeps the two low bits, so a side of 4 wraps to north. The turn only swaps
    // and negates x and z and uses no sine or cosine: for side 1, (12, 0, -41.9) becomes (-41.9,
    // 0, -12).
    switch (side & 3) {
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

// World::_load seeds the global generator just before calling this, so the section order decides
// which draw each random piece gets. The warehouse draws first, then the clutter, then
// WorldDetails; swapping sections or adding a draw to one changes the result of those after it.
void YardMap::build() {
    _build_ground();
    _build_warehouse();
    _build_office();
    _build_tower();
    _build_containers();
    _build_south();
    _build_clutter();
    WorldDetails(w).build();
}

// ---- ground and outer wall --------------------------------------------------------------------

void YardMap::_build_ground() {
    floor_slab(HALF, HALF, "asphalt");
    // The strips run from 38 to 42 m on the north and south edges, ending at the outer wall's
    // inner face, and rise 0.02 m above the ground.
    for (float z : {-40.0f, 40.0f}) w.box({0.0f, 0.01f, z}, {84.0f, 0.02f, 4.0f}, "sand", vec3(0.0f), false);
    // Each piece is written once for the north side and turned by side_turn, so a changed number
    // alters all four sides alike.
    for (int side = 0; side < 4; ++side) {
        // The wall's inner face lies on the boundary, HALF from the centre.
        w.wall(side_turn(side, {-HALF, 0.0f, -HALF - 0.5f}), side_turn(side, {HALF, 0.0f, -HALF - 0.5f}),
               6.5f, 1.0f, "concrete");
        // Seven pillars per side, 12 m apart from -36 to 36. Each is 1.4 m deep about 41.9, so it
        // reaches inward to 41.2, and it tops the 6.5 m wall by 0.4 m. The square footprint needs
        // no yaw on the turned sides.
        for (int i = -3; i <= 3; ++i)
            w.box(side_turn(side, {12.0f * float(i), 0.0f, -41.9f}) + vec3(0.0f, 3.45f, 0.0f),
                  {1.4f, 6.9f, 1.4f}, "concrete");
        // side_turn moves only the centre, so this long strip also needs the yaw to lie along its
        // wall. It stands 0.05 m proud of the wall, and at 83.7 m long it ends at 41.85, short of
        // the neighbouring strip's face at 41.95.
        w.box(side_turn(side, {0.0f, 0.45f, -41.98f}), {83.7f, 0.9f, 0.06f}, "hazard",
              {0.0f, 90.0f * float(side), 0.0f}, false);
    }
}

// ---- warehouse --------------------------------------------------------------------------------

void YardMap::_build_warehouse() {
    constexpr float H = 7.0f, T = 0.5f;
    // A gap gives its centre's distance from the wall's first point, its width, its bottom and its
    // top. The south wall starts at x = -12, so 6 and 18 put doors at x = -6 and 6, and 12 puts
    // the high opening at x = 0.
    const WallGap south[] = {{6.0f, 3.2f, 0.0f, 3.6f}, {18.0f, 3.2f, 0.0f, 3.6f}, {12.0f, 6.0f, 4.5f, 5.6f}};
    const WallGap north[] = {{12.0f, 4.0f, 0.0f, 4.0f}};
    const WallGap side_door[] = {{7.0f, 3.2f, 0.0f, 3.6f}};
    w.wall({-12.0f, 0.0f, -21.0f}, {12.0f, 0.0f, -21.0f}, H, T, "siding", south);
    w.wall({-12.0f, 0.0f, -35.0f}, {12.0f, 0.0f, -35.0f}, H, T, "siding", north);
    // Both end walls run from z = -35 and share one gap list, so their doors face each other at z
    // = -28.
    w.wall({-12.0f, 0.0f, -35.0f}, {-12.0f, 0.0f, -21.0f}, H, T, "siding", side_door);
    w.wall({12.0f, 0.0f, -35.0f}, {12.0f, 0.0f, -21.0f}, H, T, "siding", side_door);

    // The slab spans 7.0 to 7.4 m, so its underside rests on the wall tops at H; a change to H has
    // to move it too.
    w.box({0.0f, 7.2f, -28.0f}, {25.0f, 0.4f, 15.0f}, "roof");
    w.box({0.0f, 7.5f, -20.6f}, {25.4f, 0.3f, 0.4f}, "accent", vec3(0.0f), false);
    for (float x : {-7.0f, 7.0f}) {
        w.box({x, 2.0f, -28.5f}, {5.0f, 4.0f, 1.0f}, "metal");
        for (int i = 0; i < 3; ++i) {
            // Two shelves with three crates each take six draws from the global generator. An
            // extra crate here would shift the barrel colours and the dressing drawn later.
            const float yaw = float(engine::randf_range(-8.0, 8.0));
            w.box({x - 1.6f + 1.6f * float(i), 0.6f, -27.6f}, {1.1f, 1.1f, 0.7f}, "crate", {0.0f, yaw, 0.0f},
                  false);
        }
    }
    w.crate_stack({-2.0f, 0.0f, -32.5f}, 10.0f, true);
    w.crate_stack({1.0f, 0.0f, -24.0f}, -15.0f, false);
    for (float x : {-6.0f, 6.0f}) w._light({x, 6.0f, -28.0f}, Color(0.85f, 0.9f, 1.0f), 1.1f, 12.0f);
}

// ---- office -----------------------------------------------------------------------------------

void YardMap::_build_office() {
    constexpr float H = 7.0f, T = 0.5f;
    // The east wall: the upper door to the bridge, two doors below, two windows above.
    const WallGap east[] = {{2.0f, 1.8f, 3.5f, 5.9f},
                            {6.0f, 2.4f, 0.0f, 2.8f},
                            {12.0f, 2.4f, 0.0f, 2.8f},
                            {9.0f, 3.0f, 4.6f, 5.9f},
                            {14.5f, 2.0f, 4.6f, 5.9f}};
    const WallGap north[] = {{6.0f, 3.0f, 4.6f, 5.9f}};
    const WallGap south[] = {{6.0f, 2.4f, 0.0f, 2.8f}};
    // The wall must start at its north end, z = -2, for the gaps to land: the upper door at 2.0
    // falls on z = 0, the bridge's axis, and its 3.5 m sill is level with the upper floor.
    // Swapping the end points would mirror every opening.
    w.wall({-22.0f, 0.0f, -2.0f}, {-22.0f, 0.0f, 14.0f}, H, T, "brick", east);
    w.wall({-34.0f, 0.0f, -2.0f}, {-22.0f, 0.0f, -2.0f}, H, T, "brick", north);
    w.wall({-34.0f, 0.0f, 14.0f}, {-22.0f, 0.0f, 14.0f}, H, T, "brick", south);
    w.wall({-34.0f, 0.0f, -2.0f}, {-34.0f, 0.0f, 14.0f}, H, T, "brick");

    // The upper floor at 3.5 m, reached by the ramp along the west wall and its landing.
    w.box({-26.75f, 3.35f, 6.0f}, {9.5f, 0.3f, 16.0f}, "floor");
    // This landing fills x from -34 to -31.5 and z from -2 to 3, meeting the main slab at x =
    // -31.5. The rest of that strip, from z = 3 to 14, stays open above the ramp.
    w.box({-32.75f, 3.35f, 0.5f}, {2.5f, 0.3f, 5.0f}, "floor");
    // The ramp climbs 3.5 m over 9.5 m, about 20 degrees, and ends on the landing's edge at z = 3,
    // level with its top.
    w.ramp({-32.75f, 0.0f, 12.5f}, {-32.75f, 3.5f, 3.0f}, 2.2f, "metal");
    // The rail guards the slab's open edge beside the ramp and starts at z = 3.2, leaving the way
    // from the landing to the floor free.
    w.rail_line({-31.45f, 3.5f, 3.2f}, {-31.45f, 3.5f, 13.7f});

    w.box({-28.0f, 7.2f, 6.0f}, {12.6f, 0.4f, 16.6f}, "roof");
    w.box({-26.0f, 0.45f, 4.0f}, {2.2f, 0.9f, 1.0f}, "crate");
    // 3.95 is the 3.5 m floor plus half the crate's 0.9 m height; the crate on the ground floor
    // uses 0.45 for the same reason.
    w.box({-27.0f, 3.95f, 8.0f}, {2.2f, 0.9f, 1.0f}, "crate");
    w.box({-25.0f, 3.95f, 11.5f}, {1.0f, 0.9f, 2.2f}, "crate");
    for (float y : {2.8f, 6.4f}) w._light({-28.0f, y, 6.0f}, Color(1.0f, 0.85f, 0.65f), 0.9f, 9.0f);
}

// ---- tower and bridge -------------------------------------------------------------------------

void YardMap::_build_tower() {
    // The deck spans 3.2 to 3.5 m: the posts end at its underside, and its top matches the
    // office's upper floor, which keeps the bridge level.
    w.box({0.0f, 3.35f, 0.0f}, {10.0f, 0.3f, 10.0f}, "metal");
    w.box({0.0f, 3.52f, 0.0f}, {9.6f, 0.04f, 9.6f}, "accent", vec3(0.0f), false);
    for (float x : {-4.5f, 4.5f})
        for (float z : {-4.5f, 4.5f}) w.box({x, 1.6f, z}, {0.8f, 3.2f, 0.8f}, "concrete");
    w.box({0.0f, 1.0f, 0.0f}, {3.0f, 2.0f, 0.6f}, "concrete");
    // The ramp meets the deck's south edge at z = 5. It is 3 m wide and the rails leave 3.2 m open
    // there, 0.1 m to spare on each side.
    w.ramp({0.0f, 0.0f, 17.0f}, {0.0f, 3.5f, 5.0f}, 3.0f, "metal");

    // Rails round the deck, open to the south for the ramp and to the west for the bridge.
    constexpr float D = 3.5f;
    w.rail_line({-5.0f, D, -5.0f}, {5.0f, D, -5.0f});
    w.rail_line({5.0f, D, -5.0f}, {5.0f, D, 5.0f});
    w.rail_line({-5.0f, D, 5.0f}, {-1.6f, D, 5.0f});
    w.rail_line({1.6f, D, 5.0f}, {5.0f, D, 5.0f});
    // The west opening runs from z = -1.1 to 1.1, just wider than the 2 m bridge that arrives
    // there.
    w.rail_line({-5.0f, D, -5.0f}, {-5.0f, D, -1.1f});
    w.rail_line({-5.0f, D, 1.1f}, {-5.0f, D, 5.0f});

    // The bridge from the office's upper door to the deck.
    w.box({-13.5f, 3.35f, 0.0f}, {17.0f, 0.3f, 2.0f}, "metal");
    // The bridge rails run from the office's east wall line at x = -22 to the deck's edge at x =
    // -5, so moving either building means refitting both the slab and these rails.
    w.rail_line({-22.0f, D, -1.0f}, {-5.0f, D, -1.0f});
    w.rail_line({-22.0f, D, 1.0f}, {-5.0f, D, 1.0f});
    for (float x : {-18.0f, -12.0f}) w.box({x, 1.6f, 0.0f}, {0.5f, 3.2f, 0.5f}, "concrete");
    w._light({0.0f, 2.6f, 0.0f}, Color(1.0f, 0.6f, 0.3f), 2.0f, 12.0f);
}

// ---- containers -------------------------------------------------------------------------------

void YardMap::_build_containers() {
    static constexpr const char* PALETTES[] = {"container_red", "container_teal", "siding"};
    struct Placed {
        vec3 pos;
        float yaw;
    };
    // The order of the entries matters, because the colour is picked by index; inserting one
    // recolours those after it.
    static constexpr Placed GROUND[] = {
        {{22.0f, 0.0f, -14.0f}, 0.0f},  {{22.0f, 0.0f, -4.0f}, 0.0f}, {{22.0f, 0.0f, 12.0f}, 0.0f},
        {{29.0f, 0.0f, -16.0f}, 90.0f}, {{29.0f, 0.0f, 2.0f}, 0.0f},  {{29.0f, 0.0f, 18.0f}, 90.0f},
        {{35.0f, 0.0f, -8.0f}, 0.0f},   {{35.0f, 0.0f, 10.0f}, 0.0f}, {{35.0f, 0.0f, 22.0f}, 0.0f}};
    // The index modulo 3 cycles the palettes: entry 4 gives 1, the teal one.
    for (size_t i = 0; i < std::size(GROUND); ++i) w.container(GROUND[i].pos, GROUND[i].yaw, PALETTES[i % 3]);
    // The four upper containers repeat the x and z of ground entries 0, 6, 4 and 8 at 2.6 m up, so
    // moving one of those entries means moving its partner here.
    w.container({22.0f, 2.6f, -14.0f}, 0.0f, "container_teal");
    w.container({35.0f, 2.6f, -8.0f}, 0.0f, "container_red");
    w.container({29.0f, 2.6f, 2.0f}, 10.0f, "siding");
    w.container({35.0f, 2.6f, 22.0f}, 0.0f, "container_teal");
}

// ---- south side -------------------------------------------------------------------------------

void YardMap::_build_south() {
    w.truck({-15.0f, 0.0f, 27.0f}, 70.0f);
    w.truck({16.0f, 0.0f, 31.0f}, -95.0f);

    // The guard hut.
    constexpr float H = 2.6f, T = 0.2f;
    // Each hut wall is 3 m long, so 1.5 centres the opening. The north and east walls share the
    // window, the west wall has the door and the south wall is closed.
    const WallGap window[] = {{1.5f, 1.6f, 0.9f, 2.0f}};
    const WallGap door[] = {{1.5f, 1.0f, 0.0f, 2.1f}};
    w.wall({8.0f, 0.0f, 37.0f}, {11.0f, 0.0f, 37.0f}, H, T, "barrier", window);
    w.wall({8.0f, 0.0f, 40.0f}, {11.0f, 0.0f, 40.0f}, H, T, "barrier");
    w.wall({8.0f, 0.0f, 37.0f}, {8.0f, 0.0f, 40.0f}, H, T, "barrier", door);
    w.wall({11.0f, 0.0f, 37.0f}, {11.0f, 0.0f, 40.0f}, H, T, "barrier", window);
    w.box({9.5f, 2.7f, 38.5f}, {3.6f, 0.2f, 3.6f}, "roof");

    w.jersey_barrier({-4.0f, 0.0f, 24.0f}, 0.0f);
    w.jersey_barrier({4.5f, 0.0f, 22.0f}, 10.0f);
    w.jersey_barrier({-24.0f, 0.0f, 20.0f}, 80.0f);
    w.jersey_barrier({10.0f, 0.0f, 14.0f}, -30.0f);
    w.jersey_barrier({-9.0f, 0.0f, 12.0f}, 25.0f);
}

// ---- clutter ----------------------------------------------------------------------------------

void YardMap::_build_clutter() {
    w.crate_stack({-16.0f, 0.0f, -14.0f}, 15.0f, true);
    w.crate_stack({14.0f, 0.0f, -16.0f}, -20.0f, false);
    w.crate_stack({-38.0f, 0.0f, 24.0f}, 0.0f, true);
    w.crate_stack({9.0f, 0.0f, 6.0f}, 30.0f, false);
    w.crate_stack({-12.0f, 0.0f, 20.0f}, -10.0f, false);

    // The clusters draw their barrel colours from the global generator in this order, so
    // reordering the points changes the colours and adding one also shifts the dressing.
    for (const vec3& p : {vec3(-18.0f, 0.0f, -4.0f), vec3(15.0f, 0.0f, -26.0f), vec3(-36.0f, 0.0f, -30.0f),
                          vec3(25.0f, 0.0f, 30.0f), vec3(-6.0f, 0.0f, 30.0f)})
        w.barrel_cluster(p);

    w.jersey_barrier({-28.0f, 0.0f, -16.0f}, 0.0f);
    w.jersey_barrier({16.0f, 0.0f, 4.0f}, 90.0f);
    w.jersey_barrier({-4.0f, 0.0f, -14.0f}, 0.0f);

    w.lamp_post({-8.0f, 0.0f, 16.0f}, 0.0f);
    w.lamp_post({8.0f, 0.0f, -12.0f}, 180.0f);
    w.lamp_post({-20.0f, 0.0f, -18.0f}, 90.0f);
    w.lamp_post({17.0f, 0.0f, 22.0f}, -90.0f);
    w.lamp_post({-38.0f, 0.0f, 10.0f}, 90.0f);
    w.lamp_post({38.0f, 0.0f, -24.0f}, -90.0f);
}

// ---- outside ----------------------------------------------------------------------------------

void YardMap::build_outside() {
    // World calls this after build but before its Deconflict and Batcher passes, so the outside
    // goes through both as well.
    far_ground("sand");
    _build_skyline();
    w.outside->add_child(w.ridge(260.0f, 40.0f, 70.0f, Color(0.32f, 0.27f, 0.36f), FAR_RIDGE_SEED));
    w.outside->add_child(w.ridge(200.0f, 15.0f, 35.0f, Color(0.2f, 0.18f, 0.22f), NEAR_RIDGE_SEED));
}

void YardMap::_build_skyline() {
    // A local generator with a fixed seed gives the same skyline on every load and leaves the
    // global sequence alone. All items share it and each kind draws a different number of values,
    // so changing one item's draws changes every later item.
    engine::Rng rng(SKYLINE_SEED);
    for (int item = 0; item < SKYLINE_ITEMS; ++item) {
        // The angle covers a full turn: 0 lies east and a quarter turn lies south. The distance is
        // to the item's centre; at 70 m or more that is past the yard's corners, about 59.4 m out.
        const double angle = rng.randf() * 2.0 * M_PI;
        const float distance = float(rng.randf_range(70.0, 160.0));
        const vec3 p(float(std::cos(angle)) * distance, 0.0f, float(std::sin(angle)) * distance);
        switch (rng.next_u32() % 3) {
        case 0: { // a silo
            const float height = float(rng.randf_range(14.0, 30.0));
            const float radius = float(rng.randf_range(3.0, 5.0));
            auto silo = std::make_unique<engine::MeshInstance3D>("Silo");
            silo->set_mesh(engine::CylinderMesh::create(
                {.top_radius = radius, .bottom_radius = radius, .height = height, .radial_segments = 12}));
            silo->set_material_override(w._mat("siding", false));
            // The cylinder is centred on its origin, so lifting it by half its height stands it on
            // the ground: a 20 m silo sits at y = 10 and its beacon at 20.3.
            silo->set_position(p + vec3(0.0f, height * 0.5f, 0.0f));
            // The move hands the node over and leaves silo empty, so its mesh, material and
            // position are set before this line.
            w.outside->add_child(std::move(silo));
            w.beacon(p + vec3(0.0f, height + 0.3f, 0.0f));
            break;
        }
        case 1: { // a chimney
            const float height = float(rng.randf_range(25.0, 45.0));
            w.box(p + vec3(0.0f, height * 0.5f, 0.0f), {2.2f, height, 2.2f}, "brick", vec3(0.0f), false,
                  w.outside);
            w.beacon(p + vec3(0.0f, height + 0.3f, 0.0f));
            break;
        }
        default: { // a block
            vec3 size;
            // Separate statements fix the draw order as x, y, z. As arguments of one constructor
            // call they could be evaluated in another order, giving different blocks from the same
            // seed.
            size.x = float(rng.randf_range(10.0, 30.0));
            size.y = float(rng.randf_range(8.0, 18.0));
            size.z = float(rng.randf_range(10.0, 30.0));
            // A quarter turn is enough: x and z share one range, and a box turned by 90 degrees is
            // the same box with those two swapped.
            const float yaw = float(rng.randf() * 90.0);
            w.box(p + vec3(0.0f, size.y * 0.5f, 0.0f), size, "concrete", {0.0f, yaw, 0.0f}, false, w.outside);
            break;
        }
        }
    }
}

// ---- spawns -----------------------------------------------------------------------------------

std::vector<vec3> YardMap::spawns() const {
    // The points keep to 39 m or less from the centre on each axis, inside the pillars' faces at
    // 41.2, and their y of 0.1 is above the sand strips' top at 0.02.
    return {{-38.0f, 0.1f, -38.0f}, {38.0f, 0.1f, -38.0f}, {0.0f, 0.1f, -39.0f},  {-20.0f, 0.1f, -39.0f},
            {39.0f, 0.1f, 8.0f},    {-39.0f, 0.1f, -8.0f}, {-38.0f, 0.1f, 38.0f}, {38.0f, 0.1f, 38.0f}};
}

std::array<std::vector<vec3>, 2> YardMap::team_spawns() const {
    // The array index is the team: 0 starts along the south edge and 1 along the north, with six
    // points each.
    return {std::vector<vec3>{{-34.0f, 0.1f, 36.0f},
                              {-26.0f, 0.1f, 37.0f},
                              {-8.0f, 0.1f, 37.0f},
                              {2.0f, 0.1f, 35.0f},
                              {24.0f, 0.1f, 37.0f},
                              {34.0f, 0.1f, 35.0f}},
            std::vector<vec3>{{-36.0f, 0.1f, -38.0f},
                              {-26.0f, 0.1f, -39.0f},
                              {-6.0f, 0.1f, -39.0f},
                              {6.0f, 0.1f, -39.0f},
                              {22.0f, 0.1f, -38.0f},
                              {34.0f, 0.1f, -38.0f}}};
}

engine::Transform3D YardMap::player_spawn() const {
    // A position alone leaves the rotation at identity, which looks along -z. With x = 0 the
    // player stands in line with the tower ramp, whose foot is at z = 17.
    return engine::Transform3D(vec3(0.0f, 0.1f, 35.0f)); // facing north, toward the tower
}

std::unique_ptr<MapBase> make_yard_map(World& world) {
    // The map builds into the world passed here, so that world has to outlive it.
    return std::make_unique<YardMap>(world);
}

} // namespace orvel
