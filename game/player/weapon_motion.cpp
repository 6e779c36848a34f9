// Weapon: the per-update step. `animate` advances every timer and timeline of the controller, blends aim,
// sprint and slide, runs the recoil springs and composes the viewmodel's pose from the hip and aim
// positions, bob, sway, breathing, strafe tilt, air drift, sprint and slide poses, draw and
// holster, recoil and the knife's key poses; then it places the knife, the arms and the casings.
//
// Every timer advances by the update's time clamped to 0.05 s, so a stall slows the controller
// instead of throwing the viewmodel off; the springs take substeps of at most 4 ms.
#include "engine/core/random.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/core/game.h"
#include "game/player/weapon.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace orvel {

namespace {

using engine::Transform3D;
using glm::vec2;
using glm::vec3;

constexpr double MAX_DELTA = 0.05;    // seconds; longer updates slow the controller's time
constexpr double SPRING_STEP = 0.004; // seconds; the longest spring substep
constexpr float SPRING_STIFFNESS = 230.0f;
constexpr float SPRING_DAMPING = 20.0f;

double smoothstep(double a, double b, double x) {
    const double u = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}

double move_toward(double from, double to, double step) {
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}

template <class T> T ease_toward(T from, T to, double f) {
    return from + (to - from) * float(f);
}
template <> double ease_toward(double from, double to, double f) {
    return from + (to - from) * f;
}

// The settings the motion reads, with their defaults when no Game runs (tools, the preview's tests).
struct MotionSettings {
    double ads_speed = 1.0;
    double weapon_sway = 1.0;
    double weapon_bob = 1.0;
    bool ch_show_ads = false;
};

MotionSettings motion_settings() {
    MotionSettings s;
    if (const Game* g = Game::current()) {
        s.ads_speed = g->ads_speed;
        s.weapon_sway = g->weapon_sway;
        s.weapon_bob = g->weapon_bob;
        s.ch_show_ads = g->ch_show_ads;
    }
    return s;
}

} // namespace

double Weapon::_ease_out_back(double x) {
    const double t = std::clamp(x, 0.0, 1.0) - 1.0;
    return 1.0 + 2.4 * t * t * t + 1.4 * t * t;
}

double Weapon::ads_amount() const {
    return _ads;
}

double Weapon::scope_amount() const {
    return is_scoped() ? smoothstep(0.3, 0.95, _ads) : 0.0;
}

double Weapon::view_alpha() const {
    return is_scoped() ? 1.0 - smoothstep(0.3, 0.7, _ads) : 1.0;
}

glm::vec3 Weapon::scope_sway() const {
    const double a = 0.0012 * scope_amount();
    return {float(a * std::sin(1.3 * _time)), float(1.3 * a * std::sin(0.9 * _time + 1.7)), 0.0f};
}

void Weapon::on_jump() {
    _spring_pos_v += vec3(0, -0.6f, 0);
    _spring_rot_v += vec3(-1.2f, 0, 0);
}

void Weapon::on_land(double strength) {
    const float s = float(strength);
    _spring_pos_v += vec3(0, -1.6f, 0.2f) * s;
    _spring_rot_v += vec3(-2.5f, 0, float(engine::randf_range(-0.6, 0.6))) * s;
}

void Weapon::animate(double delta, vec2 look, vec3 local_velocity, bool on_floor, bool sprinting,
                     bool sliding) {
    if (!stats(kind)) return;
    const MotionSettings settings = motion_settings();
    const double d = std::clamp(delta, 0.0, MAX_DELTA);
    _last_delta = d;
    if (tree()) _animated_frame = tree()->process_frames();
    _advance_timers(d);
    _step_timelines(d);
    _show_all_sight_dots(!settings.ch_show_ads);
    _blend(d, sprinting, sliding, settings.ads_speed);
    show();
    _move_parts(d);
    _step_springs(d);
    _compose_pose(d, look, local_velocity, on_floor, sliding, settings.weapon_sway, settings.weapon_bob);
    if (is_knife()) _pose_knife_in_hand();
    _update_arms();
    _update_shells(d);
}

void Weapon::_advance_timers(double d) {
    _time += d;
    if (reloading) _reload_elapsed += d;
    _cooldown -= d;
    if (!busy && !_queued.empty()) {
        const std::string queued = std::move(_queued);
        _queued.clear();
        select(queued);
    }
    grenade_cooldown = std::max(grenade_cooldown - d, 0.0);
    if (_cooking) {
        cook_time += d;
        if (cook_time >= MAX_COOK) release();
    }
    _equip = std::min(_equip + DRAW_RATE * d, 1.0);
}

void Weapon::_blend(double d, bool sprinting, bool sliding, double ads_speed) {
    const bool want_aim = aiming && is_gun() && !reloading && !sliding && !busy;
    if (want_aim && inspecting) _stop_inspect();
    _ads = move_toward(_ads, want_aim ? 1.0 : 0.0, 6.5 * ads_speed * d);
    _sprint = move_toward(_sprint, sprinting && !reloading && !busy ? 1.0 : 0.0, 7.0 * d);
    _slide = move_toward(_slide, sliding ? 1.0 : 0.0, 8.0 * d);
    _index_pull = move_toward(_index_pull, 0.0, 7.0 * d);
    const bool finger_off = reloading || inspecting || busy || _sprint > 0.5 || _holster > 0 || _equip < 0.8;
    _index_off = move_toward(_index_off, finger_off ? 1.0 : 0.0, 8.0 * d);
}

void Weapon::_move_parts(double d) {
    if (_right_index) _right_index->set_transform(_right_index_rest * _index_pose(style_of(kind)));
    const GunModelInfo* gm = _held_model();
    if (!gm) return;
    if (gm->trigger) {
        vec3 r = gm->trigger->rotation();
        r.x = ease_toward(r.x, 0.0f, std::min(20.0 * d, 1.0));
        gm->trigger->set_rotation(r);
    }
    if (style_of(kind) == "pistol") {
        if (mag() > 0 && !reloading) _slide_back = move_toward(_slide_back, 0.0, 14.0 * d);
        if (gm->bolt) gm->bolt->set_position(gm->bolt_rest + vec3(0, 0, 0.028f * float(_slide_back)));
    }
}

void Weapon::_compose_pose(double d, vec2 look, vec3 velocity, bool on_floor, bool sliding,
                           double sway_setting, double bob_setting) {
    const WeaponStats& row = *stats(kind);
    const float e = float(smoothstep(0.0, 1.0, _ads)); // the eased aim

    // Sway from look movement, calmer while aiming; at most 5 cm.
    vec2 sway_target = look * float(0.0007 * sway_setting) * glm::mix(1.0f, 0.12f, e);
    if (const float len = glm::length(sway_target); len > 0.05f) sway_target *= 0.05f / len;
    _sway = ease_toward(_sway, sway_target, std::min(9.0 * d, 1.0));

    // Bob: the phase runs with the speed, the size with sprint, aim and the setting.
    const double h = std::hypot(double(velocity.x), double(velocity.z));
    const bool moving = on_floor && h > 0.5 && !sliding;
    _bob_amount = ease_toward(_bob_amount, moving ? 1.0 : 0.0, std::min(8.0 * d, 1.0));
    _bob_time += d * std::max(h, 1.0) * 1.35;
    const float bob_size =
        float(glm::mix(0.011, 0.028, _sprint) * glm::mix(1.0, 0.15, double(e)) * _bob_amount * bob_setting);
    const float bob_sin = float(std::sin(_bob_time));
    const vec3 bob(bob_sin * bob_size, -std::fabs(float(std::cos(_bob_time))) * bob_size, 0);
    const float bob_roll = bob_sin * bob_size * 2.5f;

    const float breathing = float(std::sin(1.6 * _time) * 0.0025) * glm::mix(1.0f, 0.2f, e);
    _tilt = ease_toward(_tilt, std::clamp(-0.012 * double(velocity.x), -0.08, 0.08), std::min(6.0 * d, 1.0));
    const float air = on_floor ? 0.0f : std::clamp(-0.004f * velocity.y, -0.03f, 0.03f);
    // Knives come up by their own key poses.
    const float draw = is_knife() ? 0.0f : float(1.0 - _ease_out_back(_equip));
    const float away = draw + float(smoothstep(0.0, 1.0, _holster));
    const float sprint = float(_sprint), slide = float(_slide);

    const GunModelInfo* gm = _held_model();
    const vec3 aim_pos = gm ? gm->ads_pos : row.pos; // other items stay at the hip
    const vec3 base = glm::mix(row.pos, aim_pos, e) + vec3(-0.04f, -0.035f, 0.03f) * sprint +
                      vec3(-0.04f, -0.02f, 0.03f) * slide;
    const vec3 pos = base + bob + _spring_pos * glm::mix(1.0f, 0.6f, e) +
                     vec3(-_sway.x, _sway.y + breathing + air, 0) + vec3(0.09f, -0.3f, 0.1f) * away;
    const vec3 rot = _spring_rot * glm::mix(1.0f, 0.35f, e) + row.rot.value_or(vec3(0.0f)) * (1.0f - e) +
                     vec3(1.4f * _sway.y, -1.4f * _sway.x, -0.8f * _sway.x + float(_tilt) + bob_roll) +
                     vec3(-0.22f, 0.45f, 0.3f) * sprint + vec3(0, 0.05f, 0.38f) * slide +
                     vec3(-0.95f, 0.45f, 0.5f) * away;

    // The knife's key offsets ride on the rest pose; the elbow hold undoes them for the arm.
    const Transform3D rest(engine::basis_from_euler(rot), pos);
    Transform3D posed(rest.basis, pos + _kpos);
    if (_krot != vec3(0.0f)) posed.basis = engine::basis_from_euler(_krot) * rest.basis;
    set_transform(posed);
    _elbow_hold = posed.orthonormal_inverse() * rest;
}

void Weapon::_step_springs(double delta) {
    // ceil(delta / step), without the extra substep that rounding adds at exact multiples.
    const int n = int(std::ceil(delta / SPRING_STEP - 1e-9));
    if (n <= 0) return;
    const float h = float(delta / n);
    for (int i = 0; i < n; ++i) {
        _spring_pos_v += (-SPRING_STIFFNESS * _spring_pos - SPRING_DAMPING * _spring_pos_v) * h;
        _spring_pos += _spring_pos_v * h;
        _spring_rot_v += (-SPRING_STIFFNESS * _spring_rot - SPRING_DAMPING * _spring_rot_v) * h;
        _spring_rot += _spring_rot_v * h;
    }
}

void Weapon::_pose_knife_in_hand() {
    auto it = _knife_models.find(kind);
    const WeaponStats* row = stats(kind);
    if (it == _knife_models.end() || !row) return;
    const Transform3D grip = KNIFE_GRIP.placement();
    Transform3D hold;
    if (row->reverse) {
        // A half turn about the grip's forward axis through its centre, then slid along its up axis.
        const vec3 forward = grip.basis * vec3(0, 0, -1), up = grip.basis * vec3(0, 1, 0);
        const Transform3D turn = Transform3D(grip.origin) *
                                 Transform3D(engine::basis_from_axis_angle(forward, engine::PI), vec3(0)) *
                                 Transform3D(-grip.origin);
        hold = Transform3D(up * float(row->slide.value_or(0.0))) * turn;
    }
    const vec3 pivot = hold.xform(grip.xform(row->pivot.value_or(vec3(0.0f))));
    const Transform3D spin =
        Transform3D(pivot) * Transform3D(engine::basis_from_euler(_kspin), vec3(0)) * Transform3D(-pivot);
    it->second->set_transform(Transform3D(_koff) * spin * hold);
}

void Weapon::_update_shells(double delta) {
    for (size_t i = _shells.size(); i-- > 0;) {
        EjectedShell& s = _shells[i];
        s.life -= delta;
        engine::MeshInstance3D* node = s.node.get();
        if (s.life <= 0 || !node) {
            if (node) node->free();
            _shells.erase(_shells.begin() + std::ptrdiff_t(i));
            continue;
        }
        s.vel.y -= 9.0f * float(delta);
        node->set_position(node->position() + s.vel * float(delta));
        node->set_rotation(node->rotation() + s.spin * float(delta));
    }
}

} // namespace orvel
