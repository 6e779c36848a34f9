// The yard and its dressing, beyond the harness: the outer wall and the floor's reach, the ways up
// to the tower deck, the warehouse's openings, the dressing's stains by setting, the drums'
// hidden collision, the flood lights on the phone's light budget, and the known first draw of
// the global generator as the yard takes it.
#include "engine/core/random.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/decal.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/core/game.h"
#include "game/core/game_tables.h"
#include "game/player/movement_rules.h"
#include "game/player/player.h"
#include "game/world/world_details.h"
#include "tests/game/world/maps/map_harness.h"

#include <gtest/gtest.h>

namespace {

using glm::vec3;
using orvel::MovementRules;
using orvel::World;

constexpr uint32_t WORLD_LAYER = uint32_t(orvel::GameTables::LAYER_WORLD);

engine::PhysicsSpace& space(World& w) {
    return w.world_3d()->ext<engine::PhysicsSpace>();
}

std::optional<engine::RayHit> ray(World& w, vec3 from, vec3 to) {
    return space(w).intersect_ray({.from = from, .to = to, .mask = WORLD_LAYER});
}

std::unique_ptr<map_harness::LoadedMap> load_yard(const map_harness::LoadOptions& o = {}) {
    auto m = map_harness::load_map("yard", o);
    EXPECT_NE(m, nullptr);
    return m;
}

TEST(Yard, OuterWallFacesStand42MetresOutAndTheFloorReaches43) {
    auto m = load_yard();
    ASSERT_TRUE(m);
    World& w = *m->world;
    // Between the pillars (every 12 m), out from 38 m toward each side.
    const vec3 toward[] = {{0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    for (const vec3& d : toward) {
        const vec3 across(d.z, 0.0f, -d.x);
        const vec3 from = d * 38.0f + across * 6.0f + vec3(0.0f, 1.0f, 0.0f);
        const auto hit = ray(w, from, from + d * 60.0f);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(glm::dot(hit->position, d), 42.0f, 1e-4f) << "side toward " << d.x << ", " << d.z;
        // The floor's top is at 0 out to 43 m, and ends there.
        const vec3 edge = d * 42.95f + across * 6.0f;
        const auto floor = ray(w, edge + vec3(0.0f, 0.5f, 0.0f), edge - vec3(0.0f, 0.5f, 0.0f));
        ASSERT_TRUE(floor);
        EXPECT_NEAR(floor->position.y, 0.0f, 1e-5f);
        const vec3 past = d * 43.05f + across * 6.0f;
        EXPECT_FALSE(ray(w, past + vec3(0.0f, -0.01f, 0.0f), past - vec3(0.0f, 2.0f, 0.0f)));
    }
}

// Walks a polyline as a player would: the floor under every 10 cm is walkable, never more than a
// step from the last, and a standing player fits above it.
std::vector<std::string> walk_faults(World& w, const std::vector<vec3>& path) {
    std::vector<std::string> out;
    const engine::CapsuleShape capsule(MovementRules::CAPSULE_RADIUS, MovementRules::STAND_HEIGHT);
    float last = path.front().y;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        // Between the corners, never on them: a corner may lie on an edge, where a ray down meets
        // the edge's side as well as its top.
        const int n = int(glm::distance(path[i], path[i + 1]) / 0.1f) + 1;
        for (int k = 0; k < n; ++k) {
            const vec3 p = glm::mix(path[i], path[i + 1], (float(k) + 0.5f) / float(n));
            const std::string at = "at (" + std::to_string(p.x) + ", " + std::to_string(p.z) + "): ";
            const auto hit = ray(w, {p.x, last + 1.0f, p.z}, {p.x, last - 1.0f, p.z});
            if (!hit || hit->normal.y < std::cos(engine::deg_to_rad(MovementRules::FLOOR_MAX_ANGLE_DEG))) {
                out.push_back(at + "no walkable floor");
                return out;
            }
            if (std::abs(hit->position.y - last) > MovementRules::STEP_HEIGHT_MAX) {
                out.push_back(at + "an edge of " + std::to_string(hit->position.y - last) + " m");
                return out;
            }
            last = hit->position.y;
            const vec3 body = hit->position + vec3(0.0f, 0.05f + MovementRules::STAND_HEIGHT * 0.5f, 0.0f);
            const auto inside = space(w).intersect_shape(
                {.shape = &capsule, .transform = engine::Transform3D(body), .mask = WORLD_LAYER});
            const auto deepest = std::max_element(
                inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.depth < b.depth; });
            if (deepest != inside.end() && deepest->depth > 0.001f) {
                const auto* hit_body = dynamic_cast<const engine::Node3D*>(deepest->collider);
                const vec3 c = hit_body ? hit_body->global_position() : vec3(NAN);
                out.push_back(at + "no room for a standing player: a solid centred at (" +
                              std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) +
                              ") is in the way");
                return out;
            }
        }
    }
    if (std::abs(last - path.back().y) > 0.01f) out.push_back("ends at " + std::to_string(last) + " m");
    return out;
}

TEST(Yard, TheOfficeRampAndTheBridgeAndTheTowerRampReachTheDeck) {
    auto m = load_yard();
    ASSERT_TRUE(m);
    World& w = *m->world;
    // Up the office ramp to the landing, across the upper floor, through the upper east door,
    // over the bridge to the deck.
    const std::vector<vec3> office = {{-32.75f, 0.0f, 13.4f}, {-32.75f, 0.0f, 12.6f}, {-32.75f, 3.5f, 3.0f},
                                      {-32.75f, 3.5f, 1.0f},  {-30.0f, 3.5f, 0.0f},   {-22.0f, 3.5f, 0.0f},
                                      {-5.0f, 3.5f, 0.0f},    {0.0f, 3.5f, 0.0f}};
    const std::vector<std::string> up_office = walk_faults(w, office);
    EXPECT_TRUE(up_office.empty()) << up_office.front();
    // The tower's own ramp from the south.
    const std::vector<vec3> tower = {
        {0.0f, 0.0f, 19.0f}, {0.0f, 0.0f, 17.0f}, {0.0f, 3.5f, 5.0f}, {0.0f, 3.5f, 0.0f}};
    const std::vector<std::string> up_tower = walk_faults(w, tower);
    EXPECT_TRUE(up_tower.empty()) << up_tower.front();
}

TEST(Yard, WarehouseSouthWallHasTwoDoorsAndAWindowBandBetween) {
    auto m = load_yard();
    ASSERT_TRUE(m);
    World& w = *m->world;
    struct Case {
        float x, y;
        bool open;
    };
    // Doors 3.2 m wide at x -6 and 6 up to 3.6 m; the band 6 m wide from 4.5 to 5.6 m.
    const Case cases[] = {{-6.0f, 1.0f, true}, {-7.5f, 1.0f, true},  {-7.7f, 1.0f, false},
                          {-4.5f, 3.5f, true}, {-6.0f, 3.7f, false}, {6.0f, 1.0f, true},
                          {4.3f, 1.0f, false}, {7.5f, 2.0f, true},   {0.0f, 5.0f, true},
                          {-2.9f, 5.0f, true}, {3.1f, 5.0f, false},  {0.0f, 4.4f, false},
                          {0.0f, 5.7f, false}, {0.0f, 1.0f, false}};
    for (const Case& c : cases) {
        // Short rays through the wall's thickness only (racks and crates stand inside).
        const bool blocked = bool(ray(w, {c.x, c.y, -20.5f}, {c.x, c.y, -21.5f}));
        EXPECT_EQ(!blocked, c.open) << "x " << c.x << ", " << c.y << " m up";
    }
}

TEST(YardDressing, StainsAndStreaksFollowTheDetailsAndTheRenderer) {
    struct Case {
        int details;
        bool phone;
        int floor, streaks; // streaks per side
    };
    const Case cases[] = {{0, false, 13, 2}, {1, false, 46, 9}, {2, false, 69, 13},
                          {0, true, 4, 1},   {1, true, 14, 3},  {2, true, 21, 4}};
    for (const Case& c : cases) {
        const float amount = orvel::WorldDetails::amount_for(c.details);
        EXPECT_EQ(orvel::WorldDetails::floor_stain_count(amount, c.phone), c.floor);
        EXPECT_EQ(orvel::WorldDetails::streak_count(amount, c.phone), c.streaks);
        auto m = load_yard({.details = c.details, .mobile_renderer = c.phone});
        ASSERT_TRUE(m);
        std::vector<engine::Decal*> stains;
        m->world->collect_of_type<engine::Decal>(stains);
        // Three oil stains besides.
        EXPECT_EQ(int(stains.size()), c.floor + 3 + 4 * c.streaks)
            << "details " << c.details << " phone " << c.phone;
    }
    // Out of range settings count as the nearest.
    EXPECT_EQ(orvel::WorldDetails::amount_for(-1), orvel::WorldDetails::amount_for(0));
    EXPECT_EQ(orvel::WorldDetails::amount_for(7), orvel::WorldDetails::amount_for(2));
}

TEST(YardDressing, StreaksLieOnTheOuterWallsInnerFaces) {
    auto m = load_yard();
    ASSERT_TRUE(m);
    std::vector<engine::Decal*> stains;
    m->world->collect_of_type<engine::Decal>(stains);
    int streaks = 0;
    for (engine::Decal* d : stains) {
        const engine::Transform3D t = d->global_transform();
        if (std::abs(t.basis[1].y) > 0.5f) continue; // a floor stain projects downward
        ++streaks;
        // The decal projects along its -y, outward onto the wall 0.2 m behind its centre.
        const vec3 out = -glm::normalize(t.basis[1]);
        EXPECT_NEAR(glm::dot(t.origin, out), 41.8f, 1e-3f);
        EXPECT_NEAR(std::max(std::abs(out.x), std::abs(out.z)), 1.0f, 1e-5f);
        // From 0.3 m up.
        EXPECT_NEAR(t.origin.y - d->size.z * 0.5f, 0.3f, 1e-4f);
        // The wall is there, within the decal's reach.
        const auto hit = ray(*m->world, t.origin, t.origin + out * d->size.y);
        EXPECT_TRUE(hit);
    }
    EXPECT_EQ(streaks, 4 * 9);
}

TEST(YardDressing, EachDrumIsWalkedAgainstThroughItsHiddenBox) {
    std::vector<std::string> drums;
    auto m = load_yard({.at_build = [&drums](World& w) {
        for (const auto& c : w.children())
            if (c->name().starts_with("Drum")) {
                const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
                // The drum's own cylinder lies on its side and collides with nothing.
                if (mi && c->children().empty()) drums.push_back(c->name());
            }
    }});
    ASSERT_TRUE(m);
    EXPECT_EQ(drums.size(), 3u);
    const engine::CapsuleShape capsule(MovementRules::CAPSULE_RADIUS, MovementRules::STAND_HEIGHT);
    for (const vec3& p : {vec3(5.0f, 0.0f, 30.0f), vec3(-28.0f, 0.0f, 32.0f), vec3(25.0f, 0.0f, -25.0f)}) {
        // A player touching the drum's side stands in the hidden box...
        const auto hits =
            space(*m->world).intersect_shape({.shape = &capsule,
                                              .transform = engine::Transform3D(p + vec3(0.6f, 0.95f, 0.0f)),
                                              .mask = WORLD_LAYER});
        ASSERT_EQ(hits.size(), 1u);
        const auto* body = dynamic_cast<const engine::StaticBody3D*>(hits[0].collider);
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->is_visible());
        EXPECT_NEAR(glm::distance(body->global_position(), p + vec3(0.0f, 0.55f, 0.0f)), 0.0f, 1e-5f);
        // ...which batching left alone.
        EXPECT_NE(body->find_child_of_type<engine::MeshInstance3D>(false), nullptr);
    }
}

TEST(YardDressing, FloodLightsAreTheHeaviestAndThePhoneAtHighShowsThemWithTheTowerLight) {
    auto m = load_yard(
        {.mobile_renderer = true, .prepare = [](orvel::Game& g) { g.quality = orvel::Quality::HIGH; }});
    ASSERT_TRUE(m);
    std::vector<engine::Light3D*> lights;
    m->world->collect_of_type<engine::Light3D>(lights);
    std::vector<engine::Light3D*> shown;
    for (engine::Light3D* l : lights) {
        if (dynamic_cast<engine::SpotLight3D*>(l)) {
            EXPECT_FLOAT_EQ(World::_lamp_weight(*l), 3072.0f);
        }
        // The player's own lights (the muzzle flash) are not the level's.
        if (m->world->player && m->world->player->is_ancestor_of(l)) continue;
        if (l->is_visible() && !dynamic_cast<engine::DirectionalLight3D*>(l)) shown.push_back(l);
    }
    std::string listed;
    for (engine::Light3D* l : shown) {
        const vec3 p = l->global_position();
        listed += "  " + l->path() + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                  std::to_string(p.z) + ")\n";
    }
    ASSERT_EQ(shown.size(), 6u) << listed;
    int spots = 0;
    for (engine::Light3D* l : shown) {
        if (dynamic_cast<engine::SpotLight3D*>(l)) {
            ++spots;
        } else {
            // The light under the tower's deck.
            EXPECT_NEAR(glm::distance(l->global_position(), vec3(0.0f, 2.6f, 0.0f)), 0.0f, 1e-5f);
        }
    }
    EXPECT_EQ(spots, 5);
}

TEST(Yard, TakesTheGlobalGeneratorAsTheServerDoes) {
    // The build's first draw is the first shelf crate's yaw: a uniform real in [-8, 8) from the
    // generator seeded with 7 -- the known answer the README gives server authors.
    float yaw = NAN;
    auto m = load_yard({.at_build = [&yaw](World& w) {
        for (const auto& c : w.nav->children())
            if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(c.get());
                mi && glm::distance(mi->position(), vec3(-8.6f, 0.6f, -27.6f)) < 1e-4f)
                yaw = mi->rotation_degrees().y;
    }});
    ASSERT_TRUE(m);
    EXPECT_NEAR(yaw, -7.2662272f, 1e-4f);
    EXPECT_NEAR(engine::Rng(World::BUILD_SEED).randf_range(-8.0, 8.0), -7.2662272298110437, 1e-12);
}

} // namespace
