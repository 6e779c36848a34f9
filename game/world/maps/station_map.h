// StationMap: the map "station", a disused underground metro stop.
//
// The tiled hall runs 84 m from west to east (x -50 to 34) and 28 m from north to south under a 7 m
// concrete roof on a row of pillars. Two tracks run along it, each with a raised platform on its
// outer side and two walk-through carriages between track and platform; a ticket concourse with a
// row of barriers fills the west end, and two tunnel mouths in the east wall open onto short
// dead-end tunnels blocked by rubble. No daylight: pale green-white ceiling lights, three of which
// flicker, and a long wet reverb. Nothing is built outside.
//
// The builder draws no random numbers. It has its own floor box instead of the shared slab, and
// builds through the world's kit, MapBase's glow and one piece of its own, the carriage. The sizes
// are the level the game server simulates.
//
// Units: metres, y up, -z north; yaws in degrees. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <string_view>

namespace orvel {

class StationMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float X0 = -50.0f;              // west wall line of the hall
    static constexpr float X1 = 34.0f;               // east wall line of the hall
    static constexpr float HZ = 14.0f;               // half width of the hall along z
    static constexpr float ROOF = 7.0f;              // height of the hall walls and the roof's underside
    static constexpr float PLAT = 1.0f;              // height of the platforms and the carriage floors
    static constexpr std::string_view TILE = "tile"; // palette of the hall walls
    static constexpr float TUNNEL_END = 44.0f;       // the tunnels' end wall line

    // The concourse ramps climb to the platforms' west ends at x -32 (their top edge): the ramp
    // then meets the platform's top instead of running on inside it under a 0.25 m lip.
    static constexpr float CONCOURSE_RAMP_TOP_X = -32.0f;

    void build() override;
    std::vector<glm::vec3> spawns() const override;
    std::array<std::vector<glm::vec3>, 2> team_spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

    // A walk-through carriage between its track's centre line (z 4 side) and its platform (z 8
    // side), x cx - 9.5 to cx + 9.5; side is -1 north, 1 south.
    void _carriage(float cx, float side);

    // ---- build steps, in the order build() runs them, after the floor ----
    void _shell();
    void _tracks();
    void _platforms();
    void _trains();
    void _concourse();
    void _tunnels();
    void _lights();
};

std::unique_ptr<MapBase> make_station_map(World& world);

} // namespace orvel
