// WoodlandMap ("woodland"): a forest clearing at dawn, 88 x 80 m, closed by invisible walls and a
// band of trees outside them. A log cabin with a porch in the north-west, a watchtower with a ramp
// in the north-east, a grassy knoll with two ramps in the west, a camp with tents and a flickering
// fire in the south-east, log piles, fallen trunks, boulders and two dirt paths; a seeded scatter of
// solid trees fills the rest, clear of the landmarks and of every free-for-all spawn.
//
// The trees come from a generator of their own (engine::Rng seeded with TREE_SEED), not from the
// global one, so the same trees stand on every load whatever was drawn before. The solid trunks are
// level geometry the game server simulates too, so a server author rebuilds them exactly: every
// draw is a float of lo + (hi - lo) x randf() (engine/core/random.h: PCG32, two outputs per real),
// in the order tree_spots() gives, distances are compared squared in double, and the file is
// compiled without contracted multiply-adds. The solid-geometry digest pins the trunks.
//
// Units: metres; y up, -z north, +x east. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvel {

class WoodlandMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 44.0f;         // half extent of the play area east-west
    static constexpr float HZ = 40.0f;         // half extent north-south
    static constexpr float TOWER = 4.0f;       // height of the watchtower deck
    static constexpr float KNOLL = 2.4f;       // height of the knoll
    static constexpr float WALL_HEIGHT = 8.0f; // the invisible walls round the play area

    // The scatter of solid trees.
    static constexpr uint64_t TREE_SEED = 77;
    static constexpr int MAX_TREES = 62;
    static constexpr int MAX_TRIES = 900;
    static constexpr float TREE_SPACING = 3.4f;   // least distance between two solid trees
    static constexpr float SPAWN_CLEARING = 5.0f; // radius kept clear round every free-for-all spawn
    static constexpr int RING_TREES = 56;         // non-solid trees round the play area

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    std::array<std::vector<glm::vec3>, 2> team_spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

    // One tree: where it stands on the ground and its scale.
    struct TreeSpot {
        glm::vec3 pos;
        float scale;
    };
    struct TreeScatter {
        std::vector<TreeSpot> solid; // in the order placed
        std::vector<TreeSpot> ring;  // RING_TREES of them, by angle
        int tries = 0;               // tries the solid phase made
    };
    // The scatter for the keep-clear circles (x, z, radius), drawn from a generator seeded with
    // TREE_SEED: per try x then z, and the scale when the try is accepted; then per ring tree u,
    // ex, ez and the scale. The same circles give the same trees on every machine.
    static TreeScatter tree_spots(const std::vector<glm::vec3>& keep_clear);

    // Filled at the start of build: the landmarks' circles, then one round every spawn.
    std::vector<glm::vec3> _keep_clear;

private:
    void _fill_keep_clear();
    void _cabin();
    void _tower();
    void _knoll();
    void _camp();
    void _logs_and_rocks();
    void _trees();
    void _tree(const glm::vec3& pos, float scale, bool solid);
};

std::unique_ptr<MapBase> make_woodland_map(World& world);

} // namespace orvel
