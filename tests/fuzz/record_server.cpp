// Records what the scripted test server sends a client, as seeds for the readers of the server's
// messages: every text message into OUT/net_dispatch/, every datagram body and binary message
// into OUT/match_client/, and the hostile texts the server can send beside them. The client signs
// in, lists, makes and joins lobbies, chats, queues, accepts a match, shops, equips and plays the
// yard survival script (spawn, waves, kills, snapshots, acknowledgements, the match's end).
//   fuzz_record_server OUT        (the committed seeds/net_dispatch and seeds/match_client)
#include "engine/io/json_util.h"
#include "engine/net/websocket_client.h"
#include "game/online/net_udp.h"
#include "tests/server/faults.h"
#include "tests/server/pump.h"
#include "tests/server/reactions.h"
#include "tests/server/script.h"
#include "tests/server/test_server.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_server::Json;

// Keeps a few samples of each sort of message and writes them as files. text() and body() choose
// what is worth keeping and share the counters in taken; write() has no limit of its own, and
// main() calls it directly for the hostile texts.
struct Recorder {
    fs::path out;
    std::map<std::string, int> taken; // per message type or body kind, how many were seen
    // Every distinct payload seen so far, kept whole, so that a repeated one does not use up a
    // place in its kind's quota.
    std::set<std::string> bodies;
    int count = 0;

    void text(const std::string& data) {
        const std::optional<Json> j = engine::parse_json_object(data);
        const std::string type = j ? engine::json_get_string(*j, "t") : "not_json";
        // The old value is compared and the raised one names the file, so a type gives at most _1,
        // _2 and _3; the fourth message and later ones are only counted.
        if (taken[type]++ >= 3) return;
        write("net_dispatch", type + "_" + std::to_string(taken[type]) + ".json", data);
    }
    void body(std::span<const uint8_t> b, const char* via) {
        const std::string data(reinterpret_cast<const char*>(b.data()), b.size());
        // The empty check has to come first, as b[0] is read below. A payload already in the set
        // is dropped before it is counted.
        if (data.empty() || !bodies.insert(data).second) return;
        // The first byte tells the kind, and via keeps the two channels apart: a datagram that
        // starts with byte 3 is counted under udp_kind3, the same bytes by WebSocket under
        // ws_kind3.
        const std::string kind = std::string(via) + "_kind" + std::to_string(int(b[0]));
        if (taken[kind]++ >= 6) return;
        write("match_client", kind + "_" + std::to_string(taken[kind]), data);
    }
    // Binary mode keeps the bytes exactly as they came. An existing file of the same name is
    // replaced, so recording again into the same folder overwrites the earlier seeds.
    void write(const char* folder, const std::string& name, const std::string& data) {
        fs::create_directories(out / folder);
        std::ofstream(out / folder / name, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        ++count;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_record_server OUT\n");
        return 2;
    }
    Recorder rec;
    rec.out = argv[1];
    std::string error;
    const auto script =
        test_server::load_script(ORVEL_SOURCE_DIR "/tests/server/scripts/yard_survival.json", error);
    if (!script) {
        std::fprintf(stderr, "fuzz_record_server: %s\n", error.c_str());
        return 1;
    }
    test_server::TestServer server;
    test_server::play_script(server, *script);
    engine::WebSocketClient ws;
    orvel::NetUdp udp;
    // One turn of client and server together. The server is polled last, so what it sends then is
    // picked up by a later turn; nothing is recorded unless step() runs.
    const auto step = [&] {
        ws.poll();
        while (auto m = ws.pop_message()) {
            if (m->binary) {
                rec.body({reinterpret_cast<const uint8_t*>(m->data.data()), m->data.size()}, "ws");
                continue;
            }
            rec.text(m->data);
            const std::optional<Json> j = engine::parse_json_object(m->data);
            // The welcome carries the session, key and port for the datagram channel, so UDP can
            // only start once it has arrived. A second welcome does not start it again.
            if (j && engine::json_get_string(*j, "t") == "welcome" && !udp.is_started()) {
                const Json& u = (*j)["udp"];
                udp.start("127.0.0.1", {.session = u["session"].get<int64_t>(),
                                        .key = u["key"].get<std::string>(),
                                        .port = u["port"].get<int64_t>()});
            }
        }
        for (const auto& b : udp.receive()) rec.body(b, "udp");
        server.poll();
    };
    // The predicate never holds, so the pump runs to its limit instead of stopping at the first
    // answer: one request can bring several messages, and step() records them all.
    const auto send = [&](Json m) {
        ws.send_text(engine::json_dump(m));
        test_server::pump_until(
            step, [] { return false; }, 40, std::chrono::milliseconds(200));
    };

    ws.connect_to_url(server.url());
    // The wait ends on failure as well as on success, as it only asks that the state is no longer
    // Connecting.
    test_server::pump_until(step, [&] { return ws.state() != engine::WebSocketState::Connecting; });
    send({{"t", "hello"},
          {"name", "Recorder"},
          {"version", 5},
          {"loadout", "rifle"},
          {"token", "0123456789abcdef0123456789abcdef"}});
    send({{"t", "list"}});
    send({{"t", "create"},
          {"name", "Yard run"},
          {"public", true},
          {"password", ""},
          {"rules", {{"mode", "survival"}, {"map", "yard"}}}});
    // Markup, braces and a percent sign are in the text so that the chat seed holds characters
    // that a formatter could take for its own.
    send({{"t", "chat"}, {"text", "ready? <b>{name}</b> %s"}});
    send({{"t", "settings"}, {"rules", {{"mode", "tdm"}, {"map", "docks"}, {"bots", 4}}}});
    send({{"t", "leave"}});
    send({{"t", "join_code"}, {"code", "NOPE12"}});
    send({{"t", "queue"}, {"queue", "casual"}});
    send({{"t", "unqueue"}});
    send({{"t", "queue"}, {"queue", "ffa"}});
    // The recorder is the only client, so peer 0 is this connection. The offer is made directly,
    // without waiting for other players, and must come before the accept below.
    test_server::reactions::offer_match(server, server.peer(0), "ffa");
    send({{"t", "accept"}});
    send({{"t", "shop_buy"}, {"item", "smg"}});
    send({{"t", "shop_buy"}, {"item", "sniper"}});
    send({{"t", "equip"}, {"slot", "melee"}, {"item", "knife_combat"}});
    // The first lobby was left above, so the match needs a new one before start and loaded.
    send({{"t", "create"}, {"name", "Survival"}, {"rules", {{"mode", "survival"}, {"map", "yard"}}}});
    send({{"t", "start"}});
    send({{"t", "loaded"}});
    // The script's match: snapshots and events for half a minute of server time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(35);
    int keepalive = 0;
    while (std::chrono::steady_clock::now() < end) {
        step();
        // With at least 5 ms a turn, 200 turns take a second or more, so the keepalive and the
        // fire message go out at most about 35 times in the loop.
        if (++keepalive % 200 == 0) {
            const uint8_t ka[] = {orvel::NetUdp::CLIENT_KEEPALIVE};
            udp.send(ka);
            ws.send_text(R"({"t":"fire","seq":1})");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Acknowledgements, and a snapshot by WebSocket as the server sends a crowd too large for a datagram.
    for (uint32_t seq = 1; seq <= 3; ++seq) {
        // The values change with seq (7, 14, 21 and x at 0.5, 1.0, 1.5), as body() would drop
        // identical acknowledgements.
        test_server::AckOut ack{
            .epoch = 1, .seq = seq * 7, .pos = {0.5f * float(seq), 0.1f, 35.f}, .vel = {1.5, 0, -2.25}};
        server.send_ack(ack);
    }
    std::vector<test_server::SoldierState> crowd(70);
    for (size_t i = 0; i < crowd.size(); ++i)
        crowd[i] = {.id = 2000000001 + uint32_t(i), .pos = {double(i), 0.1, 12}};
    server.send_snapshot(99000, crowd, test_server::Channel::Ws);
    // Without this last pump the acknowledgements and the crowd's snapshot would be sent but never
    // reach the recorder.
    test_server::pump_until(
        step, [] { return false; }, 40, std::chrono::milliseconds(200));

    for (test_server::HostileText h : test_server::all_hostile_texts()) {
        int i = 0;
        for (const std::string& m : test_server::hostile_messages(h)) {
            // These texts skip the connection and the limit of three per type. The number starts
            // again at 1 for each sort of text.
            std::string name =
                std::string("hostile_") + test_server::hostile_text_name(h) + "_" + std::to_string(++i);
            for (char& c : name) c = c == ' ' ? '_' : c;
            rec.write("net_dispatch", name, m);
        }
    }
    std::printf("fuzz_record_server: %d seeds written to %s\n", rec.count, argv[1]);
    return 0;
}
