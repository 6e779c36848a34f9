// Weapon: switching between the carried items (select, cycle, the primary key), the action
// timelines every action runs on, and the pose reset that stops them.
#include "engine/core/log.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/player/weapon.h"
#include "game/sfx/sfx.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using glm::vec3;

// --- Timelines ---

engine::Tween* Weapon::_timeline(engine::WeakRef<engine::Tween>& slot) {
    if (!tree()) return nullptr;
    if (engine::Tween* old = slot.get()) old->kill();
    engine::Tween* t = create_tween();
    t->set_manual(true);
    _timelines.emplace_back(t);
    slot = t;
    return t;
}

void Weapon::_step_timelines(double delta) {
    // Timelines that the calls of these ones start wait for the next update.
    const size_t count = _timelines.size();
    for (size_t i = 0; i < count; ++i)
        if (engine::Tween* t = _timelines[i].get(); t && t->is_running()) t->step(delta);
    std::erase_if(_timelines, [](const engine::WeakRef<engine::Tween>& w) {
        const engine::Tween* t = w.get();
        return !t || !t->is_running();
    });
}

// The timelines are bound to this node, which outlives every call of theirs.
engine::TweenTarget<glm::vec3> Weapon::_vec_member(glm::vec3* member) {
    return {[member] { return *member; }, [member](const vec3& v) { *member = v; }};
}

engine::TweenTarget<double> Weapon::_double_member(double* member) {
    return {[member] { return *member; }, [member](const double& v) { *member = v; }};
}

void Weapon::_switch_out(engine::Tween* t, double seconds) {
    t->tween_property(_double_member(&_holster), 1.0, seconds).set_trans(engine::Trans::Linear);
}

void Weapon::_play(std::string_view sound, float volume_db, float pitch_jitter) const {
    if (Sfx* sfx = Sfx::current()) sfx->play(sound, volume_db, pitch_jitter);
}

double Weapon::_fire_rate() const {
    // The match rules give it; a zero or negative one would stop the gun or fire it every tick.
    return std::isfinite(fire_rate) && fire_rate > 0 ? fire_rate : 1.0;
}

// --- Switching ---

void Weapon::select(const std::string& id) {
    if (id == "grenade" && (grenade_cooldown > 0 || grenades <= 0)) {
        _play("empty", -6.0f);
        return;
    }
    if (!has_stats(id) || !owns(id)) return;
    if (busy || _cooking) {
        // The last request while busy wins; one while cooking is dropped with the rest.
        if (_cooking)
            _queued.clear();
        else
            _queued = id;
        return;
    }
    if (id == kind || !tree()) return;
    _stop_inspect();
    cancel_reload();
    busy = true;
    _play("switch", -6.0f);
    engine::Tween* t = _timeline(_switch_tween);
    _switch_out(t, 0.17);
    t->tween_callback([this, id] {
        // A new loadout from the server may have taken the item away meanwhile.
        const bool take = owns(id);
        if (take) {
            if (kind != "grenade") _previous = kind;
            _apply_kind(id);
        }
        _holster = 0;
        busy = false;
        if (take && is_knife()) _draw_knife();
    });
}

void Weapon::cycle(int step) {
    std::vector<std::string> list = slot_list();
    std::erase(list, "grenade");
    if (list.empty()) return;
    const auto n = int(list.size());
    auto it = std::find(list.begin(), list.end(), kind);
    if (it == list.end()) {
        select(step > 0 ? list.front() : list.back());
        return;
    }
    const int i = int(it - list.begin());
    select(list[size_t(((i + step) % n + n) % n)]);
}

void Weapon::select_primary() {
    if (primaries.empty()) return;
    auto it = std::find(primaries.begin(), primaries.end(), kind);
    if (it == primaries.end() || ++it == primaries.end()) it = primaries.begin();
    select(*it);
}

// --- Rest ---

void Weapon::_drop_stale_actions() {
    if (engine::Tween* t = _switch_tween.get()) t->kill();
    _holster = 0;
    _queued.clear();
    _quick_return.clear();
    inspecting = false;
    _reset_pose();
}

void Weapon::_reset_pose() {
    if (engine::Tween* t = _anim_tween.get()) t->kill();
    _anim_tween.reset();
    _kpos = _krot = _kspin = _koff = vec3(0.0f);
    if (_built) {
        _gun->set_rotation(vec3(0.0f));
        _gun->set_position(vec3(0.0f));
        if (const GunModelInfo* gm = _held_model()) {
            if (gm->mag) {
                gm->mag->set_transform(gm->mag_rest);
                gm->mag->show();
            }
            if (gm->bolt) gm->bolt->set_position(gm->bolt_rest);
        }
        _held_shell->hide();
        _right_fist->set_rotation(RIGHT_FIST_REST);
        _left_fist->set_rotation(LEFT_FIST_REST);
        _held_frag->set_rotation(vec3(0.0f));
        _held_frag->set_position(FRAG_REST);
    }
    if (const WeaponStats* row = stats(kind)) {
        lh_pos = row->lh;
        rh_pos = row->rh;
    }
    busy = false;
}

} // namespace orvel
