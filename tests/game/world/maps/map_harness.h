// The map harness: one set of checks that every map of the game passes, run over each map id that
// has its own builder, through the world scene as a match loads it (headless: no window, no GPU).
//
// What it checks, per map (map_harness_test.cpp, one test per check and map id):
//   - Determinism: two loads give the same level, node for node (every piece, light, glow and
//     stain, their transforms, meshes and palettes), and the same solid geometry.
//   - Settings: the solid geometry, and the number of draws the build takes from the global
//     generator, are the same at every `details` value on both renderers. The game server
//     rebuilds the solids, and it has no settings.
//   - The solid-geometry digest (World::solid_digest) equals the map's pin.
//   - Every free-for-all spawn, every team spawn and the player's start: inside the map's play
//     area; 0.1 m above a floor (a ray down from 0.5 m above meets a walkable top 0.1 m below,
//     to 1 mm); clear for a standing player (MovementRules' capsule overlaps no solid).
//   - Every ramp's top meets a floor: just past it, the floor is within a step (STEP_HEIGHT_MAX)
//     of the top.
//   - Overlap audit: every pair of solids that interpenetrate by more than OVERLAP_DEPTH is on
//     the map's reviewed allow-list, and every allow-list entry still matches an overlap.
//   - Counts of omni lights, spot lights, flickering lights and glows (MapBase::glow and
//     glow_ring) in the built level, and, when the map gives it, the number of 32-bit words the
//     build takes from the global generator.
// Beyond these, EveryBuiltMapHasItsRows fails for a map id whose builder exists without rows here,
// and IdsWithoutABuilderLoadTheYard checks that every other id, and an id from nowhere, build
// the yard.
//
// How a map adds itself -- files of its own, nothing shared to edit:
//   1. tests/game/world/maps/<id>_map_expect.cpp registers the map's rows:
//
//          #include "tests/game/world/maps/map_harness.h"
//          MAP_EXPECTATION(docks) {
//              map_harness::MapExpectation e;
//              e.id = "docks";
//              e.digest = 0x0123456789abcdefull;      // from the failing SolidGeometryOfEveryMapIsPinned
//              e.area = {{-60.0f, -40.0f}, {60.0f, 40.0f}}; // x and z of the play area
//              e.omni = 10;
//              e.spot = 2;
//              e.flicker = 1;
//              e.glows = 140;
//              e.global_words = 18;                   // optional: two per uniform real
//              e.overlaps = {                         // reviewed: each says why it may be
//                  {{0.0f, 1.0f, 2.0f}, {0.0f, 3.0f, 2.0f}, "the crane's foot stands in its rail"},
//              };
//              return e;
//          }
//
//      The CMake list of this folder picks up every .cpp in it, so nothing else is edited. A
//      failing check prints what it found in the form the rows take (the digest, the counts, the
//      unexpected overlaps as ready-made allow-list lines): review them before pasting.
//   2. The map's own tests (its Part's edge cases) go in tests/game/world/maps/<id>_map_test.cpp,
//      using load_map() below to build it.
//
// This header's interface stays: new checks and fields are added, nothing is renamed.
#pragma once

#include "engine/core/math.h"
#include "game/world/world.h"

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvel {
class Game;
}
namespace world_test {
struct WorldFixture;
}

namespace map_harness {

// Two solids that may interpenetrate: the centres of their collision shapes (world space, matched
// to MATCH_DISTANCE, in either order) and why they may.
struct AllowedOverlap {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    std::string why;
};

// The play area every spawn must lie in, as x and z bounds (metres).
struct PlayArea {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};

// One map's rows.
struct MapExpectation {
    std::string id;                       // the map id of the map table
    uint64_t digest = 0;                  // World::solid_digest of its build
    PlayArea area;                        // where its spawns may stand
    int omni = 0;                         // omni lights in the built level (lamp posts' and maps' own)
    int spot = 0;                         // spot lights
    int flicker = 0;                      // lights in World::flicker_lights
    int glows = 0;                        // meshes of MapBase::glow and glow_ring
    std::optional<int> global_words;      // 32-bit words drawn from the global generator by the build
    std::vector<AllowedOverlap> overlaps; // the reviewed solid overlaps
};

using ExpectationMaker = MapExpectation (*)();
// Registers a map's rows (MAP_EXPECTATION does it at start-up); always true.
bool register_expectation(ExpectationMaker make);
// Every registered map's rows, sorted by id.
const std::vector<MapExpectation>& expectations();
const MapExpectation* expectation(const std::string& id);

#define MAP_EXPECTATION(name)                                                                                \
    static map_harness::MapExpectation name##_map_expectation();                                             \
    [[maybe_unused]] static const bool name##_map_expectation_registered =                                   \
        map_harness::register_expectation(&name##_map_expectation);                                          \
    static map_harness::MapExpectation name##_map_expectation()

constexpr float OVERLAP_DEPTH = 0.01f;  // metres: deeper interpenetration must be allowed
constexpr float MATCH_DISTANCE = 0.02f; // metres: an allow-list centre matches a solid this close
constexpr float SPAWN_LIFT = 0.1f;      // metres: a spawn stands this far above its floor
constexpr float SPAWN_TOLERANCE = 0.001f;

// One solid of the level: a collision shape of a static body, where it stands.
struct Solid {
    enum class Kind { Box, Cylinder, Other };
    Kind kind = Kind::Other;
    glm::vec3 size{0.0f}; // box: the edges; cylinder: (2 r, height, 2 r)
    engine::Transform3D at;
    bool shown = true;   // its body and mesh are visible (a hidden box collides all the same)
    std::string palette; // of its mesh, "" without one (an invisible wall)
    const engine::Node* body = nullptr;
    std::string describe() const; // "box 2.5 x 2.6 x 6.1 "crate" at (x, y, z)"
};

// The built level, taken right after build and build_outside, before deconfliction and batching
// change its meshes.
struct LevelSnapshot {
    std::string record; // one line per node of the level, in tree order: everything determinism compares
    std::vector<Solid> solids;
    std::vector<orvel::World::RampLine> ramps;
    int omni = 0, spot = 0, flicker = 0, glows = 0;
    int global_words = -1; // -1: more than the harness counts
    uint64_t digest = 0;
};

// A map built through the world scene in a fresh headless tree, with its snapshot; the world stays
// loaded (and its physics queryable) while this lives.
struct LoadedMap {
    LoadedMap();
    ~LoadedMap();
    LoadedMap(const LoadedMap&) = delete;
    LoadedMap& operator=(const LoadedMap&) = delete;
    std::unique_ptr<world_test::WorldFixture> fixture;
    orvel::World* world = nullptr;
    LevelSnapshot snapshot;
};
struct LoadOptions {
    int details = 1;
    bool mobile_renderer = false;
    std::function<void(orvel::Game&)> prepare{};   // changes the settings before the load
    std::function<void(orvel::World&)> at_build{}; // sees the level right after build_outside
};
// Loads `id` as a match would (map_id set, the real builders), or returns null.
std::unique_ptr<LoadedMap> load_map(const std::string& id, const LoadOptions& options = {});

// ---- the checks, each giving one line per fault ("" when there is none) -----------------------
// A spawn point: inside `area`, on a floor, clear for a standing player.
std::vector<std::string> spawn_faults(orvel::World& world, const glm::vec3& spawn, const PlayArea& area);
// A ramp's top: a floor within a step of it just past the top.
std::vector<std::string> ramp_faults(orvel::World& world, const orvel::World::RampLine& ramp);
// Depth of interpenetration of two solids (0 when they are apart or only touch), by separating
// axes; cylinders are taken as 24-sided prisms.
float overlap_depth(const Solid& a, const Solid& b);
// Pairs of solids deeper than OVERLAP_DEPTH into each other, as indices into `solids`.
std::vector<std::pair<size_t, size_t>> overlapping_pairs(const std::vector<Solid>& solids);
// The allow-list line for an overlap, as a map's rows take it.
std::string allow_line(const Solid& a, const Solid& b, float depth);

} // namespace map_harness
