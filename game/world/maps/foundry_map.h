// FoundryMap: the map "foundry", a closed steelworks hall 72 x 60 m under a 14 m roof.
//
// Two furnaces on the north wall pour molten metal along glowing channels into glowing pools;
// catwalks at 5 m run along the west and east walls, reached by a ramp each; roller tables,
// machines, billet stacks and gas bottles stand on the floor, with a small control booth. Overhead
// hang a crane with its ladle and ten lamps. Four open skylight slots cross the roof, and the high
// sun shines down through them into the haze: the foundry is the one map that asks for volumetric
// fog. Outside: the chimneys above the roof and sand under everything.
//
// Every solid piece is part of the level the game server simulates, so the numbers in the .cpp
// are contract, not tuning. The foundry draws nothing from any generator: the only thing that
// changes after the build is the flicker of the two pool lights. The map keeps no state.
//
// Units: metres; y up, -z north, +x east; yaws in degrees. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "game/world/maps/map_base.h"

#include <memory>
#include <utility>
#include <vector>

namespace orvel {

class FoundryMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 36.0f;   // the hall's walls stand on x = -HX and HX
    static constexpr float HZ = 30.0f;   // ... and on z = -HZ and HZ
    static constexpr float ROOF = 14.0f; // wall height and underside of the roof
    static constexpr float WALK = 5.0f;  // the catwalks' walking height
    static constexpr engine::Color MOLTEN{1.0f, 0.45f, 0.12f};
    static constexpr float WALL_THICK = 0.6f;
    // The skylight slots cross the roof east to west at these z, SLOT_WIDTH wide.
    static constexpr float SLOTS[] = {-18.0f, -6.0f, 6.0f, 18.0f};
    static constexpr float SLOT_WIDTH = 2.4f;
    static constexpr float FURNACES[] = {-17.0f, 13.0f}; // the furnaces' x, west and east

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

    // The roof slabs between the slots, north to south, as [z from, z to]: the roof reaches 0.5 m
    // past the north wall's centre line and 0.3 m past the south wall's.
    static std::vector<std::pair<float, float>> roof_spans();

private:
    void _shell();
    void _furnaces();
    void _catwalks();
    void _floor_machinery();
    void _booth();
    void _crane();
    void _lamps();
    // A glowing box of molten metal, a child of the world without collision.
    void _molten(const glm::vec3& pos, const glm::vec3& size, float energy);
};

std::unique_ptr<MapBase> make_foundry_map(World& world);

} // namespace orvel
