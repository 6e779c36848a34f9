// The city beyond the map harness: its own rules (parapets, block windows, railings, the skyline),
// the pieces its build makes, its random draws, and that every way up a player is meant to take is
// open.
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/player/movement_rules.h"
#include "game/world/maps/city_map.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace orvel;
using glm::vec3;

namespace {

constexpr float EPS = 1e-4f;

// The city built on a bare world, as the world's load builds it (the global generator at 7).
struct BuiltCity {
    World w;
    CityMap map{w};
    BuiltCity() {
        engine::seed_global(World::BUILD_SEED);
        map.build();
        map.build_outside();
    }
};

// A solid box of the level: centre, orientation and half size.
struct Solid {
    vec3 centre;
    glm::mat3 basis;
    vec3 half;
};

std::vector<Solid> solids(const World& w) {
    std::vector<Solid> out;
    for (const auto& c : w.nav->children()) {
        auto* body = dynamic_cast<engine::StaticBody3D*>(c.get());
        if (!body) continue;
        auto* shape = body->find_child_of_type<engine::CollisionShape3D>(false);
        if (auto* box = shape ? shape->shape_as<engine::BoxShape>() : nullptr)
            out.push_back({body->position(), body->basis(), box->size() * 0.5f});
        else if (auto* cyl = shape ? shape->shape_as<engine::CylinderShape>() : nullptr)
            out.push_back(
                {body->position(), glm::mat3(1.0f), vec3(cyl->radius(), cyl->height() / 2, cyl->radius())});
    }
    return out;
}

// Whether a standing player's capsule on `feet` touches any solid (sampled along its axis).
bool capsule_hits(const std::vector<Solid>& level, const vec3& feet) {
    const float r = MovementRules::CAPSULE_RADIUS, h = MovementRules::STAND_HEIGHT;
    for (float y = r; y <= h - r + 1e-4f; y += 0.05f) {
        const vec3 p = feet + vec3(0.0f, y, 0.0f);
        for (const Solid& s : level) {
            const vec3 local = glm::transpose(s.basis) * (p - s.centre);
            const vec3 nearest = glm::clamp(local, -s.half, s.half);
            if (glm::length(local - nearest) < r - 1e-3f) return true;
        }
    }
    return false;
}

// The glows the build made: direct children of the world with an emissive box.
struct Glow {
    vec3 pos, size;
    engine::Color color;
    float energy;
};
std::vector<Glow> glows(const World& w) {
    std::vector<Glow> out;
    for (const auto& c : w.children()) {
        auto* mi = dynamic_cast<engine::MeshInstance3D*>(c.get());
        auto* box = mi ? dynamic_cast<engine::BoxMesh*>(mi->mesh().get()) : nullptr;
        auto* mat = mi ? dynamic_cast<engine::StandardMaterial3D*>(mi->material_override().get()) : nullptr;
        if (box && mat && mat->emission_enabled)
            out.push_back({mi->position(), box->size(), mat->emission, mat->emission_energy});
    }
    return out;
}

bool same_size(const vec3& a, const vec3& b) {
    return glm::all(glm::lessThan(glm::abs(a - b), vec3(EPS)));
}

} // namespace

TEST(CityRules, ParapetsLeaveOutStretchesOfAThirdOfAMetreOrLess) {
    using Span = CityMap::Span;
    struct Case {
        const char* what;
        std::vector<Span> cuts;
        std::vector<Span> want;
    };
    const Case cases[] = {
        {"no cut", {}, {{0.0f, 10.0f}}},
        {"one cut", {{4.0f, 6.0f}}, {{0.0f, 4.0f}, {6.0f, 10.0f}}},
        {"cut 0.3 from the start", {{0.3f, 2.0f}}, {{2.0f, 10.0f}}},
        {"cut 0.31 from the start", {{0.31f, 2.0f}}, {{0.0f, 0.31f}, {2.0f, 10.0f}}},
        {"cut to 0.2 before the end", {{5.0f, 9.8f}}, {{0.0f, 5.0f}}},
        {"0.25 between two cuts", {{2.0f, 4.0f}, {4.25f, 6.0f}}, {{0.0f, 2.0f}, {6.0f, 10.0f}}},
        {"cuts out of order", {{7.0f, 8.0f}, {1.0f, 2.0f}}, {{0.0f, 1.0f}, {2.0f, 7.0f}, {8.0f, 10.0f}}},
        // A cut inside another must not close the opening the first one made.
        {"nested cuts", {{2.0f, 8.0f}, {3.0f, 4.0f}}, {{0.0f, 2.0f}, {8.0f, 10.0f}}},
    };
    for (const Case& c : cases) {
        const std::vector<Span> got = CityMap::parapet_segments(0.0f, 10.0f, c.cuts);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i][0], c.want[i][0], EPS) << c.what;
            EXPECT_NEAR(got[i][1], c.want[i][1], EPS) << c.what;
        }
    }
}

TEST(CityRules, BlockWindowsAndRailPostsFollowTheirSizes) {
    // Three rows on 13 m, two on 9 to 11 m (10.6 needs 11.8, 7.6 fits 9 with 8.8).
    EXPECT_EQ(CityMap::block_rows(13.0f), (std::vector<float>{4.6f, 7.6f, 10.6f}));
    for (float h : {9.0f, 10.0f, 11.0f})
        EXPECT_EQ(CityMap::block_rows(h), (std::vector<float>{4.6f, 7.6f})) << h;
    EXPECT_EQ(CityMap::block_rows(8.8f), (std::vector<float>{4.6f}));
    // The six blocks' fronts: 7.6, 17.6, 17.6, 15.6, 12 and 19.6 m wide.
    EXPECT_EQ(CityMap::block_columns(-47.6f, -40.0f), 2);
    EXPECT_EQ(CityMap::block_columns(-47.6f, -30.0f), 6);
    EXPECT_EQ(CityMap::block_columns(32.0f, 47.6f), 5);
    EXPECT_EQ(CityMap::block_columns(-22.0f, -10.0f), 4);
    EXPECT_EQ(CityMap::block_columns(28.0f, 47.6f), 6);
    // A post at least every 2 m, both ends included, never fewer than two.
    EXPECT_EQ(CityMap::rail_posts(0.5f), 2);
    EXPECT_EQ(CityMap::rail_posts(2.0f), 2);
    EXPECT_EQ(CityMap::rail_posts(2.9f), 3);
    EXPECT_EQ(CityMap::rail_posts(9.8f), 6);
}

TEST(CitySkyline, TowersStandOutsideTheCityWithWindowsOnTheFaceTowardIt) {
    engine::Rng rng(CityMap::SKYLINE_SEED);
    const CityMap::Skyline sky = CityMap::plan_skyline(rng);
    ASSERT_FALSE(sky.towers.empty());
    EXPECT_LE(int(sky.towers.size()), CityMap::SKYLINE_TOWERS);
    EXPECT_LE(sky.candidates, CityMap::SKYLINE_CANDIDATES);
    // It stops at whichever limit comes first.
    EXPECT_TRUE(int(sky.towers.size()) == CityMap::SKYLINE_TOWERS ||
                sky.candidates == CityMap::SKYLINE_CANDIDATES);
    for (size_t k = 0; k < sky.towers.size(); ++k) {
        const CityMap::Tower& t = sky.towers[k];
        SCOPED_TRACE("tower " + std::to_string(k));
        EXPECT_TRUE(std::abs(t.foot.x) >= CityMap::SKYLINE_CLEAR_X ||
                    std::abs(t.foot.z) >= CityMap::SKYLINE_CLEAR_Z);
        EXPECT_NEAR(t.base, -0.5f - 0.013f * float(k), EPS);
        EXPECT_GE(t.size.y, 24.0f);
        EXPECT_LE(t.size.y, 85.0f);
        const bool x_face = std::abs(t.foot.x) > std::abs(t.foot.z);
        for (const CityMap::TowerWindow& win : t.windows) {
            const vec3 off = win.centre - t.foot;
            EXPECT_GE(win.centre.y, 4.0f);
            EXPECT_LE(win.centre.y, t.size.y - 3.0f);
            if (x_face) {
                // 0.06 m out from the face toward the centre, within 0.35 of its width of the middle.
                EXPECT_NEAR(off.x, -std::copysign(t.size.x / 2.0f + 0.06f, t.foot.x), EPS);
                EXPECT_LE(std::abs(off.z), 0.35f * t.size.z + EPS);
                EXPECT_TRUE(same_size(win.size, {0.1f, 1.4f, 2.4f}));
            } else {
                EXPECT_NEAR(off.z, -std::copysign(t.size.z / 2.0f + 0.06f, t.foot.z), EPS);
                EXPECT_LE(std::abs(off.x), 0.35f * t.size.x + EPS);
                EXPECT_TRUE(same_size(win.size, {2.4f, 1.4f, 0.1f}));
            }
        }
    }
    // The same seed plans the same skyline.
    engine::Rng again(CityMap::SKYLINE_SEED);
    const CityMap::Skyline second = CityMap::plan_skyline(again);
    ASSERT_EQ(second.towers.size(), sky.towers.size());
    for (size_t k = 0; k < sky.towers.size(); ++k) {
        EXPECT_EQ(second.towers[k].foot, sky.towers[k].foot);
        EXPECT_EQ(second.towers[k].palette, sky.towers[k].palette);
    }
}

TEST(CityBuild, MakesEveryPaneLightAndTowerWithTheDrawsItOwns) {
    BuiltCity city;
    World& w = city.w;
    const std::vector<Glow> lit = glows(w);

    // 60 panes on the outer walls and 62 on the blocks, each lit or dark glass.
    const auto pane = [](const vec3& s) {
        return same_size(s, {1.3f, 1.7f, 0.12f}) || same_size(s, {0.12f, 1.7f, 1.3f});
    };
    const size_t lit_panes = size_t(std::count_if(
        lit.begin(), lit.end(), [&](const Glow& g) { return pane(g.size) && g.energy == 2.2f; }));
    size_t dark_panes = 0;
    const auto glass = w._mat("glass_dark");
    for (const auto& c : w.nav->children())
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(c.get()))
            if (auto* box = dynamic_cast<engine::BoxMesh*>(mi->mesh().get());
                box && pane(box->size()) && mi->material_override() == glass)
                ++dark_panes;
    EXPECT_EQ(lit_panes + dark_panes, 122u);
    // About 35 to 40 in a hundred are lit: a generator that never or always lit would show.
    EXPECT_GT(lit_panes, 25u);
    EXPECT_LT(lit_panes, 75u);

    // Every tower under Outside, five windows each; then the ridge.
    engine::Rng rng(CityMap::SKYLINE_SEED);
    const size_t towers = CityMap::plan_skyline(rng).towers.size();
    size_t tower_boxes = 0;
    for (const auto& c : w.outside->children())
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(c.get());
            mi && dynamic_cast<engine::BoxMesh*>(mi->mesh().get()))
            ++tower_boxes;
    EXPECT_EQ(tower_boxes, towers);
    const size_t windows = size_t(std::count_if(lit.begin(), lit.end(), [](const Glow& g) {
        return g.energy == 2.0f && g.color.r == CityMap::WARM.r && g.color.g == CityMap::WARM.g;
    }));
    EXPECT_EQ(windows, towers * CityMap::TOWER_WINDOWS);

    // Thirteen lamps and interior lights, none of them flickering.
    size_t lights = 0;
    for (const auto& c : w.children())
        if (dynamic_cast<engine::OmniLight3D*>(c.get())) ++lights;
    EXPECT_EQ(lights, 13u);
    EXPECT_TRUE(w.flicker_lights.empty());

    // Fifteen barrel colours from the global generator, and nothing else drawn from it.
    engine::Rng fifteen(World::BUILD_SEED);
    for (int i = 0; i < 15; ++i) fifteen.randf();
    EXPECT_EQ(engine::global_rng().randf(), fifteen.randf());
}

TEST(CityBuild, WindowsAndSkylineIgnoreTheGlobalGenerator) {
    const auto pattern = [](uint64_t global_seed) {
        World w;
        CityMap map{w};
        engine::seed_global(global_seed);
        map.build();
        map.build_outside();
        std::vector<std::string> out;
        for (const Glow& g : glows(w))
            out.push_back(std::to_string(g.pos.x) + "," + std::to_string(g.pos.y) + "," +
                          std::to_string(g.pos.z) + ":" + std::to_string(g.color.g));
        return out;
    };
    const std::vector<std::string> first = pattern(World::BUILD_SEED);
    EXPECT_EQ(pattern(World::BUILD_SEED), first);
    EXPECT_EQ(pattern(12345), first);
}

TEST(CityBuild, EveryWayUpIsOpenForAStandingPlayer) {
    BuiltCity city;
    const std::vector<Solid> level = solids(city.w);
    // Walks a straight line, the feet rising linearly from y0 to y1, a little above the surface so
    // only what stands in the way counts.
    const auto open = [&](const char* what, const vec3& a, const vec3& b) {
        constexpr float LIFT = 0.08f;
        const int n = int(glm::length(b - a) / 0.1f) + 1;
        for (int i = 0; i <= n; ++i) {
            const vec3 feet = a + (b - a) * (float(i) / float(n)) + vec3(0.0f, LIFT, 0.0f);
            EXPECT_FALSE(capsule_hits(level, feet))
                << what << " blocked at " << feet.x << ", " << feet.y << ", " << feet.z;
        }
    };
    // The shop's roof, up its ramp from the north yard and through the north parapet's cut.
    open("shop ramp", {-14.0f, 0.0f, -31.0f}, {-14.0f, 4.2f, -21.3f});
    open("shop roof", {-14.0f, 4.2f, -21.3f}, {-14.0f, 4.2f, -19.8f});
    // Over the plank between the café's roof and the shop's, through both parapets' cuts.
    open("plank", {-27.5f, 4.22f, -15.5f}, {-20.5f, 4.22f, -15.5f});
    // The pharmacy's roof from the south.
    open("pharmacy ramp", {16.0f, 0.0f, 31.2f}, {16.0f, 4.2f, 21.3f});
    open("pharmacy roof", {16.0f, 4.2f, 21.3f}, {16.0f, 4.2f, 19.5f});
    // The parking deck from the east.
    open("deck ramp", {-19.0f, 0.0f, 30.0f}, {-28.0f, 3.5f, 30.0f});
    open("deck", {-28.0f, 3.5f, 30.0f}, {-31.0f, 3.5f, 30.0f});
    // The hotel's gallery up the inner ramp, and the balcony through the balcony door.
    open("hotel ramp", {10.9f, 0.0f, -21.6f}, {19.0f, 3.6f, -21.6f});
    open("gallery", {19.0f, 3.6f, -21.6f}, {22.5f, 3.6f, -21.6f});
    open("balcony door", {22.5f, 3.6f, -12.0f}, {22.5f, 3.6f, -8.0f});
    // Under the deck there is standing room between the pillars.
    open("under the deck", {-42.5f, 0.0f, 15.0f}, {-42.5f, 0.0f, 38.0f});
}

TEST(CityBuild, ABlockDoorLeadsOnlyIntoItsRecess) {
    BuiltCity city;
    const std::vector<Solid> level = solids(city.w);
    // Block 5 faces north at z 10 with its door at x -16; blocks 1 to 4 face south.
    EXPECT_FALSE(capsule_hits(level, {-16.0f, 0.01f, 11.3f}));
    EXPECT_TRUE(capsule_hits(level, {-16.0f, 0.01f, 12.5f}));
    EXPECT_FALSE(capsule_hits(level, {-43.8f, 0.01f, -11.3f}));
    EXPECT_TRUE(capsule_hits(level, {-43.8f, 0.01f, -12.5f}));
}

TEST(CityBuild, SpawnsAndTheStartStandClearInsideTheWalls) {
    BuiltCity city;
    const std::vector<Solid> level = solids(city.w);
    std::vector<vec3> points = city.map.spawns();
    ASSERT_EQ(points.size(), 8u);
    points.push_back(city.map.player_spawn().origin);
    for (const vec3& p : points) {
        EXPECT_LT(std::abs(p.x), CityMap::HX - 0.4f - MovementRules::CAPSULE_RADIUS);
        EXPECT_LT(std::abs(p.z), CityMap::HZ - 0.4f - MovementRules::CAPSULE_RADIUS);
        EXPECT_NEAR(p.y, 0.1f, EPS);
        EXPECT_FALSE(capsule_hits(level, p)) << p.x << ", " << p.z;
    }
    // The start faces east along the west street.
    const vec3 ahead = city.map.player_spawn().basis * vec3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(ahead.x, 1.0f, EPS);
}
