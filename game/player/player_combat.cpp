// Player: what it does with its weapon, and how its health and death follow the server.
//
// Sections: fire handling (in the physics step, after the move), the shot and its pellets'
// rays, strikes, throws, the touch aim assist and auto-reload, then the server's verdicts and the
// death view.
//
// Rays see level geometry and soldiers (LAYER_WORLD | LAYER_ENEMY) and never the player's own
// body. They only draw: a soldier of the other side flashes and flinches, everything else gets a
// hole or sparks; the server alone decides what a shot or a strike did.
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/os/os.h"
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "game/core/game.h"
#include "game/look/effects.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/player/shot_spread.h"
#include "game/player/throw_preview.h"
#include "game/player/weapon.h"
#include "game/sfx/sfx.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

namespace orvel {

static_assert(Player::ARC_DOTS == ThrowPreview::ARC_DOTS);

namespace {

constexpr uint32_t SHOT_MASK = uint32_t(GameTables::LAYER_WORLD) | uint32_t(GameTables::LAYER_ENEMY);
constexpr double PITCH_LIMIT = Player::PITCH_LIMIT_DEG * std::numbers::pi / 180.0;
constexpr float MOVING_SPEED = 1.0f;       // m/s: faster widens the spread and the cone
constexpr double MOVING_SPREAD = 0.03;     // radians added to the crosshair while moving
constexpr float MELEE_PROBE_RADIUS = 0.5f; // the sphere that finds a soldier beside the ray
constexpr double MELEE_PROBE_AHEAD = 1.3;  // metres; also where such a hit lands
constexpr size_t MELEE_PROBE_RESULTS = 4;  //
constexpr double ASSIST_INTERVAL = 0.1;    // seconds between target searches
constexpr double ASSIST_CONE = 5.0 * std::numbers::pi / 180.0;
constexpr double ASSIST_RANGE = 60.0;      // metres
constexpr float ASSIST_AIM_HEIGHT = 1.25f; // metres above a soldier's feet
constexpr double ASSIST_PULL = 0.35;       // share of the error corrected at full rate

// Death view.
constexpr glm::vec3 DEATH_GUN_DROP{0.05f, -0.45f, 0.1f};
constexpr double DEATH_GUN_TIME = 0.35;
constexpr float DEATH_KNEEL_HEIGHT = 0.9f, DEATH_FLOOR_HEIGHT = 0.22f; // metres, the head's height
constexpr float DEATH_ROLL = 1.35f;                                    // radians
constexpr double DEATH_KNEEL_TIME = 0.25, DEATH_PITCH_TIME = 0.6, DEATH_FALL_TIME = 0.55;

void play(Sound sound, float volume_db, float pitch_jitter) {
    if (Sfx* sfx = Sfx::current()) sfx->play(sound, volume_db, pitch_jitter);
}

void buzz(int ms, float amplitude) {
    if (Game* g = Game::current()) g->buzz(ms, amplitude);
}

double blend(double from, double to, double fraction) {
    return from + (to - from) * fraction;
}

// Ease out with bounces, for t in [0, 1].
float bounce_out(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

glm::vec3 forward_of(const engine::Transform3D& t) {
    return -t.basis[2];
}

// The soldier a ray or a probe met, when it answers hits; null for anything else.
Enemy* hit_target(engine::Node* collider) {
    return dynamic_cast<Enemy*>(collider);
}

} // namespace

// ---- fire handling ----------------------------------------------------------------------------

// The first matching case acts: throwing a cooked grenade, cooking, knife attacks, punches, the
// one-shot-per-press rule, then the shot (or the reload or dry click of an empty gun).
void Player::_handle_fire(float delta, bool firing, float hspeed) {
    _fire_lock -= delta;
    const bool moving = hspeed > MOVING_SPEED;
    const engine::Input* in = engine::Input::current();
    const bool fire_pressed = in && in->is_action_just_pressed("fire");
    const bool aim_pressed = in && in->is_action_just_pressed("aim");
    Weapon& w = *weapon;

    if (w.is_cooking() && !(in && in->is_action_pressed(_cook_key))) {
        w.release();
    } else if (w.kind == "grenade") {
        if (firing && !w.is_cooking() && !w.busy) {
            _cook_key = "fire";
            w.cook();
        }
    } else if (w.is_knife() && aim_pressed && !firing) {
        w.melee(true);
    } else if (firing && w.is_melee()) {
        w.melee(false);
    } else if (firing && !w.automatic && !fire_pressed) {
        // A gun that is not automatic fires once per press.
    } else if (firing) {
        if (w.can_fire())
            _shoot(w.fire(moving || !is_on_floor() || sliding));
        else if (w.mag() == 0 && !w.reloading) {
            if (w.reserve() > 0)
                w.start_reload();
            else if (fire_pressed)
                w.dry_fire();
        }
    }
    _ease_spread(delta, moving);
}

// The crosshair eases toward the held item's hip-to-aim spread, wider while moving.
void Player::_ease_spread(float delta, bool moving) {
    if (no_spread && weapon->pellets() == 1) {
        spread = 0.0;
        return;
    }
    const double hip = engine::deg_to_rad(float(weapon->hip_spread_deg));
    const double ads = engine::deg_to_rad(float(weapon->ads_spread_deg));
    const double base = blend(hip, ads, weapon->ads_amount());
    spread = blend(spread, base + (moving ? MOVING_SPREAD : 0.0), std::min(10.0 * double(delta), 1.0));
}

// ---- the shot ---------------------------------------------------------------------------------

void Player::_shoot(double cone) {
    const int pellets = std::max(1, weapon->pellets());
    const bool one_pellet = pellets == 1;
    buzz(one_pellet ? 12 : 30, 0.25f);

    const double ads = weapon->ads_amount();
    const double kick = weapon->kick_scale();
    const Game* g = Game::current();
    if (!g || g->recoil) {
        _recoil.x += float(blend(0.018, 0.009, ads) * kick);
        _recoil.y += float(engine::randf_range(-0.006, 0.006) * kick);
    }
    spread += 0.02 * std::min(kick, 2.0);
    flash_until = int64_t(engine::clock_msec() + FLASH_TIME_MS);

    // The view as this step's move left the body and the last display update left the camera.
    const engine::Transform3D view = camera->global_transform();
    const glm::vec3 aim = forward_of(view);
    MatchLink* link = net.get();
    const ShotTicket ticket = link ? link->next_shot() : ShotTicket{};
    if (no_spread && one_pellet) cone = 0.0;
    for (int i = 0; i < pellets; ++i) {
        const glm::vec3 dir(ShotSpread::spread_dir(glm::dvec3(aim), cone, ticket.seed, ticket.seq, i));
        _fire_ray(view, dir, ads, one_pellet);
    }
    if (link) link->send_fire(ticket.seq, weapon->kind, view.origin, aim);
}

// One pellet: a tracer now and then from beside the gun to where the ray ends, and a flash on a
// soldier of the other side or a hole in anything else.
void Player::_fire_ray(const engine::Transform3D& view, const glm::vec3& dir, double ads, bool one_pellet) {
    engine::World3D* world = world_3d();
    if (!world) return;
    const glm::vec3 origin = view.origin;
    const auto hit = world->ext<engine::PhysicsSpace>().intersect_ray(
        {.from = origin, .to = origin + dir * float(RANGE), .mask = SHOT_MASK, .exclude = {object_id()}});
    engine::Node* level = parent();

    const float side = float(0.12 * (1.0 - ads));
    const glm::vec3 muzzle =
        origin + view.basis[0] * side - view.basis[1] * (side + 0.03f) + forward_of(view) * 0.9f;
    if (engine::randf() < (one_pellet ? 0.5 : 0.18))
        Effects::tracer(level, muzzle, hit ? hit->position : origin + dir * float(RANGE));
    if (!hit) return;

    Enemy* foe = hit_target(hit->collider);
    if (foe && foe->team != team) {
        const bool head = foe->is_headshot(hit->position);
        const double damage = weapon->damage_at(hit->distance) * (head ? HEADSHOT_FACTOR : 1.0);
        foe->take_damage(damage, dir, head, this);
        Effects::sparks(level, hit->position, hit->normal, HIT_SPARK_COLOR, one_pellet ? 6 : 3);
    } else {
        Effects::bullet_hole(level, hit->position, hit->normal);
        Effects::sparks(level, hit->position, hit->normal);
    }
}

// ---- strikes and throws -----------------------------------------------------------------------

// A strike lands: a melee item's strike goes to the server; then a ray over the reach, or a probe
// beside it for a soldier the ray passed, decides what the strike shows.
void Player::_do_melee(double damage) {
    engine::World3D* world = world_3d();
    if (!world) return;
    const engine::Transform3D view = camera->global_transform();
    const glm::vec3 origin = view.origin, dir = forward_of(view);
    const bool melee_item = weapon->is_melee();
    if (melee_item)
        if (MatchLink* link = net.get())
            link->send_melee(weapon->kind, weapon->last_melee_heavy, origin, dir);

    engine::PhysicsSpace& space = world->ext<engine::PhysicsSpace>();
    const double reach = melee_item ? weapon->melee_reach() : MELEE_RANGE;
    const auto ray = space.intersect_ray(
        {.from = origin, .to = origin + dir * float(reach), .mask = SHOT_MASK, .exclude = {object_id()}});
    engine::Node* struck = ray ? ray->collider : nullptr;
    glm::vec3 point = ray ? ray->position : origin, normal = ray ? ray->normal : -dir;
    Enemy* foe = hit_target(struck);
    if (!foe) {
        const glm::vec3 centre = origin + dir * float(std::min(MELEE_PROBE_AHEAD, reach - 0.5));
        for (const engine::ShapeHit& h :
             space.intersect_sphere(centre, MELEE_PROBE_RADIUS, uint32_t(GameTables::LAYER_ENEMY),
                                    MELEE_PROBE_RESULTS, {object_id()})) {
            Enemy* e = hit_target(h.collider);
            if (!e || e->team == team) continue;
            foe = e;
            struck = e;
            point = origin + dir * float(MELEE_PROBE_AHEAD);
            normal = -dir;
            break;
        }
    }
    if (!struck) return; // a swing at the air makes no sound

    engine::Node* level = parent();
    if (foe && foe->team != team) {
        foe->take_damage(damage, dir, false, this);
        const bool knife = weapon->is_knife();
        play(knife ? Sound::KnifeHit : Sound::Punch, -2.0f, 0.1f);
        Effects::sparks(level, point, normal, HIT_SPARK_COLOR, knife ? 12 : 8);
        add_shake(0.25);
    } else {
        play(Sound::Thud, -4.0f, 0.1f);
        Effects::sparks(level, point, normal, THUD_SPARK_COLOR, 4);
        add_shake(0.15);
    }
}

// The match shows the grenade the server announces; the player only asks for the throw.
void Player::_throw_grenade(double cooked) {
    const engine::Transform3D view = camera->global_transform();
    if (MatchLink* link = net.get()) link->send_throw(cooked, view.origin, forward_of(view));
}

// ---- touch aim assist and auto-reload ---------------------------------------------------------

// The living soldier of the group "enemy" nearest the view axis, within ASSIST_CONE and
// ASSIST_RANGE, with nothing of the level between.
void Player::_search_assist_target(const Game& g) {
    if (!g.touch_active() || !(g.touch_aim_assist || g.touch_auto_fire) || !weapon->is_gun()) return;
    engine::World3D* world = world_3d();
    if (!world || !tree()) return;
    engine::PhysicsSpace& space = world->ext<engine::PhysicsSpace>();
    const engine::Transform3D view = camera->global_transform();
    const glm::vec3 forward = forward_of(view);
    double best = ASSIST_CONE;
    _assist_angle = std::numbers::pi;
    for (engine::Node* n : tree()->get_nodes_in_group("enemy")) {
        auto* e = dynamic_cast<Enemy*>(n);
        if (!e || e->state != Enemy::State::ALIVE) continue;
        const glm::vec3 aim = e->global_position() + glm::vec3(0.0f, ASSIST_AIM_HEIGHT, 0.0f);
        const glm::vec3 way = aim - view.origin;
        const float distance = glm::length(way);
        if (distance > ASSIST_RANGE || distance < 1e-4f) continue;
        const double angle = std::acos(std::clamp(double(glm::dot(forward, way / distance)), -1.0, 1.0));
        if (angle >= best) continue;
        if (space.intersect_ray({.from = view.origin, .to = aim, .mask = uint32_t(GameTables::LAYER_WORLD)}))
            continue;
        _assist_target = e;
        best = angle;
        _assist_angle = angle;
    }
}

// Searches every ASSIST_INTERVAL; while engaged, pulls the view toward the target.
void Player::_update_assist(float delta, bool engaged) {
    const Game* g = Game::current();
    if (!g) return;
    _assist_check -= delta;
    if (_assist_check <= 0.0) {
        _assist_check = ASSIST_INTERVAL;
        _assist_target.reset();
        _search_assist_target(*g);
    }
    engine::Node3D* target = _assist_target.get();
    if (!target || !engaged || !g->touch_aim_assist) return;
    const glm::vec3 aim = target->global_position() + glm::vec3(0.0f, ASSIST_AIM_HEIGHT, 0.0f);
    const glm::vec3 local = camera->to_local(aim);
    const double yaw_error = std::atan2(local.x, -local.z);
    const double pitch_error = std::atan2(local.y, -local.z);
    const double k = std::min(3.0 * double(delta), 1.0) * ASSIST_PULL;
    glm::vec3 body = rotation();
    body.y = float(std::remainder(double(body.y) - yaw_error * k, 2.0 * std::numbers::pi));
    set_rotation(body);
    glm::vec3 pitch = head->rotation();
    pitch.x = float(std::clamp(double(pitch.x) + pitch_error * k, -PITCH_LIMIT, PITCH_LIMIT));
    head->set_rotation(pitch);
}

// With the touch controls, an empty gun with rounds in reserve reloads by itself.
void Player::_touch_auto_reload() {
    if (!_touch_active() || !weapon->is_gun()) return;
    if (weapon->mag() == 0 && weapon->reserve() > 0 && !weapon->reloading && !weapon->busy)
        weapon->start_reload();
}

// ---- the server's verdicts --------------------------------------------------------------------

void Player::net_hurt(double new_health, const glm::vec3& from_pos) {
    health = std::max(new_health, 0.0);
    buzz(45, 0.7f);
    _recoil += glm::vec2(float(engine::randf_range(-0.02, 0.02)), float(engine::randf_range(-0.02, 0.02)));
    health_changed.emit(health, max_health);
    damaged.emit(engine::safe_normalize(from_pos - global_position()));
    play(Sound::Hurt, -4.0f, 0.1f);
}

void Player::net_die(engine::Node* /*by*/) {
    if (dead) return;
    health = 0.0;
    health_changed.emit(0.0, max_health);
    _die();
}

void Player::net_confirm(bool killed, bool headshot) {
    hit_confirmed.emit(killed, headshot);
    if (headshot) play(Sound::Headshot, -4.0f, 0.0f);
    play(killed ? Sound::Kill : Sound::Hit, -3.0f, 0.05f);
}

// ---- the death view ---------------------------------------------------------------------------

// The weapon drops out of view while the head sinks to its knees and then falls to one side.
void Player::_die() {
    dead = true;
    sliding = false;
    weapon->cancel_reload();
    preview->hide();
    _preview_warm_frame = -1;
    _stop_death_view();

    engine::Tween* gun = create_tween();
    gun->tween_property(engine::tween_position(weapon), weapon->position() + DEATH_GUN_DROP, DEATH_GUN_TIME);
    engine::WeakRef<Weapon> held(weapon);
    gun->tween_callback([held] {
        if (Weapon* w = held.get()) w->hide();
    });
    _death_gun = gun;

    const float side = engine::randf() < 0.5 ? -1.0f : 1.0f;
    engine::Node3D* h = head;
    engine::Tween* fall = create_tween();
    fall->tween_property(engine::TweenTarget<float>{[h] { return h->position().y; },
                                                    [h](const float& y) {
                                                        glm::vec3 p = h->position();
                                                        p.y = y;
                                                        h->set_position(p);
                                                    }},
                         DEATH_KNEEL_HEIGHT, DEATH_KNEEL_TIME);
    fall->parallel()->tween_property(engine::tween_rotation_axis(h, 0), 0.3f * h->rotation().x - 0.15f,
                                     DEATH_PITCH_TIME);
    const float roll_from = h->rotation().z;
    fall->tween_method<float>(
        [h](const float& t) {
            glm::vec3 p = h->position();
            p.y = DEATH_KNEEL_HEIGHT + (DEATH_FLOOR_HEIGHT - DEATH_KNEEL_HEIGHT) * bounce_out(t);
            h->set_position(p);
        },
        0.0f, 1.0f, DEATH_FALL_TIME);
    fall->parallel()->tween_method<float>(
        [h, roll_from, side](const float& t) {
            glm::vec3 r = h->rotation();
            r.z = roll_from + (DEATH_ROLL * side - roll_from) * bounce_out(t);
            h->set_rotation(r);
        },
        0.0f, 1.0f, DEATH_FALL_TIME);
    _death_head = fall;

    add_shake(0.5);
    died.emit();
}

void Player::_stop_death_view() {
    if (engine::Tween* t = _death_head.get()) t->kill();
    if (engine::Tween* t = _death_gun.get()) t->kill();
    _death_head.reset();
    _death_gun.reset();
}

} // namespace orvel
