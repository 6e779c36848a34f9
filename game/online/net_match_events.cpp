// NetMatch: the match's events -- the rules at start-up, the loadout, health, money, the clock,
// rounds and waves, scores and the board, the match end.
//
//   1. Start-up: the rules on the player, the weapon, the world and the lobby
//   2. The loadout: spawn, inventory, gun-game level, ammunition
//   3. Health
//   4. The kill's bookkeeping: the living, the survival tally, spectating, the kill feed
//   5. Clock, rounds, money, waves
//   6. The match end
//   7. Scores, the board and the score table
//
// NetMatch is the only writer of the world's match state and the only emitter of its signals.
// Signals sent while nothing listens yet (a spawn queued before the HUD was bound) are not seen.
//
// The score table keys players by id: the world's entries are named by display_name, so two
// players of one name stay two entries, and a remote player named "YOU" never takes the local
// player's entry, nor its win.
#include "engine/core/log.h"
#include "engine/text/translator.h"
#include "game/core/game.h"
#include "game/core/game_tables.h"
#include "game/core/match_mode_names.h"
#include "game/core/weapon_catalogue.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/sfx/sfx.h"
#include "game/world/world.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace orvel {

namespace {

// The full range is handed to net_whole where a value such as money or an id may have any size and
// only its being a whole number matters.
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// A count, a score or a number of seconds as the match state keeps it.
std::optional<int> whole_int(const engine::Json& m, std::string_view key) {
    // The int limits go into the read itself, so the cast on the next line has nothing to cut off.
    const std::optional<int64_t> v = net_whole(m, key, INT_MIN, INT_MAX);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// A dictionary of id to rounds; entries that are not a whole number of rounds are left out.
std::map<std::string, int> rounds_of(const engine::Json& m, std::string_view key) {
    std::map<std::string, int> out;
    const auto it = m.find(key);
    if (it == m.end() || !it->is_object()) return out;
    for (const auto& [id, v] : it->items()) {
        // net_whole reads a field by its key, so the bare value is wrapped in a one-field object
        // first. A count of 0 is kept, while a negative one is left out.
        const engine::Json one = {{"n", v}};
        if (const std::optional<int64_t> n = net_whole(one, "n", 0, INT_MAX)) out[id] = int(*n);
    }
    return out;
}

// A list of weapon ids, each as text (numbers become their digits; anything else is left out).
std::vector<std::string> ids_of(const engine::Json& list) {
    std::vector<std::string> out;
    for (const engine::Json& v : list) {
        if (v.is_string())
            out.push_back(v.get<std::string>());
        else if (v.is_number())
            out.push_back(v.dump());
    }
    return out;
}

// An id the catalogue does not know is shown as it stands, so a message about such a gun still has
// a text.
std::string gun_name(std::string_view id) {
    const WeaponStats* s = WeaponCatalogue::stats(id);
    return s ? engine::tr(s->name) : std::string(id);
}

// Reads a numeric rule. A missing rule, one of another type, and an infinity or NaN all give the
// fallback, so callers can clamp or multiply the result without testing it.
double rule_real(const engine::Dictionary& rules, std::string_view key, double fallback) {
    const engine::Variant v = rules.get(key);
    if (v.is_number()) {
        const double d = v.as_real();
        if (std::isfinite(d)) return d;
    }
    return fallback;
}

// Only a real boolean counts: a rule sent as the number 1 reads as false, the same as a missing
// one.
bool rule_flag(const engine::Dictionary& rules, std::string_view key) {
    const engine::Variant v = rules.get(key);
    return v.is_bool() && v.as_bool();
}

} // namespace

// A mode without an entry in the table shows its raw id, untranslated.
std::string NetMatch::mode_name() const {
    // The names are the one table in game/core, which the vocabulary tables read too.
    const std::string_view name = mode_display_name(mode);
    return name.empty() ? mode : engine::tr(name);
}

// Tells the modes in which a dead player waits as a spectator from those with a respawn countdown;
// _after_kill chooses between the two with it.
bool NetMatch::round_mode() const {
    return comp || survival || mode == "elim";
}

void NetMatch::_announce(const std::string& text) {
    announcement.emit(text);
}

void NetMatch::_round_event(const std::string& text) {
    if (World* w = _world()) w->round_event.emit(text);
}

// ---- 1. Start-up ------------------------------------------------------------------------------

void NetMatch::_configure() {
    const Game* g = Game::current();
    const engine::Dictionary rules = g ? g->net_rules : engine::Dictionary();
    if (Player* p = _player()) {
        // The local player passes through soldiers: the server decides every contact with them.
        p->set_collision_mask(uint32_t(GameTables::LAYER_WORLD));
        p->team = 0;
        p->speed_mult = rule_real(rules, "speed_mult", 1.0);
        p->jump_mult = rule_real(rules, "jump_mult", 1.0);
        p->gravity_mult = rule_real(rules, "gravity_mult", 1.0);
        p->no_spread = rule_flag(rules, "no_spread");
        // Health comes from the messages handled by _on_hp and _on_hurt; local regeneration would
        // drift away from those values.
        p->regen_enabled = false;
        // The player starts unable to act; in modes with rounds, _on_round_live lifts this.
        p->frozen = true;
        if (Weapon* wp = p->weapon) {
            wp->infinite_ammo = rule_flag(rules, "infinite_ammo");
            wp->fire_rate = rule_real(rules, "fire_rate_mult", 1.0);
            wp->reload_scale = rule_flag(rules, "fast_reload") ? FAST_RELOAD : 1.0;
        }
    }
    if (World* w = _world()) {
        w->match_mode = !survival;
        w->match_kind = mode;
        w->solo = solo;
        // Clamped while still a double, because converting a double outside the int range is
        // undefined. A limit of 3000000000 becomes 2147483647, a negative one 0, and a fraction is
        // cut off: 30.9 gives 30.
        w->score_limit = int(std::clamp(rule_real(rules, "score_limit", 0.0), 0.0, double(INT_MAX)));
    }
    if (Game* game = Game::current()) {
        // The lobby dictionary is replaced as a whole, so keys it held before are gone afterwards.
        engine::Dictionary setup;
        setup.set("map", game->map_id);
        setup.set("kind", mode);
        setup.set("solo", solo);
        game->lobby = setup;
    }
    _rebuild_score_table();
}

// ---- 2. The loadout ---------------------------------------------------------------------------

void NetMatch::_equip_spawn(const engine::Json& m) {
    Player* p = _player();
    Weapon* wp = p ? p->weapon : nullptr;
    if (!wp) return;
    const std::string gun = net_text(m, "gun").value_or("");
    std::vector<std::string> primaries;
    if (WeaponCatalogue::is_primary(gun)) primaries.push_back(gun);
    const std::string sidearm = WeaponCatalogue::is_sidearm(gun) ? gun : std::string("pistol");
    wp->setup_online(primaries, sidearm, net_text(m, "melee").value_or("fists"),
                     std::max(0, whole_int(m, "grenades").value_or(0)), rounds_of(m, "mags"),
                     rounds_of(m, "reserve"), net_text(m, "weapon").value_or(gun),
                     net_flag(m, "locked").value_or(false));
}

void NetMatch::_on_inventory(const engine::Json& m) {
    if (!m.is_object()) return;
    inventory = m;
    // Missing fields are not treated alike: money keeps its last value, while armor, on the next
    // line, falls to 0.
    money = net_whole(m, "money", I64_MIN, I64_MAX).value_or(money);
    armor = std::max(0, whole_int(m, "armor").value_or(0));

    // The primaries come as a list or as a single "primary"; the list wins if both are there. With
    // neither, the player carries no primary.
    std::vector<std::string> primaries;
    if (const auto it = m.find("primaries"); it != m.end() && it->is_array())
        primaries = ids_of(*it);
    else if (const std::optional<std::string> one = net_text(m, "primary"))
        primaries.push_back(*one);
    const std::string secondary = net_text(m, "secondary").value_or("");
    const int grenades = std::max(0, whole_int(m, "grenades").value_or(0));

    if (Player* p = _player(); p && p->weapon) {
        Weapon& wp = *p->weapon;
        // If the same weapons and grenade count are already carried, just the rounds are updated.
        // A full setup here would disturb the weapon in hand each time an inventory arrives.
        if (primaries == wp.primaries && secondary == wp.sidearm && grenades == wp.grenades) {
            wp.sync_ammo(rounds_of(m, "mags"), rounds_of(m, "reserve"));
        } else {
            const std::string melee = net_text(m, "melee").value_or("knife_combat");
            const std::string held = wp.kind;
            // The weapon in hand stays there if the new set still has it, so buying something does
            // not switch weapons. A held grenade counts only while some are left: with "grenade"
            // in hand and a new count of 0, the message's "weapon" is taken instead.
            const bool carried = std::find(primaries.begin(), primaries.end(), held) != primaries.end() ||
                                 held == secondary || held == melee || (held == "grenade" && grenades > 0);
            const std::string hold = carried ? held : net_text(m, "weapon").value_or("");
            // The last argument tells setup_online whether the weapon in hand stays the same. The
            // false before it is the lock, which a spawn or a gun-game level can set but an
            // inventory does not.
            wp.setup_online(primaries, secondary, melee, grenades, rounds_of(m, "mags"),
                            rounds_of(m, "reserve"), hold, false, hold == held);
        }
    }
    // Sent even when there is no player or weapon to equip, since the money and inventory kept
    // here have changed anyway.
    inventory_changed.emit(inventory);
    money_changed.emit(money, "");
}

// Required: "gun".
void NetMatch::_on_gun(const engine::Json& m) {
    const std::optional<std::string> gun = net_text(m, "gun");
    if (!gun) return;
    const int level = std::max(0, whole_int(m, "level").value_or(0));
    Player* p = _player();
    if (!p) return;
    if (Weapon* wp = p->weapon) {
        std::vector<std::string> primaries;
        if (WeaponCatalogue::is_primary(*gun)) primaries.push_back(*gun);
        const std::string sidearm = WeaponCatalogue::is_sidearm(*gun) ? *gun : std::string("pistol");
        wp->setup_online(primaries, sidearm, net_text(m, "melee").value_or("fists"), 0, rounds_of(m, "mags"),
                         rounds_of(m, "reserve"), *gun, true);
    }
    engine::Dictionary values;
    // Levels count from 0 in the message and from 1 on screen, so level 0 reads "Level 1". The sum
    // is done in 64 bits because a level of INT_MAX would overflow an int.
    values.set("level", int64_t(level) + 1);
    values.set("gun", gun_name(*gun));
    p->picked_up.emit(engine::tr_named("Level {level}: {gun}", values));
}

// Carries up to two separate updates: rounds in the magazine, keyed by gun id, and loose rounds,
// keyed by calibre. Each needs both its key and its number; a half-filled pair is ignored, and
// with neither complete the weapon is not touched.
void NetMatch::_on_ammo(const engine::Json& m) {
    Player* p = _player();
    if (!p || !p->weapon) return;
    std::map<std::string, int> mags, reserve;
    const std::optional<std::string> gun = net_text(m, "gun");
    const std::optional<int64_t> mag = net_whole(m, "mag", 0, INT_MAX);
    if (gun && mag) mags[*gun] = int(*mag);
    const std::optional<std::string> calibre = net_text(m, "ammo");
    const std::optional<int64_t> loose = net_whole(m, "reserve", 0, INT_MAX);
    if (calibre && loose) reserve[*calibre] = int(*loose);
    if (mags.empty() && reserve.empty()) return;
    p->weapon->sync_ammo(mags, reserve);
}

// ---- 3. Health --------------------------------------------------------------------------------

// Required: "hp"; a "max_hp" that is not above 0 keeps the old one.
void NetMatch::_on_hp(const engine::Json& m) {
    const std::optional<double> hp = net_real(m, "hp");
    Player* p = _player();
    if (!hp || !p) return;
    // The maximum is stored before the signal goes out, so listeners get the new health together
    // with the maximum that belongs to it.
    if (const std::optional<double> most = net_real(m, "max_hp"); most && *most > 0.0) p->max_health = *most;
    p->health = std::max(0.0, *hp);
    p->health_changed.emit(p->health, p->max_health);
}

// Required: "hp". Without "from" the hit comes from where the player stands.
void NetMatch::_on_hurt(const engine::Json& m) {
    const std::optional<double> hp = net_real(m, "hp");
    Player* p = _player();
    if (!hp || !p) return;
    // Armor is set before net_hurt, so whatever that call sets off already sees the value after
    // the hit. A message without armor keeps the old value, unlike an inventory.
    armor = std::max(0, whole_int(m, "armor").value_or(armor));
    p->net_hurt(std::max(0.0, *hp), net_vec3(m, "from").value_or(p->global_position()));
}

// ---- 4. The kill's bookkeeping ----------------------------------------------------------------

void NetMatch::_after_kill(const engine::Json&, int64_t victim, int64_t killer, bool head) {
    // Removes the victim at once instead of waiting for the next clock message with an "alive"
    // list, which replaces the whole list.
    std::erase(alive_ids, victim);
    Net* net = _net();
    const int64_t me = net ? net->my_id() : 0;
    World* w = _world();
    // The tally counts bots killed by the local player in survival. A killer of 0 means nobody,
    // and the local id is also 0 without a Net, so the test for 0 keeps a death without a killer
    // from being credited to the player.
    if (survival && killer == me && me != 0 && victim >= BOT_BASE && w) {
        ++w->kills;
        if (head) ++w->headshots;
        w->stats_changed.emit(w->kills, w->headshots);
    }
    if (victim == me) {
        spectating = round_mode();
        if (w) {
            const Game* g = Game::current();
            const double later = g ? rule_real(g->net_rules, "respawn_time", RESPAWN_TIME) : RESPAWN_TIME;
            // In round modes there is no countdown. Elsewhere it starts from the "respawn_time"
            // rule, or from RESPAWN_TIME if the rule is missing, and a negative rule gives 0.
            w->respawn_left = spectating ? 0.0 : std::max(0.0, later);
        }
    }
    if (!w) return;
    // A death without a killer and a death by one's own hand both go to the feed with an empty
    // killer name and team -1.
    const std::string killer_name = killer == 0 || killer == victim ? std::string() : display_name(killer);
    const int killer_team = killer_name.empty() ? -1 : local_team(team_of(killer), killer);
    w->kill_feed.emit(killer_name, display_name(victim), killer_team, local_team(team_of(victim), victim),
                      head);
}

// ---- 5. Clock, rounds, money, waves -----------------------------------------------------------

void NetMatch::_on_clock(const engine::Json& m) {
    // A message without the list keeps the ids known so far, whereas an empty list clears them.
    if (const auto it = m.find("alive"); it != m.end() && it->is_array()) {
        alive_ids.clear();
        for (const engine::Json& v : *it) {
            const engine::Json one = {{"id", v}};
            if (const std::optional<int64_t> id = net_whole(one, "id", I64_MIN, I64_MAX))
                alive_ids.push_back(*id);
        }
    }
    // Here -1 means that no round clock is running. The world's copy below is floored at 0, so
    // code that must tell "no clock" from "time is up" has to read this one.
    round_left = std::max(-1, whole_int(m, "round_left").value_or(-1));
    if (World* w = _world()) {
        w->match_left = std::max(0.0, net_real(m, "left").value_or(0.0));
        w->round_left = std::max(0, round_left);
    }
    // The buy fields are read only together with a stage. A stage without them closes the buying
    // and sets its time to 0, but a clock message without a stage leaves both as they were.
    if (const std::optional<std::string> s = net_text(m, "stage")) {
        stage = *s;
        buy_open = net_flag(m, "buy").value_or(false);
        buy_left = std::max(0, whole_int(m, "buy_left").value_or(0));
        round_no = whole_int(m, "round").value_or(round_no);
    }
}

// The number is only shown: a missing "n" falls back on round_no, and a given one is not stored
// there.
void NetMatch::_on_round(const engine::Json& m) {
    _round_event(engine::tr_format("Round %d", {int64_t(whole_int(m, "n").value_or(round_no))}));
    _apply_scores(m.contains("scores") ? m["scores"] : engine::Json());
}

// Resets the state for the new round, then tells listeners. Side, money, scores and the cleared
// field are in place before round_started goes out, so a listener can read them from here.
void NetMatch::_on_round_start(const engine::Json& m) {
    if (!m.is_object()) return;
    // Any side other than 0 or 1 is ignored and the old one stays. Side 0 defends and side 1
    // plants, as the text at the end shows.
    if (const std::optional<int64_t> s = net_whole(m, "side", 0, 1)) side = int(*s);
    round_no = whole_int(m, "round").value_or(round_no);
    stage = "freeze";
    buy_open = true;
    buy_left = std::max(0, whole_int(m, "buy").value_or(buy_left));
    money = net_whole(m, "money", I64_MIN, I64_MAX).value_or(money);
    round_left = std::max(0, whole_int(m, "freeze").value_or(FREEZE_TIME));
    _apply_scores(m.contains("scores") ? m["scores"] : engine::Json());
    // Sites are read until one message has brought a usable position; later rounds keep them, so
    // their labels are built just once.
    if (sites.empty())
        if (const auto it = m.find("sites"); it != m.end() && it->is_array()) {
            for (const engine::Json& v : *it)
                if (const std::optional<glm::vec3> at = net_vec3(v)) sites.push_back(*at);
            if (!sites.empty()) _build_site_labels();
        }
    // The ids are copied out first, so _drop_remote can take entries out of _remotes without
    // breaking a loop that runs over it.
    std::vector<int64_t> ids;
    for (const auto& [id, r] : _remotes) ids.push_back(id);
    for (int64_t id : ids) _drop_remote(id);
    _clear_grenades();
    round_started.emit(m);
    money_changed.emit(money, "");
    _round_event(engine::tr_format(side == 0 ? "Round %d  \u00b7  Defend the sites"
                                             : "Round %d  \u00b7  Plant the bomb",
                                   {int64_t(round_no)}));
}

// Ends the freeze that _on_round_start began. If the message has no "left", the clock keeps what
// remained of the freeze until the next clock message.
void NetMatch::_on_round_live(const engine::Json& m) {
    stage = "live";
    if (Player* p = _player()) p->frozen = false;
    round_left = std::max(-1, whole_int(m, "left").value_or(round_left));
    _announce(engine::tr("GO"));
}

void NetMatch::_on_round_end(const engine::Json& m) {
    if (!m.is_object()) return;
    _apply_scores(m.contains("scores") ? m["scores"] : engine::Json());
    // The test matters because _apply_board clears the board for a value it cannot read; a message
    // without one must leave the last board standing.
    if (m.contains("board")) _apply_board(m["board"]);
    stage = "ended";
    // An action still in progress ends with the round, and the signal lets whatever shows its
    // progress drop it.
    use_kind.clear();
    use_progress = 0.0;
    use_changed.emit(use_kind, use_progress);
    round_ended.emit(m);
    const Net* net = _net();
    const int mine = net ? net->my_team() : -1;
    const int64_t winner = net_whole(m, "winner_team", I64_MIN, I64_MAX).value_or(-1);
    // Both sides of the comparison are -1 when there is neither a Net nor a winner, so the test
    // for 0 or more keeps that from counting as a win.
    const bool won = winner >= 0 && winner == mine;
    std::string text;
    if (const std::optional<std::string> reason = net_text(m, "reason"))
        text = engine::tr_format(won ? "Round won  \u00b7  %s" : "Round lost  \u00b7  %s",
                                 {Game::server_text(*reason)});
    else
        text = engine::tr(winner < 0 ? "Round drawn" : won ? "Round won" : "Round lost");
    _round_event(text);
}

void NetMatch::_on_halftime(const engine::Json&) {
    _announce(engine::tr("Halftime: switching sides"));
}

void NetMatch::_on_overtime(const engine::Json& m) {
    _announce(engine::tr_format("Overtime %d", {int64_t(whole_int(m, "n").value_or(1))}));
}

// Required: "money".
void NetMatch::_on_money(const engine::Json& m) {
    // A message without a readable amount changes nothing and sends no signal, so the display
    // never jumps to 0 because of it.
    const std::optional<int64_t> value = net_whole(m, "money", I64_MIN, I64_MAX);
    if (!value) return;
    money = *value;
    money_changed.emit(money, net_text(m, "why").value_or(""));
}

// Required: "n".
void NetMatch::_on_wave(const engine::Json& m) {
    const std::optional<int> n = whole_int(m, "n");
    World* w = _world();
    if (!n || !w) return;
    w->wave = *n;
    w->_in_wave = net_flag(m, "fighting").value_or(false);
    w->_intermission = std::max(0.0, net_real(m, "break_left").value_or(0.0));
    w->enemies_changed.emit(std::max(0, whole_int(m, "left").value_or(0)), 0);
}

// Marks the moment a wave begins; the world's wave number itself is written by _on_wave. The sound
// does not depend on there being a world.
void NetMatch::_on_wave_start(const engine::Json& m) {
    const std::optional<int> n = whole_int(m, "n");
    if (!n) return;
    if (Sfx* sfx = Sfx::current()) sfx->play("wave", -4.0f, 0.0f);
    if (World* w = _world()) w->wave_started.emit(*n);
}

void NetMatch::_on_wave_clear(const engine::Json& m) {
    const std::optional<int> n = whole_int(m, "n");
    if (!n) return;
    if (World* w = _world()) w->wave_cleared.emit(*n);
}

// ---- 6. The match end -------------------------------------------------------------------------

void NetMatch::_on_match_end(const engine::Json& m) {
    if (!m.is_object()) return;
    _apply_scores(m.contains("scores") ? m["scores"] : engine::Json());
    if (m.contains("board")) _apply_board(m["board"]);
    World* w = _world();
    if (w) w->match_over = true;
    if (const auto it = m.find("survival"); it != m.end() && it->is_object()) {
        SurvivalResult r;
        // Without a wave in the message the world's last known one stands, and the agreed number
        // is written back so both show the same.
        r.wave = std::max(0, whole_int(*it, "wave").value_or(w ? w->wave : 0));
        r.credits = net_whole(*it, "credits", 0, I64_MAX).value_or(0);
        survival_result = r;
        if (w) w->wave = r.wave;
    }
    const Net* net = _net();
    int result = 0;
    if (solo) {
        // Decided by id, never by name: a player named "YOU" does not win for the local player.
        const int64_t winner = net_whole(m, "winner", I64_MIN, I64_MAX).value_or(0);
        if (w) w->winner = winner == 0 ? std::string() : display_name(winner);
        result = winner == 0 ? 0 : net && winner == net->my_id() ? 1 : -1;
    } else {
        const int64_t team = net_whole(m, "winner_team", I64_MIN, I64_MAX).value_or(-1);
        // Without a Net the local team is unknown, so a match that has a winner then counts as
        // lost.
        result = team < 0 ? 0 : net && team == net->my_team() ? 1 : -1;
    }
    alive = false;
    if (Player* p = _player()) p->frozen = true;
    if (w) w->match_ended.emit(result);
}

// ---- 7. Scores, the board and the score table -------------------------------------------------

void NetMatch::_apply_scores(const engine::Json& value) {
    if (!value.is_array() || value.size() < 2) return;
    const engine::Json pair = {{"a", value[0]}, {"b", value[1]}};
    const std::optional<int> a = whole_int(pair, "a"), b = whole_int(pair, "b");
    const Net* net = _net();
    World* w = _world();
    if (!a || !b || !net || !w) return;
    const int mine = net->my_team();
    if (mine == 0) w->scores = {*a, *b};
    if (mine == 1) w->scores = {*b, *a};
}

// Replaces the whole board; a value that is not a list leaves it empty. The score table is rebuilt
// before board_changed, so listeners find both in step.
void NetMatch::_apply_board(const engine::Json& value) {
    board.clear();
    if (value.is_array())
        for (const engine::Json& row : value) {
            if (!row.is_array() || row.size() < 4) continue;
            engine::Json named = engine::Json::object();
            static constexpr const char* KEYS[] = {"id", "kills", "deaths", "level", "assists", "mvps"};
            // A row is a bare list whose meaning lies in the order, so it gets keys here for the
            // checked readers. The first four are required, the last two default to 0 and anything
            // after them is ignored: [7, 12, 3, 0] is player 7 with 12 kills, 3 deaths, level 0
            // and no assists or mvps.
            for (size_t i = 0; i < row.size() && i < 6; ++i) named[KEYS[i]] = row[i];
            const std::optional<int64_t> id = net_whole(named, "id", I64_MIN, I64_MAX);
            const std::optional<int> kills = whole_int(named, "kills"), deaths = whole_int(named, "deaths"),
                                     level = whole_int(named, "level");
            if (!id || !kills || !deaths || !level) continue;
            board.push_back({.id = *id,
                             .kills = *kills,
                             .deaths = *deaths,
                             .level = std::max(0, *level),
                             .assists = whole_int(named, "assists").value_or(0),
                             .mvps = whole_int(named, "mvps").value_or(0)});
        }
    _rebuild_score_table();
    board_changed.emit();
}

// Prefers the unique name from the score table, so the kill feed and the winner match the world's
// entries. Ids outside the roster, such as bots, fall back on name_of.
std::string NetMatch::display_name(int64_t id) const {
    if (const auto it = _names.find(id); it != _names.end()) return it->second;
    return name_of(id);
}

// Builds names, stats and levels from the roster, then fills in the numbers from the board.
// Without a Net the names stay empty and the world keeps its old table.
void NetMatch::_rebuild_score_table() {
    _names.clear();
    const Net* net = _net();
    World* w = _world();
    if (!net) return;
    MatchStats stats;
    std::map<std::string, int, std::less<>> levels;
    // Holds positions, not pointers, because stats may move its entries as it grows.
    std::map<int64_t, size_t> at; // id to its entry
    // Reserved before the loop, so a remote player of that name is renamed even when it comes
    // before the local player in the roster.
    std::set<std::string, std::less<>> taken{"YOU"};
    for (const RosterEntry& e : net->players()) {
        if (at.count(e.id)) continue;
        std::string name = name_of(e.id);
        if (e.id != net->my_id()) {
            // Another player of the same name, or one named like the local player, gets its id.
            const std::string base = name;
            // The first try adds the id, later ones a counter: a second "Ann" with id 7 becomes
            // "Ann (7)", and if another player already bears exactly that name, "Ann (7-1)".
            for (int n = 0; taken.count(name); ++n)
                name = base + " (" + std::to_string(e.id) + (n ? "-" + std::to_string(n) : "") + ")";
            taken.insert(name);
        }
        _names[e.id] = name;
        at[e.id] = stats.size();
        stats.push_back({name, MatchStatsEntry{.team = local_team(e.team, e.id)}});
        // A player without a board row still gets an entry, with level 0, so both containers cover
        // the same names.
        levels[name] = 0;
    }
    for (const BoardRow& row : board) {
        const auto it = at.find(row.id);
        if (it == at.end()) continue; // bots, and players who left
        auto& [name, entry] = stats[it->second];
        entry.kills = row.kills;
        entry.deaths = row.deaths;
        levels[name] = row.level;
    }
    if (w) {
        w->stats = std::move(stats);
        w->levels = std::move(levels);
    }
}

// Works from the roster and the board directly, not from the world's table, so it needs no world
// and shows plain roster names; rows are told apart by id. Players without a board row keep the
// default figures.
std::vector<OnlineScoreRow> NetMatch::scoreboard_rows() const {
    std::vector<OnlineScoreRow> rows;
    const Net* net = _net();
    if (!net) return rows;
    for (const RosterEntry& e : net->players()) {
        OnlineScoreRow r;
        r.id = e.id;
        r.name = e.name;
        r.me = e.id == net->my_id();
        r.server_team = e.team;
        r.team = local_team(e.team, e.id);
        r.ping = e.ping;
        for (const BoardRow& b : board)
            if (b.id == e.id) {
                r.kills = b.kills;
                r.deaths = b.deaths;
                r.level = b.level;
                r.assists = b.assists;
                r.mvps = b.mvps;
                break;
            }
        // The list of living ids decides when there is one. Otherwise the local player goes by its
        // own flag, and others count as alive while they have a remote.
        r.alive = !alive_ids.empty() ? std::find(alive_ids.begin(), alive_ids.end(), e.id) != alive_ids.end()
                                     : (r.me && alive) || remote(e.id) != nullptr;
        rows.push_back(std::move(r));
    }
    // Higher level first, then more kills, then fewer deaths: level 2 with 1 kill stands above
    // level 1 with 9. The stable sort keeps full ties in roster order, so equal rows do not swap
    // places between calls.
    std::stable_sort(rows.begin(), rows.end(), [](const OnlineScoreRow& a, const OnlineScoreRow& b) {
        if (a.level != b.level) return a.level > b.level;
        if (a.kills != b.kills) return a.kills > b.kills;
        return a.deaths < b.deaths;
    });
    return rows;
}

} // namespace orvel
