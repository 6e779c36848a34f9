// MallMap: "mall", a closed two-level shopping mall of 84 x 52 m under a 9.5 m roof.
//
// A central atrium void, open from the ground floor up to two skylight strips, is crossed by a
// bridge and reached by four ramps; fifteen store shells stand in four rows along the north and
// south sides of both levels, with the service corridors behind them. Between and behind the rows:
// the loading bay (ground, north-east), the food court (ground, south middle) with the cinema lobby
// above it (inside store 13's shell), the arcade (upper, west), the furniture of the ground
// concourse and the upper plazas, and two stair ramps through holes in the deck.
//
// Plan: the ground floor's top is y 0, the upper deck's y 5 (DECK), its underside 4.6 (LOW); the
// roof's underside is 9.5 (ROOF). Store rows lie between the front lines z = +-FZ and the back lines
// z = +-BZ; the concourse between the two front lines; the void is |x| < VX, |z| < VZ.
//
// Sections of the implementation:
//   mall_map.cpp        the contract (build order, spawns, start, look), the shell, the deck, the
//                       roof, the store rows, the atrium, ramps, void rails and the lights
//   mall_map_areas.cpp  the bay, the food court, the cinema, the arcade, the concourse and plaza
//                       furniture and the service corridors
//
// Every solid piece stands exactly where it is written: the game server moves the players through
// the same geometry. The only draws from the global generator are the four barrel clusters'
// twelve colours (ground north, ground south, upper north, upper south). Nothing is built outside
// the walls.
//
// Units: metres, y up, -z north; yaws in degrees (world.h). Main thread only.
#pragma once

#include "engine/core/color.h"
#include "game/world/maps/map_base.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace orvel {

class MallMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 42.0f;  // the outer walls stand on x = +-HX
    static constexpr float HZ = 26.0f;  // and on z = +-HZ
    static constexpr float DECK = 5.0f; // upper floor level, the top of the deck slabs
    static constexpr float LOW = 4.6f;  // ground-floor wall height, the deck's underside
    static constexpr float UP = 4.5f;   // upper-floor wall height, from the deck to the roof
    static constexpr float ROOF = 9.5f; // outer wall height and the roof's underside
    static constexpr float FZ = 11.5f;  // the store front lines' distance from z = 0
    static constexpr float BZ = 20.1f;  // the store back lines' distance from z = 0
    static constexpr float VX = 24.5f;  // half length of the atrium void along x
    static constexpr float VZ = 7.5f;   // half width of the atrium void along z
    static constexpr engine::Color WARM{1.0f, 0.92f, 0.78f};
    static constexpr std::array<engine::Color, 6> SIGNS{{{1.0f, 0.6f, 0.3f},
                                                         {0.4f, 0.8f, 1.0f},
                                                         {1.0f, 0.45f, 0.6f},
                                                         {0.6f, 1.0f, 0.5f},
                                                         {1.0f, 0.9f, 0.4f},
                                                         {0.8f, 0.55f, 1.0f}}};

    // One store of a row: its span on x, wall and floor palettes, front style (0 a door between two
    // windows, 1 an open front, 2 two doors and a window), the partitions at x0 and x1 (0 none,
    // 1 plain, 2 with a door), whether it has props, and the back-wall openings that replace its one
    // standard back door (empty: the standard door).
    struct StoreRecord {
        float x0, x1;
        std::string_view w, f;
        int s, l, r;
        bool p = true;
        std::span<const WallGap> b = {};
    };
    // One row of stores: its table and where it stands.
    struct Row {
        std::span<const StoreRecord> stores;
        float front_z, back_z; // the front and back lines
        float floor_y, height; // floor level and wall height
        int first;             // index of its first store
    };
    static const std::array<Row, 4> ROWS; // ground north, ground south, upper north, upper south

    // A rectangle of the floor plan, x0 < x1 and z0 < z1.
    struct Rect {
        float x0, x1, z0, z1;
        bool operator==(const Rect&) const = default;
    };
    // `list` with `hole` cut out: a rectangle that does not overlap it with a positive area stays,
    // one that does gives up to four pieces in the order west, east, north, south (a piece thinner
    // than 1 cm across the hole's side is dropped), in the order of the rectangles they came from.
    static std::vector<Rect> subtract(std::span<const Rect> list, const Rect& hole);
    // The holes in the deck where the stairs come up: north-west and south-east.
    static const std::array<Rect, 2> STAIR_HOLES;
    // The upper deck: the footprint minus the atrium void and the two stair holes (six slabs).
    static std::vector<Rect> deck_rects();

    // The front openings of a store of length `length` in front style `style`, measured from x0.
    static std::vector<WallGap> front_gaps(int style, float length);

    // Where the props of store `index` go along x (what _store builds them from).
    struct StoreLayout {
        float back_door_x;          // centre of the standard back door
        float shelf_x0, shelf_x1;   // the back shelf's stretch; none when shelf_x1 - shelf_x0 < 2
        float counter_x;            // on the side of the middle away from the back door
        std::vector<float> rack_xs; // one rack per whole 6 m of the length past 6.4 m
        bool has_shelf() const { return shelf_x1 - shelf_x0 >= 2.0f; }
    };
    static StoreLayout store_layout(const StoreRecord& store, int index);

    static const std::array<glm::vec3, 8> SPAWNS;
    static constexpr glm::vec3 START{-38.0f, 0.1f, 0.0f}; // the west end of the ground concourse
    static constexpr float START_YAW = -90.0f;            // degrees: facing +x, into the mall

    void build() override;
    std::vector<glm::vec3> spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

private:
    // mall_map.cpp
    void _shell();
    void _deck();
    void _roof();
    void _roof_piece(const glm::vec3& centre, const glm::vec3& size);
    void _build_row(const Row& row);
    void _store(const Row& row, const StoreRecord& store, int index);
    void _part(const Row& row, float x, std::string_view palette, int flag);
    void _atrium();
    void _ramps();
    void _void_rails();
    void _lights();
    // A brick planter with its leaves, standing on pos, turned by yaw.
    void _planter(const glm::vec3& pos, float yaw);
    // mall_map_areas.cpp
    void _bay();
    void _food_court();
    void _cinema();
    void _arcade();
    void _concourse();
    void _upper_plazas();
    void _service();
};

std::unique_ptr<MapBase> make_mall_map(World& world);

} // namespace orvel
