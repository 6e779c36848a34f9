// StandInMap: the stand-in level as a map of the world scene, for the walk tool, the world's tests
// and its benchmark while no map of the game is built yet.
//
// It builds the stand-in level's pieces (stand_in_layout.h) through the world's kit, and south of
// the spots a corner of the kit's own pieces -- a house with a door and windows, a container, a
// crate stack, barrels, jersey barriers, a guard rail, two lamp posts and a flickering lamp --
// with a far ground and a ridge outside. The player starts on the open spot facing north.
//
// Units: metres; y up, -z north. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <memory>

namespace walk {

class StandInMap : public orvel::MapBase {
public:
    using orvel::MapBase::MapBase;

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    engine::Transform3D player_spawn() const override;
    orvel::MapEnvironment environment() const override;

    static constexpr int64_t RIDGE_SEED = 5;
    static constexpr const char* NAME = "stand_in"; // what the world calls the map
};

std::unique_ptr<orvel::MapBase> make_stand_in_map(orvel::World& world);

} // namespace walk
