// The records Net keeps of the server's messages: the welcome, the lobby with its roster, the
// entries of the lobby list, the rules presets, the matchmaking search and the match offer.
//
// Server messages are JSON objects. Reading them follows three rules:
// - a whole-number field is truncated and accepted with or without a fraction, but only when it
//   fits the field's range (checked before any conversion); otherwise it counts as absent;
// - a field of the wrong type counts as absent: the field's default, or, for a required field,
//   the whole record is refused;
// - a bad entry of a list (not an object, or without its required fields) is dropped, the rest of
//   the list is kept; the one exception is the welcome's weapon list, whose positions are the
//   weapons' wire numbers, so a bad entry there stays in place as "".
// Rules, looks and the account pass through as the JSON they came in; every record also keeps the
// message whole in `raw` for the keys it does not read.
//
// Texts in these records are the server's and the players' own: they are shown as plain text,
// never used as a format string or markup, and only the server's fixed texts (reasons, preset
// names, the motd) go through Game::server_text for display; names and chat never do.
// Threading: main thread. Nothing throws.
#pragma once

#include "engine/core/variant_json.h"
#include "game/online/net_udp.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

using engine::Json;

// Reads of server fields with the rules above. Whole numbers must lie in [lo, hi].
std::optional<int64_t> net_whole(const Json& obj, std::string_view key, int64_t lo, int64_t hi);
std::optional<std::string> net_text(const Json& obj, std::string_view key);
std::optional<bool> net_flag(const Json& obj, std::string_view key);
// A real number (a whole number counts); nothing when absent, not a number or not finite.
std::optional<double> net_real(const Json& obj, std::string_view key);
// A point or direction: a list whose first three entries are finite numbers (more are ignored).
std::optional<glm::vec3> net_vec3(const Json& obj, std::string_view key);
std::optional<glm::vec3> net_vec3(const Json& value);
// A shot seed: any whole number (signed or unsigned 64-bit, or a real within int64 that is
// truncated), of which only the low 32 bits count (-1 is 0xFFFFFFFF). Nothing for anything else.
std::optional<uint32_t> net_seed(const Json& obj, std::string_view key);

// One player of a lobby. Required: "id".
struct RosterEntry {
    int64_t id = 0;
    std::string name = {};
    int team = 0;               // server team, 0 or 1
    int64_t ping = 0;           // milliseconds
    bool host = false;          // owns the lobby
    Json look = Json::object(); // PlayerLook: "skin" (gun id -> skin id), "knife_skin"

    static std::optional<RosterEntry> from_json(const Json& j);
};

// The lobby the player is in (the server's "lobby" message, whole on every change). Required: "id".
struct LobbyInfo {
    int64_t id = 0;
    std::string name = {};
    std::string code = {};  // join code, six letters and digits
    int64_t host = 0;       // player id of the owner
    bool official = false;  // run by the server: no player owns it
    bool is_public = true;  // listed in the lobby browser
    bool locked = false;    // a password is needed
    std::string phase = {}; // "waiting", "loading", "playing" or "over"
    Json rules = Json::object();
    std::vector<RosterEntry> players = {};
    Json raw = Json::object(); // the message as it came

    static std::optional<LobbyInfo> from_json(const Json& j);
};

// One entry of the lobby list. Required: "id", "name", "mode", "map", "players", "max", "phase".
struct LobbySummary {
    int64_t id = 0;
    std::string name = {};
    std::string mode = {}; // mode id
    std::string map = {};  // map id or "random"
    int64_t players = 0;
    int64_t max = 0;
    std::string phase = {};
    bool official = false;
    bool locked = false;
    bool joinable = true;
    std::vector<std::string> mods = {}; // server texts naming the changed rules

    static std::optional<LobbySummary> from_json(const Json& j);
};

// One preset of the welcome. Required: "id".
struct RulesPreset {
    std::string id = {};
    std::string name = {}; // server text
    Json rules = Json::object();

    static std::optional<RulesPreset> from_json(const Json& j);
};

// One section of the in-match buy menu: [title, [item ids]].
struct BuySection {
    std::string title = {}; // server text
    std::vector<std::string> items = {};
};

// The server's "welcome". Required: "id" and "name".
struct WelcomeMessage {
    static constexpr int DEFAULT_TICK_RATE = 128;
    static constexpr int MAX_TICK_RATE = 1000;

    int64_t id = 0;
    std::string name = {};
    UdpSessionInfo udp = {};   // the key is wiped once the channel has been started with it
    bool has_udp_port = false; // "udp" named a port (the warning text shows DEFAULT_PORT otherwise)
    Json account = nullptr;    // the AccountRecord when it is an object, else null
    std::vector<std::string> weapons = {}; // a weapon's wire number is its position here
    std::vector<RulesPreset> presets = {};
    std::vector<std::string> modes = {};
    std::vector<std::string> maps = {};
    std::vector<std::string> primaries = {};
    std::vector<std::string> choice_guns = {};
    std::map<std::string, int64_t, std::less<>> prices = {};
    std::vector<BuySection> shop = {};
    std::string motd = {};
    int tick_rate = DEFAULT_TICK_RATE; // physics steps a second in a match; 1..MAX_TICK_RATE
    Json raw = Json::object();         // the message as it came, without the datagram key

    // default_port stands in for a missing "udp" port.
    static std::optional<WelcomeMessage> from_json(const Json& j, int64_t default_port);
    // Forgets the datagram key here and in raw.
    void wipe_udp_key();
};

// The running matchmaking search (built by Net).
struct SearchState {
    std::string queue = {}; // queue id
    std::string name = {};  // the queue's display name, a server text
    int64_t waiting = 1;    // players in the queue
    double since = 0.0;     // monotonic ms at which this queue's search began
};

// A match found and waiting for acceptance (built by Net).
struct MatchOffer {
    std::string queue = {};
    std::string name = {}; // server text
    int64_t total = 0;     // players who must accept
    int64_t accepted = 0;  // how many have
    bool accepted_me = false;
    double until = 0.0; // monotonic ms at which the offer runs out
};

} // namespace orvel
