// DocksMap: the map "docks", a harbour at night.
//
// A concrete quay (x -38..38, z -40..42) with a short pier to the east (x 38..56, z -6..6), both
// topped at y 0; a freighter moored along the quay's north edge (hull x -34..30, z -54..-40, deck
// at DECK) with two gangways; two gantry cranes over it with spot lights; an open shed; a yard of
// 23 containers; sodium lamps; open water on every side (shaders/water.glsl, at WATER_Y) and a lit
// skyline on the northern horizon.
//
// Every solid piece is part of the level the game server simulates, so the numbers in the .cpp
// are contract, not tuning. The quay's and the deck's seaward edges hold invisible walls; the
// deck's quay side is open. Draws: the nine barrels take the global generator (seeded 7 by the
// world), the skyline a generator of its own seeded SKYLINE_SEED.
//
// The lamps: once the lamp posts and the shed's lights stand, every omni light the map has made so
// far turns sodium (sodium_override); the crane spots are no omni lights and keep their values,
// and the one flickering light comes after, so it keeps its own. It stands inside a container and
// lights around it only because lights here cast no shadows.
//
// Units: metres; y up, -z north, +x east; yaws in degrees. Main thread only.
#pragma once

#include "game/world/maps/map_base.h"

#include <memory>
#include <string_view>

namespace engine {
class Material;
}

namespace orvel {

class DocksMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float DECK = 4.0f;     // the freighter's deck above the quay
    static constexpr float QUAY_N = -40.0f; // the quay's north edge, along which the hull lies
    static constexpr engine::Color SODIUM{1.0f, 0.62f, 0.3f};
    static constexpr float SODIUM_ENERGY = 2.0f;
    static constexpr float SODIUM_RANGE = 15.0f; // metres
    static constexpr float WATER_Y = -1.4f;
    static constexpr float WATER_SIZE = 900.0f; // metres, square, centred on the origin
    static constexpr std::string_view WATER_SHADER = "shaders/water.glsl";
    static constexpr uint64_t SKYLINE_SEED = 5;
    static constexpr int SKYLINE_BLOCKS = 40;
    static constexpr int64_t RIDGE_SEED = 4;
    static constexpr float BOLLARD_SPACING = 9.0f; // an edge of length L holds floor(L / 9) - 1

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

    // Turns every omni light of the world sodium (SODIUM, SODIUM_ENERGY, SODIUM_RANGE), wherever
    // it hangs in the level -- a light need not be a direct child of the world -- but none under
    // the player, the soldiers or the HUD. Returns how many it changed.
    static int sodium_override(World& w);
    // The bollards of an edge of `length`: how many stand on its interior points.
    static int bollard_count(float length);
    // The material of the water plane: the water shader, or a plain dark sea when it cannot be
    // read (with a warning, once).
    static std::shared_ptr<engine::Material> water_material();

private:
    void _ground();
    void _edge_kerbs();
    void _ship();
    void _cranes();
    void _shed();
    void _containers();
    void _south();
    void _lights();
    void _water();
    void _boats();
    void _skyline();
};

std::unique_ptr<MapBase> make_docks_map(World& world);

} // namespace orvel
