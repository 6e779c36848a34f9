// Driving a soldier puppet as the match client does: samples and their blends, the weapon switch
// and the gun on the back, the capsule, remote shots and knife swings, bad values.
#include "enemy_fixture.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"

#include <cmath>

using namespace enemy_test;

namespace {

std::string held(const Enemy* e) {
    return e->_rifle && e->_rifle->is_visible() ? e->_rifle->get_meta("gun").as_string() : "";
}

std::string on_back(const Enemy* e) {
    return e->_back_model ? e->_back_model->get_meta("gun").as_string() : "";
}

} // namespace

TEST(EnemyNet, HandsShowTheGunsAndKnivesOnly) {
    for (std::string_view id : orvel::WeaponCatalogue::GUNS) EXPECT_TRUE(Enemy::shows_in_hands(id)) << id;
    for (std::string_view id : orvel::WeaponCatalogue::KNIVES) EXPECT_TRUE(Enemy::shows_in_hands(id)) << id;
    for (std::string_view id : {"fists", "grenade", "", "bazooka", "Rifle", "../rifle"})
        EXPECT_FALSE(Enemy::shows_in_hands(id)) << id;
}

TEST(EnemyNet, TheFirstSamplesShowTheirWeaponAtOnce) {
    Range r;
    Enemy* e = r.soldier();
    EXPECT_EQ(held(e), "rifle"); // the archetype's gun until a sample speaks
    Sample s;
    s.weapon = "";
    s.back = "shotgun";
    s.apply(e);
    EXPECT_EQ(held(e), "");
    EXPECT_EQ(on_back(e), "shotgun");
    s.back = "sniper"; // until a sample names a weapon, the back follows every sample
    s.apply(e);
    EXPECT_EQ(on_back(e), "sniper");
    s.weapon = "pistol";
    s.apply(e);
    EXPECT_EQ(held(e), "pistol");
    EXPECT_FLOAT_EQ(e->_switch_t, 1.0f);
    // A fist fight: empty hands and no knife.
    Enemy* f = r.soldier();
    s.weapon = "fists";
    s.apply(f);
    EXPECT_EQ(held(f), "");
    EXPECT_FALSE(f->_knife_held);
    // An archetype picks the first gun.
    Enemy* sniper = r.soldier([](Enemy& x) { x.archetype = "sniper"; });
    EXPECT_EQ(held(sniper), "sniper");
    Enemy* bogus = r.soldier([](Enemy& x) { x.archetype = "tank"; });
    EXPECT_EQ(held(bogus), "rifle");
}

TEST(EnemyNet, ASwitchSwapsTheModelAtItsHalf) {
    Range r;
    Enemy* e = r.soldier();
    Sample s;
    s.back = "shotgun";
    s.apply(e);
    ASSERT_EQ(held(e), "rifle");
    ASSERT_EQ(on_back(e), "shotgun");
    s.weapon = "pistol";
    s.back = "rifle";
    const double dt = 0.01;
    int updates = 0;
    float before = e->_switch_t;
    s.apply(e, dt);
    EXPECT_NEAR(e->_switch_t, 0.025f, 1e-6f);
    while (e->_switch_t < 0.5f && updates < 100) {
        EXPECT_EQ(held(e), "rifle");
        EXPECT_EQ(on_back(e), "shotgun") << "the back waits for the half";
        // The shown weapon named again during the switch does not cancel it.
        Sample again = s;
        if (updates == 5) again.weapon = "rifle";
        before = e->_switch_t;
        again.apply(e, dt);
        ++updates;
    }
    EXPECT_LT(before, 0.5f);
    EXPECT_EQ(held(e), "pistol");
    EXPECT_EQ(on_back(e), "rifle");
    EXPECT_EQ(e->_pending_weapon, "");
    // The second half takes the rest of the 0.4 s.
    for (int i = 0; i < 21; ++i) s.apply(e, dt);
    EXPECT_FLOAT_EQ(e->_switch_t, 1.0f);
    // Without a switch, a back change comes at once.
    s.back = "";
    s.apply(e, dt);
    EXPECT_EQ(on_back(e), "");
    // The knife in hand and the left hand keeps the grip of each gun on its centre line.
    s.weapon = "knife_karambit";
    for (int i = 0; i < 41; ++i) s.apply(e, dt);
    EXPECT_EQ(held(e), "knife_karambit");
    EXPECT_TRUE(e->_knife_held);
    const orvel::WeaponStats* row = orvel::WeaponCatalogue::stats("knife_karambit");
    EXPECT_TRUE(near3(e->_lh_anchor, {0.0f, row->lh.y + 0.002f, row->lh.z}));
}

TEST(EnemyNet, BlendsFollowTheSamplesAtTheirRates) {
    Range r;
    // Faster than 6 m/s without aiming lowers the gun in 0.25 s; aiming brings it back as fast.
    Enemy* e = r.soldier();
    Sample s;
    s.apply(e);
    EXPECT_NEAR(e->_aim_blend, 4.0f * float(DT), 1e-5f) << "it raises the gun as it appears";
    r.drive(e, s, 0.25);
    EXPECT_FLOAT_EQ(e->_aim_blend, 1.0f) << "a standing soldier shoulders the gun";
    s.vel = {0.0f, 0.0f, -7.8f};
    r.drive(e, s, 0.24);
    EXPECT_GT(e->_aim_blend, 0.0f);
    r.drive(e, s, 0.02);
    EXPECT_FLOAT_EQ(e->_aim_blend, 0.0f);
    EXPECT_FLOAT_EQ(e->_run, 1.0f);
    s.aiming = true;
    r.drive(e, s, 0.26);
    EXPECT_FLOAT_EQ(e->_aim_blend, 1.0f);

    // A rise of 2 m/s: airborne within 0.11 s; no rise on the first sample or with no time passed.
    Enemy* j = r.soldier();
    Sample up;
    up.pos = {0.0f, 5.0f, 0.0f};
    up.apply(j);
    EXPECT_FLOAT_EQ(j->_air, 0.0f);
    up.pos.y += 1.0f;
    up.apply(j, 0.0);
    EXPECT_FLOAT_EQ(j->_air, 0.0f);
    double t = 0.0;
    while (j->_air < 1.0f && t < 1.0) {
        up.pos.y += float(2.0 * DT);
        up.apply(j);
        t += DT;
    }
    EXPECT_LE(t, 1.0 / 9.0 + DT); // at 9 per second, in whole updates
    // Landing lets it go at 6 per second.
    up.apply(j);
    EXPECT_NEAR(j->_air, 1.0f - 6.0f * float(DT), 1e-5f);

    // Sliding at 8 per second, reloading at 5; the reload pose needs a gun in the hands.
    Enemy* k = r.soldier();
    Sample sl;
    sl.sliding = true;
    sl.reloading = true;
    sl.apply(k, 0.1);
    EXPECT_NEAR(k->_slide, 0.8f, 1e-5f);
    EXPECT_NEAR(k->_reload, 0.5f, 1e-5f);
    sl.weapon = "knife_combat";
    sl.sliding = false;
    sl.reloading = true;
    Enemy* kn = r.soldier();
    r.drive(kn, sl, 1.0);
    EXPECT_FLOAT_EQ(kn->_reload, 0.0f);
}

TEST(EnemyNet, AnInspectionRestartsAfterAnyInterruption) {
    Range r;
    Enemy* e = r.soldier();
    Sample s;
    s.inspecting = true;
    r.drive(e, s, 0.5);
    EXPECT_NEAR(e->_inspect_clock, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(e->_inspect, 1.0f);
    struct Break {
        const char* name;
        std::function<void(Sample&)> apply;
    };
    const Break breaks[] = {
        {"reload", [](Sample& m) { m.reloading = true; }},
        {"slide", [](Sample& m) { m.sliding = true; }},
        {"running",
         [](Sample& m) {
             m.vel = {3.0f, 0.0f, 0.0f};
         }},
        {"switch", [](Sample& m) { m.weapon = "pistol"; }},
        {"stopped", [](Sample& m) { m.inspecting = false; }},
    };
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.name);
        Range rr;
        Enemy* x = rr.soldier();
        Sample m;
        m.inspecting = true;
        rr.drive(x, m, 0.5);
        b.apply(m);
        m.apply(x);
        EXPECT_FLOAT_EQ(x->_inspect_clock, 0.0f);
        // The gun leaves the roll at once, though the weight fades.
        const Transform3D t = x->_rifle->transform();
        x->_inspect = 1.0f;
        x->_pose();
        EXPECT_TRUE(near3(x->_rifle->transform().origin, t.origin, 1e-5f));
    }
}

TEST(EnemyNet, TheCapsuleFollowsTheCrouchInPlace) {
    Range r;
    Enemy* e = r.soldier();
    Enemy* heavy = r.soldier([](Enemy& x) { x.heavy = true; });
    Sample s;
    Sample far = s;
    far.pos = {10.0f, 0.0f, 0.0f};
    s.apply(e);
    far.apply(heavy);
    r.run(DT);
    auto* col = e->get_node_as<CollisionShape3D>("Collision");
    const uint32_t builds = e->shape_builds();
    for (int i = 0; i <= 10; ++i) {
        s.crouch = float(i) / 10.0f;
        far.crouch = s.crouch;
        s.apply(e);
        far.apply(heavy);
        r.run(DT);
        const float h = Enemy::STAND_HEIGHT + (Enemy::CROUCH_HEIGHT - Enemy::STAND_HEIGHT) * s.crouch;
        EXPECT_NEAR(col->shape_as<CapsuleShape>()->height(), h, 1e-5f);
        EXPECT_NEAR(col->position().y, h * 0.5f, 1e-5f);
        EXPECT_NEAR(heavy->get_node_as<CollisionShape3D>("Collision")->shape_as<CapsuleShape>()->height(),
                    h * Enemy::HEAVY_SCALE, 1e-5f);
        // A ray from above meets the top of the capsule.
        auto& space = r.level->world_3d()->ext<PhysicsSpace>();
        auto hit = space.intersect_ray({.from = {0.0f, 5.0f, 0.0f},
                                        .to = {0.0f, -1.0f, 0.0f},
                                        .mask = uint32_t(GameTables::LAYER_ENEMY)});
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->position.y, h, 2e-3f);
    }
    EXPECT_EQ(e->shape_builds(), builds);
}

TEST(EnemyNet, RemoteShotsFlashForAMomentAndLeaveATeamTracer) {
    Range r;
    Enemy* mate = r.soldier([](Enemy& x) { x.team = 0; });
    Enemy* foe = r.soldier();
    Enemy* unarmed = r.soldier();
    Sample s;
    s.apply(mate);
    s.apply(foe);
    s.weapon = "fists";
    s.pos = {5.0f, 0.0f, 0.0f};
    s.apply(unarmed);
    mate->net_fired({0.0f, 1.5f, -30.0f}, "shot");
    EXPECT_TRUE(mate->_flash->is_visible());
    EXPECT_FLOAT_EQ(mate->_flash_light->energy, 1.5f);
    EXPECT_FLOAT_EQ(mate->_kick, 1.0f);
    foe->net_fired({0.0f, 1.5f, -30.0f}, "no such sound");
    unarmed->net_fired({5.0f, 1.5f, -30.0f}, "shot");
    EXPECT_FALSE(unarmed->_flash->is_visible());
    const auto tracers = r.found<MeshInstance3D>("Tracer");
    ASSERT_EQ(tracers.size(), 3u);
    auto tint = [](const MeshInstance3D* t) {
        return std::static_pointer_cast<StandardMaterial3D>(t->material_override())->albedo_color;
    };
    EXPECT_EQ(tint(tracers[0]), Color(0.4f, 0.75f, 1.0f));
    EXPECT_EQ(tint(tracers[1]), Color(1.0f, 0.45f, 0.3f));
    // The tracer starts at the muzzle, or 1.5 m above the feet without a gun in the hands.
    // (A tracer box sits halfway along its shot.)
    const glm::vec3 muzzle = mate->_muzzle->global_position();
    EXPECT_TRUE(near3(tracers[0]->global_position(), (muzzle + glm::vec3(0.0f, 1.5f, -30.0f)) * 0.5f, 1e-3f));
    const glm::vec3 to = {5.0f, 1.5f, -30.0f}, start = {5.0f, 1.5f, 0.0f};
    EXPECT_TRUE(near3(tracers[2]->global_position(), (to + start) * 0.5f, 1e-3f));
    // 0.05 s later the flash is out; the kick has faded after a tenth of a second of samples.
    r.drive(mate, Sample{}, 0.1);
    EXPECT_FALSE(mate->_flash->is_visible());
    EXPECT_FLOAT_EQ(mate->_flash_light->energy, 0.0f);
    EXPECT_NEAR(mate->_kick, 0.0f, 1e-4f);
    // Tracers are gone by then; a broken end point draws none.
    EXPECT_TRUE(r.found<MeshInstance3D>("Tracer").empty());
    foe->net_fired({NAN, 0.0f, 0.0f}, "shot");
    EXPECT_TRUE(r.found<MeshInstance3D>("Tracer").empty());
}

TEST(EnemyNet, KnifeSwingsNeedAKnife) {
    Range r;
    Enemy* e = r.soldier();
    Sample s;
    s.apply(e);
    e->net_swung(true);
    EXPECT_FLOAT_EQ(e->_swing, 0.0f);
    s.weapon = "knife_machete";
    r.drive(e, s, 0.5);
    e->net_swung(true);
    EXPECT_FLOAT_EQ(e->_swing, 1.0f);
    EXPECT_TRUE(e->_swing_heavy);
    r.drive(e, s, 0.1);
    EXPECT_NEAR(e->_swing, 1.0f - 0.35f, 1e-3f); // a heavy swing falls at 3.5 per second
    e->net_swung(false);
    r.drive(e, s, 0.1);
    EXPECT_NEAR(e->_swing, 0.5f, 1e-3f);
}

TEST(EnemyNet, BrokenSampleValuesKeepTheSoldierStanding) {
    Range r;
    Enemy* e = r.soldier();
    Sample s;
    s.pos = {2.0f, 0.0f, 1.0f};
    s.apply(e);
    Sample bad = s;
    bad.pos = {NAN, 0.0f, 0.0f};
    bad.yaw = INFINITY;
    bad.crouch = NAN;
    bad.lean = NAN;
    bad.vel = {NAN, 0.0f, 0.0f};
    bad.apply(e, NAN);
    bad.apply(e, -1.0);
    EXPECT_TRUE(near3(e->global_position(), s.pos));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(e->_upper->rotation()[i]));
        EXPECT_TRUE(std::isfinite(e->_arms[0].hand->position()[i]));
    }
    r.run(0.1); // the physics takes the capsule without complaint
    EXPECT_EQ(e->state, Enemy::State::ALIVE);
}
