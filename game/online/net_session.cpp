// Net: the requests, the session messages (lobbies, matchmaking, account, chat), the queries and
// the routing of match traffic.
// Sections: requests - session messages - starting and leaving the world - queries - routing.
//
// Which fields a handled message needs (without them it is ignored whole); the others default:
//   joined: "lobby"         lobby: "id"              reward: "credits", "kills", "won"
//   chat: "text"            queue: "queue", "name"   queue_status: "waiting"
//   match_found: "total", "accept_in"                accept_status: "accepted"
//   match_start: "map"
#include "engine/core/log.h"
#include "engine/io/json_util.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/online/net.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel {

namespace {

// Upper bound for the head counts read below (online, waiting, total, accepted). A larger number
// counts as absent; it is not clamped.
constexpr int64_t I32_MAX = std::numeric_limits<int32_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr double MAX_ACCEPT_SECONDS = 24 * 3600.0; // an offer's countdown, at most a day

// Gives {} both when the key is missing and when its value is not an object, so the caller has one
// case to handle.
Json object_or_empty(const Json& j, std::string_view key) {
    const Json* v = engine::json_find(j, key);
    return v && v->is_object() ? *v : Json::object();
}

// Join codes are letters and digits: blanks around them go, and the ASCII letters are upper-cased.
std::string normalise_code(std::string_view code) {
    // Only the two ends are trimmed: " ab3x9z\n" becomes "AB3X9Z", while a blank inside the code
    // stays and is sent. A code of nothing but blanks becomes "".
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const size_t first = code.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    std::string out(code.substr(first, code.find_last_not_of(blanks) - first + 1));
    // Works byte by byte on a-z alone, independent of the locale, so the bytes of any non-ASCII
    // character pass unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Requests

void Net::list_lobbies() {
    send({{"t", "list"}});
}

void Net::create_lobby(std::string_view lobby_name, std::string_view password, bool is_public,
                       const Json& rules) {
    // The password travels even when it is empty, and rules that are not an object are replaced by
    // {}, so the message has the same shape every time.
    send({{"t", "create"},
          {"name", std::string(lobby_name)},
          {"password", std::string(password)},
          {"public", is_public},
          {"rules", rules.is_object() ? rules : Json::object()}});
}

void Net::join_code(std::string_view code, std::string_view password) {
    // Only the code is normalised. The password goes out exactly as given, since case and blanks
    // count in it.
    send({{"t", "join_code"}, {"code", normalise_code(code)}, {"password", std::string(password)}});
}

void Net::join_lobby(int64_t id, std::string_view password) {
    send({{"t", "join"}, {"lobby", id}, {"password", std::string(password)}});
}

void Net::find_match(std::string_view queue) {
    send({{"t", "queue"}, {"queue", std::string(queue)}});
}

void Net::stop_search() {
    send({{"t", "unqueue"}});
}

void Net::accept_match() {
    // The offer is marked at once, without waiting for the server, so listeners can show the
    // acceptance. The count of accepted players is left alone: it changes only when an
    // accept_status message arrives. The request is sent even when no offer is held here.
    if (_offer) {
        _offer->accepted_me = true;
        offer_changed.emit();
    }
    send({{"t", "accept"}});
}

void Net::leave_lobby() {
    send({{"t", "leave"}});
}

void Net::set_rules(const Json& rules) {
    send({{"t", "settings"}, {"rules", rules.is_object() ? rules : Json::object()}});
}

void Net::set_team(int team) {
    send({{"t", "team"}, {"team", team}});
}

void Net::set_loadout(std::string_view gun) {
    send({{"t", "loadout"}, {"gun", std::string(gun)}});
}

void Net::start_match() {
    send({{"t", "start"}});
}

void Net::stop_match() {
    send({{"t", "stop"}});
}

void Net::kick(int64_t id) {
    send({{"t", "kick"}, {"player", id}});
}

void Net::transfer_host(int64_t id) {
    send({{"t", "transfer"}, {"player", id}});
}

void Net::send_chat(std::string_view text, bool team) {
    send({{"t", "chat"}, {"text", std::string(text)}, {"team", team}});
}

void Net::shop_buy(std::string_view item) {
    send({{"t", "shop_buy"}, {"item", std::string(item)}});
}

void Net::equip(std::string_view slot, std::string_view item) {
    send({{"t", "equip"}, {"slot", std::string(slot)}, {"item", std::string(item)}});
}

void Net::start_survival(std::string_view map) {
    // The order matters: the old lobby is left first, then the flag is set, then the new lobby is
    // requested. The match cannot be started here because the lobby does not exist yet; _on_joined
    // sees the flag and sends the start once the server confirms the join.
    if (in_lobby()) leave_lobby();
    _start_when_joined = true;
    create_lobby("Survival", "", false,
                 {{"mode", "survival"}, {"map", std::string(map)}, {"max_players", 1}});
}

// ---------------------------------------------------------------------------------------------
// Session messages

void Net::_on_lobbies(const Json& msg) {
    std::vector<LobbySummary> list;
    // A message without a usable list still reaches the listeners, as an empty list, so a browser
    // waiting for the answer is told something.
    if (const Json* lobbies = engine::json_get_array(msg, "lobbies"); lobbies && lobbies->is_array())
        for (const Json& e : *lobbies)
            if (std::optional<LobbySummary> s = LobbySummary::from_json(e)) list.push_back(std::move(*s));
    lobbies_listed.emit(list, net_whole(msg, "online", 0, I32_MAX).value_or(0));
}

void Net::_on_joined(const Json& msg) {
    const std::optional<int64_t> id = net_whole(msg, "lobby", I64_MIN, I64_MAX);
    if (!id) return;
    // Listeners of joined_lobby may end or renew the connection, which changes _attempt. Comparing
    // it afterwards keeps the start request from going out on a connection it was not meant for.
    const uint64_t attempt = _attempt;
    joined_lobby.emit(*id);
    if (_attempt != attempt || !_start_when_joined) return;
    // Cleared before the start is sent, so the flag serves one join only and a later join to an
    // ordinary lobby does not start a match.
    _start_when_joined = false;
    start_match();
}

void Net::_on_lobby(const Json& msg) {
    std::optional<LobbyInfo> info = LobbyInfo::from_json(msg);
    if (!info) return;
    // The lobby is replaced whole, never merged, which ends the life of pointers and references
    // handed out by players() and player(). A refused message returns above and leaves the
    // previous lobby standing.
    _lobby = std::move(info);
    const LobbyInfo copy = *_lobby; // a listener may leave the lobby while others still read it
    lobby_changed.emit(copy);
}

void Net::_on_left(const Json& msg) {
    const std::string reason = net_text(msg, "reason").value_or("");
    // Reset before the signal, so listeners that ask for players or rules already get the empty
    // answers.
    _lobby.reset();
    const uint64_t attempt = _attempt;
    left_lobby.emit(reason.empty() ? std::string() : Game::server_text(reason));
    // A listener that ended or replaced the connection has moved on from this session, so the
    // world is not touched on its behalf.
    if (_attempt != attempt) return;
    _leave_world();
}

void Net::_on_account(const Json& msg) {
    Game* game = Game::current();
    if (!game) return;
    Json record = msg;
    // The message kind is removed from a copy, so the game receives the account fields without the
    // protocol's own key.
    record.erase("t");
    const engine::Variant v = engine::variant_from_json(record);
    if (const engine::Dictionary* d = v.as_dict()) game->apply_account(*d);
}

void Net::_on_reward(const Json& msg) {
    const std::optional<int64_t> credits = net_whole(msg, "credits", I64_MIN, I64_MAX);
    const std::optional<int64_t> kills = net_whole(msg, "kills", I64_MIN, I64_MAX);
    const std::optional<bool> won = net_flag(msg, "won");
    // All three are required: a reward with a part missing is dropped rather than announced with a
    // made-up zero or a false loss.
    if (!credits || !kills || !won) return;
    reward.emit(*credits, *kills, *won);
}

void Net::_on_shop_ok(const Json& msg) {
    shop_done.emit(net_text(msg, "item").value_or(""));
}

void Net::_on_chat(const Json& msg) {
    std::optional<std::string> text = net_text(msg, "text");
    if (!text) return;
    // A missing sender becomes id 0 with an empty name. Name and text are passed on untranslated
    // because players wrote them.
    chat_received.emit(net_whole(msg, "from", I64_MIN, I64_MAX).value_or(0),
                       net_text(msg, "name").value_or(""), std::move(*text),
                       net_flag(msg, "team").value_or(false));
}

void Net::_on_queue(const Json& msg) {
    std::optional<std::string> queue = net_text(msg, "queue");
    std::optional<std::string> name = net_text(msg, "name");
    if (!queue || !name) return;
    // Built aside and not in _search, because the start time below still has to be read from the
    // old search. Without a count the player is taken to be the only one waiting.
    SearchState s{.queue = std::move(*queue),
                  .name = std::move(*name),
                  .waiting = net_whole(msg, "waiting", 0, I32_MAX).value_or(1)};
    // The search clock runs on while the server only renames or recounts the same queue.
    s.since = _search && _search->queue == s.queue ? _search->since : _now();
    // Must follow the line that sets since. If a search for queue "a" began at 1000 and the server
    // names "a" again at 5000, since stays 1000; another queue would start at 5000.
    _search = std::move(s);
    search_changed.emit();
}

void Net::_on_queue_status(const Json& msg) {
    const std::optional<int64_t> waiting = net_whole(msg, "waiting", 0, I32_MAX);
    // Without a running search the count is ignored, so a late status cannot bring back a search
    // that has ended.
    if (!_search || !waiting) return;
    _search->waiting = *waiting;
    search_changed.emit();
}

void Net::_on_queue_left(const Json& msg) {
    const std::string reason = net_text(msg, "reason").value_or("");
    // Search and offer are both gone before either signal is sent, so no listener sees one without
    // the other. An empty reason leaves the last error as it was, unlike in _on_match_cancelled,
    // which then clears it.
    _search.reset();
    _offer.reset();
    if (!reason.empty()) _last_error = Game::server_text(reason);
    search_changed.emit();
    offer_changed.emit();
}

void Net::_on_match_found(const Json& msg) {
    const std::optional<int64_t> total = net_whole(msg, "total", 0, I32_MAX);
    const std::optional<double> accept_in = net_real(msg, "accept_in");
    if (!total || !accept_in) return;
    // A negative time becomes 0, an offer that runs out at once. net_real has already refused NaN
    // and infinities, so the clamp gets a finite number.
    const double seconds = std::clamp(*accept_in, 0.0, MAX_ACCEPT_SECONDS);
    // Replaces any earlier offer, with nobody counted as accepted yet. The deadline is on the
    // local monotonic clock in whole milliseconds: an accept_in of 12.3456 adds 12345.
    _offer = MatchOffer{.queue = net_text(msg, "queue").value_or(""),
                        .name = net_text(msg, "name").value_or(""),
                        .total = *total,
                        .until = _now() + std::trunc(seconds * 1000.0)};
    offer_changed.emit();
}

void Net::_on_accept_status(const Json& msg) {
    const std::optional<int64_t> accepted = net_whole(msg, "accepted", 0, I32_MAX);
    if (!_offer || !accepted) return;
    _offer->accepted = *accepted;
    offer_changed.emit();
}

void Net::_on_match_cancelled(const Json& msg) {
    const std::string reason = net_text(msg, "reason").value_or("");
    // Only the offer ends here. _search is untouched, so a search still held goes on with its
    // clock.
    _offer.reset();
    _last_error = reason.empty() ? std::string() : Game::server_text(reason);
    offer_changed.emit();
}

void Net::_on_match_start(const Json& msg) {
    // Checked before any state changes, so a message without a map leaves search and offer alone.
    if (!net_text(msg, "map")) return;
    const uint64_t attempt = _attempt;
    _search.reset();
    _offer.reset();
    search_changed.emit();
    offer_changed.emit();
    if (_attempt != attempt) return; // a listener ended the connection: there is no match to join
    _start_world(msg);
}

// ---------------------------------------------------------------------------------------------
// Starting and leaving the world

void Net::_start_world(const Json& msg) {
    const std::string map = net_text(msg, "map").value_or("");
    // What arrived before the start belongs to no match; the old match node, if any, goes with
    // its world.
    _queue.clear();
    // The id and the pointer are cleared together; from here _attached() gives null and match
    // traffic goes to the queue until a new node attaches.
    _match_id = {};
    _match = nullptr;
    Game* game = Game::current();
    if (!game) return;
    const engine::Variant rules = engine::variant_from_json(object_or_empty(msg, "rules"));
    const engine::Dictionary* dict = rules.as_dict();
    // Rules that do not convert to a dictionary become an empty one, so those of an earlier match
    // do not linger.
    game->net_rules = dict ? *dict : engine::Dictionary();
    game->mode = "online";
    // An unknown map is only logged; its id is still set and the start goes ahead.
    if (!Game::map_exists(map)) engine::log_warn("The server's map {} is not known here", map);
    game->map_id = map;
    // The scene change is deferred to the end of the frame; everything the server sends from the
    // start on waits in the queue until the world's match node attaches.
    game->start_online();
}

void Net::_leave_world() {
    Game* game = Game::current();
    // Only an online game whose world is the current scene is left. Losing a lobby while in the
    // menus changes nothing.
    if (!game || game->mode != "online" || !tree()) return;
    if (tree()->current_scene_path() != Game::WORLD_SCENE) return;
    // Changing the mode now also makes a second call in the same frame return at the check above,
    // although the scene itself is still there.
    game->mode = "menu";
    game->go_to_menu(); // deferred: the world and its match node live to the end of the frame
}

// ---------------------------------------------------------------------------------------------
// Queries

bool Net::is_host() const {
    // The official check comes first because such a lobby has no owner, whatever its host field
    // says.
    return _lobby && !_lobby->official && _lobby->host == _my_id;
}

int64_t Net::search_time() const {
    if (!_search) return 0;
    // Whole seconds, rounded down: a search begun at 1000 ms and asked about at 4999 ms gives 3.
    const double seconds = (_now() - _search->since) / 1000.0;
    return seconds > 0.0 ? int64_t(seconds) : 0;
}

const std::vector<RosterEntry>& Net::players() const {
    // Lets the function return a reference even without a lobby. With one, the reference points
    // into _lobby and lasts only until the next lobby or left message.
    static const std::vector<RosterEntry> none;
    return _lobby ? _lobby->players : none;
}

// The result points into the current roster, so use it at once and do not keep it. Should an id
// occur twice, the first entry wins.
const RosterEntry* Net::player(int64_t id) const {
    for (const RosterEntry& e : players())
        if (e.id == id) return &e;
    return nullptr;
}

std::string Net::player_name(int64_t id) const {
    const RosterEntry* e = player(id);
    return e ? e->name : std::string("?");
}

int Net::team_of(int64_t id) const {
    const RosterEntry* e = player(id);
    // -1 stands for a player not in the roster, distinct from the teams 0 and 1.
    return e ? e->team : -1;
}

std::string Net::weapon_id(int64_t index) const {
    // The sign is tested before the cast to unsigned. An index outside the list gives "", the same
    // as a position whose entry was bad.
    if (index < 0 || uint64_t(index) >= _welcome.weapons.size()) return {};
    return _welcome.weapons[size_t(index)];
}

int Net::weapon_index(std::string_view id) const {
    const auto it = std::find(_welcome.weapons.begin(), _welcome.weapons.end(), id);
    // An id that is not in the list gives 0, which is also the wire number of the first weapon.
    return it == _welcome.weapons.end() ? 0 : int(it - _welcome.weapons.begin());
}

Json Net::rules() const {
    return _lobby ? _lobby->rules : Json::object();
}

// The pointer leads into the stored welcome and is null for an unknown id.
const RulesPreset* Net::preset(std::string_view id) const {
    for (const RulesPreset& p : _welcome.presets)
        if (p.id == id) return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Routing

MatchNode* Net::_attached() const {
    // The node may be destroyed without detaching, so its id is checked for life before the raw
    // pointer is handed out. Use this instead of _match.
    return _match && engine::Object::is_alive(_match_id) ? _match : nullptr;
}

bool Net::has_match() const {
    return _attached() != nullptr;
}

void Net::_deliver(RouteItem item) {
    // JSON goes to on_message and anything else is a binary body for on_snapshot. With no live
    // node the item waits in the queue.
    if (MatchNode* m = _attached()) {
        if (const Json* msg = std::get_if<Json>(&item))
            m->on_message(*msg);
        else
            m->on_snapshot(std::get<std::vector<uint8_t>>(item));
        return;
    }
    // Past ROUTE_LIMIT the oldest items are dropped and the newest ROUTE_KEEP stay in order.
    _queue.push_back(std::move(item));
    // A client that stays in the menus while match traffic keeps coming holds a bounded queue.
    if (_queue.size() > ROUTE_LIMIT) _queue.erase(_queue.begin(), _queue.end() - ptrdiff_t(ROUTE_KEEP));
}

void Net::_attach(engine::ObjectId id, MatchNode& receiver) {
    // Set before the loop, because _deliver looks the receiver up again for each item.
    _match_id = id;
    _match = &receiver;
    // The queue is emptied into a local first. If the receiver detaches midway, _deliver pushes
    // the remaining items back into _queue, which must not be the container being walked.
    std::deque<RouteItem> waiting = std::exchange(_queue, {});
    const uint64_t attempt = _attempt;
    for (RouteItem& item : waiting) {
        // A receiver that ended the connection discards the rest with it; one that detached
        // leaves the rest queued, in order.
        if (_attempt != attempt) return;
        _deliver(std::move(item));
    }
}

void Net::detach(const engine::Object& node) {
    // A node that is no longer the attached one is ignored, so an old world's node that goes late
    // cannot cut off its successor.
    if (node.object_id() != _match_id) return;
    _match_id = {};
    _match = nullptr;
}

} // namespace orvel
