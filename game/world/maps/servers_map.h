// ServersMap: the map "servers", the machine hall of a data centre.
//
// A 72 x 56 m hall under an 11 m ceiling with no daylight: the sun is off, and omni lights, LED
// strips in five colours and a strong cyan ambient light the floor. Rack rows fill the west and east
// thirds, a glowing column stands on a plinth in the central atrium, a U of catwalks at 4.2 m runs
// along the west, north and east walls (three decks: the side decks meet the north deck behind a
// rail with only a 0.45 m slot at each north corner), a roofless glass control room sits under the
// north deck, and a UPS bay, a cooling plant and a loading dock with three painted roller doors
// complete the floor. Two red lights flicker; nothing is built outside.
//
// The builder draws no random numbers: every piece comes from the constants and tables here, through
// the world's kit and MapBase's shared builders. The sizes are the level the game server simulates.
//
// Units: metres, y up, -z north; yaws in degrees. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "game/world/maps/map_base.h"

#include <array>

namespace orvel {

class ServersMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 36.0f;   // half extent of the hall along x
    static constexpr float HZ = 28.0f;   // half extent of the hall along z
    static constexpr float CEIL = 11.0f; // ceiling height
    static constexpr float WALK = 4.2f;  // top of the catwalk decks
    static constexpr float DECK = 0.4f;  // deck thickness
    static constexpr float NOC_H = 3.8f; // height of the control room's walls

    static constexpr engine::Color CYAN{0.2f, 0.9f, 1.0f};
    static constexpr engine::Color GREEN{0.3f, 1.0f, 0.5f};
    static constexpr engine::Color BLUE{0.3f, 0.5f, 1.0f};
    static constexpr engine::Color AMBER{1.0f, 0.6f, 0.15f};
    static constexpr engine::Color RED{1.0f, 0.15f, 0.1f};

    // Rack runs along z, [z0, z1] from the north: the outer rows and the inner rows.
    static constexpr std::array<std::array<float, 2>, 5> SEGS{
        {{-25.4f, -17.6f}, {-14.4f, -6.0f}, {-2.8f, 5.6f}, {8.8f, 17.2f}, {20.4f, 25.4f}}};
    static constexpr std::array<std::array<float, 2>, 3> SEGS_C{
        {{-15.5f, -9.6f}, {9.6f, 17.4f}, {20.4f, 25.4f}}};

    void build() override;
    std::vector<glm::vec3> spawns() const override;
    std::array<std::vector<glm::vec3>, 2> team_spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

    // ---- the map's own pieces ----
    // A solid rack over z0..z1 with two LED strips on each long side: the upper in `led`, the lower
    // BLUE, or GREEN when led is BLUE.
    void _rack(float x, float z0, float z1, std::string_view palette, const engine::Color& led);
    // A solid cabinet on a decorative pallet, both turned by yaw.
    void _pallet(const glm::vec3& p, float yaw);
    // A solid power cabinet with a glowing panel on its local south face.
    void _pdu(const glm::vec3& p, float yaw, const engine::Color& colour);
    // A cable reel: a wide drum with a small hub on top.
    void _reel(const glm::vec3& p);
    // A railing at deck height from a to b: solid top and middle bars and int(length / 3) + 2 solid
    // posts (one at each end; where runs meet, each run keeps its own).
    void _rail(const glm::vec3& a, const glm::vec3& b);

    // ---- build steps, in the order build() runs them ----
    void _racks();
    void _atrium();
    void _catwalk();
    void _noc();
    void _ups_bay();
    void _cooling_plant();
    void _dock();
    void _cover();
    void _details();
    void _lights();
};

std::unique_ptr<MapBase> make_servers_map(World& world);

} // namespace orvel
