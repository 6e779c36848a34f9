// The frag: cooking, the throw by hand and by itself at MAX_COOK, the cooldown after it, the item
// taken back, the quick cook, and switches asked for while cooking. Headless, fixed updates.
#include "tests/game/player/weapon_action_fixture.h"

#include <gtest/gtest.h>

using namespace orvel;
using namespace weapon_test;

namespace {

// The rifle, the smg, the pistol, the fists and `frags` frags; `held` drawn.
void carrying(Armed& a, int frags, const std::string& held = "rifle") {
    a.weapon->setup_online({"rifle", "smg"}, "pistol", "fists", frags, {{"rifle", 30}, {"smg", 30}},
                           {{"556", 30}, {"9mm", 30}}, held, false);
    a.settle();
}

// Switches to the frag the long way and lets it come up.
void draw_frag(Armed& a) {
    a.weapon->select("grenade");
    a.run(0.7);
    ASSERT_EQ(a.weapon->kind, "grenade");
}

} // namespace

TEST(WeaponGrenade, ACookedFragGoesByItselfAtMaxCook) {
    Armed a({}, true);
    carrying(a, 2);
    draw_frag(a);
    Watch<double> released(a.weapon->grenade_released, a.clock);
    Watch<> loadout(a.weapon->loadout_changed, a.clock);
    const double start = a.clock;
    a.weapon->cook();
    EXPECT_TRUE(a.weapon->is_cooking());
    EXPECT_EQ(a.count_of("pin", -4.0f), 1);
    a.run(0.3); // the cooked pose holds
    const glm::vec3 cooked = a.rig().rh_pos();
    EXPECT_NEAR(cooked.y, Weapon::stats("grenade")->rh.y + 0.07f, 1e-5f);
    a.run(1.0);
    EXPECT_EQ(a.rig().rh_pos(), cooked);
    EXPECT_NEAR(a.weapon->cook_time, a.clock - start, 1e-9);

    ASSERT_TRUE(a.run_until([&] { return !a.weapon->is_cooking(); }));
    expect_at(a.clock, start + Weapon::MAX_COOK);
    EXPECT_TRUE(a.weapon->busy);
    ASSERT_TRUE(a.run_until([&] { return released.count() == 1; }));
    const double cooked_for = std::get<0>(released.args[0]);
    EXPECT_GE(cooked_for, Weapon::MAX_COOK); // the update that crossed the limit
    EXPECT_LT(cooked_for, Weapon::MAX_COOK + DT + 1e-9);
    // The throw counts from the update that crossed the limit.
    EXPECT_NEAR(released.at[0], start + Weapon::MAX_COOK + 0.09, 2 * DT);
    EXPECT_EQ(a.weapon->grenades, 1);
    EXPECT_EQ(a.weapon->grenade_cooldown, Weapon::GRENADE_COOLDOWN);
    EXPECT_FALSE(a.rig().held_frag()->is_visible());
    EXPECT_EQ(a.count_of("throw", -4.0f), 1);
    // The item held before the frag comes back 0.29 s after the release.
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->busy; }));
    EXPECT_NEAR(a.clock, start + Weapon::MAX_COOK + 0.29, 2 * DT);
    EXPECT_EQ(a.weapon->kind, "rifle");
    EXPECT_EQ(loadout.count(), 1u);
}

TEST(WeaponGrenade, ReleasingAfterASecondThrowsItAndTheCooldownFollows) {
    Armed a({}, true);
    carrying(a, 2);
    draw_frag(a);
    Watch<double> released(a.weapon->grenade_released, a.clock);
    a.weapon->cook();
    a.run(1.0);
    const double cooked = a.weapon->cook_time;
    const double at = a.clock;
    a.weapon->release();
    EXPECT_FALSE(a.weapon->is_cooking());
    ASSERT_TRUE(a.run_until([&] { return released.count() == 1; }));
    EXPECT_DOUBLE_EQ(std::get<0>(released.args[0]), cooked);
    EXPECT_NEAR(cooked, 1.0, DT);
    expect_at(released.at[0], at + 0.09);
    a.run(0.3);
    EXPECT_EQ(a.weapon->kind, "rifle");

    // For the 3 s cooldown the grenade key only clicks, and the frag cannot be drawn.
    const double thrown = released.at[0];
    int clicks = 0;
    while (a.clock < thrown + Weapon::GRENADE_COOLDOWN - 0.1) {
        a.weapon->quick_cook();
        a.weapon->select("grenade");
        clicks += 2;
        EXPECT_EQ(a.count_of("empty", -6.0f), clicks);
        EXPECT_FALSE(a.weapon->busy);
        a.run(0.25);
    }
    a.run(0.2);
    a.weapon->quick_cook(); // the cooldown is over: out comes the frag, pin first
    EXPECT_TRUE(a.weapon->busy);
    ASSERT_TRUE(a.run_until([&] { return a.weapon->is_cooking(); }));
    EXPECT_EQ(a.weapon->kind, "grenade");
    EXPECT_EQ(a.count_of("pin", -4.0f), 2);
}

TEST(WeaponGrenade, TheQuickCookDrawsTheFragAndGoesBack) {
    Armed a;
    carrying(a, 1, "smg");
    const double start = a.clock;
    a.weapon->quick_cook();
    ASSERT_TRUE(a.run_until([&] { return a.weapon->is_cooking(); }));
    expect_at(a.clock, start + 0.1);
    EXPECT_EQ(a.weapon->kind, "grenade");
    EXPECT_EQ(a.rig().equip(), 1.0);
    EXPECT_EQ(a.rig().previous(), "smg");
    a.run(0.5);
    a.weapon->release();
    a.run(0.4);
    EXPECT_EQ(a.weapon->kind, "smg");
    EXPECT_EQ(a.weapon->grenades, 0);
    // The last frag is gone: the key only clicks and there is no frag slot.
    EXPECT_EQ(a.weapon->slot_list(), (std::vector<std::string>{"rifle", "smg", "pistol", "fists"}));
    a.run(3.1);
    a.weapon->quick_cook();
    EXPECT_FALSE(a.weapon->busy);
}

TEST(WeaponGrenade, AfterTheThrowTheSidearmWhenTheItemIsGone) {
    Armed a;
    carrying(a, 2, "smg");
    draw_frag(a);
    a.weapon->cook();
    a.run(0.5);
    // An inventory without the smg that keeps the frag in hand.
    a.weapon->setup_online({"rifle"}, "mk45", "fists", 2, {{"rifle", 30}}, {}, "grenade", false, true);
    EXPECT_TRUE(a.weapon->is_cooking());
    a.weapon->release();
    a.run(0.4);
    EXPECT_EQ(a.weapon->kind, "mk45");
}

TEST(WeaponGrenade, SwitchesAskedForWhileCookingAreDropped) {
    Armed a;
    carrying(a, 2);
    a.weapon->quick_cook();
    a.weapon->select("pistol"); // queued behind the quick cook's switch
    EXPECT_EQ(a.rig().queued(), "pistol");
    ASSERT_TRUE(a.run_until([&] { return a.weapon->is_cooking(); }));
    a.update(); // the queue comes up while cooking: dropped
    EXPECT_TRUE(a.rig().queued().empty());
    a.weapon->select("smg");
    a.weapon->cycle(1);
    EXPECT_TRUE(a.rig().queued().empty());
    a.run(1.0);
    EXPECT_EQ(a.weapon->kind, "grenade");
    EXPECT_TRUE(a.weapon->is_cooking());
    // Cooking refuses a second cook and a reload; the throw comes when asked.
    a.weapon->cook();
    a.weapon->start_reload();
    a.weapon->release();
    a.run(0.4);
    EXPECT_EQ(a.weapon->kind, "rifle");
    EXPECT_EQ(a.weapon->grenades, 1);
}

TEST(WeaponGrenade, CookingNeedsAFragReadyInHand) {
    struct Case {
        const char* what;
        std::function<void(Armed&)> make;
    };
    const Case cases[] = {
        {"a gun held", [](Armed& a) { a.weapon->_apply_kind("rifle"); }},
        {"busy", [](Armed& a) { a.weapon->busy = true; }},
        {"on cooldown", [](Armed& a) { a.weapon->grenade_cooldown = 0.5; }},
        {"still coming up", [](Armed& a) { a.rig().equip() = 0.5; }},
        {"none left", [](Armed& a) { a.weapon->grenades = 0; }},
    };
    for (const Case& c : cases) {
        Armed a;
        carrying(a, 1);
        draw_frag(a);
        c.make(a);
        a.weapon->cook();
        EXPECT_FALSE(a.weapon->is_cooking()) << c.what;
    }
}
