// BazaarMap: the walls and houses, the perches and the tower, the market, the clutter, the
// scenery outside, the spawns and the look.
#include "game/world/maps/bazaar_map.h"

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"

#include <cmath>
#include <string_view>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

// A local offset (x, z) of a piece turned by `yaw` degrees about the vertical axis.
vec3 turned(const vec3& offset, float yaw) {
    return engine::basis_from_euler_degrees({0.0f, yaw, 0.0f}) * offset;
}

// ---- the market stalls ----------------------------------------------------------------------

struct Stall {
    float x, z, yaw;
};
constexpr Stall STALLS[] = {{-26.0f, -8.0f, 0.0f}, {-18.0f, 2.0f, 90.0f}, {-8.0f, -10.0f, 0.0f},
                            {8.0f, -9.0f, 0.0f},   {26.0f, -6.0f, 0.0f},  {-26.0f, 6.0f, 0.0f},
                            {22.0f, 8.0f, 90.0f},  {30.0f, 4.0f, 0.0f},   {-6.0f, 10.0f, 90.0f},
                            {8.0f, 12.0f, 0.0f}};
// Stall i takes the awning cloth i mod 4.
constexpr std::string_view AWNINGS[] = {"cloth_red", "cloth_blue", "cloth_green", "paint_yellow"};
constexpr float AWNING_TILT = 8.0f; // degrees about the awning's own x: the posts' (+z) edge lowest

// ---- clutter ----------------------------------------------------------------------------------

struct Spot {
    float x, z, yaw;
};
constexpr Spot STONE_BLOCKS[] = {{-12.0f, -5.0f, 20.0f}, {10.0f, -3.0f, 70.0f},  {30.0f, -2.0f, 0.0f},
                                 {-30.0f, 4.0f, 90.0f},  {-12.0f, 12.0f, 10.0f}, {14.0f, 8.0f, 0.0f}};
constexpr vec3 STONE_BLOCK_SIZE{1.6f, 1.1f, 1.0f};
constexpr vec3 BARRELS[] = {{-24.0f, 0.0f, -13.0f}, {24.0f, 0.0f, 12.0f}, {0.0f, 0.0f, -14.0f}};
struct CrateStack {
    vec3 pos;
    float yaw;
    bool tall;
};
constexpr CrateStack CRATES[] = {{{-35.0f, 0.0f, -9.0f}, 10.0f, true},  {{34.0f, 0.0f, -3.0f}, -20.0f, false},
                                 {{-2.0f, 0.0f, 14.0f}, 30.0f, false},  {{12.0f, 0.0f, -14.0f}, 0.0f, true},
                                 {{-16.0f, 0.0f, 32.0f}, 10.0f, false}, {{22.0f, 0.0f, -32.0f}, 5.0f, false}};

// ---- the tower --------------------------------------------------------------------------------

constexpr vec3 TOWER_POS{-33.0f, 7.0f, -4.0f};
constexpr vec3 TOWER_SIZE{3.0f, 14.0f, 3.0f};
constexpr vec3 DOME_POS{-33.0f, 15.4f, -4.0f};
constexpr float DOME_RADIUS = 1.7f;
constexpr float DOME_HEIGHT = 2.4f; // full height: an ellipsoid 1.2 m in vertical half-height
constexpr int DOME_SEGMENTS = 10, DOME_RINGS = 5;

constexpr Color STALL_LIGHT(1.0f, 0.85f, 0.6f);

} // namespace

std::unique_ptr<MapBase> make_bazaar_map(World& world) {
    return std::make_unique<BazaarMap>(world);
}

// ---- the level ----------------------------------------------------------------------------------

void BazaarMap::build() {
    floor_slab(HX, HZ, "sand");
    perimeter(HX, HZ, WALL_HEIGHT, WALL_THICK, "adobe");
    _houses();
    _plaza();
    _stalls();
    _clutter();
}

// The ten houses, north row west to east and then the south row, each with both windows on every
// side (every side is longer than 7 m); then the perches on houses 3 and 9 and the tower.
void BazaarMap::_houses() {
    house(-38.0f, -30.0f, -26.0f, -16.0f, 5.0f, "adobe", {"s"});
    house(-22.0f, -30.0f, -12.0f, -20.0f, 4.0f, "sandstone", {"s", "e"});
    house(-8.0f, -30.0f, 6.0f, -18.0f, 5.0f, "adobe", {"s", "w"}, true, "sandstone");
    house(10.0f, -30.0f, 20.0f, -20.0f, 4.5f, "adobe", {"w", "s"});
    house(24.0f, -30.0f, 38.0f, -14.0f, 5.0f, "sandstone", {"s"});
    house(-38.0f, 12.0f, -28.0f, 30.0f, 4.5f, "adobe", {"n"});
    house(-22.0f, 16.0f, -10.0f, 30.0f, 5.0f, "sandstone", {"n", "e"});
    house(-4.0f, 18.0f, 10.0f, 30.0f, 4.0f, "adobe", {"n"});
    house(14.0f, 14.0f, 24.0f, 30.0f, 5.0f, "adobe", {"n", "w"}, true, "sandstone");
    house(28.0f, 18.0f, 38.0f, 30.0f, 4.5f, "sandstone", {"n"});

    // The ramps arrive exactly on the roof edges: house 3's south edge (z -17.7) and house 9's
    // north edge (z 13.7), both roofs topping out at PERCH_TOP.
    w.ramp({-1.0f, 0.0f, -6.0f}, {-1.0f, PERCH_TOP, -17.7f}, 2.4f, "metal");
    w.ramp({19.0f, 0.0f, 2.0f}, {19.0f, PERCH_TOP, 13.7f}, 2.4f, "metal");
    // House 3's perch sits 1 m north of its house's centre: the north parapet stands 0.1 m past
    // the roof's edge and the ramp arrives on the open strip in front of the south parapet.
    _perch({-1.0f, PERCH_TOP, -25.0f}, 14.0f, 12.0f);
    _perch({19.0f, PERCH_TOP, 22.0f}, 10.0f, 16.0f);
    w.crate_stack({-5.0f, PERCH_TOP, -26.0f}, 10.0f, false);
    w.crate_stack({21.0f, PERCH_TOP, 25.0f}, -20.0f, false);
    _tower();
}

// Four closed parapets 0.9 m high on a roof, north, south, east and west; the side parapets run
// between the inner faces' ends, so the corners overlap by 0.2 m.
void BazaarMap::_perch(const vec3& c, float sx, float sz) {
    constexpr float H = 0.9f, T = 0.4f;
    w.box(c + vec3(0.0f, H / 2.0f, -sz / 2.0f + T), {sx, H, T}, "adobe");
    w.box(c + vec3(0.0f, H / 2.0f, sz / 2.0f - T), {sx, H, T}, "adobe");
    w.box(c + vec3(sx / 2.0f - T, H / 2.0f, 0.0f), {T, H, sz - 2.0f * T}, "adobe");
    w.box(c + vec3(-sx / 2.0f + T, H / 2.0f, 0.0f), {T, H, sz - 2.0f * T}, "adobe");
}

void BazaarMap::_tower() {
    w.box(TOWER_POS, TOWER_SIZE, "sandstone");
    w.box({-33.0f, 14.3f, -4.0f}, {3.6f, 0.6f, 3.6f}, "adobe", vec3(0.0f), false);
    auto dome = std::make_unique<engine::MeshInstance3D>("Dome");
    dome->set_mesh(engine::SphereMesh::create({.radius = DOME_RADIUS,
                                               .height = DOME_HEIGHT,
                                               .radial_segments = DOME_SEGMENTS,
                                               .rings = DOME_RINGS}));
    dome->set_material_override(w._mat("cloth_green", false));
    dome->set_position(DOME_POS);
    w.add_child(std::move(dome));
}

void BazaarMap::_plaza() {
    w.cylinder({0.0f, 0.0f, 2.0f}, 1.4f, 1.0f, "rock"); // the well
    w.box({0.0f, 0.01f, 2.0f}, {10.0f, 0.02f, 10.0f}, "concrete", vec3(0.0f), false);
    w.box({-1.1f, 1.6f, 2.0f}, {0.2f, 2.2f, 0.2f}, "wood");
    w.box({1.1f, 1.6f, 2.0f}, {0.2f, 2.2f, 0.2f}, "wood");
    w.box({0.0f, 2.8f, 2.0f}, {3.0f, 0.2f, 0.5f}, "wood", vec3(0.0f), false);
    w.box({14.0f, 0.6f, 4.0f}, {4.0f, 1.2f, 2.0f}, "rock");
    w.box({-14.0f, 0.6f, 6.0f}, {2.0f, 1.2f, 4.0f}, "rock");
}

// Each stall's pieces stand at the spot plus their local offset turned by the stall's yaw.
void BazaarMap::_stalls() {
    for (size_t i = 0; i < std::size(STALLS); ++i) {
        const Stall& s = STALLS[i];
        const vec3 spot(s.x, 0.0f, s.z);
        const vec3 yaw(0.0f, s.yaw, 0.0f);
        for (float px : {-1.4f, 1.4f})
            w.box(spot + turned({px, 1.25f, 0.9f}, s.yaw), {0.14f, 2.5f, 0.14f}, "wood", yaw);
        w.box(spot + turned({0.0f, 2.55f, 0.2f}, s.yaw), {3.4f, 0.1f, 2.4f}, AWNINGS[i % std::size(AWNINGS)],
              {AWNING_TILT, s.yaw, 0.0f}, false);
        w.box(spot + turned({0.0f, 0.5f, 0.3f}, s.yaw), {2.8f, 1.0f, 0.9f}, "wood", yaw);
        w.box(spot + turned({-0.6f, 1.15f, 0.3f}, s.yaw), {0.8f, 0.3f, 0.6f}, "crate",
              {0.0f, s.yaw + 15.0f, 0.0f}, false);
    }
    // The map's only lights; neither flickers.
    w._light({-18.0f, 3.0f, 0.0f}, STALL_LIGHT, 0.9f, 10.0f);
    w._light({18.0f, 3.0f, 4.0f}, STALL_LIGHT, 0.9f, 10.0f);
}

void BazaarMap::_clutter() {
    for (const Spot& b : STONE_BLOCKS)
        w.box({b.x, STONE_BLOCK_SIZE.y / 2.0f, b.z}, STONE_BLOCK_SIZE, "sandstone", {0.0f, b.yaw, 0.0f});
    for (const vec3& at : BARRELS) w.barrel_cluster(at); // the map's only global draws: nine
    for (const CrateStack& c : CRATES) w.crate_stack(c.pos, c.yaw, c.tall);
    w.truck({32.0f, 0.0f, 8.0f}, 90.0f);
}

// ---- outside ------------------------------------------------------------------------------------

void BazaarMap::build_outside() {
    far_ground("sand", 4.0f);
    _palms();
    w.outside->add_child(w.ridge(130.0f, 8.0f, 24.0f, Color(0.72f, 0.58f, 0.4f), NEAR_RIDGE_SEED));
    w.outside->add_child(w.ridge(230.0f, 20.0f, 50.0f, Color(0.58f, 0.5f, 0.48f), FAR_RIDGE_SEED));
}

// Palms beyond the walls (the walls' farthest outer corner is about 53 m out), each a trunk and
// two crossed fronds, none of it solid.
void BazaarMap::_palms() {
    engine::Rng rng(PALM_SEED);
    for (int i = 0; i < PALMS; ++i) {
        const double angle = rng.randf_range(0.0, 2.0 * M_PI);
        const double distance = rng.randf_range(PALM_NEAR, PALM_FAR);
        const float h = float(rng.randf_range(4.0, 7.0));
        const float yaw_a = float(rng.randf_range(0.0, 180.0));
        const float yaw_b = float(rng.randf_range(0.0, 180.0));
        const vec3 foot(float(std::cos(angle) * distance), 0.0f, float(std::sin(angle) * distance));
        w.box(foot + vec3(0.0f, h / 2.0f, 0.0f), {0.4f, h, 0.4f}, "wood", vec3(0.0f), false, w.outside);
        const vec3 crown = foot + vec3(0.0f, h + 0.2f, 0.0f);
        w.box(crown, {4.0f, 0.3f, 0.6f}, "leaf", {0.0f, yaw_a, 12.0f}, false, w.outside);
        w.box(crown, {4.0f, 0.3f, 0.6f}, "leaf", {0.0f, yaw_b + 90.0f, -12.0f}, false, w.outside);
    }
}

// ---- spawns and look ----------------------------------------------------------------------------

std::vector<vec3> BazaarMap::spawns() const {
    return {{-36.0f, 0.1f, 0.0f},  {36.0f, 0.1f, 0.0f},  {-33.0f, 0.1f, -12.0f}, {32.0f, 0.1f, -10.0f},
            {-33.0f, 0.1f, 10.0f}, {33.0f, 0.1f, 12.0f}, {0.0f, 0.1f, -32.0f},   {3.0f, 0.1f, 32.0f}};
}

// In the market south of the well, facing north.
engine::Transform3D BazaarMap::player_spawn() const {
    return engine::Transform3D(vec3(0.0f, 0.1f, 9.0f));
}

MapEnvironment BazaarMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.2f, 0.46f, 0.9f);
    e.mid_color = Color(0.5f, 0.7f, 0.92f);
    e.horizon_color = Color(0.96f, 0.86f, 0.7f);
    e.ground_color = Color(0.6f, 0.5f, 0.36f);
    e.sun_color = Color(1.0f, 0.97f, 0.88f);
    e.cloud_coverage = 0.15f;
    e.cloud_shadow = Color(0.75f, 0.78f, 0.85f);
    e.cloud_lit = Color(1.0f, 0.98f, 0.95f);
    e.sun_dir = vec3(0.25f, 0.92f, 0.2f);
    e.light_color = Color(1.0f, 0.96f, 0.86f);
    e.light_energy = 2.8f;
    e.ambient_color = Color(0.78f, 0.7f, 0.6f);
    e.ambient_energy = 0.85f;
    e.ambient_sky = 0.4f;
    e.fog_color = Color(0.9f, 0.78f, 0.62f);
    e.fog_density = 0.0035f;
    e.exposure = 1.05f;
    e.room = std::array<float, 2>{0.2f, 0.06f};
    return e;
}

} // namespace orvel
