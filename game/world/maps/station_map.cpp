// StationMap: the station, step by step.
//
// Sections: the shell; tracks, platforms and trains; concourse and tunnels; lights; spawns and
// look.
#include "game/world/maps/station_map.h"

#include "engine/render/light_3d.h"

#include <cmath>

namespace orvel {

using engine::Color;
using glm::vec3;

void StationMap::build() {
    // Under the hall and the tunnels alike: x -51 to 45, z -15 to 15, top at y 0.
    w.box({-3.0f, -0.5f, 0.0f}, {96.0f, 1.0f, 30.0f}, "floor");
    _shell();
    _tracks();
    _platforms();
    _trains();
    _concourse();
    _tunnels();
    _lights();
}

// ---- the shell ------------------------------------------------------------------------------------

void StationMap::_shell() {
    w.wall({X0, 0.0f, -HZ}, {X1, 0.0f, -HZ}, ROOF, 0.6f, TILE);
    w.wall({X0, 0.0f, HZ}, {X1, 0.0f, HZ}, ROOF, 0.6f, TILE);
    w.wall({X0, 0.0f, -HZ}, {X0, 0.0f, HZ}, ROOF, 0.6f, TILE);
    // The two tunnel mouths, 4 m wide and 5.2 m high, at z -4 and 4.
    const WallGap mouths[] = {{10.0f, 4.0f, 0.0f, 5.2f}, {18.0f, 4.0f, 0.0f, 5.2f}};
    w.wall({X1, 0.0f, -HZ}, {X1, 0.0f, HZ}, ROOF, 0.6f, TILE, mouths);
    w.box({-8.0f, 7.2f, 0.0f}, {84.8f, 0.4f, 28.8f}, "concrete");

    // The dado and its stripe on the inner faces of both long walls.
    for (float z : {-13.68f, 13.68f}) {
        w.box({-8.0f, 1.1f, z}, {83.0f, 2.2f, 0.06f}, "tile_dark", {}, false);
        w.box({-8.0f, 2.3f, z}, {83.0f, 0.12f, 0.08f}, "paint_yellow", {}, false);
    }
    for (int i = 0; i < 9; ++i) {
        const float x = -32.0f + 8.0f * float(i);
        w.box({x, 3.5f, 0.0f}, {0.9f, 7.0f, 0.9f}, "concrete");
        w.box({x, 0.6f, 0.0f}, {0.96f, 1.2f, 0.96f}, "hazard", {}, false);
    }
}

// ---- tracks, platforms and trains -----------------------------------------------------------------

void StationMap::_tracks() {
    for (float z : {-4.0f, 4.0f}) {
        // x -37 to 41: into the tunnels as far as the rubble.
        w.box({2.0f, 0.08f, z - 0.72f}, {78.0f, 0.16f, 0.12f}, "steel", {}, false);
        w.box({2.0f, 0.08f, z + 0.72f}, {78.0f, 0.16f, 0.12f}, "steel", {}, false);
        for (int i = 0; i < 25; ++i)
            w.box({-34.0f + 3.0f * float(i), 0.03f, z}, {0.3f, 0.06f, 2.2f}, "wood", {}, false);
        w.box({-33.2f, 0.5f, z}, {1.0f, 1.0f, 2.0f}, "container_red");
    }
}

void StationMap::_platforms() {
    for (float side : {-1.0f, 1.0f}) {
        // x -32 to 32, from z 8 to 13.7 on the south side (mirrored in the north).
        w.box({0.0f, 0.5f, 10.85f * side}, {64.0f, 1.0f, 5.7f}, "concrete");
        w.box({0.0f, 1.01f, 8.35f * side}, {64.0f, 0.02f, 0.5f}, "paint_yellow", {}, false);
        for (float x : {-16.0f, -2.0f, 12.0f, 26.0f})
            w.box({x, 1.3f, 12.4f * side}, {2.6f, 0.6f, 0.7f}, "wood");
        w.box({-24.0f, 2.3f, 10.85f * side}, {3.0f, 2.6f, 2.6f}, side < 0.0f ? "cloth_red" : "cloth_blue");
    }
    // From the concourse onto the platforms' west ends.
    w.ramp({-35.0f, 0.0f, -10.85f}, {CONCOURSE_RAMP_TOP_X, PLAT, -10.85f}, 3.0f, "metal");
    w.ramp({-35.0f, 0.0f, 10.85f}, {CONCOURSE_RAMP_TOP_X, PLAT, 10.85f}, 3.0f, "metal");
    // Along the platforms' edges (z -8 to -6 and 6 to 8), reaching platform height beside them.
    w.ramp({28.0f, 0.0f, -7.0f}, {20.0f, PLAT, -7.0f}, 2.0f, "metal");
    w.ramp({-28.0f, 0.0f, 7.0f}, {-20.0f, PLAT, 7.0f}, 2.0f, "metal");
}

void StationMap::_trains() {
    _carriage(2.0f, 1.0f);
    _carriage(23.0f, 1.0f);
    _carriage(-17.0f, -1.0f);
    _carriage(4.0f, -1.0f);
}

void StationMap::_carriage(float cx, float side) {
    const float zi = 4.0f * side, zo = 8.0f * side, zm = 6.0f * side;
    const float wall_h = 3.4f, wall_t = 0.2f;
    w.box({cx, 0.5f, zm}, {19.0f, 1.0f, 4.0f}, "steel");
    // Openings count from the west end, and from the track side on the end walls.
    const WallGap windows[] = {{3.0f, 1.6f, 1.0f, 2.4f}, {9.5f, 1.6f, 1.0f, 2.4f}, {16.0f, 1.6f, 1.0f, 2.4f}};
    w.wall({cx - 9.5f, PLAT, zi}, {cx + 9.5f, PLAT, zi}, wall_h, wall_t,
           side < 0.0f ? "cloth_red" : "container_teal", windows);
    const WallGap doors[] = {{3.5f, 1.9f, 0.0f, 2.5f}, {9.5f, 1.9f, 0.0f, 2.5f}, {15.5f, 1.9f, 0.0f, 2.5f}};
    w.wall({cx - 9.5f, PLAT, zo}, {cx + 9.5f, PLAT, zo}, wall_h, wall_t, "siding", doors);
    const WallGap end_door[] = {{2.0f, 1.2f, 0.0f, 2.3f}};
    for (float x : {cx - 9.5f, cx + 9.5f})
        w.wall({x, PLAT, zi}, {x, PLAT, zo}, wall_h, wall_t, "metal", end_door);
    w.box({cx, 4.5f, zm}, {19.4f, 0.3f, 4.4f}, "roof");
    for (int i = 0; i < 4; ++i)
        w.box({cx - 7.2f + 4.8f * float(i), 1.3f, zi + 0.6f * side}, {2.6f, 0.6f, 0.6f}, "cloth_blue");
    glow({cx, 4.33f, zm}, {15.2f, 0.06f, 0.5f}, Color(0.85f, 1.0f, 0.95f), 2.5f);
}

// ---- concourse and tunnels ----------------------------------------------------------------------

void StationMap::_concourse() {
    // Nine ticket barriers with 1.7 m passages between them.
    for (int i = 0; i < 9; ++i) w.box({-38.0f, 0.55f, -12.0f + 3.0f * float(i)}, {0.5f, 1.1f, 1.3f}, "steel");
    w.box({-46.0f, 1.3f, -10.0f}, {3.4f, 2.6f, 3.0f}, "cloth_red");
    w.box({-46.0f, 2.7f, -10.0f}, {3.8f, 0.2f, 3.4f}, "roof");
    w.box({-46.0f, 0.5f, 11.0f}, {4.0f, 1.0f, 1.0f}, "wood");
    w.box({-41.0f, 0.5f, 6.0f}, {1.0f, 1.0f, 4.0f}, "wood");
    w.box({-42.0f, 3.5f, -6.0f}, {1.0f, 7.0f, 1.0f}, "concrete");
    w.box({-42.0f, 3.5f, 6.0f}, {1.0f, 7.0f, 1.0f}, "concrete");
    w.jersey_barrier({-47.0f, 0.0f, 3.0f}, 90.0f);
    w.crate_stack({-48.0f, 0.0f, -3.0f}, 10.0f, false);
    glow({-49.65f, 4.2f, 0.0f}, {0.05f, 1.0f, 5.0f}, Color(0.3f, 1.0f, 0.6f), 2.5f);
}

void StationMap::_tunnels() {
    // Beyond the east wall, x 34 to 44: the two outer walls, the dividing wall and the end wall.
    const float h = 5.2f, t = 0.6f;
    w.wall({X1, 0.0f, -8.0f}, {TUNNEL_END, 0.0f, -8.0f}, h, t, "concrete");
    w.wall({X1, 0.0f, 8.0f}, {TUNNEL_END, 0.0f, 8.0f}, h, t, "concrete");
    w.wall({X1, 0.0f, 0.0f}, {TUNNEL_END, 0.0f, 0.0f}, h, t, "concrete");
    w.wall({TUNNEL_END, 0.0f, -8.0f}, {TUNNEL_END, 0.0f, 8.0f}, h, t, "concrete");
    w.box({39.0f, 5.4f, 0.0f}, {11.0f, 0.4f, 17.0f}, "roof");
    for (float z : {-4.0f, 4.0f}) {
        w.box({41.4f, 0.7f, z + 0.5f}, {2.6f, 1.4f, 2.4f}, "rock", {0.0f, 20.0f, 0.0f});
        w.box({42.6f, 2.05f, z - 0.8f}, {1.8f, 1.2f, 1.8f}, "rock", {0.0f, -15.0f, 8.0f});
    }
}

// ---- lights -------------------------------------------------------------------------------------

void StationMap::_lights() {
    const Color pale(0.85f, 1.0f, 0.95f);
    for (int i = 0; i < 9; ++i)
        for (float z : {-8.0f, 0.0f, 8.0f})
            glow({-44.0f + 9.0f * float(i), 6.96f, z}, {3.0f, 0.08f, 0.4f}, pale, 2.0f);

    static constexpr float HALL[][2] = {{-44.0f, 0.0f}, {-30.0f, -9.0f}, {-30.0f, 9.0f}, {-14.0f, 0.0f},
                                        {2.0f, 0.0f},   {18.0f, 0.0f},   {28.0f, -9.0f}, {28.0f, 9.0f}};
    for (const auto& [x, z] : HALL) {
        engine::OmniLight3D* light = w._light({x, ROOF - 1.2f, z}, Color(0.75f, 0.95f, 0.9f), 1.5f, 15.0f);
        // The lights round x 2 and at x -30 flicker.
        if (std::abs(x - 2.0f) < 1.0f || x == -30.0f) w.flicker_lights.push_back(light);
    }
    // On the dividing wall's line, so it lights both tunnels.
    w._light({39.0f, 3.5f, 0.0f}, Color(1.0f, 0.45f, 0.2f), 1.2f, 9.0f);
}

// ---- spawns and look ------------------------------------------------------------------------------

std::vector<vec3> StationMap::spawns() const {
    return {{-45.0f, 0.1f, -5.0f},       {-46.0f, 0.1f, 10.0f},       {-10.0f, PLAT + 0.1f, -11.0f},
            {24.0f, PLAT + 0.1f, 11.0f}, {24.0f, 0.1f, -2.0f},        {37.0f, 0.1f, -4.0f},
            {37.0f, 0.1f, 4.0f},         {24.0f, PLAT + 0.1f, -11.0f}};
}

std::array<std::vector<vec3>, 2> StationMap::team_spawns() const {
    // Team 0 on the concourse (west), team 1 at the east end.
    return {std::vector<vec3>{{-44.0f, 0.1f, 0.0f},
                              {-45.0f, 0.1f, -5.0f},
                              {-45.0f, 0.1f, 6.0f},
                              {-36.0f, 0.1f, -12.0f},
                              {-36.0f, 0.1f, 12.0f},
                              {-42.0f, 0.1f, -12.0f}},
            std::vector<vec3>{{37.0f, 0.1f, -4.0f},
                              {37.0f, 0.1f, 4.0f},
                              {30.0f, PLAT + 0.1f, -11.0f},
                              {30.0f, PLAT + 0.1f, 11.0f},
                              {24.0f, 0.1f, -2.0f},
                              {28.0f, 0.1f, 2.0f}}};
}

engine::Transform3D StationMap::player_spawn() const {
    // Turned -90 degrees: facing east, down the hall.
    return {engine::basis_from_euler_degrees({0.0f, -90.0f, 0.0f}), vec3(-44.0f, 0.1f, 0.0f)};
}

MapEnvironment StationMap::environment() const {
    MapEnvironment e;
    e.top_color = Color(0.02f, 0.03f, 0.04f);
    e.mid_color = Color(0.04f, 0.05f, 0.06f);
    e.horizon_color = Color(0.06f, 0.07f, 0.08f);
    e.ground_color = Color(0.03f, 0.03f, 0.03f);
    e.stars = 0.0f;
    e.light_energy = 0.0f; // no sunlight underground
    e.ambient_color = Color(0.5f, 0.64f, 0.62f);
    e.ambient_energy = 0.9f;
    e.ambient_sky = 0.0f;
    e.fog_color = Color(0.1f, 0.14f, 0.14f);
    e.fog_density = 0.012f;
    e.exposure = 1.35f;
    e.room = std::array<float, 2>{0.95f, 0.35f};
    return e;
}

std::unique_ptr<MapBase> make_station_map(World& world) {
    return std::make_unique<StationMap>(world);
}

} // namespace orvel
