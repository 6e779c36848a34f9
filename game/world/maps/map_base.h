// MapBase: the base of every map builder, and MapEnvironment, the look a map asks for.
//
// The world makes one builder per load for the map id it shows (map_registry.h), keeps it in
// World::map for the scene's life and calls, in this order: build, build_outside (both under the
// global generator seeded with 7, so every draw they make falls the same way on every load),
// spawns, player_spawn and environment. In the menu backdrop it asks player_spawn again on every
// display update, so a builder keeps no state that changes after build_outside: every answer
// after that is the same each time.
//
// Builders make level geometry only through the world's kit (world.h) and the shared builders
// below; collision comes out exactly as written, because the game server simulates the match in
// the same geometry. A map's own generators take fixed seeds from engine::Rng.
//
// Units: metres, y up, -z north; yaws and `rot` in degrees (see world.h). Main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "game/world/world.h"

#include <array>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvel {

// The look of a map: every key is optional, and an absent key leaves the world scene's own value
// (the scene's defaults are the look of "yard", which sets none). The twelve sky keys go to the
// sky shader's parameters of the same names; the rest to the sun, the environment and the reverb.
struct MapEnvironment {
    // Sky shader parameters: the colour bands from the zenith to below the horizon, the sun drawn
    // in the sky, the clouds and the stars.
    std::optional<engine::Color> top_color, mid_color, horizon_color, ground_color;
    std::optional<engine::Color> sun_color;
    std::optional<engine::Color> cloud_shadow, cloud_lit;
    std::optional<float> cloud_coverage; // 0..1 share of the sky under cloud
    std::optional<float> stars;          // brightness, 0 none
    std::optional<float> sun_size, sun_glow, sun_disc;
    // The sunlight.
    std::optional<glm::vec3> sun_dir; // toward the sun; the Sun takes sun_basis(sun_dir)
    std::optional<engine::Color> light_color;
    std::optional<float> light_energy; // 0 switches the sunlight off (indoor maps)
    // Ambient light, fog and tone.
    std::optional<engine::Color> ambient_color;
    std::optional<float> ambient_energy;
    std::optional<float> ambient_sky; // 0..1 share of the sky in the ambient light
    std::optional<engine::Color> fog_color;
    std::optional<float> fog_density;
    std::optional<float> exposure;
    // Volumetric fog of this density; drawn only while the user's setting allows it.
    std::optional<float> volumetric;
    std::optional<engine::Color> volumetric_color; // read only with "volumetric"
    // Reverb of the world's sound: [room size, wet level]; [0.4, 0.12] when absent.
    std::optional<std::array<float, 2>> room;

    static constexpr float VOLUMETRIC_LENGTH = 48.0f; // metres
    static constexpr engine::Color VOLUMETRIC_COLOR{0.9f, 0.85f, 0.8f};
    static constexpr std::array<float, 2> ROOM{0.4f, 0.12f};

    // The sky keys, in the order above, with their values when present.
    struct SkyValue {
        std::string_view name;
        std::optional<engine::Color> color; // one of the two is set when the key is present
        std::optional<float> number;
    };
    std::vector<SkyValue> sky_values() const;

    // A look written as a dictionary with the keys named as the fields (colours and vectors as
    // [r, g, b] or [x, y, z] lists); a value of the wrong type counts as absent.
    static MapEnvironment from_variant(const engine::Dictionary& d);
};

class MapBase {
public:
    explicit MapBase(World& world) : w(world) {}
    virtual ~MapBase() = default;
    MapBase(const MapBase&) = delete;
    MapBase& operator=(const MapBase&) = delete;

    World& w; // the world that made this builder; every kit call goes through it

    // --- The contract, in the order the world calls it ---
    // All play-space geometry, props, glows and lights (the global generator freshly seeded 7).
    virtual void build() {}
    // Scenery beyond the play area under w.outside, nothing that collides; right after build, on
    // the same generator stream.
    virtual void build_outside() {}
    // Eight free-for-all points, each 0.1 m above its floor.
    virtual std::vector<glm::vec3> spawns() const { return {}; }
    // [team 0's points, team 1's points]; nothing in the client asks.
    virtual std::array<std::vector<glm::vec3>, 2> team_spawns() const { return {}; }
    // Where the local player stands at load, 0.1 m above the floor, facing into the map; the
    // centre of the menu backdrop's orbit.
    virtual engine::Transform3D player_spawn() const { return {}; }
    virtual MapEnvironment environment() const { return {}; }

    // --- Shared builders ---
    // The orientation whose +z points toward the sun: a light with it shines away from the sun.
    // A direction without a horizontal part takes world -z as its reference instead of up.
    static glm::mat3 sun_basis(const glm::vec3& dir_toward_sun);
    // A solid box whose top is y = 0, reaching 1 m past the half extents on every side.
    void floor_slab(float hx, float hz, std::string_view palette);
    // Four walls through the corners (-hx, -hz), (hx, -hz), (hx, hz), (-hx, hz), in that order;
    // the gaps cut the first (north) wall only, measured from its west end.
    void perimeter(float hx, float hz, float height, float thick, std::string_view palette,
                   std::span<const WallGap> gaps = {});
    // A closed house of four 0.4 m walls with doors (side letters "n", "s", "w", "e") and windows
    // on sides longer than 7 m, under a solid roof that overhangs the walls' centre lines by 0.3 m.
    void house(float x0, float z0, float x1, float z1, float height, std::string_view palette,
               std::initializer_list<std::string_view> doors = {"s"}, bool windows = true,
               std::string_view roof_palette = "roof", float door_at = 0.0f);
    // A 900 x 900 m ground plane at height y under w.outside with its own world-space palette
    // material at `tile` texture pixels per metre; no collision.
    void far_ground(std::string_view palette, float tile = 4.0f, float y = -0.05f);
    // An upright 10-sided glowing cylinder centred on pos, a child of the world; no collision.
    void glow_ring(const glm::vec3& pos, float radius, float height, const engine::Color& color,
                   float energy = 3.0f);
    // A glowing box centred on pos, turned by rot (degrees, z then x then y), a child of the world.
    void glow(const glm::vec3& pos, const glm::vec3& size, const engine::Color& color, float energy = 3.0f,
              const glm::vec3& rot = glm::vec3(0.0f));

    static constexpr float HOUSE_WALL = 0.4f;        // metres
    static constexpr float FAR_GROUND_SIZE = 900.0f; // metres
    // The gaps of one house side of length `length`: the door when the side has one, and two
    // windows when windows are on and the side is longer than 7 m.
    static std::vector<WallGap> house_gaps(float length, bool door, bool windows, float door_at);
};

} // namespace orvel
