// What the test server remembers between messages for its built-in reactions: the catalogue it
// hands out in every welcome, the lobbies, the accounts (by token) and the credit prices of the
// shop. It decides nothing about a match: positions, hits and verdicts come from scripts.
//
// Everything is public on purpose: a test changes the catalogue, adds a lobby or a player, sets
// an account's credits, before or while the client talks to the server.
#pragma once

#include "engine/core/variant_json.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace test_server {

using engine::Json;

struct LobbyMember {
    int64_t id = 0;
    std::string name = {};
    int team = 0;               // server team, 0 or 1
    int ping = 5;               // milliseconds
    Json look = Json::object(); // PlayerLook
};

struct Lobby {
    int64_t id = 0;
    std::string name = {};
    std::string code = {};     // six letters and digits; join_code must send it exactly
    std::string password = {}; // empty: not locked
    int64_t host = 0;          // a player id; 0 for none
    bool official = false;
    bool is_public = true;
    bool joinable = true;
    std::string phase = "waiting"; // waiting, loading, playing, over
    Json rules = Json::object();
    std::vector<LobbyMember> players = {};
    std::vector<std::string> mods = {}; // server texts naming changed rules, shown in the browser
    int max = 10;
};

// One thing the account shop sells for credits.
struct ShopItem {
    std::string id = {};
    int price = 0;
    bool skin = false; // a gun skin (bought once, serves every gun); otherwise a gun
};

class ServerState {
public:
    // The default catalogue, shop and three listed lobbies (1 open, 2 locked, 3 official).
    ServerState();

    // The fixed part of every welcome: weapons, presets, modes, maps, primaries, choice_guns,
    // prices, shop, motd and tick_rate. The server adds id, name, udp and account.
    Json catalogue = {};
    std::vector<Lobby> lobbies = {};
    std::map<std::string, Json> accounts; // token -> AccountRecord
    std::vector<ShopItem> shop = {};
    int online = 3;             // the player count of the lobby list
    int64_t next_player_id = 7; // the first welcome gives 7, the next 8, ...
    int64_t next_lobby_id = 10; // created lobbies are numbered from here
    int next_code = 1;          // created lobbies get the codes "NEW001", "NEW002", ...

    // The full rules of a preset-like lobby: all 34 keys, for mode and map.
    static Json full_rules(std::string_view mode, std::string_view map);
    // A new account: 500 credits, the rifle, the combat knife.
    static Json new_account();

    Lobby* lobby(int64_t id);
    Lobby* lobby_with_code(std::string_view code);
    // The lobby a player is in, or null.
    Lobby* lobby_of(int64_t player);
    // The "lobby" message (LobbyInfo) and the "lobbies" entry (LobbySummary) of a lobby.
    static Json info(const Lobby& l);
    static Json summary(const Lobby& l);
    // The account of a token, made on first use.
    Json& account(const std::string& token);
    const ShopItem* shop_item(std::string_view id) const;
    // The wire number of a weapon: its place in the catalogue's "weapons"; -1 when absent.
    int weapon_index(std::string_view id) const;
};

} // namespace test_server
