// Weapon: the frag — cooking it (pin out, the cooked pose held), releasing it by hand or at
// MAX_COOK, the throw that hands it to the player through grenade_released, and the quick cook
// that draws it from any item.
#include "game/player/weapon.h"

#include <algorithm>

namespace orvel {

namespace {

using engine::Ease;
using engine::Trans;
using glm::vec3;

constexpr double COOK_POSE = 0.22; // seconds into the cooked pose
constexpr double THROW_OUT = 0.09; // seconds from the release until the frag leaves the hand
constexpr double THROW_BACK = 0.2; // seconds of the follow-through
constexpr double QUICK_COOK = 0.1; // seconds a quick cook takes to put the held item away

} // namespace

void Weapon::cook() {
    if (kind != "grenade" || busy || _cooking || grenade_cooldown > 0 || _equip < FIRE_DRAW ||
        grenades <= 0 || !tree())
        return;
    // A frag turning in its inspect would spin on in the cooked hand.
    _stop_inspect();
    _cooking = true;
    cook_time = 0;
    _play("pin", -4.0f);
    const WeaponStats& row = *stats("grenade");
    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(Trans::Sine).set_ease(Ease::Out);
    t->tween_property(_vec_member(&rh_pos), row.rh + vec3(0.07f, 0.07f, 0.05f), COOK_POSE);
    t->parallel()->tween_property(_vec_member(&lh_pos), row.lh + vec3(0.02f, 0.06f, -0.08f), COOK_POSE);
    t->parallel()->tween_property(engine::tween_rotation(_gun), vec3(0.15f, -0.1f, 0.08f), COOK_POSE);
}

void Weapon::release() {
    if (!_cooking) return;
    _cooking = false;
    _throw(cook_time, _previous);
}

void Weapon::quick_cook() {
    if (grenades <= 0) {
        _play("empty", -6.0f);
        return;
    }
    if (busy || _cooking || grenade_cooldown > 0) {
        if (grenade_cooldown > 0) _play("empty", -6.0f);
        return;
    }
    if (!tree()) return;
    _stop_inspect();
    cancel_reload();
    if (kind == "grenade") {
        cook();
        return;
    }
    _previous = kind;
    busy = true;
    engine::Tween* t = _timeline(_switch_tween);
    _switch_out(t, QUICK_COOK);
    t->tween_callback([this] {
        _holster = 0;
        busy = false;
        if (grenades <= 0) return; // a new loadout took the frags away meanwhile
        _apply_kind("grenade");
        _equip = 1.0; // no draw: the pin comes out at once
        cook();
    });
}

void Weapon::_throw(double cooked, std::string back_to) {
    engine::Tween* t = _timeline(_anim_tween);
    if (!t) return;
    busy = true;
    const vec3 home = stats("grenade")->rh;
    t->set_trans(Trans::Sine).set_ease(Ease::Out);
    t->tween_property(_vec_member(&rh_pos), home + vec3(-0.06f, 0.06f, -0.3f), THROW_OUT);
    t->parallel()->tween_property(engine::tween_rotation(_gun), vec3(-0.35f, 0.15f, -0.1f), THROW_OUT);
    t->tween_callback([this, cooked] {
        _held_frag->hide();
        grenades = std::max(grenades - 1, 0);
        grenade_cooldown = GRENADE_COOLDOWN;
        _play("throw", -4.0f);
        grenade_released.emit(cooked);
    });
    t->tween_property(_vec_member(&rh_pos), home + vec3(0, -0.2f, 0), THROW_BACK).set_ease(Ease::InOut);
    t->parallel()->tween_property(engine::tween_rotation(_gun), vec3(0.0f), THROW_BACK).set_ease(Ease::InOut);
    t->tween_callback([this, back_to = std::move(back_to)] {
        busy = false;
        loadout_changed.emit();
        _apply_kind(back_to != "grenade" && owns(back_to) ? back_to : sidearm);
    });
}

} // namespace orvel
