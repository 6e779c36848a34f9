// The viewmodel's motion: the pose at chosen times of each state from a fixed sequence of 60 Hz
// updates (hip, aim, sprint, slide, jump, landing, the draw), the sight on the view axis for every
// gun, the springs under any frame rate, the clamp of long updates, sway and bob under their
// settings, the scope queries, the slide and the knife in the hand. Headless.
#include "game/core/game.h"
#include "tests/game/core/fake_platform.h"
#include "tests/game/player/weapon_test_util.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace orvel;
using namespace weapon_test;
using glm::vec3;

namespace {

constexpr double DT = 1.0 / 60.0;

// The breathing the hip pose carries at animation time t (at full aim a fifth of it).
float breathing(double t, double aim = 0.0) {
    return float(std::sin(1.6 * t) * 0.0025 * (1.0 - 0.8 * aim));
}

void expect_vec_near(vec3 a, vec3 b, float tol, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The spring's own answer to a kick of velocity v0 at t seconds: a damped oscillator with stiffness
// 230 and damping 20 (the integrator's small steps follow it closely).
double spring_answer(double v0, double t) {
    const double w0 = std::sqrt(230.0), zeta = 20.0 / (2.0 * w0), wd = w0 * std::sqrt(1.0 - zeta * zeta);
    return v0 / wd * std::exp(-zeta * w0 * t) * std::sin(wd * t);
}

// The same kick integrated as the controller must: per update of dt, ceil(dt / 4 ms) equal
// substeps, each changing the velocity first and then the offset by the new velocity.
struct ReferenceSpring {
    double x = 0, v = 0;
    void update(double dt) {
        const int n = int(std::ceil(dt / 0.004 - 1e-9));
        for (int i = 0; i < n; ++i) {
            v += (-230.0 * x - 20.0 * v) * (dt / n);
            x += v * (dt / n);
        }
    }
};

// A weapon holding `id`, drawn and settled for a second at the hip.
struct Settled : Stage {
    explicit Settled(const std::string& id) {
        if (const WeaponStats* row = Weapon::stats(id); row && row->is_gun())
            weapon->sync_ammo({{id, row->mag}}, {});
        weapon->_apply_kind(id);
        run(60);
    }
    double t() const { return rig().time(); }
};

} // namespace

TEST(WeaponMotion, PlacementValuesOfTheCatalogue) {
    // Hip positions, eye relief and hip rotations, by group of rows.
    struct Row {
        std::vector<std::string_view> ids;
        vec3 pos;
        double relief;
        vec3 rot;
    };
    const std::vector<std::string_view> long_pos = {"smg",    "thumper", "wasp", "carbine", "br9",
                                                    "falcon", "hammer",  "riot", "sawn",    "anvil"};
    const Row rows[] = {
        {{"rifle"}, {0.14f, -0.165f, -0.32f}, 0.1, {}},
        {long_pos, {0.14f, -0.16f, -0.3f}, -1, {}},
        {{"shotgun", "sniper"}, {0.14f, -0.17f, -0.3f}, -1, {}},
        {{Weapon::SIDEARMS.begin(), Weapon::SIDEARMS.end()},
         {0.13f, -0.115f, -0.44f},
         0.24,
         {0.0f, 0.28f, 0.06f}},
        {{Weapon::KNIVES.begin(), Weapon::KNIVES.end()}, {0.15f, -0.17f, -0.4f}, -1, {0.5f, 0.55f, -0.5f}},
        {{"fists"}, {0.0f, -0.1f, -0.34f}, -1, {}},
        {{"grenade"}, {0.11f, -0.13f, -0.38f}, -1, {}},
    };
    for (const Row& r : rows)
        for (std::string_view id : r.ids) {
            const WeaponStats& s = *Weapon::stats(id);
            EXPECT_EQ(s.pos, r.pos) << id;
            if (r.relief > 0) {
                EXPECT_DOUBLE_EQ(s.relief.value_or(0), r.relief) << id;
            }
            EXPECT_EQ(s.rot.value_or(vec3(0.0f)), r.rot) << id;
        }
    for (std::string_view id : {"rifle", "shotgun", "carbine", "br9", "hammer", "riot", "sawn"})
        EXPECT_DOUBLE_EQ(Weapon::stats(id)->relief.value_or(0), 0.1) << id;
    for (std::string_view id : {"smg", "thumper", "wasp"})
        EXPECT_DOUBLE_EQ(Weapon::stats(id)->relief.value_or(0), 0.08) << id;
    for (std::string_view id : {"sniper", "falcon", "anvil"})
        EXPECT_DOUBLE_EQ(Weapon::stats(id)->relief.value_or(0), 0.06) << id;
    // Hands and elbows.
    for (std::string_view id : Weapon::PRIMARIES) {
        const WeaponStats& s = *Weapon::stats(id);
        EXPECT_EQ(s.rh, vec3(0.006f, -0.01f, 0.012f)) << id;
        EXPECT_EQ(vec3(s.lh.x, s.lh.y, 0), vec3(-0.008f, 0.028f, 0)) << id;
        EXPECT_EQ(s.rel, vec3(0.11f, -0.22f, 0.4f)) << id;
        EXPECT_EQ(s.lel, vec3(-0.17f, -0.24f, -0.04f)) << id;
    }
    const std::pair<std::string_view, float> lh_z[] = {
        {"sawn", -0.185f},    {"wasp", -0.215f}, {"thumper", -0.24f},  {"smg", -0.245f},
        {"carbine", -0.255f}, {"riot", -0.265f}, {"br9", -0.295f},     {"falcon", -0.295f},
        {"hammer", -0.315f},  {"rifle", -0.32f}, {"shotgun", -0.345f}, {"anvil", -0.365f},
        {"sniper", -0.4f}};
    for (auto [id, z] : lh_z) EXPECT_FLOAT_EQ(Weapon::stats(id)->lh.z, z) << id;
    for (std::string_view id : Weapon::SIDEARMS)
        EXPECT_EQ(Weapon::stats(id)->lh, vec3(-0.034f, -0.03f, 0.0f)) << id;
    for (std::string_view id : {"pistol", "titan", "knife_combat", "knife_karambit"}) {
        EXPECT_EQ(Weapon::stats(id)->rh, vec3(0.0f, -0.02f, 0.008f)) << id;
        EXPECT_EQ(Weapon::stats(id)->rel, vec3(0.12f, -0.28f, 0.44f)) << id;
        EXPECT_EQ(Weapon::stats(id)->lel, vec3(-0.24f, -0.28f, 0.22f)) << id;
    }
    for (std::string_view id : Weapon::KNIVES) EXPECT_EQ(Weapon::stats(id)->lh, Weapon::LH_OFFSCREEN) << id;
    EXPECT_EQ(Weapon::stats("fists")->rh, vec3(0.11f, 0.0f, 0.03f));
    EXPECT_EQ(Weapon::stats("fists")->lh, vec3(-0.11f, 0.02f, -0.03f));
    EXPECT_EQ(Weapon::stats("fists")->rel, vec3(0.26f, -0.3f, 0.2f));
    EXPECT_EQ(Weapon::stats("fists")->lel, vec3(-0.26f, -0.3f, 0.16f));
    EXPECT_EQ(Weapon::stats("grenade")->rh, vec3(0.0f));
    EXPECT_EQ(Weapon::stats("grenade")->lh, vec3(-0.16f, -0.02f, -0.08f));
    EXPECT_EQ(Weapon::stats("grenade")->rel, vec3(0.15f, -0.27f, 0.15f));
    EXPECT_EQ(Weapon::stats("grenade")->lel, vec3(-0.28f, -0.27f, 0.1f));
}

TEST(WeaponMotion, AimingPutsEverySightOnTheViewAxis) {
    Stage s;
    for (std::string_view id : Weapon::GUNS) {
        SCOPED_TRACE(id);
        s.weapon->_apply_kind(std::string(id));
        s.weapon->aiming = true;
        s.run(60); // drawn and aimed: the aim takes 0.154 s
        ASSERT_EQ(s.weapon->ads_amount(), 1.0);
        const GunModelInfo& m = s.rig().model(id);
        // The pose is the gun's aim position, breathing aside, and the hip rotation is gone.
        const vec3 pos = s.weapon->position();
        expect_vec_near(pos, m.ads_pos + vec3(0, breathing(s.rig().time(), 1.0), 0), 1e-5f);
        expect_vec_near(s.weapon->rotation(), vec3(0.0f), 1e-6f);
        // The sight point, as the camera sees it: on the axis, `relief` ahead, within a millimetre.
        auto* ads = dynamic_cast<engine::Node3D*>(m.node->find_child("ADS"));
        ASSERT_TRUE(ads);
        const vec3 sight = s.camera->to_local(ads->global_position());
        EXPECT_NEAR(sight.x, 0.0f, 0.001f);
        EXPECT_NEAR(sight.y, 0.0f, 0.001f);
        EXPECT_NEAR(sight.z, -float(*Weapon::stats(id)->relief), 0.001f);
        // And the dot or reticle the player aims with lies on that axis too (an iron sight's front dot
        // a little under it, on the face of its post).
        for (const SightSurface& d : m.sight_dots) {
            const auto& a = d.mesh->mesh()->surface_arrays(d.surface);
            vec3 c(0.0f);
            for (vec3 p : a.positions) c += p;
            c = s.camera->to_local(d.mesh->to_global(c / float(a.positions.size())));
            const std::string name = d.mesh->mesh()->surface_material(d.surface)->name();
            EXPECT_NEAR(c.x, 0.0f, 0.0005f) << name;
            EXPECT_NEAR(c.y, 0.0f, 0.004f) << name;
            EXPECT_LT(c.z, 0.0f) << name;
        }
    }
}

TEST(WeaponMotion, TheHipPoseAndItsStates) {
    struct State {
        const char* name;
        bool sprinting, sliding;
        int frames;
        vec3 pos_offset; // per unit of the blend
        vec3 rot_offset;
        double rate; // of the blend, per second
    };
    const State states[] = {
        {"sprint", true, false, 6, {-0.04f, -0.035f, 0.03f}, {-0.22f, 0.45f, 0.3f}, 7.0},
        {"slide", false, true, 6, {-0.04f, -0.02f, 0.03f}, {0.0f, 0.05f, 0.38f}, 8.0},
    };
    for (std::string_view id : {"rifle", "pistol"}) {
        const WeaponStats& row = *Weapon::stats(id);
        const vec3 rot = row.rot.value_or(vec3(0.0f));
        {
            SCOPED_TRACE(std::string(id) + " hip");
            Settled s{std::string(id)};
            expect_vec_near(s.weapon->position(), row.pos + vec3(0, breathing(s.t()), 0), 1e-6f);
            expect_vec_near(s.weapon->rotation(), rot, 1e-5f);
        }
        for (const State& st : states) {
            SCOPED_TRACE(std::string(id) + " " + st.name);
            Settled s{std::string(id)};
            // A sprint with no speed has the pose without the bob.
            s.run(st.frames, DT, st.sprinting, st.sliding);
            const float b = float(std::min(st.rate * st.frames * DT, 1.0));
            expect_vec_near(s.weapon->position(), row.pos + st.pos_offset * b + vec3(0, breathing(s.t()), 0),
                            1e-5f);
            expect_vec_near(s.weapon->rotation(), rot + st.rot_offset * b, 1e-4f);
            s.run(60, DT, st.sprinting, st.sliding);
            expect_vec_near(s.weapon->position(), row.pos + st.pos_offset + vec3(0, breathing(s.t()), 0),
                            1e-5f);
            // And back.
            s.run(60);
            expect_vec_near(s.weapon->position(), row.pos + vec3(0, breathing(s.t()), 0), 1e-5f);
        }
        {
            SCOPED_TRACE(std::string(id) + " half aimed");
            Settled s{std::string(id)};
            s.weapon->aiming = true;
            s.run(5); // 5/60 s at 6.5 per second: 0.5417
            const double ads = 6.5 * 5 * DT;
            EXPECT_NEAR(s.weapon->ads_amount(), ads, 1e-9);
            const float e = float(ads * ads * (3 - 2 * ads));
            const vec3 aim = s.rig().model(id).ads_pos;
            expect_vec_near(s.weapon->position(), glm::mix(row.pos, aim, e) + vec3(0, breathing(s.t(), e), 0),
                            1e-5f);
            expect_vec_near(s.weapon->rotation(), rot * (1.0f - e), 1e-5f);
            // No aim while sliding: the blend runs back.
            s.run(3, DT, false, true);
            EXPECT_NEAR(s.weapon->ads_amount(), ads - 6.5 * 3 * DT, 1e-9);
        }
    }
}

TEST(WeaponMotion, JumpAndLandingShakeTheSprings) {
    Settled s{"rifle"};
    const vec3 pos = Weapon::stats("rifle")->pos;
    s.weapon->on_jump();
    ReferenceSpring y{0, -0.6}, pitch{0, -1.2};
    for (int frame = 1; frame <= 30; ++frame) {
        s.run(1, DT, false, false, {0, 2.0f, 0}, false);
        y.update(DT);
        pitch.update(DT);
        const double t = frame * DT;
        SCOPED_TRACE(frame);
        // Airborne: the drift follows the vertical speed (-0.004 per m/s).
        const float air = -0.008f;
        const double dip = s.weapon->position().y - pos.y - breathing(s.t()) - air;
        EXPECT_NEAR(dip, y.x, 2e-6);
        EXPECT_NEAR(s.weapon->rotation().x, pitch.x, 2e-5);
        // Close to the damped oscillator it stands for: a dip of about 2 cm and back.
        EXPECT_NEAR(dip, spring_answer(-0.6, t), 0.0015);
    }
    // Landing from a fast fall: a deeper dip, a roll within its range.
    s.run(120);
    EXPECT_NEAR(glm::length(s.rig().spring_pos()), 0.0f, 1e-5f);
    s.weapon->on_land(0.8);
    s.run(6);
    ReferenceSpring ly{0, -1.6 * 0.8}, lz{0, 0.2 * 0.8}, lpitch{0, -2.5 * 0.8}, lroll{0, 0.6 * 0.8};
    for (int i = 0; i < 6; ++i) ly.update(DT), lz.update(DT), lpitch.update(DT), lroll.update(DT);
    EXPECT_NEAR(s.rig().spring_pos().y, ly.x, 1e-6);
    EXPECT_NEAR(s.rig().spring_pos().z, lz.x, 1e-6);
    EXPECT_NEAR(s.rig().spring_rot().x, lpitch.x, 1e-6);
    EXPECT_LE(std::fabs(s.rig().spring_rot().z), std::fabs(lroll.x) + 1e-6);
    EXPECT_NEAR(s.weapon->position().y - pos.y - breathing(s.t()), s.rig().spring_pos().y, 1e-6);
    // Settled a second later.
    s.run(60);
    EXPECT_LT(glm::length(s.rig().spring_pos()) + glm::length(s.rig().spring_rot()), 1e-3f);
}

TEST(WeaponMotion, TheSpringsDoNotDependOnTheFrameRate) {
    std::vector<double> answers;
    for (double hz : {20.0, 30.0, 60.0, 144.0, 250.0}) {
        Settled s{"rifle"};
        s.weapon->on_land(1.0);
        const int frames = int(std::lround(0.2 * hz));
        s.run(frames, 1.0 / hz);
        answers.push_back(s.rig().spring_pos().y);
    }
    // 20 to 250 updates a second land within a few percent of each other.
    for (double a : answers) EXPECT_NEAR(a, answers.back(), 0.04 * std::fabs(answers.back())) << a;

    // A stall neither throws the gun off nor makes the springs blow up; a zero update moves nothing.
    Settled s{"rifle"};
    s.weapon->on_land(1.0);
    const vec3 before = s.rig().spring_pos();
    s.weapon->animate(0.0, {}, {}, true, false, false);
    EXPECT_EQ(s.rig().spring_pos(), before);
    for (int i = 0; i < 20; ++i) s.weapon->animate(5.0, {}, {}, true, false, false);
    EXPECT_LT(glm::length(s.rig().spring_pos()), 1e-3f);
}

TEST(WeaponMotion, ALongUpdateCountsAsAFiftiethOfASecond) {
    Settled s{"rifle"};
    s.weapon->grenade_cooldown = 1.0;
    WeaponTestAccess rig = s.rig();
    rig.cooldown() = 0.5;
    const double time = rig.time();
    s.weapon->animate(0.2, {}, {}, true, false, false);
    EXPECT_NEAR(s.weapon->grenade_cooldown, 0.95, 1e-12);
    EXPECT_NEAR(rig.cooldown(), 0.45, 1e-12);
    EXPECT_NEAR(rig.time() - time, 0.05, 1e-12);
    // The recovery has no floor; the grenade cooldown stops at zero.
    for (int i = 0; i < 40; ++i) s.weapon->animate(0.05, {}, {}, true, false, false);
    EXPECT_NEAR(rig.cooldown(), -1.55, 1e-9);
    EXPECT_EQ(s.weapon->grenade_cooldown, 0.0);
    // A cook runs by the clamped time too.
    rig.cooking() = true;
    s.weapon->cook_time = 0;
    s.weapon->animate(0.2, {}, {}, true, false, false);
    EXPECT_NEAR(s.weapon->cook_time, 0.05, 1e-12);
}

TEST(WeaponMotion, TheDrawOvershootsAndAKnifeHasNone) {
    Stage s;
    s.run(60);
    s.weapon->_apply_kind("smg");
    const vec3 pos = Weapon::stats("smg")->pos;
    // Starting the draw, the whole gun lies down and away.
    EXPECT_DOUBLE_EQ(Weapon::_ease_out_back(0.0), 0.0);
    EXPECT_DOUBLE_EQ(Weapon::_ease_out_back(1.0), 1.0);
    EXPECT_NEAR(Weapon::_ease_out_back(0.611), 1.0706, 1e-4);
    float highest = -1;
    int at = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        s.run(1);
        const float y = s.weapon->position().y - pos.y - breathing(s.rig().time());
        if (y > highest) highest = y, at = frame;
    }
    // 0.61 of the way through the draw it rises about 2 cm above its rest (0.3 m times 0.0706).
    EXPECT_NEAR(highest, 0.3f * 0.0706f, 0.0005f);
    EXPECT_NEAR(at * DT * 2.4, 0.611, 0.045);
    EXPECT_DOUBLE_EQ(s.rig().equip(), 1.0);
    expect_vec_near(s.weapon->position(), pos + vec3(0, breathing(s.rig().time()), 0), 1e-6f);

    // A knife comes up by its own key poses only.
    s.weapon->_apply_kind("knife_combat");
    s.run(1);
    const WeaponStats& knife = *Weapon::stats("knife_combat");
    expect_vec_near(s.weapon->position(), knife.pos + vec3(0, breathing(s.rig().time()), 0), 1e-6f);
    expect_vec_near(s.weapon->rotation(), *knife.rot, 1e-5f);
}

TEST(WeaponMotion, SwayAndBobFollowTheirSettings) {
    TempDir tmp;
    FakeDevice dev;
    dev.dir = tmp.path;
    auto game = make_game(dev);
    auto sway_after_look = [](bool aim) {
        Settled s{"rifle"};
        s.weapon->aiming = aim;
        s.run(30);
        const vec3 rest = s.weapon->position();
        s.run(1, DT, false, false, vec3(0.0f), true, {20, 0});
        return s.weapon->position().x - rest.x;
    };
    const float hip = sway_after_look(false), aimed = sway_after_look(true);
    // 20 counts to the right: the gun lags left by 0.014 x min(9 dt, 1).
    EXPECT_NEAR(hip, -20 * 0.0007f * 0.15f, 1e-4f);
    EXPECT_NEAR(aimed / hip, 0.12f, 0.01f);
    game->weapon_sway = 0;
    EXPECT_NEAR(sway_after_look(false), 0.0f, 1e-6f);

    // Walking bobs the gun and rolls it; the setting scales both to nothing.
    auto bob_range = [] {
        Settled s{"rifle"};
        float lo = 1, hi = -1, roll = 0;
        for (int i = 0; i < 120; ++i) {
            s.run(1, DT, false, false, {0, 0, -4.0f});
            const float y = s.weapon->position().y - breathing(s.rig().time());
            if (i > 60)
                lo = std::min(lo, y), hi = std::max(hi, y),
                roll = std::max(roll, std::fabs(s.weapon->rotation().z));
        }
        return std::pair{hi - lo, roll};
    };
    auto [range, roll] = bob_range();
    EXPECT_NEAR(range, 0.011f, 0.0015f);
    EXPECT_NEAR(roll, 0.011f * 2.5f, 0.003f);
    game->weapon_bob = 0;
    std::tie(range, roll) = bob_range();
    EXPECT_NEAR(range, 0.0f, 1e-6f);
    EXPECT_NEAR(roll, 0.0f, 1e-6f);
}

TEST(WeaponMotion, ScopeQueriesFollowTheAimBlend) {
    struct Case {
        const char* id;
        double ads, scope, alpha;
    };
    const Case cases[] = {
        {"sniper", 0.0, 0.0, 1.0},    {"sniper", 0.3, 0.0, 1.0}, {"sniper", 0.5, 0.2257, 0.5},
        {"sniper", 0.7, 0.6700, 0.0}, {"sniper", 1.0, 1.0, 0.0}, {"falcon", 0.5, 0.2257, 0.5},
        {"anvil", 0.95, 1.0, 0.0},    {"rifle", 0.5, 0.0, 1.0},  {"rifle", 1.0, 0.0, 1.0},
    };
    Stage s;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.ads));
        s.weapon->_apply_kind(c.id);
        s.rig().ads() = c.ads;
        EXPECT_EQ(s.weapon->is_scoped(), std::string_view(c.id) != "rifle");
        EXPECT_NEAR(s.weapon->scope_amount(), c.scope, 1e-4);
        EXPECT_NEAR(s.weapon->view_alpha(), c.alpha, 1e-4);
        const double a = 0.0012 * s.weapon->scope_amount(), t = s.rig().time();
        expect_vec_near(s.weapon->scope_sway(),
                        vec3(float(a * std::sin(1.3 * t)), float(1.3 * a * std::sin(0.9 * t + 1.7)), 0),
                        1e-7f);
    }
    EXPECT_EQ(s.weapon->zoom_sens(), 1.0);
    s.weapon->_apply_kind("sniper");
    EXPECT_EQ(s.weapon->zoom_sens(), 0.55);
    EXPECT_EQ(s.weapon->zoom_factor(), 0.28);
}

TEST(WeaponMotion, AnEmptyPistolKeepsItsSlideBackUntilItHasRounds) {
    Stage s;
    s.weapon->sync_ammo({{"mk45", 0}}, {{"45", 10}});
    s.weapon->_apply_kind("mk45");
    s.run(30);
    const GunModelInfo& m = s.rig().model("mk45");
    EXPECT_NEAR(m.bolt->position().z - m.bolt_rest.z, 0.028f, 1e-6f);
    s.weapon->sync_ammo({{"mk45", 8}}, {});
    s.run(1, 1.0 / 28.0); // closes at 14 per second
    EXPECT_NEAR(s.rig().slide_back(), 0.5, 1e-9);
    EXPECT_NEAR(m.bolt->position().z - m.bolt_rest.z, 0.014f, 1e-6f);
    s.run(2, 1.0 / 28.0);
    EXPECT_EQ(m.bolt->position(), m.bolt_rest);
    // A reload in progress keeps it where it is.
    s.rig().slide_back() = 1;
    s.weapon->reloading = true;
    s.run(5);
    EXPECT_EQ(s.rig().slide_back(), 1.0);
    s.weapon->reloading = false;
}

TEST(WeaponMotion, TheReversedKnifeTurnsAboutItsPivot) {
    Settled s{"knife_karambit"};
    engine::Node3D* knife = s.weapon->_knife_models["knife_karambit"];
    const WeaponStats& row = *Weapon::stats("knife_karambit");
    const engine::Transform3D grip = Weapon::KNIFE_GRIP.placement();
    // Reversed: the grip's forward axis keeps pointing ahead, its up axis points down, the centre
    // slid along it by the row's "slide".
    const vec3 fwd = grip.basis * vec3(0, 0, -1), up = grip.basis * vec3(0, 1, 0);
    const engine::Transform3D& hold = knife->transform();
    expect_vec_near(hold.basis * fwd, fwd, 1e-5f, "forward");
    expect_vec_near(hold.basis * up, -up, 1e-5f, "up");
    expect_vec_near(hold.xform(grip.origin), grip.origin + up * float(*row.slide), 1e-5f, "centre");
    // A spin turns it about the pivot: the pivot stays where it is.
    const vec3 pivot = hold.xform(grip.xform(*row.pivot));
    s.rig().kspin() = {1.0f, 0.3f, 0.0f};
    s.rig().koff() = {0.0f, 0.01f, 0.0f};
    s.run(1);
    const engine::Transform3D& spun = knife->transform();
    expect_vec_near(spun.xform(grip.xform(*row.pivot)), pivot + vec3(0, 0.01f, 0), 1e-5f, "pivot");
    // The plain knives hold their handle at the grip, spun about its centre.
    Settled c{"knife_combat"};
    expect_vec_near(c.weapon->_knife_models["knife_combat"]->position(), vec3(0.0f), 1e-6f);
    c.rig().kspin() = {2.0f, 0, 0};
    c.run(1);
    const engine::Transform3D& t = c.weapon->_knife_models["knife_combat"]->transform();
    expect_vec_near(t.xform(grip.origin), grip.origin, 1e-5f, "grip centre");
}

TEST(WeaponMotion, AKnifeKeyPoseKeepsTheRightElbowNearlyStill) {
    Settled s{"knife_combat"};
    const vec3 e0 = Weapon::stats("knife_combat")->rel;
    auto elbow = [&] { return s.weapon->to_global(s.rig().right_sleeve()->transform().xform({0, 0, 0.5f})); };
    const vec3 rest = s.weapon->to_global(e0);
    expect_vec_near(elbow(), rest, 1e-5f);
    s.rig().kpos() = {-0.1f, 0.05f, -0.1f};
    s.rig().krot() = {-0.5f, 0.9f, 0.7f};
    s.run(1);
    // An arm carried along with the swing would put the elbow here; it stays three quarters home.
    const vec3 rigid = s.weapon->to_global(e0);
    ASSERT_GT(glm::length(rigid - rest), 0.1f);
    expect_vec_near(elbow(), 0.25f * rigid + 0.75f * rest, 1e-3f);
}

TEST(WeaponMotion, AnimateShowsTheWeaponAndNothingElseDoes) {
    Settled s{"rifle"};
    s.weapon->hide();
    s.tree.step(DT);
    EXPECT_FALSE(s.weapon->is_visible());
    const double t = s.rig().time();
    s.tree.step(1.0); // without animate the controller's time stands still
    EXPECT_EQ(s.rig().time(), t);
    s.run(1);
    EXPECT_TRUE(s.weapon->is_visible());
}
