// OutpostMap: the map "outpost", a polar research outpost on a snow field in a bright whiteout.
//
// A 5 m wall of ice closes a field 76 x 60 m (inner faces at x +-36.5 and z +-28.5). A long
// prefab hall with an inner partition stands in the middle; three windowless cloth huts stand at
// the west edge and in the north-east; a raised concrete helipad (deck at PAD) with a metal ramp
// lies to the east; two red fuel tanks stand in the north and an 18 m radio mast with a red beacon
// in the south-west. Barriers, crates, barrels, snow drifts and three lamp posts give cover.
// Outside: a snow plain and two rings of mountains.
//
// Every solid piece is part of the level the game server simulates, so the numbers in the .cpp
// are contract, not tuning. Two things players meet are kept on purpose, because the server has
// them too: the hall's doors sit off the middle of their walls (door offset 4 m), so each door's
// east 0.4 m holds the sill and lintel of the window next to it, and the door is 1.8 m clear at
// the floor; and the mast's legs and platforms are scenery, only its base and core collide.
//
// Draws: only the nine barrels (one cluster on the helipad, then two in the clutter), from the
// global generator the world seeds with 7; the map keeps no state after the build.
//
// Units: metres; y up, -z north, +x east; yaws in degrees. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <memory>

namespace orvel {

class OutpostMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 38.0f; // the ice wall's centre lines at x = -HX and HX
    static constexpr float HZ = 30.0f; // ... and at z = -HZ and HZ
    static constexpr float PAD = 2.0f; // the helipad deck's top
    static constexpr float WALL_HEIGHT = 5.0f;
    static constexpr float WALL_THICK = 3.0f;
    static constexpr float HALL_HEIGHT = 4.2f;
    static constexpr float HALL_DOOR_AT = 4.0f; // the hall doors' offset east of their walls' middles
    static constexpr float HUT_HEIGHT = 3.2f;
    static constexpr float DRIFT_YAW = 15.0f;
    static constexpr int64_t NEAR_RIDGE_SEED = 31, FAR_RIDGE_SEED = 32;

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    std::array<std::vector<glm::vec3>, 2> team_spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

private:
    void _hall();
    void _huts();
    void _pad();
    void _tanks_and_mast();
    void _clutter();
    // A snow drift at foot point `p` with half extents (a, b): a base 1 m high and a cap over it,
    // both turned DRIFT_YAW about their own centres.
    void _drift(const glm::vec3& p, float a, float b);
};

std::unique_ptr<MapBase> make_outpost_map(World& world);

} // namespace orvel
