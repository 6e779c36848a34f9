// The woodland's tree scatter: its rules, its independence from the global generator, and the
// trunks the world builds from it (the trunks are collision the game server rebuilds).
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "game/world/maps/woodland_map.h"
#include "tests/game/world/world_fixture.h"

#include <gtest/gtest.h>

namespace {

using glm::vec3;
using orvel::WoodlandMap;
using world_test::WorldFixture;

double ground_distance(float x, float z, float cx, float cz) {
    return std::hypot(double(x) - double(cx), double(z) - double(cz));
}

WoodlandMap* load_woodland(WorldFixture& f) {
    f.game->map_id = "woodland";
    orvel::World* w = f.load();
    return w ? dynamic_cast<WoodlandMap*>(w->map.get()) : nullptr;
}

TEST(WoodlandTrees, KeepClearHoldsTheLandmarksThenEverySpawn) {
    WorldFixture f(false);
    WoodlandMap* map = load_woodland(f);
    ASSERT_NE(map, nullptr);
    const std::vector<vec3>& c = map->_keep_clear;
    const std::vector<vec3> spawns = map->spawns();
    ASSERT_EQ(c.size(), 6u + spawns.size());
    EXPECT_EQ(c[0], vec3(4.0f, 28.0f, 7.0f)); // the player's start
    EXPECT_EQ(c[5], vec3(0.0f, 0.0f, 10.0f)); // the middle
    for (size_t i = 0; i < spawns.size(); ++i)
        EXPECT_EQ(c[6 + i], vec3(spawns[i].x, spawns[i].z, WoodlandMap::SPAWN_CLEARING)) << i;
}

TEST(WoodlandTrees, ScatterKeepsClearOfCirclesAndOfEachOther) {
    WorldFixture f(false);
    WoodlandMap* map = load_woodland(f);
    ASSERT_NE(map, nullptr);
    struct Case {
        const char* what;
        std::vector<vec3> circles;
    };
    // The map's own circles; none at all (the cap of 62 decides); one circle over the whole play
    // area (the cap of 900 tries decides, and no tree stands).
    const Case cases[] = {{"the map's", map->_keep_clear}, {"none", {}}, {"all", {{0.0f, 0.0f, 100.0f}}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const WoodlandMap::TreeScatter s = WoodlandMap::tree_spots(k.circles);
        EXPECT_LE(int(s.solid.size()), WoodlandMap::MAX_TREES);
        EXPECT_LE(s.tries, WoodlandMap::MAX_TRIES);
        EXPECT_TRUE(int(s.solid.size()) == WoodlandMap::MAX_TREES || s.tries == WoodlandMap::MAX_TRIES);
        ASSERT_EQ(s.ring.size(), size_t(WoodlandMap::RING_TREES));
        for (size_t i = 0; i < s.solid.size(); ++i) {
            const WoodlandMap::TreeSpot& t = s.solid[i];
            EXPECT_LE(std::abs(t.pos.x), WoodlandMap::HX - 2.0f);
            EXPECT_LE(std::abs(t.pos.z), WoodlandMap::HZ - 2.0f);
            EXPECT_EQ(t.pos.y, 0.0f);
            EXPECT_GE(t.scale, 0.85f);
            EXPECT_LT(t.scale, 1.35f);
            for (const vec3& c : k.circles)
                EXPECT_GE(ground_distance(t.pos.x, t.pos.z, c.x, c.y), c.z - 1e-5);
            for (size_t j = 0; j < i; ++j)
                EXPECT_GE(ground_distance(t.pos.x, t.pos.z, s.solid[j].pos.x, s.solid[j].pos.z),
                          WoodlandMap::TREE_SPACING - 1e-5);
        }
        // Ring trees stand in the band outside the play area's ellipse, 2 to 12 m out.
        for (const WoodlandMap::TreeSpot& t : s.ring) {
            EXPECT_GE(t.scale, 1.1f);
            EXPECT_LT(t.scale, 1.8f);
            const double ex = double(t.pos.x) / (WoodlandMap::HX + 2.0),
                         ez = double(t.pos.z) / (WoodlandMap::HZ + 2.0);
            EXPECT_GE(ex * ex + ez * ez, 1.0 - 1e-4);
        }
    }
    EXPECT_EQ(WoodlandMap::tree_spots(map->_keep_clear).solid.size(), 62u);
    EXPECT_TRUE(WoodlandMap::tree_spots({{0.0f, 0.0f, 100.0f}}).solid.empty());
}

TEST(WoodlandTrees, ScatterIgnoresAndLeavesTheGlobalGenerator) {
    const std::vector<vec3> circles = {{0.0f, 0.0f, 10.0f}, {20.0f, -10.0f, 6.0f}};
    engine::seed_global(1);
    const WoodlandMap::TreeScatter a = WoodlandMap::tree_spots(circles);
    // The global stream goes on as if the scatter had not run.
    EXPECT_EQ(engine::randf(), engine::Rng(1).randf());
    engine::seed_global(99);
    engine::randf();
    const WoodlandMap::TreeScatter b = WoodlandMap::tree_spots(circles);
    ASSERT_EQ(a.solid.size(), b.solid.size());
    EXPECT_EQ(a.tries, b.tries);
    for (size_t i = 0; i < a.solid.size(); ++i) {
        EXPECT_EQ(a.solid[i].pos, b.solid[i].pos);
        EXPECT_EQ(a.solid[i].scale, b.solid[i].scale);
    }
    for (size_t i = 0; i < a.ring.size(); ++i) EXPECT_EQ(a.ring[i].pos, b.ring[i].pos);
}

// Known answers for a server author rebuilding the scatter: the first solid tree, the last one,
// and the tries it took, from the map's own keep-clear circles.
TEST(WoodlandTrees, TheScatterGivesTheKnownTrees) {
    WorldFixture f(false);
    WoodlandMap* map = load_woodland(f);
    ASSERT_NE(map, nullptr);
    const WoodlandMap::TreeScatter s = WoodlandMap::tree_spots(map->_keep_clear);
    ASSERT_EQ(s.solid.size(), 62u);
    EXPECT_EQ(s.tries, 112);
    EXPECT_EQ(s.solid.front().pos, vec3(25.1132011f, 0.0f, -6.30219316f));
    EXPECT_EQ(s.solid.front().scale, 1.1179179f);
    EXPECT_EQ(s.solid.back().pos, vec3(17.6941872f, 0.0f, -26.2843571f));
    EXPECT_EQ(s.solid.back().scale, 1.33001447f);
}

// Every solid tree is a trunk of collision where the scatter put it, and nothing else of a tree
// collides; loading again after other draws builds the same trunks.
TEST(WoodlandTrees, TheWorldBuildsTheScatterAsTrunks) {
    struct Trunk {
        vec3 centre;
        float radius, height;
        bool operator==(const Trunk&) const = default;
    };
    auto trunks_of = [](const orvel::World& w) {
        std::vector<Trunk> out;
        std::vector<engine::CollisionShape3D*> shapes;
        w.nav->collect_of_type<engine::CollisionShape3D>(shapes);
        for (const engine::CollisionShape3D* s : shapes)
            if (const auto* c = s->shape_as<engine::CylinderShape>(); c && c->height() > 2.0f)
                out.push_back({s->global_position(), c->radius(), c->height()}); // not the 1 m barrels
        return out;
    };
    WorldFixture f(false);
    WoodlandMap* map = load_woodland(f);
    ASSERT_NE(map, nullptr);
    const std::vector<Trunk> first = trunks_of(map->w);
    const WoodlandMap::TreeScatter s = WoodlandMap::tree_spots(map->_keep_clear);
    ASSERT_EQ(first.size(), s.solid.size());
    for (size_t i = 0; i < s.solid.size(); ++i) {
        const float k = s.solid[i].scale;
        EXPECT_EQ(first[i].centre, s.solid[i].pos + vec3(0.0f, 2.5f * k, 0.0f)) << i;
        EXPECT_EQ(first[i].radius, 0.38f * k);
        EXPECT_EQ(first[i].height, 5.0f * k);
    }
    std::vector<engine::CollisionShape3D*> outside_shapes;
    map->w.outside->collect_of_type<engine::CollisionShape3D>(outside_shapes);
    EXPECT_TRUE(outside_shapes.empty());

    engine::seed_global(12345);
    for (int i = 0; i < 17; ++i) engine::randf();
    WoodlandMap* again = load_woodland(f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(trunks_of(again->w), first);
}

} // namespace
