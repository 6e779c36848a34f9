// WoodlandMap: the clearing, its landmarks and the tree scatter.
//
// Sections: the contract (spawns, start, look); the build in order (floor, keep-clear circles,
// invisible walls, cabin, tower, knoll, camp, logs and rocks, trees); the scatter and the tree.
#include "game/world/maps/woodland_map.h"

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"

#include <cmath>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

// Only the y angle is set, so a box turned with this stays level; angles go to the kit in degrees.
vec3 yawed(float yaw_deg) {
    return {0.0f, yaw_deg, 0.0f};
}

// An offset turned about the vertical by a yaw in degrees, as the kit turns its props' offsets.
vec3 turned(const vec3& offset, float yaw_deg) {
    // The turn is about the origin, so callers add the prop's position afterwards. A yaw of 90
    // takes the offset (0, 0, 1) to (1, 0, 0).
    return engine::basis_from_euler_degrees(yawed(yaw_deg)) * offset;
}

} // namespace

// ---- the contract -----------------------------------------------------------------------------

std::vector<vec3> WoodlandMap::spawns() const {
    // _fill_keep_clear reads this list too, so moving a spawn also moves a tree-free circle and
    // can change the whole scatter. Each point stands 0.1 m above its surface; the knoll and tower
    // entries follow KNOLL and TOWER.
    return {{-40.0f, 0.1f, -36.0f},        {0.0f, 0.1f, -36.0f}, {40.0f, 0.1f, -34.0f},
            {-40.0f, 0.1f, 34.0f},         {40.0f, 0.1f, 36.0f}, {-28.0f, KNOLL + 0.1f, 10.0f},
            {28.0f, TOWER + 0.1f, -20.0f}, {40.0f, 0.1f, 4.0f}};
}

// Team 0 starts in the south, at z 28 to 36, and team 1 in the north, at z -36 to -30.
std::array<std::vector<vec3>, 2> WoodlandMap::team_spawns() const {
    return {std::vector<vec3>{{-34.0f, 0.1f, 34.0f},
                              {-24.0f, 0.1f, 36.0f},
                              {-10.0f, 0.1f, 36.0f},
                              {4.0f, 0.1f, 34.0f},
                              {-20.0f, 0.1f, 28.0f},
                              {10.0f, 0.1f, 30.0f}},
            std::vector<vec3>{{-34.0f, 0.1f, -34.0f},
                              {-20.0f, 0.1f, -36.0f},
                              {0.0f, 0.1f, -36.0f},
                              {14.0f, 0.1f, -34.0f},
                              {34.0f, 0.1f, -36.0f},
                              {8.0f, 0.1f, -30.0f}}};
}

// The first circle in _fill_keep_clear repeats this x and z as literals, so the two must be moved
// together.
engine::Transform3D WoodlandMap::player_spawn() const {
    return engine::Transform3D(vec3(4.0f, 0.1f, 28.0f)); // facing north
}

MapEnvironment WoodlandMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.1f, 0.2f, 0.36f);
    e.mid_color = Color(0.36f, 0.42f, 0.55f);
    e.horizon_color = Color(0.96f, 0.62f, 0.42f);
    e.ground_color = Color(0.16f, 0.2f, 0.14f);
    e.sun_color = Color(1.0f, 0.7f, 0.45f);
    e.sun_size = 1.2f;
    e.sun_glow = 0.3f;
    e.stars = 0.25f;
    e.cloud_coverage = 0.45f;
    e.cloud_shadow = Color(0.38f, 0.4f, 0.5f);
    e.cloud_lit = Color(1.0f, 0.7f, 0.55f);
    // The vector climbs 0.2 over a horizontal run of 0.85, an angle of about 13 degrees. Its
    // length is about 0.87, not 1.
    e.sun_dir = vec3(0.75f, 0.2f, 0.4f);
    e.light_color = Color(1.0f, 0.72f, 0.5f);
    e.light_energy = 1.9f;
    e.ambient_color = Color(0.5f, 0.56f, 0.66f);
    e.ambient_energy = 0.8f;
    e.ambient_sky = 0.5f;
    e.fog_color = Color(0.62f, 0.66f, 0.72f);
    e.fog_density = 0.014f;
    e.exposure = 1.05f;
    e.room = std::array<float, 2>{0.05f, 0.02f};
    return e;
}

// ---- the build --------------------------------------------------------------------------------

void WoodlandMap::build() {
    floor_slab(HX, HZ, "grass");
    _fill_keep_clear();
    // No visible wall: the play area ends at these.
    w.invisible_wall({-HX, 0.0f, -HZ}, {HX, 0.0f, -HZ}, WALL_HEIGHT);
    // Each wall starts at the corner where the one before it ended, so the four close the
    // rectangle without a gap.
    w.invisible_wall({HX, 0.0f, -HZ}, {HX, 0.0f, HZ}, WALL_HEIGHT);
    w.invisible_wall({HX, 0.0f, HZ}, {-HX, 0.0f, HZ}, WALL_HEIGHT);
    w.invisible_wall({-HX, 0.0f, HZ}, {-HX, 0.0f, -HZ}, WALL_HEIGHT);
    _cabin();
    _tower();
    _knoll();
    _camp();
    _logs_and_rocks();
    // Needs the circles from _fill_keep_clear: with _keep_clear still empty, the scatter could put
    // trunks in the cabin, on the knoll or on a spawn.
    _trees();
}

void WoodlandMap::build_outside() {
    far_ground("grass", 4.0f);
    w.outside->add_child(w.ridge(130.0f, 22.0f, 50.0f, Color(0.18f, 0.24f, 0.26f), 61));
    w.outside->add_child(w.ridge(220.0f, 35.0f, 80.0f, Color(0.28f, 0.32f, 0.4f), 62));
}

void WoodlandMap::_fill_keep_clear() {
    // Each entry packs a circle as x, z, radius, so the vector's y holds a map z and its z holds a
    // radius. The circles limit trunk centres, not foliage, which reaches up to 2.1 * 1.35 = 2.8 m
    // further. The knoll's corners lie 9.9 m from its centre, so its radius of 13 leaves about 3
    // m. Assigning the list replaces the old one, so a second call adds no duplicates.
    _keep_clear = {
        {4.0f, 28.0f, 7.0f},    // the player's start
        {-8.0f, -21.0f, 11.0f}, // the cabin
        {28.0f, -20.0f, 9.0f},  // the watchtower
        {-28.0f, 10.0f, 13.0f}, // the knoll
        {26.0f, 26.0f, 9.0f},   // the camp
        {0.0f, 0.0f, 10.0f},    // the middle of the clearing
    };
    // Appended after the assignment above, which would otherwise wipe these out. The spawn's
    // height is dropped.
    for (const vec3& s : spawns()) _keep_clear.push_back({s.x, s.z, SPAWN_CLEARING});
}

void WoodlandMap::_cabin() {
    // The first four numbers are the cabin's bounds, x -14 to 2 and z -26 to -16. The porch,
    // furniture and lamps below are literals fitted to them and do not follow a change.
    house(-14.0f, -26.0f, 2.0f, -16.0f, 3.4f, "wood", {"s", "e"}, true, "bark", 2.0f);
    // The porch.
    w.box({-6.0f, 0.15f, -14.0f}, {10.0f, 0.3f, 3.0f}, "wood", vec3(0.0f), false);
    // The two posts end at y 2.2, exactly where the beam across them begins; the beam runs 0.4 m
    // past each post.
    w.box({-11.0f, 1.1f, -15.4f}, {0.2f, 2.2f, 0.2f}, "bark");
    w.box({-1.0f, 1.1f, -15.4f}, {0.2f, 2.2f, 0.2f}, "bark");
    w.box({-6.0f, 2.3f, -15.4f}, {11.0f, 0.2f, 0.2f}, "bark", vec3(0.0f), false);
    // Inside: a table and a bunk, and the lamp.
    w.box({-9.0f, 0.5f, -22.0f}, {2.4f, 1.0f, 1.0f}, "wood");
    w.box({-2.0f, 0.5f, -19.0f}, {1.0f, 1.0f, 2.4f}, "wood");
    // Hung over the middle of the cabin's floor plan. It is not added to flicker_lights, unlike
    // the camp fire's light, so it burns steadily.
    w._light({-6.0f, 2.6f, -21.0f}, Color(1.0f, 0.75f, 0.45f), 1.3f, 9.0f);
    // The lamp outside the west wall.
    glow({-14.25f, 1.7f, -20.0f}, {0.04f, 0.8f, 1.2f}, Color(1.0f, 0.75f, 0.4f), 2.0f);
}

void WoodlandMap::_tower() {
    const vec3 c(28.0f, 0.0f, -20.0f);
    for (float dx : {-2.2f, 2.2f})
        for (float dz : {-2.2f, 2.2f}) w.box(c + vec3(dx, TOWER / 2.0f, dz), {0.5f, TOWER, 0.5f}, "bark");
    // Centred half its thickness below TOWER, so the deck's top is level with the ramp's end and
    // the feet of the rails. It spans z -22.7 to -17.3, and the ramp ends on that south edge.
    w.box(c + vec3(0.0f, TOWER - 0.15f, 0.0f), {5.4f, 0.3f, 5.4f}, "wood");
    w.ramp({28.0f, 0.0f, -7.0f}, {28.0f, TOWER, -17.3f}, 2.4f, "wood");
    // Rails along the deck's edges, open on the south where the ramp arrives.
    w.rail_line({25.4f, TOWER, -22.6f}, {25.4f, TOWER, -17.4f});
    w.rail_line({30.6f, TOWER, -22.6f}, {30.6f, TOWER, -17.4f});
    w.rail_line({25.4f, TOWER, -22.6f}, {30.6f, TOWER, -22.6f});
    // This rail and the next leave x 27 to 29 open, a 2 m gap centred on the ramp.
    w.rail_line({25.4f, TOWER, -17.4f}, {27.0f, TOWER, -17.4f});
    w.rail_line({29.0f, TOWER, -17.4f}, {30.6f, TOWER, -17.4f});
    // The roof on its posts.
    for (float dx : {-2.4f, 2.4f})
        for (float dz : {-2.4f, 2.4f})
            w.box(c + vec3(dx, 5.4f, dz), {0.18f, 2.8f, 0.18f}, "bark", vec3(0.0f), false);
    // The slab's underside is at 6.75 and the posts end at 6.8, so they sink 5 cm into it and no
    // gap shows.
    w.box(c + vec3(0.0f, 6.9f, 0.0f), {6.2f, 0.3f, 6.2f}, "bark", vec3(0.0f), false);
    // The crate's base and the roof posts' feet are both at a literal 4.0 m, so a change to TOWER
    // must be carried over to them and to the roof by hand.
    w.box({28.0f, 4.5f, -21.5f}, {2.0f, 1.0f, 0.8f}, "crate");
}

void WoodlandMap::_knoll() {
    w.box({-28.0f, KNOLL / 2.0f, 10.0f}, {14.0f, KNOLL, 14.0f}, "dirt");
    // A thin turf sheet from y 2.40 to 2.44, inset 0.2 m so a rim of dirt shows. Its height is a
    // literal, as are those of the rocks and the log, whose bases are all at 2.4; they must be
    // changed along with KNOLL.
    w.box({-28.0f, 2.42f, 10.0f}, {13.6f, 0.04f, 13.6f}, "grass", vec3(0.0f), false);
    // Both ramps end on a face of the 14 m block, this one at z 17 and the next at x -21, so they
    // meet the top at its edge.
    w.ramp({-28.0f, 0.0f, 26.0f}, {-28.0f, KNOLL, 17.0f}, 3.0f, "dirt");
    w.ramp({-10.0f, 0.0f, 10.0f}, {-21.0f, KNOLL, 10.0f}, 3.0f, "dirt");
    // On top: two rocks and a log.
    w.box({-31.0f, 3.2f, 7.0f}, {2.4f, 1.6f, 2.0f}, "rock", yawed(20.0f));
    w.box({-25.0f, 3.0f, 6.0f}, {1.8f, 1.2f, 1.8f}, "rock", yawed(-30.0f));
    w.box({-32.0f, 2.85f, 13.0f}, {2.6f, 0.9f, 1.2f}, "bark", yawed(70.0f));
}

void WoodlandMap::_camp() {
    const vec3 f(26.0f, 0.0f, 26.0f);
    for (int i = 0; i < 8; ++i) {
        const float a = 45.0f * float(i);
        const float r = engine::deg_to_rad(a);
        // Positions run from +x towards +z as the angle grows, while a positive yaw turns the
        // other way. With square stones in 45 degree steps both senses look the same; another
        // number of stones could show the difference.
        w.box(f + vec3(0.9f * std::cos(r), 0.18f, 0.9f * std::sin(r)), {0.4f, 0.36f, 0.4f}, "rock", yawed(a),
              false);
    }
    glow(f + vec3(0.0f, 0.3f, 0.0f), vec3(0.5f), Color(1.0f, 0.5f, 0.15f), 4.0f, yawed(30.0f));
    w.flicker_lights.push_back(w._light(f + vec3(0.0f, 1.0f, 0.0f), Color(1.0f, 0.55f, 0.2f), 2.4f, 12.0f));

    struct Tent {
        vec3 p;
        float yaw;
        const char* palette;
    };
    static constexpr Tent TENTS[] = {{{20.0f, 0.0f, 30.0f}, 20.0f, "cloth_green"},
                                     {{33.0f, 0.0f, 29.0f}, -30.0f, "cloth_red"},
                                     {{30.0f, 0.0f, 21.0f}, 80.0f, "cloth_blue"}};
    for (const Tent& t : TENTS) {
        w.box(t.p + vec3(0.0f, 0.9f, 0.0f), {2.4f, 1.8f, 3.2f}, t.palette, yawed(t.yaw));
        // The bar rests on the tent's 1.8 m top and sticks out 0.1 m at each end. Both offsets are
        // purely vertical, so they need no turning.
        w.box(t.p + vec3(0.0f, 1.9f, 0.0f), {0.2f, 0.2f, 3.4f}, "gun", yawed(t.yaw), false);
    }
    w.box({22.0f, 0.25f, 22.0f}, {2.4f, 0.5f, 0.5f}, "bark", yawed(40.0f));
    w.box({32.0f, 0.25f, 26.0f}, {2.4f, 0.5f, 0.5f}, "bark", yawed(40.0f));
    w.crate_stack({36.0f, 0.0f, 32.0f}, 15.0f, false);
    w.barrel_cluster({16.0f, 0.0f, 26.0f});
}

void WoodlandMap::_logs_and_rocks() {
    // Log piles: a pyramid of six logs, three rows of 3, 2 and 1.
    struct Pile {
        // The point on the ground under the prop; the loops add the height. TRUNKS below uses the
        // same type for single logs.
        vec3 p;
        float yaw;
    };
    static constexpr Pile PILES[] = {
        {{-30.0f, 0.0f, -22.0f}, 10.0f}, {{14.0f, 0.0f, -30.0f}, 80.0f}, {{-34.0f, 0.0f, 30.0f}, 0.0f}};
    for (const Pile& pile : PILES)
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3 - r; ++i) {
                // Local z of the logs: -0.9, 0.2 and 1.3 in the bottom row, -0.35 and 0.75 in the
                // next, 0.2 on top, so each upper log lies over a gap. Rows rise by 0.55, the
                // thickness of a log, and so touch.
                const vec3 offset(0.0f, 0.0f, -0.9f + 1.1f * float(i) + 0.55f * float(r));
                // The offset must turn with the pile. Left along world z, the logs of the pile at
                // yaw 80 would be shifted nearly along their own length and run into each other.
                w.box(pile.p + vec3(0.0f, 0.3f + 0.55f * float(r), 0.0f) + turned(offset, pile.yaw),
                      {5.0f, 0.55f, 0.55f}, "wood", yawed(pile.yaw));
            }

    static constexpr Pile TRUNKS[] = {{{-8.0f, 0.0f, 0.0f}, 25.0f},   {{14.0f, 0.0f, 8.0f}, 100.0f},
                                      {{-16.0f, 0.0f, -6.0f}, 70.0f}, {{12.0f, 0.0f, -12.0f}, 10.0f},
                                      {{-4.0f, 0.0f, 20.0f}, 60.0f},  {{32.0f, 0.0f, -2.0f}, 90.0f}};
    for (const Pile& t : TRUNKS)
        w.box(t.p + vec3(0.0f, 0.38f, 0.0f), {6.0f, 0.76f, 0.76f}, "bark", yawed(t.yaw));

    struct Boulder {
        // The point on the ground; s scales the sizes and also the yaws, so boulders of different
        // sizes face different ways.
        vec3 p;
        float s;
    };
    static constexpr Boulder BOULDERS[] = {{{8.0f, 0.0f, 4.0f}, 1.0f},
                                           {{-18.0f, 0.0f, 24.0f}, 1.4f},
                                           {{20.0f, 0.0f, -6.0f}, 1.2f},
                                           {{-6.0f, 0.0f, -8.0f}, 1.0f},
                                           {{36.0f, 0.0f, 14.0f}, 1.5f}};
    for (const Boulder& b : BOULDERS) {
        const float s = b.s;
        w.box(b.p + vec3(0.0f, s, 0.0f), {2.6f * s, 2.0f * s, 2.2f * s}, "rock", yawed(37.0f * s));
        // The upper rock starts 5 cm inside the lower one, so they never part at any scale. For s
        // 1.4 the lower ends at 2.8 and the upper spans 2.75 to 4.15.
        w.box(b.p + vec3(0.6f * s, 2.5f * s - 0.05f, 0.2f), {1.6f * s, 1.0f * s, 1.4f * s}, "rock",
              yawed(-25.0f * s));
    }

    // Two dirt paths, east to west across the south and north to south.
    w.box({0.0f, 0.015f, 22.0f}, {88.0f, 0.03f, 4.0f}, "dirt", vec3(0.0f), false);
    w.box({14.0f, 0.015f, 0.0f}, {4.0f, 0.03f, 60.0f}, "dirt", vec3(0.0f), false);
}

// ---- the trees --------------------------------------------------------------------------------

WoodlandMap::TreeScatter WoodlandMap::tree_spots(const std::vector<vec3>& keep_clear) {
    TreeScatter out;
    // Seeded afresh on each call, so equal keep_clear lists give equal scatters. The order of
    // draws is part of the result: an added, removed or reordered draw changes everything after
    // it, the ring included.
    engine::Rng rng(TREE_SEED);
    auto uniform = [&rng](float lo, float hi) { return float(rng.randf_range(lo, hi)); };
    // Squared distances in double: plain IEEE arithmetic, the same in every library (unlike hypot).
    auto nearer = [](float x, float z, float cx, float cz, float limit) {
        const double dx = double(x) - double(cx), dz = double(z) - double(cz);
        return dx * dx + dz * dz < double(limit) * double(limit);
    };

    // Solid trees: a try is rejected inside a keep-clear circle or too near a placed tree; a
    // rejected try draws nothing more. A distance equal to the limit is accepted.
    while (int(out.solid.size()) < MAX_TREES && out.tries < MAX_TRIES) {
        // Counted before the checks, so the loop ends even when no free spot is left; the list
        // then holds fewer than MAX_TREES.
        ++out.tries;
        // x and z are drawn in separate statements because C++ does not fix the order in which
        // function arguments are evaluated. The 2 m inset keeps trunks, at most 0.51 m in radius,
        // off the invisible walls.
        const float x = uniform(-(HX - 2.0f), HX - 2.0f);
        const float z = uniform(-(HZ - 2.0f), HZ - 2.0f);
        bool clear = true;
        for (const vec3& c : keep_clear)
            if (nearer(x, z, c.x, c.y, c.z)) {
                clear = false;
                break;
            }
        if (!clear) continue;
        for (const TreeSpot& t : out.solid)
            if (nearer(x, z, t.pos.x, t.pos.z, TREE_SPACING)) {
                clear = false;
                break;
            }
        if (!clear) continue;
        // The scale is drawn only for an accepted tree, so a spot that becomes accepted or
        // rejected shifts the draws of all later trees.
        out.solid.push_back({vec3(x, 0.0f, z), uniform(0.85f, 1.35f)});
    }

    // Ring trees round the play area, a little off their even angles.
    for (int i = 0; i < RING_TREES; ++i) {
        const float u = uniform(0.0f, 1.0f);
        // The shift only goes forward, by up to 0.1 radian or about 5.7 degrees.
        const double a = 2.0 * M_PI * double(i) / double(RING_TREES) + 0.1 * double(u);
        const float ex = uniform(2.0f, 12.0f);
        const float ez = uniform(2.0f, 12.0f);
        // A point on an ellipse whose two radii vary from tree to tree: at angle 0 the foot is at
        // x HX + ex, z 0.
        const vec3 foot(float(std::cos(a)) * (HX + ex), 0.0f, float(std::sin(a)) * (HZ + ez));
        out.ring.push_back({foot, uniform(1.1f, 1.8f)});
    }
    return out;
}

void WoodlandMap::_trees() {
    const TreeScatter scatter = tree_spots(_keep_clear);
    for (const TreeSpot& t : scatter.solid) _tree(t.pos, t.scale, true);
    for (const TreeSpot& t : scatter.ring) _tree(t.pos, t.scale, false);
}

void WoodlandMap::_tree(const vec3& pos, float s, bool solid) {
    if (solid) {
        // Takes the foot of the trunk, while the mesh below is placed by its centre. The radius
        // and height are repeated there and must match.
        w.cylinder(pos, 0.38f * s, 5.0f * s, "bark");
    } else {
        auto trunk = std::make_unique<engine::MeshInstance3D>("Trunk");
        trunk->set_mesh(engine::CylinderMesh::create(
            {.top_radius = 0.38f * s, .bottom_radius = 0.38f * s, .height = 5.0f * s, .radial_segments = 6}));
        trunk->set_material_override(w._mat("bark", false));
        // The mesh is centred on its node, so half of the 5.0 * s height lifts its base to pos.
        trunk->set_position(pos + vec3(0.0f, 2.5f * s, 0.0f));
        // The move hands over ownership and leaves trunk null, so everything must be set before
        // it.
        w.outside->add_child(std::move(trunk));
    }
    // Three cones of foliage; only the lowest casts a shadow.
    for (int i = 0; i < 3; ++i) {
        const float fi = float(i);
        auto cone = std::make_unique<engine::MeshInstance3D>("Foliage");
        // A top radius of 0 turns the cylinder into a cone, whose top cap would have no area.
        cone->set_mesh(engine::CylinderMesh::create({.top_radius = 0.0f,
                                                     .bottom_radius = (2.1f - 0.5f * fi) * s,
                                                     .height = 3.6f * s,
                                                     .radial_segments = 7,
                                                     .cap_top = false}));
        cone->set_material_override(w._mat("leaf", false));
        cone->set_cast_shadow(i == 0);
        // The terms are the crown's base, the step per cone and half a cone's height. At s 1 the
        // cones span 3.4 to 7.0, 5.3 to 8.9 and 7.2 to 10.8, so each overlaps the next by 1.7 m
        // and the 5 m trunk ends inside the lowest.
        cone->set_position(pos + vec3(0.0f, 3.4f * s + 1.9f * s * fi + 1.8f * s, 0.0f));
        // Foliage of solid trees goes here too, so w.outside also holds pieces that stand within
        // the play area.
        w.outside->add_child(std::move(cone));
    }
}

std::unique_ptr<MapBase> make_woodland_map(World& world) {
    return std::make_unique<WoodlandMap>(world);
}

} // namespace orvel
