// TestServer: a scripted game server for the client's tests, on the loopback.
//
// It speaks the server side of both channels: the message channel (WebSocket, ws:// or wss://,
// JSON objects typed by "t", and binary bodies) and the sealed datagram channel (one UDP socket;
// a fresh session and key in every welcome). It simulates nothing: every position, hit and
// verdict it sends comes from the test or the script. What it does:
// - reacts to every client message: each type has a built-in reaction (the welcome, lobbies,
//   matchmaking, the account shop, chat; see reactions.h) that a test replaces, wraps or
//   silences with on(); datagrams react as the types "udp:keepalive" (built in: answered with a
//   server keepalive) and "udp:input" (built in: nothing);
// - records every client message and every datagram (opened or refused, and why), with the poll
//   number and the server time at which it arrived, and everything it sent;
// - sends on request: JSON, raw text, binary bodies by WebSocket or sealed datagram,
//   acknowledgements and snapshots, closes with any code and reason, resets;
// - injects faults on request (faults.h): bad datagrams, handshake refusals, hostile JSON;
// - keeps a clock that a test may replace with a fake one, and runs timers on it.
//
// Order inside one poll(): the WebSocket layer runs, then each connection's new messages are
// handled (connections in order, messages in arrival order), then every waiting datagram, then
// the connections that ended (their players leave their lobbies), then every timer that is due
// (in order of time, then of creation), then the WebSocket layer again so that what was sent
// goes out. Nothing happens between polls and nothing blocks, so a test that
// polls the client and the server in turn on one thread sees the same order on every run.
//
// Glossary:
// - peer: one accepted WebSocket connection, numbered 0, 1, 2 ... ("the current peer" is the
//   newest one still open; sends without a peer go to it).
// - session: the datagram session of a welcome (SessionKeys); a peer has one after its welcome.
// - poll: one call of poll(); its number is the "frame" in the records.
#pragma once

#include "tests/server/bodies.h"
#include "tests/server/faults.h"
#include "tests/server/sealed.h"
#include "tests/server/server_state.h"
#include "tests/server/udp_port.h"
#include "tests/server/ws_listener.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test_server {

class TestServer;

// A clock a test steps by hand: share its source() with the server (and the client). It must
// outlive everything that reads its source.
class FakeClock {
public:
    explicit FakeClock(double start_ms = 1000.0) : _now(start_ms) {}
    double now() const { return _now; }
    void advance(double ms) { _now += ms; }
    void set(double ms) { _now = ms; }
    std::function<double()> source() {
        return [this] { return _now; };
    }

private:
    double _now;
};

struct ServerOptions {
    const TlsIdentity* tls = nullptr;   // wss:// with this certificate (read at construction)
    std::function<double()> clock = {}; // server time in ms; the monotonic clock when empty
    uint16_t ws_port = 0;               // 0: an ephemeral port
    uint16_t udp_port = 0;              // 0: an ephemeral port
    bool udp = true;                    // open the datagram socket
    // Called with a line for everything received and sent (the executable prints them);
    // tokens, passwords and session keys are masked.
    std::function<void(std::string_view)> trace = {};
};

struct Peer {
    int index = 0; // 0, 1, 2 ... in order of connection
    // The message channel.
    WsLinkInfo link = {}; // a copy, refreshed every poll
    // Sign-in, filled by welcome_for().
    bool welcomed = false;
    int64_t player_id = 0;
    std::string name = {};
    std::string token = {};
    std::string loadout = {};
    // The datagram channel: the session of its newest welcome (session 0 before).
    SessionKeys udp = {};
    std::vector<SessionKeys> old_sessions = {}; // earlier welcomes on this connection
    UdpEndpoint udp_from = {};                  // learnt from its newest datagram that opened
    uint64_t udp_next_out = 1;                  // counter of the next datagram the server seals
    uint64_t udp_last_in = 0;                   // highest counter accepted from the client
    std::vector<Bytes> udp_sent = {};           // every datagram sent to it, for replays
    // Matchmaking offer held for it (built-in reactions).
    std::string offered_queue = {};

    bool is_open() const { return link.upgraded && !link.closing && !link.ended; }
};

// What a reaction gets: the server, the peer and the message (an empty object for datagrams).
struct Context {
    TestServer& server;
    Peer& peer;
    std::string_view type;              // "hello", ..., "udp:keepalive", "udp:input"
    const Json& msg;                    // the client's message
    const ClientInput* input = nullptr; // for "udp:input"

    bool send(const Json& m) const;
    bool send_text(std::string_view raw) const;
    void close(int code = 1000, std::string_view reason = {}) const;
    void reset() const;
    // Runs the built-in reaction of this type (a test's reaction can wrap it).
    void run_default() const;
};
using Reaction = std::function<void(const Context&)>;

struct ClientMessage {
    int peer = -1;
    uint64_t poll = 0;
    double at_ms = 0.0;
    bool binary = false;
    std::string raw = {};  // the payload as received
    Json json = {};        // the object when the text parsed as one; null otherwise
    std::string type = {}; // its "t" when that is a text; empty otherwise
};

struct ClientDatagram {
    int peer = -1; // the peer whose session the datagram named; -1 when none did
    uint64_t poll = 0;
    double at_ms = 0.0;
    Bytes raw = {};
    OpenError error = OpenError::None;
    uint64_t counter = 0;
    Bytes body = {};                       // when it opened
    std::optional<ClientInput> input = {}; // when the body is an InputPacket that decodes
    bool bad_input = false;                // kind 3 whose length or count does not add up

    bool opened() const { return error == OpenError::None; }
    uint8_t kind() const { return body.empty() ? 0 : body[0]; }
};

enum class SentVia { Text, Binary, Udp };
struct ServerSent {
    int peer = -1;
    uint64_t poll = 0;
    double at_ms = 0.0;
    SentVia via = SentVia::Text;
    std::string text = {}; // Text
    Bytes body = {};       // Binary, and the body of a sealed Udp datagram (empty for raw ones)
    Bytes datagram = {};   // Udp: the bytes on the wire
};

enum class Channel { Udp, Ws };

using TimerId = uint64_t;

class TestServer {
public:
    explicit TestServer(ServerOptions options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Where to connect.
    uint16_t port() const;
    uint16_t udp_port() const;
    bool tls() const;
    // "ws://127.0.0.1:P" or "wss://localhost:P", with the path appended.
    std::string url(std::string_view path = "") const;
    // "127.0.0.1:P", the form of an address a player types.
    std::string address() const;

    void poll();
    uint64_t polls() const { return _polls; }
    double now_ms() const;

    // --- peers --------------------------------------------------------------------------------
    size_t peer_count() const { return _peers.size(); }
    Peer& peer(size_t index) { return *_peers.at(index); }
    // The newest open peer, else the newest peer, else null.
    Peer* current();
    // What the server does at the upgrade of connections accepted from now on.
    void set_handshake(Handshake h);

    // --- reactions ----------------------------------------------------------------------------
    // Replaces the reaction to a message type (null: record only).
    void on(std::string type, Reaction reaction);
    void ignore(std::string type) { on(std::move(type), nullptr); }
    // Back to the built-in reaction.
    void restore(const std::string& type);
    void run_default(const Context& c);
    // Off: client keepalives are not answered (the silence tests). On by default.
    void set_answer_keepalives(bool on) { _answer_keepalives = on; }
    bool answers_keepalives() const { return _answer_keepalives; }
    // On: nothing at all goes out on the datagram channel.
    void set_udp_silent(bool on) { _udp_silent = on; }

    // --- sending (to the current peer when peer is null); false when it cannot go out --------
    bool send(const Json& m, Peer* peer = nullptr);
    bool send_text(std::string_view raw, Peer* peer = nullptr);
    bool send_binary(std::span<const uint8_t> body, Peer* peer = nullptr);
    // Seals the body with the peer's session and next counter under a fresh IV and sends it to
    // where the peer's datagrams come from (known after its first datagram that opened).
    bool send_udp(std::span<const uint8_t> body, Peer* peer = nullptr);
    bool send_udp_raw(std::span<const uint8_t> datagram, Peer* peer = nullptr);
    bool send_body(std::span<const uint8_t> body, Channel via, Peer* peer = nullptr);
    bool send_ack(const AckOut& ack, Channel via = Channel::Udp, Peer* peer = nullptr);
    // Splits over several datagrams of at most MAX_ENTRIES_PER_DATAGRAM soldiers each by UDP;
    // one binary message by WebSocket.
    bool send_snapshot(uint32_t server_ms, std::span<const SoldierState> soldiers, Channel via = Channel::Udp,
                       Peer* peer = nullptr);
    void close(int code = 1000, std::string_view reason = {}, Peer* peer = nullptr);
    // Drops the TCP connection with a reset: no close frame.
    void reset(Peer* peer = nullptr);

    // --- faults -------------------------------------------------------------------------------
    // Sends the fault's datagrams (body: what a sealed one carries, a server keepalive when
    // empty) and returns them. Replay needs an earlier datagram, OldSession an earlier session.
    std::vector<Bytes> inject(UdpFault fault, std::span<const uint8_t> body = {}, Peer* peer = nullptr);
    // Flips one bit of a freshly sealed datagram; bit counts from the first byte's lowest bit.
    Bytes inject_flipped_bit(size_t bit, std::span<const uint8_t> body = {}, Peer* peer = nullptr);
    void send_hostile(HostileText kind, Peer* peer = nullptr);

    // --- time ---------------------------------------------------------------------------------
    TimerId at(double ms, std::function<void()> fn);
    TimerId after(double delay_ms, std::function<void()> fn);
    void cancel(TimerId id);

    // --- records ------------------------------------------------------------------------------
    // References and pointers into messages() and datagrams() stay valid until the next poll()
    // or clear_records(), those into sent() until the next send; copy what must outlive them.
    const std::vector<ClientMessage>& messages() const { return _messages; }
    // The messages of a type (of one peer when given), in arrival order.
    std::vector<const ClientMessage*> messages_of(std::string_view type, const Peer* peer = nullptr) const;
    size_t count_of(std::string_view type, const Peer* peer = nullptr) const;
    const ClientMessage* last_of(std::string_view type, const Peer* peer = nullptr) const;
    const std::vector<ClientDatagram>& datagrams() const { return _datagrams; }
    // Datagrams of a peer that opened, with a body of this kind (0: any).
    std::vector<const ClientDatagram*> opened_datagrams(const Peer* peer = nullptr, uint8_t kind = 0) const;
    // Every command received, once each, in the order first seen.
    std::vector<ClientCommand> commands(const Peer* peer = nullptr) const;
    const std::vector<ServerSent>& sent() const { return _sent; }
    void clear_records();

    // --- state of the built-in reactions -----------------------------------------------------
    ServerState& state() { return _state; }
    // A welcome for this hello: a fresh session and key for the peer, the next player id, the
    // account of its token and the catalogue. Marks the peer signed in; the caller may change
    // the message before sending it.
    Json welcome_for(Peer& peer, const Json& hello);
    // Sends "lobby" to every member of the lobby that has a connection.
    void broadcast_lobby(const Lobby& lobby);
    // The peer of a player id, or null.
    Peer* peer_of_player(int64_t player_id);
    // The newest session before the peer's current one (of any connection), or null.
    const SessionKeys* previous_session(const Peer& peer) const;

private:
    struct Timer {
        TimerId id;
        double due;
        std::function<void()> fn;
    };

    Peer* target(Peer* peer);
    void sync_links();
    void handle_ends();
    void handle_message(Peer& p, WsFrame frame);
    void handle_datagram(UdpDatagram d);
    void react(Peer& p, std::string_view type, const Json& msg, const ClientInput* input);
    void run_timers();
    bool send_datagram(Peer& p, Bytes datagram, Bytes body);
    void trace(std::string_view direction, int peer, std::string_view text) const;
    static void install_builtin(std::map<std::string, Reaction, std::less<>>& table);

    ServerOptions _options;
    ServerState _state;
    std::unique_ptr<WsListener> _ws;
    std::unique_ptr<UdpPort> _udp;
    std::vector<std::unique_ptr<Peer>> _peers;
    std::map<std::string, Reaction, std::less<>> _builtin;
    std::map<std::string, Reaction, std::less<>> _reactions;
    std::vector<std::pair<int, SessionKeys>> _sessions; // every session handed out, in order
    bool _answer_keepalives = true;
    bool _udp_silent = false;
    std::vector<bool> _ended_seen; // peers whose end was handled
    std::vector<Timer> _timers;
    TimerId _next_timer = 1;
    uint64_t _polls = 0;
    std::vector<ClientMessage> _messages;
    std::vector<ClientDatagram> _datagrams;
    std::vector<ServerSent> _sent;
};

} // namespace test_server
