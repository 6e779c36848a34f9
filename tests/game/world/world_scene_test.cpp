// The world scene headless: the load sequence as it happens (offline and online), the same level
// from every load, the stand-in level's solid geometry pinned (each map's pin is in the map
// harness, tests/game/world/maps), the warm-up and its early end, the match state's tables, the
// flicker and the respawn countdown.
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/decal.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/look/effects.h"
#include "game/player/ammo_pickup.h"
#include "game/player/enemy.h"
#include "game/player/grenade.h"
#include "tools/walk/stand_in_map.h"
#include "world_fixture.h"

using namespace world_test;
using orvel::Game;
using orvel::ScoreboardRow;

namespace {

// A match client that writes down its entry and, like the real one delivering a queued spawn,
// tells the HUD about a respawn at once -- before the world has bound it.
struct RecordingClient : engine::Node {
    RecordingClient(World* w, std::vector<std::string>* log) : engine::Node("Client"), world(w), log(log) {}
    World* world;
    std::vector<std::string>* log;
    void on_enter_tree() override {
        log->push_back("client.enter online=" + std::to_string(world->online) + " name=" + name());
        world->match_mode = true;
        if (orvel::WorldHud* h = world->hud_link()) h->on_respawn();
    }
};

// Loads a world whose map, HUD, match client and load steps all write into `log`.
void load_logged(WorldFixture& f, bool online, std::vector<std::string>& log) {
    f.game->mode = online ? "online" : "menu";
    World::set_match_client_factory([&log](World& w) { return std::make_unique<RecordingClient>(&w, &log); });
    f.setup_map = [&log](TestMap& m) {
        m.on_build = [&log](TestMap&) {
            // The first draw of the build is the first draw of the generator seeded with 7.
            engine::Rng seven(World::BUILD_SEED);
            log.push_back(engine::randf() == seven.randf() ? "map.build seeded" : "map.build unseeded");
        };
        m.on_build_outside = [&log](TestMap&) { log.push_back("map.build_outside"); };
    };
    f.load([&log](World& w) {
        w.load_observer = [&log](std::string_view step) { log.push_back(std::string(step)); };
        WorldFixture::replace_hud(w, &log);
    });
}

TEST(WorldLoad, OfflineRunsEveryStepInOrderWithoutAMatchClient) {
    WorldFixture f;
    const std::vector<std::string> want = {"ready",
                                           "map",
                                           "seed",
                                           "map.build seeded",
                                           "build",
                                           "map.build_outside",
                                           "build_outside",
                                           "deconflict",
                                           "batch",
                                           "reseed",
                                           "spawn",
                                           "environment",
                                           "graphics",
                                           "bake_nav",
                                           "hud.bind online=0 net=0",
                                           "hud",
                                           "hud.cover on",
                                           "warm_up"};
    std::vector<std::string> log;
    load_logged(f, false, log);
    EXPECT_EQ(log, want);
    auto* w = dynamic_cast<World*>(f.tree.current_scene());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->online);
    EXPECT_EQ(w->find_child("NetMatch", false), nullptr);
    EXPECT_EQ(w->map_id, "test");
}

TEST(WorldLoad, OnlineAddsTheMatchClientBeforeTheHudAndAnEarlyRespawnIsIgnored) {
    WorldFixture f;
    const std::vector<std::string> want = {"ready",
                                           "map",
                                           "seed",
                                           "map.build seeded",
                                           "build",
                                           "map.build_outside",
                                           "build_outside",
                                           "deconflict",
                                           "batch",
                                           "reseed",
                                           "spawn",
                                           "environment",
                                           "graphics",
                                           "bake_nav",
                                           "client.enter online=1 name=NetMatch",
                                           "match_client",
                                           "hud.bind online=1 net=1",
                                           "hud",
                                           "hud.cover on",
                                           "warm_up"};
    std::vector<std::string> log;
    load_logged(f, true, log);
    EXPECT_EQ(log, want);
    auto* w = dynamic_cast<World*>(f.tree.current_scene());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->net.get(), w->find_child("NetMatch", false));
    EXPECT_TRUE(w->match_mode);
    // The respawn before the bind reached nobody; one after it does.
    auto* hud = dynamic_cast<RecordingHud*>(w->hud);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->respawns, 0);
    hud->on_respawn();
    EXPECT_EQ(hud->respawns, 1);
}

TEST(WorldLoad, OnlineWithoutAMatchClientStaysOffline) {
    WorldFixture f;
    f.game->mode = "online";
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->online);
    EXPECT_FALSE(w->net);
    EXPECT_TRUE(w->warming_up());
}

TEST(WorldLoad, ThePlayerStandsAtTheStartAndTheMarkerSkipsDeconfliction) {
    // A decoration flush with a solid box's top: deconfliction pulls the solid face 12 mm down.
    for (const bool skip : {false, true}) {
        WorldFixture f;
        f.setup_map = [](TestMap& m) {
            m.start = engine::Transform3D(engine::basis_from_euler_degrees({0, 90, 0}), {3.0f, 0.1f, -2.0f});
            m.on_build = [](TestMap& t) {
                t.w.box({0, 0.5f, 0}, {2, 1, 2}, "concrete");
                t.w.box({0, 0.995f, 0}, {1, 0.01f, 1}, "paint_white", glm::vec3(0.0f), false);
            };
        };
        float solid_height = 0.0f; // read before batching merges the mesh away
        World* w = f.load([&](World& world) {
            if (skip) world.set_meta("skip_deconflict", true);
            world.load_observer = [&world, &solid_height](std::string_view step) {
                if (step != "deconflict") return;
                auto* body = world.nav->find_child_of_type<engine::StaticBody3D>(false);
                auto* mesh = body ? body->find_child_of_type<engine::MeshInstance3D>(false) : nullptr;
                if (auto* box = mesh ? dynamic_cast<engine::BoxMesh*>(mesh->mesh().get()) : nullptr)
                    solid_height = box->size().y;
            };
        });
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(solid_height, skip ? 1.0f : 1.0f - 0.012f, 1e-4f) << "skip " << skip;
        EXPECT_NEAR(w->player->global_position().x, 3.0f, 1e-4f);
        EXPECT_NEAR(w->player->rotation_degrees().y, 90.0f, 1e-3f);
    }
}

// Every piece of the kit that draws the global generator, twice.
void kit_sampler(TestMap& m) {
    m.on_build = [](TestMap& t) {
        t.floor_slab(30, 30, "concrete");
        t.w.barrel_cluster({2, 0, 2});
        t.w.barrel_cluster({-4, 0, 6});
        t.w.barrel_cluster({8, 0, -3});
        t.w.crate_stack({-6, 0, -6}, 15, true);
        t.w.container({10, 0, 10}, 30, "container_red");
        t.house(-20, -20, -10, -12, 3, "brick");
        t.w.rail_line({0, 0, -10}, {10, 0, -10});
        t.w.wall({-25, 0, 20}, {25, 0, 20}, 4, 0.4f, "brick_grey");
        orvel::Effects::stain(&t.w, {0, 0, 0}, 2.0f, engine::Color(0, 0, 0, 0.5f)); // a draw of its own
    };
    m.on_build_outside = [](TestMap& t) {
        t.w.outside->add_child(t.w.ridge(200, 10, 30, engine::Color(0.5f, 0.5f, 0.5f), 11));
    };
}

// What the build drew from the global generator: the barrels' palettes (red or teal, in build order)
// and the stain's turn, read as the build ends (before batching merges the barrels' meshes).
struct Draws {
    std::vector<bool> red;
    float stain_yaw = 0.0f;
    bool operator==(const Draws&) const = default;
};
void watch_draws(World& world, Draws& out) {
    world.load_observer = [&world, &out](std::string_view step) {
        if (step != "build") return;
        const auto red = world._mat("container_red", false);
        for (const auto& c : world.nav->children())
            if (auto* mesh = c->find_child_of_type<engine::MeshInstance3D>(false);
                mesh && dynamic_cast<engine::CylinderMesh*>(mesh->mesh().get()))
                out.red.push_back(mesh->material_override() == red);
        if (auto* stain = world.find_child_of_type<engine::Decal>(false)) out.stain_yaw = stain->rotation().y;
    };
}

TEST(WorldLoad, TwoLoadsBuildTheSameLevel) {
    WorldFixture f;
    f.setup_map = kit_sampler;
    Draws first_draws, second_draws;
    World* a = f.load([&](World& w) { watch_draws(w, first_draws); });
    ASSERT_NE(a, nullptr);
    const std::string first = a->solid_record();
    const uint64_t first_digest = a->solid_digest();
    // Draws after the load differ from the seeded stream: the generator was reseeded.
    engine::Rng seven(World::BUILD_SEED);
    EXPECT_NE(engine::randf(), seven.randf());
    engine::randomize_global(); // whatever ran in between, the next build starts from 7 again
    World* b = f.load([&](World& w) { watch_draws(w, second_draws); });
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->solid_record(), first);
    EXPECT_EQ(b->solid_digest(), first_digest);
    ASSERT_EQ(first_draws.red.size(), 9u);
    EXPECT_EQ(second_draws, first_draws);
    // Nine fair coins that all came up the same would say nothing was drawn.
    EXPECT_NE(std::count(first_draws.red.begin(), first_draws.red.end(), true), 0);
    EXPECT_NE(std::count(first_draws.red.begin(), first_draws.red.end(), true), 9);
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 40);
    EXPECT_NE(first.find("\"kind\": \"cylinder\""), std::string::npos);
}

// The solid geometry of every map, as the game server must rebuild it. A change here changes what
// the server simulates: update the pin only together with the server's copy of the map.
TEST(WorldLoad, TheStandInLevelIsPinnedToo) {
    WorldFixture f(false);
    orvel::MapRegistry::set_override(walk::make_stand_in_map, walk::StandInMap::NAME);
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->solid_digest(), 0x69bf93042e541833ull) << "0x" << std::hex << w->solid_digest();
}

TEST(WorldWarmUp, ShowsEverythingUnderTheCoverForFourUpdatesThenLiftsIt) {
    WorldFixture f;
    std::vector<std::string> log;
    World* w = f.load([&log](World& world) { WorldFixture::replace_hud(world, &log); });
    ASSERT_NE(w, nullptr);
    auto* hud = dynamic_cast<RecordingHud*>(w->hud);
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->covered); // at once, with the load
    EXPECT_EQ(w->warm_up_holder(), nullptr);
    f.frames(1);
    engine::Node3D* holder = w->warm_up_holder();
    ASSERT_NE(holder, nullptr);
    // 4 m along the view, with both soldiers, one of them see-through.
    std::vector<orvel::Enemy*> soldiers;
    holder->collect_of_type<orvel::Enemy>(soldiers);
    ASSERT_EQ(soldiers.size(), 2u);
    const glm::vec3 eye = w->player->camera->global_position();
    const glm::vec3 ahead = -w->player->camera->global_transform().basis[2];
    const glm::vec3 mid = (soldiers[0]->global_position() + soldiers[1]->global_position()) * 0.5f;
    EXPECT_NEAR(glm::distance(mid, eye + glm::normalize(ahead) * World::WARM_UP_DISTANCE), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(soldiers[0]->global_position(), soldiers[1]->global_position()), 3.0f, 1e-3f);
    EXPECT_FALSE(soldiers[0]->is_physics_processing());
    ASSERT_FALSE(soldiers[1]->_materials.empty());
    for (const auto& m : soldiers[1]->_materials) {
        EXPECT_EQ(m->transparency, engine::Transparency::AlphaBlend);
        EXPECT_FLOAT_EQ(m->albedo_color.a, 0.5f);
    }
    EXPECT_NE(holder->find_child_of_type<engine::Decal>(), nullptr); // the stain
    auto* grenade = holder->find_child_of_type<orvel::Grenade>(false);
    ASSERT_NE(grenade, nullptr);
    EXPECT_FALSE(grenade->is_physics_processing());
    EXPECT_NEAR(glm::distance(grenade->global_position(), mid), 0.0f, 1e-3f);
    auto* box = holder->find_child_of_type<orvel::AmmoPickup>(false);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(glm::distance(box->global_position(), mid), 1.0f, 1e-3f);
    const engine::WeakRef<engine::Node3D> held = holder;
    f.frames(3);
    EXPECT_TRUE(held.get());
    EXPECT_TRUE(hud->covered);
    f.frames(1);
    EXPECT_FALSE(held.get()); // freed with everything under it
    EXPECT_FALSE(hud->covered);
    EXPECT_FALSE(w->warming_up());
    EXPECT_EQ(std::count(log.begin(), log.end(), "hud.cover off"), 1);
}

TEST(WorldWarmUp, AWorldFreedWhileItWarmsUpLeavesNothingBehind) {
    for (const int frames_before : {0, 1, 3}) {
        WorldFixture f;
        World* w = f.load();
        ASSERT_NE(w, nullptr);
        f.frames(frames_before);
        const engine::WeakRef<World> ref = w;
        // The connection closes: back to the menu, the world goes at once.
        f.tree.set_current_scene(std::make_unique<engine::Node>("Menu"));
        EXPECT_FALSE(ref.get());
        f.frames(8); // the waits it had started are gone with it
        // And a settings change after it went reaches nothing.
        f.game->shadows = 1;
        f.game->apply_settings();
        f.game->settings_changed.emit();
        EXPECT_EQ(f.game->settings_changed.connection_count(), 0u) << frames_before;
    }
}

TEST(WorldUpdate, FlickeringLightsNeverPassTheirBaseAndStayDarkUntilTheirNextRoll) {
    WorldFixture f;
    f.setup_map = [](TestMap& m) {
        m.on_build = [](TestMap& t) {
            for (int i = 0; i < 6; ++i)
                t.w.flicker_lights.push_back(
                    t.w._light({float(i), 3, 0}, engine::Color(1, 1, 1), 0.5f + i, 8.0f));
        };
    };
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    engine::seed_global(99);
    std::vector<float> last(6, 0.0f);
    for (int i = 0; i < 6; ++i) last[size_t(i)] = w->flicker_lights[size_t(i)].get()->energy;
    int changes = 0, dark = 0;
    for (int frame = 0; frame < 600; ++frame) {
        f.frames(1);
        for (int i = 0; i < 6; ++i) {
            const float e = w->flicker_lights[size_t(i)].get()->energy;
            EXPECT_TRUE(e == 0.0f || e == 0.5f + float(i)) << "light " << i << " at " << e;
            if (e != last[size_t(i)]) ++changes;
            if (e == 0.0f) ++dark;
            last[size_t(i)] = e;
        }
    }
    // About 3 rolls a second each, and about a third of them dark.
    EXPECT_GT(changes, 60);
    EXPECT_GT(dark, 300);
    EXPECT_LT(dark, 2400);
    // A light freed early is skipped.
    w->flicker_lights[0].get()->free();
    f.frames(60);
}

TEST(WorldUpdate, TheRespawnCountdownRunsOnlyWhileThePlayerIsDead) {
    WorldFixture f;
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    w->respawn_left = 4.0;
    f.frames(60);
    EXPECT_DOUBLE_EQ(w->respawn_left, 4.0);
    w->player->dead = true;
    f.frames(120);
    EXPECT_NEAR(w->respawn_left, 2.0, 1e-9);
    f.frames(121);
    EXPECT_EQ(w->respawn_left, 0.0); // exactly, never below
}

TEST(MatchState, ScoreboardsAndTheLeader) {
    World w;
    w.stats = {
        {"YOU", {0, 5, 2}}, {"Ann", {1, 9, 1}}, {"Bo", {1, 2, 4}}, {"Cy", {0, 7, 0}}, {"Di", {1, 9, 3}}};
    auto names = [](const std::vector<ScoreboardRow>& rows) {
        std::string out;
        for (const auto& r : rows) out += r.name + " ";
        return out;
    };
    EXPECT_EQ(names(w.scoreboard(1)), "Ann Di Bo ");
    EXPECT_EQ(names(w.scoreboard(0)), "Cy YOU ");
    EXPECT_TRUE(w.scoreboard(100).empty());
    EXPECT_EQ(names(w.scoreboard_all()), "Ann Di Cy YOU Bo ");
    // Kills: Ann and Di tie at 9, the first met keeps it.
    EXPECT_EQ(w.leader(), (std::pair<std::string, int>{"Ann", 9}));
    // Gun game: the level first, then kills; a level-3 player with 2 kills above a level-2 with 9.
    w.match_kind = "gungame";
    w.levels = {{"Bo", 3}, {"Ann", 2}, {"YOU", 4}};
    const auto all = w.scoreboard_all();
    EXPECT_EQ(names(all), "YOU Bo Ann Di Cy ");
    EXPECT_EQ(all[1].level, 3);
    EXPECT_EQ(all[4].level, 0); // no level yet
    EXPECT_EQ(w.leader(), (std::pair<std::string, int>{"Bo", 3}));
    w.stats = {{"YOU", {0, 30, 0}}};
    EXPECT_EQ(w.leader(), (std::pair<std::string, int>{"", -1}));
}

} // namespace
