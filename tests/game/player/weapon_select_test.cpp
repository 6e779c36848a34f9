// Switching: the holster and draw of a switch, the queue while busy, the knife's draw, the frag
// that is not there, cycling and the primary key, and what a switch cuts short. Headless.
#include "tests/game/player/weapon_action_fixture.h"

#include <gtest/gtest.h>

using namespace orvel;
using namespace weapon_test;
using Ids = std::vector<std::string>;

namespace {

// The rifle and the smg, the pistol, the fists and one frag; the rifle drawn.
void armed_with_rifle(Armed& a) {
    a.weapon->setup_online({"rifle", "smg"}, "pistol", "fists", 1,
                           {{"rifle", 30}, {"pistol", 12}, {"smg", 30}}, {{"556", 90}, {"9mm", 90}}, "rifle",
                           false);
    a.settle();
}

} // namespace

TEST(WeaponSelect, ASwitchPutsTheItemAwayAndDrawsTheNext) {
    Armed a({}, /*sounds=*/true);
    armed_with_rifle(a);
    Watch<const std::string&> changed(a.weapon->weapon_changed, a.clock);
    const double start = a.clock;
    a.weapon->select("pistol");
    EXPECT_TRUE(a.weapon->busy);
    EXPECT_EQ(a.count_of("switch", -6.0f), 1);
    a.run(0.085);
    EXPECT_NEAR(a.rig().holster(), (a.clock - start) / 0.17, 1e-6); // linear
    EXPECT_EQ(a.weapon->kind, "rifle");
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->busy; }));
    expect_at(a.clock, start + 0.17);
    EXPECT_EQ(a.weapon->kind, "pistol");
    EXPECT_EQ(a.rig().previous(), "rifle");
    EXPECT_EQ(a.rig().holster(), 0.0);
    EXPECT_EQ(a.rig().equip(), 0.0);
    ASSERT_EQ(changed.count(), 1u);
    expect_at(changed.at[0], start + 0.17);
    // The draw rises at 2.4 a second and lets the gun fire once it passes 0.6.
    EXPECT_FALSE(a.weapon->can_fire());
    ASSERT_TRUE(a.run_until([&] { return a.weapon->can_fire(); }));
    expect_at(a.clock, start + 0.17 + 0.25, 2 * DT);
    // Selecting the held item does nothing at all.
    a.weapon->select("pistol");
    EXPECT_FALSE(a.weapon->busy);
    EXPECT_EQ(a.count_of("switch", -6.0f), 1);
}

TEST(WeaponSelect, ARequestWhileBusyIsQueuedAndTheLastOneWins) {
    Armed a;
    armed_with_rifle(a);
    a.weapon->select("pistol");
    a.run(0.05);
    a.weapon->select("fists");
    a.weapon->select("smg");
    a.weapon->select("bogus"); // never queued
    EXPECT_EQ(a.rig().queued(), "smg");
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->busy; }));
    EXPECT_EQ(a.weapon->kind, "pistol");
    EXPECT_EQ(a.rig().queued(), "smg"); // it waits for the next update
    a.update();
    EXPECT_TRUE(a.weapon->busy);
    EXPECT_TRUE(a.rig().queued().empty());
    a.run(0.2);
    EXPECT_EQ(a.weapon->kind, "smg");
    EXPECT_EQ(a.rig().previous(), "pistol");
}

TEST(WeaponSelect, AKnifeComesOutWithItsDrawSequence) {
    Armed a;
    a.weapon->setup_online({"rifle"}, "pistol", "knife_karambit", 0, {{"rifle", 30}}, {}, "rifle", false);
    a.settle();
    const double start = a.clock;
    a.weapon->select("knife_karambit");
    ASSERT_TRUE(a.run_until([&] { return a.weapon->kind == "knife_karambit"; }));
    EXPECT_TRUE(a.weapon->busy); // the draw sequence holds it
    a.update();                  // its snap key: four turns of spin, below the view
    EXPECT_GT(a.rig().kspin().x, 3.8f * 3.14159265f);
    EXPECT_LT(a.rig().kpos().y, -0.15f);
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->busy; }));
    expect_at(a.clock, start + 0.17 + 0.70, 3 * DT); // 0.17 s out, then the 0.70 s draw
    EXPECT_EQ(a.rig().kspin(), glm::vec3(0.0f));
    EXPECT_EQ(a.rig().kpos(), glm::vec3(0.0f));
    EXPECT_TRUE(a.weapon->melee(false));
}

TEST(WeaponSelect, TheFragThatIsNotThereOnlyClicks) {
    Armed a({}, true);
    armed_with_rifle(a);
    a.weapon->grenades = 0;
    a.weapon->select("grenade");
    EXPECT_FALSE(a.weapon->busy);
    EXPECT_EQ(a.count_of("empty", -6.0f), 1);
    a.weapon->grenades = 1;
    a.weapon->grenade_cooldown = 1.0;
    a.weapon->select("grenade");
    EXPECT_FALSE(a.weapon->busy);
    EXPECT_EQ(a.count_of("empty", -6.0f), 2);
    a.run(1.05);
    a.weapon->select("grenade");
    EXPECT_TRUE(a.weapon->busy);
    EXPECT_EQ(a.count_of("empty", -6.0f), 2);
    EXPECT_EQ(a.count_of("switch", -6.0f), 1);
}

TEST(WeaponSelect, CyclingAndThePrimaryKey) {
    struct Case {
        std::string held;
        int step; // 0: the primary key
        std::string next;
    };
    const Case cases[] = {
        {"rifle", 1, "smg"},    {"smg", 1, "pistol"},    {"fists", 1, "rifle"},    // wraps at the end
        {"rifle", -1, "fists"},                                                    // and at the start
        {"pistol", -1, "smg"},  {"grenade", 1, "rifle"}, {"grenade", -1, "fists"}, // never the frag
        {"pistol", 0, "rifle"}, {"rifle", 0, "smg"},     {"smg", 0, "rifle"},
    };
    for (const Case& c : cases) {
        Armed a;
        armed_with_rifle(a);
        a.weapon->_apply_kind(c.held);
        a.settle();
        if (c.step == 0)
            a.weapon->select_primary();
        else
            a.weapon->cycle(c.step);
        a.run(0.2);
        EXPECT_EQ(a.weapon->kind, c.next) << c.held << " " << c.step;
    }
    // Without primaries the primary key does nothing.
    Armed a;
    a.weapon->setup_online({}, "pistol", "fists", 0, {}, {}, "pistol", false);
    a.weapon->select_primary();
    EXPECT_FALSE(a.weapon->busy);
}

TEST(WeaponSelect, ASwitchCutsAReloadAndAnInspectShort) {
    Armed a;
    armed_with_rifle(a);
    a.weapon->sync_ammo({{"rifle", 10}}, {});
    a.weapon->start_reload();
    a.run(1.0);
    a.weapon->select("smg");
    EXPECT_FALSE(a.weapon->reloading);
    EXPECT_EQ(a.rig().mags().at("rifle"), 10);
    a.run(0.6);
    a.weapon->inspect();
    a.run(0.4);
    ASSERT_TRUE(a.weapon->inspecting);
    a.weapon->select("pistol");
    EXPECT_FALSE(a.weapon->inspecting);
    EXPECT_EQ(a.rig().gun()->rotation(), glm::vec3(0.0f));
    a.run(2.5); // the cut inspect never comes back
    EXPECT_EQ(a.weapon->kind, "pistol");
    EXPECT_EQ(a.rig().gun()->rotation(), glm::vec3(0.0f));
}

TEST(WeaponSelect, ASwitchNeverDrawsWhatANewLoadoutTookAway) {
    Armed a;
    armed_with_rifle(a);
    a.weapon->select("pistol");
    a.run(0.05);
    // A gun-game level arrives mid-switch: only the smg is carried now.
    a.weapon->setup_online({"smg"}, "pistol", "fists", 0, {{"smg", 30}}, {}, "smg", true);
    a.run(0.3);
    EXPECT_EQ(a.weapon->kind, "smg");
    EXPECT_FALSE(a.weapon->busy);
    EXPECT_EQ(a.rig().holster(), 0.0);
}
