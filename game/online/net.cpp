// Net: the connection, the sign-in, the display update and the debug print.
// Sections: helpers - lifetime - address - connection - the update - sign-in messages - debug print.
#include "game/online/net.h"

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/io/json_util.h"
#include "engine/net/crypto.h"
#include "engine/net/websocket_client.h"
#include "engine/os/os.h"
#include "engine/scene/scene_tree.h"
#include "engine/text/translator.h"
#include "game/core/game.h"

#include <charconv>
#include <cstdio>

#ifndef ORVEL_OFFICIAL_SERVER
#define ORVEL_OFFICIAL_SERVER ""
#endif
#ifndef ORVEL_SERVER_CERTIFICATE
#define ORVEL_SERVER_CERTIFICATE ""
#endif

namespace orvel {

namespace {

constexpr std::string_view CONNECT_TEXT = "Can't reach the game server. Try again in a moment.";
constexpr std::string_view UDP_START_TEXT = "Can't open the game connection.";
constexpr std::string_view LOST_TEXT = "Lost connection to the server.";
constexpr std::string_view REMOVED_TEXT = "Removed from the server.";
constexpr std::string_view UDP_SILENCE_TEXT =
    "Can't reach the game server over UDP (port %d). Check your firewall or network.";
constexpr std::string_view BLANKS = " \t\r\n\v\f";

Net*& current_net() {
    static Net* n = nullptr;
    return n;
}

std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(BLANKS) - first + 1);
}

// An IPv4 literal in 127.0.0.0/8, strictly dotted decimal: four parts of one to three digits,
// no leading zeros, each at most 255. Anything looser ("127.1", "0177.0.0.1", "127.0.0.1.nip.io")
// is a name the resolver may read otherwise, so it does not count as the loopback.
bool is_loopback_v4(std::string_view host) {
    int parts = 0;
    size_t at = 0;
    for (;;) {
        const size_t dot = host.find('.', at);
        const std::string_view part = host.substr(at, dot == std::string_view::npos ? host.npos : dot - at);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        if (part.find_first_not_of("0123456789") != std::string_view::npos) return false;
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (ec != std::errc() || end != part.data() + part.size() || value > 255) return false;
        if (parts == 0 && value != 127) return false;
        if (++parts > 4) return false;
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

bool is_loopback_host(std::string_view host) {
    return host == "localhost" || is_loopback_v4(host);
}

// The host of a URL: after "://" up to the first "/", without its last ":" and what follows.
std::string url_host(std::string_view url) {
    const size_t scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    if (const size_t colon = rest.rfind(':'); colon != std::string_view::npos) rest = rest.substr(0, colon);
    return std::string(rest);
}

// The message with the account key, lobby passwords and datagram keys replaced by the mask, at
// any depth (the parser caps the depth, so the recursion is bounded).
Json masked(const Json& j, bool inside_udp = false) {
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json& e : j) out.push_back(masked(e));
        return out;
    }
    if (!j.is_object()) return j;
    Json out = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "token" || key == "password" || (inside_udp && key == "key"))
            out[key] = std::string(Net::DEBUG_MASK);
        else
            out[key] = masked(*it, key == "udp");
    }
    return out;
}

// Text that is not JSON, made printable on one line: control characters become \xNN.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string_view NetOptions::built_server_setting() {
    return ORVEL_OFFICIAL_SERVER;
}

std::string_view NetOptions::built_certificate_setting() {
    return ORVEL_SERVER_CERTIFICATE;
}

// ---------------------------------------------------------------------------------------------
// Lifetime

Net::Net(NetOptions options) : engine::Node("Net"), _options(std::move(options)) {
    set_process_mode(engine::ProcessMode::Always);
    _debug = _options.debug.value_or(!engine::env_get("ORVEL_NET_DEBUG").empty());
    current_net() = this;
}

Net::~Net() {
    // Close and forget: the socket sends its close frame and nothing calls back into this object.
    if (_ws) _ws->close();
    _ws.reset();
    _udp.stop();
    if (Game* game = Game::current(); game && game->server() == this) game->set_server(nullptr);
    if (current_net() == this) current_net() = nullptr;
}

Net* Net::current() {
    return current_net();
}

void Net::on_enter_tree() {
    if (Game* game = Game::current()) game->set_server(this);
}

void Net::on_exit_tree() {
    if (Game* game = Game::current(); game && game->server() == this) game->set_server(nullptr);
}

void Net::on_process(double /*dt*/) {
    _update();
}

double Net::_now() const {
    return _options.clock ? _options.clock() : engine::clock_msec();
}

// ---------------------------------------------------------------------------------------------
// Address

Net::Endpoint Net::normalise_address(std::string_view address) {
    const std::string_view text = trim(address);
    Endpoint e;
    if (text.starts_with("ws://") || text.starts_with("wss://")) {
        e.url = std::string(text);
    } else {
        const size_t colon = text.find(':');
        const std::string_view host = text.substr(0, colon);
        // Only the loopback goes unencrypted: a name that merely begins with "127." may lead
        // anywhere, and it would carry the account key in the clear.
        const char* scheme = is_loopback_host(host) ? "ws://" : "wss://";
        e.url = scheme + std::string(text);
        if (colon == std::string_view::npos) e.url += ":" + std::to_string(DEFAULT_PORT);
    }
    e.host = url_host(e.url);
    e.encrypted = e.url.starts_with("wss://");
    e.loopback = is_loopback_host(e.host);
    return e;
}

std::string Net::server_address() {
    return server_address_from(engine::env_get("ORVEL_SERVER"), NetOptions::built_server_setting());
}

std::string Net::server_address_from(std::string_view env_value, std::string_view setting) {
    if (!env_value.empty()) return std::string(env_value);
    if (!setting.empty()) return std::string(setting);
    return "127.0.0.1:" + std::to_string(DEFAULT_PORT);
}

// ---------------------------------------------------------------------------------------------
// Connection

void Net::connect_to(std::string_view address, std::string_view player_name) {
    disconnect_from();
    _end_text.clear();
    _end_reason.clear();
    const Endpoint e = normalise_address(address);
    _host = e.host;
    _my_name = std::string(player_name);

    engine::WebSocketOptions options;
    options.connect_timeout_ms = uint32_t(OPEN_TIMEOUT_MS);
    options.max_message_size = IN_BUFFER;
    options.max_queued_bytes = OUT_BUFFER;
    if (e.encrypted) {
        // The engine refuses a pin it cannot use, on purpose; a pin file that went missing is
        // the system's roots again (still verified), said once here.
        const std::string& pin = _options.server_certificate;
        if (!pin.empty()) {
            if (engine::crypto::is_certificate_file(pin))
                options.pinned_cert_path = pin;
            else
                engine::log_warn("The server certificate {} cannot be read; the system's trusted "
                                 "certificates check the server instead",
                                 pin);
        }
    } else if (!e.loopback) {
        engine::log_warn("The connection to {} is not encrypted", e.host);
    }

    auto ws = std::make_shared<engine::WebSocketClient>();
    ++_attempt;
    if (!ws->connect_to_url(e.url, options)) {
        engine::log_warn("Cannot open {}: {}", e.url, ws->error_text());
        _fail_attempt();
        return;
    }
    _ws = std::move(ws);
    _status = Status::CONNECTING;
    _was_open = false;
    _attempt_at = _now();
}

void Net::disconnect_from(std::string_view reason) {
    const Status old = _teardown();
    if (old != Status::OFFLINE) disconnected.emit(std::string(reason));
}

// Everything the end of a connection (or a failed attempt) clears. The state is consistent before
// the first signal goes out, so a listener that connects again from inside one starts cleanly.
Net::Status Net::_teardown() {
    ++_attempt;
    if (_ws) _ws->close();
    _ws.reset();
    _udp.stop();
    const Status old = _status;
    _status = Status::OFFLINE;
    _was_open = false;
    _end_reason.clear();
    _queue.clear();
    // A survival start waiting for a "joined" would otherwise start the next lobby the player
    // enters, after a reconnection.
    _start_when_joined = false;
    _lobby.reset();
    const bool had_search = _search.has_value();
    const bool had_offer = _offer.has_value();
    _search.reset();
    _offer.reset();
    if (had_search) search_changed.emit();
    if (had_offer) offer_changed.emit();
    if (Game* game = Game::current(); game && !game->account.empty()) {
        game->account = engine::Dictionary();
        game->account_changed.emit();
    }
    return old;
}

void Net::_fail_attempt() {
    _teardown();
    _last_error = engine::tr(CONNECT_TEXT);
    failed.emit("connect", _last_error);
}

void Net::send(const Json& msg) {
    if (!_ws || _ws->state() != engine::WebSocketState::Open) return;
    const std::string text = engine::json_dump(msg);
    if (_debug) _debug_line("NET > ", engine::json_dump(masked(msg)));
    // A full outgoing buffer drops the message, like a closed socket.
    _ws->send_text(text);
}

void Net::send_commands(std::span<const InputCommand> commands) {
    _udp.send(NetUdp::encode_commands(commands));
}

std::string Net::udp_error() const {
    return engine::tr_format(UDP_SILENCE_TEXT, {_udp_port});
}

// ---------------------------------------------------------------------------------------------
// The update

void Net::_update() {
    if (!_ws) return;
    _poll_udp();
    if (!_ws) return; // a listener ended the connection
    // Held for the whole loop: a listener that connects again replaces _ws, never this one.
    const std::shared_ptr<engine::WebSocketClient> ws = _ws;
    ws->poll();
    if (ws->state() == engine::WebSocketState::Open && !_was_open) {
        _was_open = true;
        _send_hello();
        if (_ws != ws) return;
    }
    // Messages that came before a close are still read, so a kick or a refused sign-in is known
    // when the end is handled.
    while (_ws == ws && ws->has_message()) {
        std::optional<engine::WebSocketMessage> m = ws->pop_message();
        if (!m) break;
        if (m->binary) {
            if (!m->data.empty()) _deliver(std::vector<uint8_t>(m->data.begin(), m->data.end()));
        } else {
            _receive_text(m->data);
        }
    }
    if (_ws != ws) return;
    if (ws->state() == engine::WebSocketState::Closed) {
        _socket_closed(ws->close_reason());
        return;
    }
    _check_time_limits();
}

void Net::_poll_udp() {
    UdpWatch::Result r = _watch.poll(_udp, _now());
    if (_debug) {
        // Datagrams are never printed; the keepalives are told by kind and number alone, so the
        // channel can be seen to live.
        for (int i = 0; i < r.keepalives_heard; ++i) _debug_line("NET < ", "(datagram) keepalive");
        if (r.keepalive_sent)
            _debug_line("NET > ", "(datagram) keepalive " + std::to_string(_udp.next_out() - 1));
    }
    const uint64_t attempt = _attempt;
    for (std::vector<uint8_t>& body : r.match_bodies) {
        if (_attempt != attempt) return; // the match node ended the connection
        _deliver(std::move(body));
    }
    if (r.warning_lowered) {
        // Recovery says nothing: only the warning's own text is taken back.
        if (_last_error == udp_error()) _last_error.clear();
    }
    if (r.warning_raised) {
        _last_error = udp_error();
        failed.emit("udp", _last_error);
    }
}

void Net::_send_hello() {
    _hello_at = _now();
    const Game* game = Game::current();
    std::string token = _keys.token(); // may create the key file
    send({{"t", "hello"},
          {"name", _my_name},
          {"version", PROTOCOL_VERSION},
          {"loadout", game ? game->match_loadout : std::string("rifle")},
          {"token", token}});
    engine::crypto::secure_wipe(token.data(), token.size());
}

void Net::_receive_text(const std::string& text) {
    std::optional<Json> j = engine::parse_json(text); // depth-capped
    if (_debug) _debug_line("NET < ", j ? engine::json_dump(masked(*j)) : printable(text));
    if (!j || !j->is_object()) return;
    _handle(*j);
}

void Net::_socket_closed(const std::string& close_reason) {
    _ws.reset();
    if (_status == Status::CONNECTING && !_was_open) {
        _fail_attempt();
        return;
    }
    // What ended it: a kick or a refused sign-in announced before the close, else the server's
    // close reason, else a plain loss. A notice left in last_error (a refused purchase, the
    // datagram warning) is not what ended the connection.
    if (!_end_reason.empty())
        _end_text = _end_reason;
    else if (!close_reason.empty())
        _end_text = Game::server_text(close_reason);
    else
        _end_text = engine::tr(LOST_TEXT);
    const std::string text = _end_text;
    disconnect_from(text);
    _leave_world();
}

// An attempt may not hang: a server that accepts the connection but never upgrades it, or never
// answers "hello", would keep the menus waiting with no way to try again. Both limits run on Net's
// clock (the WebSocket client has its own for opening too) and end as a failed attempt.
void Net::_check_time_limits() {
    if (_status != Status::CONNECTING) return;
    const double now = _now();
    const bool opening_late = !_was_open && now - _attempt_at >= OPEN_TIMEOUT_MS;
    const bool welcome_late = _was_open && now - _hello_at >= WELCOME_TIMEOUT_MS;
    if (opening_late || welcome_late) {
        engine::log_warn(opening_late ? "The game server did not open the connection in time"
                                      : "The game server did not answer the sign-in in time");
        _fail_attempt();
    }
}

// ---------------------------------------------------------------------------------------------
// Sign-in messages

const Net::HandlerRow Net::HANDLERS[] = {
    {"welcome", &Net::_on_welcome},
    {"ping", &Net::_on_ping},
    {"error", &Net::_on_error},
    {"kicked", &Net::_on_kicked},
    {"lobbies", &Net::_on_lobbies},
    {"joined", &Net::_on_joined},
    {"lobby", &Net::_on_lobby},
    {"left", &Net::_on_left},
    {"account", &Net::_on_account},
    {"reward", &Net::_on_reward},
    {"shop_ok", &Net::_on_shop_ok},
    {"chat", &Net::_on_chat},
    {"queue", &Net::_on_queue},
    {"queue_status", &Net::_on_queue_status},
    {"queue_left", &Net::_on_queue_left},
    {"match_found", &Net::_on_match_found},
    {"accept_status", &Net::_on_accept_status},
    {"match_cancelled", &Net::_on_match_cancelled},
    {"match_start", &Net::_on_match_start},
};

void Net::_handle(const Json& msg) {
    const Json* type = engine::json_find(msg, "t");
    if (!type || !type->is_string()) return; // not a control message
    const std::string& t = type->get_ref<const std::string&>();
    for (const HandlerRow& row : HANDLERS) {
        if (row.type == t) {
            (this->*row.handler)(msg);
            return;
        }
    }
    _deliver(msg);
}

void Net::_on_welcome(const Json& msg) {
    std::optional<WelcomeMessage> w = WelcomeMessage::from_json(msg, DEFAULT_PORT);
    if (!w) return;
    const uint64_t attempt = _attempt;
    _my_id = w->id;
    _my_name = w->name;
    _status = Status::ONLINE;
    _last_error.clear();
    _watch.reset_session();
    _udp_port = w->has_udp_port && w->udp.port > 0 ? w->udp.port : DEFAULT_PORT;
    // A second welcome on one connection: the running session ends first.
    _udp.stop();
    const NetUdp::StartStatus started = _udp.start(_host, w->udp);
    // Nothing reads the key again; the stored welcome keeps no copy.
    w->wipe_udp_key();
    _welcome = std::move(*w);
    if (started != NetUdp::StartStatus::Ok) {
        static constexpr const char* WHY[] = {"", "invalid session data", "no address for the host",
                                              "the socket was refused"};
        engine::log_warn("The datagram channel did not start: {} {}", WHY[int(started)], _udp.error_text());
        _last_error = engine::tr(UDP_START_TEXT);
        failed.emit("udp", _last_error);
        if (_attempt != attempt) return;
    }
    if (Game* game = Game::current(); game && _welcome.account.is_object()) {
        const engine::Variant account = engine::variant_from_json(_welcome.account);
        if (const engine::Dictionary* record = account.as_dict()) game->apply_account(*record);
        if (_attempt != attempt) return;
    }
    const WelcomeMessage copy = _welcome; // listeners may end the connection while they run
    connected.emit(copy);
}

void Net::_on_ping(const Json& msg) {
    const Json* ts = engine::json_find(msg, "ts");
    if (!ts) return;
    send({{"t", "pong"}, {"ts", *ts}});
}

void Net::_on_error(const Json& msg) {
    const std::string code = net_text(msg, "code").value_or("");
    const std::string text = net_text(msg, "msg").value_or("");
    _start_when_joined = false;
    _last_error = Game::server_error(code, text);
    // The server closes after these two: their text is what ends the connection.
    if (code == "version" || code == "account") _end_reason = _last_error;
    const std::string shown = _last_error;
    failed.emit(code, shown);
}

void Net::_on_kicked(const Json& msg) {
    const std::string reason = net_text(msg, "reason").value_or("");
    _last_error = reason.empty() ? engine::tr(REMOVED_TEXT) : Game::server_text(reason);
    _end_reason = _last_error;
}

// ---------------------------------------------------------------------------------------------
// Debug print

void Net::_debug_line(std::string_view prefix, std::string_view body) const {
    std::string line(prefix);
    line += body.substr(0, engine::utf8_prefix_bytes(body, DEBUG_BODY));
    if (_options.debug_out) {
        _options.debug_out(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace orvel
