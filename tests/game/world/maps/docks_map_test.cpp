// The docks as the world scene loads them: the quay's edges (kerbs, invisible walls, bollards), the
// lamps after the sodium override and their rank in the light budget, the override's reach, and
// the water and skyline outside.
#include "engine/core/math.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/shader.h"
#include "game/world/maps/docks_map.h"
#include "tests/game/world/world_fixture.h"

#include <algorithm>
#include <cmath>

using namespace world_test;
using glm::vec3;
using orvel::DocksMap;

namespace {

constexpr float EPS = 1e-3f;

// A static body's first collision shape with its place in the world.
struct Solid {
    const engine::Shape* shape;
    engine::Transform3D at;
    bool drawn; // the body carried a mesh when it was built (batching moves the mesh, not the body)
};

std::vector<Solid> solids(const World& w) {
    std::vector<engine::StaticBody3D*> bodies;
    w.nav->collect_of_type<engine::StaticBody3D>(bodies);
    std::vector<Solid> out;
    for (engine::StaticBody3D* b : bodies) {
        auto* cs = b->find_child_of_type<engine::CollisionShape3D>(false);
        if (!cs || !cs->shape()) continue;
        out.push_back({cs->shape().get(), b->global_transform(), b->has_meta("drawn")});
    }
    return out;
}

World* load_docks(WorldFixture& f, const std::function<void(World&)>& prepare = {}) {
    f.game->map_id = "docks";
    World* w = f.load([&](World& world) {
        // Bodies with a mesh are marked before batching takes the meshes away.
        world.load_observer = [&world](std::string_view step) {
            if (step != "build_outside") return;
            std::vector<engine::StaticBody3D*> bodies;
            world.nav->collect_of_type<engine::StaticBody3D>(bodies);
            for (engine::StaticBody3D* b : bodies)
                if (b->find_child_of_type<engine::MeshInstance3D>(false)) b->set_meta("drawn", true);
        };
        if (prepare) prepare(world);
    });
    return w;
}

TEST(DocksMap, BollardsSplitAnEdgeIntoNineMetreParts) {
    struct Case {
        float length;
        int bollards;
    };
    // The nine edges of the quay and the pier, and the boundaries of the rule.
    const Case cases[] = {{76, 7}, {82, 8}, {36, 3}, {34, 2}, {18, 1},     {12, 0},
                          {8, 0},  {4, 0},  {0, 0},  {9, 0},  {17.99f, 0}, {27, 2}};
    for (const Case& c : cases) EXPECT_EQ(DocksMap::bollard_count(c.length), c.bollards) << c.length;
}

TEST(DocksMap, EveryEdgeHasAKerbAWallAndItsBollards) {
    WorldFixture f(false);
    World* w = load_docks(f);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->map_id, "docks");
    std::vector<float> kerb_lengths;
    int bollards = 0, quay_walls = 0, deck_walls = 0;
    std::vector<float> south_bollards;
    for (const Solid& s : solids(*w)) {
        if (const auto* c = dynamic_cast<const engine::CylinderShape*>(s.shape)) {
            if (std::abs(c->radius() - 0.25f) > EPS) continue; // the barrels
            ++bollards;
            EXPECT_NEAR(s.at.origin.y, 0.35f, EPS);
            if (std::abs(s.at.origin.z - 42.0f) < EPS) south_bollards.push_back(s.at.origin.x);
            continue;
        }
        const auto* box = dynamic_cast<const engine::BoxShape*>(s.shape);
        if (!box) continue;
        const vec3 size = box->size();
        const vec3 along = s.at.basis[0]; // a kerb's and a wall's length runs along its local x
        const bool along_z = std::abs(along.z) > std::abs(along.x);
        if (!s.drawn) {
            // Invisible walls: 6 m from the quay or from the deck up.
            EXPECT_NEAR(size.y, 6.0f, EPS);
            EXPECT_NEAR(size.z, 0.5f, EPS);
            const float foot = s.at.origin.y - size.y / 2.0f;
            if (std::abs(foot) < EPS)
                ++quay_walls;
            else if (std::abs(foot - DocksMap::DECK) < EPS)
                ++deck_walls;
            else
                ADD_FAILURE() << "a wall standing on " << foot;
            continue;
        }
        if (std::abs(size.z - 0.4f) < EPS && size.y < 0.32f && s.at.origin.y < 0.2f) {
            // A kerb: 0.31 m when it runs along z, 0.3 m along x, standing on the quay.
            EXPECT_NEAR(size.y, along_z ? 0.31f : 0.3f, 1e-5f) << "kerb of " << size.x;
            EXPECT_NEAR(s.at.origin.y, size.y / 2.0f, 1e-5f);
            kerb_lengths.push_back(size.x);
        }
    }
    std::sort(kerb_lengths.begin(), kerb_lengths.end());
    const std::vector<float> want_kerbs{4, 8, 12, 18, 18, 34, 36, 76, 82};
    ASSERT_EQ(kerb_lengths.size(), want_kerbs.size());
    for (size_t i = 0; i < want_kerbs.size(); ++i) EXPECT_NEAR(kerb_lengths[i], want_kerbs[i], EPS);
    EXPECT_EQ(quay_walls, 9);
    EXPECT_EQ(deck_walls, 3);
    EXPECT_EQ(bollards, 22);
    std::sort(south_bollards.begin(), south_bollards.end());
    const std::vector<float> want_south{-28.5f, -19.0f, -9.5f, 0.0f, 9.5f, 19.0f, 28.5f};
    ASSERT_EQ(south_bollards.size(), want_south.size());
    for (size_t i = 0; i < want_south.size(); ++i) EXPECT_NEAR(south_bollards[i], want_south[i], EPS);
}

TEST(DocksMap, LampsTurnSodiumButTheFlickerLightAndTheCraneSpotsKeepTheirOwn) {
    WorldFixture f(false);
    World* w = load_docks(f);
    ASSERT_NE(w, nullptr);
    std::vector<engine::OmniLight3D*> omni;
    w->collect_of_type<engine::OmniLight3D>(omni);
    ASSERT_EQ(w->flicker_lights.size(), 1u);
    const engine::OmniLight3D* flicker = w->flicker_lights[0].get();
    ASSERT_NE(flicker, nullptr);
    int sodium = 0;
    for (const engine::OmniLight3D* l : omni) {
        if (w->player && w->player->is_ancestor_of(l)) {
            // The player's own lights (the muzzle flash) are no lamps.
            EXPECT_FALSE(l->color.r == 1.0f && l->color.g == 0.62f && l->range == 15.0f) << l->path();
            continue;
        }
        if (l == flicker) continue;
        ++sodium;
        EXPECT_EQ(l->color.r, DocksMap::SODIUM.r);
        EXPECT_EQ(l->color.g, DocksMap::SODIUM.g);
        EXPECT_EQ(l->color.b, DocksMap::SODIUM.b);
        EXPECT_EQ(l->energy, 2.0f);
        EXPECT_EQ(l->range, 15.0f);
    }
    EXPECT_EQ(sodium, 9); // the shed's two, the pier's lamp post and six more
    EXPECT_EQ(flicker->energy, 1.2f);
    EXPECT_EQ(flicker->range, 7.0f);
    EXPECT_EQ(flicker->color.b, 1.0f);
    EXPECT_NEAR(glm::length(flicker->position() - vec3(17.0f, 2.4f, -2.0f)), 0.0f, EPS);

    std::vector<engine::SpotLight3D*> spots;
    w->collect_of_type<engine::SpotLight3D>(spots);
    ASSERT_EQ(spots.size(), 2u);
    for (const engine::SpotLight3D* s : spots) {
        EXPECT_EQ(s->energy, 4.0f);
        EXPECT_EQ(s->range, 26.0f);
        EXPECT_EQ(s->spot_angle, 35.0f);
        // Aimed from under the machinery house at the quay between the crane's legs.
        const float cx = s->position().x - 1.6f;
        const vec3 want = glm::normalize(vec3(cx, 0.0f, -33.0f) - s->position());
        EXPECT_GT(glm::dot(s->direction(), want), 0.9999f);
    }

    // The budget ranks the spots (4 x 26^2 = 2704) before the lamps (450) and the flicker light
    // (58.8).
    ASSERT_EQ(w->_lamps.size(), 12u);
    std::vector<float> weights;
    for (const auto& ref : w->_lamps) weights.push_back(World::_lamp_weight(*ref.get()));
    EXPECT_NEAR(weights.front(), 2704.0f, 0.1f);
    EXPECT_NEAR(weights[1], 2704.0f, 0.1f);
    for (size_t i = 2; i < 11; ++i) EXPECT_NEAR(weights[i], 450.0f, 0.1f);
    EXPECT_NEAR(weights.back(), 58.8f, 0.01f);
}

TEST(DocksMap, TheSodiumOverrideReachesNestedLightsButNotTheSoldiersOrTheHud) {
    World w;
    auto* direct = w._light({0, 3, 0}, engine::Color(1, 1, 1), 1.0f, 5.0f);
    auto* holder = w.add_new<engine::Node3D>("LampHolder");
    auto* nested = holder->add_new<engine::Node3D>("Head")->add_new<engine::OmniLight3D>();
    auto* soldier = w.enemies->add_new<engine::Node3D>("Soldier")->add_new<engine::OmniLight3D>();
    w.hud = w.add_new<engine::Node>("HUD");
    auto* hud_light = w.hud->add_new<engine::OmniLight3D>();
    auto* spot = w.add_new<engine::SpotLight3D>();
    for (engine::Light3D* l : std::initializer_list<engine::Light3D*>{soldier, hud_light, spot})
        l->energy = 0.5f;

    EXPECT_EQ(DocksMap::sodium_override(w), 2);
    for (const engine::OmniLight3D* l : {direct, nested}) {
        EXPECT_EQ(l->color.g, DocksMap::SODIUM.g);
        EXPECT_EQ(l->energy, DocksMap::SODIUM_ENERGY);
        EXPECT_EQ(l->range, DocksMap::SODIUM_RANGE);
    }
    for (const engine::Light3D* l : std::initializer_list<const engine::Light3D*>{soldier, hud_light, spot})
        EXPECT_EQ(l->energy, 0.5f);
}

// What build_outside made, seen before batching merges it.
struct Outside {
    const engine::MeshInstance3D* water = nullptr;
    std::vector<std::pair<vec3, vec3>> windows; // centre, size
    std::vector<std::pair<vec3, vec3>> blocks;  // the skyline's "roof" boxes: centre, size
    bool windows_unfogged = true;
};

Outside watch_outside(World& w) {
    Outside out;
    const auto roof = w._mat("roof", true);
    for (const auto& c : w.outside->children()) {
        const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
        if (!mi) continue;
        if (mi->name() == "Water") out.water = mi;
        const auto* box = dynamic_cast<const engine::BoxMesh*>(mi->mesh().get());
        if (!box) continue;
        // The windows glow at 2.5 (the beacons at 5); fog dims none of them.
        const auto* m = dynamic_cast<const engine::StandardMaterial3D*>(mi->material_override().get());
        if (m && m->emission_enabled && m->emission_energy == 2.5f) {
            out.windows.emplace_back(mi->position(), box->size());
            out.windows_unfogged = out.windows_unfogged && m->fog_disabled && !mi->cast_shadow();
        } else if (mi->material_override() == roof) {
            out.blocks.emplace_back(mi->position(), box->size());
        }
    }
    return out;
}

TEST(DocksMap, OutsideTheWaterPlaneAndASkylineThatIsTheSameOnEveryLoad) {
    WorldFixture f(false);
    std::vector<Outside> loads;
    for (int i = 0; i < 2; ++i) {
        Outside seen;
        bool water_ok = false;
        World* w = load_docks(f, [&](World& world) {
            auto mark = world.load_observer;
            world.load_observer = [&, mark](std::string_view step) {
                mark(step);
                if (step != "build_outside") return;
                seen = watch_outside(world);
                const engine::MeshInstance3D* water = seen.water;
                if (!water) return;
                const auto* plane = dynamic_cast<const engine::PlaneMesh*>(water->mesh().get());
                const auto* m = dynamic_cast<const engine::ShaderMaterial*>(water->material_override().get());
                water_ok = plane && plane->size() == glm::vec2(900.0f) && water->position().y == -1.4f && m &&
                           m->shader() && m->shader()->has_function("fragment") && m->parameters().empty() &&
                           water->child_count() == 0;
            };
        });
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(water_ok) << "a 900 m plane at -1.4 with the water shader, no parameters, no body";
        loads.push_back(seen);
    }
    const Outside& a = loads[0];
    // The tower is a "barrier" box: the roof boxes are the forty blocks.
    ASSERT_EQ(a.blocks.size(), 40u);
    EXPECT_GE(a.windows.size(), 80u);
    EXPECT_LE(a.windows.size(), 200u);
    EXPECT_TRUE(a.windows_unfogged);
    for (const auto& [centre, size] : a.blocks) {
        EXPECT_NEAR(centre.y - size.y / 2.0f, -1.4f, EPS) << "a block stands on the water";
        EXPECT_TRUE(centre.z >= -260.0f && centre.z <= -170.0f && std::abs(centre.x) <= 260.0f);
    }
    // Each window lies on the south face of a block, within its width.
    for (const auto& [centre, size] : a.windows) {
        const bool on_a_face = std::any_of(a.blocks.begin(), a.blocks.end(), [&](const auto& b) {
            const auto& [bc, bs] = b;
            return std::abs(centre.z - (bc.z + bs.z / 2.0f + 0.12f)) < EPS &&
                   centre.x - size.x / 2.0f >= bc.x - bs.x / 2.0f - EPS &&
                   centre.x + size.x / 2.0f <= bc.x + bs.x / 2.0f + EPS && centre.y > bc.y - bs.y / 2.0f &&
                   centre.y < bc.y + bs.y / 2.0f;
        });
        EXPECT_TRUE(on_a_face) << centre.x << " " << centre.y << " " << centre.z;
    }
    const Outside& b = loads[1];
    ASSERT_EQ(b.windows.size(), a.windows.size());
    for (size_t i = 0; i < a.windows.size(); ++i) {
        EXPECT_EQ(b.windows[i].first, a.windows[i].first);
        EXPECT_EQ(b.windows[i].second, a.windows[i].second);
    }
}

} // namespace
