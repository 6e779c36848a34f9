// Weapon: the inventory, the held-item queries and the actions.
#include "game/player/weapon.h"

#include "engine/core/random.h"
#include "game/core/game.h"
#include "game/sfx/sfx.h"

#include <algorithm>

namespace orvel {

// The magazine entry has to exist from the start, because set_mag ignores a gun without one.
Weapon::Weapon() : engine::Node3D("Weapon") {
    _mags["pistol"] = 12;
    _reserve["9mm"] = 36;
}

Weapon::~Weapon() = default;

int Weapon::mag() const {
    auto it = _mags.find(kind);
    return it == _mags.end() ? 0 : it->second;
}

void Weapon::set_mag(int rounds) {
    auto it = _mags.find(kind);
    if (it != _mags.end()) it->second = rounds;
}

int Weapon::reserve() const {
    std::string_view calibre = ammo_type(kind);
    if (calibre.empty()) return 0;
    // This map has no transparent comparator, so the view must become a std::string for the
    // lookup.
    auto it = _reserve.find(std::string(calibre));
    return it == _reserve.end() ? 0 : it->second;
}

// Unlike set_mag, this creates the calibre's entry when there is none.
void Weapon::set_reserve(int rounds) {
    std::string_view calibre = ammo_type(kind);
    if (!calibre.empty()) _reserve[std::string(calibre)] = rounds;
}

void Weapon::setup_online(const std::vector<std::string>&, const std::string&, const std::string&, int,
                          const std::map<std::string, int>&, const std::map<std::string, int>&,
                          const std::string&, bool, bool) {}
void Weapon::sync_ammo(const std::map<std::string, int>& mag_counts,
                       const std::map<std::string, int>& reserve_counts) {
    for (const auto& [gun, rounds] : mag_counts) _mags[gun] = rounds;
    for (const auto& [calibre, rounds] : reserve_counts) _reserve[calibre] = rounds;
    // Sent after both maps are updated, with the held item's counts, even when the sync named only
    // other guns.
    ammo_changed.emit(mag(), reserve());
}
std::vector<std::string> Weapon::slot_list() const {
    return {sidearm};
}
bool Weapon::owns(const std::string& id) const {
    return id == sidearm;
}
bool Weapon::takes_automatically(const std::string&) const {
    return false;
}

bool Weapon::is_gun() const {
    return is_gun_id(kind);
}
bool Weapon::is_knife() const {
    const WeaponStats* row = stats(kind);
    return row && row->style == "knife";
}
// Fists are matched by name, so they count as melee with or without a catalogue row.
bool Weapon::is_melee() const {
    const WeaponStats* row = stats(kind);
    return kind == "fists" || (row && row->melee);
}
bool Weapon::is_scoped() const {
    const WeaponStats* row = stats(kind);
    return row && row->zoom.has_value();
}
// The match's override comes first, then the account's item; without a running Game the answer is
// fists.
std::string Weapon::melee_kind() const {
    if (!melee_override.empty()) return melee_override;
    const Game* game = Game::current();
    return game ? game->equipped_melee() : "fists";
}
// Depends on last_melee_heavy, so that flag must be set before the reach of a strike is asked for.
// Without a row, a heavy strike reaches 2.3 + 0.35 = 2.65 m. The 0.35 must stay equal to
// HEAVY_REACH.
double Weapon::melee_reach() const {
    const WeaponStats* row = stats(kind);
    return (row ? row->reach_or_default() : 2.3) + (last_melee_heavy ? 0.35 : 0.0);
}
double Weapon::zoom_factor() const {
    const WeaponStats* row = stats(kind);
    if (row && row->zoom) return *row->zoom;
    const Game* game = Game::current();
    return game ? game->ads_zoom : 0.72;
}
double Weapon::zoom_sens() const {
    return is_scoped() ? 0.55 : 1.0;
}
// Without a row, this and the two queries below return neutral values: one pellet and factors of
// 1.
int Weapon::pellets() const {
    const WeaponStats* row = stats(kind);
    return row ? row->pellets_or_one() : 1;
}
double Weapon::kick_scale() const {
    const WeaponStats* row = stats(kind);
    return row ? row->kick_scale() : 1.0;
}
double Weapon::move_factor() const {
    const WeaponStats* row = stats(kind);
    return row ? row->move_factor() : 1.0;
}
// A row alone is not enough: an item that is not a gun deals 0 here.
double Weapon::damage_at(double distance) const {
    const WeaponStats* row = stats(kind);
    return row && row->is_gun() ? row->damage_at(distance) : 0.0;
}

bool Weapon::is_cooking() const {
    return _cooking;
}
double Weapon::reload_progress() const {
    // The test on the total guards the division, and the clamp holds the result at 1 if the
    // elapsed time runs past the total. For example, 0.5 s of 2 s gives 0.25.
    return reloading && _reload_total > 0 ? std::clamp(_reload_elapsed / _reload_total, 0.0, 1.0) : 0.0;
}
double Weapon::spread() const {
    return 0.0;
}

void Weapon::select(const std::string&) {}
void Weapon::cycle(int) {}
void Weapon::select_primary() {}
bool Weapon::can_fire() const {
    return false;
}

// Does not ask can_fire or look at the cooldown or the magazine, so the caller must decide
// beforehand that a shot is due and a round is loaded. For anything but a gun it returns 0 before
// changing any state.
double Weapon::fire(bool moving) {
    const WeaponStats* row = stats(kind);
    if (!row || !row->is_gun()) return 0.0;
    _stop_inspect();
    if (!infinite_ammo) set_mag(mag() - 1);
    // A fire_rate of 2 turns the default interval of 0.1 s into 0.05 s.
    _cooldown = row->interval.value_or(0.1) / fire_rate;
    // Follows the spending of the round so listeners get the new count; with infinite ammo it
    // still fires, with the count unchanged.
    ammo_changed.emit(mag(), reserve());
    cancel_reload();
    if (Sfx* sfx = Sfx::current()) sfx->play(row->sound_or("shot"), -4.0f, 0.08f);
    _show_flash();

    if (const GunModelInfo* gm = _held_model()) {
        if (gm->trigger) {
            glm::vec3 r = gm->trigger->rotation();
            gm->trigger->set_rotation({engine::deg_to_rad(-20.0f), r.y, r.z});
        }
    }
    _index_pull = 1.0;
    // A pistol throws its casing at once and sends its slide fully back. A gun with a cycle value
    // ejects nothing here and hands over to _work_bolt; other guns just eject.
    if (style_of(kind) == "pistol") {
        _slide_back = 1.0;
        _eject_shell(kind);
    } else if (row->cycle) {
        _work_bolt(*row->cycle, row->interval.value_or(0.1));
    } else {
        _eject_shell(kind);
    }

    const Game* game = Game::current();
    // Full aim leaves 0.45 of the row's kick, and the recoil setting turned off halves that to
    // 0.225. Without a Game, recoil counts as on.
    const float k = float(row->kick_scale() * (1.0 - 0.55 * _ads) * (!game || game->recoil ? 1.0 : 0.5));
    // The kick is added to the spring velocities, not to the pose, so quick shots build on one
    // another. Positive z pushes the gun toward the shooter, and positive x rotation lifts the
    // muzzle.
    _spring_pos_v += glm::vec3(float(engine::randf_range(-0.08, 0.08)), 0.12f, 1.3f) * k;
    _spring_rot_v +=
        glm::vec3(3.2f, float(engine::randf_range(-1.0, 1.0)), float(engine::randf_range(-1.8, 1.8))) * k;

    // Blends from hip to aim spread in degrees. With hip 4, aim 1 and _ads 0.5 the cone is 2.5;
    // moving adds 1.5 x 0.65 = 0.975, so 3.475 degrees, about 0.061 radians, is returned. The kick
    // and the recoil setting have no part in it.
    double cone = row->hip_deg() + (row->ads_deg() - row->hip_deg()) * _ads;
    if (moving) cone += 1.5 * (1.0 - 0.7 * _ads);
    return engine::deg_to_rad(float(cone));
}

void Weapon::dry_fire() {}
bool Weapon::melee(bool) {
    return false;
}
void Weapon::quick_melee() {}
void Weapon::quick_cook() {}
void Weapon::cook() {}
void Weapon::release() {}
void Weapon::start_reload() {}
void Weapon::cancel_reload() {}
void Weapon::inspect() {}
void Weapon::_draw_knife() {}
void Weapon::_reset_pose() {}
void Weapon::_stop_inspect() {}

} // namespace orvel
