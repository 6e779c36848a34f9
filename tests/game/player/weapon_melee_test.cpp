// Strikes: punches with alternating fists, bashes with a gun or the frag, the knives' light and
// heavy attacks (their turns, hit moments, damage, lengths and recoveries), a switch asked for
// mid-swing, and the quick melee. Headless, stepped in fixed updates.
#include "tests/game/player/weapon_action_fixture.h"

#include <gtest/gtest.h>

using namespace orvel;
using namespace weapon_test;

namespace {

// Holds an item from a loadout of the rifle, the pistol, this melee item and one frag.
void holding(Armed& a, const std::string& melee, const std::string& held) {
    a.weapon->setup_online({"rifle"}, "pistol", melee, 1, {{"rifle", 30}}, {{"556", 30}}, held, false);
    a.settle();
}

} // namespace

TEST(WeaponMelee, PunchesTakeTurnsAndHitAtTheirMoment) {
    Armed a({}, true);
    holding(a, "fists", "fists");
    Watch<double> hits(a.weapon->melee_impact, a.clock);
    const glm::vec3 left_rest = a.rig().lh_pos(), right_rest = a.rig().rh_pos();
    const double start = a.clock;
    a.weapon->last_melee_heavy = true;
    ASSERT_TRUE(a.weapon->melee(true)); // the heavy flag means nothing to a fist
    EXPECT_FALSE(a.weapon->last_melee_heavy);
    EXPECT_EQ(a.count_of("whoosh", -6.0f), 1);
    a.run(0.04);
    EXPECT_LT(a.rig().lh_pos().z, left_rest.z - 0.05f); // the left fist goes first
    EXPECT_EQ(a.rig().rh_pos(), right_rest);
    ASSERT_TRUE(a.run_until([&] { return hits.count() == 1; }));
    expect_at(hits.at[0], start + 0.08);
    EXPECT_EQ(std::get<0>(hits.args[0]), Weapon::MELEE_DAMAGE);
    ASSERT_TRUE(a.run_until([&] { return !a.weapon->busy; }));
    expect_at(a.clock, start + 0.32);
    EXPECT_EQ(a.rig().lh_pos(), left_rest);
    EXPECT_FALSE(a.weapon->melee()); // the 0.42 s recovery
    ASSERT_TRUE(a.run_until([&] { return a.weapon->melee(); }));
    expect_at(a.clock, start + 0.42);
    a.run(0.04);
    EXPECT_LT(a.rig().rh_pos().z, right_rest.z - 0.05f); // then the right
    EXPECT_EQ(a.rig().lh_pos(), left_rest);
}

TEST(WeaponMelee, AGunOrTheFragBashesWhenTheFistsAreTheMeleeItem) {
    for (const char* held : {"rifle", "grenade"}) {
        Armed a;
        holding(a, "fists", held);
        Watch<double> hits(a.weapon->melee_impact, a.clock);
        const double start = a.clock;
        a.weapon->quick_melee(); // with the fists as the melee item the key strikes with what is held
        EXPECT_TRUE(a.weapon->busy);
        ASSERT_TRUE(a.run_until([&] { return hits.count() == 1; }));
        expect_at(hits.at[0], start + 0.16, DT, held);
        EXPECT_EQ(std::get<0>(hits.args[0]), 55.0);
        EXPECT_LT(a.rig().gun()->position().z, -0.05f); // thrust forward
        ASSERT_TRUE(a.run_until([&] { return !a.weapon->busy; }));
        expect_at(a.clock, start + 0.41, DT, held);
        EXPECT_EQ(a.weapon->kind, held);
        EXPECT_EQ(a.rig().gun()->position(), glm::vec3(0.0f));
    }
}

TEST(WeaponMelee, KnifeAttacksByTheKnife) {
    struct Case {
        const char* knife;
        double light_a, light_b, heavy; // sequence lengths
        double hit_light, hit_heavy;
        double light_dmg, heavy_dmg, light_time, heavy_time;
    };
    const Case cases[] = {
        {"knife_combat", 0.53, 0.53, 0.84, 0.18, 0.30, 50, 100, 0.5, 1.0},
        {"knife_karambit", 0.44, 0.52, 0.80, 0.16, 0.28, 38, 85, 0.34, 0.85},
        {"knife_machete", 0.83, 0.83, 1.06, 0.33, 0.44, 72, 125, 0.72, 1.25},
    };
    for (const Case& c : cases) {
        Armed a({}, true);
        holding(a, c.knife, c.knife);
        Watch<double> hits(a.weapon->melee_impact, a.clock);
        // Light A, light B, heavy, light A again: a heavy attack leaves the turn alone.
        struct Swing {
            bool heavy;
            double length, hit, damage, recovery;
            float first_x_sign; // light A swings in from the right, B from the left
        };
        const Swing swings[] = {
            {false, c.light_a, c.hit_light, c.light_dmg, c.light_time, 1},
            {false, c.light_b, c.hit_light, c.light_dmg, c.light_time, -1},
            {true, c.heavy, c.hit_heavy, c.heavy_dmg, c.heavy_time, 0},
            {false, c.light_a, c.hit_light, c.light_dmg, c.light_time, 1},
        };
        for (const Swing& s : swings) {
            const double start = a.clock;
            ASSERT_TRUE(a.weapon->melee(s.heavy)) << c.knife;
            EXPECT_EQ(a.weapon->last_melee_heavy, s.heavy);
            a.update();
            if (s.first_x_sign != 0) {
                EXPECT_GT(a.rig().kpos().x * s.first_x_sign, 0.0f) << c.knife;
            }
            const size_t before = hits.count();
            ASSERT_TRUE(a.run_until([&] { return hits.count() > before; })) << c.knife;
            expect_at(hits.at.back(), start + s.hit, DT, c.knife);
            EXPECT_EQ(std::get<0>(hits.args.back()), s.damage) << c.knife;
            // Refused until both the sequence and the recovery are over.
            const double free_at = start + std::max(s.length, s.recovery);
            a.run(free_at - a.clock - 2 * DT);
            EXPECT_FALSE(a.weapon->melee()) << c.knife << " at " << a.clock - start;
            ASSERT_TRUE(a.run_until([&] { return !a.weapon->busy && a.rig().cooldown() <= 0; }));
            expect_at(a.clock, free_at, DT, c.knife);
            EXPECT_EQ(a.rig().kpos(), glm::vec3(0.0f));
            EXPECT_EQ(a.rig().kspin(), glm::vec3(0.0f));
        }
        EXPECT_EQ(a.count_of("knife_slash", -3.0f), 4);
        EXPECT_EQ(a.rig().knife_combo(), 3);
        // The heavy reach lasts until the next light attack.
        EXPECT_FALSE(a.weapon->last_melee_heavy);
    }
    // The machete after a heavy attack reaches 3.15 m.
    Armed a;
    holding(a, "knife_machete", "knife_machete");
    a.weapon->melee(true);
    EXPECT_NEAR(a.weapon->melee_reach(), 3.15, 1e-12);
}

TEST(WeaponMelee, APunchAfterAHeavyKnifeAttackIsLight) {
    Armed a;
    holding(a, "knife_combat", "knife_combat");
    a.weapon->melee(true);
    a.run(1.1);
    a.weapon->setup_online({}, "pistol", "fists", 0, {}, {}, "fists", false);
    a.settle();
    EXPECT_TRUE(a.weapon->last_melee_heavy);
    ASSERT_TRUE(a.weapon->melee(true));
    EXPECT_FALSE(a.weapon->last_melee_heavy);
}

TEST(WeaponMelee, ASwitchAskedForMidSwingWaitsForTheSwing) {
    Armed a;
    holding(a, "knife_combat", "knife_combat");
    Watch<double> hits(a.weapon->melee_impact, a.clock);
    const double start = a.clock;
    a.weapon->melee(false);
    a.run(0.1);
    a.weapon->select("rifle");
    EXPECT_EQ(a.weapon->kind, "knife_combat");
    ASSERT_TRUE(a.run_until([&] { return a.weapon->kind == "rifle"; }));
    // The swing went through with its hit, then 0.17 s of switch.
    EXPECT_EQ(hits.count(), 1u);
    expect_at(a.clock, start + 0.53 + 0.17, 2 * DT);
}

TEST(WeaponMelee, TheQuickMeleeBorrowsTheKnifeForOneStrike) {
    Armed a({}, true);
    holding(a, "knife_machete", "rifle");
    Watch<double> hits(a.weapon->melee_impact, a.clock);
    Watch<const std::string&> changed(a.weapon->weapon_changed, a.clock);
    const double start = a.clock;
    a.weapon->quick_melee();
    EXPECT_TRUE(a.weapon->busy);
    ASSERT_TRUE(a.run_until([&] { return a.weapon->kind == "knife_machete"; }));
    expect_at(a.clock, start + 0.07);
    EXPECT_EQ(a.rig().equip(), 1.0); // no draw
    ASSERT_TRUE(a.run_until([&] { return hits.count() == 1; }));
    expect_at(hits.at[0], start + 0.07 + 0.33, 2 * DT);
    EXPECT_EQ(std::get<0>(hits.args[0]), 72.0);
    EXPECT_EQ(a.count_of("knife_slash", -3.0f), 1);
    ASSERT_TRUE(a.run_until([&] { return a.weapon->kind == "rifle"; }));
    expect_at(a.clock, start + 0.07 + 0.83 + 0.08, 3 * DT);
    EXPECT_FALSE(a.weapon->busy);
    EXPECT_EQ(a.rig().equip(), 0.0); // drawn up from the start
    ASSERT_TRUE(a.run_until([&] { return a.weapon->can_fire(); }));
    expect_at(a.clock, start + 0.07 + 0.83 + 0.08 + 0.25, 4 * DT);
    ASSERT_EQ(changed.count(), 2u); // out to the knife and back

    // With a knife already held the key is a plain light attack.
    const size_t before = hits.count();
    a.weapon->_apply_kind("knife_machete");
    a.settle();
    a.weapon->quick_melee();
    EXPECT_EQ(a.weapon->kind, "knife_machete");
    a.run(0.5);
    EXPECT_EQ(hits.count(), before + 1);
    EXPECT_EQ(changed.count(), 3u);
}
