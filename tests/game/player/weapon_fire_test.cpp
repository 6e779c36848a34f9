// Firing: when a gun may fire, the cone a shot gets in each state, the firing rate at the match
// tick rates, the rules' fire rate, infinite ammunition, the bolt and pump cycles, the slide, the
// shot's sound, flash, trigger and kick, and the empty click. Headless.
#include "tests/game/player/weapon_action_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace orvel;
using namespace weapon_test;

namespace {

constexpr double RAD = 3.14159265358979323846 / 180.0;

// The player's part in firing, stripped down: it animates the weapon every display update and
// pulls the trigger in every physics tick in which the gun may fire, noting the tick's time.
class Trigger : public engine::Node {
public:
    explicit Trigger(Weapon* w) : engine::Node("Trigger"), _w(w) {}
    std::vector<double> shots;        // tick times of the shots
    std::vector<uint64_t> shot_frame; // the display frame each came in
    double ticks_time = 0;
    void on_physics_process(double dt) override {
        ticks_time += dt;
        if (!_w->can_fire()) return;
        _w->fire(false);
        shots.push_back(ticks_time);
        shot_frame.push_back(tree()->process_frames());
    }
    void on_process(double dt) override { _w->animate(dt, {0, 0}, glm::vec3(0.0f), true, false, false); }

private:
    Weapon* _w;
};

} // namespace

TEST(WeaponFire, TheConeOfEachState) {
    struct Case {
        const char* gun;
        double aim;
        bool moving;
        double cone; // radians
    };
    const Case cases[] = {
        {"rifle", 0, false, 0.034907},    {"rifle", 0, true, 0.061087},   {"rifle", 1, false, 0.003491},
        {"rifle", 1, true, 0.011345},     {"sniper", 1, false, 0.000698}, {"shotgun", 0, false, 0.087266},
        {"rifle", 0.5, false, 1.1 * RAD}, // halfway through the aim, halfway between the spreads
        {"pistol", 0, true, 2.9 * RAD},
    };
    for (const Case& c : cases) {
        Armed a;
        a.hold(c.gun, 5, 0);
        a.rig().ads() = c.aim;
        // The crosshair's base is the cone of a shot fired standing still.
        if (!c.moving) {
            EXPECT_NEAR(a.weapon->spread(), c.cone, 1e-6) << c.gun << " " << c.aim;
        }
        EXPECT_NEAR(a.weapon->fire(c.moving), c.cone, 1e-6) << c.gun << " " << c.aim << " " << c.moving;
    }
    // Items that do not shoot answer the catalogue's 2 degrees.
    Armed a;
    a.weapon->_apply_kind("knife_combat");
    EXPECT_NEAR(a.weapon->spread(), 2.0 * RAD, 1e-9);
}

TEST(WeaponFire, WhenAGunMayFire) {
    struct Case {
        const char* what;
        std::function<void(Armed&)> make;
        bool fires;
    };
    const Case cases[] = {
        {"drawn and loaded", [](Armed&) {}, true},
        {"recovering", [](Armed& a) { a.rig().cooldown() = 0.01; }, false},
        {"busy", [](Armed& a) { a.weapon->busy = true; }, false},
        {"empty",
         [](Armed& a) {
             a.weapon->sync_ammo({{"rifle", 0}}, {});
         },
         false},
        {"sprinting", [](Armed& a) { a.rig().sprint() = 0.35; }, false},
        {"nearly sprinting", [](Armed& a) { a.rig().sprint() = 0.34; }, true},
        {"drawn 0.6", [](Armed& a) { a.rig().equip() = 0.6; }, false},
        {"holstering", [](Armed& a) { a.rig().holster() = 0.01; }, false},
        {"reloading a magazine", [](Armed& a) { a.weapon->start_reload(); }, false},
        {"a knife",
         [](Armed& a) {
             a.weapon->_apply_kind("knife_combat");
             a.rig().equip() = 1;
         },
         false},
        {"the frag",
         [](Armed& a) {
             a.weapon->_apply_kind("grenade");
             a.rig().equip() = 1;
         },
         false},
    };
    for (const Case& c : cases) {
        Armed a;
        a.hold("rifle", 20, 60);
        c.make(a);
        EXPECT_EQ(a.weapon->can_fire(), c.fires) << c.what;
    }
    // A shell-fed gun fires through its reload once a shell is in, not before.
    Armed a;
    a.hold("shotgun", 0, 10);
    a.weapon->start_reload();
    EXPECT_FALSE(a.weapon->can_fire());
    ASSERT_TRUE(a.run_until([&] { return a.weapon->mag() == 1; }));
    EXPECT_TRUE(a.weapon->can_fire());
}

TEST(WeaponFire, AHeldTriggerKeepsTheRateAtEveryTickRate) {
    // 2 s of automatic fire drawn at 60 and at 144 images a second, stepped at the match rates of
    // 64 and 128 ticks a second (and a phone's 30 images): no shot may be lost to the alignment of
    // ticks and updates, none may come twice in one update.
    for (int rate : {64, 128})
        for (double fps : {60.0, 144.0, 30.0})
            for (double fire_rate : {1.0, 2.0}) {
                Armed a;
                a.hold("rifle", 1000, 0);
                a.weapon->fire_rate = fire_rate;
                a.tree.set_physics_ticks_per_second(rate);
                a.tree.set_max_physics_steps_per_frame(8);
                auto* trigger = a.tree.root()->add_new<Trigger>(a.weapon);
                for (int i = 0; i < int(2.0 * fps); ++i) a.tree.step(1.0 / fps);
                const double interval = 0.092 / fire_rate;
                const double frame = 1.0 / fps, tick = 1.0 / rate;
                const std::string what = std::to_string(rate) + " ticks, " + std::to_string(int(fps)) +
                                         " fps, rate " + std::to_string(fire_rate);
                const auto& t = trigger->shots;
                ASSERT_GT(t.size(), 2u) << what;
                for (size_t i = 1; i < t.size(); ++i) {
                    // Late by at most one update and one tick, never early by more than that.
                    EXPECT_LE(t[i] - t[0], double(i) * interval + frame + tick + 1e-9)
                        << what << " shot " << i;
                    EXPECT_GE(t[i] - t[i - 1], interval - frame - tick - 1e-9) << what << " shot " << i;
                    EXPECT_NE(trigger->shot_frame[i], trigger->shot_frame[i - 1]) << what << " shot " << i;
                }
                const double span = 2.0 - t[0] - frame - tick;
                EXPECT_GE(double(t.size()), std::floor(span / interval)) << what;
            }
}

TEST(WeaponFire, TheRulesFireRateDividesTheIntervalAndABadOneCountsAsOne) {
    struct Case {
        double fire_rate, recovery;
    };
    const Case cases[] = {
        {1.0, 0.092},
        {2.0, 0.046},
        {0.5, 0.184},
        {0.0, 0.092},
        {-2.0, 0.092},
        {std::numeric_limits<double>::quiet_NaN(), 0.092},
        {std::numeric_limits<double>::infinity(), 0.092},
    };
    for (const Case& c : cases) {
        Armed a;
        a.hold("rifle", 10, 0);
        a.weapon->fire_rate = c.fire_rate;
        a.rig().cooldown() = -5; // long after the last shot
        a.weapon->fire(false);
        EXPECT_NEAR(a.rig().cooldown(), c.recovery, 1e-12) << c.fire_rate;
    }
}

TEST(WeaponFire, EveryShotSpendsARoundUnlessAmmunitionIsInfinite) {
    Armed a;
    a.hold("smg", 3, 0);
    Watch<int, int> ammo(a.weapon->ammo_changed, a.clock);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a.run_until([&] { return a.weapon->can_fire(); }));
        a.weapon->fire(false);
    }
    EXPECT_EQ(a.weapon->mag(), 0);
    a.weapon->fire(false); // a call past can_fire never goes below 0
    EXPECT_EQ(a.weapon->mag(), 0);
    a.weapon->infinite_ammo = true;
    a.weapon->sync_ammo({{"smg", 2}}, {});
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(a.run_until([&] { return a.weapon->can_fire(); }));
        a.weapon->fire(false);
    }
    EXPECT_EQ(a.weapon->mag(), 2);
    EXPECT_EQ(ammo.count(), 3u + 1u + 1u + 5u); // every shot announces, the sync too
}

TEST(WeaponFire, ABoltOrPumpIsWorkedAfterEachShot) {
    struct Case {
        const char* gun;
        double open, casing, home; // seconds after the shot
        float travel;
    };
    // The sniper: a 0.3375 s wait, 0.27 s back, the casing at 0.6075 s, home at 0.8775 s.
    const Case cases[] = {{"sniper", 0.3375, 0.6075, 0.8775, 0.07f},
                          {"shotgun", 0.2125, 0.3825, 0.5525, 0.08f}};
    for (const Case& c : cases) {
        Armed a({}, true);
        a.hold(c.gun, 3, 0);
        const GunModelInfo& m = a.rig().model(c.gun);
        ASSERT_NE(m.bolt, nullptr);
        const double shot = a.clock;
        a.weapon->fire(false);
        EXPECT_EQ(a.rig().shells().size(), 0u); // the casing waits for the bolt
        a.run(c.open - DT);
        EXPECT_EQ(m.bolt->position(), m.bolt_rest) << c.gun;
        ASSERT_TRUE(a.run_until([&] { return !a.rig().shells().empty(); }));
        expect_at(a.clock, shot + c.casing, DT, c.gun);
        // Fully open as the casing leaves (the rest of that update already takes it back a little).
        EXPECT_GT(m.bolt->position().z - m.bolt_rest.z, 0.95f * c.travel) << c.gun;
        EXPECT_EQ(a.count_of("charge", -6.0f), 1) << c.gun;
        a.run(shot + c.home - a.clock + DT);
        EXPECT_NEAR(m.bolt->position().z, m.bolt_rest.z, 1e-6f) << c.gun;
    }
    // At twice the fire rate the next shot restarts the bolt from wherever it stands.
    Armed a;
    a.hold("sniper", 3, 0);
    a.weapon->fire_rate = 2.0;
    const GunModelInfo& m = a.rig().model("sniper");
    a.weapon->fire(false);
    ASSERT_TRUE(a.run_until([&] { return a.weapon->can_fire(); }));
    const float open = m.bolt->position().z - m.bolt_rest.z;
    EXPECT_GT(open, 0.01f);
    a.weapon->fire(false);
    a.update();
    EXPECT_NEAR(m.bolt->position().z - m.bolt_rest.z, open, 1e-6f); // waiting where it stood
    a.run(1.4);
    EXPECT_NEAR(m.bolt->position().z, m.bolt_rest.z, 1e-6f);
    EXPECT_EQ(a.rig().shells().size(), 0u);
}

TEST(WeaponFire, AShotSoundsFlashesAndKicks) {
    Armed a({}, true);
    a.hold("pistol", 5, 0);
    a.weapon->fire(false);
    EXPECT_EQ(a.count_of("pistol", -4.0f), 1);
    EXPECT_TRUE(a.rig().flash()->is_visible());
    EXPECT_NEAR(a.rig().model("pistol").trigger->rotation().x, -20.0f * float(RAD), 1e-6f);
    EXPECT_EQ(a.rig().index_pull(), 1.0);
    EXPECT_EQ(a.rig().slide_back(), 1.0); // a pistol's slide flies back and throws its casing
    EXPECT_EQ(a.rig().shells().size(), 1u);
    a.run(0.05);
    EXPECT_FALSE(a.rig().flash()->is_visible());

    // The kick: full from the hip, 0.45 of it at full aim, half of that without the recoil setting.
    struct Case {
        double aim;
        bool recoil;
        float k;
    };
    for (const Case& c :
         {Case{0, true, 1.0f}, Case{1, true, 0.45f}, Case{0, false, 0.5f}, Case{1, false, 0.225f}}) {
        Armed b;
        b.hold("rifle", 5, 0);
        b.game->recoil = c.recoil;
        b.rig().ads() = c.aim;
        b.rig().spring_pos_v() = b.rig().spring_rot_v() = glm::vec3(0.0f);
        b.weapon->fire(false);
        EXPECT_NEAR(b.rig().spring_pos_v().z, 1.3f * c.k, 1e-5f) << c.aim << c.recoil;
        EXPECT_NEAR(b.rig().spring_pos_v().y, 0.12f * c.k, 1e-5f);
        EXPECT_NEAR(b.rig().spring_rot_v().x, 3.2f * c.k, 1e-5f);
        EXPECT_LE(std::fabs(b.rig().spring_rot_v().z), 1.8f * c.k);
    }
}

TEST(WeaponFire, TheEmptyClickComesOnceAQuarterSecond) {
    Armed a({}, true);
    a.hold("rifle", 0, 0);
    a.weapon->dry_fire();
    a.run(0.1);
    a.weapon->dry_fire();
    EXPECT_EQ(a.count_of("empty", 0.0f), 1);
    a.run(0.2);
    a.weapon->dry_fire();
    EXPECT_EQ(a.count_of("empty", 0.0f), 2);
    // Never while a reload runs.
    a.weapon->sync_ammo({}, {{"556", 30}});
    a.run(0.3);
    a.weapon->start_reload();
    a.weapon->dry_fire();
    EXPECT_EQ(a.count_of("empty", 0.0f), 2);
}
