// The lab's rooms and doors as a player finds them: rays at chest height through every doorway pass,
// rays through the walls beside them and through the outer walls do not, and the mezzanine's rail
// is open only over the ramp. Beyond the walls nothing is built.
#include "engine/physics/physics_space.h"
#include "game/core/game_tables.h"
#include "game/world/maps/lab_map.h"
#include "tests/game/world/world_fixture.h"

#include <gtest/gtest.h>

namespace {

using glm::vec3;
using orvel::LabMap;

TEST(LabMap, DoorsJoinTheRoomsAndTheOuterWallsAreClosed) {
    world_test::WorldFixture f(false);
    f.game->map_id = "lab";
    orvel::World* w = f.load();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(dynamic_cast<LabMap*>(w->map.get()), nullptr);
    EXPECT_EQ(w->outside->child_count(), 0u) << "nothing stands beyond the sealed walls";
    engine::PhysicsSpace& space = w->world_3d()->ext<engine::PhysicsSpace>();
    auto blocked = [&](const vec3& from, const vec3& to) {
        return space.intersect_ray({.from = from, .to = to, .mask = uint32_t(orvel::GameTables::LAYER_WORLD)})
            .has_value();
    };

    constexpr float Y = 1.5f; // chest height
    struct Crossing {
        vec3 from, to;
        bool open;
    };
    std::vector<Crossing> crossings;
    for (float x : {-10.0f, 10.0f})
        for (float z : {-16.0f, 0.0f, 16.0f}) {
            // The hall doors are 3 m wide: 1 m off their centre is open, 2.5 m off is wall.
            for (float dz : {0.0f, -1.0f, 1.0f})
                crossings.push_back({{x - 1, Y, z + dz}, {x + 1, Y, z + dz}, true});
            crossings.push_back({{x - 1, Y, z + 2.5f}, {x + 1, Y, z + 2.5f}, false});
        }
    for (float x : {-17.0f, 17.0f})
        for (float z : {-8.0f, 8.0f}) {
            // The partition doors are 2.4 m wide, both 4 m from the wing's middle toward the hall.
            for (float dx : {0.0f, -0.8f, 0.8f})
                crossings.push_back({{x + dx, Y, z - 1}, {x + dx, Y, z + 1}, true});
            crossings.push_back({{x + 2.5f, Y, z - 1}, {x + 2.5f, Y, z + 1}, false});
            crossings.push_back({{x - 2.5f, Y, z - 1}, {x - 2.5f, Y, z + 1}, false});
        }
    // The outer walls, every 2 m, low in the wings and high across the hall.
    for (float x = -31.0f; x <= 31.0f; x += 2.0f)
        for (float z : {-LabMap::HZ, LabMap::HZ}) {
            const float y = std::abs(x) < 10.0f ? 8.0f : Y;
            crossings.push_back({{x, y, z * 0.95f}, {x, y, z * 1.05f}, false});
        }
    for (float z = -23.0f; z <= 23.0f; z += 2.0f)
        for (float x : {-LabMap::HX, LabMap::HX})
            crossings.push_back({{x * 0.95f, Y, z}, {x * 1.05f, Y, z}, false});
    // The mezzanine's edge at the top rail's height: open over the ramp only.
    const float rail = LabMap::MEZZ + 1.0f;
    for (float x : {-1.5f, 0.0f, 1.5f}) crossings.push_back({{x, rail, -15.5f}, {x, rail, -16.5f}, true});
    for (float x : {-8.0f, -4.0f, 4.0f, 8.0f})
        crossings.push_back({{x, rail, -15.5f}, {x, rail, -16.5f}, false});

    for (const Crossing& c : crossings)
        EXPECT_EQ(blocked(c.from, c.to), !c.open)
            << "(" << c.from.x << ", " << c.from.y << ", " << c.from.z << ") to (" << c.to.x << ", " << c.to.y
            << ", " << c.to.z << ")";
}

} // namespace
