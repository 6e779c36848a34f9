// YardMap: "yard", the default map and the first of the map table -- a walled freight yard of
// 84 x 84 m: a warehouse in the north, a two-storey office in the west joined by a bridge to a
// central tower, rows of shipping containers in the east, trucks and a guard hut in the south,
// cover scattered between, and an industrial skyline with two mountain ridges outside.
//
// An id the map table lacks, and every id whose own builder is not built, loads this map.
//
// It builds through the world's kit and MapBase's shared builders and ends its build with the
// dressing (WorldDetails). Global draws under the world's build seed, in build order: six yaws of
// the warehouse's shelf crates, fifteen barrel colours (the kit's barrel clusters), then the
// dressing's 28 (world_details.h) -- 49 whatever the settings. The skyline and the ridges take
// generators of their own.
//
// Its look is the world scene's own sky, sun and fog (an empty MapEnvironment), with the default
// reverb. Units: metres, y up, -z north; yaws in degrees. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <memory>

namespace orvel {

class YardMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HALF = 42.0f; // half the edge of the play area: the outer wall's inner face
    static constexpr uint64_t SKYLINE_SEED = 11;  // the skyline's own generator
    static constexpr int SKYLINE_ITEMS = 26;      // silos, chimneys and blocks
    static constexpr int64_t FAR_RIDGE_SEED = 3;  // the outer ring of mountains
    static constexpr int64_t NEAR_RIDGE_SEED = 9; // the inner, lower ring

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    std::array<std::vector<glm::vec3>, 2> team_spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override { return {}; }

private:
    void _build_ground();
    void _build_warehouse();
    void _build_office();
    void _build_tower();
    void _build_containers();
    void _build_south();
    void _build_clutter();
    void _build_skyline();
};

std::unique_ptr<MapBase> make_yard_map(World& world);

} // namespace orvel
