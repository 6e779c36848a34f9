// The outpost as the world scene loads it, probed the way a player meets it: rays through the hall
// doors and out of the huts, and down onto the mast.
#include "engine/physics/physics_space.h"
#include "game/core/game_tables.h"
#include "game/world/maps/outpost_map.h"
#include "tests/game/world/world_fixture.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace world_test;
using glm::vec3;
using orvel::OutpostMap;

namespace {

World* load_outpost(WorldFixture& f) {
    f.game->map_id = "outpost";
    return f.load();
}

std::optional<engine::RayHit> ray(World& w, const vec3& from, const vec3& to) {
    return w.world_3d()->ext<engine::PhysicsSpace>().intersect_ray(
        {.from = from, .to = to, .mask = uint32_t(orvel::GameTables::LAYER_WORLD)});
}

// Each long wall of the hall has its door 4 m east of the middle and a window whose east edge the
// door overlaps: the window's sill (to 0.99 m) and lintel (from 2.1 m) run across the door's last
// 0.4 m. The server has the same wall, so a player must find it where the server does.
TEST(OutpostMap, EachHallDoorIsClearOnlyFromX2_9To4_7AtTheFloor) {
    WorldFixture f(false);
    World* w = load_outpost(f);
    ASSERT_NE(w, nullptr);
    struct Probe {
        float x, y;
        bool open;
    };
    const Probe probes[] = {
        {3.0f, 0.5f, true},   {4.6f, 0.5f, true},  {4.8f, 0.5f, false},  // the sill in the door's east end
        {4.8f, 1.5f, true},   {5.0f, 1.5f, true},  {2.8f, 1.5f, false},  // the full door and window
        {4.0f, 2.3f, true},   {4.8f, 2.3f, false},                       // the window's lintel
        {4.0f, 2.6f, false},  {-1.0f, 1.5f, true}, {-1.0f, 0.5f, false}, // the door lintel; the other window
        {-1.0f, 2.2f, false}, {1.0f, 1.5f, false}};
    for (float wall_z : {-12.0f, 6.0f})
        for (const Probe& p : probes) {
            const auto hit = ray(*w, {p.x, p.y, wall_z - 1.0f}, {p.x, p.y, wall_z + 1.0f});
            EXPECT_EQ(!hit, p.open) << "wall z " << wall_z << ", x " << p.x << ", y " << p.y;
        }
}

// The huts have no windows; each opens only through its one door, in the middle of its side.
TEST(OutpostMap, EachHutOpensOnlyThroughItsDoor) {
    WorldFixture f(false);
    World* w = load_outpost(f);
    ASSERT_NE(w, nullptr);
    struct Hut {
        vec3 centre;
        vec3 half;     // to the walls' outer faces
        vec3 door_dir; // from the centre toward the door
    };
    const Hut huts[] = {{{-27.0f, 1.5f, -2.0f}, {5.2f, 0.0f, 4.2f}, {1.0f, 0.0f, 0.0f}},   // red, east
                        {{-27.0f, 1.5f, 14.0f}, {5.2f, 0.0f, 4.2f}, {1.0f, 0.0f, 0.0f}},   // blue, east
                        {{25.0f, 1.5f, -20.0f}, {5.2f, 0.0f, 4.2f}, {-1.0f, 0.0f, 0.0f}}}; // green, west
    for (const Hut& h : huts) {
        int open = 0;
        for (int i = 0; i < 72; ++i) {
            const float a = float(i) * float(M_PI) / 36.0f;
            const vec3 dir(std::cos(a), 0.0f, std::sin(a));
            // Just out through the walls, short of whatever stands outside.
            const float out = std::min(std::abs(dir.x) > 1e-4f ? h.half.x / std::abs(dir.x) : 1e9f,
                                       std::abs(dir.z) > 1e-4f ? h.half.z / std::abs(dir.z) : 1e9f);
            if (ray(*w, h.centre, h.centre + dir * (out + 0.05f))) continue;
            ++open;
            // The door is 2.2 m wide in a wall 5 m from the centre: within 12.5 degrees of its axis.
            EXPECT_GT(glm::dot(dir, h.door_dir), std::cos(engine::deg_to_rad(12.5f)))
                << "an opening at " << i * 5 << " degrees from the hut at " << h.centre.x << ", "
                << h.centre.z;
        }
        EXPECT_GE(open, 3) << "the door of the hut at " << h.centre.x << ", " << h.centre.z;
    }
    // The spawn in the red hut stands inside its walls.
    const vec3 hut_spawn = OutpostMap(*w).spawns()[7];
    EXPECT_TRUE(hut_spawn.x > -32.0f && hut_spawn.x < -22.0f && hut_spawn.z > -6.0f && hut_spawn.z < 2.0f);
}

// The radio mast's legs and platforms are scenery: a shot or a fall passes them and stops only on
// the mast's concrete base (1.2 m) or its metal core (3 m).
TEST(OutpostMap, OnlyTheMastsBaseAndCoreCollide) {
    WorldFixture f(false);
    World* w = load_outpost(f);
    ASSERT_NE(w, nullptr);
    struct Drop {
        float x, z, top;
    };
    const Drop drops[] = {{-18.9f, 21.1f, 1.2f},
                          {-17.1f, 22.9f, 1.2f},  // on the legs
                          {-17.5f, 22.5f, 1.2f},  // through the platforms
                          {-18.0f, 22.0f, 3.0f},  // onto the core
                          {-19.8f, 22.0f, 0.0f}}; // past the base
    for (const Drop& d : drops) {
        const auto hit = ray(*w, {d.x, 25.0f, d.z}, {d.x, -0.5f, d.z});
        ASSERT_TRUE(hit) << d.x << ", " << d.z;
        EXPECT_NEAR(hit->position.y, d.top, 1e-3f) << d.x << ", " << d.z;
    }
}

} // namespace
