// Net: the one connection to the game server, reachable from everywhere.
//
// It lives under the tree's root from start to exit, after Game and Sfx, keeps running while the
// tree is paused, and carries Game's requests (ServerRequests) while it lives. It owns:
// - the message channel: a WebSocket (ws:// on the loopback, wss:// elsewhere) carrying JSON
//   objects typed by "t", and binary messages with the datagram channel's bodies unsealed;
// - the sign-in: "hello" (name, protocol 5, the match loadout, the device's account key) answered
//   by "welcome", which starts the datagram channel (NetUdp, with UdpWatch's keepalives);
// - one operation per request to the server, and the session the menus show: the lobby, the
//   matchmaking search and the match offer;
// - the routing of match traffic: every message it does not handle and every binary body goes to
//   the attached match node (MatchNode), or waits in order until one attaches.
// Sections of the implementation: net.cpp (connection, sign-in, the update, the debug print),
// net_session.cpp (requests, session messages, queries, routing); the records it keeps are in
// net_records.h.
//
// Order of one display update: the datagram channel is read (its match bodies routed), then the
// WebSocket advances; the first update that finds it open sends "hello"; then every waiting
// message is handled in arrival order; then a socket that closed ends the connection, and the
// time limits are checked. Every effect of one message (state, signals, requested scene changes)
// is complete before the next is taken; listeners may connect or disconnect from inside a signal,
// and the loop re-checks after every message that the socket it holds is still the current one.
//
// Glossary:
// - attempt: one connect_to, from CONNECTING until it fails (no `disconnected`) or is welcomed.
// - connection: an attempt whose socket has been seen open; its end emits `disconnected`.
// - last_error: the last failure or server notice, shown by the menus; end_text: the text that
//   ended the last connection (a kick, a refused sign-in, the server's close reason, a lost
//   connection). The two are kept apart so that a stale notice never becomes the reason a
//   connection ended.
// The debug print (ORVEL_NET_DEBUG): "NET > " and "NET < " lines of every control message sent
// and every text received, cut to DEBUG_BODY code points, with the account key, passwords and the
// datagram key masked first; of the datagram channel only the keepalives, by kind and number.
// Nothing here retries: a new attempt starts only when a menu calls connect_to.
// Threading: main thread only. The WebSocket client resolves host names on a helper thread of
// its own; resolving the datagram host in the welcome handler is the one blocking wait.
#pragma once

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "game/core/server_requests.h"
#include "game/online/account_key.h"
#include "game/online/match_node.h"
#include "game/online/net_records.h"
#include "game/online/net_udp.h"
#include "game/player/input_command.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {
class WebSocketClient;
} // namespace engine

namespace orvel {

// What a test (or a build) sets up differently; zero values are the program's own.
struct NetOptions {
    // The build settings orvel/online/official_server and orvel/online/server_certificate.
    std::string official_server = std::string(built_server_setting());
    std::string server_certificate = std::string(built_certificate_setting());
    std::function<double()> clock = {};                   // monotonic ms; engine::clock_msec when empty
    std::optional<bool> debug = {};                       // the debug print; ORVEL_NET_DEBUG when unset
    std::function<void(std::string_view)> debug_out = {}; // one line per call; stdout when empty

    static std::string_view built_server_setting();
    static std::string_view built_certificate_setting();
};

class Net : public engine::Node, public ServerRequests {
public:
    enum class Status { OFFLINE, CONNECTING, ONLINE };

    static constexpr int PROTOCOL_VERSION = 5;
    static constexpr int DEFAULT_PORT = 7777;
    static constexpr std::string_view SERVER_SETTING = "orvel/online/official_server";
    static constexpr std::string_view CERT_SETTING = "orvel/online/server_certificate";
    static constexpr size_t IN_BUFFER = 1 << 20;          // bytes of one incoming message
    static constexpr size_t OUT_BUFFER = 256 << 10;       // bytes waiting to be written; more is dropped
    static constexpr double OPEN_TIMEOUT_MS = 10000.0;    // connect_to until the socket is open
    static constexpr double WELCOME_TIMEOUT_MS = 10000.0; // "hello" until "welcome"
    static constexpr size_t ROUTE_LIMIT = 4000;           // routing queue items; past this ...
    static constexpr size_t ROUTE_KEEP = 2000;            // ... only the newest this many remain
    static constexpr size_t DEBUG_BODY = 300;             // code points of a message in the debug print
    static constexpr std::string_view DEBUG_MASK = "***";

    explicit Net(NetOptions options = {});
    ~Net() override;
    const char* type_name() const override { return "Net"; }

    // The Net made most recently and still alive, or nullptr.
    static Net* current();

    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_process(double dt) override;

    // --- Address ----------------------------------------------------------------------------
    struct Endpoint {
        std::string url;        // what the WebSocket opens
        std::string host;       // the datagram channel's destination: no scheme, path or port
        bool encrypted = false; // wss://
        bool loopback = false;  // the host is "localhost" or an IPv4 literal in 127.0.0.0/8
    };
    // A typed address made a URL: ws:// and wss:// addresses stay as they are; otherwise ":7777"
    // is added when there is no port, and the scheme is ws:// only for the loopback.
    static Endpoint normalise_address(std::string_view address);
    // ORVEL_SERVER when set and not empty, else the build setting, else 127.0.0.1:7777.
    static std::string server_address();
    static std::string server_address_from(std::string_view env_value, std::string_view setting);

    // --- Connection -------------------------------------------------------------------------
    // Ends any connection, then starts a new attempt (which may fail at once).
    void connect_to(std::string_view address, std::string_view player_name);
    // Ends the connection and clears the session; `disconnected` follows unless already offline.
    void disconnect_from(std::string_view reason = {});
    bool is_online() const override { return _status == Status::ONLINE; }
    Status status() const { return _status; }
    // Writes the message as compact JSON when the socket is open; dropped in silence otherwise.
    void send(const Json& msg);
    // One datagram of input commands (the match client, once per physics step).
    void send_commands(std::span<const InputCommand> commands);

    int64_t my_id() const { return _my_id; }
    const std::string& my_name() const { return _my_name; }
    // The last welcome (kept after a disconnect), without its datagram key.
    const WelcomeMessage& welcome() const { return _welcome; }
    const std::string& last_error() const { return _last_error; }
    void clear_last_error() { _last_error.clear(); }
    const std::string& end_text() const { return _end_text; }
    // The datagram silence warning, translated, with the welcome's port.
    std::string udp_error() const;

    // --- Requests (each dropped in silence while the channel is not open) --------------------
    void list_lobbies();
    void create_lobby(std::string_view lobby_name, std::string_view password, bool is_public,
                      const Json& rules);
    void join_code(std::string_view code, std::string_view password = {});
    void join_lobby(int64_t id, std::string_view password = {});
    void find_match(std::string_view queue);
    void stop_search();
    void accept_match();
    void leave_lobby();
    void set_rules(const Json& rules);
    void set_team(int team);
    void set_loadout(std::string_view gun);
    void start_match();
    void stop_match();
    void kick(int64_t id);
    void transfer_host(int64_t id);
    void send_chat(std::string_view text, bool team = false);
    void shop_buy(std::string_view item) override;
    void equip(std::string_view slot, std::string_view item) override;
    // Survival's private one-player lobby: leaves the lobby held, creates "Survival" and starts
    // the match once the server has joined the player to it.
    void start_survival(std::string_view map);

    // --- Session and queries ----------------------------------------------------------------
    const std::optional<LobbyInfo>& lobby() const { return _lobby; }
    const std::optional<SearchState>& search() const { return _search; }
    const std::optional<MatchOffer>& offer() const { return _offer; }
    bool survival_pending() const { return _start_when_joined; }
    bool in_lobby() const { return _lobby.has_value(); }
    // In a lobby that is not official and whose host is this player.
    bool is_host() const;
    // Whole seconds since the search began; 0 when not searching.
    int64_t search_time() const;
    const std::vector<RosterEntry>& players() const;
    const RosterEntry* player(int64_t id) const; // null when the lobby has no such player
    std::string player_name(int64_t id) const;   // "?" when none
    int team_of(int64_t id) const;               // -1 when none
    int my_team() const { return team_of(_my_id); }
    std::string weapon_id(int64_t index) const;  // "" out of range
    int weapon_index(std::string_view id) const; // 0 (the first weapon) when not listed
    Json rules() const;                          // the lobby's rules; an empty object outside one
    const RulesPreset* preset(std::string_view id) const;

    // --- Match routing ----------------------------------------------------------------------
    // Makes the node the receiver of match traffic and hands it everything queued, in order,
    // before returning. T is a scene node (or other engine object) that implements MatchNode.
    template <class T> void attach(T& node) {
        static_assert(std::is_base_of_v<engine::Object, T> && std::is_base_of_v<MatchNode, T>,
                      "a match node is an engine object that implements MatchNode");
        _attach(node.object_id(), node);
    }
    // Forgets the node when it is the attached one.
    void detach(const engine::Object& node);
    bool has_match() const;
    size_t queued() const { return _queue.size(); }

    // --- The datagram channel (tests read these) ---------------------------------------------
    const NetUdp& udp() const { return _udp; }
    const UdpWatch& udp_watch() const { return _watch; }

    // --- Signals ------------------------------------------------------------------------------
    engine::Signal<const WelcomeMessage&> connected;
    engine::Signal<std::string> disconnected;        // reason ("" when a new attempt ended it)
    engine::Signal<std::string, std::string> failed; // code, translated text (= last_error)
    engine::Signal<const std::vector<LobbySummary>&, int64_t> lobbies_listed; // list, players online
    engine::Signal<const LobbyInfo&> lobby_changed;
    engine::Signal<int64_t> joined_lobby;
    engine::Signal<std::string> left_lobby;                                // reason, translated, or ""
    engine::Signal<int64_t, std::string, std::string, bool> chat_received; // from, name, text, team
    engine::Signal<> search_changed;
    engine::Signal<> offer_changed;
    engine::Signal<int64_t, int64_t, bool> reward; // credits, kills, won
    engine::Signal<std::string> shop_done;         // item

private:
    using RouteItem = std::variant<Json, std::vector<uint8_t>>;
    using Handler = void (Net::*)(const Json&);
    struct HandlerRow {
        std::string_view type;
        Handler handler;
    };
    static const HandlerRow HANDLERS[];

    double _now() const;
    // net.cpp
    void _update();
    void _poll_udp();
    void _send_hello();
    void _receive_text(const std::string& text);
    void _socket_closed(const std::string& close_reason);
    void _check_time_limits();
    void _fail_attempt();
    Status _teardown();
    void _handle(const Json& msg);
    void _on_welcome(const Json& msg);
    void _on_ping(const Json& msg);
    void _on_error(const Json& msg);
    void _on_kicked(const Json& msg);
    void _debug_line(std::string_view prefix, std::string_view body) const;
    // net_session.cpp
    void _on_lobbies(const Json& msg);
    void _on_joined(const Json& msg);
    void _on_lobby(const Json& msg);
    void _on_left(const Json& msg);
    void _on_account(const Json& msg);
    void _on_reward(const Json& msg);
    void _on_shop_ok(const Json& msg);
    void _on_chat(const Json& msg);
    void _on_queue(const Json& msg);
    void _on_queue_status(const Json& msg);
    void _on_queue_left(const Json& msg);
    void _on_match_found(const Json& msg);
    void _on_accept_status(const Json& msg);
    void _on_match_cancelled(const Json& msg);
    void _on_match_start(const Json& msg);
    void _start_world(const Json& msg);
    void _leave_world();
    void _deliver(RouteItem item);
    void _attach(engine::ObjectId id, MatchNode& receiver);
    MatchNode* _attached() const;

    NetOptions _options;
    bool _debug = false;
    AccountKeys _keys;

    // Connection.
    Status _status = Status::OFFLINE;
    std::shared_ptr<engine::WebSocketClient> _ws; // shared so the message loop can hold it
    uint64_t _attempt = 0;                        // changes whenever a connection or attempt ends or begins
    bool _was_open = false;
    double _attempt_at = 0.0; // when connect_to opened the socket
    double _hello_at = 0.0;   // when "hello" went out
    std::string _host;
    int64_t _my_id = 0;
    std::string _my_name;
    WelcomeMessage _welcome;
    std::string _last_error;
    std::string _end_reason; // the kick or refused sign-in that will end this connection
    std::string _end_text;   // what ended the last connection

    // The datagram channel.
    NetUdp _udp;
    UdpWatch _watch;
    int64_t _udp_port = DEFAULT_PORT; // shown in the warning

    // Session.
    std::optional<LobbyInfo> _lobby;
    std::optional<SearchState> _search;
    std::optional<MatchOffer> _offer;
    bool _start_when_joined = false;

    // Routing.
    engine::ObjectId _match_id = {};
    MatchNode* _match = nullptr; // valid only while _match_id resolves
    std::deque<RouteItem> _queue;
};

} // namespace orvel
