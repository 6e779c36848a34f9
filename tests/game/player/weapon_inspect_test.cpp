// Inspects: what refuses one, the gun's turn in the hands, the fists' knuckle crack, the frag's
// spin and toss, the knife's own sequence, and what cuts an inspect short. Headless.
#include "tests/game/player/weapon_action_fixture.h"

#include <gtest/gtest.h>

using namespace orvel;
using namespace weapon_test;

namespace {

// For a knife the same id has to be passed as `melee` too, since setup_online holds only what the
// loadout carries and would otherwise put the rifle in hand. It starts a fresh draw at equip 0, so
// settle comes before any action.
void holding(Armed& a, const std::string& held, const std::string& melee = "fists") {
    a.weapon->setup_online({"rifle"}, "pistol", melee, 2, {{"rifle", 20}}, {{"556", 60}}, held, false);
    a.settle();
}

} // namespace

TEST(WeaponInspect, WhatRefusesAnInspect) {
    struct Case {
        const char* what;
        const char* held;
        std::function<void(Armed&)> make;
    };
    // The loadout from holding makes these states reachable: 20 of 30 rounds with 60 loose let a
    // reload begin, and two frags let the cook begin.
    const Case cases[] = {
        {"reloading", "rifle", [](Armed& a) { a.weapon->start_reload(); }},
        {"aiming", "rifle", [](Armed& a) { a.weapon->aiming = true; }},
        {"busy", "rifle", [](Armed& a) { a.weapon->busy = true; }},
        {"cooking", "grenade", [](Armed& a) { a.weapon->cook(); }},
        {"the frag on cooldown", "grenade", [](Armed& a) { a.weapon->grenade_cooldown = 1.0; }},
        {"striking", "fists", [](Armed& a) { a.weapon->melee(); }},
    };
    // A new Armed for each case keeps one refusal from hiding another. The state is made and
    // inspect called with no update between, so inspect has to read the state itself.
    for (const Case& c : cases) {
        Armed a;
        holding(a, c.held);
        c.make(a);
        a.weapon->inspect();
        EXPECT_FALSE(a.weapon->inspecting) << c.what;
    }
    // A second inspect does not start it over.
    Armed a;
    holding(a, "rifle");
    a.weapon->inspect();
    a.run(1.0);
    const glm::vec3 turned = a.rig().gun()->rotation();
    a.weapon->inspect();
    a.update();
    // The first inspect is still moving the gun, so the bound leaves room for one update of motion
    // instead of asking for equality.
    EXPECT_LT(glm::length(a.rig().gun()->rotation() - turned), 0.05f);
}

TEST(WeaponInspect, AGunIsTurnedOverAndBackInTwoAndAHalfSeconds) {
    Armed a;
    holding(a, "rifle");
    const double start = a.clock;
    a.weapon->inspect();
    EXPECT_TRUE(a.weapon->inspecting);
    a.run(0.5 + 0.25); // the first pose holds
    EXPECT_LT(glm::length(a.rig().gun()->rotation() - glm::vec3(0.15f, 0.9f, 0.35f)), 1e-5f);
    EXPECT_LT(glm::length(a.rig().gun()->position() - glm::vec3(-0.06f, 0.04f, 0)), 1e-5f);
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->inspecting; }));
    expect_at(a.clock, start + 2.5);
    // Exact, unlike the bounds on the held pose: the gun has to end on zero itself, so that no
    // small offset is left over for the next pose.
    EXPECT_EQ(a.rig().gun()->rotation(), glm::vec3(0.0f));
    EXPECT_EQ(a.rig().gun()->position(), glm::vec3(0.0f));
}

TEST(WeaponInspect, TheFistsCrackTheirKnucklesAndEndExactlyAtRest) {
    Armed a({}, true);
    holding(a, "fists");
    const WeaponStats& row = *Weapon::stats("fists");
    const double start = a.clock;
    a.weapon->inspect();
    ASSERT_TRUE(a.run_until([&] { return a.count_of("thud", -12.0f) == 1; }));
    expect_at(a.clock, start + 1.23);
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->inspecting; }));
    // Both times count from the inspect call, so the hands take another 0.70 s after the thud to
    // reach rest.
    expect_at(a.clock, start + 1.93);
    EXPECT_EQ(a.rig().right_fist()->rotation(), Weapon::RIGHT_FIST_REST);
    EXPECT_EQ(a.rig().left_fist()->rotation(), Weapon::LEFT_FIST_REST);
    EXPECT_EQ(a.rig().rh_pos(), row.rh);
    EXPECT_EQ(a.rig().lh_pos(), row.lh);
}

TEST(WeaponInspect, TheFragSpinsIsTossedAndLandsExactlyAtRest) {
    Armed a({}, true);
    holding(a, "grenade");
    const double start = a.clock;
    a.weapon->inspect();
    a.run(0.4 + 0.5);
    EXPECT_NEAR(a.rig().held_frag()->rotation().y, 3.14159265f, 0.05f); // halfway round
    ASSERT_TRUE(a.run_until([&] { return a.count_of("clink", -10.0f) == 1; }));
    expect_at(a.clock, start + 1.94);
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->inspecting; }));
    expect_at(a.clock, start + 2.54);
    EXPECT_EQ(a.rig().held_frag()->position(), Weapon::FRAG_REST);
    // The full turn ends at 0 and not at two pi, so the next spin starts from the same angle.
    EXPECT_EQ(a.rig().held_frag()->rotation(), glm::vec3(0.0f));
    EXPECT_EQ(a.rig().rh_pos(), Weapon::stats("grenade")->rh);
}

TEST(WeaponInspect, AKnifePlaysItsOwnInspectThatAnAttackCutsShort) {
    Armed a({}, true);
    holding(a, "knife_combat", "knife_combat");
    const double start = a.clock;
    a.weapon->inspect();
    EXPECT_TRUE(a.weapon->inspecting);
    // An inspect leaves busy clear, unlike a switch or a throw, and the attack further down is
    // accepted in the middle of one.
    EXPECT_FALSE(a.weapon->busy);
    EXPECT_EQ(a.count_of("knife_flip", -6.0f), 1);
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->inspecting; }));
    expect_at(a.clock, start + 3.10);
    EXPECT_EQ(a.rig().kspin(), glm::vec3(0.0f));

    a.weapon->inspect();
    a.run(1.0);
    ASSERT_TRUE(a.weapon->melee(false));
    // Checked before any update: melee ends the inspect within the call, so the two never drive
    // the knife together.
    EXPECT_FALSE(a.weapon->inspecting);
    a.update();
    EXPECT_GT(a.rig().kpos().x, 0.0f); // the attack's own first key, not the inspect's
}

TEST(WeaponInspect, AimingOrAShotStopsAGunsInspect) {
    Armed a;
    holding(a, "rifle");
    a.weapon->inspect();
    a.run(0.6);
    a.weapon->aiming = true;
    // Aiming is only a value set from outside, so the weapon gets one update to notice it. The
    // shot below ends the inspect inside fire.
    a.update();
    EXPECT_FALSE(a.weapon->inspecting);
    EXPECT_EQ(a.rig().gun()->rotation(), glm::vec3(0.0f)); // back at rest at once
    // Aiming refuses an inspect, so it has to be cleared before the second one can start.
    a.weapon->aiming = false;
    a.run(0.5);
    a.weapon->inspect();
    a.run(0.6);
    // Asserted 0.6 s into the inspect: a turned gun is still ready to fire.
    ASSERT_TRUE(a.weapon->can_fire());
    a.weapon->fire(false);
    EXPECT_FALSE(a.weapon->inspecting);
    EXPECT_EQ(a.rig().gun()->position(), glm::vec3(0.0f));
}
