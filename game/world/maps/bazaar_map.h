// BazaarMap: the map "bazaar", a walled desert market 80 x 68 m under a clear midday sky.
//
// Two rows of flat-roofed adobe and sandstone houses line the north and south walls, with doors
// toward the open market between them; the roofs of houses 3 and 9 are perches with parapets,
// reached by metal ramps from the market. A sandstone tower with a green dome stands near the west
// wall; the market holds a well, ten cloth-roofed stalls, stone blocks, barrels, crates and a
// lorry. Outside the walls: sand to the horizon, eighteen palms and two rings of hills.
//
// Every solid piece is part of the level the game server simulates, so the numbers in the .cpp
// are contract, not tuning. Draws: the nine barrels take the global generator (seeded 7 by the
// world); the palms take a generator of their own seeded PALM_SEED, five draws each in the order
// angle, distance, height, first and second frond yaw. The map keeps no state after the build.
//
// Units: metres; y up, -z north, +x east; yaws in degrees. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <memory>

namespace orvel {

class BazaarMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 40.0f; // play area x from -HX to HX
    static constexpr float HZ = 34.0f; // play area z from -HZ to HZ
    static constexpr float WALL_HEIGHT = 6.5f;
    static constexpr float WALL_THICK = 1.0f;
    static constexpr float PERCH_TOP = 5.4f; // the tops of the roofs of houses 3 and 9
    static constexpr uint64_t PALM_SEED = 41;
    static constexpr int PALMS = 18;
    static constexpr float PALM_NEAR = 55.0f, PALM_FAR = 110.0f; // palm distances from the centre
    static constexpr int64_t NEAR_RIDGE_SEED = 51, FAR_RIDGE_SEED = 52;

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

private:
    void _houses();
    void _perch(const glm::vec3& centre, float sx, float sz);
    void _tower();
    void _plaza();
    void _stalls();
    void _clutter();
    void _palms();
};

std::unique_ptr<MapBase> make_bazaar_map(World& world);

} // namespace orvel
