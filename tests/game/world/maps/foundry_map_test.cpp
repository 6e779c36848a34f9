// The foundry as the world scene loads it: the sealed hall open to the sky only through its
// skylight slots, the columns, the molten metal, the lights and their ranks, the chimneys outside,
// and the haze that only the volumetric fog setting shows.
#include "engine/physics/physics_body_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/core/game_tables.h"
#include "game/world/maps/foundry_map.h"
#include "tests/game/world/world_fixture.h"

#include <algorithm>
#include <cmath>

using namespace world_test;
using glm::vec3;
using orvel::FoundryMap;

namespace {

// Loads the foundry as a match would; `at` runs right after the named load step, before batching
// merges the meshes.
World* load_foundry(WorldFixture& f, std::string_view step = {}, std::function<void(World&)> at = {}) {
    f.game->map_id = "foundry";
    return f.load([step, at](World& world) {
        if (!at) return;
        world.load_observer = [&world, step, at](std::string_view done) {
            if (done == step) at(world);
        };
    });
}

std::optional<engine::RayHit> ray(World& w, const vec3& from, const vec3& to) {
    return w.world_3d()->ext<engine::PhysicsSpace>().intersect_ray(
        {.from = from, .to = to, .mask = uint32_t(orvel::GameTables::LAYER_WORLD)});
}

// The hall's outer faces: the walls' centre lines plus half their thickness.
constexpr float OUTER_X = FoundryMap::HX + FoundryMap::WALL_THICK / 2.0f;
constexpr float OUTER_Z = FoundryMap::HZ + FoundryMap::WALL_THICK / 2.0f;

TEST(FoundryMap, TheHallIsSealedExceptForTheSkylightSlotsAbove) {
    WorldFixture f(false);
    World* w = load_foundry(f);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->map_id, "foundry");

    // Every ray out of the hall, from the floor, the catwalks and up under the roof, ends on
    // something solid inside the walls' outer faces: no opening anywhere in the walls.
    const vec3 eyes[] = {{2.0f, 1.7f, 25.0f},    {0.0f, 2.5f, 0.0f},   {-30.0f, 1.0f, -27.0f},
                         {-34.0f, 6.7f, -20.0f}, {34.0f, 6.7f, 20.0f}, {0.0f, 13.5f, -24.0f}};
    int escaped = 0;
    for (const vec3& eye : eyes)
        for (int deg = 0; deg < 360; deg += 3) {
            const float a = engine::deg_to_rad(float(deg));
            const vec3 to = eye + vec3(std::cos(a), 0.0f, std::sin(a)) * 200.0f;
            const auto hit = ray(*w, eye, to);
            const bool inside = hit && std::abs(hit->position.x) <= OUTER_X + 1e-3f &&
                                std::abs(hit->position.z) <= OUTER_Z + 1e-3f;
            if (!inside) ++escaped;
            EXPECT_TRUE(inside) << "from (" << eye.x << ", " << eye.y << ", " << eye.z << ") at " << deg
                                << " degrees";
            if (escaped > 5) return;
        }

    // Straight up: the sky through each slot (mullions and trusses are dressing), the roof's
    // underside at 14 m between them.
    for (float g : FoundryMap::SLOTS)
        for (float x : {-33.0f, -15.0f, 3.0f, 27.0f}) {
            EXPECT_FALSE(ray(*w, {x, 10.0f, g}, {x, 200.0f, g})) << "slot " << g << " at x " << x;
            EXPECT_FALSE(ray(*w, {x, 10.0f, g + 1.15f}, {x, 200.0f, g + 1.15f})) << "slot " << g;
            const auto roof = ray(*w, {x, 10.0f, g + 1.25f}, {x, 200.0f, g + 1.25f});
            ASSERT_TRUE(roof) << "past slot " << g;
            EXPECT_NEAR(roof->position.y, FoundryMap::ROOF, 1e-3f);
        }

    // The roof's edges, seen from above: 0.5 m past the north wall's centre line, 0.3 m past the
    // south wall's.
    struct Edge {
        float z;
        float top; // of what a ray from above meets first
    };
    const Edge edges[] = {{-30.45f, 14.4f}, {-30.55f, 0.0f}, {30.25f, 14.4f}, {30.35f, 0.0f}};
    for (const Edge& e : edges) {
        const auto hit = ray(*w, {5.0f, 30.0f, e.z}, {5.0f, -5.0f, e.z});
        ASSERT_TRUE(hit) << e.z;
        EXPECT_NEAR(hit->position.y, e.top, 1e-3f) << "at z " << e.z;
    }
}

TEST(FoundryMap, ColumnsStandUnderTheTrussesExceptWhereTheEastChannelRuns) {
    WorldFixture f(false);
    World* w = load_foundry(f);
    ASSERT_NE(w, nullptr);
    int columns = 0;
    for (float x : {-24.0f, -12.0f, 0.0f, 12.0f, 24.0f})
        for (float z : {-15.0f, 15.0f}) {
            const bool wanted = !(x == 12.0f && z == -15.0f);
            // A ray across the column's spot at head height, clear of the channel rail below.
            const auto hit = ray(*w, {x - 2.0f, 3.0f, z}, {x + 2.0f, 3.0f, z});
            EXPECT_EQ(bool(hit), wanted) << "(" << x << ", " << z << ")";
            if (!hit) continue;
            ++columns;
            EXPECT_NEAR(hit->position.x, x - 0.45f, 1e-3f);
            // ... and it holds the roof up: full height to 14 m.
            EXPECT_TRUE(ray(*w, {x - 2.0f, 13.9f, z}, {x + 2.0f, 13.9f, z}));
        }
    EXPECT_EQ(columns, 9);
}

TEST(FoundryMap, MoltenMetalGlowsWithoutCollisionOrShadowAndOnlyThePoolLightsFlicker) {
    WorldFixture f(false);
    struct Glowing {
        vec3 at;
        float energy;
        bool disc;
    };
    std::vector<Glowing> molten;
    std::vector<std::pair<float, bool>> lights; // weight, flickers
    World* w = load_foundry(f, "build", [&](World& world) {
        for (const auto& c : world.children()) {
            if (auto* light = dynamic_cast<const engine::OmniLight3D*>(c.get())) {
                const bool flickers = std::any_of(
                    world.flicker_lights.begin(), world.flicker_lights.end(),
                    [&](const engine::WeakRef<engine::OmniLight3D>& l) { return l.get() == light; });
                lights.emplace_back(World::_lamp_weight(*light), flickers);
                if (flickers) {
                    EXPECT_NEAR(light->position().y, 1.5f, 1e-5f) << "over a pool";
                }
                continue;
            }
            auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
            auto* mat =
                mi ? dynamic_cast<const engine::StandardMaterial3D*>(mi->material_override().get()) : nullptr;
            if (!mat || mat->shading != engine::ShadingMode::Unshaded) continue;
            EXPECT_EQ(mat->emission.r, FoundryMap::MOLTEN.r);
            EXPECT_EQ(mat->emission.g, FoundryMap::MOLTEN.g);
            EXPECT_EQ(mat->emission.b, FoundryMap::MOLTEN.b);
            EXPECT_FALSE(mi->cast_shadow());
            molten.push_back({mi->position(), mat->emission_energy,
                              dynamic_cast<const engine::CylinderMesh*>(mi->mesh().get()) != nullptr});
        }
    });
    ASSERT_NE(w, nullptr);

    // Per furnace its mouth, channel and pool; the disc in the ladle under the crane.
    ASSERT_EQ(molten.size(), 7u);
    std::sort(molten.begin(), molten.end(), [](const Glowing& a, const Glowing& b) {
        return std::tie(a.at.x, a.at.z) < std::tie(b.at.x, b.at.z);
    });
    const Glowing want[] = {{{-17.0f, 2.0f, -23.64f}, 5.0f, false}, {{-17.0f, 0.04f, -18.5f}, 3.5f, false},
                            {{-17.0f, 0.72f, -12.0f}, 4.0f, false}, {{-4.0f, 6.48f, -6.0f}, 4.0f, true},
                            {{13.0f, 2.0f, -23.64f}, 5.0f, false},  {{13.0f, 0.04f, -18.5f}, 3.5f, false},
                            {{13.0f, 0.72f, -12.0f}, 4.0f, false}};
    for (size_t i = 0; i < molten.size(); ++i) {
        EXPECT_EQ(molten[i].at, want[i].at) << i;
        EXPECT_EQ(molten[i].energy, want[i].energy) << i;
        EXPECT_EQ(molten[i].disc, want[i].disc) << i;
    }
    // Nothing of the molten metal collides: the pool's surface lies on its basin, the channel
    // runs on the floor and nothing stands over either.
    EXPECT_NEAR(ray(*w, {13.0f, 3.0f, -12.0f}, {13.0f, -1.0f, -12.0f})->position.y, 0.7f, 1e-3f);
    EXPECT_NEAR(ray(*w, {-17.0f, 3.0f, -18.5f}, {-17.0f, -1.0f, -18.5f})->position.y, 0.0f, 1e-3f);

    // The light budget's ranks (energy x range squared): the furnace mouths, the ten lamps, the
    // two pools (the only flickering lights) and the booth.
    std::sort(lights.begin(), lights.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    ASSERT_EQ(lights.size(), 15u);
    for (size_t i = 0; i < lights.size(); ++i) {
        const float weight = i < 2 ? 1024.0f : i < 12 ? 236.6f : i < 14 ? 128.0f : 20.0f;
        EXPECT_NEAR(lights[i].first, weight, 1e-3f) << i;
        EXPECT_EQ(lights[i].second, i == 12 || i == 13) << i;
    }
    EXPECT_EQ(w->flicker_lights.size(), 2u);
}

TEST(FoundryMap, TheChimneysCarryTheStacksOnAboveTheRoofAndNothingOutsideCollides) {
    WorldFixture f(false);
    std::vector<std::pair<vec3, vec3>> outside; // centre, size
    size_t bodies = 0;
    World* w = load_foundry(f, "build_outside", [&](World& world) {
        for (const auto& c : world.outside->children()) {
            if (auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get()))
                if (auto* box = dynamic_cast<const engine::BoxMesh*>(mi->mesh().get()))
                    outside.emplace_back(mi->position(), box->size());
            if (dynamic_cast<const engine::PhysicsBody3D*>(c.get())) ++bodies;
        }
    });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(bodies, 0u);
    ASSERT_EQ(outside.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& [at, size] = outside[i];
        EXPECT_EQ(at.x, FoundryMap::FURNACES[i]);
        EXPECT_NEAR(at.y - size.y / 2.0f, FoundryMap::ROOF, 1e-5f) << "from the roof's underside";
        EXPECT_NEAR(at.y + size.y / 2.0f, 26.0f, 1e-5f);
        // Straight over its furnace's stack: the stack's faces lie 1.5 m to either side of the
        // chimney's centre, along x and along z.
        const auto west = ray(*w, {at.x - 3.0f, 13.0f, at.z}, {at.x, 13.0f, at.z});
        const auto north = ray(*w, {at.x, 13.0f, at.z - 2.5f}, {at.x, 13.0f, at.z});
        ASSERT_TRUE(west && north);
        EXPECT_NEAR(west->position.x, at.x - 1.5f, 1e-3f);
        EXPECT_NEAR(north->position.z, at.z - 1.5f, 1e-3f);
    }
    EXPECT_NEAR(outside[2].first.y + outside[2].second.y / 2.0f, -0.5f, 1e-5f) << "the sand under the floor";
}

TEST(FoundryMap, TheHazeIsVolumetricFogThatTheSettingTurnsOffAndBackOn) {
    WorldFixture f(false);
    f.game->volumetric = true;
    World* w = load_foundry(f);
    ASSERT_NE(w, nullptr);
    auto fog = [&] { return *w->environment_node()->environment(); };
    auto expect_haze = [&](const char* when) {
        const engine::Environment e = fog();
        EXPECT_TRUE(e.volumetric_fog_enabled) << when;
        EXPECT_FLOAT_EQ(e.volumetric_fog_density, 0.018f) << when;
        EXPECT_FLOAT_EQ(e.volumetric_fog_albedo.r, 0.95f) << when;
        EXPECT_FLOAT_EQ(e.volumetric_fog_albedo.g, 0.88f) << when;
        EXPECT_FLOAT_EQ(e.volumetric_fog_albedo.b, 0.8f) << when;
        EXPECT_FLOAT_EQ(e.volumetric_fog_length, 48.0f) << when;
    };
    expect_haze("at load");
    f.game->volumetric = false;
    f.game->apply_settings();
    EXPECT_FALSE(fog().volumetric_fog_enabled);
    f.game->volumetric = true;
    f.game->apply_settings();
    expect_haze("switched back on in the match");

    // The look leaves the stars and the sun's size, halo and disc to the world scene.
    const orvel::MapEnvironment look = FoundryMap(*w).environment();
    EXPECT_FALSE(look.stars || look.sun_size || look.sun_glow || look.sun_disc);
    EXPECT_EQ(look.sky_values().size(), 8u);
    EXPECT_EQ(*look.room, (std::array<float, 2>{0.85f, 0.28f}));
}

} // namespace
