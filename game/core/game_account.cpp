// Game: the mirror of the server's account, unlocks and shop requests.
//
// Account records come from the server and are not trusted: every field is read through typed
// getters, and a field of the wrong type counts as absent.
#include "engine/text/format.h"
#include "engine/text/translator.h"
#include "game/core/game.h"
#include "game/core/weapon_catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvel {

namespace {

using engine::Variant;

// A whole number from a record: ints as they are, reals truncated toward zero, both clamped to
// the int range; anything else gives def.
int whole(const Variant& v, int def = 0) {
    // Both int limits are exact as doubles, so clamping to them before the cast keeps the
    // conversion defined: 3000000000 gives 2147483647.
    constexpr double LO = double(std::numeric_limits<int>::min());
    constexpr double HI = double(std::numeric_limits<int>::max());
    if (v.is_int()) return int(std::clamp<int64_t>(v.as_int(), int64_t(LO), int64_t(HI)));
    if (v.is_real()) {
        double d = v.as_real();
        // NaN would pass through std::clamp unchanged and make the cast undefined, so it counts as
        // absent. An infinity gives def too, not the nearest limit.
        if (!std::isfinite(d)) return def;
        // Truncation drops the fraction on either side of zero: 2.9 gives 2 and -2.9 gives -2.
        return int(std::clamp(std::trunc(d), LO, HI));
    }
    return def;
}

std::string text_or(const Variant& v, std::string_view def) {
    // Only a value of another type gives def; an empty text is a text and is returned as it is.
    const std::string* s = v.string_ptr();
    return s ? *s : std::string(def);
}

// Entries of a list made texts; entries that are lists, dictionaries or nil are left out.
std::vector<std::string> id_list(const Variant& v) {
    std::vector<std::string> out;
    if (const engine::Array* a = v.as_array()) {
        for (const Variant& e : *a) {
            if (e.is_nil() || e.is_array() || e.is_dict()) continue;
            out.push_back(engine::display_text(e));
        }
    }
    return out;
}

// A dictionary of ids to ids; entries whose value is not a text are left out.
std::map<std::string, std::string, std::less<>> id_map(const Variant& v) {
    std::map<std::string, std::string, std::less<>> out;
    if (const engine::Dictionary* d = v.as_dict()) {
        for (const auto& [key, value] : *d)
            if (const std::string* s = value.string_ptr()) out[key] = *s;
    }
    return out;
}

bool contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// One flag for each MELEE row, followed by one for each SKINS row. Both passes in apply_account
// walk the tables in this order, so a flag's index names the same row before and after.
constexpr size_t UNLOCK_ROWS = GameTables::MELEE.size() + GameTables::SKINS.size();

} // namespace

// Replaces the whole mirror with one record and announces what it newly unlocked. A field absent
// from the record falls back to its default instead of keeping its earlier value. The unlock flags
// have to be taken before the first assignment, because is_unlocked reads the totals that are
// overwritten below.
void Game::apply_account(const engine::Dictionary& acc) {
    std::array<bool, UNLOCK_ROWS> before{};
    size_t i = 0;
    for (const MeleeInfo& m : MELEE) before[i++] = is_unlocked(m.need);
    for (const KnifeSkin& s : SKINS) before[i++] = is_unlocked(s.need);

    account = acc;
    credits = whole(acc["credits"]);
    owned_guns = id_list(acc["guns"]);
    gun_skins_owned = id_list(acc["gun_skins"]);
    gun_skin = id_map(acc["skin"]);
    knife_skins = id_map(acc["knife_skin"]);
    melee = text_or(acc["knife"], "knife_combat");
    loadout_sidearm = text_or(acc["sidearm"], "pistol");
    loadout_primary = text_or(acc["primary"], "");
    const Variant& stats = acc["stats"]; // a stats field that is not a dictionary reads as empty
    total_kills = whole(stats["kills"]);
    total_headshots = whole(stats["headshots"]);
    matches_won = whole(stats["wins"]);
    account_best_wave = whole(stats["best_wave"]);
    // Cleared first, so a map that the new record does not mention loses its old wave.
    account_waves.clear();
    if (const engine::Dictionary* waves = stats["best_waves"].as_dict()) {
        for (const auto& [map, wave] : *waves)
            if (wave.is_number()) account_waves[map] = whole(wave);
    }

    // The index advances in the left operand of &&, so it moves on for every row, including those
    // already unlocked. Placed after the &&, it would fall out of step with the tables.
    i = 0;
    for (const MeleeInfo& m : MELEE)
        if (!before[i++] && is_unlocked(m.need))
            unlocked.emit(engine::tr_format("Unlocked: %s", {engine::tr(m.name)}));
    for (const KnifeSkin& s : SKINS)
        if (!before[i++] && is_unlocked(s.need))
            unlocked.emit(engine::tr_format("Skin unlocked: %s", {engine::tr(s.name)}));
    // Sent last and on every call, changed or not, so that listeners find all fields already
    // replaced.
    account_changed.emit();
}

// The account record alone is not enough, since it stays in memory when the connection drops.
bool Game::signed_in() const {
    return !account.empty() && _server && _server->is_online();
}

// Kills, headshots and wins keep counting from the last record while offline, but the survival
// wave drops to 0. An unknown kind gives 0, which leaves any need with a positive n locked.
int Game::progress_value(std::string_view kind) const {
    if (kind == "kills") return total_kills;
    if (kind == "headshots") return total_headshots;
    if (kind == "wins") return matches_won;
    if (kind == "wave") return signed_in() ? account_best_wave : 0;
    return 0;
}

bool Game::is_unlocked(const UnlockNeed& need) const {
    return need.empty() || progress_value(need.kind) >= need.n;
}

std::string Game::need_text(const UnlockNeed& need) const {
    if (need.empty()) return engine::tr("Unlocked");
    int n = need.n;
    std::string what;
    if (need.kind == "kills") {
        what = engine::tr_n_format("%d kill", "%d kills", n, {n});
    } else if (need.kind == "headshots") {
        what = engine::tr_n_format("%d headshot", "%d headshots", n, {n});
    } else if (need.kind == "wins") {
        what = engine::tr_n_format("%d win", "%d wins", n, {n});
    } else if (need.kind == "wave") {
        what = engine::tr_format("Survival wave %d", {n});
    } else {
        what = std::to_string(n);
    }
    // The upper bound is kept at 0 or more because std::clamp needs low <= high. With 40 kills and
    // a need of 25 the text ends in (25/25), not (40/25).
    int progress = std::clamp(progress_value(need.kind), 0, std::max(n, 0));
    return engine::format_printf("%s (%d/%d)", {what, progress, n});
}

int Game::best_wave_on(std::string_view map) const {
    if (!signed_in()) return 0;
    auto it = account_waves.find(map);
    return it == account_waves.end() ? 0 : it->second;
}

// Only passes the request on. The loadout fields change when apply_account receives a record, so
// reading them right after this call still gives the old item.
void Game::equip(std::string_view slot, std::string_view item) {
    if (_server) _server->equip(slot, item);
}

void Game::buy(std::string_view item) {
    if (_server) _server->shop_buy(item);
}

// The pistol counts as owned even with an empty list, which lets equipped_sidearm fall back to it.
bool Game::owns_gun(std::string_view id) const {
    return id == "pistol" || contains(owned_guns, id);
}

bool Game::owns_gun_skin(std::string_view id) const {
    return id == "factory" || contains(gun_skins_owned, id);
}

// An id without stats also gives 0, so a price of 0 does not prove that the gun exists.
int Game::gun_price(std::string_view id) {
    const WeaponStats* s = WeaponCatalogue::stats(id);
    return s ? s->price : 0;
}

std::string Game::equipped_sidearm() const {
    if (WeaponCatalogue::is_sidearm(loadout_sidearm) && owns_gun(loadout_sidearm)) return loadout_sidearm;
    return "pistol";
}

// An empty result means no primary: none was chosen, the id is not a primary, or the gun is not
// owned.
std::string Game::equipped_starter() const {
    if (WeaponCatalogue::is_primary(loadout_primary) && owns_gun(loadout_primary)) return loadout_primary;
    return "";
}

// The stored choice is kept in melee even while locked; only the answer changes to fists, so it
// takes effect again once its need is met.
std::string Game::equipped_melee() const {
    const MeleeInfo* m = melee_info(melee);
    return m && is_unlocked(m->need) ? melee : "fists";
}

const KnifeSkin& Game::skin_for(std::string_view melee_id) const {
    auto it = knife_skins.find(melee_id);
    const KnifeSkin& skin =
        knife_skin_by_id(it == knife_skins.end() ? "standard" : std::string_view(it->second));
    // A chosen skin whose need is not met shows as the first row of SKINS.
    return is_unlocked(skin.need) ? skin : SKINS[0];
}

const GunSkin& Game::gun_skin_def(std::string_view gun) const {
    auto it = gun_skin.find(gun);
    return gun_skin_by_id(it == gun_skin.end() ? "factory" : std::string_view(it->second));
}

} // namespace orvel
