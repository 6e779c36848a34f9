// DocksMap: the ground and its edges, the freighter, the cranes, the shed, the container yard, the
// south quay and the pier, the lamps; the water, boats, skyline and hills outside; spawns and look.
#include "game/world/maps/docks_map.h"

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/shader.h"
#include "game/look/pixel_tex.h"
#include "game/player/player.h"

#include <cmath>
#include <utility>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

constexpr vec3 NO_ROT(0.0f);

// ---- edges --------------------------------------------------------------------------------------

// The quay's and the pier's edges, as (x, z) points at y 0. The north edge between the hull's ends
// (x -34..30) has none: the hull closes it.
struct Edge {
    float ax, az, bx, bz;
};
constexpr Edge EDGES[] = {
    {-38.0f, 42.0f, 38.0f, 42.0f},    // south quay edge
    {-38.0f, -40.0f, -38.0f, 42.0f},  // west quay edge
    {38.0f, 6.0f, 38.0f, 42.0f},      // east quay edge south of the pier
    {38.0f, -40.0f, 38.0f, -6.0f},    // east quay edge north of the pier
    {38.0f, -6.0f, 56.0f, -6.0f},     // pier north side
    {38.0f, 6.0f, 56.0f, 6.0f},       // pier south side
    {56.0f, -6.0f, 56.0f, 6.0f},      // pier head
    {-38.0f, -40.0f, -34.0f, -40.0f}, // north quay edge west of the hull
    {30.0f, -40.0f, 38.0f, -40.0f},   // north quay edge east of the hull
};
// Kerbs along z stand 1 cm taller, so where kerbs of the two directions meet their tops differ.
constexpr float KERB_X = 0.3f, KERB_Z = 0.31f, KERB_THICK = 0.4f;
constexpr float BOLLARD_RADIUS = 0.25f, BOLLARD_HEIGHT = 0.7f;

// ---- the container yard -------------------------------------------------------------------------

struct ContainerRow {
    float x, z, yaw;
    int levels;
};
constexpr ContainerRow YARD[] = {
    {0.0f, -20.0f, 0.0f, 2},  {0.0f, -4.0f, 0.0f, 1},  {0.0f, 14.0f, 90.0f, 1},  {8.0f, -26.0f, 90.0f, 1},
    {8.0f, -10.0f, 0.0f, 3},  {8.0f, 6.0f, 0.0f, 1},   {9.0f, 22.0f, 90.0f, 2},  {17.0f, -18.0f, 0.0f, 1},
    {17.0f, -2.0f, 90.0f, 2}, {17.0f, 14.0f, 0.0f, 1}, {25.0f, -26.0f, 0.0f, 2}, {25.0f, -8.0f, 0.0f, 1},
    {25.0f, 8.0f, 90.0f, 1},  {26.0f, 24.0f, 0.0f, 2}, {32.0f, -16.0f, 0.0f, 1}, {32.0f, 14.0f, 0.0f, 1},
};
constexpr std::string_view CONTAINER_CYCLE[] = {"container_red", "container_teal", "siding"};
constexpr float CONTAINER_HEIGHT = 2.6f;
constexpr float UPPER_TURN = 4.0f; // degrees: the upper levels sit askew on the lower ones

// ---- lamps and the cranes -----------------------------------------------------------------------

struct Lamp {
    vec3 pos;
    float yaw;
};
constexpr Lamp LAMP_POSTS[] = {{{-16.0f, 0.0f, 18.0f}, 0.0f},  {{12.0f, 0.0f, 30.0f}, 90.0f},
                               {{-36.0f, 0.0f, 22.0f}, 90.0f}, {{36.0f, 0.0f, -20.0f}, -90.0f},
                               {{-12.0f, 0.0f, -24.0f}, 0.0f}, {{20.0f, 0.0f, -32.0f}, 180.0f}};
constexpr float CRANES[] = {-21.0f, 3.0f}; // centre x of each gantry
constexpr float CRANE_TOP = 17.0f;
constexpr Color CRANE_SPOT(1.0f, 0.85f, 0.65f);
constexpr float CRANE_SPOT_ENERGY = 4.0f, CRANE_SPOT_RANGE = 26.0f, CRANE_SPOT_ANGLE = 35.0f;
constexpr Color FLICKER_COLOR(0.7f, 0.85f, 1.0f);

// ---- outside ------------------------------------------------------------------------------------

struct Boat {
    vec3 anchor;
    float yaw;
};
constexpr Boat BOATS[] = {{{46.0f, -1.2f, 9.5f}, 0.0f}, {{50.0f, -1.2f, -9.5f}, 8.0f}};
constexpr Color WINDOW_WARM(1.0f, 0.8f, 0.5f), WINDOW_COOL(0.6f, 0.8f, 1.0f);
constexpr float WINDOW_ENERGY = 2.5f;
constexpr double WARM_SHARE = 0.7;
constexpr Color SEA_FALLBACK(0.03f, 0.06f, 0.09f); // the water's look when its shader is missing

float line_yaw(const vec3& a, const vec3& b) {
    return engine::rad_to_deg(std::atan2(-(b.z - a.z), b.x - a.x));
}

} // namespace

std::unique_ptr<MapBase> make_docks_map(World& world) {
    return std::make_unique<DocksMap>(world);
}

int DocksMap::bollard_count(float length) {
    const int n = int(std::floor(length / BOLLARD_SPACING));
    return n > 1 ? n - 1 : 0;
}

// ---- the level ----------------------------------------------------------------------------------

void DocksMap::build() {
    _ground();
    _edge_kerbs();
    _ship();
    _cranes();
    _shed();
    _containers();
    _south();
    _lights();
}

void DocksMap::_ground() {
    w.box({0.0f, -1.0f, 1.0f}, {76.0f, 2.0f, 82.0f}, "floor");  // the quay
    w.box({47.0f, -1.0f, 0.0f}, {18.0f, 2.0f, 12.0f}, "floor"); // the pier
}

// Each edge: a yellow kerb along it, an invisible wall 6 m high on it, and bollards on the
// interior points that split it into floor(L / 9) equal parts.
void DocksMap::_edge_kerbs() {
    for (const Edge& e : EDGES) {
        const vec3 a(e.ax, 0.0f, e.az), b(e.bx, 0.0f, e.bz);
        const vec3 d = b - a;
        const float length = glm::length(d);
        const float kerb = std::abs(d.z) > std::abs(d.x) ? KERB_Z : KERB_X;
        w.box((a + b) * 0.5f + vec3(0.0f, kerb / 2.0f, 0.0f), {length, kerb, KERB_THICK}, "paint_yellow",
              {0.0f, line_yaw(a, b), 0.0f});
        w.invisible_wall(a, b);
        const int n = int(std::floor(length / BOLLARD_SPACING));
        for (int i = 1; i < n; ++i)
            w.cylinder(a + d * (float(i) / float(n)), BOLLARD_RADIUS, BOLLARD_HEIGHT, "gun");
    }
}

void DocksMap::_ship() {
    w.box({-2.0f, 0.5f, -47.0f}, {64.0f, 7.0f, 14.0f}, "container_red"); // the hull, its top the deck
    w.box({-2.0f, 3.55f, -40.02f}, {63.8f, 0.8f, 0.06f}, "barrier", NO_ROT, false);
    w.box({-2.0f, 4.02f, -47.0f}, {63.6f, 0.04f, 13.6f}, "metal", NO_ROT, false);
    w.box({23.0f, 8.5f, -48.0f}, {9.0f, 9.0f, 10.0f}, "barrier"); // the bridge house
    w.box({23.0f, 11.6f, -42.95f}, {8.0f, 1.2f, 0.06f}, "gun", NO_ROT, false);
    w.box({23.0f, 13.3f, -48.0f}, {10.0f, 0.4f, 11.0f}, "roof");
    w.box({25.0f, 16.0f, -49.0f}, {0.4f, 5.0f, 0.4f}, "metal", NO_ROT, false); // the mast
    w.beacon({25.0f, 18.7f, -49.0f});

    // The deck's three seaward edges: a rail and an invisible wall from DECK to DECK + 6. The quay
    // side stays open, so a player on deck can drop onto the quay anywhere along it.
    const vec3 nw(-34.0f, DECK, -54.0f), ne(30.0f, DECK, -54.0f);
    const vec3 sw(-34.0f, DECK, QUAY_N), se(30.0f, DECK, QUAY_N);
    for (const auto& [a, b] : {std::pair{nw, ne}, std::pair{nw, sw}, std::pair{ne, se}}) {
        w.rail_line(a, b);
        w.invisible_wall(a, b);
    }

    // Deck cargo, every container long along x.
    w.container({-26.0f, DECK, -49.5f}, 90.0f, "container_teal");
    w.container({-26.0f, DECK + CONTAINER_HEIGHT, -49.5f}, 90.0f, "siding");
    w.container({-17.0f, DECK, -45.0f}, 90.0f, "siding");
    w.container({-2.0f, DECK, -50.0f}, 90.0f, "container_teal");
    w.container({8.0f, DECK, -44.5f}, 90.0f, "container_red");
    w.container({8.0f, DECK + CONTAINER_HEIGHT, -44.5f}, 90.0f, "container_teal");
    w.crate_stack({-10.0f, DECK, -51.0f}, 10.0f, false);

    // The gangways, each railed on both sides at quay level.
    for (float x : {-8.0f, 13.0f}) {
        w.ramp({x, 0.0f, -31.0f}, {x, DECK, QUAY_N}, 2.6f, "metal");
        w.rail_line({x - 1.4f, 0.0f, -32.0f}, {x - 1.4f, 0.0f, QUAY_N});
        w.rail_line({x + 1.4f, 0.0f, -32.0f}, {x + 1.4f, 0.0f, QUAY_N});
    }
}

// Two gantries over the freighter; only their legs are solid. Each has a beacon past its boom's
// tip and a spot light under its machinery house aimed at the quay between its legs.
void DocksMap::_cranes() {
    for (float cx : CRANES) {
        for (float x : {cx - 5.0f, cx + 5.0f})
            for (float z : {-38.0f, -29.0f})
                w.box({x, CRANE_TOP / 2.0f, z}, {0.9f, CRANE_TOP, 0.9f}, "paint_yellow");
        for (float x : {cx - 5.0f, cx + 5.0f})
            w.box({x, 6.0f, -33.5f}, {0.5f, 0.5f, 9.0f}, "paint_yellow", NO_ROT, false);
        for (float x : {cx - 5.0f, cx + 5.0f})
            w.box({x, CRANE_TOP, -33.5f}, {1.0f, 1.0f, 10.0f}, "paint_yellow", NO_ROT, false);
        for (float z : {-38.0f, -29.0f})
            w.box({cx, 17.6f, z}, {10.9f, 1.2f, 1.2f}, "paint_yellow", NO_ROT, false);
        w.box({cx, 18.6f, -44.0f}, {1.6f, 1.0f, 26.0f}, "paint_yellow", NO_ROT, false); // the boom
        w.box({cx + 1.6f, 16.2f, -36.5f}, {2.2f, 2.0f, 2.2f}, "barrier", NO_ROT, false);
        w.box({cx, 12.0f, -50.0f}, {0.08f, 12.0f, 0.08f}, "gun", NO_ROT, false);       // the cable
        w.box({cx, 5.8f, -50.0f}, {0.8f, 0.5f, 0.5f}, "container_red", NO_ROT, false); // its hook
        w.beacon({cx, 19.4f, -56.0f});

        auto spot = std::make_unique<engine::SpotLight3D>();
        spot->color = CRANE_SPOT;
        spot->energy = CRANE_SPOT_ENERGY;
        spot->range = CRANE_SPOT_RANGE;
        spot->spot_angle = CRANE_SPOT_ANGLE;
        spot->shadow_enabled = false;
        const vec3 at(cx + 1.6f, 15.0f, -36.5f);
        spot->set_basis(engine::basis_looking_at(vec3(cx, 0.0f, -33.0f) - at, {0.0f, 0.0f, -1.0f}));
        spot->set_position(at);
        w.add(std::move(spot));
    }
}

// An open shed (x -36..-22, z -12..14), its east side on posts.
void DocksMap::_shed() {
    const WallGap door[] = {{7.0f, 3.0f, 0.0f, 3.4f}}; // 3 m wide and 3.4 m high, at x -29
    w.wall({-36.0f, 0.0f, -12.0f}, {-22.0f, 0.0f, -12.0f}, 6.0f, 0.4f, "siding", door);
    w.wall({-36.0f, 0.0f, 14.0f}, {-22.0f, 0.0f, 14.0f}, 6.0f, 0.4f, "siding", door);
    w.wall({-36.0f, 0.0f, -12.0f}, {-36.0f, 0.0f, 14.0f}, 6.0f, 0.4f, "siding");
    for (float z : {-12.0f, -5.5f, 1.0f, 7.5f, 14.0f}) w.box({-22.0f, 3.0f, z}, {0.6f, 6.0f, 0.6f}, "metal");
    w.box({-22.0f, 5.6f, 1.0f}, {0.54f, 0.8f, 26.4f}, "metal", NO_ROT, false); // the eave beam
    w.box({-29.0f, 6.2f, 1.0f}, {15.0f, 0.4f, 27.0f}, "roof");

    w.crate_stack({-33.0f, 0.0f, -8.0f}, 5.0f, true);
    w.crate_stack({-32.0f, 0.0f, 8.0f}, -10.0f, false);
    w.barrel_cluster({-27.0f, 0.0f, -9.0f});
    w.box({-29.0f, 0.6f, 2.0f}, {5.0f, 1.2f, 1.2f}, "crate");
    // Made at 1.4 / 10; the override gives them the lamps' 2.0 / 15.
    w._light({-29.0f, 5.2f, -4.0f}, SODIUM, 1.4f, 10.0f);
    w._light({-29.0f, 5.2f, 8.0f}, SODIUM, 1.4f, 10.0f);
}

// Row i, level k: palette (i + k) mod 3 of the cycle; every level above the ground turned 4 more.
void DocksMap::_containers() {
    for (size_t i = 0; i < std::size(YARD); ++i) {
        const ContainerRow& r = YARD[i];
        for (int k = 0; k < r.levels; ++k)
            w.container({r.x, CONTAINER_HEIGHT * float(k), r.z}, k > 0 ? r.yaw + UPPER_TURN : r.yaw,
                        CONTAINER_CYCLE[(i + size_t(k)) % std::size(CONTAINER_CYCLE)]);
    }
}

void DocksMap::_south() {
    w.truck({-24.0f, 0.0f, 30.0f}, 80.0f);
    w.jersey_barrier({-6.0f, 0.0f, 28.0f}, 0.0f);
    w.jersey_barrier({4.0f, 0.0f, 30.0f}, 15.0f);
    w.jersey_barrier({-18.0f, 0.0f, 20.0f}, 90.0f);
    // The guard booth, its window on the north face.
    w.box({22.0f, 1.4f, 36.0f}, {7.0f, 2.8f, 3.0f}, "barrier");
    w.box({22.0f, 1.7f, 34.48f}, {4.0f, 0.8f, 0.04f}, "gun", NO_ROT, false);
    w.box({22.0f, 2.9f, 36.0f}, {7.4f, 0.2f, 3.4f}, "roof");
    w.barrel_cluster({30.0f, 0.0f, 33.0f});
    w.crate_stack({-34.0f, 0.0f, 26.0f}, 0.0f, true);
    // The pier.
    w.crate_stack({44.0f, 0.0f, -3.5f}, 20.0f, false);
    w.barrel_cluster({50.0f, 0.0f, 3.5f});
    w.lamp_post({54.0f, 0.0f, -4.5f}, 180.0f);
}

void DocksMap::_lights() {
    for (const Lamp& l : LAMP_POSTS) w.lamp_post(l.pos, l.yaw);
    sodium_override(w);
    // Made after the override, so it keeps its own cold light. It stands inside the lower
    // container of yard row 8 (centre (17, 1.3, -2)).
    w.flicker_lights.push_back(w._light({17.0f, 2.4f, -2.0f}, FLICKER_COLOR, 1.2f, 7.0f));
}

int DocksMap::sodium_override(World& w) {
    std::vector<engine::OmniLight3D*> lights;
    w.collect_of_type<engine::OmniLight3D>(lights);
    const engine::Node* keep_out[] = {w.player, w.enemies, w.hud};
    int changed = 0;
    for (engine::OmniLight3D* l : lights) {
        bool theirs = false;
        for (const engine::Node* n : keep_out) theirs = theirs || (n && n->is_ancestor_of(l));
        if (theirs) continue;
        l->color = SODIUM;
        l->energy = SODIUM_ENERGY;
        l->range = SODIUM_RANGE;
        ++changed;
    }
    return changed;
}

// ---- outside ------------------------------------------------------------------------------------

void DocksMap::build_outside() {
    _water();
    _boats();
    _skyline();
    w.box({120.0f, 10.0f, -120.0f}, {5.0f, 24.0f, 5.0f}, "barrier", NO_ROT, false, w.outside);
    w.beacon({120.0f, 23.0f, -120.0f});
    w.outside->add_child(w.ridge(300.0f, 20.0f, 50.0f, Color(0.03f, 0.04f, 0.07f), RIDGE_SEED));
}

std::shared_ptr<engine::Material> DocksMap::water_material() {
    static const std::shared_ptr<engine::Shader> shader = [] {
        auto s = engine::Shader::load(WATER_SHADER);
        if (!s) engine::log_warn("DocksMap: no water shader; the harbour shows a plain dark sea");
        return s;
    }();
    if (shader) return engine::ShaderMaterial::create(shader);
    auto sea = engine::StandardMaterial3D::create();
    sea->albedo_color = SEA_FALLBACK;
    sea->roughness = 0.3f;
    return sea;
}

// No parameter is set: the shader's defaults are the harbour's water. No collision.
void DocksMap::_water() {
    auto water = std::make_unique<engine::MeshInstance3D>("Water");
    water->set_mesh(engine::PlaneMesh::create({WATER_SIZE, WATER_SIZE}));
    water->set_material_override(water_material());
    water->set_cast_shadow(false);
    water->set_position({0.0f, WATER_Y, 0.0f});
    w.outside->add_child(std::move(water));
}

void DocksMap::_boats() {
    for (const Boat& b : BOATS) {
        const vec3 rot(0.0f, b.yaw, 0.0f);
        w.box(b.anchor, {6.0f, 1.2f, 2.4f}, "barrier", rot, false, w.outside);
        w.box(b.anchor + vec3(-1.0f, 1.1f, 0.0f), {2.0f, 1.0f, 1.8f}, "container_teal", rot, false,
              w.outside);
    }
}

// Forty blocks standing on the water far to the north, each with two to five lit windows on its
// south face that fog does not dim.
void DocksMap::_skyline() {
    engine::Rng rng(SKYLINE_SEED);
    for (int i = 0; i < SKYLINE_BLOCKS; ++i) {
        const float x = float(rng.randf_range(-260.0, 260.0));
        const float z = float(rng.randf_range(-260.0, -170.0));
        const float h = float(rng.randf_range(10.0, 60.0));
        const float width = float(rng.randf_range(10.0, 22.0));
        const float depth = float(rng.randf_range(10.0, 22.0));
        w.box({x, h / 2.0f + WATER_Y, z}, {width, h, depth}, "roof", NO_ROT, false, w.outside);
        const int windows = int(rng.randi_range(2, 5));
        for (int k = 0; k < windows; ++k) {
            const float ww = float(rng.randf_range(1.5, 0.4 * width));
            const bool warm = rng.randf() < WARM_SHARE;
            const float wx =
                float(rng.randf_range(x - width / 2.0f + ww / 2.0f, x + width / 2.0f - ww / 2.0f));
            const float wy = float(rng.randf_range(2.0, h - 2.0)) + WATER_Y;
            auto glow = PixelTex::emissive(warm ? WINDOW_WARM : WINDOW_COOL, WINDOW_ENERGY);
            glow->fog_disabled = true;
            auto pane = std::make_unique<engine::MeshInstance3D>();
            pane->set_mesh(engine::BoxMesh::create({ww, 0.7f, 0.2f}));
            pane->set_material_override(std::move(glow));
            pane->set_cast_shadow(false);
            pane->set_position({wx, wy, z + depth / 2.0f + 0.12f});
            w.outside->add_child(std::move(pane));
        }
    }
}

// ---- spawns and look ----------------------------------------------------------------------------

std::vector<vec3> DocksMap::spawns() const {
    return {{-30.0f, DECK + 0.1f, -45.0f}, {1.0f, DECK + 0.1f, -45.0f}, {52.0f, 0.1f, 0.0f},
            {-30.0f, 0.1f, 0.0f},          {34.0f, 0.1f, -36.0f},       {-35.0f, 0.1f, -36.0f},
            {34.0f, 0.1f, 30.0f},          {-34.0f, 0.1f, 37.0f}};
}

// On the south quay, facing north over the yard toward the freighter.
engine::Transform3D DocksMap::player_spawn() const {
    return engine::Transform3D(vec3(-10.0f, 0.1f, 36.0f));
}

MapEnvironment DocksMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.01f, 0.015f, 0.04f);
    e.mid_color = Color(0.03f, 0.05f, 0.11f);
    e.horizon_color = Color(0.14f, 0.15f, 0.24f);
    e.ground_color = Color(0.02f, 0.03f, 0.05f);
    e.sun_color = Color(0.8f, 0.86f, 1.0f);
    e.sun_size = 1.3f;
    e.sun_glow = 0.12f;
    e.sun_disc = 1.6f;
    e.stars = 1.0f;
    e.cloud_shadow = Color(0.03f, 0.04f, 0.07f);
    e.cloud_lit = Color(0.22f, 0.25f, 0.36f);
    e.cloud_coverage = 0.35f;
    e.sun_dir = vec3(0.45f, 0.5f, -0.75f);
    e.light_color = Color(0.62f, 0.72f, 1.0f);
    e.light_energy = 0.5f;
    e.ambient_color = Color(0.36f, 0.42f, 0.6f);
    e.ambient_energy = 0.95f;
    e.ambient_sky = 0.35f;
    e.fog_color = Color(0.14f, 0.17f, 0.25f);
    e.fog_density = 0.006f;
    e.exposure = 1.25f;
    e.room = std::array<float, 2>{0.3f, 0.07f};
    return e;
}

} // namespace orvel
