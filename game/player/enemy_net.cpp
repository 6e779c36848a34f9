// Enemy: driving by the match client -- samples, remote shots and swings, the gun on the back.
//
//   1. A sample
//   2. Remote shots and swings
//   3. The gun on the back
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game_tables.h"
#include "game/core/weapon_catalogue.h"
#include "game/look/effects.h"
#include "game/look/skins.h"
#include "game/player/enemy.h"
#include "game/sfx/sfx.h"

#include <cmath>

namespace orvel {

using engine::Transform3D;
using glm::mat3;
using glm::vec3;

namespace {

constexpr double SWITCH_TIME = 0.4; // seconds of a weapon switch
constexpr float FLASH_TIME = 0.05f; // seconds the muzzle flash shows
const engine::Color TRACER_FRIEND{0.4f, 0.75f, 1.0f};
const engine::Color TRACER_FOE{1.0f, 0.45f, 0.3f};

float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Moves toward 1 or 0 at a rate per second.
float blend(float value, bool on, float rate, float dt) {
    return engine::move_toward(value, on ? 1.0f : 0.0f, rate * dt);
}

} // namespace

// --- 1. A sample ---

void Enemy::net_apply(const glm::vec3& pos_in, float yaw, float pitch, float crouch, const glm::vec3& vel_in,
                      std::string_view weapon, bool aiming, float lean, bool sliding, bool reloading,
                      std::string_view back, bool inspecting, double delta) {
    if (state == State::DEAD || !_built) return;
    // A broken value keeps the soldier where it was rather than sending NaN into the physics.
    const float dt = std::isfinite(delta) && delta > 0.0 ? float(delta) : 0.0f;
    const vec3 pos = finite(pos_in) ? pos_in : global_position();
    const vec3 vel = finite(vel_in) ? vel_in : vec3(0.0f);
    yaw = finite_or(yaw, 0.0f);
    pitch = finite_or(pitch, 0.0f);
    crouch = std::clamp(finite_or(crouch, 0.0f), 0.0f, 1.0f);
    lean = finite_or(lean, 0.0f);

    const mat3 heading = engine::basis_from_euler({0.0f, yaw, 0.0f});
    set_global_transform(Transform3D(heading, pos));
    set_velocity(vel);

    // Airborne while the height changes fast; no rise is counted without a previous sample.
    const float rise = _have_last_y && dt > 0.0f ? (pos.y - _last_y) / dt : 0.0f;
    _last_y = pos.y;
    _have_last_y = true;
    const bool rising = std::fabs(rise) > 1.6f;
    _air = blend(_air, rising, rising ? 9.0f : 6.0f, dt);

    _back_target = std::string(back);
    // The held weapon: at once until a sample names one, then through a switch whose half swaps
    // the model. A sample naming the shown weapon again does not cancel a switch.
    if (_shown_weapon.empty()) {
        _net_set_weapon(weapon);
        _shown_weapon = std::string(weapon);
        _set_back(back);
    } else if (weapon != _shown_weapon && weapon != _pending_weapon) {
        _pending_weapon = std::string(weapon);
        _switch_t = 0.0f;
    }
    if (_switch_t < 1.0f) {
        const float before = _switch_t;
        _switch_t = std::min(1.0f, _switch_t + float(dt / SWITCH_TIME));
        if (before < 0.5f && _switch_t >= 0.5f && !_pending_weapon.empty()) {
            _net_set_weapon(_pending_weapon);
            _shown_weapon = _pending_weapon;
            _pending_weapon.clear();
        }
    }
    // The back gun changes with the hands' weapon in mid-switch, or at once without a switch.
    if (_switch_t >= 0.5f && _back_id != _back_target) _set_back(_back_target);

    const float h = std::sqrt(vel.x * vel.x + vel.z * vel.z);
    _run = std::clamp(h / 5.0f, 0.0f, 1.0f);
    _walk_time = std::fmod(_walk_time + dt * h * 2.4f, 1000.0f * engine::TAU); // one stride per 2.62 m
    _crouch = crouch;
    _slide = blend(_slide, sliding, 8.0f, dt);

    // An inspection plays once from its start; any interruption restarts it.
    const bool inspect_runs = inspecting && !reloading && _switch_t >= 1.0f && !sliding && h < 3.0f;
    _inspect_clock = inspect_runs ? _inspect_clock + dt : 0.0f;
    _inspect = blend(_inspect, inspect_runs, 6.0f, dt);
    _reload = blend(_reload, reloading && _weapon_shown() && !_knife_held, 5.0f, dt);
    net_lean = lean;

    const float k = model->scale().y;
    const float height = (STAND_HEIGHT + (CROUCH_HEIGHT - STAND_HEIGHT) * _crouch) * k;
    _capsule->set_height(height);
    _collision->set_position({0.0f, height * 0.5f, 0.0f});

    // Only a soldier faster than 6 m/s that does not aim carries the gun low.
    _aim_blend = blend(_aim_blend, aiming || h < 6.0f, 4.0f, dt);
    _kick = engine::move_toward(_kick, 0.0f, 10.0f * dt);
    _swing = engine::move_toward(_swing, 0.0f, (_swing_heavy ? 3.5f : 5.0f) * dt);
    _flinch -= _flinch * std::min(8.0f * dt, 1.0f);

    // The upper body follows the view pitch while the gun is up, leans forward running and
    // crouching, back when sliding, and rolls so a point LEAN_REACH above the hip moves sideways
    // by the lean.
    const float run_lean = _run * (1.0f - _aim_blend) * -0.15f * (1.0f - _slide);
    const float peek = -std::asin(std::clamp(net_lean / LEAN_REACH, -1.0f, 1.0f));
    const float standing_hip = 0.92f - 0.46f * _crouch;
    const float hip = standing_hip + (0.45f - standing_hip) * _slide - 0.05f * _air;
    const float tilt =
        std::clamp(pitch, -1.2f, 1.2f) * _aim_blend * 0.8f + run_lean - 0.12f * _crouch + 0.32f * _slide;
    _upper->set_rotation(vec3(tilt - 0.03f * _kick, 0.0f, peek) + _flinch);
    const float bob = std::fabs(std::cos(_walk_time)) * 0.03f * _run * (1.0f - _crouch) * (1.0f - _slide);
    _hip_height = hip + bob;
    _upper->set_position({0.0f, _hip_height, 0.0f});

    _local_velocity = glm::transpose(heading) * vel;
    _pose_legs(_local_velocity, h, _hip_height);
    _pose();

    // The hit flash fades at 12 per second.
    for (const auto& m : _materials) {
        if (!m->emission_enabled) continue;
        m->emission_energy = engine::move_toward(m->emission_energy, 0.0f, 12.0f * dt);
        if (m->emission_energy <= 0.0f) m->emission_enabled = false;
    }
}

// --- 2. Remote shots and swings ---

bool Enemy::_weapon_shown() const {
    return _rifle && _rifle->is_visible();
}

void Enemy::net_fired(const glm::vec3& to, std::string_view sound) {
    if (state == State::DEAD || !_built) return;
    engine::Node* lvl = level.get();
    const bool shown = _weapon_shown();
    const vec3 start = shown ? _muzzle->global_position() : global_position() + vec3(0.0f, 1.5f, 0.0f);
    if (Sfx* sfx = Sfx::current(); sfx && lvl) sfx->play_at(sound, start, lvl, -1.0f);
    _kick = 1.0f;
    if (shown && _flash) {
        _flash->set_rotation({0.0f, 0.0f, float(rng().randf_range(0.0, engine::TAU))});
        _flash->show();
        _flash_light->energy = 1.5f;
        // The flash may be gone by then (the puppet freed, the corpse with the model freed).
        engine::WeakRef<engine::MeshInstance3D> flash(_flash);
        engine::WeakRef<engine::OmniLight3D> light(_flash_light);
        if (engine::SceneTree* t = tree())
            t->create_timer(this, FLASH_TIME, [flash, light] {
                if (flash) flash->hide();
                if (light) light->energy = 0.0f;
            });
    }
    if (lvl && finite(to)) Effects::tracer(lvl, start, to, team == 0 ? TRACER_FRIEND : TRACER_FOE);
}

void Enemy::net_swung(bool heavy_swing) {
    if (state == State::DEAD || !_knife_held) return;
    _swing = 1.0f;
    _swing_heavy = heavy_swing;
    if (Sfx* sfx = Sfx::current(); sfx && level)
        sfx->play_at(Sound::KnifeSlash, global_position() + vec3(0.0f, 1.3f, 0.0f), level.get(), -4.0f);
}

// --- 3. The gun on the back ---

void Enemy::_set_back(std::string_view id) {
    // The same gun again keeps its model.
    if (id == _back_id && (_back_model != nullptr) == !WeaponCatalogue::model_path(id).empty()) return;
    _back_id = std::string(id);
    if (_back_model) {
        _back_model->free();
        _back_model = nullptr;
    }
    if (id.empty() || WeaponCatalogue::model_path(id).empty()) return;
    std::unique_ptr<engine::Node3D> m = _weapon_model(id, false);
    if (!m) return;
    Skins::apply_gun(m.get(), GameTables::gun_skin_by_id(look_gun_skin(id)));
    // Barrel up, leaning toward the soldier's left, the gun's box centre 0.31 m behind the chest;
    // guns longer than 0.8 m sit lower by 0.15 of the excess.
    const engine::Aabb b = _model_bounds(m.get());
    const mat3 r = engine::basis_from_axis_angle({0.0f, 0.0f, 1.0f}, 0.32f) *
                   engine::basis_from_axis_angle({1.0f, 0.0f, 0.0f}, engine::PI * 0.5f);
    const float len = std::max(b.size.z, 0.3f);
    const vec3 centre(0.02f, 0.4f - 0.15f * std::max(len - 0.8f, 0.0f), 0.31f);
    m->set_transform(Transform3D(r, centre - r * b.center()));
    _back_model = _chest->add(std::move(m));
}

} // namespace orvel
