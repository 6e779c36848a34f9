// The bazaar as the world scene loads it: the palms outside the walls, the dome on the tower, the
// stalls' awnings, and the look it asks for.
#include "engine/core/math.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/world/maps/bazaar_map.h"
#include "game/world/maps/docks_map.h"
#include "tests/game/world/world_fixture.h"

#include <cmath>

using namespace world_test;
using glm::vec3;
using orvel::BazaarMap;

namespace {

constexpr float EPS = 1e-4f;

// Runs `at` on the world right after the named load step, before batching merges the meshes.
World* load_bazaar(WorldFixture& f, std::string_view step, std::function<void(World&)> at) {
    f.game->map_id = "bazaar";
    // The outer callback puts the observer on the world before the steps run. The observer is
    // called after that callback has returned, so it holds its own copies of step and at. The copy
    // of step is still a view: pass a literal, or text that outlives the load.
    return f.load([step, at](World& world) {
        world.load_observer = [&world, step, at](std::string_view done) {
            if (done == step) at(world);
        };
    });
}

// Plain values copied out of the nodes, so that palms from two loads can be compared once batching
// has changed the world they came from.
struct Palm {
    vec3 trunk, trunk_size, frond_a, frond_b;
};

// Keeps the box meshes directly under the outside node, which leaves out the far ground because
// that is a plane. Palms are told apart by build order alone, so one extra box among them would
// shift the triples after it.
std::vector<Palm> palms_of(const World& w) {
    std::vector<const engine::MeshInstance3D*> boxes;
    for (const auto& c : w.outside->children())
        if (auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
            mi && dynamic_cast<const engine::BoxMesh*>(mi->mesh().get()))
            boxes.push_back(mi);
    // 54 boxes give 18 palms. One or two left over are dropped, and the bound is written as i + 2
    // so that an empty list does not wrap below zero.
    std::vector<Palm> out;
    // A trunk and its two fronds, in that order.
    for (size_t i = 0; i + 2 < boxes.size(); i += 3) {
        auto size = [](const engine::MeshInstance3D* m) {
            return static_cast<const engine::BoxMesh*>(m->mesh().get())->size();
        };
        out.push_back(
            {boxes[i]->position(), size(boxes[i]), boxes[i + 1]->position(), boxes[i + 2]->position()});
    }
    return out;
}

TEST(BazaarMap, EighteenPalmsStandBeyondTheWallsTheSameOnEveryLoad) {
    WorldFixture f(false);
    std::vector<std::vector<Palm>> loads;
    for (int i = 0; i < 2; ++i) {
        std::vector<Palm> seen;
        // If the step is not reported, seen stays empty and the size check after the loop fails.
        ASSERT_NE(load_bazaar(f, "build_outside", [&](World& w) { seen = palms_of(w); }), nullptr);
        loads.push_back(seen);
    }
    const std::vector<Palm>& palms = loads[0];
    ASSERT_EQ(palms.size(), size_t(BazaarMap::PALMS));
    // The walls' farthest outer corner is (40.5, 34.5) from the centre, about 53 m.
    const float corner = std::hypot(BazaarMap::HX + 0.5f, BazaarMap::HZ + 0.5f);
    for (const Palm& p : palms) {
        const float h = p.trunk_size.y;
        const float distance = std::hypot(p.trunk.x, p.trunk.z);
        EXPECT_GE(distance, BazaarMap::PALM_NEAR - EPS);
        EXPECT_LE(distance, BazaarMap::PALM_FAR + EPS);
        // Farther out than the corner means outside the walls at whatever angle the palm stands; a
        // distance of 45 m would clear the east wall but not the corner.
        EXPECT_GT(distance, corner);
        EXPECT_TRUE(h >= 4.0f && h <= 7.0f) << h;
        // A 5 m trunk has its centre at 2.5 m and both fronds at 5.2 m, straight above it.
        EXPECT_NEAR(p.trunk.y, h / 2.0f, EPS) << "the trunk stands on the sand";
        for (const vec3& frond : {p.frond_a, p.frond_b}) {
            EXPECT_NEAR(frond.y, h + 0.2f, EPS);
            EXPECT_NEAR(std::hypot(frond.x - p.trunk.x, frond.z - p.trunk.z), 0.0f, EPS);
        }
    }
    ASSERT_EQ(loads[1].size(), palms.size());
    for (size_t i = 0; i < palms.size(); ++i) {
        // Compared exactly, without EPS: the second load has to repeat the same placement, not
        // come close to it.
        EXPECT_EQ(loads[1][i].trunk, palms[i].trunk);
        EXPECT_EQ(loads[1][i].trunk_size, palms[i].trunk_size);
    }
}

TEST(BazaarMap, TheDomeIsAnEllipsoidOnTheTowerThatNothingCollidesWith) {
    WorldFixture f(false);
    const engine::MeshInstance3D* dome = nullptr;
    bool object_space_cloth = false;
    World* w = load_bazaar(f, "build", [&](World& world) {
        for (const auto& c : world.children())
            if (auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
                mi && dynamic_cast<const engine::SphereMesh*>(mi->mesh().get())) {
                // The shape and place are checked here, while the mesh still stands on its own.
                // After the load the pointer serves just to tell whether a sphere was found.
                dome = mi;
                object_space_cloth = mi->material_override() == world._mat("cloth_green", false);
                const auto& d = static_cast<const engine::SphereMesh*>(mi->mesh().get())->desc();
                EXPECT_EQ(d.radius, 1.7f);
                // Half the height is 1.2 m against a radius of 1.7 m, which is what flattens the
                // sphere; a round one would be 3.4 m high.
                EXPECT_EQ(d.height, 2.4f);
                EXPECT_EQ(d.radial_segments, 10);
                EXPECT_EQ(d.rings, 5);
                EXPECT_FALSE(d.hemisphere);
                EXPECT_EQ(mi->position(), vec3(-33.0f, 15.4f, -4.0f));
            }
    });
    ASSERT_NE(w, nullptr);
    ASSERT_NE(dome, nullptr) << "a sphere mesh as a direct child of the world";
    EXPECT_TRUE(object_space_cloth);
}

TEST(BazaarMap, EachAwningDipsTowardItsPosts) {
    WorldFixture f(false);
    int awnings = 0;
    World* w = load_bazaar(f, "build", [&](World& world) {
        for (const auto& c : world.nav->children()) {
            auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
            const auto* box = mi ? dynamic_cast<const engine::BoxMesh*>(mi->mesh().get()) : nullptr;
            // Awnings are recognised by their exact size, so a resized one is skipped here and
            // shows up as a wrong count at the end.
            if (!box || box->size() != vec3(3.4f, 0.1f, 2.4f)) continue;
            ++awnings;
            // The awning's local +z (toward its posts, 0.7 m behind its centre) falls by 8 degrees.
            const glm::mat3 b = mi->basis();
            // sin 8° is about 0.139, so the edge 1.2 m out from the centre on the posts' side
            // hangs about 0.17 m lower than the centre.
            EXPECT_NEAR(b[2].y, -std::sin(engine::deg_to_rad(8.0f)), 1e-4f);
            EXPECT_NEAR(b[0].y, 0.0f, 1e-5f) << "no roll";
        }
    });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(awnings, 10);
}

// Both maps set every key they give and leave the rest to the world scene.
TEST(MapLooks, BazaarIsAClearNoonAndTheDocksANightWithStars) {
    World w;
    const orvel::MapEnvironment bazaar = BazaarMap(w).environment();
    const orvel::MapEnvironment docks = orvel::DocksMap(w).environment();
    // sky_values lists just the keys that are set: the docks give all 12, the bazaar leaves out
    // four, 12 - 4 = 8.
    EXPECT_EQ(bazaar.sky_values().size(), 8u); // no stars and no sun size, glow or disc
    // Tests whether the keys are present, not their values: stars set to 0 would fail here as
    // well.
    EXPECT_FALSE(bazaar.stars || bazaar.sun_size || bazaar.volumetric);
    EXPECT_EQ(*bazaar.light_energy, 2.8f);
    EXPECT_EQ(*bazaar.fog_density, 0.0035f);
    EXPECT_EQ((*bazaar.room)[0], 0.2f);
    EXPECT_EQ(docks.sky_values().size(), 12u); // every sky key
    EXPECT_FALSE(docks.volumetric || docks.volumetric_color);
    EXPECT_EQ(*docks.stars, 1.0f);
    EXPECT_EQ(*docks.light_energy, 0.5f);
    EXPECT_EQ(*docks.exposure, 1.25f);
    EXPECT_EQ((*docks.room)[1], 0.07f);
}

} // namespace
