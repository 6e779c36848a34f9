// FoundryMap: the hall, the furnaces, the catwalks, the floor machinery and the booth, the crane,
// the lamps, the scenery outside, the spawns and the look.
#include "game/world/maps/foundry_map.h"

#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

constexpr vec3 NO_TURN(0.0f);

// ---- the hall ---------------------------------------------------------------------------------

constexpr float ROOF_EDGE_NORTH = -30.5f;
constexpr float ROOF_CLOSE = 31.5f; // a last "slot" past the south wall closes the rule
constexpr float ROOF_WIDTH = 73.2f; // along x
constexpr float ROOF_THICK = 0.4f;
constexpr float TRUSSES[] = {-24.0f, -12.0f, 0.0f, 12.0f, 24.0f}; // x; the columns stand under them
constexpr float DOORS[] = {-12.0f, 22.0f};                        // the painted roller doors' x

// ---- the catwalks -----------------------------------------------------------------------------

// One catwalk along a side wall; the east one is the west one turned half a turn about the hall's
// centre, so every z runs the other way.
struct Catwalk {
    float x;       // the deck's centre line
    float inner_x; // the edge toward the hall, where the rail runs
    float z_far;   // the deck's end nearer its wall's corner, where the end rail runs
    float z_near;  // the deck's end toward the middle, where the ramp arrives
    float z_foot;  // the ramp's foot on the floor
    float support_x;
    float supports[5];
    float crates[2]; // z of the two crates on the deck, at x +-35
};
constexpr Catwalk CATWALKS[] = {
    {-34.0f, -32.0f, -26.0f, 14.0f, 26.0f, -32.3f, {-22.0f, -14.0f, -6.0f, 2.0f, 10.0f}, {-12.0f, 0.0f}},
    {34.0f, 32.0f, 26.0f, -14.0f, -26.0f, 32.3f, {-10.0f, -2.0f, 6.0f, 14.0f, 22.0f}, {0.0f, 12.0f}},
};
constexpr float DECK_THICK = 0.3f;
constexpr float DECK_WIDTH = 4.0f;

// ---- the floor --------------------------------------------------------------------------------

constexpr float ROLLER_TABLES[] = {-6.0f, 6.0f}; // x
constexpr vec3 MACHINES[] = {{-6.0f, 0.0f, 14.0f}, {6.0f, 0.0f, -10.0f}};
struct Spot {
    vec3 pos;
    float yaw;
};
constexpr Spot BILLETS[] = {
    {{-20.0f, 0.0f, 10.0f}, 0.0f}, {{20.0f, 0.0f, -4.0f}, 90.0f}, {{22.0f, 0.0f, 14.0f}, 15.0f}};
constexpr vec3 GAS_BOTTLES[] = {{-26.0f, 0.0f, -6.0f}, {26.0f, 0.0f, 4.0f}};
struct CrateStack {
    vec3 pos;
    float yaw;
    bool tall;
};
constexpr CrateStack CRATES[] = {{{-24.0f, 0.0f, 20.0f}, 10.0f, true},
                                 {{14.0f, 0.0f, 22.0f}, -5.0f, false},
                                 {{-12.0f, 0.0f, -12.0f}, 20.0f, false}};
constexpr Spot BARRIERS[] = {{{-4.0f, 0.0f, 22.0f}, 0.0f}, {{24.0f, 0.0f, -18.0f}, 90.0f}};

// ---- lights -----------------------------------------------------------------------------------

constexpr Color LAMP_LIGHT(0.85f, 0.92f, 1.0f);
constexpr Color BOOTH_LIGHT(0.7f, 0.9f, 1.0f);
constexpr float LAMP_X[] = {-24.0f, -12.0f, 0.0f, 12.0f, 24.0f};
constexpr float LAMP_Z[] = {-12.0f, 12.0f};

} // namespace

std::unique_ptr<MapBase> make_foundry_map(World& world) {
    return std::make_unique<FoundryMap>(world);
}

std::vector<std::pair<float, float>> FoundryMap::roof_spans() {
    std::vector<std::pair<float, float>> spans;
    float edge = ROOF_EDGE_NORTH;
    auto cut = [&](float g) {
        const float to = g - SLOT_WIDTH / 2.0f;
        if (to > edge) spans.emplace_back(edge, to);
        edge = g + SLOT_WIDTH / 2.0f;
    };
    for (float g : SLOTS) cut(g);
    cut(ROOF_CLOSE);
    return spans;
}

// ---- the level ----------------------------------------------------------------------------------

void FoundryMap::build() {
    floor_slab(HX, HZ, "floor");
    _shell();
    _furnaces();
    _catwalks();
    _floor_machinery();
    _crane();
    _lamps();
}

void FoundryMap::_molten(const vec3& pos, const vec3& size, float energy) {
    glow(pos, size, MOLTEN, energy);
}

void FoundryMap::_shell() {
    // Four closed walls: the hall has no real door.
    w.wall({-HX, 0.0f, -HZ}, {HX, 0.0f, -HZ}, ROOF, WALL_THICK, "brick");
    w.wall({-HX, 0.0f, HZ}, {HX, 0.0f, HZ}, ROOF, WALL_THICK, "brick");
    w.wall({-HX, 0.0f, -HZ}, {-HX, 0.0f, HZ}, ROOF, WALL_THICK, "brick");
    w.wall({HX, 0.0f, -HZ}, {HX, 0.0f, HZ}, ROOF, WALL_THICK, "brick");
    // The roller doors are painted on the inside of the south wall.
    for (float x : DOORS) {
        w.box({x, 3.0f, 29.68f}, {6.0f, 6.0f, 0.06f}, "siding", NO_TURN, false);
        w.box({x, 0.15f, 29.6f}, {5.8f, 0.3f, 0.2f}, "hazard", NO_TURN, false);
    }

    // The roof between the slots, with mullions across each slot every 6 m.
    for (const auto& [z0, z1] : roof_spans())
        w.box({0.0f, ROOF + ROOF_THICK / 2.0f, (z0 + z1) / 2.0f}, {ROOF_WIDTH, ROOF_THICK, z1 - z0}, "roof");
    for (float g : SLOTS)
        for (int i = -5; i <= 5; ++i)
            w.box({6.0f * float(i), 14.2f, g}, {0.15f, 0.3f, SLOT_WIDTH}, "metal", NO_TURN, false);

    for (float x : TRUSSES) w.box({x, 13.4f, 0.0f}, {0.5f, 0.8f, 60.0f}, "metal", NO_TURN, false);
    for (float x : TRUSSES)
        for (float z : {-15.0f, 15.0f}) {
            if (x == 12.0f && z == -15.0f) continue; // the east furnace's channel rail runs here
            w.box({x, 7.0f, z}, {0.9f, 14.0f, 0.9f}, "concrete");
            w.box({x, 0.5f, z}, {0.94f, 1.0f, 0.94f}, "hazard", NO_TURN, false);
        }
}

void FoundryMap::_furnaces() {
    for (float fx : FURNACES) {
        w.box({fx, 4.5f, -26.7f}, {8.0f, 9.0f, 6.0f}, "brick");
        w.box({fx, 2.0f, -23.68f}, {3.2f, 2.2f, 0.06f}, "lamp", NO_TURN, false); // the mouth's surround
        _molten({fx, 2.0f, -23.64f}, {3.0f, 2.0f, 0.05f}, 5.0f);                 // the mouth
        w.box({fx, 11.5f, -26.7f}, {3.0f, 5.0f, 3.0f}, "steel");                 // the stack
        w.box({fx, 9.2f, -23.6f}, {8.4f, 0.4f, 0.4f}, "hazard", NO_TURN, false); // the band under it
        for (float x : {fx - 0.9f, fx + 0.9f}) w.box({x, 0.25f, -18.9f}, {0.3f, 0.5f, 9.6f}, "steel");
        _molten({fx, 0.04f, -18.5f}, {1.5f, 0.06f, 10.4f}, 3.5f); // the channel between its rails
        w.box({fx, 0.35f, -12.0f}, {5.0f, 0.7f, 4.0f}, "steel");  // the pool's basin
        _molten({fx, 0.72f, -12.0f}, {4.0f, 0.05f, 3.0f}, 4.0f);  // the pool

        w._light({fx, 2.5f, -22.0f}, MOLTEN, 4.0f, 16.0f); // the mouth's glow, steady
        // The pool's glow: with its twin in the other furnace, the foundry's only flickering light.
        w.flicker_lights.push_back(w._light({fx, 1.5f, -12.0f}, MOLTEN, 2.0f, 8.0f));
    }
}

void FoundryMap::_catwalks() {
    for (const Catwalk& c : CATWALKS) {
        const float length = std::abs(c.z_near - c.z_far);
        w.box({c.x, WALK - DECK_THICK / 2.0f, (c.z_far + c.z_near) / 2.0f}, {DECK_WIDTH, DECK_THICK, length},
              "metal");
        // The ramp rises toward the hall's middle and arrives on the deck's near end.
        w.ramp({c.x, 0.0f, c.z_foot}, {c.x, WALK, c.z_near}, DECK_WIDTH, "metal");
        // The wall is the walkway's outer guard; rails run along its inner edge (north to south) and
        // across its far end (from the inner edge to the wall).
        w.rail_line({c.inner_x, WALK, std::min(c.z_far, c.z_near)},
                    {c.inner_x, WALK, std::max(c.z_far, c.z_near)});
        w.rail_line({c.inner_x, WALK, c.z_far}, {c.x * 2.0f - c.inner_x, WALK, c.z_far});
        for (float z : c.supports) w.box({c.support_x, 2.35f, z}, {0.3f, 4.7f, 0.3f}, "metal");
        const float crate_x = c.x < 0.0f ? -35.0f : 35.0f;
        for (float z : c.crates) w.box({crate_x, 5.5f, z}, {0.9f, 1.0f, 1.2f}, "crate");
    }
}

void FoundryMap::_floor_machinery() {
    for (float cx : ROLLER_TABLES) {
        w.box({cx, 0.5f, 2.0f}, {1.8f, 1.0f, 20.0f}, "steel"); // z -8 to 12
        w.box({cx, 1.03f, 2.0f}, {1.4f, 0.06f, 19.6f}, "gun", NO_TURN, false);
        for (int i = 0; i < 10; ++i)
            w.box({cx, 1.08f, -7.5f + 2.0f * float(i)}, {1.5f, 0.05f, 0.12f}, "metal", NO_TURN, false);
    }
    // A machine at one end of each roller table, its hazard strip on the south face.
    for (const vec3& at : MACHINES) {
        w.box(at + vec3(0.0f, 2.0f, 0.0f), {3.2f, 4.0f, 3.2f}, "container_teal");
        w.box(at + vec3(0.0f, 4.3f, 0.0f), {3.6f, 0.6f, 3.6f}, "paint_yellow");
        w.box(at + vec3(0.0f, 0.3f, 1.65f), {3.2f, 0.6f, 0.06f}, "hazard", NO_TURN, false);
    }
    // Billets in three layers, each narrower and turned 2 degrees further.
    for (const Spot& s : BILLETS)
        for (int k = 0; k < 3; ++k)
            w.box(s.pos + vec3(0.0f, 0.25f + 0.5f * float(k), 0.0f), {1.6f - 0.3f * float(k), 0.5f, 7.0f},
                  "steel", {0.0f, s.yaw + 2.0f * float(k), 0.0f});
    // Gas bottles in squares of four, teal and yellow by turns.
    for (const vec3& at : GAS_BOTTLES)
        for (int i = 0; i < 4; ++i)
            w.cylinder(at + vec3(float(i % 2) * 0.55f, 0.0f, float(i / 2) * 0.55f), 0.22f, 1.5f,
                       i % 2 == 0 ? "container_teal" : "paint_yellow");
    for (const CrateStack& c : CRATES) w.crate_stack(c.pos, c.yaw, c.tall);
    for (const Spot& b : BARRIERS) w.jersey_barrier(b.pos, b.yaw);
    _booth();
}

// The control booth, x 16 to 22 and z 6 to 10: a window north and west, the door south.
void FoundryMap::_booth() {
    static constexpr WallGap NORTH_WINDOW[] = {{3.0f, 3.0f, 1.0f, 2.3f}};
    static constexpr WallGap SOUTH_DOOR[] = {{3.0f, 1.4f, 0.0f, 2.2f}};
    static constexpr WallGap WEST_WINDOW[] = {{2.0f, 2.0f, 1.0f, 2.3f}};
    w.wall({16.0f, 0.0f, 6.0f}, {22.0f, 0.0f, 6.0f}, 3.0f, 0.3f, "barrier", NORTH_WINDOW);
    w.wall({16.0f, 0.0f, 10.0f}, {22.0f, 0.0f, 10.0f}, 3.0f, 0.3f, "barrier", SOUTH_DOOR);
    w.wall({16.0f, 0.0f, 6.0f}, {16.0f, 0.0f, 10.0f}, 3.0f, 0.3f, "barrier", WEST_WINDOW);
    w.wall({22.0f, 0.0f, 6.0f}, {22.0f, 0.0f, 10.0f}, 3.0f, 0.3f, "barrier");
    w.box({19.0f, 3.1f, 8.0f}, {6.4f, 0.2f, 4.4f}, "roof");
    w.box({19.0f, 0.5f, 7.0f}, {3.0f, 1.0f, 0.8f}, "gun"); // the console under the north window
    w._light({19.0f, 2.6f, 8.0f}, BOOTH_LIGHT, 0.8f, 5.0f);
}

// The overhead crane: nothing of it collides.
void FoundryMap::_crane() {
    for (float z : {-29.0f, 29.0f})
        w.box({0.0f, 11.0f, z}, {72.0f, 0.6f, 0.6f}, "paint_yellow", NO_TURN, false);
    w.box({-4.0f, 11.6f, 0.0f}, {1.4f, 1.2f, 58.0f}, "paint_yellow", NO_TURN, false); // the bridge
    w.box({-4.0f, 10.6f, -6.0f}, {2.2f, 1.0f, 2.2f}, "gun", NO_TURN, false);          // the trolley
    w.box({-4.0f, 8.4f, -6.0f}, {0.1f, 4.0f, 0.1f}, "gun", NO_TURN, false);           // the cable

    // The ladle, wider at its lip, full of molten metal.
    auto ladle = std::make_unique<engine::MeshInstance3D>("Ladle");
    ladle->set_mesh(engine::CylinderMesh::create(
        {.top_radius = 1.3f, .bottom_radius = 1.0f, .height = 1.8f, .radial_segments = 12}));
    ladle->set_material_override(w._mat("steel", false));
    ladle->set_position({-4.0f, 5.6f, -6.0f});
    w.add_child(std::move(ladle));
    glow_ring({-4.0f, 6.48f, -6.0f}, 1.15f, 0.05f, MOLTEN, 4.0f);
}

void FoundryMap::_lamps() {
    for (float x : LAMP_X)
        for (float z : LAMP_Z) {
            w.box({x, 10.5f, z}, {0.05f, 5.0f, 0.05f}, "gun", NO_TURN, false); // hung from the truss
            w.box({x, 7.9f, z}, {0.8f, 0.25f, 0.8f}, "lamp", NO_TURN, false);
            w._light({x, 7.4f, z}, LAMP_LIGHT, 1.4f, 13.0f);
        }
}

// ---- outside ------------------------------------------------------------------------------------

void FoundryMap::build_outside() {
    // The chimneys carry the furnace stacks on above the roof, from 14 m to 26 m.
    for (float x : FURNACES)
        w.box({x, 20.0f, -26.7f}, {2.6f, 12.0f, 2.6f}, "brick", NO_TURN, false, w.outside);
    // Sand, its top half a metre under the hall's floor.
    w.box({0.0f, -0.6f, 0.0f}, {400.0f, 0.2f, 400.0f}, "sand", NO_TURN, false, w.outside);
}

// ---- spawns and look ----------------------------------------------------------------------------

std::vector<vec3> FoundryMap::spawns() const {
    return {{-29.0f, 0.1f, -27.0f},      {28.0f, 0.1f, -27.0f}, {-2.0f, 0.1f, -27.0f},
            {-29.0f, 0.1f, 27.0f},       {30.0f, 0.1f, 27.0f},  {-34.0f, WALK + 0.1f, -20.0f}, // west catwalk
            {34.0f, WALK + 0.1f, 20.0f},                                                       // east catwalk
            {-20.0f, 0.1f, 22.0f}};
}

// By the south wall, facing north up the hall toward the furnaces.
engine::Transform3D FoundryMap::player_spawn() const {
    return engine::Transform3D(vec3(2.0f, 0.1f, 25.0f));
}

MapEnvironment FoundryMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.42f, 0.52f, 0.66f);
    e.mid_color = Color(0.6f, 0.64f, 0.7f);
    e.horizon_color = Color(0.82f, 0.78f, 0.72f);
    e.ground_color = Color(0.3f, 0.28f, 0.26f);
    e.sun_color = Color(1.0f, 0.93f, 0.8f);
    e.cloud_coverage = 0.6f;
    e.cloud_shadow = Color(0.55f, 0.57f, 0.62f);
    e.cloud_lit = Color(0.95f, 0.93f, 0.9f);
    e.sun_dir = vec3(0.3f, 0.88f, 0.35f); // high, so it shines down through the skylight slots
    e.light_color = Color(1.0f, 0.94f, 0.84f);
    e.light_energy = 2.2f;
    e.ambient_color = Color(0.55f, 0.52f, 0.5f);
    e.ambient_energy = 0.75f;
    e.ambient_sky = 0.2f;
    e.fog_color = Color(0.5f, 0.45f, 0.4f);
    e.fog_density = 0.004f;
    e.exposure = 1.1f;
    e.volumetric = 0.018f; // the haze of the hall
    e.volumetric_color = Color(0.95f, 0.88f, 0.8f);
    e.room = std::array<float, 2>{0.85f, 0.28f};
    return e;
}

} // namespace orvel
