// CityMap: the build order, the street level, the skyline, the spawns and the look.
//
// Sections: the contract; outer walls and windows; roads; the plaza; closed blocks; small props;
// clutter and lamps; the skyline; spawns and look.
#include "game/world/maps/city_map.h"

#include "engine/core/math.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/world/world.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

// Turns a local offset about the vertical axis, leaving its height alone: yaw 180 takes (-0.2,
// 0.75, 0) to (0.2, 0.75, 0).
vec3 turned(const vec3& offset, float yaw_deg) {
    return engine::basis_from_euler_degrees({0.0f, yaw_deg, 0.0f}) * offset;
}

// The three warm tints of lit windows.
constexpr Color WINDOW_TINTS[] = {{1.0f, 0.78f, 0.45f}, {1.0f, 0.9f, 0.68f}, {1.0f, 0.7f, 0.5f}};
constexpr float WINDOW_ENERGY = 2.2f;

} // namespace

// ---- the contract -----------------------------------------------------------------------------

void CityMap::build() {
    // Reseeding first makes each build light the same windows. _perimeter_windows and _blocks
    // consume this one sequence in that order, so swapping them or adding a draw between them
    // changes which panes are lit.
    _rng.set_seed(WINDOW_SEED);
    floor_slab(HX, HZ, "sidewalk");
    _outer_walls();
    _perimeter_windows();
    _roads();
    _plaza();
    _shop();
    _cafe();
    _roof_bridge();
    _hotel();
    _blocks();
    _pharmacy();
    _gas_station();
    _parking();
    _cars();
    _clutter();
    _lamps();
}

// ---- outer walls and windows ------------------------------------------------------------------

void CityMap::_outer_walls() {
    // Closed all round: the streets end at the walls.
    w.wall({-HX, 0.0f, -HZ}, {HX, 0.0f, -HZ}, 9.0f, 0.8f, "brick_grey");
    w.wall({HX, 0.0f, HZ}, {-HX, 0.0f, HZ}, 9.0f, 0.8f, "brick_grey");
    w.wall({-HX, 0.0f, HZ}, {-HX, 0.0f, -HZ}, 9.0f, 0.8f, "concrete_dark");
    w.wall({HX, 0.0f, -HZ}, {HX, 0.0f, HZ}, 9.0f, 0.8f, "concrete_dark");
}

// Lays count columns of panes, one row per entry of ys, each lit or dark by chance. A pane takes
// one draw, and a second for its tint when lit, so a change to count, ys or lit shifts all later
// draws from _rng.
void CityMap::_windows(const vec3& origin, const vec3& along, const vec3& normal, int count, float step,
                       std::span<const float> ys, float lit, float pw, float ph) {
    const vec3 size = std::abs(normal.z) > 0.5f ? vec3(pw, ph, 0.12f) : vec3(0.12f, ph, pw);
    for (int i = 0; i < count; ++i) {
        for (float y : ys) {
            // A pane 0.12 m thick with its centre 0.07 m out leaves 0.01 m between its back and
            // the wall face through origin, so the two never share a plane.
            const vec3 centre = origin + along * (float(i) * step) + normal * 0.07f + vec3(0.0f, y, 0.0f);
            if (_rng.randf() < lit)
                glow(centre, size, WINDOW_TINTS[_rng.next_u32() % 3], WINDOW_ENERGY);
            else
                w.box(centre, size, "glass_dark", vec3(0.0f), false);
        }
    }
}

// The normals point into the play area. Eleven columns 5.6 m apart from x -28 end at 28, centred
// on the wall; the four on the east and west walls run from z -9 to 7.8.
void CityMap::_perimeter_windows() {
    static constexpr float YS[] = {4.4f, 7.2f};
    _windows({-28.0f, 0.0f, -39.6f}, {1, 0, 0}, {0, 0, 1}, 11, 5.6f, YS, 0.35f); // north wall
    _windows({-28.0f, 0.0f, 39.6f}, {1, 0, 0}, {0, 0, -1}, 11, 5.6f, YS, 0.35f); // south wall
    _windows({47.6f, 0.0f, -9.0f}, {0, 0, 1}, {-1, 0, 0}, 4, 5.6f, YS, 0.35f);   // east wall
    _windows({-47.6f, 0.0f, -9.0f}, {0, 0, 1}, {1, 0, 0}, 4, 5.6f, YS, 0.35f);   // west wall
}

// ---- roads ------------------------------------------------------------------------------------

void CityMap::_flat(float x0, float x1, float z0, float z1, float y, std::string_view pal, float th) {
    // y is the underside, so the centre lies half a thickness higher: a kerb 0.14 m thick at y 0
    // is centred at 0.07. The slab is not solid, and both ranges must be given in ascending order
    // to keep its size positive.
    w.box({(x0 + x1) / 2.0f, y + th / 2.0f, (z0 + z1) / 2.0f}, {x1 - x0, th, z1 - z0}, pal, vec3(0.0f),
          false);
}

// The asphalt runs in to 8.7, 0.3 m inside the plaza's tile square, which ends at 9, so no strip
// of sidewalk shows between them.
void CityMap::_roads() {
    _flat(-47.6f, -8.7f, -6.0f, 6.0f, 0.0f, "asphalt"); // west street
    _flat(8.7f, 47.6f, -6.0f, 6.0f, 0.0f, "asphalt");   // east street
    _flat(-6.0f, 6.0f, -39.6f, -8.7f, 0.0f, "asphalt"); // north street
    _flat(-6.0f, 6.0f, 8.7f, 39.6f, 0.0f, "asphalt");   // south street

    constexpr float KERB = 0.14f;
    for (const Span& x : {Span{-47.6f, -9.0f}, Span{9.0f, 47.6f}}) {
        _flat(x[0], x[1], -6.3f, -6.0f, 0.0f, "concrete", KERB);
        _flat(x[0], x[1], 6.0f, 6.3f, 0.0f, "concrete", KERB);
    }
    for (const Span& z : {Span{-39.6f, -9.0f}, Span{9.0f, 39.6f}}) {
        _flat(-6.3f, -6.0f, z[0], z[1], 0.0f, "concrete", KERB);
        _flat(6.0f, 6.3f, z[0], z[1], 0.0f, "concrete", KERB);
    }

    // Markings, in two halves: the west street with the north street, the east with the south.
    constexpr float PAINT_Y = 0.025f, PAINT = 0.015f;
    struct Half {
        Span x;          // the east-west street's stretch
        Span z;          // the north-south street's stretch
        Span crossing_x; // the crossing on the east-west street
        Span crossing_z; // the crossing on the north-south street
    };
    // The lines stop at 14 and the crossing begins at 11.8, which leaves 2.2 m of bare asphalt
    // before it; the second row mirrors the first.
    const Half halves[] = {{{-47.0f, -14.0f}, {-39.0f, -14.0f}, {-11.8f, -9.6f}, {-11.8f, -9.6f}},
                           {{14.0f, 47.0f}, {14.0f, 39.0f}, {9.6f, 11.8f}, {9.6f, 11.8f}}};
    for (const Half& h : halves) {
        _flat(h.x[0], h.x[1], -0.22f, -0.06f, PAINT_Y, "paint_yellow", PAINT);
        _flat(h.x[0], h.x[1], 0.06f, 0.22f, PAINT_Y, "paint_yellow", PAINT);
        _flat(h.x[0], h.x[1], -5.6f, -5.4f, PAINT_Y, "paint_white", PAINT);
        _flat(h.x[0], h.x[1], 5.4f, 5.6f, PAINT_Y, "paint_white", PAINT);
        _flat(-0.22f, -0.06f, h.z[0], h.z[1], PAINT_Y, "paint_yellow", PAINT);
        _flat(0.06f, 0.22f, h.z[0], h.z[1], PAINT_Y, "paint_yellow", PAINT);
        _flat(-5.6f, -5.4f, h.z[0], h.z[1], PAINT_Y, "paint_white", PAINT);
        _flat(5.4f, 5.6f, h.z[0], h.z[1], PAINT_Y, "paint_white", PAINT);
        // Bars 0.9 m wide at 2 m spacing span -4.45 to 4.45, inside the white edge lines at 5.4,
        // and lie lengthwise along the traffic.
        for (float c : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f}) {
            _flat(h.crossing_x[0], h.crossing_x[1], c - 0.45f, c + 0.45f, PAINT_Y, "paint_white", PAINT);
            _flat(c - 0.45f, c + 0.45f, h.crossing_z[0], h.crossing_z[1], PAINT_Y, "paint_white", PAINT);
        }
    }
}

// ---- the plaza --------------------------------------------------------------------------------

void CityMap::_plaza() {
    _flat(-9.0f, 9.0f, -9.0f, 9.0f, 0.0f, "tile", 0.03f);
    _flat(-6.5f, 6.5f, -6.5f, 6.5f, 0.03f, "marble", 0.02f);

    // The fountain: a basin of four marble curbs round the water.
    w.box({0.0f, 0.35f, -2.95f}, {6.4f, 0.7f, 0.5f}, "marble");
    w.box({0.0f, 0.35f, 2.95f}, {6.4f, 0.7f, 0.5f}, "marble");
    // The side curbs are 5.4 m long to fit between the inner faces of the other two, at 2.95 -
    // 0.25 = 2.7 either way, so the corners do not overlap.
    w.box({-2.95f, 0.35f, 0.0f}, {0.5f, 0.7f, 5.4f}, "marble");
    w.box({2.95f, 0.35f, 0.0f}, {0.5f, 0.7f, 5.4f}, "marble");
    w.box({0.0f, 0.45f, 0.0f}, {5.4f, 0.04f, 5.4f}, "car_blue", vec3(0.0f), false);

    // The clock column, its head with four lit faces, the cap and the spire.
    w.box({0.0f, 4.5f, 0.0f}, {1.6f, 9.0f, 1.6f}, "marble");
    // The pieces stack without gaps: column to 9.0, head to 11.4, cap to 11.9, spire to 13.9.
    // Changing one height means moving everything above it.
    w.box({0.0f, 10.2f, 0.0f}, vec3(2.4f), "concrete_dark");
    const Color face(1.0f, 0.92f, 0.7f);
    for (const vec3& d : {vec3(0, 0, 1), vec3(0, 0, -1), vec3(1, 0, 0), vec3(-1, 0, 0)}) {
        const vec3 size = d.z != 0.0f ? vec3(1.7f, 1.7f, 0.1f) : vec3(0.1f, 1.7f, 1.7f);
        // With the centre 1.25 m out and half a thickness of 0.05, the back of each face lies
        // exactly on the head's side at 1.2.
        glow(vec3(0.0f, 10.2f, 0.0f) + d * 1.25f, size, face, 2.6f);
    }
    w.box({0.0f, 11.65f, 0.0f}, {2.9f, 0.5f, 2.9f}, "roof");
    w.box({0.0f, 12.9f, 0.0f}, {0.3f, 2.0f, 0.3f}, "metal");
    w._light({0.0f, 2.4f, 0.0f}, Color(0.7f, 0.85f, 1.0f), 1.0f, 11.0f);

    for (const auto& [x, z] : {std::pair{-3.0f, -7.6f}, {3.0f, -7.6f}, {-3.0f, 7.6f}, {3.0f, 7.6f}})
        _planter(x, z, 0.0f);
    _bench(-5.4f, -3.0f, 0.0f);
    _bench(-5.4f, 3.0f, 0.0f);
    _bench(5.4f, -3.0f, 180.0f);
    _bench(5.4f, 3.0f, 180.0f);

    // A kiosk, a vending machine and a booth on the plaza's corners.
    w.box({-7.6f, 1.15f, -7.6f}, {2.2f, 2.3f, 1.5f}, "wood");
    w.box({-7.6f, 2.4f, -7.6f}, {2.7f, 0.12f, 2.0f}, "accent", vec3(0.0f), false);
    glow({-7.6f, 1.5f, -6.82f}, {1.6f, 0.5f, 0.06f}, Color(1.0f, 0.45f, 0.6f), 2.4f);
    _vending({8.2f, 1.15f, -8.4f}, -7.93f);
    w.box({-7.6f, 1.4f, 7.6f}, {3.0f, 2.8f, 2.6f}, "concrete_dark");
    glow({-7.6f, 2.3f, 6.27f}, {2.4f, 0.7f, 0.06f}, Color(1.0f, 0.25f, 0.2f), 3.0f);
    w.box({-7.6f, 0.02f, 6.1f}, {2.0f, 0.04f, 0.6f}, "gun", vec3(0.0f), false);

    for (const auto& [x, z] : {std::pair{9.4f, 6.6f},
                               {9.4f, -6.6f},
                               {-9.4f, 6.6f},
                               {-9.4f, -6.6f},
                               {6.6f, 9.4f},
                               {-6.6f, 9.4f},
                               {6.6f, -9.4f},
                               {-6.6f, -9.4f}})
        w.cylinder({x, 0.0f, z}, 0.15f, 0.9f, "metal");
}

// ---- closed blocks ----------------------------------------------------------------------------

std::vector<float> CityMap::block_rows(float h) {
    // A row is kept only if 1.2 m above its centre is still below h: h 9 keeps 4.6 and 7.6 (8.8 <
    // 9) and drops 10.6, while h 13 keeps all three. At 5.8 or less there are no rows.
    std::vector<float> rows;
    for (float y : {4.6f, 7.6f, 10.6f})
        if (y + 1.2f < h) rows.push_back(y);
    return rows;
}

int CityMap::block_columns(float x0, float x1) {
    // Columns start 1.5 m from x0, 3 m apart, and the last centre stays at least 0.9 m from x1.
    // Width 12 gives floor(9.6 / 3) + 1 = 4. Below 2.4 m the result is zero or less and _windows
    // adds nothing.
    return int(std::floor((x1 - x0 - 2.4f) / 3.0f)) + 1;
}

void CityMap::_mass(float xa, float xb, float za, float zb, float h, std::string_view pal) {
    // Only the z pair may come in either order, since _block passes front then back and the front
    // can be the larger; xa must be less than xb.
    w.box({(xa + xb) / 2.0f, h / 2.0f, (za + zb) / 2.0f}, {xb - xa, h, std::abs(zb - za)}, pal);
}

// Builds one closed building: a thin front wall with a door, solid masses that leave a shallow
// recess behind it, a roof, windows and lights. door_x must lie more than 1.9 m from both x0 and
// x1, and h must exceed 3.4, or a box gets a zero or negative size.
void CityMap::_block(float x0, float x1, float zf, float zb, float h, std::string_view pal, float door_x,
                     const Color& sign_col) {
    // For block 1, zf -10 and zb -21 give s = -1: the recess runs back to -12.6 and the facade
    // lies at -9.8, its windows facing +z.
    const float s = zb > zf ? 1.0f : -1.0f; // from the front toward the back
    const WallGap door[] = {{door_x - x0, 2.6f, 0.0f, 2.8f}};
    w.wall({x0, 0.0f, zf}, {x1, 0.0f, zf}, h, 0.4f, pal, door);

    // Solid behind the front but for the recess, 3.8 m wide, 2.6 m deep and 3.4 m high.
    _mass(x0, door_x - 1.9f, zf, zb, h, pal);
    _mass(door_x + 1.9f, x1, zf, zb, h, pal);
    _mass(door_x - 1.9f, door_x + 1.9f, zf + 2.6f * s, zb, h, pal);
    // Fills the space over the recess from 3.4 m up to h; at h 10 that is a box 6.6 m high centred
    // at 6.7.
    w.box({door_x, (3.4f + h) / 2.0f, zf + 1.3f * s}, {3.8f, h - 3.4f, 2.6f}, pal);
    w.box({(x0 + x1) / 2.0f, h + 0.2f, (zf + zb) / 2.0f}, {x1 - x0 + 0.6f, 0.4f, std::abs(zb - zf) + 0.6f},
          "roof");

    const float facade = zf - 0.2f * s;
    const std::vector<float> rows = block_rows(h);
    _windows({x0 + 1.5f, 0.0f, facade}, {1, 0, 0}, {0, 0, -s}, block_columns(x0, x1), 3.0f, rows);
    glow({door_x, 3.3f, facade - 0.07f * s}, {2.8f, 0.5f, 0.12f}, sign_col, 3.0f);
    glow({door_x, 3.15f, zf + 2.55f * s}, {2.6f, 0.12f, 0.1f}, WARM, 2.5f);
}

void CityMap::_blocks() {
    struct Row {
        float x0, x1, zf, zb, h;
        std::string_view pal;
        float door_x;
        Color sign;
    };
    // Blocks 1 to 4 face south onto the east-west street, 5 and 6 north.
    static const Row BLOCKS[] = {
        {-47.6f, -40.0f, -10.0f, -21.0f, 10.0f, "brick", -43.8f, {0.4f, 0.8f, 1.0f}},
        {-47.6f, -30.0f, -31.0f, -39.6f, 11.0f, "brick_grey", -39.0f, {1.0f, 0.5f, 0.3f}},
        {30.0f, 47.6f, -10.0f, -21.0f, 11.0f, "brick", 38.0f, {1.0f, 0.85f, 0.4f}},
        {32.0f, 47.6f, -31.0f, -39.6f, 10.0f, "brick_grey", 39.0f, {0.5f, 1.0f, 0.7f}},
        {-22.0f, -10.0f, 10.0f, 22.0f, 13.0f, "plaster_warm", -16.0f, {1.0f, 0.4f, 0.5f}},
        {28.0f, 47.6f, 31.0f, 39.6f, 9.0f, "siding", 36.0f, {0.9f, 0.9f, 1.0f}},
    };
    // Table order is draw order, so moving a row or resizing a block can relight the ones after
    // it. Block 5, 12 m wide and 13 m high, gets 4 columns by 3 rows.
    for (const Row& b : BLOCKS) _block(b.x0, b.x1, b.zf, b.zb, b.h, b.pal, b.door_x, b.sign);
}

// ---- small props ------------------------------------------------------------------------------

void CityMap::_turned_box(const vec3& pos, float yaw, const vec3& offset, const vec3& size,
                          std::string_view pal, bool solid) {
    // One yaw turns both the offset and the box, so a prop made of several boxes turns as a rigid
    // whole.
    w.box(pos + turned(offset, yaw), size, pal, {0.0f, yaw, 0.0f}, solid);
}

// The length runs along local x, so yaw 90 lays the planter along z. The soil's top at 0.75 stands
// just above the 0.7 rim and meets the underside of the leaves; only the concrete is solid.
void CityMap::_planter(float x, float z, float yaw, float length) {
    const vec3 at(x, 0.0f, z);
    _turned_box(at, yaw, {0.0f, 0.35f, 0.0f}, {length, 0.7f, 1.0f}, "concrete");
    _turned_box(at, yaw, {0.0f, 0.72f, 0.0f}, {length - 0.2f, 0.06f, 0.8f}, "soil", false);
    _turned_box(at, yaw, {0.0f, 1.1f, 0.0f}, {length - 0.5f, 0.7f, 0.6f}, "leaf", false);
}

// The backrest is on local -x, so yaw 0 faces east and yaw 180 faces west; the plaza's two pairs
// both look at the fountain.
void CityMap::_bench(float x, float z, float yaw) {
    const vec3 at(x, 0.0f, z);
    _turned_box(at, yaw, {0.0f, 0.25f, 0.0f}, {0.5f, 0.5f, 1.8f}, "wood");
    _turned_box(at, yaw, {-0.2f, 0.75f, 0.0f}, {0.1f, 0.5f, 1.8f}, "wood");
}

void CityMap::_dumpster(float x, float z, float yaw) {
    const vec3 at(x, 0.0f, z);
    _turned_box(at, yaw, {0.0f, 0.65f, 0.0f}, {2.0f, 1.3f, 1.0f}, "container_teal");
    _turned_box(at, yaw, {0.0f, 1.34f, 0.0f}, {2.05f, 0.08f, 1.05f}, "metal", false);
}

void CityMap::_crate(float x, float z, float yaw, float size) {
    w.box({x, size / 2.0f, z}, vec3(size), "crate", {0.0f, yaw, 0.0f});
}

// glow_z is a world z and decides which side is the front: with the centre at 7.6 the north side
// is at 7.15, and 7.12 puts the panel just outside it. A centre.y of 1.15 stands the machine on
// the ground.
void CityMap::_vending(const vec3& centre, float glow_z) {
    w.box(centre, {0.9f, 2.3f, 0.9f}, "container_red");
    glow({centre.x, 1.5f, glow_z}, {0.6f, 0.8f, 0.05f}, Color(0.7f, 0.95f, 1.0f), 2.4f);
}

// ---- clutter and lamps ------------------------------------------------------------------------

void CityMap::_clutter() {
    // A bus shelter on the west street's south kerb.
    w.box({-15.6f, 1.25f, 7.3f}, {0.1f, 2.5f, 0.1f}, "metal");
    w.box({-12.4f, 1.25f, 7.3f}, {0.1f, 2.5f, 0.1f}, "metal");
    w.box({-14.0f, 1.2f, 8.4f}, {3.2f, 2.2f, 0.1f}, "glass_dark");
    w.box({-14.0f, 2.56f, 7.9f}, {3.5f, 0.12f, 1.6f}, "metal");
    w.box({-14.0f, 0.25f, 8.0f}, {1.8f, 0.5f, 0.5f}, "wood");
    glow({-14.0f, 1.7f, 8.33f}, {2.4f, 0.9f, 0.05f}, Color(1.0f, 0.7f, 0.4f), 2.0f);

    _vending({-35.5f, 1.15f, 7.6f}, 7.12f);
    _vending({38.0f, 1.15f, -7.6f}, -7.12f);

    _planter(30.0f, -7.2f, 0.0f);
    _planter(7.4f, 12.0f, 90.0f);
    _planter(-7.4f, 12.0f, 90.0f);
    _planter(44.0f, 7.6f, 0.0f);

    _bench(-8.0f, -20.0f, 90.0f);
    _bench(8.0f, 20.0f, -90.0f);
    _bench(-46.2f, -5.0f, 90.0f);

    w.crate_stack({-30.0f, 0.0f, -24.5f}, 0.0f, false);
    _crate(-6.9f, 2.0f);
    w.barrel_cluster({8.0f, 0.0f, 34.0f});
    w.barrel_cluster({43.0f, 0.0f, -29.0f});
}

// At yaw 0 the head reaches toward -z, so posts south of a street take 0 and those north of it
// 180. East of the north street it is 90, and west of the south street -90.
void CityMap::_lamps() {
    // Each head hangs over the street beside its post.
    w.lamp_post({-32.0f, 0.0f, 7.4f}, 0.0f);
    w.lamp_post({-14.0f, 0.0f, -7.4f}, 180.0f);
    w.lamp_post({14.0f, 0.0f, 7.4f}, 0.0f);
    w.lamp_post({32.0f, 0.0f, -7.4f}, 180.0f);
    w.lamp_post({7.5f, 0.0f, -26.0f}, 90.0f);
    w.lamp_post({-7.5f, 0.0f, 26.0f}, -90.0f);
}

// ---- the skyline ------------------------------------------------------------------------------

CityMap::Skyline CityMap::plan_skyline(engine::Rng& rng) {
    // Touches only the generator and the returned plan, so the same generator state gives the same
    // skyline. The order of the draws below is part of the result.
    Skyline sky;
    // Rejected positions count as candidates too, so the loop ends even if few fit, possibly with
    // fewer than SKYLINE_TOWERS towers.
    while (int(sky.towers.size()) < SKYLINE_TOWERS && sky.candidates < SKYLINE_CANDIDATES) {
        ++sky.candidates;
        const double angle = rng.randf_range(0.0, 2.0 * M_PI);
        const double d = rng.randf_range(62.0, 135.0);
        // An ellipse stretched 1.2 times east-west, clear of the city's rectangle.
        const vec3 foot(float(std::cos(angle) * d * 1.2), 0.0f, float(std::sin(angle) * d));
        // Rejects a foot only when it is inside the rectangle on both axes. This comes before the
        // size draws, so a rejected candidate uses two draws and no more.
        if (std::abs(foot.x) < SKYLINE_CLEAR_X && std::abs(foot.z) < SKYLINE_CLEAR_Z) continue;

        Tower t;
        t.foot = foot;
        // Separate statements fix the draw order x, y, z; as arguments of one function call, their
        // order would be unspecified.
        t.size.x = float(rng.randf_range(10.0, 22.0));
        t.size.y = float(rng.randf_range(24.0, 85.0));
        t.size.z = float(rng.randf_range(10.0, 22.0));
        // Each later tower's base 13 mm lower, so no two towers' faces ever share a plane.
        t.base = -0.5f - 0.013f * float(sky.towers.size());
        t.palette = int(rng.next_u32() % TOWER_PALETTES.size());

        // The windows light the face toward the city's centre.
        const vec3 to_centre = -foot;
        // The axis with the larger distance picks the face. A foot at (100, 0, 30) gives an x face
        // with sign -1, so the windows go on the tower's west side.
        const bool x_face = std::abs(to_centre.x) > std::abs(to_centre.z);
        const float sign = x_face ? (to_centre.x > 0.0f ? 1.0f : -1.0f) : (to_centre.z > 0.0f ? 1.0f : -1.0f);
        const float width = x_face ? t.size.z : t.size.x;
        for (TowerWindow& win : t.windows) {
            const float y = float(rng.randf_range(4.0, double(t.size.y) - 3.0));
            // Keeps the 2.4 m pane on the face: at the least width of 10 the centre moves up to
            // 3.5 m, and 3.5 + 1.2 = 4.7 is inside the half width of 5.
            const float along = float(rng.randf_range(-0.35 * width, 0.35 * width));
            if (x_face) {
                // 0.06 less half the pane's 0.1 m thickness leaves 0.01 m between the pane and the
                // tower's side.
                win.centre = {foot.x + sign * (t.size.x / 2.0f + 0.06f), y, foot.z + along};
                win.size = {0.1f, 1.4f, 2.4f};
            } else {
                win.centre = {foot.x + along, y, foot.z + sign * (t.size.z / 2.0f + 0.06f)};
                win.size = {2.4f, 1.4f, 0.1f};
            }
        }
        sky.towers.push_back(t);
    }
    return sky;
}

void CityMap::build_outside() {
    far_ground("asphalt", 6.0f);
    // A fresh seed keeps the skyline independent of how many draws the window lights took in
    // build().
    _rng.set_seed(SKYLINE_SEED);
    const Skyline sky = plan_skyline(_rng);
    for (const Tower& t : sky.towers) {
        // The box takes its centre, hence half the height above the base: the first tower, base
        // -0.5, would be centred at 19.5 if 40 m high.
        w.box(t.foot + vec3(0.0f, t.base + t.size.y / 2.0f, 0.0f), t.size, TOWER_PALETTES[size_t(t.palette)],
              vec3(0.0f), false, w.outside);
        // Like every glow, a window is a child of the world itself.
        for (const TowerWindow& win : t.windows) glow(win.centre, win.size, WARM, 2.0f);
    }
    w.outside->add_child(w.ridge(320.0f, 8.0f, 26.0f, Color(0.3f, 0.2f, 0.34f), RIDGE_SEED));
}

// ---- spawns and look --------------------------------------------------------------------------

std::vector<vec3> CityMap::spawns() const {
    // The first four lie near the outer ends of the four streets, the rest in the corner areas off
    // them. Each is 0.1 m above y 0; new solid pieces must keep clear of these points.
    return {{-44.0f, 0.1f, 3.0f},   {44.0f, 0.1f, -2.0f},  {0.0f, 0.1f, -37.0f},  {0.0f, 0.1f, 37.0f},
            {-18.0f, 0.1f, -30.0f}, {19.0f, 0.1f, -35.0f}, {-40.5f, 0.1f, 30.0f}, {40.0f, 0.1f, 27.0f}};
}

// The angle is in radians here, unlike the degrees used for the props: -90 degrees about y turns
// the forward direction -z to +x.
engine::Transform3D CityMap::player_spawn() const {
    // On the west street, facing east along it.
    return engine::Transform3D(engine::basis_from_euler({0.0f, float(-M_PI / 2.0), 0.0f}),
                               {-40.0f, 0.1f, 1.5f});
}

MapEnvironment CityMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.17f, 0.2f, 0.46f);
    e.mid_color = Color(0.66f, 0.4f, 0.55f);
    e.horizon_color = Color(1.0f, 0.56f, 0.32f);
    e.ground_color = Color(0.2f, 0.15f, 0.17f);
    e.sun_color = Color(1.0f, 0.62f, 0.3f);
    e.sun_size = 1.2f;
    e.sun_glow = 0.3f;
    e.sun_disc = 1.4f;
    e.cloud_shadow = Color(0.36f, 0.26f, 0.4f);
    e.cloud_lit = Color(1.0f, 0.62f, 0.5f);
    e.cloud_coverage = 0.4f;
    // A low sun: 0.2 up against about 0.87 sideways is roughly 13 degrees above the horizon,
    // toward the south-east.
    e.sun_dir = vec3(0.75f, 0.2f, 0.45f);
    e.light_color = Color(1.0f, 0.62f, 0.38f);
    e.light_energy = 1.7f;
    e.ambient_color = Color(0.62f, 0.5f, 0.58f);
    e.ambient_energy = 0.85f;
    e.ambient_sky = 0.4f;
    e.fog_color = Color(0.9f, 0.55f, 0.45f);
    e.fog_density = 0.0075f;
    e.exposure = 1.1f;
    e.room = std::array<float, 2>{0.25f, 0.08f};
    return e;
}

// The caller owns the returned map; the city's geometry is added by build() and build_outside(),
// not here.
std::unique_ptr<MapBase> make_city_map(World& world) {
    return std::make_unique<CityMap>(world);
}

} // namespace orvel
