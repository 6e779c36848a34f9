// Sections: set-up - polling and dispatch - sending - faults - timers - records - sign-in.
#include "tests/server/test_server.h"

#include "engine/io/json_util.h"
#include "tests/server/reactions.h"

#include <algorithm>
#include <chrono>

namespace test_server {

namespace {

// Datagram reactions have no JSON message, yet react() and Context::msg take a reference, so this
// shared empty object stands in for it.
const Json EMPTY_OBJECT = Json::object();

// The default clock is monotonic, so a change of the wall clock cannot make timers jump. Its zero
// point is arbitrary: only differences between two readings mean anything.
double steady_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A copy with every secret replaced: tokens, passwords and datagram keys never reach a trace.
Json masked(const Json& j) {
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json& e : j) out.push_back(masked(e));
        return out;
    }
    if (!j.is_object()) return j;
    Json out = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // Only text values are replaced. An object or array under one of these names is still
        // walked by masked(), so a token nested deeper is caught as well.
        out[k] =
            (k == "token" || k == "password" || k == "key") && it->is_string() ? Json("***") : masked(*it);
    }
    return out;
}

// At most n bytes of outside text, with control characters shown as '?', so a trace line can
// never drive the terminal it is printed on.
std::string printable(std::string_view s, size_t n) {
    std::string out(s.substr(0, n));
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
    return out;
}

std::string trace_text(const Json& j) {
    std::string s = engine::json_dump(masked(j));
    // Masking comes before the cut, so a secret that straddles byte 300 is already "***" when the
    // text is shortened. A 450-byte dump becomes 303 bytes: 300 and the three dots.
    if (s.size() > 300) s = s.substr(0, 300) + "...";
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

TestServer::TestServer(ServerOptions options) : _options(std::move(options)) {
    // Filled in before anything can ask for the time: now_ms() calls the clock without testing it.
    if (!_options.clock) _options.clock = steady_ms;
    _ws = std::make_unique<WsListener>(_options.tls, _options.ws_port);
    // With udp off the pointer stays null, and the rest of the class tests it: udp_port() gives 0,
    // poll() reads no datagrams, send_datagram() refuses and welcome_for() leaves out "udp".
    if (_options.udp) _udp = std::make_unique<UdpPort>(_options.udp_port);
    install_builtin(_builtin);
}

TestServer::~TestServer() = default;

uint16_t TestServer::port() const {
    return _ws->port();
}

uint16_t TestServer::udp_port() const {
    return _udp ? _udp->port() : 0;
}

bool TestServer::tls() const {
    return _ws->tls();
}

std::string TestServer::url(std::string_view path) const {
    // The test certificate names localhost and 127.0.0.1; a name is what a pinned client checks.
    return (tls() ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(port()) + std::string(path);
}

std::string TestServer::address() const {
    return "127.0.0.1:" + std::to_string(port());
}

double TestServer::now_ms() const {
    return _options.clock();
}

void TestServer::set_handshake(Handshake h) {
    _ws->set_handshake(h);
}

// Peers are appended as they connect and never removed, so walking backwards meets the newest
// first. The result is null only while no connection has ever been seen.
Peer* TestServer::current() {
    for (auto it = _peers.rbegin(); it != _peers.rend(); ++it)
        if ((*it)->is_open()) return it->get();
    return _peers.empty() ? nullptr : _peers.back().get();
}

Peer* TestServer::target(Peer* peer) {
    return peer ? peer : current();
}

void TestServer::on(std::string type, Reaction reaction) {
    // A null reaction is stored as an empty function, which is not the same as no entry: react()
    // finds it and does nothing, while a missing entry falls through to the built-in table.
    _reactions[std::move(type)] = std::move(reaction);
}

void TestServer::restore(const std::string& type) {
    _reactions.erase(type);
}

// Looks only in the built-in table, never in _reactions, so a test's reaction that wraps the
// default through Context::run_default() does not call itself again. A type without a built-in
// does nothing.
void TestServer::run_default(const Context& c) {
    const auto it = _builtin.find(c.type);
    if (it != _builtin.end() && it->second) it->second(c);
}

// The Context methods pass their own peer, so an answer goes back to the connection that sent the
// message even when a newer one is the current peer.
bool Context::send(const Json& m) const {
    return server.send(m, &peer);
}
bool Context::send_text(std::string_view raw) const {
    return server.send_text(raw, &peer);
}
void Context::close(int code, std::string_view reason) const {
    server.close(code, reason, &peer);
}
void Context::reset() const {
    server.reset(&peer);
}
void Context::run_default() const {
    server.run_default(*this);
}

// ---------------------------------------------------------------------------------------------
// Polling and dispatch

void TestServer::poll() {
    ++_polls;
    _ws->poll();
    // New connections must have their Peer before the loop below, which uses the same index for
    // the link and for _peers.
    sync_links();
    for (size_t i = 0; i < _peers.size(); ++i) {
        while (std::optional<WsFrame> f = _ws->pop(i)) handle_message(*_peers[i], std::move(*f));
    }
    if (_udp) {
        for (UdpDatagram& d : _udp->receive()) handle_datagram(std::move(d));
    }
    // Follows both message loops so that a player's last words still act on the lobby it is about
    // to leave.
    handle_ends();
    run_timers();
    _ws->poll();
    // The second pass of the WebSocket layer may have changed link states, so the copies are
    // refreshed for the test that looks at them between polls.
    sync_links();
}

// Keeps _peers[i] matched to link i by adding the missing peers at the end. Each Peer sits behind
// its own pointer, so a Peer& held by a running reaction stays valid when the vector grows.
void TestServer::sync_links() {
    while (_peers.size() < _ws->link_count()) {
        auto p = std::make_unique<Peer>();
        p->index = int(_peers.size());
        _peers.push_back(std::move(p));
    }
    for (size_t i = 0; i < _peers.size(); ++i) _peers[i]->link = _ws->info(i);
}

void TestServer::handle_ends() {
    // A player whose connection ended leaves its lobby, as on a real server; after its last
    // messages were handled.
    _ended_seen.resize(_peers.size(), false);
    for (size_t i = 0; i < _peers.size(); ++i) {
        // link.ended stays in view on later polls, so _ended_seen makes the departure happen once.
        // A peer that never got a welcome has no player to drop.
        if (_ended_seen[i] || !_peers[i]->link.ended) continue;
        _ended_seen[i] = true;
        if (_peers[i]->welcomed) reactions::drop_player(*this, _peers[i]->player_id);
    }
}

void TestServer::handle_message(Peer& p, WsFrame frame) {
    ClientMessage m{.peer = p.index, .poll = _polls, .at_ms = now_ms(), .binary = frame.binary};
    m.raw = std::move(frame.data);
    if (!m.binary) {
        // Text that is not a JSON object leaves json null and type empty. It is still traced and
        // recorded below, but nothing reacts to it.
        if (std::optional<Json> j = engine::parse_json_object(m.raw)) {
            m.json = std::move(*j);
            m.type = engine::json_get_string(m.json, "t");
        }
    }
    trace("<", p.index,
          m.binary             ? "(binary " + std::to_string(m.raw.size()) + " bytes)"
          : m.json.is_object() ? trace_text(m.json)
                               : "(not a JSON object) " + printable(m.raw, 80));
    // Copied before m is moved into the records. The copy also backs the string_view that react()
    // hands to the reaction, so it must not live inside _messages.
    const std::string type = m.type;
    _messages.push_back(std::move(m));
    if (!type.empty()) react(p, type, _messages.back().json, nullptr);
}

void TestServer::handle_datagram(UdpDatagram d) {
    ClientDatagram rec{.poll = _polls, .at_ms = now_ms(), .raw = std::move(d.data)};
    Peer* owner = nullptr;
    if (rec.raw.size() >= 4) {
        // The first four bytes name the session, lowest byte first: 01 02 00 00 gives 1 + 2 * 256
        // = 513.
        const uint32_t session = uint32_t(rec.raw[0]) | (uint32_t(rec.raw[1]) << 8) |
                                 (uint32_t(rec.raw[2]) << 16) | (uint32_t(rec.raw[3]) << 24);
        for (auto it = _peers.rbegin(); it != _peers.rend() && !owner; ++it)
            // A session lives as long as its connection: a real server forgets it at the end.
            if ((*it)->udp.session != 0 && (*it)->udp.session == session && !(*it)->link.ended)
                owner = it->get();
    }
    if (!owner) {
        // Too short to name a session, or a session nobody has: refused before the tag.
        rec.error = rec.raw.size() < MIN_DATAGRAM || rec.raw.size() > MAX_DATAGRAM ? OpenError::Size
                                                                                   : OpenError::Session;
        _datagrams.push_back(std::move(rec));
        return;
    }
    rec.peer = owner->index;
    // The last accepted counter goes in with the keys, and the outcome comes back as an error and
    // a counter. Both are recorded, so a test can see why a datagram was refused.
    Opened o = open(owner->udp, owner->udp_last_in, rec.raw);
    rec.error = o.error;
    rec.counter = o.counter;
    if (!rec.opened()) {
        _datagrams.push_back(std::move(rec));
        return;
    }
    // Counter and return address change only after the datagram opened. A refused one neither
    // raises the accepted counter nor redirects what the server sends. d.from is still intact here
    // because only d.data was moved out.
    owner->udp_last_in = o.counter;
    owner->udp_from = d.from;
    rec.body = std::move(o.body);
    if (rec.kind() == CLIENT_INPUT) {
        rec.input = decode_input(rec.body);
        // The record keeps both outcomes apart: an input body that does not decode is marked bad
        // and stays in the records, but triggers no "udp:input" reaction below.
        rec.bad_input = !rec.input;
    }
    _datagrams.push_back(std::move(rec));
    const ClientDatagram& stored = _datagrams.back();
    // A datagram of another kind that opened is recorded without any reaction.
    if (stored.kind() == CLIENT_KEEPALIVE) {
        react(*owner, "udp:keepalive", EMPTY_OBJECT, nullptr);
    } else if (stored.input) {
        const ClientInput input = *stored.input; // the record may move while reactions add more
        react(*owner, "udp:input", EMPTY_OBJECT, &input);
    }
}

void TestServer::react(Peer& p, std::string_view type, const Json& msg, const ClientInput* input) {
    // The message is copied: a reaction may record or send, which can move the records.
    const Json copy = msg;
    const Context c{*this, p, type, copy, input};
    const auto over = _reactions.find(type);
    // An entry set by on() wins even when it is empty; that is how ignore() silences a type. The
    // built-in runs only when there is no entry at all.
    if (over != _reactions.end()) {
        if (over->second) over->second(c);
        return;
    }
    run_default(c);
}

void TestServer::trace(std::string_view direction, int peer, std::string_view text) const {
    if (!_options.trace) return;
    std::string line = "[" + std::to_string(peer) + "] " + std::string(direction) + " " + std::string(text);
    _options.trace(line);
}

// ---------------------------------------------------------------------------------------------
// Sending

bool TestServer::send(const Json& m, Peer* peer) {
    Peer* p = target(peer);
    if (!p) return false;
    const std::string text = engine::json_dump(m);
    // Traced and recorded only once the listener has taken the message, so sent() holds no refused
    // ones. The record keeps the full text; masking applies to the trace alone.
    if (!_ws->send(size_t(p->index), {false, text})) return false;
    trace(">", p->index, trace_text(m));
    _sent.push_back(
        {.peer = p->index, .poll = _polls, .at_ms = now_ms(), .via = SentVia::Text, .text = text});
    return true;
}

bool TestServer::send_text(std::string_view raw, Peer* peer) {
    Peer* p = target(peer);
    if (!p || !_ws->send(size_t(p->index), {false, std::string(raw)})) return false;
    trace(">", p->index, "(raw text) " + printable(raw, 80));
    _sent.push_back({.peer = p->index,
                     .poll = _polls,
                     .at_ms = now_ms(),
                     .via = SentVia::Text,
                     .text = std::string(raw)});
    return true;
}

bool TestServer::send_binary(std::span<const uint8_t> body, Peer* peer) {
    Peer* p = target(peer);
    if (!p || !_ws->send(size_t(p->index), {true, std::string(body.begin(), body.end())})) return false;
    _sent.push_back({.peer = p->index,
                     .poll = _polls,
                     .at_ms = now_ms(),
                     .via = SentVia::Binary,
                     .body = Bytes(body.begin(), body.end())});
    return true;
}

bool TestServer::send_datagram(Peer& p, Bytes datagram, Bytes body) {
    // The gate for sealed and raw datagrams alike: silence mode, no socket, or a peer whose
    // address is not yet known because none of its datagrams has opened.
    if (_udp_silent || !_udp || !p.udp_from.valid) return false;
    if (!_udp->send_to(datagram, p.udp_from)) return false;
    _sent.push_back({.peer = p.index,
                     .poll = _polls,
                     .at_ms = now_ms(),
                     .via = SentVia::Udp,
                     .body = std::move(body),
                     .datagram = datagram});
    // Kept per peer besides the record in _sent, so clear_records() does not take away the
    // datagram a replay needs. The move comes last because _sent has just copied the same bytes.
    p.udp_sent.push_back(std::move(datagram));
    return true;
}

bool TestServer::send_udp(std::span<const uint8_t> body, Peer* peer) {
    Peer* p = target(peer);
    // Tested before sealing so that a send that cannot go out does not use up a counter.
    if (!p || p->udp.session == 0 || !p->udp_from.valid || _udp_silent) return false;
    // The counter rises with every sealed datagram, so no two under one session key share a
    // number, even if the socket then refuses the send.
    Bytes datagram = seal(p->udp, p->udp_next_out++, body);
    return send_datagram(*p, std::move(datagram), Bytes(body.begin(), body.end()));
}

bool TestServer::send_udp_raw(std::span<const uint8_t> datagram, Peer* peer) {
    Peer* p = target(peer);
    // Raw bytes need a known address but no session, and are recorded with an empty body because
    // nothing here was sealed.
    return p && send_datagram(*p, Bytes(datagram.begin(), datagram.end()), {});
}

bool TestServer::send_body(std::span<const uint8_t> body, Channel via, Peer* peer) {
    return via == Channel::Udp ? send_udp(body, peer) : send_binary(body, peer);
}

bool TestServer::send_ack(const AckOut& ack, Channel via, Peer* peer) {
    return send_body(encode_ack(ack), via, peer);
}

bool TestServer::send_snapshot(uint32_t server_ms, std::span<const SoldierState> soldiers, Channel via,
                               Peer* peer) {
    if (via == Channel::Ws) return send_binary(encode_snapshot(server_ms, soldiers), peer);
    bool ok = true;
    // The loop body runs at least once, so an empty list still sends one snapshot with no
    // soldiers. With a limit of N, 2N + 1 soldiers go out as parts of N, N and 1, all with the
    // same server_ms.
    do {
        const auto part = soldiers.first(std::min(soldiers.size(), MAX_ENTRIES_PER_DATAGRAM));
        // The send stands left of && so that it runs even after an earlier part failed. The result
        // is true only if every part went out.
        ok = send_udp(encode_snapshot(server_ms, part), peer) && ok;
        soldiers = soldiers.subspan(part.size());
    } while (!soldiers.empty());
    return ok;
}

void TestServer::close(int code, std::string_view reason, Peer* peer) {
    Peer* p = target(peer);
    if (!p) return;
    trace(">", p->index, "(close " + std::to_string(code) + " " + printable(reason, 123) + ")");
    _ws->close(size_t(p->index), code, reason);
    // Refreshes the link copies at once instead of at the next poll, so is_open() and current()
    // already take the listener's new state into account.
    sync_links();
}

void TestServer::reset(Peer* peer) {
    Peer* p = target(peer);
    if (!p) return;
    trace(">", p->index, "(reset)");
    _ws->reset(size_t(p->index));
    sync_links();
}

void TestServer::send_hostile(HostileText kind, Peer* peer) {
    for (const std::string& text : hostile_messages(kind)) send_text(text, peer);
}

// ---------------------------------------------------------------------------------------------
// Faults

Bytes TestServer::inject_flipped_bit(size_t bit, std::span<const uint8_t> body, Peer* peer) {
    Peer* p = target(peer);
    if (!p || p->udp.session == 0) return {};
    const Bytes keepalive{SERVER_KEEPALIVE};
    Bytes d = seal(p->udp, p->udp_next_out++, body.empty() ? std::span<const uint8_t>(keepalive) : body);
    // A bit beyond the datagram sends nothing and returns an empty result, though the counter
    // taken for sealing is spent.
    if (bit >= d.size() * 8) return {};
    // Bit 10 is in byte 10 / 8 = 1 with mask 1 << 2 = 4. Flipping the same bit again would restore
    // the original.
    d[bit / 8] ^= uint8_t(1u << (bit % 8));
    return send_udp_raw(d, p) ? d : Bytes{};
}

std::vector<Bytes> TestServer::inject(UdpFault fault, std::span<const uint8_t> body, Peer* peer) {
    Peer* p = target(peer);
    if (!p || p->udp.session == 0) return {};
    // All datagrams are built before the first is sent. The pointer to the last one sent leads
    // into udp_sent, which send_udp_raw() grows and may move.
    const std::vector<Bytes> out =
        fault_datagrams(fault, p->udp, p->udp_next_out, body,
                        p->udp_sent.empty() ? nullptr : &p->udp_sent.back(), previous_session(*p));
    for (const Bytes& d : out) send_udp_raw(d, p);
    return out;
}

// Finds the peer's current session in the list of all sessions handed out and steps to the one
// before it. If peer 0 got A, peer 1 got B and peer 0 then got C, peer 0 yields B. The pointer
// leads into _sessions, so the next welcome may invalidate it.
const SessionKeys* TestServer::previous_session(const Peer& peer) const {
    for (auto it = _sessions.rbegin(); it != _sessions.rend(); ++it) {
        if (it->second.session == peer.udp.session) {
            ++it;
            return it == _sessions.rend() ? nullptr : &it->second;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Timers

TimerId TestServer::at(double ms, std::function<void()> fn) {
    const TimerId id = _next_timer++;
    _timers.push_back({id, ms, std::move(fn)});
    return id;
}

TimerId TestServer::after(double delay_ms, std::function<void()> fn) {
    return at(now_ms() + delay_ms, std::move(fn));
}

// An unknown id, or one whose timer already ran, removes nothing. A timer can cancel others while
// it runs, since its own entry is already gone.
void TestServer::cancel(TimerId id) {
    std::erase_if(_timers, [id](const Timer& t) { return t.id == id; });
}

void TestServer::run_timers() {
    // A timer may add timers that are due at once; they run in this same poll, in order. The cap
    // only stops a test whose timers keep re-adding themselves at the same time.
    for (int guard = 0; guard < 100000; ++guard) {
        // Read again for each timer, so one that advances a fake clock can make further timers due
        // in the same poll.
        const double now = now_ms();
        auto next = _timers.end();
        for (auto it = _timers.begin(); it != _timers.end(); ++it) {
            if (it->due > now) continue;
            // Earliest due time first, then lowest id: timers 9 (due 40), 3 (due 50) and 2 (due
            // 50) run as 9, 2, 3.
            if (next == _timers.end() || it->due < next->due || (it->due == next->due && it->id < next->id))
                next = it;
        }
        if (next == _timers.end()) return;
        // The function is taken out and its entry erased before the call. The call may add or
        // cancel timers, which would invalidate the iterator and could destroy a function still
        // stored in the list.
        std::function<void()> fn = std::move(next->fn);
        _timers.erase(next);
        if (fn) fn();
    }
}

// ---------------------------------------------------------------------------------------------
// Records

std::vector<const ClientMessage*> TestServer::messages_of(std::string_view type, const Peer* peer) const {
    std::vector<const ClientMessage*> out;
    for (const ClientMessage& m : _messages)
        if (m.type == type && (!peer || m.peer == peer->index)) out.push_back(&m);
    return out;
}

size_t TestServer::count_of(std::string_view type, const Peer* peer) const {
    return messages_of(type, peer).size();
}

const ClientMessage* TestServer::last_of(std::string_view type, const Peer* peer) const {
    const auto all = messages_of(type, peer);
    return all.empty() ? nullptr : all.back();
}

std::vector<const ClientDatagram*> TestServer::opened_datagrams(const Peer* peer, uint8_t kind) const {
    std::vector<const ClientDatagram*> out;
    for (const ClientDatagram& d : _datagrams)
        if (d.opened() && (!peer || d.peer == peer->index) && (kind == 0 || d.kind() == kind))
            out.push_back(&d);
    return out;
}

std::vector<ClientCommand> TestServer::commands(const Peer* peer) const {
    std::vector<ClientCommand> out;
    std::vector<std::pair<int, uint32_t>> seen;
    for (const ClientDatagram& d : _datagrams) {
        if (!d.input || (peer && d.peer != peer->index)) continue;
        for (const ClientCommand& c : d.input->commands) {
            // A command repeated in several inputs counts once. The peer is part of the key
            // because two clients may use the same sequence number.
            const std::pair key{d.peer, c.seq};
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            out.push_back(c);
        }
    }
    return out;
}

// Forgets only what was recorded. Peers, sessions, counters, timers and lobbies go on as before,
// so this can be called in the middle of a connection.
void TestServer::clear_records() {
    _messages.clear();
    _datagrams.clear();
    _sent.clear();
}

// ---------------------------------------------------------------------------------------------
// Sign-in

Json TestServer::welcome_for(Peer& peer, const Json& hello) {
    // Session 0 means the peer had no welcome yet, so there is nothing to keep.
    if (peer.udp.session != 0) peer.old_sessions.push_back(peer.udp);
    peer.udp = SessionKeys::random();
    // A new session starts with fresh counters and no address: the server can send no datagram
    // until the client's first one under the new key has opened. Clearing udp_sent keeps replays
    // within the current session.
    peer.udp_next_out = 1;
    peer.udp_last_in = 0;
    peer.udp_from = {};
    peer.udp_sent.clear();
    _sessions.emplace_back(peer.index, peer.udp);

    if (!peer.welcomed) peer.player_id = _state.next_player_id++; // a second hello keeps the id
    peer.welcomed = true;
    peer.name = engine::json_get_string(hello, "name");
    peer.token = engine::json_get_string(hello, "token");
    peer.loadout = engine::json_get_string(hello, "loadout");

    Json w = {{"t", "welcome"}, {"id", peer.player_id}, {"name", peer.name}};
    if (_udp) {
        w["udp"] = {{"session", peer.udp.session}, {"key", peer.udp.key_hex()}, {"port", udp_port()}};
    }
    // Copied into the message, so the caller can alter the welcome without changing the stored
    // account.
    w["account"] = _state.account(peer.token);
    // Runs last, so a catalogue entry with the name of a field set above, such as "id", replaces
    // it in the message.
    for (auto it = _state.catalogue.begin(); it != _state.catalogue.end(); ++it) w[it.key()] = *it;
    return w;
}

void TestServer::broadcast_lobby(const Lobby& lobby) {
    const Json info = ServerState::info(lobby);
    // Members without a peer, such as those a test added by hand, are passed over.
    for (const LobbyMember& m : lobby.players)
        if (Peer* p = peer_of_player(m.id)) send(info, p);
}

Peer* TestServer::peer_of_player(int64_t player_id) {
    for (auto it = _peers.rbegin(); it != _peers.rend(); ++it)
        if ((*it)->welcomed && (*it)->player_id == player_id) return it->get();
    return nullptr;
}

} // namespace test_server
