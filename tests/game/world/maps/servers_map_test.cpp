// The servers hall beyond the harness: the ways up to the catwalks and the slots between its decks,
// the rack LEDs' lower strips, and which lights flicker.
#include "engine/physics/physics_space.h"
#include "engine/physics/shape.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/core/game_tables.h"
#include "game/player/movement_rules.h"
#include "game/world/maps/servers_map.h"
#include "tests/game/world/maps/map_harness.h"

#include <gtest/gtest.h>

namespace {

using glm::vec3;
using orvel::MovementRules;
using orvel::ServersMap;
using orvel::World;

std::unique_ptr<map_harness::LoadedMap> load_servers(const map_harness::LoadOptions& o = {}) {
    auto m = map_harness::load_map("servers", o);
    EXPECT_NE(m, nullptr);
    return m;
}

TEST(Servers, SideRampsLeadOntoTheSideDecksAndAisleRampsOntoTheNorthDeck) {
    auto m = load_servers();
    ASSERT_TRUE(m);
    const float up = ServersMap::WALK;
    struct Case {
        const char* what;
        std::vector<vec3> path;
    };
    const Case cases[] = {
        {"west side ramp, then the deck to its north end",
         {{-33.7f, 0, 27.2f}, {-33.7f, 0, 26.7f}, {-33.7f, up, 18.3f}, {-33.7f, up, -25.5f}}},
        {"east side ramp, then the deck to its north end",
         {{33.7f, 0, 27.2f}, {33.7f, 0, 26.7f}, {33.7f, up, 18.3f}, {33.7f, up, -25.5f}}},
        // Up one aisle ramp, along the whole north deck over the control room, down the other.
        {"west aisle ramp, the north deck, the east aisle ramp",
         {{-26.0f, 0, -11.0f},
          {-26.0f, 0, -13.8f},
          {-26.0f, up, -22.2f},
          {-26.0f, up, -24.0f},
          {26.0f, up, -24.0f},
          {26.0f, up, -22.2f},
          {26.0f, 0, -13.8f},
          {26.0f, 0, -11.0f}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = map_harness::walk_faults(*m->world, c.path);
        EXPECT_TRUE(faults.empty()) << c.what << ": " << faults.front();
    }
}

TEST(Servers, SideDecksMeetTheNorthDeckOnlyThroughASlotTooNarrowForAPlayer) {
    auto m = load_servers();
    ASSERT_TRUE(m);
    engine::PhysicsSpace& space = m->world->world_3d()->ext<engine::PhysicsSpace>();
    const engine::CapsuleShape capsule(MovementRules::CAPSULE_RADIUS, MovementRules::STAND_HEIGHT);
    auto room_at = [&](float x, float z) {
        const vec3 body(x, ServersMap::WALK + 0.05f + MovementRules::STAND_HEIGHT * 0.5f, z);
        for (const engine::ShapeHit& h : space.intersect_shape({.shape = &capsule,
                                         .transform = engine::Transform3D(body),
                                         .mask = uint32_t(orvel::GameTables::LAYER_WORLD)}))
            if (h.depth > 0.001f) return false;
        return true;
    };
    for (float s : {-1.0f, 1.0f}) {
        // The rail on the side deck's inner edge runs from z -25.5; between its end post and the
        // decks' north edge at z -26 is 0.45 m.
        EXPECT_FALSE(room_at(31.8f * s, -25.775f)) << "the slot at x " << 31.8f * s;
        EXPECT_FALSE(room_at(31.8f * s, -23.0f)) << "the rail at x " << 31.8f * s;
        // Either side of the rail, on the side deck and on the north deck, a player stands.
        EXPECT_TRUE(room_at(32.4f * s, -25.0f));
        EXPECT_TRUE(room_at(31.2f * s, -24.0f));
    }
}

TEST(Servers, LowerLedStripsAreGreenOnBlueLedRacksAndBlueOnTheRest) {
    struct Strip {
        vec3 at;
        engine::Color colour;
    };
    std::vector<Strip> lower;
    auto m = load_servers({.at_build = [&lower](World& w) {
        for (const auto& c : w.children()) {
            const auto* mesh = dynamic_cast<const engine::MeshInstance3D*>(c.get());
            // Sibling glows are named Glow, Glow2, ...
            if (!mesh || !mesh->name().starts_with("Glow")) continue;
            const auto* mat =
                dynamic_cast<const engine::StandardMaterial3D*>(mesh->material_override().get());
            if (mat && std::abs(mesh->position().y - 1.15f) < 1e-4f)
                lower.push_back({mesh->position(), mat->emission});
        }
    }});
    ASSERT_TRUE(m);
    struct Row {
        float x;
        int racks;
        engine::Color colour;
    };
    // The west inner row's LEDs are blue, so its lower strips are green; every other row's are blue.
    const Row rows[] = {{-29.0f, 5, ServersMap::BLUE},  {-23.0f, 5, ServersMap::BLUE},
                        {23.0f, 5, ServersMap::BLUE},   {29.0f, 5, ServersMap::BLUE},
                        {-11.5f, 3, ServersMap::GREEN}, {11.5f, 3, ServersMap::BLUE},
                        {-4.5f, 2, ServersMap::BLUE},   {4.5f, 2, ServersMap::BLUE}};
    size_t total = 0;
    for (const Row& r : rows) {
        int found = 0;
        for (const Strip& s : lower)
            if (std::abs(std::abs(s.at.x - r.x) - 0.96f) < 1e-4f) {
                ++found;
                EXPECT_EQ(s.colour, r.colour) << "rack row x " << r.x << ", strip at z " << s.at.z;
            }
        EXPECT_EQ(found, 2 * r.racks) << "rack row x " << r.x;
        total += size_t(2 * r.racks);
    }
    EXPECT_EQ(lower.size(), total) << "lower strips off the rack rows";
}

TEST(Servers, TheTwoRedLightsFlicker) {
    auto m = load_servers();
    ASSERT_TRUE(m);
    std::vector<vec3> at;
    for (const auto& ref : m->world->flicker_lights) {
        const engine::OmniLight3D* l = ref.get();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->color, ServersMap::RED);
        at.push_back(l->global_position());
    }
    EXPECT_EQ(at, (std::vector<vec3>{{-17.0f, 6.0f, -14.0f}, {0.0f, 9.5f, -26.0f}}));
}

} // namespace
