// LabMap: the hall, the wings, the reactor, the mezzanine, the rooms' furniture and the lights.
#include "game/world/maps/lab_map.h"

#include "engine/render/light_3d.h"

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

constexpr vec3 NO_TURN(0.0f);

} // namespace

// ---- the contract -----------------------------------------------------------------------------

std::vector<vec3> LabMap::spawns() const {
    return {{-30.5f, 0.1f, -22.0f}, {30.5f, 0.1f, -22.0f},       {-30.0f, 0.1f, 20.5f},
            {28.0f, 0.1f, 9.6f},    {0.0f, MEZZ + 0.1f, -21.0f}, // on the mezzanine
            {0.0f, 0.1f, 19.0f},    {-18.0f, 0.1f, 0.0f},        {18.0f, 0.1f, 0.0f}};
}

engine::Transform3D LabMap::player_spawn() const {
    return engine::Transform3D(vec3(0.0f, 0.1f, 13.0f)); // in the hall south of the reactor, facing north
}

MapEnvironment LabMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.03f, 0.05f, 0.06f);
    e.mid_color = Color(0.05f, 0.07f, 0.08f);
    e.horizon_color = Color(0.07f, 0.09f, 0.1f);
    e.ground_color = Color(0.03f, 0.04f, 0.04f);
    e.stars = 0.0f;
    e.light_energy = 0.0f; // the sun is off
    e.ambient_color = Color(0.7f, 0.85f, 0.85f);
    e.ambient_energy = 0.55f;
    e.ambient_sky = 0.0f;
    e.fog_color = Color(0.12f, 0.18f, 0.18f);
    e.fog_density = 0.008f;
    e.exposure = 1.25f;
    e.room = std::array<float, 2>{0.7f, 0.25f};
    return e;
}

// ---- the build --------------------------------------------------------------------------------

void LabMap::build() {
    floor_slab(HX, HZ, "tile_dark");
    _outer_walls();
    _structure();
    _reactor();
    _mezzanine();
    _rooms();
    _lights();
}

void LabMap::_outer_walls() {
    // North, then south: low beside the wings, full height across the hall. No openings.
    for (float z : {-HZ, HZ}) {
        w.wall({-HX, 0.0f, z}, {-10.0f, 0.0f, z}, WING, 0.6f, "lab_white");
        w.wall({-10.0f, 0.0f, z}, {10.0f, 0.0f, z}, HALL, 0.6f, "lab_white");
        w.wall({10.0f, 0.0f, z}, {HX, 0.0f, z}, WING, 0.6f, "lab_white");
    }
    w.wall({-HX, 0.0f, -HZ}, {-HX, 0.0f, HZ}, WING, 0.6f, "lab_white");
    w.wall({HX, 0.0f, -HZ}, {HX, 0.0f, HZ}, WING, 0.6f, "lab_white");
}

void LabMap::_structure() {
    // The hall's walls, each with three doors into the wings' rooms (z -16, 0 and 16).
    static constexpr WallGap HALL_DOORS[] = {
        {8.0f, 3.0f, 0.0f, 3.0f}, {24.0f, 3.0f, 0.0f, 3.0f}, {40.0f, 3.0f, 0.0f, 3.0f}};
    for (float x : {-10.0f, 10.0f}) {
        w.wall({x, 0.0f, -HZ}, {x, 0.0f, HZ}, HALL, 0.5f, "lab_white", HALL_DOORS);
        // The skirting runs on through the doorways.
        w.box({x, 0.15f, 0.0f}, {0.56f, 0.3f, 48.0f}, "lab_green", NO_TURN, false);
    }
    // The partitions between a wing's rooms; both doors sit at x -17 or 17, toward the hall.
    for (float x : {-21.0f, 21.0f}) {
        const WallGap door{x < 0.0f ? 15.0f : 7.0f, 2.4f, 0.0f, 2.6f};
        for (float z : {-8.0f, 8.0f})
            w.wall({x - 11.0f, 0.0f, z}, {x + 11.0f, 0.0f, z}, WING, 0.4f, "lab_white", {&door, 1});
    }
    for (float x : {-21.15f, 21.15f}) w.box({x, 4.7f, 0.0f}, {22.5f, 0.4f, 48.6f}, "concrete");
    w.box({0.0f, 9.2f, 0.0f}, {20.6f, 0.4f, 48.6f}, "concrete");
    for (float z : {-8.0f, 8.0f})
        for (float x : {-6.0f, 6.0f}) {
            w.box({x, 4.5f, z}, {1.0f, 9.0f, 1.0f}, "concrete");
            w.box({x, 0.5f, z}, {1.06f, 1.0f, 1.06f}, "hazard", NO_TURN, false);
        }
}

void LabMap::_reactor() {
    w.cylinder({0.0f, 0.0f, 0.0f}, 3.4f, 1.2f, "steel");     // the base
    w.cylinder({0.0f, 0.0f, 0.0f}, 2.0f, 4.0f, "lab_green"); // the vessel
    glow_ring({0.0f, 3.5f, 0.0f}, 1.2f, 6.5f, GLOW, 2.5f);   // the core, rising out of the vessel
    w.flicker_lights.push_back(w._light({0.0f, 4.0f, 0.0f}, GLOW, 3.0f, 14.0f));
    for (const vec3& at :
         {vec3(4.8f, 0.4f, 0.0f), vec3(0.0f, 0.4f, -4.8f), vec3(-4.8f, 0.4f, 0.0f), vec3(0.0f, 0.4f, 4.8f)})
        w.box(at, {1.0f, 0.8f, 1.0f}, "steel");
}

void LabMap::_mezzanine() {
    w.box({0.0f, MEZZ - 0.15f, -20.0f}, {19.6f, 0.3f, 8.0f}, "metal"); // z -24 to -16
    w.ramp({0.0f, 0.0f, -6.0f}, {0.0f, MEZZ, -16.0f}, 3.0f, "metal");
    // The deck's south edge, open over the ramp.
    w.rail_line({-9.8f, MEZZ, -16.0f}, {-1.9f, MEZZ, -16.0f});
    w.rail_line({1.9f, MEZZ, -16.0f}, {9.8f, MEZZ, -16.0f});
    for (float x : {-9.0f, 9.0f}) w.box({x, 1.6f, -16.2f}, {0.4f, 3.2f, 0.4f}, "metal");
    w.box({-6.0f, 4.0f, -22.0f}, {2.4f, 1.0f, 1.0f}, "gun");
    w.box({6.0f, 4.0f, -22.0f}, {2.4f, 1.0f, 1.0f}, "gun");
    glow({-6.0f, 4.65f, -22.4f}, {2.0f, 0.5f, 0.04f}, Color(0.4f, 1.0f, 0.8f), 2.5f);
    glow({6.0f, 4.65f, -22.4f}, {2.0f, 0.5f, 0.04f}, Color(0.4f, 0.8f, 1.0f), 2.5f);
}

void LabMap::_rooms() {
    // West wing, north room: benches and a cabinet.
    w.box({-22.0f, 0.45f, -20.0f}, {8.0f, 0.9f, 1.2f}, "lab_white");
    w.box({-22.0f, 0.45f, -14.0f}, {8.0f, 0.9f, 1.2f}, "lab_white");
    w.box({-30.0f, 1.3f, -12.0f}, {1.6f, 2.6f, 3.0f}, "steel");
    glow({-22.0f, 0.95f, -20.0f}, {5.0f, 0.05f, 0.5f}, Color(0.5f, 1.0f, 0.9f), 2.0f);

    // West wing, middle room: cots, a locker and two planters by the hall doors.
    w.box({-24.0f, 0.4f, 1.5f}, {5.0f, 0.8f, 1.2f}, "cloth_blue");
    w.box({-24.0f, 0.4f, -2.5f}, {5.0f, 0.8f, 1.2f}, "cloth_blue");
    w.box({-31.0f, 1.0f, 5.0f}, {1.4f, 2.0f, 1.4f}, "cloth_red");
    glow({-30.28f, 1.2f, 5.0f}, {0.04f, 1.2f, 1.0f}, Color(1.0f, 0.9f, 0.6f), 2.0f);
    w.cylinder({-14.0f, 0.0f, -5.5f}, 0.5f, 0.8f, "leaf");
    w.cylinder({-14.0f, 0.0f, 5.5f}, 0.5f, 0.8f, "leaf");

    // West wing, south room: the store.
    for (float x : {-28.0f, -22.0f, -16.0f}) w.box({x, 1.2f, 17.0f}, {1.0f, 2.4f, 8.0f}, "metal");
    w.crate_stack({-30.0f, 0.0f, 11.0f}, 10.0f, false);
    w.crate_stack({-14.0f, 0.0f, 22.0f}, -20.0f, true);

    // East wing, north room: three rows of equipment with their status strips.
    for (float z : {-20.0f, -16.0f, -12.0f}) {
        w.box({24.0f, 1.3f, z}, {10.0f, 2.6f, 1.2f}, "gun");
        const Color strip = z == -20.0f ? Color(0.3f, 0.6f, 1.0f) : Color(0.2f, 1.0f, 0.5f);
        glow({24.0f, 1.8f, z + 0.62f}, {9.0f, 0.08f, 0.04f}, strip, 3.0f);
    }

    // East wing, middle room.
    w.box({22.0f, 0.55f, 0.0f}, {1.0f, 1.1f, 5.0f}, "steel");
    w.box({26.0f, 0.5f, -3.0f}, {2.0f, 1.0f, 1.0f}, "gun");
    w.jersey_barrier({14.0f, 0.0f, 4.0f}, 90.0f);
    w.jersey_barrier({14.0f, 0.0f, -4.0f}, 90.0f);

    // East wing, south room: four tanks with glowing rims, a bench and crates.
    for (int i = 0; i < 4; ++i) {
        const vec3 p(16.0f + 4.2f * float(i), 0.0f, 20.0f);
        w.cylinder(p, 0.9f, 2.2f, "lab_green");
        glow_ring(p + vec3(0.0f, 2.18f, 0.0f), 0.8f, 0.08f, GLOW, 3.0f);
    }
    w.box({24.0f, 0.5f, 12.0f}, {8.0f, 1.0f, 1.2f}, "lab_white");
    w.crate_stack({26.5f, 0.0f, 15.0f}, 0.0f, false);

    // The hall's cover.
    w.crate_stack({-7.0f, 0.0f, 14.0f}, 20.0f, false);
    w.crate_stack({6.0f, 0.0f, 20.0f}, -10.0f, true);
    w.jersey_barrier({0.0f, 0.0f, 8.6f}, 0.0f);
    w.jersey_barrier({-4.0f, 0.0f, -9.0f}, 20.0f);
}

void LabMap::_lights() {
    // A ceiling panel and its light in each wing room.
    static constexpr float ROOMS[][2] = {{-21.0f, -16.0f}, {-21.0f, 0.0f}, {-21.0f, 16.0f},
                                         {21.0f, -16.0f},  {21.0f, 0.0f},  {21.0f, 16.0f}};
    for (const auto& r : ROOMS) {
        glow({r[0], 4.45f, r[1]}, {6.0f, 0.06f, 0.8f}, Color(0.9f, 1.0f, 1.0f), 2.2f);
        w._light({r[0], 3.7f, r[1]}, Color(0.85f, 1.0f, 1.0f), 1.1f, 11.0f);
    }
    // Two in the hall.
    for (float z : {-14.0f, 14.0f}) {
        glow({0.0f, 8.95f, z}, {8.0f, 0.06f, 1.0f}, Color(0.9f, 1.0f, 1.0f), 2.2f);
        w._light({0.0f, 8.0f, z}, Color(0.8f, 1.0f, 1.0f), 1.6f, 16.0f);
    }
}

std::unique_ptr<MapBase> make_lab_map(World& world) {
    return std::make_unique<LabMap>(world);
}

} // namespace orvel
