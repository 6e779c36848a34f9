/*
 * Holds the data the test server answers from: a weapon and rules catalogue, a credit shop,
 * accounts keyed by token, and three lobbies that the constructor seeds. The lookups scan these
 * collections and hand back pointers or references to the stored entries, so a caller's edits
 * change the state itself. info() and summary() turn a lobby into JSON, the first in full for one
 * lobby, the second as a short entry. The rules in presets and seeded lobbies come from
 * full_rules(), which keeps their fields the same.
 */
#include "tests/server/server_state.h"

#include <algorithm>

namespace test_server {

namespace {

// Every weapon id in the game's catalogue order: a weapon's wire number is its place here.
const char* const WEAPONS[] = {
    "pistol",  "mk45",  "hornet",       "marshal",        "titan",         "smg",     "thumper", "wasp",
    "carbine", "rifle", "br9",          "falcon",         "hammer",        "shotgun", "riot",    "sawn",
    "sniper",  "anvil", "knife_combat", "knife_karambit", "knife_machete", "fists",   "grenade"};

// The account shop: guns and gun skins for credits.
const ShopItem SHOP[] = {
    {"mk45", 350},          {"hornet", 900},         {"marshal", 1100},       {"titan", 2600},
    {"smg", 400},           {"thumper", 500},        {"wasp", 1000},          {"carbine", 600},
    {"rifle", 1200},        {"br9", 1600},           {"falcon", 2200},        {"hammer", 3200},
    {"shotgun", 450},       {"riot", 1400},          {"sawn", 450},           {"sniper", 3000},
    {"anvil", 3800},        {"carbon", 300, true},   {"woodland", 300, true}, {"oxide", 450, true},
    {"arctic", 900, true},  {"crimson", 1200, true}, {"bone", 2000, true},    {"void", 2500, true},
    {"chrome", 3000, true}, {"ember", 5000, true},   {"gilded", 6000, true},
};

Json preset(const char* id, const char* name, const char* mode) {
    return {{"id", id}, {"name", name}, {"rules", ServerState::full_rules(mode, "yard")}};
}

LobbyMember member(int64_t id, const char* name, int team) {
    return {.id = id, .name = name, .team = team, .ping = 20, .look = Json::object()};
}

} // namespace

// Builds a complete rule set in which only max_players, score_limit and freeze_time depend on the
// mode. "wingman" gives 4 players, score limit 50 and a 15 second freeze; "ffa" gives 10, 30 and
// none. Neither argument is checked: an unknown mode gets 10, 50 and no freeze.
Json ServerState::full_rules(std::string_view mode, std::string_view map) {
    const bool rounds = mode == "comp" || mode == "wingman" || mode == "elim";
    return {
        {"mode", mode},
        {"map", map},
        {"loadout", "choice"},
        {"max_players", mode == "survival"  ? 1
                        : mode == "wingman" ? 4
                                            : 10},
        {"score_limit", mode == "ffa" ? 30 : 50},
        {"time_limit", 600},
        {"rounds", 8},
        {"round_time", 115},
        {"halftime", 12},
        {"start_money", 800},
        {"freeze_time", rounds ? 15.0 : 0.0},
        {"bomb_time", 40.0},
        {"invincible", false},
        {"one_shot", false},
        {"headshots_only", false},
        {"no_spread", false},
        {"infinite_ammo", false},
        {"fast_reload", false},
        {"infinite_grenades", false},
        {"friendly_fire", false},
        {"nametags", true},
        {"join_in_progress", true},
        {"overtime", true},
        {"health_mult", 1.0},
        {"damage_mult", 1.0},
        {"headshot_mult", 2.0},
        {"fire_rate_mult", 1.0},
        {"speed_mult", 1.0},
        {"jump_mult", 1.0},
        {"gravity_mult", 1.0},
        {"regen", 0.0},
        {"respawn_time", 4.0},
        {"spawn_shield", 2.0},
        {"grenades", 1},
    };
}

// The empty collections are spelled out as arrays and objects so that they are sent as [] and {}
// and not as null. The 500 starting credits cover an mk45 at 350 but not a hornet at 900.
Json ServerState::new_account() {
    return {
        {"credits", 500},
        {"guns", Json::array({"rifle"})},
        {"gun_skins", Json::array()},
        {"skin", Json::object()},
        {"knife_skin", Json::object()},
        {"knife", "knife_combat"},
        {"sidearm", "pistol"},
        {"primary", ""},
        {"stats",
         {{"kills", 0}, {"headshots", 0}, {"wins", 0}, {"best_wave", 0}, {"best_waves", Json::object()}}},
        {"knives", Json::array({"knife_combat"})},
        {"knife_skins", Json::array()},
    };
}

ServerState::ServerState() {
    Json weapons = Json::array();
    // Copies the ids in table order, which weapon_index() later reads back as numbers: "pistol" is
    // 0, "rifle" 9, "grenade" 22. Inserting an id in the middle shifts the number of every weapon
    // after it.
    for (const char* w : WEAPONS) weapons.push_back(w);
    // The catalogue's "shop" and "prices" are separate from the credit shop filled below: a rifle
    // is 2700 here and 1200 there. The explicit Json::array calls matter in "shop", since a plain
    // braced list made up of pairs that start with a string would turn into an object and lose its
    // form as a list of [title, ids].
    catalogue = {
        {"weapons", weapons},
        {"presets",
         Json::array({preset("tdm", "Team Deathmatch", "tdm"), preset("ffa", "Free For All", "ffa"),
                      preset("comp", "Competitive", "comp")})},
        {"modes", Json::array({"tdm", "ffa", "gungame", "elim", "sandbox", "comp", "wingman", "survival"})},
        {"maps", Json::array({"yard"})},
        {"primaries", Json::array({"rifle", "smg", "shotgun"})},
        {"choice_guns", Json::array({"rifle", "smg", "shotgun"})},
        {"prices",
         {{"rifle", 2700},
          {"smg", 1200},
          {"shotgun", 1050},
          {"kevlar", 650},
          {"helmet", 1000},
          {"kit", 400},
          {"grenade", 300}}},
        {"shop", Json::array({Json::array({"Rifles", Json::array({"rifle"})}),
                              Json::array({"SMGs", Json::array({"smg"})}),
                              Json::array({"Heavy", Json::array({"shotgun"})}),
                              Json::array({"Gear", Json::array({"kevlar", "helmet", "kit", "grenade"})})})},
        {"motd", "Test server"},
        {"tick_rate", 64},
    };
    // Each ServerState gets its own copy, so a change to its shop leaves the table and other
    // instances alone.
    shop.assign(std::begin(SHOP), std::end(SHOP));

    Lobby open{.id = 1, .name = "Open one", .code = "AB12CD", .host = 101};
    open.rules = full_rules("tdm", "yard");
    open.players = {member(101, "Open host", 0)};
    // A non-empty password is all that makes a lobby "locked" in info() and summary().
    Lobby locked{.id = 2, .name = "Locked one", .code = "LOCK22", .password = "letmein", .host = 102};
    locked.rules = full_rules("ffa", "yard");
    locked.players = {member(102, "Locked host", 0)};
    Lobby official{.id = 3,
                   .name = "Official",
                   .code = "OFF333",
                   .official = true,
                   .joinable = false,
                   .phase = "playing"};
    official.rules = full_rules("tdm", "random");
    // The rule and the text in mods are set separately; nothing derives one from the other, so a
    // change to the multiplier needs the same change in the label below.
    official.rules["gravity_mult"] = 0.5;
    official.players = {member(103, "Alpha", 0), member(104, "Bravo", 1), member(105, "Charlie", 0)};
    official.mods = {"Gravity x0.5"};
    // The list takes copies, so the three lobbies must be complete by this point.
    lobbies = {open, locked, official};
}

// Returns null when no lobby has this id. The pointer leads into lobbies, so look it up again
// after adding or removing entries.
Lobby* ServerState::lobby(int64_t id) {
    for (Lobby& l : lobbies)
        if (l.id == id) return &l;
    return nullptr;
}

// The match is exact and case-sensitive: "ab12cd" does not find "AB12CD".
Lobby* ServerState::lobby_with_code(std::string_view code) {
    for (Lobby& l : lobbies)
        if (l.code == code) return &l;
    return nullptr;
}

// Walks every member of every lobby and returns the first hit, so a player listed in two lobbies
// is found only in the earlier one. Null means the player is in none.
Lobby* ServerState::lobby_of(int64_t player) {
    for (Lobby& l : lobbies)
        for (const LobbyMember& m : l.players)
            if (m.id == player) return &l;
    return nullptr;
}

// A message in its own right, with its type in "t". The password itself is not included, only
// whether one is set. A member counts as host when its id equals the lobby's host id.
Json ServerState::info(const Lobby& l) {
    Json players = Json::array();
    for (const LobbyMember& m : l.players) {
        players.push_back({{"id", m.id},
                           {"name", m.name},
                           {"team", m.team},
                           {"ping", m.ping},
                           {"host", m.id == l.host},
                           {"look", m.look}});
    }
    return {{"t", "lobby"},          {"id", l.id},
            {"name", l.name},        {"code", l.code},
            {"host", l.host},        {"official", l.official},
            {"public", l.is_public}, {"locked", !l.password.empty()},
            {"phase", l.phase},      {"rules", l.rules},
            {"players", players}};
}

// Unlike info(), this gives the number of players in place of the list and leaves out the join
// code.
Json ServerState::summary(const Lobby& l) {
    Json mods = Json::array();
    for (const std::string& m : l.mods) mods.push_back(m);
    // The lobby is const, and operator[] on a const Json must not be used with a missing key, so
    // contains() has to come first. Rules without these entries are reported as "tdm" on "yard".
    const Json* mode = l.rules.is_object() && l.rules.contains("mode") ? &l.rules["mode"] : nullptr;
    const Json* map = l.rules.is_object() && l.rules.contains("map") ? &l.rules["map"] : nullptr;
    return {{"id", l.id},
            {"name", l.name},
            {"mode", mode ? *mode : Json("tdm")},
            {"map", map ? *map : Json("yard")},
            {"players", l.players.size()},
            {"max", l.max},
            {"phase", l.phase},
            {"official", l.official},
            {"locked", !l.password.empty()},
            {"joinable", l.joinable},
            {"mods", mods}};
}

// An unknown token is not an error: it creates a fresh account on first use, and later calls with
// the same token return that same entry.
Json& ServerState::account(const std::string& token) {
    auto it = accounts.find(token);
    if (it == accounts.end()) it = accounts.emplace(token, new_account()).first;
    return it->second;
}

// Guns and skins share one list, so their ids must not collide; with a duplicate, the first entry
// wins.
const ShopItem* ServerState::shop_item(std::string_view id) const {
    for (const ShopItem& s : shop)
        if (s.id == id) return &s;
    return nullptr;
}

int ServerState::weapon_index(std::string_view id) const {
    // One arm is a stored value and the other a temporary, so the conditional yields a copy of the
    // list, kept alive by the const reference until the function returns.
    const Json& list = catalogue.contains("weapons") ? catalogue["weapons"] : Json();
    if (!list.is_array()) return -1;
    // The is_string() test guards get_ref(), which throws on another type. Such an entry is passed
    // over but still takes up a number, so the ones behind it keep theirs.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].is_string() && list[i].get_ref<const std::string&>() == id) return int(i);
    return -1;
}

} // namespace test_server
