// OutpostMap: the hall, the huts, the helipad, the tanks and the mast, the clutter, the scenery
// outside, the spawns and the look.
#include "game/world/maps/outpost_map.h"

#include "engine/render/mesh_instance_3d.h"

#include <string_view>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

constexpr vec3 FLAT(0.0f); // the rotation of an unturned piece

// ---- the hall -------------------------------------------------------------------------------------

// The partition's two doorways, at z -7 and z 2 (measured from its north end at z -12).
constexpr WallGap PARTITION_DOORS[] = {{5.0f, 2.2f, 0.0f, 2.5f}, {14.0f, 2.2f, 0.0f, 2.5f}};
constexpr Color HALL_LIGHT(1.0f, 0.95f, 0.85f);

struct CrateStack {
    vec3 pos;
    float yaw;
    bool tall;
};
constexpr CrateStack HALL_CRATES[] = {{{-9.0f, 0.0f, -8.0f}, 0.0f, false},
                                      {{-9.0f, 0.0f, 2.0f}, 90.0f, false},
                                      {{8.0f, 0.0f, -6.0f}, 10.0f, false},
                                      {{9.0f, 0.0f, 1.0f}, -20.0f, false}};

// ---- the huts ---------------------------------------------------------------------------------------

struct Hut {
    float x0, z0, x1, z1;
    std::string_view palette;
    std::string_view door; // the side letter
};
// Each door sits in the middle of its side: the red hut's east door at z -2, the blue's at z 14,
// the green's west door at z -20.
constexpr Hut HUTS[] = {{-32.0f, -6.0f, -22.0f, 2.0f, "cloth_red", "e"},
                        {-32.0f, 10.0f, -22.0f, 18.0f, "cloth_blue", "e"},
                        {20.0f, -24.0f, 30.0f, -16.0f, "cloth_green", "w"}};
constexpr Color HUT_LIGHT(1.0f, 0.8f, 0.5f);

// ---- the clutter ------------------------------------------------------------------------------------

struct Spot {
    vec3 pos;
    float yaw;
};
constexpr Spot BARRIERS[] = {{{-8.0f, 0.0f, 16.0f}, 0.0f},
                             {{6.0f, 0.0f, 18.0f}, 20.0f},
                             {{-18.0f, 0.0f, 4.0f}, 90.0f},
                             {{2.0f, 0.0f, -20.0f}, 90.0f},
                             {{24.0f, 0.0f, -2.0f}, 0.0f}};
constexpr CrateStack CRATES[] = {{{-4.0f, 0.0f, 12.0f}, 10.0f, true},
                                 {{22.0f, 0.0f, -8.0f}, -25.0f, false},
                                 {{-14.0f, 0.0f, -22.0f}, 15.0f, true}};
constexpr vec3 BARRELS[] = {{16.0f, 0.0f, 6.0f}, {-24.0f, 0.0f, -18.0f}};
struct Drift {
    vec3 foot;
    float a, b; // half extents along the drift's own x and z
};
constexpr Drift DRIFTS[] = {{{-24.0f, 0.0f, -14.0f}, 5.0f, 3.0f},
                            {{10.0f, 0.0f, 22.0f}, 6.0f, 3.0f},
                            {{-30.0f, 0.0f, 22.0f}, 5.0f, 2.0f},
                            {{32.0f, 0.0f, -6.0f}, 2.4f, 5.0f}};
constexpr Spot LAMP_POSTS[] = {
    {{-6.0f, 0.0f, 10.0f}, 0.0f}, {{16.0f, 0.0f, -10.0f}, 90.0f}, {{-30.0f, 0.0f, -10.0f}, 90.0f}};

// ---- the mast -----------------------------------------------------------------------------------------

constexpr vec3 MAST{-18.0f, 0.0f, 22.0f}; // its foot
constexpr float MAST_HEIGHT = 18.0f;

} // namespace

std::unique_ptr<MapBase> make_outpost_map(World& world) {
    return std::make_unique<OutpostMap>(world);
}

// ---- the level ----------------------------------------------------------------------------------

void OutpostMap::build() {
    floor_slab(HX, HZ, "snow");
    perimeter(HX, HZ, WALL_HEIGHT, WALL_THICK, "ice");
    _hall();
    _huts();
    _pad();
    _tanks_and_mast();
    _clutter();
}

// The long walls (north and south) each hold a door 4 m east of the middle and two windows; the
// window east of the door overlaps the door's last 0.4 m, so its sill and lintel run across the
// doorway there. The short walls hold two windows each. The partition splits the hall west of the
// middle, with two doorways.
void OutpostMap::_hall() {
    house(-14.0f, -12.0f, 14.0f, 6.0f, HALL_HEIGHT, "siding", {"s", "n"}, true, "roof", HALL_DOOR_AT);
    w.wall({-2.0f, 0.0f, -12.0f}, {-2.0f, 0.0f, 6.0f}, HALL_HEIGHT, 0.3f, "barrier", PARTITION_DOORS);
    for (const CrateStack& c : HALL_CRATES) w.crate_stack(c.pos, c.yaw, c.tall);
    w.box({10.5f, 0.5f, -10.4f}, {5.0f, 1.0f, 1.2f}, "gun"); // the workbench along the north wall
    w._light({-8.0f, 3.6f, -3.0f}, HALL_LIGHT, 1.2f, 11.0f);
    w._light({8.0f, 3.6f, -3.0f}, HALL_LIGHT, 1.2f, 11.0f);
    // A glowing band on the outer face of the south wall, over the door: scenery, the doorway
    // stays as wide as the wall leaves it.
    w.box({0.0f, 2.4f, 6.22f}, {20.0f, 0.5f, 0.04f}, "lamp", FLAT, false);
}

void OutpostMap::_huts() {
    for (const Hut& h : HUTS) house(h.x0, h.z0, h.x1, h.z1, HUT_HEIGHT, h.palette, {h.door}, false, "roof");
    w._light({-26.0f, 2.6f, -2.0f}, HUT_LIGHT, 1.0f, 8.0f); // inside the red hut
    w._light({-26.0f, 2.6f, 14.0f}, HUT_LIGHT, 1.0f, 8.0f); // inside the blue hut
    // A lamp on the outer face of the red hut's west wall, toward the ice wall.
    w.box({-32.25f, 1.6f, -2.0f}, {0.04f, 0.6f, 1.6f}, "lamp", FLAT, false);
}

// A deck 14 x 14 m centred (26, 12), its ramp arriving on the deck's west edge at x 19.
void OutpostMap::_pad() {
    w.box({26.0f, PAD / 2.0f, 12.0f}, {14.0f, PAD, 14.0f}, "concrete");
    // A yellow band 2 m wide round a grey middle, painted on the deck.
    w.box({26.0f, PAD + 0.02f, 12.0f}, {13.0f, 0.04f, 13.0f}, "paint_yellow", FLAT, false);
    w.box({26.0f, PAD + 0.04f, 12.0f}, {9.0f, 0.04f, 9.0f}, "concrete", FLAT, false);
    w.ramp({12.0f, 0.0f, 12.0f}, {19.0f, PAD, 12.0f}, 3.0f, "metal");
    w.crate_stack({31.0f, PAD, 8.0f}, 30.0f, false);
    w.barrel_cluster({31.0f, PAD, 16.0f});
    w.box({22.0f, 3.3f, 15.0f}, {1.6f, 2.6f, 1.6f}, "container_red");
}

void OutpostMap::_tanks_and_mast() {
    // Two fuel tanks that touch, on one plinth.
    w.cylinder({10.0f, 0.0f, -24.0f}, 3.0f, 5.0f, "container_red");
    w.cylinder({10.0f, 0.0f, -18.0f}, 3.0f, 5.0f, "container_red");
    w.box({10.0f, 0.5f, -21.0f}, {2.0f, 1.0f, 12.0f}, "steel");

    // The radio mast: a solid base and core, open scenery above them.
    w.box(MAST + vec3(0.0f, 0.6f, 0.0f), {3.0f, 1.2f, 3.0f}, "concrete");
    for (float dx : {-0.9f, 0.9f})
        for (float dz : {-0.9f, 0.9f})
            w.box(MAST + vec3(dx, MAST_HEIGHT / 2.0f, dz), {0.18f, MAST_HEIGHT, 0.18f}, "paint_yellow", FLAT,
                  false);
    for (float y : {3.0f, 6.0f, 9.0f, 12.0f, 15.0f})
        w.box(MAST + vec3(0.0f, y, 0.0f), {2.0f, 0.12f, 2.0f}, "metal", FLAT, false);
    w.beacon(MAST + vec3(0.0f, MAST_HEIGHT + 0.5f, 0.0f));
    w.cylinder(MAST, 0.4f, 3.0f, "metal");
}

void OutpostMap::_clutter() {
    for (const Spot& s : BARRIERS) w.jersey_barrier(s.pos, s.yaw);
    for (const CrateStack& c : CRATES) w.crate_stack(c.pos, c.yaw, c.tall);
    for (const vec3& at : BARRELS) w.barrel_cluster(at);
    for (const Drift& d : DRIFTS) _drift(d.foot, d.a, d.b);
    for (const Spot& s : LAMP_POSTS) w.lamp_post(s.pos, s.yaw);
}

void OutpostMap::_drift(const vec3& p, float a, float b) {
    const vec3 yaw(0.0f, DRIFT_YAW, 0.0f);
    w.box(p + vec3(0.0f, 0.5f, 0.0f), {2.0f * a, 1.0f, 2.0f * b}, "snow", yaw);
    w.box(p + vec3(0.0f, 1.1f, 0.0f), {1.2f * a, 0.6f, 1.2f * b}, "snow", yaw);
}

// ---- outside ------------------------------------------------------------------------------------

void OutpostMap::build_outside() {
    far_ground("snow", 4.0f);
    w.outside->add_child(w.ridge(100.0f, 14.0f, 36.0f, Color(0.72f, 0.78f, 0.86f), NEAR_RIDGE_SEED));
    w.outside->add_child(w.ridge(170.0f, 25.0f, 55.0f, Color(0.62f, 0.68f, 0.78f), FAR_RIDGE_SEED));
}

// ---- spawns and look ----------------------------------------------------------------------------

std::vector<vec3> OutpostMap::spawns() const {
    return {{-34.0f, 0.1f, -26.0f}, {-8.0f, 0.1f, -26.0f}, {18.0f, 0.1f, -26.0f},      {34.0f, 0.1f, -20.0f},
            {-33.0f, 0.1f, 27.0f},  {34.0f, 0.1f, 24.0f},  {26.0f, PAD + 0.1f, 12.0f}, // on the helipad deck
            {-26.0f, 0.1f, -2.0f}};                                                    // inside the red hut
}

// Team 0 along the south edge, team 1 along the north edge.
std::array<std::vector<vec3>, 2> OutpostMap::team_spawns() const {
    return {{{{-33.0f, 0.1f, 27.0f},
              {-18.0f, 0.1f, 27.0f},
              {-6.0f, 0.1f, 27.0f},
              {2.0f, 0.1f, 26.0f},
              {20.0f, 0.1f, 27.0f},
              {34.0f, 0.1f, 25.0f}},
             {{-34.0f, 0.1f, -26.0f},
              {-26.0f, 0.1f, -27.0f},
              {-18.0f, 0.1f, -27.0f},
              {-8.0f, 0.1f, -26.0f},
              {0.0f, 0.1f, -27.0f},
              {5.0f, 0.1f, -27.0f}}}};
}

// South of the hall, facing north toward it.
engine::Transform3D OutpostMap::player_spawn() const {
    return engine::Transform3D(vec3(0.0f, 0.1f, 25.0f));
}

// A bright whiteout: a pale overcast sky, the densest fog of any map, a low weak sun, and almost no
// reverb over the snow.
MapEnvironment OutpostMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.58f, 0.66f, 0.76f);
    e.mid_color = Color(0.72f, 0.78f, 0.85f);
    e.horizon_color = Color(0.86f, 0.89f, 0.93f);
    e.ground_color = Color(0.8f, 0.84f, 0.9f);
    e.sun_color = Color(1.0f, 0.98f, 0.95f);
    e.sun_size = 0.7f;
    e.sun_disc = 0.4f;
    e.cloud_coverage = 0.95f;
    e.cloud_shadow = Color(0.62f, 0.68f, 0.76f);
    e.cloud_lit = Color(0.92f, 0.94f, 0.97f);
    e.sun_dir = vec3(0.4f, 0.45f, 0.5f);
    e.light_color = Color(0.92f, 0.95f, 1.0f);
    e.light_energy = 1.3f;
    e.ambient_color = Color(0.8f, 0.85f, 0.92f);
    e.ambient_energy = 1.1f;
    e.ambient_sky = 0.5f;
    e.fog_color = Color(0.82f, 0.86f, 0.91f);
    e.fog_density = 0.02f;
    e.exposure = 1.0f;
    e.room = std::array<float, 2>{0.1f, 0.03f};
    return e;
}

} // namespace orvel
