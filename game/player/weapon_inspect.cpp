// Weapon: inspecting the held item — a gun turned over in the hands, the fists' knuckle crack, the
// frag spun and tossed — and stopping an inspect. The knives play their own keys (weapon_melee.cpp).
#include "engine/render/mesh_instance_3d.h"
#include "game/player/weapon.h"

#include <numbers>

namespace orvel {

namespace {

using engine::Ease;
using engine::Trans;
using glm::vec3;

// One full turn in radians, so TURN / 2 is the half flip of the frag's toss.
constexpr float TURN = 2.0f * std::numbers::pi_v<float>;

} // namespace

// A knife returns before the flag is raised here, since _inspect_knife sets it only once it has
// found key poses for the held kind; an id without any is left not inspecting.
void Weapon::inspect() {
    // The tree() test also covers the animations below, which use their timeline without a null
    // check.
    if (reloading || inspecting || aiming || busy || _cooking ||
        (kind == "grenade" && grenade_cooldown > 0) || !tree())
        return;
    if (is_knife()) {
        _inspect_knife();
        return;
    }
    inspecting = true;
    if (kind == "fists")
        _inspect_fists();
    else if (kind == "grenade")
        _inspect_frag();
    else
        _inspect_gun();
}

// melee() and quick_melee() call this before they start their own motion. With no inspect running
// it leaves the pose alone.
void Weapon::_stop_inspect() {
    if (!inspecting) return;
    inspecting = false;
    _reset_pose();
}

void Weapon::_inspect_gun() {
    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(Trans::Sine).set_ease(Ease::InOut);
    // Rotation opens a new step and position joins it in parallel, so both arrive together.
    auto gun_to = [&](vec3 rot, vec3 pos, double seconds) {
        t->tween_property(engine::tween_rotation(_gun), rot, seconds);
        t->parallel()->tween_property(engine::tween_position(_gun), pos, seconds);
    };
    // The steps add up to 0.5 + 0.5 + 0.6 + 0.45 + 0.45 = 2.5 seconds, and inspecting holds until
    // the last one ends.
    gun_to({0.15f, 0.9f, 0.35f}, {-0.06f, 0.04f, 0}, 0.5);
    t->tween_interval(0.5);
    gun_to({0.35f, -0.5f, -0.6f}, {-0.02f, 0.03f, 0.02f}, 0.6);
    t->tween_interval(0.45);
    gun_to(vec3(0.0f), vec3(0.0f), 0.45);
    t->tween_callback([this] { inspecting = false; });
}

void Weapon::_inspect_fists() {
    const WeaponStats& row = *stats("fists");
    // The fists' resting rotations are read from the nodes, while their resting positions come
    // from the stats row; the closing steps return to both.
    const vec3 right = _right_fist->rotation(), left = _left_fist->rotation();
    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(Trans::Sine).set_ease(Ease::InOut);
    // The two poses share their y turn and differ by 0.3 on x and 0.4 on z, which is the wrist's
    // rocking in the loop below.
    const vec3 cracked = right + vec3(-0.5f, -0.4f, 0.9f), bent = right + vec3(-0.2f, -0.4f, 1.3f);
    t->tween_property(_vec_member(&rh_pos), row.rh + vec3(-0.04f, 0.07f, -0.02f), 0.4);
    t->parallel()->tween_property(_vec_member(&lh_pos), row.lh + vec3(0.04f, 0.06f, 0), 0.4);
    t->parallel()->tween_property(engine::tween_rotation(_right_fist), cracked, 0.4);
    t->parallel()->tween_property(engine::tween_rotation(_left_fist), left + vec3(-0.5f, 0.4f, -0.9f), 0.4);
    t->tween_interval(0.35);
    // Two rocks of 0.24 seconds each, ending on the cracked pose so that the pause after the sound
    // holds it.
    for (int i = 0; i < 2; ++i) {
        t->tween_property(engine::tween_rotation(_right_fist), bent, 0.12);
        t->tween_property(engine::tween_rotation(_right_fist), cracked, 0.12);
    }
    t->tween_callback([this] { _play("thud", -12.0f); });
    t->tween_interval(0.3);
    t->tween_property(_vec_member(&rh_pos), row.rh, 0.4);
    t->parallel()->tween_property(_vec_member(&lh_pos), row.lh, 0.4);
    t->parallel()->tween_property(engine::tween_rotation(_right_fist), right, 0.4);
    t->parallel()->tween_property(engine::tween_rotation(_left_fist), left, 0.4);
    t->tween_callback([this] { inspecting = false; });
}

void Weapon::_inspect_frag() {
    const WeaponStats& row = *stats("grenade");
    const vec3 pos = _held_frag->position(), rot = _held_frag->rotation();
    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(Trans::Sine).set_ease(Ease::InOut);
    t->tween_property(_vec_member(&rh_pos), row.rh + vec3(-0.07f, 0.06f, 0.02f), 0.4);
    // Later rotation targets keep this whole turn on y; dropping it from one of them would make
    // the frag unwind during that step.
    t->tween_property(engine::tween_rotation(_held_frag), rot + vec3(0, TURN, 0), 1.0);
    // The toss: up and back down while it makes a half flip.
    t->tween_property(engine::tween_position(_held_frag), pos + vec3(0, 0.09f, 0), 0.18).set_ease(Ease::Out);
    t->parallel()->tween_property(engine::tween_rotation(_held_frag), rot + vec3(TURN / 2, TURN, 0), 0.36);
    t->tween_property(engine::tween_position(_held_frag), pos, 0.18).set_ease(Ease::In);
    t->tween_callback([this] { _play("clink", -10.0f); });
    // The second half flip brings x to a whole turn as well, so the frag looks as it did at rest.
    t->tween_property(engine::tween_rotation(_held_frag), rot + vec3(TURN, TURN, 0), 0.25);
    t->tween_property(_vec_member(&rh_pos), row.rh, 0.35);
    // The rotation looks right by now but its numbers are a turn too high on x and y. Writing the
    // starting values back keeps the next inspect, which reads them as its base, from adding turns
    // on top. They are captured by value because the callback runs after this function has
    // returned.
    t->tween_callback([this, pos, rot] {
        _held_frag->set_position(pos);
        _held_frag->set_rotation(rot);
        inspecting = false;
    });
}

} // namespace orvel
