// QuarryMap: the map "quarry", a sandstone pit at noon under a deep blue sky.
//
// An 11 m rock face closes a pit 77 x 61 m (inner faces at x +-38.5 and z +-30.5). A rock bench
// BENCH high fills the north-east quarter (x 14 to 38.5, z -30.5 to -4), reached by two metal
// ramps that arrive exactly on its west and south edges; a crusher plant on four legs stands near
// the middle, with a conveyor, an output pile and a railed landing at 3.45 m reached by a ramp
// from the south; a small cabin stands at the west edge; five stepped stockpiles, three trucks
// and an excavator lie on the floor; barriers, crates, barrels and five lamp posts give cover.
// Outside: a sandstone plain and two rings of hills.
//
// Every solid piece is part of the level the game server simulates, so the numbers in the .cpp
// are contract, not tuning. The conveyor, the hopper, the excavator's cab, boom and bucket are
// scenery without collision; the turned pieces (the conveyor, the boom, the stockpile tiers) take
// their texture in their own space, so it turns with them.
//
// Draws: only the twelve barrels (the cabin's cluster, then the three of the clutter), from the
// global generator the world seeds with 7; the map keeps no state after the build.
//
// Units: metres; y up, -z north, +x east; yaws in degrees. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <memory>
#include <string_view>

namespace orvel {

class QuarryMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 40.0f;   // the rock face's centre lines at x = -HX and HX
    static constexpr float HZ = 32.0f;   // ... and at z = -HZ and HZ
    static constexpr float BENCH = 3.0f; // the rock bench's top
    static constexpr float WALL_HEIGHT = 11.0f;
    static constexpr float WALL_THICK = 3.0f;
    static constexpr float LANDING_TOP = 3.45f; // the crusher plant's landing
    static constexpr int64_t NEAR_RIDGE_SEED = 21, FAR_RIDGE_SEED = 22;

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    std::array<std::vector<glm::vec3>, 2> team_spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

private:
    void _bench();
    void _plant();
    void _cabin();
    void _stockpiles();
    void _vehicles();
    void _clutter();
    // A stepped pile at foot point `p` of size `r`: three solid tiers 1.4 m high, tier i scaled by
    // k = 1 - 0.28 i (2 r k along its own x, 1.5 r k along z) and turned 18 + 9 i degrees.
    void _stockpile(const glm::vec3& p, float r);
};

std::unique_ptr<MapBase> make_quarry_map(World& world);

} // namespace orvel
