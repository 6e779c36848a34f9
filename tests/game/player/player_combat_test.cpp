// Shots, strikes and throws in the stand-in level, headless: what each hands the match client,
// where the pellets' rays go, what they show on walls and soldier puppets, the fire handling that
// needs no weapon action, the touch aim assist, and the vitals the server drives (its hurts,
// deaths and confirmations) with the death view.
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/user_data.h"
#include "engine/os/os.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera_3d.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/material.h"
#include "engine/scene/scene_loader.h"
#include "game/player/enemy.h"
#include "game/player/shot_spread.h"
#include "game/player/weapon.h"
#include "game/scenes.h"
#include "game/sfx/sfx.h"
#include "player_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <vector>

using namespace player_test;
using orvel::Enemy;
using orvel::ShotSpread;

namespace {

constexpr float EAST = -std::numbers::pi_v<float> / 2.0f; // yaw facing +x
constexpr float EYE = Player::STAND_HEIGHT - Player::EYE_OFFSET;

// Children of the level whose names start with a prefix.
template <class T = engine::Node> std::vector<T*> found(engine::Node* level, std::string_view prefix) {
    std::vector<T*> out;
    for (const auto& c : level->children())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->name().starts_with(prefix)) out.push_back(t);
    return out;
}

engine::Color spark_colour(const engine::CPUParticles3D* p) {
    auto* m = dynamic_cast<const engine::StandardMaterial3D*>(p->material_override.get());
    return m ? m->emission : engine::Color();
}

bool same_colour(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f;
}

// The player at a spot facing `yaw`, holding `item`, its view pitched to look at height `look_at`
// metres `distance` ahead (or level).
struct Range : Walk {
    explicit Range(glm::vec3 spot = StandInWorld::OPEN, float yaw = 0.0f, const char* item = "pistol",
                   int rate = 64)
        : Walk(rate) {
        engine::register_physics_types();
        orvel::register_scene_types();
        place(spot, yaw);
        player->weapon->_apply_kind(item);
        link->seed = 4242;
    }
    void look_at_height(float height, float distance) {
        player->head->set_rotation({std::atan2(height - EYE, distance), 0.0f, 0.0f});
        tree.step(0.0);
    }
    engine::Transform3D view() const { return player->camera->global_transform(); }

    // A soldier puppet standing at `feet`, facing the player, of a local team.
    Enemy* soldier(glm::vec3 feet, int team, bool networked = false) {
        std::unique_ptr<engine::Node> node = engine::SceneLoader::get().instantiate("scenes/enemy.json");
        auto* e = dynamic_cast<Enemy*>(node.get());
        EXPECT_NE(e, nullptr);
        if (!e) return nullptr;
        node.release();
        std::unique_ptr<Enemy> owned(e);
        owned->team = team;
        owned->networked = networked;
        owned->level = world;
        Enemy* made = world->add(std::move(owned));
        made->set_global_position(feet);
        made->reset_physics_interpolation();
        tree.step(0.0);
        return made;
    }
};

// ---- shots ------------------------------------------------------------------------------------

// One ticket, one ray per pellet along the server's direction for that ticket, and one fire
// message with the unspread aim.
TEST(PlayerShots, AShotgunShotIsOneTicketAndOneMessageWithARayPerPellet) {
    Range r(StandInWorld::WALL, EAST, "shotgun");
    const engine::Transform3D view = r.view();
    const glm::vec3 origin = view.origin, aim = -view.basis[2];
    const int pellets = r.player->weapon->pellets();
    ASSERT_EQ(pellets, 8);
    const double cone = 0.06;
    r.player->_shoot(cone);

    EXPECT_EQ(r.link->tickets, 1);
    ASSERT_EQ(r.link->fires.size(), 1u);
    EXPECT_EQ(r.link->fires[0].seq, 1);
    EXPECT_EQ(r.link->fires[0].gun, "shotgun");
    EXPECT_EQ(r.link->fires[0].origin, origin);
    EXPECT_EQ(r.link->fires[0].dir, aim);

    // Each pellet left a hole where its direction meets the wall's face (x = -16), 5 mm off it.
    const auto holes = found<engine::Node3D>(r.world, "BulletHole");
    ASSERT_EQ(holes.size(), size_t(pellets));
    for (int i = 0; i < pellets; ++i) {
        const glm::vec3 dir(ShotSpread::spread_dir(glm::dvec3(aim), cone, 4242, 1, i));
        const glm::vec3 want = origin + dir * ((StandInWorld::WALL_FACE_X - origin.x) / dir.x);
        const float miss = glm::length(holes[size_t(i)]->global_position() - want - glm::vec3(-0.005f, 0, 0));
        EXPECT_LT(miss, 1e-3f) << "pellet " << i;
    }
    EXPECT_EQ(found(r.world, "Sparks").size(), size_t(pellets));

    // The next shot has the next number.
    r.player->_shoot(cone);
    ASSERT_EQ(r.link->fires.size(), 2u);
    EXPECT_EQ(r.link->fires[1].seq, 2);
    EXPECT_EQ(r.link->tickets, 2);
}

// With the rule "no spread" a one-pellet gun fires straight along the view; a shotgun keeps its
// cone.
TEST(PlayerShots, NoSpreadStraightensOnlyOnePelletGuns) {
    for (const char* gun : {"pistol", "shotgun"}) {
        SCOPED_TRACE(gun);
        Range r(StandInWorld::WALL, EAST, gun);
        r.player->no_spread = true;
        const engine::Transform3D view = r.view();
        const glm::vec3 aim = -view.basis[2];
        const glm::vec3 straight = view.origin + aim * ((StandInWorld::WALL_FACE_X - view.origin.x) / aim.x);
        r.player->_shoot(0.1);
        const auto holes = found<engine::Node3D>(r.world, "BulletHole");
        ASSERT_EQ(holes.size(), size_t(r.player->weapon->pellets()));
        float widest = 0.0f;
        for (auto* h : holes) widest = std::max(widest, glm::length(h->global_position() - straight));
        if (holes.size() == 1)
            EXPECT_LT(widest, 0.006f);
        else
            EXPECT_GT(widest, 0.02f);
    }
}

// Rays that meet a soldier of the other side flash it (a head hit harder) and burst red; a
// soldier of the player's own side is shot like a wall.
TEST(PlayerShots, RaysMeetingSoldiersFollowTheTeamRuleAndTheHeadLine) {
    struct Case {
        const char* name;
        int team;
        float aim_height; // metres above the feet, 5 m ahead
        const char* gun;
        float flinch; // the soldier's upper body tilt the hits leave
        int holes, red_bursts, red_sparks;
    };
    const Case cases[] = {
        {"foe, body", 1, 1.0f, "pistol", -0.12f, 0, 1, 6},
        {"foe, head", 1, 1.75f, "pistol", -0.25f, 0, 1, 6},
        {"foe, no team (another free-for-all player)", 107, 1.0f, "pistol", -0.12f, 0, 1, 6},
        {"team-mate, body", 0, 1.0f, "pistol", 0.0f, 1, 0, 0},
        {"foe, shotgun pellets", 1, 1.0f, "shotgun", -0.12f * 8, 0, 8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r(StandInWorld::OPEN, 0.0f, c.gun);
        Enemy* e = r.soldier({0.0f, 0.0f, -5.0f}, c.team);
        ASSERT_NE(e, nullptr);
        r.look_at_height(c.aim_height, 5.0f);
        r.player->_shoot(c.gun == std::string("shotgun") ? 0.01 : 0.0);
        EXPECT_NEAR(e->_flinch.x, c.flinch, 1e-5f);
        EXPECT_EQ(found(r.world, "BulletHole").size(), size_t(c.holes));
        int red = 0;
        for (auto* p : found<engine::CPUParticles3D>(r.world, "Sparks")) {
            if (!same_colour(spark_colour(p), Player::HIT_SPARK_COLOR)) continue;
            ++red;
            EXPECT_EQ(p->amount, c.red_sparks);
        }
        EXPECT_EQ(red, c.red_bursts);
        EXPECT_EQ(r.link->fires.size(), 1u) << "the shot goes to the server whatever it met";
    }
}

// The shot's side effects: the view kicks (less aimed, none with recoil off), the crosshair
// opens, the muzzle flag runs 350 ms.
TEST(PlayerShots, AShotKicksTheViewOpensTheCrosshairAndFlagsTheFlash) {
    for (bool recoil : {true, false}) {
        SCOPED_TRACE(recoil);
        Range r(StandInWorld::OPEN, 0.0f, "pistol");
        r.game->recoil = recoil;
        r.player->_recoil = glm::vec2(0.0f);
        r.player->spread = 0.0;
        const double kick = r.player->weapon->kick_scale();
        const double before = engine::clock_msec();
        r.player->_shoot(0.0);
        EXPECT_NEAR(r.player->_recoil.x, recoil ? 0.018 * kick : 0.0, 1e-6);
        EXPECT_LE(std::fabs(r.player->_recoil.y), 0.006 * kick + 1e-7);
        EXPECT_NEAR(r.player->spread, 0.02 * std::min(kick, 2.0), 1e-9);
        EXPECT_GE(double(r.player->flash_until), before + 350.0 - 1.0);
        EXPECT_LE(double(r.player->flash_until), engine::clock_msec() + 350.0);
    }
}

// ---- fire handling without the weapon's own actions -------------------------------------------

// The crosshair eases toward the held item's spread, wider on the move; the rule "no spread"
// closes it for one-pellet guns only.
TEST(PlayerFire, TheCrosshairEasesTowardTheHeldItemsSpread) {
    struct Case {
        const char* name;
        const char* gun;
        bool moving, no_spread;
        double want;
    };
    const double hip = engine::deg_to_rad(3.0f);
    const Case cases[] = {
        {"still", "pistol", false, false, hip},
        {"moving", "pistol", true, false, hip + 0.03},
        {"no spread, one pellet", "pistol", true, true, 0.0},
        {"no spread, shotgun", "shotgun", false, true, hip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r(StandInWorld::OPEN, 0.0f, c.gun);
        r.player->no_spread = c.no_spread;
        r.player->weapon->hip_spread_deg = 3.0;
        r.player->spread = 0.2;
        if (c.moving) r.hold("move_forward");
        r.run(2.0);
        EXPECT_NEAR(r.player->spread, c.want, 1e-4);
    }
}

// Holding fire with the frag in hand cooks it: the fire action becomes the one whose release
// throws. The quick cook's key stays until then.
TEST(PlayerFire, FireWithTheFragInHandMakesFireTheCookKey) {
    Range r(StandInWorld::OPEN, 0.0f, "grenade");
    r.player->_cook_key = "grenade";
    r.tick();
    EXPECT_EQ(r.player->_cook_key, "grenade");
    r.hold("fire");
    r.tick();
    EXPECT_EQ(r.player->_cook_key, "fire");
}

// Through the fire input, once the weapon's actions allow a shot: one shot per press with a gun
// that is not automatic.
TEST(PlayerFire, ASemiAutomaticGunFiresOncePerPress) {
    Range r(StandInWorld::WALL, EAST, "pistol");
    r.run(1.0); // the draw finishes
    if (!r.player->weapon->can_fire()) GTEST_SKIP() << "this build's weapon has no firing actions yet";
    r.player->weapon->automatic = false;
    r.hold("fire");
    r.run(1.0);
    EXPECT_EQ(r.link->fires.size(), 1u);
    r.release("fire");
    r.tick();
    r.tap("fire");
    r.run(0.5);
    EXPECT_EQ(r.link->fires.size(), 2u);
}

// ---- strikes ----------------------------------------------------------------------------------

TEST(PlayerMelee, StrikesHitSoldiersBesideTheRayWallsOrNothing) {
    struct Case {
        const char* name;
        const char* item;
        glm::vec3 soldier; // feet, relative to the spot; y < 0: no soldier
        int team;
        bool wall; // the wall 1 m to the right, the view turned to it
        bool sent; // a strike message (melee items only)
        float flinch;
        int sparks; // 0: no burst at all
        engine::Color colour;
        double shake;
    };
    const engine::Color red = Player::HIT_SPARK_COLOR, dust = Player::THUD_SPARK_COLOR;
    const Case cases[] = {
        {"fists on a soldier ahead", "fists", {0, 0, -1.2f}, 1, false, true, -0.12f, 8, red, 0.25},
        {"knife on a soldier ahead", "knife_combat", {0, 0, -1.2f}, 1, false, true, -0.12f, 12, red, 0.25},
        // Beside the ray: the soldier's side is 0.38 m from it, inside the 0.5 m probe.
        {"fists beside a soldier", "fists", {0.7f, 0, -1.3f}, 1, false, true, -0.12f, 8, red, 0.25},
        {"fists at the air", "fists", {0, -1, 0}, 1, false, true, 0.0f, 0, red, 0.0},
        {"fists beside a team-mate", "fists", {0.7f, 0, -1.3f}, 0, false, true, 0.0f, 0, red, 0.0},
        {"fists on a wall", "fists", {0, -1, 0}, 1, true, true, 0.0f, 4, dust, 0.15},
        {"a gun bash on a soldier sends nothing",
         "pistol",
         {0, 0, -1.2f},
         1,
         false,
         false,
         -0.12f,
         8,
         red,
         0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r(c.wall ? StandInWorld::WALL : StandInWorld::OPEN, c.wall ? EAST : 0.0f, c.item);
        Enemy* e = c.soldier.y < 0 ? nullptr : r.soldier(StandInWorld::OPEN + c.soldier, c.team);
        r.look_at_height(1.2f, 1.0f);
        r.player->_shake = 0.0;
        r.player->weapon->melee_impact.emit(40.0);

        EXPECT_EQ(r.link->strikes.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(r.link->strikes[0].gun, c.item);
            EXPECT_EQ(r.link->strikes[0].origin, r.view().origin);
            EXPECT_EQ(r.link->strikes[0].dir, -r.view().basis[2]);
        }
        if (e) {
            EXPECT_NEAR(e->_flinch.x, c.flinch, 1e-5f);
        }
        const auto bursts = found<engine::CPUParticles3D>(r.world, "Sparks");
        ASSERT_EQ(bursts.size(), c.sparks ? 1u : 0u);
        if (c.sparks) {
            EXPECT_EQ(bursts[0]->amount, c.sparks);
            EXPECT_TRUE(same_colour(spark_colour(bursts[0]), c.colour));
        }
        EXPECT_NEAR(r.player->_shake, c.shake, 1e-9);
        EXPECT_TRUE(found(r.world, "BulletHole").empty());
    }
}

// ---- throws -----------------------------------------------------------------------------------

// The throw message carries the cook time and the view; the player makes no grenade itself.
TEST(PlayerThrow, AReleasedGrenadeIsAThrowRequest) {
    Range r(StandInWorld::OPEN, 0.4f, "grenade");
    r.player->weapon->grenade_released.emit(1.25);
    ASSERT_EQ(r.link->throws.size(), 1u);
    EXPECT_EQ(r.link->throws[0].cook_time, 1.25);
    EXPECT_EQ(r.link->throws[0].origin, r.view().origin);
    EXPECT_EQ(r.link->throws[0].dir, -r.view().basis[2]);
    EXPECT_TRUE(found(r.world, "Grenade").empty());
}

// ---- touch aim assist -------------------------------------------------------------------------

TEST(PlayerAssist, TouchAimAssistFindsTheNearestVisibleSoldierInItsCone) {
    struct Case {
        const char* name;
        float bearing_deg; // to the right of the view
        float distance;
        bool behind_wall, networked, dead, gun;
        bool found;
    };
    const Case cases[] = {
        {"in the cone", 4.0f, 10.0f, false, false, false, true, true},
        {"outside 5 degrees", 6.0f, 10.0f, false, false, false, true, false},
        {"beyond 60 m", 2.0f, 61.0f, false, false, false, true, false},
        {"behind the level", 1.0f, 10.0f, true, false, false, true, false},
        {"driven by the match (not in the group)", 1.0f, 10.0f, false, true, false, true, false},
        {"dead", 1.0f, 10.0f, false, false, true, true, false},
        {"no gun in hand", 1.0f, 10.0f, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r(StandInWorld::OPEN, 0.0f, c.gun ? "pistol" : "fists");
        r.game->touch_mode = orvel::TouchMode::ON;
        r.game->touch_aim_assist = true;
        const float a = engine::deg_to_rad(c.bearing_deg);
        const glm::vec3 eye = r.view().origin;
        // Aim points level with the eye, so the bearing is the angle from the view axis.
        const glm::vec3 feet =
            glm::vec3(eye.x + std::sin(a) * c.distance, eye.y - 1.25f, eye.z - std::cos(a) * c.distance);
        Enemy* e = r.soldier(feet, 1, c.networked);
        if (c.dead) e->state = Enemy::State::DEAD;
        if (c.behind_wall) r.world->box(eye + glm::vec3(0, 0, -5.0f), {2.0f, 2.0f, 0.2f}, "brick");
        r.run(0.15); // the next search, at most 0.1 s away
        EXPECT_EQ(r.player->_assist_target.get() == e, c.found);
        if (c.found) {
            EXPECT_NEAR(r.player->_assist_angle, a, 1e-3);
        }
    }
}

// Engaged (aiming), the view is pulled toward the target; with auto-fire a target within 3
// degrees fires.
TEST(PlayerAssist, ThePullTurnsTowardTheTargetAndAutoFireShoots) {
    Range r(StandInWorld::OPEN, 0.0f, "pistol");
    r.game->touch_mode = orvel::TouchMode::ON;
    r.game->touch_aim_assist = true;
    const glm::vec3 eye = r.view().origin;
    const float a = engine::deg_to_rad(4.0f);
    r.soldier(glm::vec3(eye.x + std::sin(a) * 10.0f, 0.0f, eye.z - std::cos(a) * 10.0f), 1);
    r.run(0.15);
    ASSERT_TRUE(r.player->_assist_target.get());
    const float yaw = r.player->rotation().y;
    r.tick(4);
    EXPECT_EQ(r.player->rotation().y, yaw) << "no pull unless engaged";
    r.hold("aim");
    r.run(1.0);
    EXPECT_LT(r.player->rotation().y, yaw - 0.5f * a) << "turned right, toward the soldier";
    EXPECT_NE(r.last_bits() & orvel::InputCommand::BTN_FIRE, orvel::InputCommand::BTN_FIRE);

    r.game->touch_auto_fire = true;
    r.run(2.0);
    ASSERT_LT(r.player->_assist_angle, engine::deg_to_rad(3.0f));
    r.tick(2);
    EXPECT_EQ(r.last_bits() & orvel::InputCommand::BTN_FIRE, orvel::InputCommand::BTN_FIRE);
}

// ---- vitals -----------------------------------------------------------------------------------

struct Watch {
    explicit Watch(Player* p) {
        p->health_changed.connect([this](double h, double m) { health.push_back({h, m}); });
        p->damaged.connect([this](glm::vec3 d) { damage.push_back(d); });
        p->died.connect([this] { ++deaths; });
        p->hit_confirmed.connect([this](bool k, bool h) { hits.push_back({k, h}); });
    }
    std::vector<std::pair<double, double>> health;
    std::vector<glm::vec3> damage;
    std::vector<std::pair<bool, bool>> hits;
    int deaths = 0;
};

// The server's health as it comes: never shown below 0, never a death by itself, and above the
// ceiling when the server says so.
TEST(PlayerVitals, HurtsFollowTheServersHealth) {
    struct Case {
        double server, health;
    };
    for (const Case& c :
         {Case{70.0, 70.0}, Case{0.0, 0.0}, Case{-15.0, 0.0}, Case{140.0, 140.0}, Case{0.5, 0.5}}) {
        SCOPED_TRACE(c.server);
        Range r;
        Watch watch(r.player);
        const glm::vec3 at = r.player->global_position();
        r.player->_recoil = glm::vec2(0.0f);
        r.player->net_hurt(c.server, at + glm::vec3(3.0f, 0.0f, -4.0f));
        EXPECT_EQ(r.player->health, c.health);
        ASSERT_EQ(watch.health.size(), 1u);
        EXPECT_EQ(watch.health[0].first, c.health);
        EXPECT_EQ(watch.health[0].second, 100.0);
        ASSERT_EQ(watch.damage.size(), 1u);
        EXPECT_NEAR(glm::distance(watch.damage[0], glm::vec3(0.6f, 0.0f, -0.8f)), 0.0f, 1e-5f);
        EXPECT_LE(std::fabs(r.player->_recoil.x), 0.02f);
        EXPECT_FALSE(r.player->dead);
        EXPECT_EQ(watch.deaths, 0);
    }
}

TEST(PlayerVitals, ADeathIsOnceUntilTheNextSpawnAndConfirmsStillShow) {
    Range r;
    Watch watch(r.player);
    r.player->net_die(nullptr);
    EXPECT_TRUE(r.player->dead);
    EXPECT_EQ(r.player->health, 0.0);
    ASSERT_EQ(watch.health.size(), 1u);
    EXPECT_EQ(watch.health[0], std::make_pair(0.0, 100.0));
    EXPECT_EQ(watch.deaths, 1);
    r.player->net_die(r.player); // again while dead: nothing
    EXPECT_EQ(watch.health.size(), 1u);
    EXPECT_EQ(watch.deaths, 1);
    r.player->net_confirm(true, true); // a shot that was on its way
    r.player->net_confirm(false, false);
    ASSERT_EQ(watch.hits.size(), 2u);
    EXPECT_EQ(watch.hits[0], std::make_pair(true, true));
    EXPECT_EQ(watch.hits[1], std::make_pair(false, false));

    r.player->max_health = 120.0;
    r.player->respawn(engine::Transform3D(StandInWorld::OPEN));
    EXPECT_FALSE(r.player->dead);
    EXPECT_EQ(r.player->health, 120.0);
    EXPECT_EQ(watch.health.back(), std::make_pair(120.0, 120.0));
    r.player->net_die(nullptr);
    EXPECT_EQ(watch.deaths, 2);
}

// The death view: the weapon drops out of sight and the head sinks, then falls to one side; a
// spawn puts it all back, even mid-fall.
TEST(PlayerVitals, TheDeathViewFallsAndASpawnUndoesIt) {
    Range r;
    const glm::vec3 rest_pos = r.player->head->position(), rest_rot = r.player->head->rotation();
    r.player->sliding = true;
    r.player->net_die(nullptr);
    EXPECT_FALSE(r.player->sliding);
    EXPECT_GT(r.player->_shake, 0.0);
    r.run(0.3);
    EXPECT_NEAR(r.player->head->position().y, 0.9f, 1e-4f) << "kneeling";
    r.run(1.2);
    EXPECT_NEAR(r.player->head->position().y, 0.22f, 1e-4f) << "on the floor";
    EXPECT_NEAR(std::fabs(r.player->head->rotation().z), 1.35f, 1e-4f);
    EXPECT_NEAR(r.player->head->rotation().x, 0.3f * rest_rot.x - 0.15f, 1e-4f);
    EXPECT_FALSE(r.player->weapon->is_visible());

    r.player->respawn(engine::Transform3D(StandInWorld::OPEN));
    EXPECT_EQ(r.player->head->position(), rest_pos);
    EXPECT_EQ(r.player->head->rotation(), rest_rot);
    EXPECT_TRUE(r.player->weapon->is_visible());
    EXPECT_EQ(r.player->weapon->position(), glm::vec3(0.0f));

    r.player->net_die(nullptr);
    r.run(0.3);
    r.player->respawn(engine::Transform3D(StandInWorld::OPEN));
    r.run(1.0);
    EXPECT_NEAR(r.player->head->position().y, rest_pos.y, 0.05f) << "the fall stopped with the spawn";
    EXPECT_NEAR(r.player->head->rotation().z, rest_rot.z, 1e-6f);
    EXPECT_TRUE(r.player->weapon->is_visible());
}

// ---- sounds -----------------------------------------------------------------------------------

// The sounds the player's verdicts and strikes play, as names and volumes, through a real Sfx;
// a strike at the air plays nothing.
TEST(PlayerSounds, VerdictsAndStrikesSoundAsTheyShould) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvel_player_XXXXXX").string();
    const std::string dir = mkdtemp(tmpl.data());
    engine::set_user_data_dir(dir);
    engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    {
        engine::AudioServer server{{.device = engine::AudioDeviceKind::Offline}};
        Range r(StandInWorld::OPEN, 0.0f, "fists");
        auto* sfx = r.tree.root()->add_new<orvel::Sfx>();
        ASSERT_TRUE(sfx->clips_ready());
        using orvel::Sound;
        // What the pooled players started since the last call: (sound, dB) in order.
        int seen = sfx->next_player();
        auto played = [&] {
            std::vector<std::pair<Sound, float>> out;
            for (; seen != sfx->next_player(); seen = (seen + 1) % orvel::Sfx::POOL_SIZE) {
                const engine::AudioPlayer* p = sfx->pooled_player(seen);
                for (int k = 0; k < orvel::SOUND_COUNT; ++k)
                    for (const auto& clip : sfx->clips(Sound(k)))
                        if (p->clip() == clip) out.push_back({Sound(k), p->volume_db()});
            }
            return out;
        };
        using Played = std::vector<std::pair<Sound, float>>;

        r.player->net_confirm(false, false);
        EXPECT_EQ(played(), (Played{{Sound::Hit, -3.0f}}));
        r.player->net_confirm(true, false);
        EXPECT_EQ(played(), (Played{{Sound::Kill, -3.0f}}));
        r.player->net_confirm(true, true);
        EXPECT_EQ(played(), (Played{{Sound::Headshot, -4.0f}, {Sound::Kill, -3.0f}}));
        r.player->net_hurt(50.0, r.player->global_position() + glm::vec3(0, 0, -3));
        EXPECT_EQ(played(), (Played{{Sound::Hurt, -4.0f}}));

        r.player->weapon->melee_impact.emit(30.0); // nothing within reach
        EXPECT_EQ(played(), Played{});
        r.soldier(StandInWorld::OPEN + glm::vec3(0, 0, -1.2f), 1);
        r.look_at_height(1.2f, 1.0f);
        r.player->weapon->melee_impact.emit(30.0);
        EXPECT_EQ(played(), (Played{{Sound::Punch, -2.0f}}));
        r.player->weapon->_apply_kind("knife_combat");
        r.player->weapon->melee_impact.emit(30.0);
        EXPECT_EQ(played(), (Played{{Sound::KnifeHit, -2.0f}}));
        r.player->set_rotation({0.0f, std::numbers::pi_v<float>, 0.0f}); // away from it, down at the floor
        r.player->head->set_rotation({-1.2f, 0.0f, 0.0f});
        r.tree.step(0.0);
        r.player->weapon->melee_impact.emit(30.0);
        EXPECT_EQ(played(), (Played{{Sound::Thud, -4.0f}}));
    }
    engine::set_log_sink({});
    engine::set_user_data_dir("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
