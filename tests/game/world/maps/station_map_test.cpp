// The station beyond the harness: the ramps up to the platforms without a lip, the carriages'
// doors and windows, and which lights flicker.
#include "engine/physics/physics_space.h"
#include "engine/render/light_3d.h"
#include "game/core/game_tables.h"
#include "game/world/maps/station_map.h"
#include "tests/game/world/maps/map_harness.h"

#include <gtest/gtest.h>

namespace {

using glm::vec3;
using orvel::StationMap;

std::unique_ptr<map_harness::LoadedMap> load_station() {
    auto m = map_harness::load_map("station");
    EXPECT_NE(m, nullptr);
    return m;
}

TEST(Station, RampsLeadOntoThePlatformsWithoutALip) {
    auto m = load_station();
    ASSERT_TRUE(m);
    const float up = StationMap::PLAT;
    struct Case {
        const char* what;
        std::vector<vec3> path;
    };
    // The concourse ramps climb along the platforms' centre lines to their west ends at x -32;
    // the edge ramps climb beside a platform, and the player steps across onto it at the top.
    const Case cases[] = {
        {"north concourse ramp",
         {{-36.5f, 0, -10.85f}, {-35.2f, 0, -10.85f}, {-32.0f, up, -10.85f}, {-28.0f, up, -10.85f}}},
        {"south concourse ramp",
         {{-36.5f, 0, 10.85f}, {-35.2f, 0, 10.85f}, {-32.0f, up, 10.85f}, {-28.0f, up, 10.85f}}},
        {"north edge ramp", {{29.0f, 0, -7.0f}, {28.2f, 0, -7.0f}, {20.3f, up, -7.0f}, {20.3f, up, -10.0f}}},
        {"south edge ramp", {{-29.0f, 0, 7.0f}, {-28.2f, 0, 7.0f}, {-20.3f, up, 7.0f}, {-20.3f, up, 10.0f}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = map_harness::walk_faults(*m->world, c.path);
        EXPECT_TRUE(faults.empty()) << c.what << ": " << faults.front();
    }
}

TEST(Station, CarriagesAreEnteredFromThePlatformAndThroughTheirEnds) {
    auto m = load_station();
    ASSERT_TRUE(m);
    const float up = StationMap::PLAT;
    const std::pair<float, float> carriages[] = {{2.0f, 1.0f}, {23.0f, 1.0f}, {-17.0f, -1.0f}, {4.0f, -1.0f}};
    for (const auto& [cx, side] : carriages) {
        // In from the platform's edge (a kiosk stands 1.5 m off one door) through each of the three
        // doors, then along the aisle to the end door nearest it, and through it to the floor's end.
        for (float door : {-6.0f, 0.0f, 6.0f}) {
            const float end = door < 0.0f ? -9.45f : 9.45f;
            const std::vector<vec3> path = {
                {cx + door, up, 8.9f * side}, {cx + door, up, 6.0f * side}, {cx + end, up, 6.0f * side}};
            const std::vector<std::string> faults = map_harness::walk_faults(*m->world, path);
            EXPECT_TRUE(faults.empty())
                << "carriage at x " << cx << ", door at " << door << ": " << faults.front();
        }
        // The track side has windows only: their sills stand 1 m above the carriage floor.
        engine::PhysicsSpace& space = m->world->world_3d()->ext<engine::PhysicsSpace>();
        for (float window : {-6.5f, 0.0f, 6.5f})
            for (const auto& [height, open] : {std::pair{0.5f, false}, {1.6f, true}, {2.6f, false}}) {
                const vec3 inside(cx + window, up + height, 5.0f * side),
                    outside(cx + window, up + height, 3.0f * side);
                const bool blocked = bool(space.intersect_ray(
                    {.from = inside, .to = outside, .mask = uint32_t(orvel::GameTables::LAYER_WORLD)}));
                EXPECT_EQ(!blocked, open) << "carriage at x " << cx << ", window at " << window << ", "
                                          << height << " m above its floor";
            }
    }
}

TEST(Station, ThreeHallLightsFlicker) {
    auto m = load_station();
    ASSERT_TRUE(m);
    std::vector<vec3> at;
    for (const auto& ref : m->world->flicker_lights) {
        const engine::OmniLight3D* l = ref.get();
        ASSERT_NE(l, nullptr);
        at.push_back(l->global_position());
    }
    EXPECT_EQ(at, (std::vector<vec3>{{-30.0f, 5.8f, -9.0f}, {-30.0f, 5.8f, 9.0f}, {2.0f, 5.8f, 0.0f}}));
}

} // namespace
