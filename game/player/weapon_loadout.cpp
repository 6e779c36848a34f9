// Weapon: the carried items and their counts — the starting loadout, the server's loadout and its
// count syncs, slot order, what is carried, the pick-up rule — and the queries about the held item.
#include "game/core/game.h"
#include "game/player/weapon.h"

#include <algorithm>

namespace orvel {

namespace {

// Counts come from the server as whole numbers; a negative one is taken as none.
std::map<std::string, int> counts_from(const std::map<std::string, int>& given) {
    std::map<std::string, int> out;
    for (const auto& [key, n] : given) out[key] = std::max(n, 0);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

Weapon::Weapon() : engine::Node3D("Weapon") {
    _mags["pistol"] = 12;
    _reserve["9mm"] = 36;
}

Weapon::~Weapon() = default;

// --- Counts of the held item ---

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
    auto it = _reserve.find(std::string(calibre));
    return it == _reserve.end() ? 0 : it->second;
}

void Weapon::set_reserve(int rounds) {
    std::string_view calibre = ammo_type(kind);
    if (!calibre.empty()) _reserve[std::string(calibre)] = rounds;
}

// --- Loadouts ---

void Weapon::_set_starting_loadout() {
    const Game* game = Game::current();
    sidearm = game ? game->equipped_sidearm() : "pistol";
    _mags.clear();
    _reserve.clear();
    primaries.clear();
    // A gun's full magazine, and three more of its calibre, the calibre's sum at most its cap.
    auto take = [this](const std::string& gun) {
        const WeaponStats& row = *stats(gun);
        _mags[gun] = row.mag;
        int& loose = _reserve[std::string(row.ammo)];
        loose = std::min(loose + 3 * row.mag, ammo_info(row.ammo)->cap);
    };
    take(sidearm);
    const std::string starter = game ? game->equipped_starter() : "";
    if (is_primary(starter)) {
        primaries.push_back(starter);
        take(starter);
    }
    grenades = 0;
    melee_override.clear();
}

void Weapon::setup_online(const std::vector<std::string>& primary_list, const std::string& secondary,
                          const std::string& melee, int grenade_count,
                          const std::map<std::string, int>& mag_counts,
                          const std::map<std::string, int>& reserve_counts, const std::string& hold,
                          bool locked, bool keep_pose) {
    melee_override = melee;
    locked_to.clear();
    sidearm = has_stats(secondary) ? secondary : "pistol";
    primaries.clear();
    for (const std::string& id : primary_list)
        if (is_primary(id) && !contains(primaries, id)) primaries.push_back(id);
    grenades = std::max(grenade_count, 0);
    _mags = counts_from(mag_counts);
    _reserve = counts_from(reserve_counts);

    if (keep_pose && hold == kind) {
        // The held item stays as it is, with whatever runs on it.
        loadout_changed.emit();
        ammo_changed.emit(mag(), reserve());
        return;
    }
    grenade_cooldown = 0;
    // The weapon's clock stood still since before the last update (its owner was dead, or hid it):
    // what it was doing then belongs to the life before and is dropped, not finished on the new
    // loadout -- a throw caught at death would otherwise spend a frag of this one and be sent now.
    if (tree() && tree()->process_frames() > _animated_frame + 1) _drop_stale_actions();
    cancel_reload();
    busy = false;
    std::string held = hold;
    if (!has_stats(held) || !owns(held)) held = primaries.empty() ? sidearm : primaries.front();
    if (locked) locked_to = held;
    _apply_kind(held);
    loadout_changed.emit();
    ammo_changed.emit(mag(), reserve());
}

void Weapon::sync_ammo(const std::map<std::string, int>& mag_counts,
                       const std::map<std::string, int>& reserve_counts) {
    for (const auto& [gun, rounds] : counts_from(mag_counts)) _mags[gun] = rounds;
    for (const auto& [calibre, rounds] : counts_from(reserve_counts)) _reserve[calibre] = rounds;
    ammo_changed.emit(mag(), reserve());
}

std::vector<std::string> Weapon::slot_list() const {
    if (!locked_to.empty()) return {locked_to};
    std::vector<std::string> slots = primaries;
    slots.push_back(sidearm);
    slots.push_back(melee_kind());
    if (grenades > 0) slots.emplace_back("grenade");
    return slots;
}

bool Weapon::owns(const std::string& id) const {
    if (!locked_to.empty()) return id == locked_to;
    return id == sidearm || id == melee_kind() || contains(primaries, id) ||
           (id == "grenade" && grenades > 0);
}

int Weapon::_worst_tier() const {
    int worst = 99;
    for (const std::string& id : primaries)
        if (const WeaponStats* row = stats(id)) worst = std::min(worst, row->tier);
    return worst;
}

bool Weapon::takes_automatically(const std::string& gun) const {
    const WeaponStats* row = stats(gun);
    if (!row || !row->is_gun()) return false;
    if (is_sidearm(gun)) {
        const WeaponStats* carried = stats(sidearm);
        return gun == sidearm || row->tier > (carried ? carried->tier : 0);
    }
    return contains(primaries, gun) || int(primaries.size()) < MAX_PRIMARIES || row->tier > _worst_tier();
}

// --- Held-item queries ---

bool Weapon::is_gun() const {
    return is_gun_id(kind);
}

bool Weapon::is_knife() const {
    const WeaponStats* row = stats(kind);
    return row && row->style == "knife";
}

bool Weapon::is_melee() const {
    const WeaponStats* row = stats(kind);
    return kind == "fists" || (row && row->melee);
}

bool Weapon::is_scoped() const {
    const WeaponStats* row = stats(kind);
    return row && row->zoom.has_value();
}

std::string Weapon::melee_kind() const {
    // The server's id goes into the melee slot, the quick melee and the melee key, which hold it
    // in the hand: anything but the fists or a knife would put a gun, the frag or nothing there.
    if (melee_override == "fists" || is_knife_id(melee_override)) return melee_override;
    const Game* game = Game::current();
    return game ? game->equipped_melee() : "fists";
}

double Weapon::melee_reach() const {
    const WeaponStats* row = stats(kind);
    return (row ? row->reach_or_default() : 2.3) + (last_melee_heavy ? HEAVY_REACH : 0.0);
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

double Weapon::damage_at(double distance) const {
    const WeaponStats* row = stats(kind);
    return row && row->is_gun() ? row->damage_at(distance) : 0.0;
}

bool Weapon::is_cooking() const {
    return _cooking;
}

} // namespace orvel
