// Sections: helpers - sign-in - lobbies - matchmaking - account - the table.
#include "tests/server/reactions.h"

#include "engine/io/json_util.h"

#include <algorithm>

namespace test_server {

namespace {

using engine::json_get_bool;
using engine::json_get_int64;
using engine::json_get_string;

// A "hello" is welcomed only when its "version" is the integer 5; on_hello compares against this
// value alone.
constexpr int PROTOCOL_VERSION = 5;

// ---------------------------------------------------------------------------------------------
// Helpers

Json error(std::string_view code, std::string_view msg) {
    return {{"t", "error"}, {"code", code}, {"msg", msg}};
}

// Requests other than "hello" are refused until the connection has signed in.
Reaction signed_in(Reaction r) {
    // The wrapper reads c.peer.welcomed at each message, not when the table is built, so one table
    // entry serves peers before and after their sign-in. The wrapped reaction is moved into the
    // closure and lives as long as the table entry.
    return [r = std::move(r)](const Context& c) {
        if (!c.peer.welcomed) {
            c.send(error("no_hello", "Send hello first"));
            return;
        }
        r(c);
    };
}

Lobby* my_lobby(const Context& c) {
    return c.server.state().lobby_of(c.peer.player_id);
}

// An official lobby has no host for this check, even though enter_lobby and remove_member may
// still put a player's id in its host field.
bool is_host(const Context& c, const Lobby& l) {
    return !l.official && l.host == c.peer.player_id;
}

// Takes the player out of its lobby and tells the members who stay. A created lobby that empties
// goes away; the listed ones stay.
void remove_member(TestServer& server, Lobby& l, int64_t player) {
    std::erase_if(l.players, [&](const LobbyMember& m) { return m.id == player; });
    // The host role passes to the longest-standing remaining member, since players are appended on
    // entry. With members 7, 8, 9 and host 7 leaving, 8 becomes host. 0 stands for no host, and
    // enter_lobby fills it again.
    if (l.host == player) l.host = l.players.empty() ? 0 : l.players.front().id;
    // The id is copied because l refers into the list being erased from: once erase_if shifts
    // elements, l may be another lobby or none.
    const int64_t id = l.id;
    auto& all = server.state().lobbies;
    // Ids from 10 up count as created lobbies; lower ids are the listed ones, which stay when
    // empty. After this erase every Lobby pointer or reference into the list must be looked up
    // again.
    if (l.players.empty() && id >= 10) {
        std::erase_if(all, [&](const Lobby& x) { return x.id == id; });
        return;
    }
    server.broadcast_lobby(l);
}

// Moves the player into a lobby, leaving the old one first. Entering the lobby one is already in
// adds no second member entry, but "joined" and the lobby state are sent again. Takes an id, not a
// pointer, because leaving can erase from the list.
void enter_lobby(const Context& c, int64_t lobby_id) {
    ServerState& st = c.server.state();
    if (Lobby* old = my_lobby(c); old && old->id != lobby_id) remove_member(c.server, *old, c.peer.player_id);
    Lobby* l = st.lobby(lobby_id); // looked up again: removing may have moved the list
    if (!l) return;
    if (std::none_of(l->players.begin(), l->players.end(),
                     [&](const LobbyMember& m) { return m.id == c.peer.player_id; })) {
        const auto on_0 = std::count_if(l->players.begin(), l->players.end(),
                                        [](const LobbyMember& m) { return m.team == 0; });
        // New members go to team 0 unless it already holds more than half. With 3 members and 2 on
        // team 0, 4 <= 3 fails and the player gets team 1; with 1 of 2 there, 2 <= 2 holds and it
        // gets team 0. An empty lobby gives team 0.
        const int team = on_0 * 2 <= ptrdiff_t(l->players.size()) ? 0 : 1;
        l->players.push_back({.id = c.peer.player_id,
                              .name = c.peer.name,
                              .team = team,
                              .ping = 5,
                              .look = {{"skin", Json::object()}, {"knife_skin", "standard"}}});
    }
    if (l->host == 0) l->host = c.peer.player_id;
    // The newcomer hears "joined" first, then gets the lobby state together with the other
    // members.
    c.send({{"t", "joined"}, {"lobby", l->id}});
    c.server.broadcast_lobby(*l);
}

// Shared by joining by id and by code; l is null when the lookup found nothing. The player's
// present lobby is left only after every check has passed, so a refused join changes nothing. The
// password is checked before joinable, so a wrong password on a closed lobby answers
// "bad_password". The (void) casts drop send's result so the return fits a void function.
void join_checked(const Context& c, Lobby* l, const std::string& password) {
    if (!l) return (void)c.send(error("not_found", "No such lobby"));
    if (!l->password.empty() && password != l->password)
        return (void)c.send(error("bad_password", "Wrong password"));
    if (!l->joinable) return (void)c.send(error("closed", "This lobby cannot be joined now"));
    enter_lobby(c, l->id);
}

// ---------------------------------------------------------------------------------------------
// Sign-in

void on_hello(const Context& c) {
    const Json* version = engine::json_find(c.msg, "version");
    // is_number_integer also refuses 5.0 and "5". The version is checked before the token, so a
    // message wrong in both is answered with "version".
    if (!version || !version->is_number_integer() || version->get<int64_t>() != PROTOCOL_VERSION) {
        c.send(error("version", "Please update the game to play online."));
        c.close(1000, "");
        return;
    }
    const Json* token = engine::json_find(c.msg, "token");
    if (!token || !token->is_string() || token->get_ref<const std::string&>().empty()) {
        c.send(error("account", "Cannot sign in with this account."));
        c.close(1000, "");
        return;
    }
    c.send(c.server.welcome_for(c.peer, c.msg));
}

// ---------------------------------------------------------------------------------------------
// Lobbies

void on_list(const Context& c) {
    ServerState& st = c.server.state();
    Json list = Json::array();
    for (const Lobby& l : st.lobbies)
        if (l.is_public) list.push_back(ServerState::summary(l));
    c.send({{"t", "lobbies"}, {"online", st.online}, {"lobbies", list}});
}

// The new lobby is filled in as a local and gets its host before anyone enters. The creator's old
// lobby is left before push_back, since adding to the list may move its elements and leave the old
// pointer dangling. enter_lobby then adds the creator as first member, on team 0.
void on_create(const Context& c) {
    ServerState& st = c.server.state();
    const Json* rules = engine::json_get_object(c.msg, "rules");
    if (!rules || !rules->is_object()) return (void)c.send(error("bad_message", "A lobby needs rules"));
    Lobby l;
    l.id = st.next_lobby_id++;
    l.name = json_get_string(c.msg, "name", "Lobby");
    char code[8];
    // Codes have three digits and wrap after 999: counter 7 gives NEW007, 1007 gives NEW007 again.
    // Six characters and the terminator fit the 8 bytes.
    std::snprintf(code, sizeof code, "NEW%03d", st.next_code++ % 1000);
    l.code = code;
    l.password = json_get_string(c.msg, "password");
    l.is_public = json_get_bool(c.msg, "public", true);
    l.rules = *rules;
    l.host = c.peer.player_id;
    // Clamped as int64_t before narrowing, so a huge number cannot wrap in the int: 0 becomes 1,
    // 500 becomes 64, and a missing value 10.
    l.max = int(std::clamp<int64_t>(json_get_int64(*rules, "max_players", 10), 1, 64));
    if (Lobby* old = my_lobby(c)) remove_member(c.server, *old, c.peer.player_id);
    st.lobbies.push_back(std::move(l));
    enter_lobby(c, st.lobbies.back().id);
}

void on_join(const Context& c) {
    join_checked(c, c.server.state().lobby(json_get_int64(c.msg, "lobby", -1)),
                 json_get_string(c.msg, "password"));
}

void on_join_code(const Context& c) {
    join_checked(c, c.server.state().lobby_with_code(json_get_string(c.msg, "code")),
                 json_get_string(c.msg, "password"));
}

// "left" is sent even when the player was in no lobby, so leaving is never answered with an error.
void on_leave(const Context& c) {
    if (Lobby* l = my_lobby(c)) remove_member(c.server, *l, c.peer.player_id);
    c.send({{"t", "left"}, {"reason", ""}});
}

// Runs a host's change of the lobby and tells every member.
void host_change(const Context& c, void (*change)(const Context&, Lobby&)) {
    // change is a plain function pointer, so the lambdas passed in cannot capture and receive the
    // context as a parameter. Refusals return before change runs.
    Lobby* l = my_lobby(c);
    if (!l) return (void)c.send(error("not_in_lobby", "You are not in a lobby"));
    if (!is_host(c, *l)) return (void)c.send(error("not_host", "Only the host can do that"));
    change(c, *l);
    // l->id is read after the change, so a change may edit the lobby but must not erase it or
    // otherwise alter the lobby list.
    if (Lobby* still = c.server.state().lobby(l->id)) c.server.broadcast_lobby(*still);
}

void on_settings(const Context& c) {
    host_change(c, [](const Context& c, Lobby& l) {
        // Rules that are missing or no object leave the old ones in place, and the members are
        // still sent the lobby. Valid rules replace the whole object; they are not merged.
        if (const Json* rules = engine::json_get_object(c.msg, "rules"); rules && rules->is_object())
            l.rules = *rules;
    });
}

void on_team(const Context& c) {
    Lobby* l = my_lobby(c);
    if (!l) return (void)c.send(error("not_in_lobby", "You are not in a lobby"));
    // The default of -1 makes a missing team fail the check below, like any value other than 0 and
    // 1.
    const int64_t team = json_get_int64(c.msg, "team", -1);
    if (team != 0 && team != 1) return (void)c.send(error("bad_message", "Team must be 0 or 1"));
    for (LobbyMember& m : l->players)
        if (m.id == c.peer.player_id) m.team = int(team);
    c.server.broadcast_lobby(*l);
}

void on_transfer(const Context& c) {
    host_change(c, [](const Context& c, Lobby& l) {
        const int64_t to = json_get_int64(c.msg, "player", -1);
        // Only a present member can become host; for any other id the host stays, and the lobby is
        // still broadcast.
        if (std::any_of(l.players.begin(), l.players.end(), [&](const LobbyMember& m) { return m.id == to; }))
            l.host = to;
    });
}

void on_kick(const Context& c) {
    host_change(c, [](const Context& c, Lobby& l) {
        const int64_t who = json_get_int64(c.msg, "player", -1);
        // A host cannot kick itself, which would leave the lobby's host field naming someone who
        // is gone.
        if (who == c.peer.player_id) return;
        std::erase_if(l.players, [&](const LobbyMember& m) { return m.id == who; });
        if (Peer* p = c.server.peer_of_player(who))
            c.server.send({{"t", "left"}, {"reason", "Kicked by the host"}}, p);
    });
}

// A line without a string "text" is dropped without an answer. Outside a lobby the line goes back
// to the sender alone. Inside one, the sender gets its own line too, and the sender's team is
// found in a first pass because the second needs it to filter.
void on_chat(const Context& c) {
    const Json* text = engine::json_find(c.msg, "text");
    if (!text || !text->is_string()) return;
    const bool team = json_get_bool(c.msg, "team");
    const Json line = {
        {"t", "chat"}, {"from", c.peer.player_id}, {"name", c.peer.name}, {"text", *text}, {"team", team}};
    Lobby* l = my_lobby(c);
    if (!l) return (void)c.send(line);
    int my_team = 0;
    for (const LobbyMember& m : l->players)
        if (m.id == c.peer.player_id) my_team = m.team;
    for (const LobbyMember& m : l->players)
        if (Peer* p = c.server.peer_of_player(m.id); p && (!team || m.team == my_team))
            c.server.send(line, p);
}

// Does its own checks instead of using host_change, which broadcasts after the change: here the
// "loading" state has to go out before "match_start".
void on_start(const Context& c) {
    Lobby* l = my_lobby(c);
    if (!l) return (void)c.send(error("not_in_lobby", "You are not in a lobby"));
    if (!is_host(c, *l)) return (void)c.send(error("not_host", "Only the host can start the match"));
    l->phase = "loading";
    c.server.broadcast_lobby(*l);
    reactions::start_match(c.server, *l);
}

void on_stop(const Context& c) {
    host_change(c, [](const Context&, Lobby& l) { l.phase = "waiting"; });
}

// ---------------------------------------------------------------------------------------------
// Matchmaking

struct Queue {
    const char* id;
    const char* name;
    const char* mode;
};
// The id is what clients send, and mode is what ServerState::full_rules gets; they can differ, as
// "casual" plays "tdm".
const Queue QUEUES[] = {
    {"comp", "Competitive", "comp"},
    {"wingman", "Wingman", "wingman"},
    {"casual", "Casual", "tdm"},
    {"ffa", "Free For All", "ffa"},
};

// The pointer is into the constant table, so it stays valid for the whole run; null means an
// unknown queue.
const Queue* find_queue(std::string_view id) {
    for (const Queue& q : QUEUES)
        if (id == q.id) return &q;
    return nullptr;
}

// Only answers; no place in the queue is remembered. A match comes when offer_match is called for
// the peer.
void on_queue(const Context& c) {
    const Queue* q = find_queue(json_get_string(c.msg, "queue"));
    if (!q) return (void)c.send(error("bad_queue", "No such queue"));
    c.send({{"t", "queue"}, {"queue", q->id}, {"name", q->name}, {"waiting", 1}});
}

void on_unqueue(const Context& c) {
    // Leaving also drops a held offer, so a later "accept" is ignored.
    c.peer.offered_queue.clear();
    c.send({{"t", "queue_left"}, {"reason", ""}});
}

void on_accept(const Context& c) {
    if (c.peer.offered_queue.empty()) return;
    const Queue* q = find_queue(c.peer.offered_queue);
    // The offer is used up here, so a second "accept" does nothing. q points into QUEUES, not into
    // the cleared string. An offer under an unknown queue name still starts, as "tdm".
    c.peer.offered_queue.clear();
    c.send({{"t", "accept_status"}, {"accepted", 1}});
    const std::string mode = q ? q->mode : "tdm";
    c.send({{"t", "match_start"}, {"rules", ServerState::full_rules(mode, "yard")}, {"map", "yard"}});
}

// ---------------------------------------------------------------------------------------------
// Account

bool contains(const Json& list, const std::string& id) {
    // A list the account does not have yet reads as null and counts as empty.
    if (!list.is_array()) return false;
    return std::any_of(list.begin(), list.end(), [&](const Json& e) { return e.is_string() && e == id; });
}

// The account's fields are copied flat beside "t", not nested under a key.
Json account_message(const Json& account) {
    Json m = {{"t", "account"}};
    for (auto it = account.begin(); it != account.end(); ++it) m[it.key()] = *it;
    return m;
}

// Buying an owned item costs nothing and still gets "account" and "shop_ok". Otherwise the credits
// must cover the price: 500 credits buy a 500 item and leave 0, while 499 are refused with the
// account's credits and items unchanged.
void on_shop_buy(const Context& c) {
    const std::string id = json_get_string(c.msg, "item");
    const ShopItem* item = c.server.state().shop_item(id);
    if (!item) return (void)c.send(error("shop", "Unknown item"));
    Json& account = c.server.state().account(c.peer.token);
    const char* list = item->skin ? "gun_skins" : "guns";
    if (!contains(account[list], id)) {
        const int64_t credits = json_get_int64(account, "credits");
        if (credits < item->price) return (void)c.send(error("shop", "Not enough credits"));
        account["credits"] = credits - item->price;
        // Indexing a missing key creates a null, so it is made an array before the item is added.
        if (!account[list].is_array()) account[list] = Json::array();
        account[list].push_back(id);
    }
    c.send(account_message(account));
    c.send({{"t", "shop_ok"}, {"item", id}});
}

void on_equip(const Context& c) {
    const std::string slot = json_get_string(c.msg, "slot");
    const std::string item = json_get_string(c.msg, "item");
    Json& account = c.server.state().account(c.peer.token);
    if (slot == "knife" || slot == "primary" || slot == "sidearm") {
        account[slot] = item;
    } else if (slot == "knife_skin") {
        if (!account["knife_skin"].is_object()) account["knife_skin"] = Json::object();
        // Knife skins are kept per knife, under the knife equipped now, or "knife_combat" if none
        // is set. Changing the knife later therefore keeps each knife's skin.
        account["knife_skin"][json_get_string(account, "knife", "knife_combat")] = item;
    } else if (slot.rfind("skin:", 0) == 0 && slot.size() > 5) {
        if (!account["skin"].is_object()) account["skin"] = Json::object();
        account["skin"][slot.substr(5)] = item;
    } else {
        return (void)c.send(error("bad_message", "No such slot"));
    }
    c.send(account_message(account));
}

void on_keepalive(const Context& c) {
    if (!c.server.answers_keepalives()) return;
    const uint8_t keepalive = SERVER_KEEPALIVE;
    // The reply body is the single SERVER_KEEPALIVE byte, sent to the asking peer only.
    c.server.send_udp({&keepalive, 1}, &c.peer);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The table

void TestServer::install_builtin(std::map<std::string, Reaction, std::less<>>& table) {
    // "hello" stays outside signed_in: it is the way to sign in, so behind the check it could
    // never be reached.
    table["hello"] = on_hello;
    const std::pair<const char*, void (*)(const Context&)> requests[] = {
        {"list", on_list},   {"create", on_create},     {"join", on_join},     {"join_code", on_join_code},
        {"leave", on_leave}, {"settings", on_settings}, {"team", on_team},     {"transfer", on_transfer},
        {"kick", on_kick},   {"chat", on_chat},         {"start", on_start},   {"stop", on_stop},
        {"queue", on_queue}, {"unqueue", on_unqueue},   {"accept", on_accept}, {"shop_buy", on_shop_buy},
        {"equip", on_equip},
    };
    for (const auto& [type, fn] : requests) table[type] = signed_in(fn);
    // Also unwrapped, so a keepalive datagram is not answered with a "no_hello" text message.
    table["udp:keepalive"] = on_keepalive;
}

namespace reactions {

// reply is captured by value because the reaction runs long after this call returns. The altered
// welcomes start from a real one made by welcome_for and change only the message, and they skip
// the version and token checks that on_hello makes.
Reaction hello(HelloReply reply) {
    return [reply](const Context& c) {
        auto welcome_with = [&](auto&& change) {
            Json w = c.server.welcome_for(c.peer, c.msg);
            change(w);
            c.send(w);
        };
        switch (reply) {
        case HelloReply::Welcome:
            return on_hello(c);
        case HelloReply::WithoutUdp:
            return welcome_with([](Json& w) { w.erase("udp"); });
        case HelloReply::Key94Hex:
            return welcome_with(
                [](Json& w) { w["udp"]["key"] = w["udp"]["key"].get<std::string>().substr(0, 94); });
        case HelloReply::Key98Hex:
            // The added characters are hex digits, so only the key's length is wrong.
            return welcome_with([](Json& w) { w["udp"]["key"] = w["udp"]["key"].get<std::string>() + "ab"; });
        case HelloReply::SessionZero:
            return welcome_with([](Json& w) { w["udp"]["session"] = 0; });
        case HelloReply::WithoutPort:
            return welcome_with([](Json& w) { w["udp"].erase("port"); });
        case HelloReply::VersionError:
            c.send(error("version", "Please update the game to play online."));
            return c.close(1000, "");
        case HelloReply::AccountError:
            c.send(error("account", "Cannot sign in with this account."));
            return c.close(1000, "");
        case HelloReply::Silence:
            return;
        }
    };
}

// The queue name kept in the peer is what on_accept looks for; an empty name holds no offer. An
// unknown queue is announced as "Match". accept_in is only passed to the client: no timer here
// withdraws the offer.
void offer_match(TestServer& server, Peer& peer, std::string_view queue, int total, double accept_in) {
    const Queue* q = find_queue(queue);
    peer.offered_queue = std::string(queue);
    server.send({{"t", "match_found"},
                 {"queue", queue},
                 {"name", q ? q->name : "Match"},
                 {"total", total},
                 {"accept_in", accept_in}},
                &peer);
}

void drop_player(TestServer& server, int64_t player_id) {
    if (Lobby* l = server.state().lobby_of(player_id)) remove_member(server, *l, player_id);
}

// An empty or "random" map becomes "yard" in the "map" field, while the rules are sent as the
// lobby has them. The phase becomes "playing" without a broadcast, and members without a
// connection are skipped.
void start_match(TestServer& server, Lobby& lobby) {
    std::string map = json_get_string(lobby.rules, "map", "yard");
    if (map.empty() || map == "random") map = "yard";
    const Json start = {{"t", "match_start"}, {"rules", lobby.rules}, {"map", map}};
    lobby.phase = "playing";
    for (const LobbyMember& m : lobby.players)
        if (Peer* p = server.peer_of_player(m.id)) server.send(start, p);
}

} // namespace reactions

} // namespace test_server
