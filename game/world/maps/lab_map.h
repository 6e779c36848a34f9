// LabMap ("lab"): a sealed research facility, 64 x 48 m, under a dark sky with the sun off.
//
// A hall 20 m wide and 9 m high runs north to south through the middle, with a glowing reactor at
// its centre and a mezzanine with two consoles at its north end, reached by one ramp. On either side
// a wing 4.5 m high holds three rooms in a row (north, middle, south): each opens onto the hall by
// a 3 m door and onto its neighbour by a 2.4 m door. Nothing is drawn at random and nothing stands
// outside, so the level is the same on every load.
//
// Units: metres; y up, -z north, +x east. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "game/world/maps/map_base.h"

#include <memory>
#include <vector>

namespace orvel {

class LabMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 32.0f;  // half extent east-west
    static constexpr float HZ = 24.0f;  // half extent north-south
    static constexpr float WING = 4.5f; // height of the wings and the outer walls beside them
    static constexpr float HALL = 9.0f; // height of the hall
    static constexpr float MEZZ = 3.5f; // height of the mezzanine deck's top
    static constexpr engine::Color GLOW{0.3f, 1.0f, 0.7f}; // the reactor's light and glow

    void build() override;
    void build_outside() override {} // beyond the walls there is only the sky
    std::vector<glm::vec3> spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

private:
    void _outer_walls();
    void _structure();
    void _reactor();
    void _mezzanine();
    void _rooms();
    void _lights();
};

std::unique_ptr<MapBase> make_lab_map(World& world);

} // namespace orvel
