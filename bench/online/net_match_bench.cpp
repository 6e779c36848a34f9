// The match client's two hot paths, with a real connection to the scripted test server on the
// loopback (so the welcome's weapon list and the sealed datagram channel are the real ones):
//
//   BM_SnapshotOf63: one full snapshot datagram's body (63 soldiers running circles) handed to
//     on_snapshot -- decoded, the clock estimate, 63 samples stored -- and then one display
//     update of the match client posing all 63 puppets (sample lookup, net_apply). The
//     snapshot alone and the posing alone are reported as counters too.
//   BM_RecordTick: one record_tick of the local player -- the command built, its flags, the
//     history slot, and the datagram of the newest three commands encoded, sealed and sent.
//
// The engine's clock is stepped by hand, one 1/60 s display frame per iteration, with a
// snapshot every iteration, so every soldier stays visible and interpolated.
// Run: ./build/release/bench/online/bench_net_match --benchmark_repetitions=9
#include "engine/input/input.h"
#include "engine/io/user_data.h"
#include "engine/os/os.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/scenes.h"
#include "tests/server/pump.h"
#include "tests/server/test_server.h"
#include "tools/walk/stand_in_world.h"
#include "tools/walk/walk_platform.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

constexpr double FRAME_MS = 1000.0 / 60.0;
constexpr uint32_t BOTS = 63;

double now_us() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A signed-in client with a match running in the stand-in level, its player alive.
struct Match {
    Match() {
        data_dir = std::filesystem::temp_directory_path() / ("bench_net_match_" + std::to_string(::getpid()));
        engine::set_user_data_dir(data_dir.string());
        engine::set_clock_override([this] { return uint64_t(clock_ms * 1000.0); });
        engine::register_physics_types();
        orvel::register_scene_types();
        game = walk::make_walk_game();
        server = std::make_unique<test_server::TestServer>(test_server::ServerOptions{});
        net = tree.root()->add(std::make_unique<orvel::Net>(orvel::NetOptions{.debug = false}));
        net->connect_to(server->address(), "Bench");
        test_server::pump_until(
            [&] {
                tree.step(0.0);
                server->poll();
            },
            [&] { return net->is_online() && net->udp().is_started(); });
        auto* level =
            static_cast<engine::Node3D*>(tree.set_current_scene(std::make_unique<walk::StandInWorld>()));
        player = level->add(std::make_unique<orvel::Player>());
        auto* enemies = level->add_new<engine::Node3D>("Enemies");
        match = level->add(std::make_unique<orvel::NetMatch>(
            orvel::NetMatchDesc{.level = level, .player = player, .enemies = enemies}));
        match->on_message({{"t", "spawn"},
                           {"pos", {0, 0, 0}},
                           {"yaw", 0},
                           {"epoch", 1},
                           {"max_hp", 100},
                           {"hp", 100},
                           {"seed", 5},
                           {"gun", "rifle"}});
        tree.step(0.0);
    }
    ~Match() {
        tree.set_current_scene(std::make_unique<engine::Node>("Empty"));
        engine::set_clock_override({});
        engine::set_user_data_dir("");
        std::filesystem::remove_all(data_dir);
    }

    // The snapshot of frame k: 63 bots on circles, each holding one of a few guns.
    test_server::Bytes snapshot(int k) const {
        std::vector<test_server::SoldierState> s(BOTS);
        const double t = k * FRAME_MS / 1000.0;
        const uint8_t guns[] = {uint8_t(server->state().weapon_index("rifle")),
                                uint8_t(server->state().weapon_index("smg")),
                                uint8_t(server->state().weapon_index("pistol"))};
        for (uint32_t i = 0; i < BOTS; ++i) {
            const double a = t * 0.9 + i * 0.7;
            const double cx = -20.0 + 5.0 * (i % 9), cz = -5.0 - 4.0 * (i / 9);
            s[i] = {.id = 2000000001 + i,
                    .pos = {cx + 2.0 * std::cos(a), 0.0, cz + 2.0 * std::sin(a)},
                    .yaw = std::atan2(std::sin(a), -std::cos(a)),
                    .vel_x = -1.8 * std::sin(a),
                    .vel_z = 1.8 * std::cos(a),
                    .weapon = guns[i % 3],
                    .flags = uint8_t(i % 5 == 0 ? 4 : 0)};
        }
        return test_server::encode_snapshot(uint32_t(100000 + k * FRAME_MS), s);
    }

    size_t enemies_made() const {
        size_t n = 0;
        for (const auto& [id, r] : match->_remotes) n += r.puppet.get() != nullptr;
        return n;
    }

    std::filesystem::path data_dir;
    double clock_ms = 1000.0;
    engine::SceneTree tree;
    engine::Input input{tree};
    std::unique_ptr<orvel::Game> game;
    std::unique_ptr<test_server::TestServer> server;
    orvel::Net* net = nullptr;
    orvel::Player* player = nullptr;
    orvel::NetMatch* match = nullptr;
};

double median(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_SnapshotOf63(benchmark::State& state) {
    Match m;
    // Snapshots made ahead, so their encoding is not timed.
    std::vector<test_server::Bytes> bodies;
    for (int k = 0; k < 600; ++k) bodies.push_back(m.snapshot(k));
    // The match's display update is protected; the bench calls it as the tree does.
    struct Update : orvel::NetMatch {
        static void run(orvel::NetMatch& match, double dt) { (match.*(&Update::on_process))(dt); }
    };
    for (int k = 0; k < 12; ++k) { // the puppets are made and built before timing
        m.clock_ms += FRAME_MS;
        m.match->on_snapshot(bodies[size_t(k)]);
        Update::run(*m.match, FRAME_MS / 1000.0);
    }
    if (m.enemies_made() != BOTS) state.SkipWithError("the puppets were not made");
    std::vector<double> decode_us, pose_us;
    size_t k = 12;
    for (auto _ : state) {
        m.clock_ms += FRAME_MS;
        const test_server::Bytes& body = bodies[k++ % bodies.size()];
        const double t0 = now_us();
        m.match->on_snapshot(body);
        const double t1 = now_us();
        Update::run(*m.match, FRAME_MS / 1000.0);
        const double t2 = now_us();
        decode_us.push_back(t1 - t0);
        pose_us.push_back(t2 - t1);
    }
    state.counters["snapshot_us"] = median(decode_us);
    state.counters["pose_63_us"] = median(pose_us);
}
BENCHMARK(BM_SnapshotOf63)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_RecordTick(benchmark::State& state) {
    Match m;
    const int rate = m.tree.physics_ticks_per_second();
    for (auto _ : state) {
        m.clock_ms += 1000.0 / rate;
        m.match->record_tick(1.0 / rate, {0.3f, -1.0f}, orvel::InputCommand::BTN_SPRINT);
        // The socket's buffer is drained now and then so the sends keep succeeding.
        if ((m.match->_cmd_seq & 1023) == 0) {
            state.PauseTiming();
            m.server->poll();
            state.ResumeTiming();
        }
    }
    state.counters["commands"] = double(m.match->_cmd_seq);
}
BENCHMARK(BM_RecordTick)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
