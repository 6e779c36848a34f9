// MallMap: the contract, the shell, the deck, the roof, the store rows, the atrium, the ramps, the
// void's rails and bridge, and the lights.
#include "game/world/maps/mall_map.h"

#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using glm::vec3;

namespace {

// The stores of each row, west to east. Store 13 is the cinema's shell: no props, and two back
// doors (to the south service corridor) in place of the standard one.
constexpr WallGap CINEMA_BACK[] = {{6.0f, 2.8f, 0.0f, 2.8f}, {26.0f, 2.8f, 0.0f, 2.8f}};
const MallMap::StoreRecord GROUND_NORTH[] = {
    {-42.0f, -25.5f, "plaster", "carpet_red", 0, 0, 2},
    {-25.5f, -8.5f, "plaster_warm", "wood_floor", 0, 0, 1},
    {-8.5f, 8.5f, "tile_white", "carpet_blue", 1, 0, 2},
    {8.5f, 25.5f, "plaster", "wood_floor", 2, 0, 0},
};
const MallMap::StoreRecord GROUND_SOUTH[] = {
    {-42.0f, -29.0f, "plaster_warm", "carpet_blue", 0, 0, 2},
    {-29.0f, -16.0f, "plaster", "carpet_red", 2, 0, 2},
    {16.0f, 29.0f, "plaster", "wood_floor", 0, 2, 1},
    {29.0f, 42.0f, "plaster_warm", "carpet_red", 0, 0, 0},
};
const MallMap::StoreRecord UPPER_NORTH[] = {
    {-42.0f, -21.0f, "plaster_warm", "carpet_blue", 0, 0, 2},
    {-21.0f, 0.0f, "plaster", "wood_floor", 1, 0, 1},
    {0.0f, 21.0f, "tile_white", "carpet_red", 0, 0, 2},
    {21.0f, 42.0f, "plaster_warm", "wood_floor", 2, 0, 0},
};
const MallMap::StoreRecord UPPER_SOUTH[] = {
    {-42.0f, -16.0f, "plaster", "carpet_red", 2, 0, 2},
    {-16.0f, 16.0f, "plaster_warm", "carpet_red", 1, 0, 0, false, CINEMA_BACK},
    {16.0f, 42.0f, "plaster", "carpet_blue", 0, 2, 0},
};

constexpr float WALL = 0.4f;      // metres: store fronts, backs and partitions
constexpr float DOOR_HIGH = 2.8f; // metres: the stores' doors
constexpr float BACK_DOOR = 2.8f; // metres: width of a store's standard back door
constexpr WallGap PARTITION_DOOR{6.2f, 2.6f, 0.0f, 2.8f};

const char* const PROP_PALETTES[] = {"wood", "metal", "crate"}; // by store index mod 3

} // namespace

const std::array<MallMap::Row, 4> MallMap::ROWS{{
    {GROUND_NORTH, -FZ, -BZ, 0.0f, LOW, 0},
    {GROUND_SOUTH, FZ, BZ, 0.0f, LOW, 4},
    {UPPER_NORTH, -FZ, -BZ, DECK, UP, 8},
    {UPPER_SOUTH, FZ, BZ, DECK, UP, 12},
}};

const std::array<vec3, 8> MallMap::SPAWNS{{
    {38.0f, 0.1f, -8.5f},   // east end of the ground concourse
    {38.0f, 0.1f, 8.5f},    // east end of the ground concourse
    {2.5f, 0.1f, 15.2f},    // in the food court
    {-18.0f, 0.1f, -22.8f}, // ground north service corridor
    {20.0f, 0.1f, 23.0f},   // ground south service corridor
    {30.0f, 5.1f, 0.0f},    // east upper plaza
    {-27.0f, 5.1f, -6.5f},  // west upper plaza
    {0.0f, 5.1f, -9.4f},    // on the deck north of the void
}};

// ---- the contract -----------------------------------------------------------------------------

void MallMap::build() {
    floor_slab(HX, HZ, "marble");
    _shell();
    _deck();
    _roof();
    for (const Row& row : ROWS) _build_row(row);
    _bay();
    _food_court();
    _cinema();
    _arcade();
    _atrium();
    _ramps();
    _void_rails();
    _concourse();
    _upper_plazas();
    _service();
    _lights();
}

std::vector<vec3> MallMap::spawns() const {
    return {SPAWNS.begin(), SPAWNS.end()};
}

engine::Transform3D MallMap::player_spawn() const {
    return {engine::basis_from_euler_degrees({0.0f, START_YAW, 0.0f}), START};
}

MapEnvironment MallMap::environment() const {
    MapEnvironment e;
    e.top_color = engine::Color(0.5f, 0.64f, 0.82f);
    e.mid_color = engine::Color(0.78f, 0.78f, 0.78f);
    e.horizon_color = engine::Color(0.95f, 0.85f, 0.7f);
    e.ground_color = engine::Color(0.5f, 0.45f, 0.4f);
    e.sun_color = engine::Color(1.0f, 0.9f, 0.72f);
    e.cloud_coverage = 0.3f;
    e.sun_dir = vec3(0.25f, 0.9f, 0.35f);
    e.light_color = engine::Color(1.0f, 0.9f, 0.74f);
    e.light_energy = 0.8f;
    e.ambient_color = engine::Color(0.9f, 0.78f, 0.64f);
    e.ambient_energy = 0.6f;
    e.ambient_sky = 0.0f;
    e.fog_color = engine::Color(0.85f, 0.74f, 0.6f);
    e.fog_density = 0.002f;
    e.exposure = 0.8f;
    e.room = std::array<float, 2>{0.8f, 0.25f};
    return e;
}

// ---- shell, deck and roof ---------------------------------------------------------------------

void MallMap::_shell() {
    const vec3 nw(-HX, 0.0f, -HZ), ne(HX, 0.0f, -HZ), sw(-HX, 0.0f, HZ), se(HX, 0.0f, HZ);
    w.wall(nw, ne, ROOF, 0.6f, "plaster");
    w.wall(sw, se, ROOF, 0.6f, "plaster");
    w.wall(nw, sw, ROOF, 0.6f, "plaster");
    w.wall(ne, se, ROOF, 0.6f, "plaster");
    // Painted entrance glass on the inside of the west and east walls, on both floors.
    for (float y : {0.0f, DECK})
        for (float s : {-1.0f, 1.0f}) {
            w.box({41.66f * s, y + 1.7f, 0.0f}, {0.06f, 3.4f, 8.0f}, "glass_dark", vec3(0.0f), false);
            glow({41.64f * s, y + 3.9f, 0.0f}, {0.05f, 0.5f, 8.0f}, {1.0f, 0.85f, 0.5f}, 2.0f);
        }
}

std::vector<MallMap::Rect> MallMap::subtract(std::span<const Rect> list, const Rect& hole) {
    constexpr float MIN_PIECE = 0.01f; // metres
    std::vector<Rect> out;
    for (const Rect& r : list) {
        const bool overlaps = r.x0 < hole.x1 && hole.x0 < r.x1 && r.z0 < hole.z1 && hole.z0 < r.z1;
        if (!overlaps) {
            out.push_back(r);
            continue;
        }
        const float sx0 = std::max(r.x0, hole.x0), sx1 = std::min(r.x1, hole.x1);
        if (hole.x0 - r.x0 > MIN_PIECE) out.push_back({r.x0, hole.x0, r.z0, r.z1});
        if (r.x1 - hole.x1 > MIN_PIECE) out.push_back({hole.x1, r.x1, r.z0, r.z1});
        if (hole.z0 - r.z0 > MIN_PIECE) out.push_back({sx0, sx1, r.z0, hole.z0});
        if (r.z1 - hole.z1 > MIN_PIECE) out.push_back({sx0, sx1, hole.z1, r.z1});
    }
    return out;
}

const std::array<MallMap::Rect, 2> MallMap::STAIR_HOLES{{{-HX, -26.1f, -HZ, -22.4f}, {26.1f, HX, 22.4f, HZ}}};

std::vector<MallMap::Rect> MallMap::deck_rects() {
    std::vector<Rect> deck{{-HX, HX, -HZ, HZ}};
    deck = subtract(deck, {-VX, VX, -VZ, VZ}); // the atrium void
    for (const Rect& hole : STAIR_HOLES) deck = subtract(deck, hole);
    return deck;
}

void MallMap::_deck() {
    for (const Rect& r : deck_rects())
        w.box({(r.x0 + r.x1) * 0.5f, DECK - 0.2f, (r.z0 + r.z1) * 0.5f}, {r.x1 - r.x0, 0.4f, r.z1 - r.z0},
              "tile_white");
}

void MallMap::_roof_piece(const vec3& centre, const vec3& size) {
    w.box(centre, size, "roof");
}

void MallMap::_roof() {
    const float y = ROOF + 0.2f;
    _roof_piece({-34.15f, y, 0.0f}, {16.3f, 0.4f, 52.6f});
    _roof_piece({34.15f, y, 0.0f}, {16.3f, 0.4f, 52.6f});
    _roof_piece({0.0f, y, -16.15f}, {52.0f, 0.4f, 20.3f});
    _roof_piece({0.0f, y, 0.0f}, {52.0f, 0.4f, 6.0f});
    _roof_piece({0.0f, y, 16.15f}, {52.0f, 0.4f, 20.3f});
    // The long edges of the two skylight strips (z -6..-3 and 3..6), 0.12 m inside each strip.
    for (float z : {-5.88f, -3.12f, 3.12f, 5.88f})
        glow({0.0f, 9.47f, z}, {52.0f, 0.04f, 0.1f}, {1.0f, 0.95f, 0.85f}, 1.5f);
}

// ---- store rows -------------------------------------------------------------------------------

std::vector<WallGap> MallMap::front_gaps(int style, float length) {
    const float L = length;
    switch (style) {
    case 1: // an open front, 4 m of wall at each end
        return {{L / 2.0f, L - 8.0f, 0.0f, 3.4f}};
    case 2: // two doors and a window
        return {{L / 4.0f, 3.0f, 0.0f, DOOR_HIGH},
                {L / 2.0f, 2.6f, 1.0f, 3.0f},
                {3.0f * L / 4.0f, 3.0f, 0.0f, DOOR_HIGH}};
    default: // a door between two windows
        return {{L / 2.0f, 3.4f, 0.0f, DOOR_HIGH}, {2.1f, 2.6f, 1.0f, 3.0f}, {L - 2.1f, 2.6f, 1.0f, 3.0f}};
    }
}

MallMap::StoreLayout MallMap::store_layout(const StoreRecord& st, int index) {
    const float L = st.x1 - st.x0, cx = (st.x0 + st.x1) * 0.5f;
    const float o = (index % 2 == 0 ? 0.2f : -0.2f) * L;
    StoreLayout out;
    out.back_door_x = cx + o;
    // The longer of the two stretches beside the back door (the first on a tie).
    const float a0 = st.x0 + 0.42f, a1 = cx + o - 2.0f, b0 = cx + o + 2.0f, b1 = st.x1 - 0.42f;
    if (b1 - b0 > a1 - a0) {
        out.shelf_x0 = b0;
        out.shelf_x1 = b1;
    } else {
        out.shelf_x0 = a0;
        out.shelf_x1 = a1;
    }
    out.counter_x = o > 0.0f ? cx - L / 4.0f : cx + L / 4.0f;
    const int n = int(std::floor((L - 6.4f) / 6.0f));
    const float r0 = st.x0 + 3.2f, r1 = st.x1 - 3.2f;
    for (int k = 0; k < n; ++k) out.rack_xs.push_back(r0 + (r1 - r0) * (float(k) + 0.5f) / float(n));
    return out;
}

void MallMap::_build_row(const Row& row) {
    for (size_t k = 0; k < row.stores.size(); ++k) {
        const StoreRecord& st = row.stores[k];
        _store(row, st, row.first + int(k));
        if (st.l != 0) _part(row, st.x0, st.w, st.l);
        if (st.r != 0) _part(row, st.x1, st.w, st.r);
    }
}

void MallMap::_part(const Row& row, float x, std::string_view palette, int flag) {
    const WallGap door[] = {PARTITION_DOOR};
    w.wall({x, row.floor_y, row.front_z}, {x, row.floor_y, row.back_z}, row.height, WALL, palette,
           flag == 2 ? std::span<const WallGap>(door) : std::span<const WallGap>());
}

void MallMap::_store(const Row& row, const StoreRecord& st, int i) {
    const float d = row.back_z > row.front_z ? 1.0f : -1.0f; // from the front line to the back line
    const float F = row.front_z, y = row.floor_y, h = row.height;
    const float L = st.x1 - st.x0, cx = (st.x0 + st.x1) * 0.5f;
    const StoreLayout lay = store_layout(st, i);
    const engine::Color sign = SIGNS[size_t(i % 6)];

    w.box({cx, y + 0.011f, (row.front_z + row.back_z) * 0.5f}, {L - 0.42f, 0.02f, 8.18f}, st.f, vec3(0.0f),
          false);
    const std::vector<WallGap> front = front_gaps(st.s, L);
    w.wall({st.x0, y, F}, {st.x1, y, F}, h, WALL, st.w, front);
    const WallGap back_door[] = {{lay.back_door_x - st.x0, BACK_DOOR, 0.0f, DOOR_HIGH}};
    w.wall({st.x0, y, row.back_z}, {st.x1, y, row.back_z}, h, WALL, st.w,
           st.b.empty() ? std::span<const WallGap>(back_door) : st.b);
    glow({cx, y + 3.7f, F - 0.23f * d}, {std::min(6.0f, L - 3.0f), 0.7f, 0.06f}, sign, 2.6f);
    glow({cx, y + h - 0.06f, F + 4.3f * d}, {L - 4.0f, 0.05f, 0.6f}, WARM, 2.0f);
    if (!st.p) return;

    const char* props = PROP_PALETTES[i % 3];
    if (lay.has_shelf())
        w.box({(lay.shelf_x0 + lay.shelf_x1) * 0.5f, y + 1.1f, F + 8.09f * d},
              {lay.shelf_x1 - lay.shelf_x0, 2.2f, 0.6f}, props);
    w.box({lay.counter_x, y + 0.5f, F + 3.9f * d}, {3.2f, 1.0f, 0.9f}, "wood");
    glow({lay.counter_x, y + 1.03f, F + 3.9f * d}, {2.8f, 0.04f, 0.5f}, sign, 1.5f);
    for (float x : lay.rack_xs) w.box({x, y + 0.9f, F + 5.6f * d}, {4.0f, 1.8f, 0.6f}, props);
    for (float s : {-1.0f, 1.0f}) {
        w.box({cx + s * (L / 2.0f - 3.4f), y + 0.45f, F + 2.3f * d}, {1.6f, 0.9f, 1.6f}, "wood");
        w.box({cx + s * (L / 2.0f - 2.1f), y + 0.9f, F + 0.95f * d}, {0.5f, 1.8f, 0.5f}, "paint_white");
    }
}

// ---- atrium, ramps and the void's edges -------------------------------------------------------

void MallMap::_planter(const vec3& pos, float yaw) {
    const vec3 rot(0.0f, yaw, 0.0f);
    w.box(pos + vec3(0.0f, 0.45f, 0.0f), {2.4f, 0.9f, 1.2f}, "brick", rot);
    w.box(pos + vec3(0.0f, 1.2f, 0.0f), {2.0f, 0.6f, 0.9f}, "leaf", rot);
}

void MallMap::_atrium() {
    w.box({0.0f, 0.011f, 0.0f}, {26.0f, 0.02f, 16.0f}, "tile_white", vec3(0.0f), false);
    // The fountain: basin, water, bowl, and a column up to the bridge's underside.
    const vec3 centre(0.0f);
    w.cylinder(centre, 3.8f, 0.7f, "tile_white");
    w.cylinder(centre, 3.3f, 0.85f, "ice");
    w.cylinder(centre, 1.3f, 1.6f, "marble");
    w.cylinder(centre, 0.5f, LOW, "marble");
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            _planter({9.0f * sx, 0.0f, 3.2f * sz}, 0.0f);
            w.box({5.0f * sx, 0.25f, 6.3f * sz}, {2.4f, 0.5f, 0.7f}, "wood");
            w.cylinder({11.5f * sx, 0.0f, 6.4f * sz}, 0.3f, 0.9f, "metal");
        }
    // Columns under the void's long edges.
    for (float x : {-22.0f, -17.0f, -11.5f, -6.0f, 6.0f, 11.5f, 17.0f, 22.0f})
        for (float z : {-7.9f, 7.9f}) w.box({x, 2.3f, z}, {0.8f, LOW, 0.8f}, "plaster");
    // Two glass lift shafts from the floor to the roof, with doors on both floors.
    for (float sx : {-1.0f, 1.0f}) {
        w.box({19.0f * sx, ROOF / 2.0f, 0.0f}, {2.4f, ROOF, 2.4f}, "glass_dark");
        for (float face : {-1.22f, 1.22f})
            for (float y : {2.0f, 7.0f})
                glow({19.0f * sx + face, y, 0.0f}, {0.04f, 3.0f, 0.8f}, {0.5f, 0.9f, 1.0f}, 2.5f);
    }
}

void MallMap::_ramps() {
    // Four ramps from the atrium floor up to the void's end edges, each between two steel side rails.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            const float z = 4.8f * sz;
            w.ramp({13.0f * sx, 0.0f, z}, {VX * sx, DECK, z}, 3.0f, "metal");
            for (float k : {-1.0f, 1.0f})
                w.ramp({13.0f * sx, 0.45f, z + 1.6f * k}, {VX * sx, DECK + 0.45f, z + 1.6f * k}, 0.2f,
                       "steel", false);
        }
    // The stairs in the two holes of the deck.
    w.ramp({-37.6f, 0.0f, -24.0f}, {-26.1f, DECK, -24.0f}, 3.0f, "metal");
    w.ramp({37.6f, 0.0f, 24.0f}, {26.1f, DECK, 24.0f}, 3.0f, "metal");
}

void MallMap::_void_rails() {
    const float y = DECK;
    // The long edges, open where the bridge meets them.
    for (float z : {-VZ, VZ}) {
        w.rail_line({-VX, y, z}, {-2.0f, y, z});
        w.rail_line({2.0f, y, z}, {VX, y, z});
    }
    // The end edges, open where the ramps arrive (3.2..6.4 m either side of z 0), glazed between.
    for (float x : {-VX, VX}) {
        w.rail_line({x, y, -VZ}, {x, y, -6.4f});
        w.rail_line({x, y, -3.2f}, {x, y, 3.2f});
        w.rail_line({x, y, 6.4f}, {x, y, VZ});
        w.box({x, y + 0.5f, 0.0f}, {0.1f, 1.0f, 6.4f}, "glass_dark");
    }
    // The bridge across the void.
    w.box({0.0f, DECK - 0.2f, 0.0f}, {4.0f, 0.4f, 15.0f}, "tile_white");
    for (float x : {-2.0f, 2.0f}) w.rail_line({x, y, -VZ}, {x, y, VZ});
    glow({0.0f, DECK + 0.02f, 0.0f}, {0.3f, 0.02f, 12.0f}, {1.0f, 0.85f, 0.5f}, 1.5f);
    // Guards along the stair holes' open edges.
    w.rail_line({-41.7f, y, -22.4f}, {-26.1f, y, -22.4f});
    w.rail_line({41.7f, y, 22.4f}, {26.1f, y, 22.4f});
}

// ---- lights -----------------------------------------------------------------------------------

void MallMap::_lights() {
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) w._light({8.0f * sx, 8.6f, 3.5f * sz}, WARM, 1.5f, 16.0f); // atrium
        w._light({33.0f * sx, 8.4f, 0.0f}, WARM, 1.3f, 14.0f); // upper plaza
        w._light({33.0f * sx, 3.8f, 0.0f}, WARM, 1.3f, 12.0f); // ground concourse end
    }
    w._light({0.0f, 3.8f, 15.8f}, WARM, 1.3f, 12.0f);                   // food court
    w._light({34.0f, 3.8f, -19.0f}, {1.0f, 0.95f, 0.85f}, 1.2f, 11.0f); // loading bay
    w._light({0.0f, 3.8f, -9.5f}, WARM, 1.2f, 12.0f);                   // ground concourse, north
    w._light({0.0f, 3.8f, 9.5f}, WARM, 1.2f, 12.0f);                    // ground concourse, south
    w._light({0.0f, 8.6f, 15.8f}, WARM, 1.2f, 12.0f);                   // cinema
}

std::unique_ptr<MapBase> make_mall_map(World& world) {
    return std::make_unique<MallMap>(world);
}

} // namespace orvel
