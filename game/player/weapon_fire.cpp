// Weapon: firing — when a gun may fire, the shot (round, recovery, sound, flash, trigger, action,
// kick and cone), the bolt or pump worked after it, the empty click, and the spread the crosshair
// starts from.
#include "engine/core/random.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/core/game.h"
#include "game/player/weapon.h"

#include <algorithm>
#include <numbers>

namespace orvel {

namespace {

using glm::vec3;

constexpr double SPRINT_FIRE_LIMIT = 0.35; // sprint blend below which a gun fires
constexpr double MIN_RECOVERY = 1e-6;      // seconds; what a shot leaves at least
constexpr double DEG = std::numbers::pi / 180.0;

} // namespace

bool Weapon::can_fire() const {
    const WeaponStats* row = stats(kind);
    if (!row || !row->is_gun() || _cooldown > 0 || busy || mag() <= 0) return false;
    // A shell-fed gun fires through its reload as soon as a shell is in.
    if (reloading && !row->shells) return false;
    return _sprint < SPRINT_FIRE_LIMIT && _equip > FIRE_DRAW && _holster <= 0;
}

double Weapon::fire(bool moving) {
    const WeaponStats* row = stats(kind);
    if (!row || !row->is_gun()) return 0.0;
    _stop_inspect();
    if (!infinite_ammo) set_mag(std::max(mag() - 1, 0));

    // The recovery runs on display updates while the trigger is read on physics ticks, so a held
    // trigger fires on the first tick after the recovery ran out. A shot that follows its
    // predecessor that closely (within an update and a tick) takes that lateness off its own
    // recovery, so a burst keeps the catalogue's rate at any tick and frame rate instead of
    // rounding every interval up to whole updates; the recovery stays above 0, so no update fires
    // twice. A later shot starts afresh.
    const double interval = row->interval.value_or(0.1) / _fire_rate();
    const double late = -std::min(_cooldown, 0.0);
    const double window = _last_delta + (tree() ? tree()->physics_delta() : 0.0);
    _cooldown = late < window ? std::max(interval - late, MIN_RECOVERY) : interval;

    ammo_changed.emit(mag(), reserve());
    cancel_reload();
    _play(row->sound_or("shot"), -4.0f, 0.08f);
    _show_flash();

    if (const GunModelInfo* gm = _held_model(); gm && gm->trigger) {
        const vec3 r = gm->trigger->rotation();
        gm->trigger->set_rotation({engine::deg_to_rad(-20.0f), r.y, r.z});
    }
    _index_pull = 1.0;
    if (style_of(kind) == "pistol") {
        _slide_back = 1.0;
        _eject_shell(kind);
    } else if (row->cycle) {
        _work_bolt(*row->cycle, row->interval.value_or(0.1));
    } else {
        _eject_shell(kind);
    }

    const Game* game = Game::current();
    const float k = float(row->kick_scale() * (1.0 - 0.55 * _ads) * (!game || game->recoil ? 1.0 : 0.5));
    _spring_pos_v += vec3(float(engine::randf_range(-0.08, 0.08)), 0.12f, 1.3f) * k;
    _spring_rot_v +=
        vec3(3.2f, float(engine::randf_range(-1.0, 1.0)), float(engine::randf_range(-1.8, 1.8))) * k;

    double cone = row->hip_deg() + (row->ads_deg() - row->hip_deg()) * _ads;
    if (moving) cone += 1.5 * (1.0 - 0.7 * _ads);
    return cone * DEG;
}

double Weapon::spread() const {
    return (hip_spread_deg + (ads_spread_deg - hip_spread_deg) * _ads) * DEG;
}

void Weapon::dry_fire() {
    if (_cooldown > 0 || reloading) return;
    _cooldown = DRY_FIRE_TIME;
    _play("empty");
}

void Weapon::_work_bolt(double travel, double total) {
    const std::string gun = kind;
    const GunModelInfo* gm = _held_model();
    engine::Tween* t = gm ? _timeline(_bolt_tween) : nullptr;
    if (!t) return;
    engine::Node3D* bolt = gm->bolt;
    const vec3 rest = gm->bolt_rest;
    // A model without a bolt keeps the timing, so its casing still leaves when the bolt would open.
    auto move_bolt = [&](vec3 to) {
        if (bolt)
            t->tween_property(engine::tween_position(bolt), to, total * 0.2);
        else
            t->tween_interval(total * 0.2);
    };
    t->tween_interval(total * 0.25);
    move_bolt(rest + vec3(0, 0, float(travel)));
    t->tween_callback([this, gun] {
        _play("charge", -6.0f);
        _eject_shell(gun);
    });
    move_bolt(rest);
}

} // namespace orvel
