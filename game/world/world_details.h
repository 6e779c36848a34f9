// WorldDetails: the yard's dressing -- the small things that make it look used: road paint, oil
// stains and rust streaks, pipe runs, pallets, a forklift, bins, an electrical cabinet and wall
// boxes with their LEDs, roof units, cable drums, traffic cones, exit signs with their lights,
// flood lights and two flickering lights.
//
// Written for the yard's coordinates only: YardMap calls build() as the last step of its own
// build, while the global generator runs under the world's build seed. It builds through the
// world's kit and a few meshes of its own (pipes, cones, LEDs, signs, lenses, drums), which are
// direct children of the world; most of it is decoration, and what collides (pallets, the
// forklift's body, bins, the cabinet, the pipe rack's posts, the drums' hidden boxes) is part of
// the level the game server rebuilds.
//
// Random draws, in build order:
//   - the stains' places, sizes and shades from a generator of their own (STAIN_SEED), and their
//     turns from another (TURN_SEED). How many stains there are follows the `details` setting
//     and the renderer, so none of their draws may touch the global generator: the pallet
//     layers drawn from it afterwards are solid, and every client and the server must turn them
//     alike whatever anyone's settings;
//   - from the global generator: one yaw per pallet layer (18), one turn per cable drum (3), one
//     yaw per cone's base plate (7) -- 28 draws whatever the settings.
//
// Units: metres, y up, -z north; yaws in degrees. Main thread only; it keeps nothing after build.
#pragma once

#include "engine/core/color.h"
#include "engine/core/random.h"

#include <glm/vec3.hpp>
#include <string_view>

namespace orvel {

class World;

class WorldDetails {
public:
    explicit WorldDetails(World& world) : w(world) {}

    World& w;

    // Road paint, stains, pipes, props, then signs and lights.
    void build();

    // How much decoration the `details` setting asks for (0, 1 or 2; others are clamped).
    static float amount_for(int details);
    // Stains on the floor and rust streaks on each side of the outer wall, for that amount.
    static int floor_stain_count(float amount, bool mobile_renderer);
    static int streak_count(float amount, bool mobile_renderer); // per side, at least 1

    static constexpr uint64_t STAIN_SEED = 21; // places, sizes and shades of the stains
    static constexpr uint64_t TURN_SEED = 22;  // the stains' turns
    static constexpr int PALLET_LAYER_DRAWS = 18, DRUM_DRAWS = 3, CONE_DRAWS = 7; // global draws
    static constexpr float FLOOD_ENERGY = 3.0f, FLOOD_RANGE = 32.0f;              // the flood lights
    static constexpr float FLOOD_ANGLE = 32.0f, FLOOD_ANGLE_ATTENUATION = 0.8f;   // degrees; edge fade

    // The dressing's own pieces.
    // An 8-sided pipe whose axis runs from a to b.
    void _pipe(const glm::vec3& a, const glm::vec3& b, float radius, std::string_view palette = "metal");
    // A traffic cone standing on pos, on a base plate turned by one global draw.
    void _cone(const glm::vec3& pos);
    // A 5 cm glowing cube.
    void _led(const glm::vec3& pos, const engine::Color& color);
    // Solid pallets, each layer turned by yaw and one global draw in [-4, 4] degrees, and a
    // solid box on top when asked.
    void _pallet_stack(const glm::vec3& pos, float yaw, int layers, bool with_box);

private:
    void _road_paint();
    void _stains();
    void _pipes();
    void _props();
    void _signs_and_lights();
    void _forklift();
    void _wall_box(const glm::vec3& pos, float yaw, const engine::Color& led);
    void _drum(const glm::vec3& pos);
    void _flood(const glm::vec3& pos, const glm::vec3& target, const engine::Color& color);

    engine::Rng _stain_rng{STAIN_SEED};
    engine::Rng _turn_rng{TURN_SEED};
};

} // namespace orvel
