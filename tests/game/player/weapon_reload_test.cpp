// Reloads: the reserve arithmetic of magazine and shell reloads (partial magazines, an empty
// reserve, shells cut short by a shot, syncs from the server in the middle), their lengths and
// progress, the reload request to the match client, cancelling, the magazine's moves and the
// dropped magazines. Headless, fixed updates.
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/shape.h"
#include "game/core/game_tables.h"
#include "tests/game/player/weapon_action_fixture.h"

#include <gtest/gtest.h>

using namespace orvel;
using namespace weapon_test;

namespace {

// The match client as the weapon sees it: it counts the reload requests.
class CountingLink : public MatchLink {
public:
    CountingLink() : MatchLink("Link") {}
    int reloads = 0;
    void record_tick(double, glm::vec2, int) override {}
    ShotTicket next_shot() override { return {}; }
    void send_fire(int64_t, const std::string&, glm::vec3, glm::vec3) override {}
    void send_melee(const std::string&, bool, glm::vec3, glm::vec3) override {}
    void send_throw(double, glm::vec3, glm::vec3) override {}
    void send_reload() override { ++reloads; }
    void interact() override {}
};

// Reloads until it ends, returning how long it ran; progress is checked on the way.
double reload_length(Armed& a, double limit = 6.0) {
    const double start = a.clock;
    double last = 0;
    while (a.weapon->reloading && a.clock - start < limit) {
        const double p = a.weapon->reload_progress();
        EXPECT_GE(p, last - 1e-12);
        last = p;
        a.update();
    }
    EXPECT_GT(last, 1.0 - 2 * DT / (a.clock - start)); // it reached (nearly) 1 just before the end
    EXPECT_EQ(a.weapon->reload_progress(), 0.0);
    return a.clock - start;
}

} // namespace

TEST(WeaponReload, TheReserveArithmetic) {
    struct Case {
        const char* what;
        const char* gun;
        int in_mag, loose;
        double scale;
        double length;
        int want_mag, want_loose;
        // Something the server does after `at` seconds of the reload.
        double at = -1;
        std::function<void(Weapon&)> sync = {};
    };
    const Case cases[] = {
        {"rifle with rounds left", "rifle", 12, 100, 1.0, 1.6, 30, 82},
        {"rifle from empty", "rifle", 0, 100, 1.0, 1.872, 30, 70},
        {"rifle, a short reserve", "rifle", 25, 3, 1.0, 1.6, 28, 0},
        {"pistol with rounds left", "pistol", 5, 30, 1.0, 1.2, 12, 23},
        {"pistol from empty", "pistol", 0, 30, 1.0, 1.425, 12, 18},
        {"hammer with rounds left", "hammer", 50, 200, 1.0, 4.0, 100, 150},
        {"hammer from empty", "hammer", 0, 200, 1.0, 4.212, 100, 100},
        {"rifle, fast reloads", "rifle", 12, 100, 0.15, 0.24, 30, 82},
        {"rifle from empty, fast reloads", "rifle", 0, 100, 0.15, 0.2808, 30, 70},
        // The counts as they stand at the end are the ones used.
        {"a sync lowers the reserve", "rifle", 12, 100, 1.0, 1.6, 22, 0, 0.8,
         [](Weapon& w) {
             w.sync_ammo({}, {{"556", 10}});
         }},
        {"a sync fills the magazine past its size", "rifle", 12, 100, 1.0, 1.6, 40, 100, 0.8,
         [](Weapon& w) {
             w.sync_ammo({{"rifle", 40}}, {});
         }},
        {"a sync of the magazine", "rifle", 12, 100, 1.0, 1.6, 30, 55, 0.8,
         [](Weapon& w) {
             w.sync_ammo({{"rifle", 5}}, {{"556", 80}});
         }},
        // Shells: one round per shell, the count fixed at the start.
        {"shotgun, one loose shell", "shotgun", 4, 1, 1.0, 1.0, 5, 0},
        {"shotgun from empty", "shotgun", 0, 10, 1.0, 4.32, 6, 4},
        {"riot, three shells", "riot", 5, 10, 1.0, 1.9, 8, 7},
        {"sawn from empty", "sawn", 0, 5, 1.0, 1.4, 2, 3},
        {"shotgun, fast reloads", "shotgun", 0, 10, 0.15, 0.4 + 6 * 0.09 + 0.32, 6, 4},
        // A sync that empties the reserve mid-reload: the hand goes on, nothing more goes in.
        {"a sync takes the shells away", "shotgun", 0, 6, 1.0, 4.32, 2, 0, 1.1,
         [](Weapon& w) {
             w.sync_ammo({}, {{"12ga", 1}});
         }},
        {"a sync fills the tube", "shotgun", 0, 6, 1.0, 4.32, 6, 6, 0.5,
         [](Weapon& w) {
             w.sync_ammo({{"shotgun", 6}}, {});
         }},
    };
    for (const Case& c : cases) {
        Armed a;
        a.hold(c.gun, c.in_mag, c.loose);
        a.weapon->reload_scale = c.scale;
        Watch<> reloaded(a.weapon->reloaded, a.clock);
        a.weapon->start_reload();
        ASSERT_TRUE(a.weapon->reloading) << c.what;
        EXPECT_NEAR(a.rig().reload_total(), c.length, 1e-9) << c.what;
        if (c.sync) {
            a.run(c.at);
            c.sync(*a.weapon);
        }
        const double ran = reload_length(a) + (c.sync ? c.at : 0.0);
        EXPECT_NEAR(ran, c.length, 2 * DT) << c.what;
        EXPECT_EQ(a.weapon->mag(), c.want_mag) << c.what;
        EXPECT_EQ(a.weapon->reserve(), c.want_loose) << c.what;
        EXPECT_EQ(reloaded.count(), 1u) << c.what;
    }
}

TEST(WeaponReload, AGunWithoutAMagazineCountStillTakesItsRounds) {
    Armed a;
    a.weapon->setup_online({"rifle"}, "pistol", "fists", 0, {}, {{"556", 50}}, "rifle", false);
    a.settle();
    EXPECT_EQ(a.weapon->mag(), 0);
    a.weapon->start_reload();
    a.run(2.0);
    EXPECT_EQ(a.weapon->mag(), 30);
    EXPECT_EQ(a.weapon->reserve(), 20);
}

TEST(WeaponReload, AShotEndsAShellReloadAndKeepsTheShellsIn) {
    for (int k : {1, 3}) {
        Armed a;
        a.hold("shotgun", 0, 10);
        a.weapon->start_reload();
        ASSERT_TRUE(a.run_until([&] { return a.weapon->mag() == k; }));
        ASSERT_TRUE(a.weapon->can_fire());
        a.weapon->fire(false);
        EXPECT_FALSE(a.weapon->reloading);
        EXPECT_EQ(a.weapon->mag(), k - 1);
        EXPECT_EQ(a.weapon->reserve(), 10 - k);
        a.run(4.0); // nothing more goes in
        EXPECT_EQ(a.weapon->mag(), k - 1);
        EXPECT_FALSE(a.rig().held_shell()->is_visible());
    }
}

TEST(WeaponReload, EveryReloadThatStartsTellsTheServerOnce) {
    Armed a;
    auto* link = a.tree.root()->add_new<CountingLink>();
    a.weapon->net = link;
    a.hold("rifle", 30, 60);
    // Refused: a full magazine, no loose rounds, busy, no gun.
    a.weapon->start_reload();
    a.weapon->sync_ammo({{"rifle", 10}}, {{"556", 0}});
    a.weapon->start_reload();
    a.weapon->sync_ammo({}, {{"556", 60}});
    a.weapon->busy = true;
    a.weapon->start_reload();
    a.weapon->busy = false;
    a.weapon->_apply_kind("fists");
    a.weapon->start_reload();
    EXPECT_EQ(link->reloads, 0);
    EXPECT_FALSE(a.weapon->reloading);

    a.weapon->_apply_kind("rifle");
    a.settle();
    a.weapon->start_reload();
    a.weapon->start_reload(); // already running
    EXPECT_EQ(link->reloads, 1);
    a.run(0.5);
    a.weapon->cancel_reload(); // sent at the start, not taken back
    a.weapon->start_reload();
    EXPECT_EQ(link->reloads, 2);
    a.run(2.0);
    EXPECT_EQ(link->reloads, 2);
    // Without a match client nothing is sent, and a freed one is simply gone.
    link->free();
    a.weapon->sync_ammo({{"rifle", 3}}, {});
    a.weapon->start_reload();
    EXPECT_TRUE(a.weapon->reloading);
}

TEST(WeaponReload, CancellingHalfwayLeavesTheCountsAndTheDroppedMagazine) {
    Armed a;
    a.hold("rifle", 12, 100);
    const GunModelInfo& m = a.rig().model("rifle");
    a.weapon->start_reload();
    a.run(0.8); // past the drop at 0.52 s
    ASSERT_EQ(a.rig().dropped_mags().size(), 1u);
    EXPECT_FALSE(m.mag->is_visible());
    a.weapon->cancel_reload();
    EXPECT_FALSE(a.weapon->reloading);
    EXPECT_EQ(a.weapon->mag(), 12);
    EXPECT_EQ(a.weapon->reserve(), 100);
    EXPECT_TRUE(m.mag->is_visible());
    EXPECT_EQ(m.mag->transform(), m.mag_rest);
    EXPECT_EQ(a.rig().gun()->rotation(), glm::vec3(0.0f));
    EXPECT_EQ(a.rig().lh_pos(), Weapon::stats("rifle")->lh);
    a.run(2.0);
    EXPECT_EQ(a.weapon->mag(), 12);
    engine::WeakRef<engine::RigidBody3D> dropped = a.rig().dropped_mags().front();
    a.run(Weapon::MAG_LIFETIME - 3.0); // 29.3 s since it fell
    EXPECT_TRUE(dropped);              // it lies there for its 30 s
    a.run(1.0);
    EXPECT_FALSE(dropped);
}

TEST(WeaponReload, TheMagazineDropsAndAFreshOneGoesIn) {
    Armed a;
    a.hold("rifle", 0, 100);
    const GunModelInfo& m = a.rig().model("rifle");
    a.weapon->start_reload();
    a.update();
    // From empty the magazine falls out at once, below the gun.
    ASSERT_EQ(a.rig().dropped_mags().size(), 1u);
    engine::RigidBody3D* body = a.rig().dropped_mags().front().get();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->parent(), a.tree.root()); // in the view's world, not in the weapon
    EXPECT_EQ(body->collision_layer(), uint32_t(GameTables::LAYER_DEBRIS));
    EXPECT_EQ(body->collision_mask(), uint32_t(GameTables::LAYER_WORLD | GameTables::LAYER_DEBRIS));
    EXPECT_FLOAT_EQ(body->mass(), 0.4f);
    EXPECT_LT(body->linear_velocity().y, -1.0f);
    auto* box = body->find_child_of_type<engine::CollisionShape3D>();
    ASSERT_NE(box, nullptr);
    const auto* shape = box->shape_as<engine::BoxShape>();
    ASSERT_NE(shape, nullptr);
    EXPECT_GE(glm::min(shape->size().x, glm::min(shape->size().y, shape->size().z)), 0.01f);
    std::vector<engine::MeshInstance3D*> meshes;
    body->collect_of_type(meshes);
    ASSERT_FALSE(meshes.empty());
    EXPECT_EQ(meshes[0]->layers(), uint32_t(Weapon::VIEW_LAYER)); // drawn by the weapon view first
    EXPECT_FALSE(m.mag->is_visible());
    a.run(0.3);
    EXPECT_EQ(meshes[0]->layers(), 1u); // then by the world, with its shadow
    EXPECT_TRUE(meshes[0]->cast_shadow());

    // The fresh magazine appears below the view and rises into the gun.
    ASSERT_TRUE(a.run_until([&] { return m.mag->is_visible(); }));
    EXPECT_LT(m.mag->position().y, m.mag_rest.origin.y - 0.3f);
    // Then the charging handle is worked before the gun comes back.
    float furthest = 0;
    while (a.weapon->reloading) {
        furthest = std::max(furthest, m.bolt->position().z - m.bolt_rest.z);
        a.update();
    }
    EXPECT_NEAR(furthest, 0.07f, 0.005f);
    EXPECT_EQ(m.mag->transform(), m.mag_rest);
    EXPECT_EQ(m.bolt->position(), m.bolt_rest);
}

TEST(WeaponReload, AnEmptyPistolKeepsItsSlideBackUntilTheCharge) {
    Armed a;
    a.hold("pistol", 0, 30);
    const GunModelInfo& m = a.rig().model("pistol");
    EXPECT_EQ(a.rig().slide_back(), 1.0);
    const double start = a.clock;
    a.weapon->start_reload();
    ASSERT_TRUE(a.run_until([&] { return a.rig().slide_back() < 1.0; }));
    // The charge: 0.61 of d = 1.9 s into the reload.
    expect_at(a.clock, start + 0.61 * 1.9, DT);
    EXPECT_EQ(a.rig().slide_back(), 0.0);
    EXPECT_EQ(m.bolt->position(), m.bolt_rest);
    a.run(0.4);
    EXPECT_FALSE(a.weapon->reloading);
}

TEST(WeaponReload, TheShotgunPumpsAfterAReloadFromEmpty) {
    Armed a;
    a.hold("shotgun", 0, 10);
    const GunModelInfo& m = a.rig().model("shotgun");
    a.weapon->start_reload();
    float furthest = 0;
    bool shell_shown = false;
    while (a.weapon->reloading) {
        furthest = std::max(furthest, m.bolt->position().z - m.bolt_rest.z);
        shell_shown = shell_shown || a.rig().held_shell()->is_visible();
        a.update();
    }
    EXPECT_TRUE(shell_shown);
    EXPECT_NEAR(furthest, 0.08f, 0.005f);
    // With shells left in it, no pump.
    a.weapon->sync_ammo({{"shotgun", 4}}, {});
    a.weapon->start_reload();
    furthest = 0;
    while (a.weapon->reloading) {
        furthest = std::max(furthest, m.bolt->position().z - m.bolt_rest.z);
        a.update();
    }
    EXPECT_EQ(furthest, 0.0f);
}

TEST(WeaponReload, TheThirteenthDroppedMagazineFreesTheOldest) {
    Armed a;
    a.hold("pistol", 0, 500);
    std::vector<engine::WeakRef<engine::RigidBody3D>> bodies;
    for (int i = 0; i < Weapon::MAX_DROPPED_MAGS + 1; ++i) {
        a.weapon->sync_ammo({{"pistol", 0}}, {});
        a.weapon->start_reload();
        a.update();
        bodies.push_back(a.rig().dropped_mags().back());
        a.run(1.5);
    }
    EXPECT_EQ(a.rig().dropped_mags().size(), size_t(Weapon::MAX_DROPPED_MAGS));
    EXPECT_FALSE(bodies.front());
    for (size_t i = 1; i < bodies.size(); ++i) EXPECT_TRUE(bodies[i]) << i;
}
