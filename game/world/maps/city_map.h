// CityMap: "city", a walled downtown crossroads of 96 x 80 m at dusk.
//
// Two streets cross at a paved plaza with a fountain and a clock column. The four corners between
// them hold closed city blocks (lit windows, a shallow doorway recess each) and six buildings a
// player can enter: a corner shop and a café joined at roof height by a plank, a two-storey hotel
// with an inner gallery and a balcony, a pharmacy, a gas station with its kiosk, and a parking deck.
// The shop, the pharmacy and the deck are climbed by ramps. Cars, vans, a bus and a lorry stand in
// the streets. Beyond the walls a ring of lit towers and a far ring of hills close the view.
//
// Sections of the implementation:
//   city_map.cpp            the build order, the street level (outer walls, perimeter windows,
//                           roads, plaza, closed blocks, small props, clutter, lamps), the skyline,
//                           the spawns and the look
//   city_map_buildings.cpp  the enterable buildings, their parapets and railings, the vehicles
//                           and the cars in the streets
//
// Every solid piece is level geometry the game server simulates too: its numbers are the map, not
// tuning values. Random draws never place or size a solid piece. In build order they are: the map's
// own generator seeded with 23 for the lit windows of the walls and blocks; the global generator
// (seeded with 7 by the world) for the fifteen barrel colours; the own generator again, seeded
// with 77, for the skyline. So every load builds the same city.
//
// Units: metres; y up, -z north, +x east; a box is its centre and full size; yaws in degrees as the
// kit takes them (a yaw of a turns a local offset (x, z) into (x cos a + z sin a, -x sin a + z cos a)).
// Main thread only.
#pragma once

#include "engine/core/random.h"
#include "game/world/maps/map_base.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace orvel {

class CityMap : public MapBase {
public:
    using MapBase::MapBase;

    static constexpr float HX = 48.0f; // half extent east-west
    static constexpr float HZ = 40.0f; // half extent north-south
    // The warm light of interiors, recesses and skyline windows.
    static constexpr engine::Color WARM{1.0f, 0.78f, 0.5f};
    static constexpr uint64_t WINDOW_SEED = 23;  // the own generator at the start of build
    static constexpr uint64_t SKYLINE_SEED = 77; // and at the start of the skyline
    static constexpr int64_t RIDGE_SEED = 61;

    void build() override;
    void build_outside() override;
    std::vector<glm::vec3> spawns() const override;
    engine::Transform3D player_spawn() const override;
    MapEnvironment environment() const override;

    // ---- the skyline, planned before it is built ---------------------------------------------------
    static constexpr int SKYLINE_TOWERS = 38;      // at most this many towers
    static constexpr int SKYLINE_CANDIDATES = 400; // feet tried at most
    static constexpr int TOWER_WINDOWS = 5;        // lit windows on the face toward the centre
    // No tower's foot lies inside this rectangle round the centre (half extents).
    static constexpr float SKYLINE_CLEAR_X = 62.0f;
    static constexpr float SKYLINE_CLEAR_Z = 54.0f;
    static constexpr std::array<std::string_view, 5> TOWER_PALETTES = {"concrete_dark", "siding",
                                                                       "brick_grey", "steel", "concrete"};
    struct TowerWindow {
        glm::vec3 centre{0.0f};
        glm::vec3 size{0.0f};
    };
    struct Tower {
        glm::vec3 foot{0.0f}; // on the ground plane
        glm::vec3 size{0.0f};
        float base = 0.0f; // height of the box's bottom, a little lower for each later tower
        int palette = 0;   // into TOWER_PALETTES
        std::array<TowerWindow, TOWER_WINDOWS> windows;
    };
    struct Skyline {
        std::vector<Tower> towers;
        int candidates = 0; // feet drawn, accepted or not
    };
    // The towers that `rng` draws, as the skyline does after its seeding.
    static Skyline plan_skyline(engine::Rng& rng);

    // ---- rules of the map's own pieces, exposed for tests ------------------------------------------
    using Span = std::array<float, 2>; // [start, end] along a parapet
    // The solid stretches of a parapet from lo to hi cut by `cuts` (taken in order of their starts);
    // a stretch of MIN_PARAPET or less is not built.
    static std::vector<Span> parapet_segments(float lo, float hi, std::span<const Span> cuts);
    static constexpr float MIN_PARAPET = 0.3f;
    // Window row heights of a closed block `h` high: 4.6, 7.6 and 10.6, each while 1.2 above it is
    // still below the roof.
    static std::vector<float> block_rows(float h);
    // Window columns (3 m apart) along a block front from x0 to x1.
    static int block_columns(float x0, float x1);
    // Posts of a city railing of `length`: one every 2 m or less, both ends included.
    static int rail_posts(float length);

private:
    // A building's openings, side by side ("n", "s", "w", "e").
    struct SideGaps {
        std::string_view side;
        std::vector<WallGap> gaps;
    };
    struct SideCuts {
        std::string_view side;
        std::vector<Span> cuts;
    };

    // city_map.cpp
    void _outer_walls();
    void _perimeter_windows();
    void _roads();
    void _plaza();
    void _blocks();
    void _clutter();
    void _lamps();
    void _flat(float x0, float x1, float z0, float z1, float y, std::string_view pal, float th = 0.02f);
    void _mass(float xa, float xb, float za, float zb, float h, std::string_view pal);
    void _block(float x0, float x1, float zf, float zb, float h, std::string_view pal, float door_x,
                const engine::Color& sign_col);
    void _windows(const glm::vec3& origin, const glm::vec3& along, const glm::vec3& normal, int count,
                  float step, std::span<const float> ys, float lit = 0.4f, float pw = 1.3f, float ph = 1.7f);
    void _planter(float x, float z, float yaw, float length = 2.0f);
    void _bench(float x, float z, float yaw);
    void _dumpster(float x, float z, float yaw);
    void _crate(float x, float z, float yaw = 0.0f, float size = 1.2f);
    void _vending(const glm::vec3& centre, float glow_z);
    // A box of `size` centred at pos + turned(offset, yaw), turned by yaw.
    void _turned_box(const glm::vec3& pos, float yaw, const glm::vec3& offset, const glm::vec3& size,
                     std::string_view pal, bool solid = true);

    // city_map_buildings.cpp
    void _shell(float x0, float z0, float x1, float z1, float h, std::string_view pal,
                std::initializer_list<SideGaps> gaps, std::string_view roof_pal = "roof");
    void _para(bool along_x, float fixed, float lo, float hi, float y, std::string_view pal,
               std::span<const Span> cuts);
    void _parapets(float x0, float x1, float z0, float z1, float y,
                   std::initializer_list<SideCuts> cuts = {});
    void _rail(const glm::vec3& a, const glm::vec3& b, float h = 1.0f);
    void _rooftop_gear(const glm::vec3& p, const glm::vec3& size);
    void _shop();
    void _cafe();
    void _roof_bridge();
    void _hotel();
    void _pharmacy();
    void _gas_station();
    void _parking();
    void _car(float x, float z, float yaw, std::string_view pal, float y = 0.0f);
    void _van(float x, float z, float yaw, std::string_view pal);
    void _bus(float x, float z, float yaw);
    void _cars();

    engine::Rng _rng; // the map's own generator: windows, then the skyline
};

std::unique_ptr<MapBase> make_city_map(World& world);

} // namespace orvel
