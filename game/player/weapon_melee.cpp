// Weapon: striking — punches with alternating fists, bashes with a gun or the frag, the knives'
// light and heavy attacks played as key poses, the knife's draw and inspect, and the quick melee
// that borrows the knife for one strike.
#include "game/player/weapon.h"

namespace orvel {

namespace {

using engine::Ease;
using engine::Trans;
using glm::vec3;

constexpr double PUNCH_OUT = 0.08;          // seconds to the hit
constexpr double PUNCH_HOLD = 0.04;         // seconds at full reach
constexpr double PUNCH_BACK = 0.2;          // seconds back to rest
constexpr double BASH_STEP = 0.08;          // seconds of each of the two swing steps
constexpr double BASH_BACK = 0.25;          // seconds back to rest
constexpr double QUICK_OUT = 0.07;          // seconds a quick melee takes to put the item away
constexpr double QUICK_BACK = 0.08;         // and to put it away again after the strike
constexpr vec3 KNIFE_HIT_KICK{-1.2f, 0, 0}; // rotation spring velocity at a knife's hit, rad/s

} // namespace

bool Weapon::melee(bool heavy) {
    if (busy || _cooldown > 0 || _equip < FIRE_DRAW || !tree()) return false;
    _stop_inspect();
    cancel_reload();
    if (is_knife()) {
        _knife_attack(heavy);
        return true;
    }
    busy = true;
    _cooldown = stats("fists")->interval.value_or(0.42); // punches and bashes alike, any fire rate
    _play("whoosh", -6.0f, 0.12f);
    last_melee_heavy = false;
    if (kind == "fists")
        _punch();
    else
        _bash();
    return true;
}

void Weapon::_punch() {
    const bool left = !_punch_left;
    _punch_left = left;
    const WeaponStats& fists = *stats("fists");
    vec3* hand = left ? &lh_pos : &rh_pos;
    const vec3 rest = left ? fists.lh : fists.rh;
    const float side = left ? 1.0f : -1.0f;
    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(Trans::Quad).set_ease(Ease::Out);
    t->tween_property(_vec_member(hand), rest + vec3(0.09f * side, 0.05f, -0.28f), PUNCH_OUT);
    t->parallel()->tween_property(engine::tween_rotation(_gun), vec3(0, 0.12f * side, 0), PUNCH_OUT);
    t->tween_callback([this] { melee_impact.emit(MELEE_DAMAGE); });
    t->tween_interval(PUNCH_HOLD);
    t->tween_property(_vec_member(hand), rest, PUNCH_BACK).set_ease(Ease::InOut);
    t->parallel()->tween_property(engine::tween_rotation(_gun), vec3(0.0f), PUNCH_BACK).set_ease(Ease::InOut);
    t->tween_callback([this] { busy = false; });
}

void Weapon::_bash() {
    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(Trans::Quad).set_ease(Ease::Out);
    auto gun_to = [&](vec3 rot, vec3 pos, double seconds) {
        t->tween_property(engine::tween_rotation(_gun), rot, seconds);
        t->parallel()->tween_property(engine::tween_position(_gun), pos, seconds);
    };
    gun_to({0.2f, 0.5f, 0.3f}, {-0.08f, 0.04f, 0.04f}, BASH_STEP);
    gun_to({-0.1f, -0.35f, -0.2f}, {-0.1f, 0.02f, -0.12f}, BASH_STEP);
    t->tween_callback([this] { melee_impact.emit(MELEE_DAMAGE); });
    t->tween_property(engine::tween_rotation(_gun), vec3(0.0f), BASH_BACK).set_ease(Ease::InOut);
    t->parallel()->tween_property(engine::tween_position(_gun), vec3(0.0f), BASH_BACK).set_ease(Ease::InOut);
    t->tween_callback([this] { busy = false; });
}

void Weapon::_knife_attack(bool heavy) {
    const WeaponStats& row = *stats(kind);
    const KnifeAnims* anims = knife_anims(kind);
    if (!anims) return;
    busy = true;
    last_melee_heavy = heavy;
    _cooldown = heavy ? row.heavy_time : row.light_time;
    // Light attacks take turns; a heavy one leaves the turn where it was.
    const std::vector<KnifeKey>& keys = heavy ? anims->heavy : anims->lights[size_t(_knife_combo % 2)];
    if (!heavy) ++_knife_combo;
    _play("knife_slash", -3.0f, 0.12f);
    _play_keys(keys, [this] {
        busy = false;
        if (!_quick_return.empty()) _return_from_quick();
    });
}

void Weapon::_play_keys(const std::vector<KnifeKey>& keys, std::function<void()> done) {
    engine::Tween* t = _timeline(_anim_tween);
    if (!t) return;
    for (const KnifeKey& k : keys) {
        if (k.snap) {
            t->tween_callback([this, k] {
                _kpos = k.p;
                _krot = k.r;
                _kspin = k.s;
                _koff = k.o;
            });
            continue;
        }
        const Trans trans = k.acc ? Trans::Cubic : k.fast ? Trans::Quad : Trans::Sine;
        const Ease ease = k.acc ? Ease::In : k.fast ? Ease::Out : Ease::InOut;
        t->tween_property(_vec_member(&_kpos), k.p, k.t).set_trans(trans).set_ease(ease);
        t->parallel()->tween_property(_vec_member(&_krot), k.r, k.t).set_trans(trans).set_ease(ease);
        t->parallel()->tween_property(_vec_member(&_kspin), k.s, k.t).set_trans(trans).set_ease(ease);
        t->parallel()->tween_property(_vec_member(&_koff), k.o, k.t).set_trans(trans).set_ease(ease);
        if (k.hit)
            t->tween_callback([this] {
                _spring_rot_v += KNIFE_HIT_KICK;
                const WeaponStats* row = stats(kind);
                melee_impact.emit(!row ? 0.0 : last_melee_heavy ? row->heavy : row->light);
            });
    }
    t->tween_callback([this, done = std::move(done)] {
        _kpos = _krot = _kspin = _koff = vec3(0.0f);
        if (done) done();
    });
}

void Weapon::_draw_knife() {
    const KnifeAnims* anims = knife_anims(kind);
    if (!anims || !tree()) return;
    busy = true;
    _play("knife_draw", -6.0f);
    _play_keys(anims->draw, [this] { busy = false; });
}

void Weapon::_inspect_knife() {
    const KnifeAnims* anims = knife_anims(kind);
    if (!anims || !tree()) return;
    inspecting = true;
    _play("knife_flip", -6.0f);
    _play_keys(anims->inspect, [this] { inspecting = false; });
}

void Weapon::quick_melee() {
    const std::string knife = melee_kind();
    if (knife == "fists" || is_melee() || busy || _cooking || _cooldown > 0) {
        melee(false);
        return;
    }
    if (!tree()) return;
    _stop_inspect();
    cancel_reload();
    _quick_return = kind;
    busy = true;
    engine::Tween* t = _timeline(_switch_tween);
    _switch_out(t, QUICK_OUT);
    t->tween_callback([this, knife] {
        _apply_kind(knife);
        _equip = 1.0; // no draw: the strike comes at once
        _holster = 0;
        busy = false;
        if (!melee(false)) _return_from_quick();
    });
}

void Weapon::_return_from_quick() {
    const std::string back = std::move(_quick_return);
    _quick_return.clear();
    busy = true;
    engine::Tween* t = _timeline(_switch_tween);
    if (!t) {
        busy = false;
        return;
    }
    _switch_out(t, QUICK_BACK);
    t->tween_callback([this, back] {
        _apply_kind(owns(back) ? back : sidearm);
        _holster = 0;
        busy = false;
    });
}

} // namespace orvel
