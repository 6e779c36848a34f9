// The server's text messages, each handled by Net as it arrives on a signed-in connection. The
// scripted test server puts the session in a known state first (a lobby of three, a running
// search and a match offer), then sends the input as one text message and a ping behind it; once
// the pong is back, every effect of the input is complete. What Net promises:
// - a text that is not a control message (not a JSON object with a text "t"), and a message that
//   lacks what its record requires, changes no state of Net or Game, emits nothing and reaches
//   no match node;
// - a type Net does not handle itself reaches the attached match node once, as it came, and
//   changes nothing else;
// - counts and times stay inside their ranges whatever the numbers said (the routing queue, the
//   tick rate, the queue's size, the offer's countdown); the texts it keeps for the menus are
//   UTF-8; the debug print stays within its length and never shows the account key or the
//   datagram key.
// A message that ends the connection (a kick, a server close) or starts a datagram session of
// its own (a welcome) is followed by a fresh sign-in before the next input.
#include "engine/core/utf8.h"
#include "engine/core/variant_json.h"
#include "engine/io/json_util.h"
#include "engine/io/user_data.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/online/net.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/game/core/fake_platform.h"
#include "tests/server/pump.h"
#include "tests/server/test_server.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Json;
using orvel::Net;

constexpr int64_t I32_MAX = std::numeric_limits<int32_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr double DAY_MS = 24 * 3600 * 1000.0;
constexpr size_t DEBUG_PREFIX = 6; // "NET < "

// A match node that keeps what reaches it.
class RecordingMatch : public engine::Node, public orvel::MatchNode {
public:
    RecordingMatch() : engine::Node("RecordingMatch") {}
    std::vector<Json> messages;
    size_t bodies = 0;
    void on_message(const Json& m) override { messages.push_back(m); }
    void on_snapshot(std::span<const uint8_t>) override { ++bodies; }
};

struct Harness {
    test_server::FakeClock clock;
    FakeDevice device;
    engine::SceneTree tree;
    orvel::Game* game = nullptr;
    Net* net = nullptr;
    RecordingMatch* match = nullptr;
    std::unique_ptr<test_server::TestServer> server;
    std::vector<std::string> debug_lines;
    int emitted = 0; // Net's signals since the input went out
    int marks = 0;

    Harness() {
        device.dir = fuzz::scratch_dir();
        engine::set_user_data_dir(fuzz::scratch_dir() + "/data");
        tree.on_scene_load_failed = [](const std::string&) {}; // a match's world is not loaded here
        game = tree.root()->add(make_game(device));
        server =
            std::make_unique<test_server::TestServer>(test_server::ServerOptions{.clock = clock.source()});
        net = tree.root()->add(std::make_unique<Net>(orvel::NetOptions{
            .clock = clock.source(), .debug = true, .debug_out = [this](std::string_view line) {
                debug_lines.emplace_back(line);
            }}));
        match = tree.root()->add(std::make_unique<RecordingMatch>());
        const auto count = [this](auto&&...) { ++emitted; };
        net->connected.connect(count);
        net->disconnected.connect(count);
        net->failed.connect(count);
        net->lobbies_listed.connect(count);
        net->lobby_changed.connect(count);
        net->joined_lobby.connect(count);
        net->left_lobby.connect(count);
        net->chat_received.connect(count);
        net->search_changed.connect(count);
        net->offer_changed.connect(count);
        net->reward.connect(count);
        net->shop_done.connect(count);
    }

    void step() {
        tree.step(1.0 / 60.0);
        server->poll();
    }
    template <class Done> bool pump(Done&& done) {
        return test_server::pump_until([&] { step(); }, done, 200000, std::chrono::seconds(20));
    }
    bool sign_in() {
        net->connect_to(server->address(), "Fuzzer");
        return pump([&] { return net->is_online() && net->udp().is_started(); });
    }
    // Sends a ping behind everything sent so far; true once its pong is back (false when the
    // connection ended first).
    bool settle() {
        const std::string ts = "mark" + std::to_string(++marks);
        server->send({{"t", "ping"}, {"ts", ts}});
        pump([&] {
            const auto* p = server->last_of("pong");
            return !net->is_online() || (p && p->json.value("ts", "") == ts);
        });
        return net->is_online();
    }
    test_server::Peer& peer() { return *server->current(); }

    // The session every input meets: in a lobby of three, searching, with an offer.
    void base_session() {
        const int64_t me = net->my_id();
        server->send({{"t", "queue_left"}});
        server->send({{"t", "lobby"},
                      {"id", 4},
                      {"name", "Yard"},
                      {"code", "YARD04"},
                      {"host", me},
                      {"phase", "waiting"},
                      {"rules", {{"mode", "tdm"}, {"map", "yard"}}},
                      {"players",
                       {{{"id", me}, {"name", "Fuzzer"}, {"team", 0}},
                        {{"id", 8}, {"name", "Remote"}, {"team", 1}},
                        {{"id", 9}, {"name", "Mate"}, {"team", 0}}}}});
        server->send({{"t", "queue"}, {"queue", "casual"}, {"name", "Casual"}, {"waiting", 3}});
        server->send(
            {{"t", "match_found"}, {"queue", "casual"}, {"name", "Casual"}, {"total", 2}, {"accept_in", 20}});
        game->mode = "menu";
        game->map_id.clear();
        game->net_rules = engine::Dictionary();
        net->attach(*match); // a match start forgets the node
    }
};

Harness* g = nullptr;

// Everything of Net and Game that a message may change, as one value to compare.
Json state() {
    const Net& n = *g->net;
    Json s = {{"status", int(n.status())},
              {"me", n.my_id()},
              {"name", n.my_name()},
              {"welcome", n.welcome().raw},
              {"last_error", n.last_error()},
              {"end_text", n.end_text()},
              {"queued", n.queued()},
              {"has_match", n.has_match()},
              {"survival", n.survival_pending()}};
    if (n.lobby()) {
        Json players = Json::array();
        for (const orvel::RosterEntry& p : n.lobby()->players)
            players.push_back({p.id, p.name, p.team, p.ping, p.host, p.look});
        s["lobby"] = {n.lobby()->raw, players};
    }
    if (n.search())
        s["search"] = {n.search()->queue, n.search()->name, n.search()->waiting, n.search()->since};
    if (n.offer())
        s["offer"] = {n.offer()->queue,    n.offer()->name,        n.offer()->total,
                      n.offer()->accepted, n.offer()->accepted_me, n.offer()->until};
    const orvel::Game& game = *g->game;
    s["game"] = {game.mode,
                 game.map_id,
                 engine::variant_to_json(engine::Variant(game.net_rules)),
                 engine::variant_to_json(engine::Variant(game.account)),
                 game.credits,
                 game.owned_guns,
                 game.gun_skins_owned};
    return s;
}

// The types Net handles itself, with what each requires of its message; a message without it is
// refused whole.
struct OwnType {
    std::string_view type;
    bool (*takes)(const Json& m);
};
const OwnType OWN_TYPES[] = {
    {"welcome", [](const Json& m) { return bool(orvel::WelcomeMessage::from_json(m, Net::DEFAULT_PORT)); }},
    {"ping", [](const Json&) { return true; }},
    {"error", [](const Json&) { return true; }},
    {"kicked", [](const Json&) { return true; }},
    {"lobbies", [](const Json&) { return true; }},
    {"joined", [](const Json& m) { return bool(orvel::net_whole(m, "lobby", I64_MIN, I64_MAX)); }},
    {"lobby", [](const Json& m) { return bool(orvel::LobbyInfo::from_json(m)); }},
    {"left", [](const Json&) { return true; }},
    {"account", [](const Json&) { return true; }},
    {"reward",
     [](const Json& m) {
         return orvel::net_whole(m, "credits", I64_MIN, I64_MAX) &&
                orvel::net_whole(m, "kills", I64_MIN, I64_MAX) && orvel::net_flag(m, "won");
     }},
    {"shop_ok", [](const Json&) { return true; }},
    {"chat", [](const Json& m) { return bool(orvel::net_text(m, "text")); }},
    {"queue", [](const Json& m) { return orvel::net_text(m, "queue") && orvel::net_text(m, "name"); }},
    {"queue_status", [](const Json& m) { return bool(orvel::net_whole(m, "waiting", 0, I32_MAX)); }},
    {"queue_left", [](const Json&) { return true; }},
    {"match_found",
     [](const Json& m) {
         return orvel::net_whole(m, "total", 0, I32_MAX) && orvel::net_real(m, "accept_in");
     }},
    {"accept_status", [](const Json& m) { return bool(orvel::net_whole(m, "accepted", 0, I32_MAX)); }},
    {"match_cancelled", [](const Json&) { return true; }},
    {"match_start", [](const Json& m) { return bool(orvel::net_text(m, "map")); }},
};

const OwnType* own_type(const std::string& t) {
    for (const OwnType& o : OWN_TYPES)
        if (o.type == t) return &o;
    return nullptr;
}

void check_ranges() {
    const Net& n = *g->net;
    FUZZ_CHECK(n.queued() <= Net::ROUTE_LIMIT);
    FUZZ_CHECK(n.welcome().tick_rate >= 1 && n.welcome().tick_rate <= orvel::WelcomeMessage::MAX_TICK_RATE);
    if (n.search()) {
        FUZZ_CHECK(n.search()->waiting >= 0 && n.search()->waiting <= I32_MAX);
        FUZZ_CHECK(n.search()->since <= g->clock.now());
        FUZZ_CHECK(n.search_time() >= 0);
    }
    if (n.offer()) {
        FUZZ_CHECK(n.offer()->total >= 0 && n.offer()->total <= I32_MAX);
        FUZZ_CHECK(n.offer()->accepted >= 0 && n.offer()->accepted <= I32_MAX);
        const double left = n.offer()->until - g->clock.now();
        FUZZ_CHECK(std::isfinite(left) && left >= 0.0 && left <= DAY_MS);
    }
    FUZZ_CHECK(fuzz::is_utf8(n.last_error()));
    FUZZ_CHECK(fuzz::is_utf8(n.end_text()));
    for (const orvel::RosterEntry& p : n.players()) FUZZ_CHECK(fuzz::is_utf8(p.name));
}

// The keys may show only where the server's own text carried them (the fuzzer learns them from
// the comparisons below and sends them back).
void check_debug_print(const std::string& token, const std::string& udp_key, std::string_view input) {
    const auto secret = [&](const std::string& key, const std::string& line) {
        return !key.empty() && line.find(key) != std::string::npos &&
               input.find(key) == std::string_view::npos;
    };
    for (const std::string& line : g->debug_lines) {
        if (fuzz::is_utf8(line)) FUZZ_CHECK(engine::utf8_length(line) <= DEBUG_PREFIX + Net::DEBUG_BODY);
        FUZZ_CHECK(!secret(token, line));
        FUZZ_CHECK(!secret(udp_key, line));
    }
    g->debug_lines.clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    g = new Harness(); // lives to the process's end, like the fuzzer
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A text frame must be UTF-8: the WebSocket ends the connection over anything else before a
    // message exists (the websocket target holds it to that).
    if (!fuzz::is_utf8(text)) return 0;
    if (!g->net->is_online()) FUZZ_CHECK(g->sign_in());
    g->base_session();
    FUZZ_CHECK(g->settle());
    const std::string token = g->peer().token;
    const std::string udp_key = g->peer().udp.key_hex();
    check_debug_print(token, udp_key, {});
    g->net->clear_last_error();

    const Json before = state();
    g->emitted = 0;
    g->server->send_text(text);
    const bool still_online = g->settle();

    const std::optional<Json> parsed = engine::parse_json(text);
    const Json* type = parsed && parsed->is_object() ? engine::json_find(*parsed, "t") : nullptr;
    const bool control = type && type->is_string();
    const OwnType* own = control ? own_type(type->get<std::string>()) : nullptr;
    if (!control || (own && !own->takes(*parsed))) {
        FUZZ_CHECK(still_online);
        FUZZ_CHECK(g->emitted == 0);
        FUZZ_CHECK(g->match->messages.empty());
        FUZZ_CHECK(state() == before);
    } else if (!own) {
        FUZZ_CHECK(still_online);
        FUZZ_CHECK(g->emitted == 0);
        FUZZ_CHECK(g->match->messages.size() == 1 && g->match->messages[0] == *parsed);
        FUZZ_CHECK(state() == before);
    } else {
        FUZZ_CHECK(g->match->messages.empty());
    }
    check_ranges();
    check_debug_print(token, udp_key, text);
    // What the harness keeps of one input goes with it, so that an input allocates no more than it
    // frees (the fuzzer looks for leaks in every input that does).
    g->match->messages.clear();
    g->server->clear_records();
    for (size_t i = 0; i < g->server->peer_count(); ++i) g->server->peer(i).udp_sent.clear();
    // A welcome of the input's own started a datagram session no server holds: sign in afresh.
    if (own && own->type == "welcome" && g->net->is_online()) g->net->disconnect_from();
    return 0;
}
