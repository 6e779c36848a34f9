// The match client's share of the server's traffic: snapshots and acknowledgements by sealed
// datagram and by binary message, and the match's messages, from the scripted test server to a
// signed-in client whose match client (NetMatch) runs a fresh match in a small level, with a
// local player, two roster players and bots. Each input is a run of steps: bodies (raw, or a
// snapshot or an acknowledgement of the match's own commands with the input's numbers), match
// messages, display updates with the clock moved on, and physics steps that record commands.
// What it promises:
// - every body the server sealed or sent reaches the match client once, in the order of its
//   channel; a body that is no snapshot or acknowledgement, or too short to be one, changes
//   nothing, and neither does an acknowledgement outside a life;
// - the soldiers' samples stay sorted, bounded and inside the ranges their fields can carry; the
//   clock estimate is a number once it exists; nothing acknowledged was never recorded;
// - the local player and every shown soldier stay at finite places; puppets exist only for bots
//   and for roster players other than the local one;
// - the other way, every command recorded went out sealed, opened at the server and decoded to
//   its own number and life.
#include "engine/core/variant_json.h"
#include "engine/input/input.h"
#include "engine/io/byte_pack.h"
#include "engine/io/json_util.h"
#include "engine/io/user_data.h"
#include "engine/os/os.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game_tables.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/scenes.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/game/core/fake_platform.h"
#include "tests/server/pump.h"
#include "tests/server/test_server.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::Json;
using orvel::NetMatch;
using test_server::Bytes;

constexpr int64_t REMOTE = 8; // the other team's player
constexpr int64_t MATE = 9;   // a team-mate
constexpr uint32_t BOT = 2000000001;
constexpr size_t MAX_STEPS = 48;
// The largest values the wire can carry, a little generously.
constexpr float POS_RANGE = 327.68f;  // m, i16 cm
constexpr float VEL_RANGE = 32.0f;    // m/s, i8 quarters
constexpr float PITCH_RANGE = 3.277f; // rad, i16 1e-4
constexpr float LEAN_RANGE = 1.28f;   // m, i8 cm
const std::string_view MATCH_TYPES[] = {"spawn", "killed", "hit_confirm", "buy_ok", "buy_fail",
                                        "fired", "swung",  "sound",       "steps",  "ping_unknown"};

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The match client with a watch on every body that reaches it.
class Probe : public NetMatch {
public:
    using NetMatch::NetMatch;
    std::vector<Bytes> bodies;
    std::vector<std::pair<uint32_t, uint8_t>> recorded; // each command's number and life
    void on_snapshot(std::span<const uint8_t> body) override;
    void record_tick(double delta, glm::vec2 axis, int buttons) override {
        const int64_t before = _cmd_seq;
        NetMatch::record_tick(delta, axis, buttons);
        if (_cmd_seq != before) recorded.emplace_back(uint32_t(_cmd_seq), uint8_t(_epoch & 0xFF));
    }
};

struct Harness {
    test_server::FakeClock clock;
    FakeDevice device;
    engine::SceneTree tree;
    engine::Input input{tree};
    orvel::Game* game = nullptr;
    orvel::Net* net = nullptr;
    std::unique_ptr<test_server::TestServer> server;
    engine::Node3D* level = nullptr;
    engine::Node3D* enemies = nullptr;
    orvel::Player* player = nullptr;
    std::set<const engine::Node*> fixed; // the level's own nodes; everything else is a match's
    Probe* match = nullptr;
    int marks = 0;

    Harness() {
        device.dir = fuzz::scratch_dir();
        engine::set_user_data_dir(fuzz::scratch_dir() + "/data");
        engine::set_clock_override([this] { return uint64_t(clock.now() * 1000.0); });
        engine::register_physics_types();
        orvel::register_scene_types();
        tree.on_scene_load_failed = [](const std::string&) {};
        game = tree.root()->add(make_game(device));
        input.map() = device.map;
        server =
            std::make_unique<test_server::TestServer>(test_server::ServerOptions{.clock = clock.source()});
        net = tree.root()->add(
            std::make_unique<orvel::Net>(orvel::NetOptions{.clock = clock.source(), .debug = false}));
        level =
            static_cast<engine::Node3D*>(tree.set_current_scene(std::make_unique<engine::Node3D>("Level")));
        box({200.0f, 1.0f, 200.0f}, {0.0f, -0.5f, 0.0f}); // the floor
        box({8.0f, 3.0f, 0.5f}, {0.0f, 1.5f, -6.0f});     // a wall for remote shots to mark
        player = level->add(std::make_unique<orvel::Player>());
        enemies = level->add_new<engine::Node3D>("Enemies");
        for (const auto& c : level->children()) fixed.insert(c.get());
        net->connect_to(server->address(), "Fuzzer");
        FUZZ_CHECK(pump([&] { return net->is_online() && peer().udp_from.valid; }));
        server->send(
            {{"t", "lobby"},
             {"id", 1},
             {"players",
              {{{"id", net->my_id()}, {"name", "Fuzzer"}, {"team", 0}},
               {{"id", REMOTE}, {"name", "Remote"}, {"team", 1}, {"look", {{"knife_skin", "standard"}}}},
               {{"id", MATE}, {"name", "Mate"}, {"team", 0}}}}});
        FUZZ_CHECK(settle());
    }

    engine::StaticBody3D* box(const glm::vec3& size, const glm::vec3& centre) {
        auto* b = level->add_new<engine::StaticBody3D>("Box");
        b->set_position(centre);
        b->set_collision_layer(orvel::GameTables::LAYER_WORLD);
        b->set_collision_mask(0);
        b->add_new<engine::CollisionShape3D>(engine::BoxShape::make(size));
        return b;
    }
    test_server::Peer& peer() { return *server->current(); }
    template <class Step, class Done> bool pump(Step&& step, Done&& done) {
        return test_server::pump_until(step, done, 200000, std::chrono::seconds(20));
    }
    // Steps only the connection while waiting for the loopback: one display update of the whole
    // tree costs far more than a poll, and the match client's drawing is stepped on its own.
    template <class Done> bool pump(Done&& done) {
        return pump(
            [&] {
                net->on_process(0.0);
                server->poll();
            },
            done);
    }
    // Until everything sent on both channels has been read by the client.
    bool settle() {
        const std::string ts = "mark" + std::to_string(++marks);
        server->send({{"t", "ping"}, {"ts", ts}});
        const uint64_t sealed = peer().udp_next_out - 1;
        return pump([&] {
            const auto* p = server->last_of("pong");
            return p && p->json.value("ts", "") == ts && net->udp().last_in() >= sealed;
        });
    }
    int rate() const { return tree.physics_ticks_per_second(); }
};

Harness* g = nullptr;

// Is the body one the match client must ignore whatever its state?
bool refused(std::span<const uint8_t> body, bool alive) {
    if (body.empty()) return true;
    if (body[0] == orvel::NetUdp::SERVER_ACK) return body.size() < orvel::NetUdp::ACK_LEN || !alive;
    return body[0] != orvel::NetUdp::SERVER_SNAPSHOT || body.size() < orvel::NetUdp::SNAPSHOT_HEADER;
}

// What a body may change, as one value to compare (NaN compares as text).
Json body_state(const NetMatch& m) {
    Json remotes = Json::array();
    for (const auto& [id, r] : m._remotes) remotes.push_back({id, r.samples.size(), r.last_seen_ms});
    const glm::vec3 p = g->player->global_position();
    const glm::vec3 v = g->player->velocity();
    return {std::to_string(m._offset_ms),         remotes,         m._heavy.size(), m._acked,
            {m._shift.x, m._shift.y, m._shift.z}, {p.x, p.y, p.z}, {v.x, v.y, v.z}};
}

void check_samples(const NetMatch& m) {
    FUZZ_CHECK(std::isnan(m._offset_ms) || std::isfinite(m._offset_ms));
    FUZZ_CHECK(m._acked <= m._cmd_seq);
    FUZZ_CHECK(std::isfinite(m._shift.x) && std::isfinite(m._shift.y) && std::isfinite(m._shift.z));
    for (const auto& [id, r] : m._remotes) {
        FUZZ_CHECK(!r.samples.empty() && r.samples.size() <= NetMatch::SAMPLE_CAP);
        for (size_t i = 0; i < r.samples.size(); ++i) {
            const NetMatch::Sample& s = r.samples[i];
            if (i > 0) FUZZ_CHECK(r.samples[i - 1].server_ms <= s.server_ms);
            for (int k = 0; k < 3; ++k)
                FUZZ_CHECK(std::fabs(s.pos[k]) <= POS_RANGE && std::fabs(s.vel[k]) <= VEL_RANGE);
            FUZZ_CHECK(s.yaw >= -float(std::numbers::pi) && s.yaw < float(std::numbers::pi));
            FUZZ_CHECK(std::fabs(s.pitch) <= PITCH_RANGE && std::fabs(s.lean) <= LEAN_RANGE);
            FUZZ_CHECK(s.crouch >= 0.0f && s.crouch <= 1.0f);
        }
    }
}

void Probe::on_snapshot(std::span<const uint8_t> body) {
    bodies.emplace_back(body.begin(), body.end());
    const bool ignore = refused(body, alive);
    const Json before = ignore ? body_state(*this) : Json();
    NetMatch::on_snapshot(body);
    if (ignore) FUZZ_CHECK(body_state(*this) == before);
    check_samples(*this);
    FUZZ_CHECK(finite(g->player->global_position()));
}

void check_puppets(const NetMatch& m) {
    const orvel::Net& net = *g->net;
    size_t alive_puppets = 0;
    for (const auto& [id, r] : m._remotes) {
        const orvel::Enemy* e = r.puppet.get();
        if (!e) continue;
        ++alive_puppets;
        FUZZ_CHECK(id >= NetMatch::BOT_BASE || (id != net.my_id() && net.player(id)));
        if (e->is_visible()) FUZZ_CHECK(finite(e->global_position()));
    }
    FUZZ_CHECK(alive_puppets <= g->enemies->child_count());
}

// A snapshot with a proper header: the server's clock near the client's, entries for the known
// ids (and some others) with the input's bytes for every field.
Bytes snapshot(fuzz::Input& in) {
    const size_t count = in.u8() % 64;
    Bytes b(orvel::NetUdp::SNAPSHOT_HEADER + count * orvel::NetUdp::SNAPSHOT_ENTRY, 0);
    b[0] = orvel::NetUdp::SERVER_SNAPSHOT;
    const int32_t jitter = int32_t(in.u32() % 4001) - 2000;
    engine::store_u32_le(b.data() + 5, uint32_t(int64_t(g->clock.now()) + 100000 + jitter));
    b[9] = uint8_t(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* e = b.data() + orvel::NetUdp::SNAPSHOT_HEADER + i * orvel::NetUdp::SNAPSHOT_ENTRY;
        const uint8_t who = in.u8();
        const uint32_t ids[] = {uint32_t(REMOTE), uint32_t(MATE), uint32_t(g->net->my_id()),
                                BOT + (who >> 3) % 8};
        engine::store_u32_le(e, who % 5 < 4 ? ids[who % 5] : in.u32());
        const auto rest = in.bytes(orvel::NetUdp::SNAPSHOT_ENTRY - 4);
        std::copy(rest.begin(), rest.end(), e + 4);
    }
    return b;
}

// An acknowledgement of one of the newest commands, the server's place off by the input's amount.
Bytes ack(fuzz::Input& in, const NetMatch& m) {
    test_server::AckOut a;
    a.epoch = in.boolean() ? m._epoch : in.u8();
    a.seq = uint32_t(std::max<int64_t>(0, m._cmd_seq - in.u8() % 6));
    glm::dvec3 at(0.0);
    if (!m._predicted.empty() && a.seq > 0)
        at = m._predicted[size_t(a.seq % NetMatch::COMMAND_HISTORY)] + m._shift;
    const float scale = (in.u8() % 4 == 0) ? 1.0f : 0.01f; // mostly centimetres, some metres
    for (int k = 0; k < 3; ++k) {
        a.pos[k] = float(at[k]) + float(int16_t(in.u32() & 0xFFFF)) * scale;
        a.vel[k] = double(int16_t(in.u32() & 0xFFFF)) / 100.0;
    }
    return test_server::encode_ack(a);
}

// A match message of one of the match client's types, its fields from the input's JSON text.
std::string match_message(fuzz::Input& in) {
    const std::string_view type = MATCH_TYPES[in.u8() % std::size(MATCH_TYPES)];
    const std::optional<Json> fields = engine::parse_json(in.text());
    Json m = fields && fields->is_object() ? *fields : Json::object();
    m["t"] = std::string(type);
    return engine::json_dump(m);
}

// Whether got is the two channels' bodies interleaved, each in its own order.
bool interleaved(const std::vector<Bytes>& got, const std::vector<Bytes>& a, const std::vector<Bytes>& b) {
    if (got.size() != a.size() + b.size()) return false;
    // can[i][j]: the first i of a and j of b make up the first i + j of got.
    std::vector<std::vector<char>> can(a.size() + 1, std::vector<char>(b.size() + 1, 0));
    can[0][0] = 1;
    for (size_t i = 0; i <= a.size(); ++i)
        for (size_t j = 0; j <= b.size(); ++j) {
            if (!can[i][j]) continue;
            if (i < a.size() && got[i + j] == a[i]) can[i + 1][j] = 1;
            if (j < b.size() && got[i + j] == b[j]) can[i][j + 1] = 1;
        }
    return can[a.size()][b.size()];
}

void end_match() {
    g->match->free();
    g->match = nullptr;
    std::vector<engine::Node*> gone;
    for (const auto& c : g->level->children())
        if (!g->fixed.count(c.get())) gone.push_back(c.get()); // effects, corpses' leftovers
    for (const auto& c : g->enemies->children()) gone.push_back(c.get());
    for (engine::Node* n : gone) n->free();
    g->tree.step(0.0);
    // What the server keeps of one input goes with it, so that an input allocates no more than it
    // frees (the fuzzer looks for leaks in every input that does).
    g->server->clear_records();
    g->peer().udp_sent.clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    g = new Harness(); // lives to the process's end, like the fuzzer
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    g->player->respawn(engine::Transform3D(glm::mat3(1.0f), glm::vec3(0.0f)));
    g->player->set_velocity(glm::vec3(0.0f));
    g->match = g->level->add(std::make_unique<Probe>(
        orvel::NetMatchDesc{.level = g->level, .player = g->player, .enemies = g->enemies}));
    Probe& m = *g->match;
    const int64_t epoch = in.u8();
    m.on_message({{"t", "spawn"},
                  {"pos", {0, 0, 0}},
                  {"yaw", 0},
                  {"epoch", epoch},
                  {"max_hp", 100},
                  {"hp", 100},
                  {"seed", in.u32()},
                  {"gun", "rifle"},
                  {"frozen", false}});

    std::vector<Bytes> by_udp, by_ws;
    for (size_t step = 0; step < MAX_STEPS && !in.empty(); ++step) {
        const uint8_t op = in.u8();
        const test_server::Channel via = (op & 0x80) ? test_server::Channel::Ws : test_server::Channel::Udp;
        Bytes body;
        switch (op % 8) {
        case 0: { // raw bytes
            const size_t n = (in.u8() | size_t(in.u8()) << 8) % (test_server::MAX_BODY + 1);
            const auto raw = in.bytes(n);
            body.assign(raw.begin(), raw.end());
            break;
        }
        case 1:
        case 2:
            body = snapshot(in);
            break;
        case 3:
            body = ack(in, m);
            break;
        case 4:
            g->server->send_text(match_message(in));
            break;
        case 5: // a display update, the clock moved on by up to half a second
            g->clock.advance(in.u8() * 2.0);
            g->tree.step(0.0);
            check_puppets(m);
            break;
        case 6: { // physics steps: the player moves and records its commands
            g->input.set_action_strength("move_forward", float(in.u8() % 3) * 0.5f);
            g->input.set_action_strength("jump", in.boolean() ? 1.0f : 0.0f);
            const int n = 1 + in.u8() % 8;
            for (int i = 0; i < n; ++i) {
                g->clock.advance(1000.0 / g->rate());
                g->tree.step(1.0 / g->rate());
                g->server->poll(); // as the server reads: its socket holds a few hundred datagrams
                FUZZ_CHECK(finite(g->player->global_position()));
            }
            break;
        }
        default: // everything so far read, then a display update
            FUZZ_CHECK(g->settle());
            g->tree.step(0.0);
            check_puppets(m);
            break;
        }
        if (op % 8 > 3) continue;
        if (via == test_server::Channel::Udp) {
            // Only snapshots and acknowledgements are handed to the match; the rest opens unseen.
            const bool match_body = !body.empty() && (body[0] == orvel::NetUdp::SERVER_SNAPSHOT ||
                                                      body[0] == orvel::NetUdp::SERVER_ACK);
            if (g->server->send_body(body, via) && match_body) by_udp.push_back(body);
        } else if (g->server->send_body(body, via) && !body.empty()) {
            by_ws.push_back(body);
        }
    }
    FUZZ_CHECK(g->settle());
    g->tree.step(0.0);
    check_puppets(m);
    FUZZ_CHECK(interleaved(m.bodies, by_udp, by_ws));

    // The other way: every command of this match opened at the server as it was recorded.
    if (!m.recorded.empty()) {
        const uint32_t last = m.recorded.back().first;
        FUZZ_CHECK(g->pump([&] { g->server->poll(); },
                           [&] {
                               const auto got = g->server->commands(&g->peer());
                               return !got.empty() && got.back().seq == last;
                           }));
        for (const test_server::ClientDatagram& d : g->server->datagrams()) FUZZ_CHECK(d.opened());
        std::map<uint32_t, uint8_t> epochs;
        for (const test_server::ClientCommand& c : g->server->commands(&g->peer())) epochs[c.seq] = c.epoch;
        for (const auto& [seq, life] : m.recorded) FUZZ_CHECK(epochs.count(seq) && epochs[seq] == life);
    }
    end_match();
    return 0;
}
