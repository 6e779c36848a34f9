// The quarry as the world scene loads it, probed the way a player meets it: what stops a fall or
// a shot at the crusher plant and the excavator, and the rails of the plant's landing. Also the
// looks both maps of the snow and the pit ask for, and where their players start.
#include "engine/physics/physics_space.h"
#include "game/core/game_tables.h"
#include "game/world/maps/outpost_map.h"
#include "game/world/maps/quarry_map.h"
#include "tests/game/world/world_fixture.h"

#include <optional>
#include <string>

using namespace world_test;
using glm::vec3;
using orvel::QuarryMap;

namespace {

World* load_quarry(WorldFixture& f) {
    f.game->map_id = "quarry";
    return f.load();
}

std::optional<engine::RayHit> ray(World& w, const vec3& from, const vec3& to) {
    return w.world_3d()->ext<engine::PhysicsSpace>().intersect_ray(
        {.from = from, .to = to, .mask = uint32_t(orvel::GameTables::LAYER_WORLD)});
}

// The hopper, the conveyor and the excavator's cab, boom and bucket are scenery; the plant's deck,
// crusher, output pile and landing and the excavator's tracks and body stop a fall.
TEST(QuarryMap, TheSceneryPiecesOfThePlantAndTheExcavatorHaveNoCollision) {
    WorldFixture f(false);
    World* w = load_quarry(f);
    ASSERT_NE(w, nullptr);
    struct Drop {
        const char* what;
        vec3 from;
        float top; // where the fall stops
    };
    const Drop drops[] = {
        {"through the hopper onto the deck", {-2.0f, 20.0f, -4.0f}, 7.8f},
        {"under the deck onto the crusher", {-2.0f, 6.5f, -4.0f}, 2.0f},
        {"through the conveyor", {3.2f, 20.0f, -3.6f}, 0.0f},
        {"onto the output pile", {8.0f, 20.0f, -4.0f}, 4.2f},
        {"onto the pile's lowest tier", {10.0f, 20.0f, -4.0f}, 1.4f},
        {"onto the landing", {-2.0f, 20.0f, 1.5f}, QuarryMap::LANDING_TOP},
        {"through the cab onto the body", {-7.4f, 20.0f, -18.5f}, 2.4f},
        {"through the boom", {-8.2f, 20.0f, -21.5f}, 0.0f},
        {"through the bucket", {-8.2f, 20.0f, -24.0f}, 0.0f},
        {"onto the tracks", {-8.0f, 20.0f, -19.6f}, 1.2f},
    };
    for (const Drop& d : drops) {
        const auto hit = ray(*w, d.from, d.from - vec3(0.0f, d.from.y + 0.5f, 0.0f));
        ASSERT_TRUE(hit) << d.what;
        EXPECT_NEAR(hit->position.y, d.top, 1e-3f) << d.what;
    }
    // The legs stand from the floor to the deck.
    for (float x : {-4.5f, 0.5f})
        for (float z : {-6.5f, -1.5f})
            EXPECT_TRUE(ray(*w, {x - 1.0f, 3.5f, z}, {x, 3.5f, z})) << "the leg at " << x << ", " << z;
}

// At the landing the rails close the east and west sides at knee and hand height; toward the
// crusher and down the ramp it is open.
TEST(QuarryMap, TheLandingIsRailedEastAndWestAndOpenNorthAndSouth) {
    WorldFixture f(false);
    World* w = load_quarry(f);
    ASSERT_NE(w, nullptr);
    const float y_mid = QuarryMap::LANDING_TOP + 0.5f, y_top = QuarryMap::LANDING_TOP + 1.0f;
    for (float z : {-1.0f, 0.6f, 2.2f})
        for (float y : {y_mid, y_top}) {
            // North-south rails sit 6 mm higher than east-west ones would.
            const float bar = y + 0.006f;
            EXPECT_TRUE(ray(*w, {-2.0f, bar, z}, {1.0f, bar, z})) << "east, z " << z << ", y " << y;
            EXPECT_TRUE(ray(*w, {-2.0f, bar, z}, {-5.0f, bar, z})) << "west, z " << z << ", y " << y;
        }
    for (float y : {y_mid, y_top}) {
        EXPECT_FALSE(ray(*w, {-2.0f, y + 0.006f, 0.6f}, {-2.0f, y + 0.006f, -6.0f})) << "north, y " << y;
        EXPECT_FALSE(ray(*w, {-2.0f, y + 0.006f, 0.6f}, {-2.0f, y + 0.006f, 6.0f})) << "south, y " << y;
    }
}

// Both maps give every key of their look but the ones the world scene keeps: the snow leaves the
// stars, the sun's glow and the volumetric fog alone, the pit also the sun's size and disc.
TEST(MapLooks, TheOutpostIsAWhiteoutAndTheQuarryANoon) {
    World w;
    auto sky_keys = [](const orvel::MapEnvironment& e) {
        std::string keys;
        for (const auto& v : e.sky_values()) keys += std::string(v.name) + " ";
        return keys;
    };
    const orvel::MapEnvironment outpost = orvel::OutpostMap(w).environment();
    EXPECT_EQ(sky_keys(outpost), "top_color mid_color horizon_color ground_color sun_color cloud_shadow "
                                 "cloud_lit cloud_coverage sun_size sun_disc ");
    EXPECT_FALSE(outpost.stars || outpost.sun_glow || outpost.volumetric || outpost.volumetric_color);
    EXPECT_TRUE(outpost.sun_dir && outpost.light_color && outpost.light_energy && outpost.ambient_color &&
                outpost.ambient_energy && outpost.ambient_sky && outpost.fog_color && outpost.exposure);
    EXPECT_EQ(*outpost.fog_density, 0.02f);
    EXPECT_EQ(*outpost.room, (std::array<float, 2>{0.1f, 0.03f}));

    const orvel::MapEnvironment quarry = QuarryMap(w).environment();
    EXPECT_EQ(
        sky_keys(quarry),
        "top_color mid_color horizon_color ground_color sun_color cloud_shadow cloud_lit cloud_coverage ");
    EXPECT_FALSE(quarry.stars || quarry.sun_size || quarry.sun_glow || quarry.sun_disc || quarry.volumetric ||
                 quarry.volumetric_color);
    EXPECT_TRUE(quarry.sun_dir && quarry.light_color && quarry.light_energy && quarry.ambient_color &&
                quarry.ambient_energy && quarry.ambient_sky && quarry.fog_color && quarry.exposure);
    EXPECT_EQ(*quarry.light_energy, 2.4f);
    EXPECT_EQ(*quarry.room, (std::array<float, 2>{0.15f, 0.05f}));
}

// The outpost's player starts south of the hall facing north, the quarry's by the cabin facing
// east into the pit.
TEST(MapStarts, EachPlayerStartFacesIntoItsMap) {
    World w;
    struct Start {
        engine::Transform3D at;
        vec3 origin, facing;
    };
    const Start starts[] = {{orvel::OutpostMap(w).player_spawn(), {0.0f, 0.1f, 25.0f}, {0.0f, 0.0f, -1.0f}},
                            {QuarryMap(w).player_spawn(), {-28.0f, 0.1f, 4.0f}, {1.0f, 0.0f, 0.0f}}};
    for (const Start& s : starts) {
        EXPECT_EQ(s.at.origin, s.origin);
        const vec3 forward = s.at.basis * vec3(0.0f, 0.0f, -1.0f);
        EXPECT_NEAR(glm::distance(forward, s.facing), 0.0f, 1e-5f) << forward.x << ", " << forward.z;
        EXPECT_NEAR(glm::determinant(s.at.basis), 1.0f, 1e-5f);
    }
}

} // namespace
