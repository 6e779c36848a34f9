// QuarryMap: the bench, the crusher plant, the cabin, the stockpiles, the vehicles, the clutter,
// the scenery outside, the spawns and the look.
#include "game/world/maps/quarry_map.h"

#include "engine/render/mesh_instance_3d.h"

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

constexpr vec3 FLAT(0.0f); // the rotation of an unturned piece

struct Spot {
    vec3 pos;
    float yaw;
};
struct CrateStack {
    vec3 pos;
    float yaw;
    bool tall;
};

// ---- the bench ----------------------------------------------------------------------------------

constexpr float B = QuarryMap::BENCH;
constexpr CrateStack BENCH_CRATES[] = {{{20.0f, B, -10.0f}, 8.0f, false}, {{35.0f, B, -29.0f}, -12.0f, true}};
constexpr Spot BENCH_BARRIERS[] = {{{26.0f, B, -6.5f}, 0.0f}, {{37.4f, B, -20.0f}, 90.0f}};

// ---- the plant ----------------------------------------------------------------------------------

constexpr vec3 PLANT{-2.0f, 0.0f, -4.0f}; // the middle of the legs
constexpr Color PLANT_LIGHT(1.0f, 0.9f, 0.7f);

// ---- the stockpiles -----------------------------------------------------------------------------

struct Pile {
    vec3 foot;
    float r;
};
constexpr Pile PILES[] = {{{-22.0f, 0.0f, -20.0f}, 5.0f},
                          {{10.0f, 0.0f, 12.0f}, 6.5f},
                          {{-14.0f, 0.0f, 22.0f}, 4.0f},
                          {{4.0f, 0.0f, -22.0f}, 4.5f},
                          {{24.0f, 0.0f, 24.0f}, 5.0f}};

// ---- vehicles and clutter -----------------------------------------------------------------------

constexpr Spot TRUCKS[] = {
    {{-16.0f, 0.0f, 6.0f}, 90.0f}, {{8.0f, 0.0f, 4.0f}, -80.0f}, {{-30.0f, 0.0f, -10.0f}, 20.0f}};
constexpr Spot BARRIERS[] = {{{-4.0f, 0.0f, 14.0f}, 0.0f},
                             {{20.0f, 0.0f, 2.0f}, 90.0f},
                             {{-20.0f, 0.0f, -6.0f}, 15.0f},
                             {{-4.0f, 0.0f, -16.0f}, -20.0f}};
constexpr vec3 BARRELS[] = {{-26.0f, 0.0f, -26.0f}, {26.0f, 0.0f, 18.0f}, {0.0f, 0.0f, 28.0f}};
constexpr CrateStack CRATES[] = {{{-4.0f, 0.0f, 6.0f}, 5.0f, true}, {{30.0f, 0.0f, 28.0f}, -40.0f, false}};
constexpr Spot LAMP_POSTS[] = {
    {{-12.0f, 0.0f, 8.0f}, 90.0f}, {{14.0f, 0.0f, -2.0f}, 0.0f}, {{-36.0f, 0.0f, -16.0f}, 180.0f}};

} // namespace

std::unique_ptr<MapBase> make_quarry_map(World& world) {
    return std::make_unique<QuarryMap>(world);
}

// ---- the level ----------------------------------------------------------------------------------

void QuarryMap::build() {
    floor_slab(HX, HZ, "sandstone");
    perimeter(HX, HZ, WALL_HEIGHT, WALL_THICK, "rock");
    _bench();
    _plant();
    _cabin();
    _stockpiles();
    _vehicles();
    _clutter();
}

// The bench runs flush with the inner faces of the north and east rock walls; the west ramp
// arrives on its west edge (x 14), the south ramp on its south edge (z -4), both at its top.
void QuarryMap::_bench() {
    w.box({26.25f, B / 2.0f, -17.25f}, {24.5f, B, 26.5f}, "rock");
    w.box({26.25f, B + 0.02f, -17.25f}, {24.1f, 0.04f, 26.1f}, "dirt", FLAT, false);
    w.ramp({1.0f, 0.0f, -10.0f}, {14.0f, B, -10.0f}, 3.5f, "metal");
    w.ramp({30.0f, 0.0f, 10.0f}, {30.0f, B, -4.0f}, 3.5f, "metal");
    w.box({22.0f, B + 0.9f, -24.0f}, {3.0f, 1.8f, 2.0f}, "container_red");
    w.box({34.0f, B + 0.9f, -14.0f}, {2.0f, 1.8f, 3.0f}, "container_teal");
    for (const CrateStack& c : BENCH_CRATES) w.crate_stack(c.pos, c.yaw, c.tall);
    for (const Spot& s : BENCH_BARRIERS) w.jersey_barrier(s.pos, s.yaw);
    // The drilling mast: a base from the bench to 4.4 m, a pole to 11.4 m and a cap.
    w.box({28.0f, 3.7f, -20.0f}, {2.4f, 1.4f, 2.4f}, "metal");
    w.box({28.0f, 7.9f, -20.0f}, {0.5f, 7.0f, 0.5f}, "paint_yellow");
    w.box({28.0f, 11.4f, -20.0f}, {1.4f, 0.4f, 1.4f}, "paint_yellow", FLAT, false);
    w.lamp_post({17.0f, B, -29.0f}, 90.0f);
}

// The crusher sits under a deck on four legs, the hopper on the deck; the conveyor climbs east to
// the output pile. The landing south of the crusher is open to the north and to its ramp in the
// south, railed on the east and west.
void QuarryMap::_plant() {
    for (float dx : {-2.5f, 2.5f})
        for (float dz : {-2.5f, 2.5f}) w.box(PLANT + vec3(dx, 3.5f, dz), {0.9f, 7.0f, 0.9f}, "paint_yellow");
    w.box(PLANT + vec3(0.0f, 7.4f, 0.0f), {6.4f, 0.8f, 6.4f}, "metal");
    w.box(PLANT + vec3(0.0f, 8.6f, 0.0f), {4.6f, 1.6f, 4.6f}, "container_teal", FLAT, false);
    w.box(PLANT + vec3(0.0f, 1.0f, 0.0f), {3.4f, 2.0f, 3.4f}, "steel");
    w.box({3.2f, 3.0f, -4.0f}, {9.4f, 0.5f, 1.2f}, "gun", {0.0f, 0.0f, 14.0f}, false);
    // The output pile: tier t is 5 (1 - 0.35 t) square.
    w.box({8.0f, 0.7f, -4.0f}, {5.0f, 1.4f, 5.0f}, "sandstone");
    w.box({8.0f, 2.1f, -4.0f}, {3.25f, 1.4f, 3.25f}, "dirt");
    w.box({8.0f, 3.5f, -4.0f}, {1.5f, 1.4f, 1.5f}, "sandstone");
    // The landing, x -4 to 0 and z -1.4 to 2.6, its top at LANDING_TOP.
    w.box({-2.0f, LANDING_TOP - 0.15f, 0.6f}, {4.0f, 0.3f, 4.0f}, "metal");
    w.ramp({-2.0f, 0.0f, 13.0f}, {-2.0f, LANDING_TOP, 2.6f}, 2.4f, "metal");
    w.rail_line({-4.0f, LANDING_TOP, -1.4f}, {-4.0f, LANDING_TOP, 2.6f});
    w.rail_line({0.0f, LANDING_TOP, -1.4f}, {0.0f, LANDING_TOP, 2.6f});
    w._light({-2.0f, 6.6f, 0.5f}, PLANT_LIGHT, 1.0f, 10.0f);
}

void QuarryMap::_cabin() {
    house(-38.0f, 10.0f, -28.0f, 18.0f, 3.2f, "siding", {"e"}, true, "roof");
    w.crate_stack({-32.0f, 0.0f, 22.0f}, 20.0f, false);
    w.barrel_cluster({-34.0f, 0.0f, 8.0f});
    w.jersey_barrier({-24.0f, 0.0f, 14.0f}, 90.0f);
    w.lamp_post({-26.0f, 0.0f, 6.0f}, 0.0f);
}

void QuarryMap::_stockpiles() {
    for (const Pile& p : PILES) _stockpile(p.foot, p.r);
}

void QuarryMap::_stockpile(const vec3& p, float r) {
    constexpr std::string_view PALETTES[] = {"sandstone", "dirt", "sandstone"};
    for (int i = 0; i < 3; ++i) {
        const float k = 1.0f - 0.28f * float(i);
        w.box(p + vec3(0.0f, 0.7f + 1.4f * float(i), 0.0f), {2.0f * r * k, 1.4f, 1.5f * r * k}, PALETTES[i],
              {0.0f, 18.0f + 9.0f * float(i), 0.0f});
    }
}

// Three trucks and the excavator, its boom reaching north and down to the bucket.
void QuarryMap::_vehicles() {
    for (const Spot& t : TRUCKS) w.truck(t.pos, t.yaw);
    w.box({-8.0f, 0.6f, -18.0f}, {2.4f, 1.2f, 4.4f}, "gun");
    w.box({-8.0f, 1.8f, -17.7f}, {2.8f, 1.2f, 3.0f}, "paint_yellow");
    w.box({-7.4f, 3.0f, -18.5f}, {1.4f, 1.4f, 1.5f}, "metal", FLAT, false);
    w.box({-8.2f, 3.2f, -21.5f}, {0.5f, 0.5f, 5.0f}, "paint_yellow", {-24.0f, 0.0f, 0.0f}, false);
    w.box({-8.2f, 1.2f, -24.0f}, {1.4f, 1.0f, 1.2f}, "steel", FLAT, false);
}

void QuarryMap::_clutter() {
    for (const Spot& s : BARRIERS) w.jersey_barrier(s.pos, s.yaw);
    for (const vec3& at : BARRELS) w.barrel_cluster(at);
    for (const CrateStack& c : CRATES) w.crate_stack(c.pos, c.yaw, c.tall);
    for (const Spot& s : LAMP_POSTS) w.lamp_post(s.pos, s.yaw);
}

// ---- outside ------------------------------------------------------------------------------------

void QuarryMap::build_outside() {
    far_ground("sandstone", 4.0f);
    w.outside->add_child(w.ridge(120.0f, 20.0f, 46.0f, Color(0.55f, 0.43f, 0.3f), NEAR_RIDGE_SEED));
    w.outside->add_child(w.ridge(210.0f, 30.0f, 70.0f, Color(0.44f, 0.38f, 0.38f), FAR_RIDGE_SEED));
}

// ---- spawns and look ----------------------------------------------------------------------------

std::vector<vec3> QuarryMap::spawns() const {
    return {{-36.0f, 0.1f, -28.0f},   {-10.0f, 0.1f, -28.0f},    {8.0f, 0.1f, -28.0f},
            {-36.0f, 0.1f, 24.0f},    {34.0f, B + 0.1f, -27.0f}, // on the bench
            {34.0f, B + 0.1f, -9.0f}, {36.0f, 0.1f, 26.0f},      {-6.0f, 0.1f, 22.0f}};
}

// Team 0 along the west edge; team 1 on the bench and in the south-east.
std::array<std::vector<vec3>, 2> QuarryMap::team_spawns() const {
    return {{{{-35.0f, 0.1f, -26.0f},
              {-35.0f, 0.1f, -6.0f},
              {-34.0f, 0.1f, 24.0f},
              {-33.0f, 0.1f, 29.0f},
              {-34.0f, 0.1f, -16.0f},
              {-28.0f, 0.1f, 4.0f}},
             {{34.0f, B + 0.1f, -27.0f},
              {34.0f, B + 0.1f, -9.0f},
              {22.0f, B + 0.1f, -28.0f},
              {36.0f, 0.1f, 26.0f},
              {24.2f, 0.1f, 28.7f},
              {14.0f, 0.1f, 30.0f}}}};
}

// By the cabin at the west edge, turned to face east into the pit.
engine::Transform3D QuarryMap::player_spawn() const {
    return engine::Transform3D(engine::basis_from_euler_degrees({0.0f, -90.0f, 0.0f}),
                               vec3(-28.0f, 0.1f, 4.0f));
}

// Noon: a deep blue sky with few clouds, a high bright sun, light haze, a little echo off the rock.
MapEnvironment QuarryMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.22f, 0.46f, 0.82f);
    e.mid_color = Color(0.5f, 0.68f, 0.88f);
    e.horizon_color = Color(0.92f, 0.84f, 0.7f);
    e.ground_color = Color(0.5f, 0.42f, 0.32f);
    e.sun_color = Color(1.0f, 0.96f, 0.85f);
    e.cloud_coverage = 0.3f;
    e.cloud_shadow = Color(0.7f, 0.74f, 0.82f);
    e.cloud_lit = Color(1.0f, 0.98f, 0.94f);
    e.sun_dir = vec3(-0.35f, 0.85f, 0.3f);
    e.light_color = Color(1.0f, 0.95f, 0.85f);
    e.light_energy = 2.4f;
    e.ambient_color = Color(0.7f, 0.68f, 0.64f);
    e.ambient_energy = 0.8f;
    e.ambient_sky = 0.45f;
    e.fog_color = Color(0.82f, 0.74f, 0.62f);
    e.fog_density = 0.004f;
    e.exposure = 1.05f;
    e.room = std::array<float, 2>{0.15f, 0.05f};
    return e;
}

} // namespace orvel
