// The harness's own checks on small levels made to fail them: a harness that passes everything
// would pin nothing.
#include "tests/game/world/maps/map_harness.h"
#include "tests/game/world/world_fixture.h"

#include <gtest/gtest.h>

namespace {

using glm::vec3;
using map_harness::Solid;

Solid box(vec3 centre, vec3 size, float yaw_deg = 0.0f) {
    Solid s;
    s.kind = Solid::Kind::Box;
    s.size = size;
    s.at = engine::Transform3D(engine::basis_from_euler_degrees({0.0f, yaw_deg, 0.0f}), centre);
    return s;
}

Solid cylinder(vec3 centre, float radius, float height) {
    Solid s;
    s.kind = Solid::Kind::Cylinder;
    s.size = {2.0f * radius, height, 2.0f * radius};
    s.at = engine::Transform3D(centre);
    return s;
}

TEST(MapHarnessSelf, OverlapDepthBySeparatingAxes) {
    struct Case {
        const char* what;
        Solid a, b;
        float depth;
    };
    const vec3 one(1.0f);
    const Case cases[] = {
        {"apart", box({0, 0, 0}, one), box({2, 0, 0}, one), 0.0f},
        {"touching faces", box({0, 0, 0}, one), box({1, 0, 0}, one), 0.0f},
        {"5 cm into each other", box({0, 0, 0}, one), box({0.95f, 0, 0}, one), 0.05f},
        {"resting on top", box({0, 0, 0}, {4, 1, 4}), box({0, 1, 0}, one), 0.0f},
        {"a slab's end in a wall", box({0, 0, 0}, {0.5f, 3, 4}), box({1.25f, 0, 0}, {2.5f, 0.3f, 1}), 0.25f},
        // Turned 45 degrees, the corner reaches 0.707 m from the centre: 0.1 m into the other box.
        {"a turned corner", box({0, 0, 0}, one, 45.0f), box({1.107f, 0, 0}, one), 0.1f},
        // Bounding boxes overlap at the diagonal, the bodies do not.
        {"turned, apart at the diagonal", box({0, 0, 0}, one, 45.0f), box({1.0f, 0, 1.0f}, one), 0.0f},
        {"a barrel 5 cm into a wall", cylinder({0, 0, 0}, 0.5f, 1), box({0.95f, 0, 0}, one), 0.05f},
        {"a barrel by a corner, apart", cylinder({0, 0, 0}, 0.5f, 1), box({0.9f, 0, 0.9f}, one), 0.0f},
        {"two barrels apart", cylinder({0, 0, 0}, 0.33f, 1), cylinder({0.765f, 0, 0}, 0.33f, 1), 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(map_harness::overlap_depth(c.a, c.b), c.depth, 0.002f) << c.what;
        EXPECT_NEAR(map_harness::overlap_depth(c.b, c.a), c.depth, 0.002f) << c.what << ", the other way";
    }
    const std::vector<Solid> level = {box({0, 0, 0}, one), box({0.95f, 0, 0}, one),
                                      box({0.5f, 0, 0.995f}, one), box({5, 0, 0}, one)};
    // 5 cm is reported, half a centimetre is not.
    EXPECT_EQ(map_harness::overlapping_pairs(level), (std::vector<std::pair<size_t, size_t>>{{0, 1}}));
}

// A level of a floor, a crate, a deck with a ramp meeting it, a ramp ending under a second deck's
// edge and a ramp ending in the air.
struct FaultyLevel : ::testing::Test {
    world_test::WorldFixture f;
    orvel::World* w = nullptr;
    void SetUp() override {
        f.setup_map = [](world_test::TestMap& m) {
            m.on_build = [](world_test::TestMap& map) {
                map.floor_slab(20.0f, 20.0f, "asphalt");
                map.w.box({5.0f, 0.5f, 5.0f}, vec3(1.0f), "crate");
                map.w.box({0.0f, 1.85f, -10.0f}, {4.0f, 0.3f, 4.0f}, "metal"); // top at 2.0
                map.w.ramp({0.0f, 0.0f, -2.0f}, {0.0f, 2.0f, -8.0f}, 2.0f, "metal");
                map.w.box({10.0f, 2.1f, -10.0f}, {4.0f, 0.3f, 4.0f}, "metal"); // top at 2.25
                map.w.ramp({10.0f, 0.0f, -2.0f}, {10.0f, 2.0f, -8.0f}, 2.0f, "metal");
                map.w.ramp({-10.0f, 0.0f, -2.0f}, {-10.0f, 2.0f, -8.0f}, 2.0f, "metal");
            };
        };
        w = f.load();
        ASSERT_NE(w, nullptr);
    }
};

TEST_F(FaultyLevel, SpawnFaultsNameWhatIsWrong) {
    const map_harness::PlayArea area{{-20.0f, -20.0f}, {20.0f, 20.0f}};
    struct Case {
        vec3 at;
        const char* fault; // a word of the expected fault, or null for none
    };
    const Case cases[] = {
        {{0.0f, 0.1f, 10.0f}, nullptr},       {{5.2f, 0.1f, 5.0f}, "inside"}, // in the crate
        {{5.0f, 0.1f, 5.7f}, "inside"},       // 0.2 m from the crate's face: the capsule reaches it
        {{0.0f, 0.4f, 10.0f}, "floor below"}, // 0.4 m up
        {{0.0f, 0.1f, 25.0f}, "play area"},   // past the edge of the play area
        {{0.0f, 2.1f, -10.0f}, nullptr},      // on the deck
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = map_harness::spawn_faults(*w, c.at, area);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << faults.front();
            continue;
        }
        ASSERT_FALSE(faults.empty()) << c.fault;
        EXPECT_NE(faults.front().find(c.fault), std::string::npos) << faults.front();
    }
}

TEST_F(FaultyLevel, RampFaultsFindLipsAndDrops) {
    const std::vector<orvel::World::RampLine>& ramps = w->ramps();
    ASSERT_EQ(ramps.size(), 3u);
    EXPECT_TRUE(map_harness::ramp_faults(*w, ramps[0]).empty())
        << map_harness::ramp_faults(*w, ramps[0]).front();
    const std::vector<std::string> lip = map_harness::ramp_faults(*w, ramps[1]);
    ASSERT_EQ(lip.size(), 1u);
    EXPECT_NE(lip[0].find("more than a step"), std::string::npos) << lip[0];
    const std::vector<std::string> drop = map_harness::ramp_faults(*w, ramps[2]);
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_NE(drop[0].find("no floor"), std::string::npos) << drop[0]; // the ground is 2 m below
}

} // namespace
