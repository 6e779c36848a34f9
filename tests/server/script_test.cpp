// Script files: what a bad one is told, soldiers on their paths, the README's example played on
// a fake clock, and the executable serving it.
#include "tests/server/script.h"
#include "tests/server/self_test_util.h"

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawn below so
// that the child gets the same environment as the test.
extern char** environ;

namespace test_server {
namespace {

using namespace std::chrono_literals;

const std::string EXAMPLE = std::string(ORVEL_SOURCE_DIR) + "/tests/server/scripts/yard_survival.json";

TEST(ServerScript, BadScriptsSayWhereAndWhat) {
    // error is a fragment looked up in the reported text, not the full message. Most rows include
    // the entry number, so that the counting from 1 is checked as well.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"on":"hello"})", "a JSON list"},
        {R"([{"on":"hello","sned":{"t":"x"}}])", "entry 1: unknown field \"sned\""},
        {R"([{"send":{"t":"a"}},{"at":-1,"send":{"t":"b"}}])", "entry 2: \"at\" must be a number"},
        {R"([{"send":{"x":1}}])", "entry 1: each message in \"send\" is an object with a \"t\""},
        {R"([{"on":""}])", "entry 1: \"on\" must be a message type"},
        {R"([{"on":"loaded"}])", "entry 1: the entry does nothing"},
        {R"([{"binary":"zz"}])", "entry 1: \"binary\" must be a body in hexadecimal"},
        {R"([{"close":[1000]}])", "entry 1: \"close\" is [code, reason]"},
        {R"([{"snapshots":{"soldiers":[{"id":1,"path":[[1,0,0,0],[1,1,0,0]]}]}}])",
         "entry 1: path times must rise"},
        {R"([{"snapshots":{"soldiers":[{"id":0,"path":[[0,0,0,0]]}]}}])",
         "entry 1: a soldier needs an \"id\""},
        {R"([{"snapshots":{"via":"tcp","soldiers":[]}}])", "entry 1: \"via\" must be"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_script(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(load_script("/nonexistent/script.json", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    const auto example = load_script(EXAMPLE, error);
    ASSERT_TRUE(example) << error;
    // The order inside the file matters as well as the count: the test on the fake clock takes
    // entries[2] as the one that holds the snapshot stream.
    EXPECT_EQ(example->entries.size(), 7u);
    const auto match =
        load_script(std::string(ORVEL_SOURCE_DIR) + "/tests/server/scripts/yard_match.json", error);
    ASSERT_TRUE(match) << error;
    EXPECT_EQ(match->entries.size(), 7u);

    // The README shows the example whole; it must be the one that is tested.
    std::ifstream readme(std::string(ORVEL_SOURCE_DIR) + "/README.md");
    std::stringstream all;
    all << readme.rdbuf();
    const std::string text = all.str();
    const size_t from = text.find("```json\n[");
    ASSERT_NE(from, std::string::npos);
    // The opening fence with its "json" and line break is 8 characters long, so the list starts at
    // from + 8. Searching from from + 7 steps past the opening fence and finds the closing one.
    const size_t to = text.find("```", from + 7);
    std::ifstream file(EXAMPLE);
    std::stringstream committed;
    committed << file.rdbuf();
    // Both sides are parsed first, so differences in spacing or line breaks between the README and
    // the file do not count.
    EXPECT_EQ(Json::parse(text.substr(from + 8, to - from - 8)), Json::parse(committed.str()));
}

TEST(ServerScript, SoldiersFollowTheirPaths) {
    const ServerState state;
    const double PI = std::numbers::pi;
    ScriptSoldier s;
    s.id = 9;
    // Two seconds along +x at 2 per second, two along -z at the same speed, then one second at
    // rest. The rows below cover each leg and the time on either side of the path.
    s.path = {{0, 0, 0, 0}, {2, 4, 0, 0}, {4, 4, 0, -4}, {5, 4, 0, -4}};
    s.weapon = "rifle";
    s.back = 3;
    struct Case {
        double t, x, z, vx, vz, yaw;
    } cases[] = {
        {-1, 0, 0, 0, 0, -PI / 2}, // before the path: at its start, facing the first leg
        {1, 2, 0, 2, 0, -PI / 2},  // walking +x faces east
        {3, 4, -2, 0, -2, 0},      // walking -z faces north (yaw 0)
        {4.5, 4, -4, 0, 0, 0},     // standing still keeps the last heading
        {9, 4, -4, 0, 0, 0},       // after the path: at its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const SoldierState st = soldier_at(s, c.t, state);
        EXPECT_EQ(st.id, 9u);
        EXPECT_NEAR(st.pos[0], c.x, 1e-9);
        EXPECT_NEAR(st.pos[2], c.z, 1e-9);
        EXPECT_NEAR(st.vel_x, c.vx, 1e-9);
        EXPECT_NEAR(st.vel_z, c.vz, 1e-9);
        EXPECT_NEAR(st.yaw, c.yaw, 1e-9);
        EXPECT_EQ(st.weapon, 9) << "weapon ids become their wire numbers";
        EXPECT_EQ(st.back_weapon, 3);
    }
    s.loop = true;
    // The path lasts 5 seconds, so second 6 is second 1 of the next round, halfway along the first
    // leg, where x is 2.
    EXPECT_NEAR(soldier_at(s, 6, state).pos[0], 2, 1e-9) << "a loop starts again after its last point";
    s.yaw = 1.0;
    // The heading computed at this time would be -pi/2. A yaw given in the script takes its place.
    EXPECT_EQ(soldier_at(s, 1, state).yaw, 1.0);
}

// The README's example: sign in, the survival lobby, "loaded", then every message and snapshot at
// its time to the millisecond of the fake clock.
TEST(ServerScript, TheExamplePlaysOnAFakeClock) {
    std::string error;
    const auto script = load_script(EXAMPLE, error);
    ASSERT_TRUE(script) << error;
    FakeClock clock(10000);
    TestServer server({.clock = clock.source()});
    // Installed before the client connects, so the script's reactions are in place for the first
    // message it sends.
    play_script(server, *script);
    RawClient c(server);
    ASSERT_TRUE(c.sign_in());
    c.udp.send(Bytes{2});
    // Waits for an answer to the datagram, so that exchange is finished before the records are
    // cleared and the timed part begins.
    ASSERT_TRUE(c.pump([&] { return !c.datagrams.empty(); }));
    c.send({{"t", "create"},
            {"name", "Survival"},
            {"password", ""},
            {"public", false},
            {"rules", {{"mode", "survival"}, {"map", "yard"}, {"max_players", 1}}}});
    ASSERT_TRUE(c.next("joined"));
    c.send({{"t", "start"}});
    ASSERT_TRUE(c.next("match_start"));

    // The clock is moved to a round start and the records are emptied before "loaded" is sent.
    // What sent() holds afterwards is then the script's output, without the sign-in and lobby
    // messages.
    clock.set(20000);
    server.clear_records();
    c.send({{"t", "loaded"}});
    // The clock stands still while the message travels over the real connection, so the script is
    // triggered at exactly 20000 however long that takes.
    ASSERT_TRUE(c.pump([&] { return server.count_of("loaded") == 1; }));
    const double t0 = 20000;
    // 620 steps of 50 ms cover the 31 seconds. The expected times are multiples of 50, so the
    // server is polled exactly when each is due; a coarser step would record some of them late.
    for (int step = 0; step < 31000 / 50; ++step) {
        clock.advance(50);
        server.poll();
    }
    server.poll();

    // The texts, each at its time.
    struct Expected {
        const char* type;
        double at;
    } texts[] = {{"spawn", 0},         {"wave", 500},     {"wave_start", 500},   {"killed", 9500},
                 {"wave", 9500},       {"killed", 20500}, {"wave_clear", 20500}, {"wave", 20500},
                 {"match_end", 31000}, {"reward", 31000}};
    std::vector<const ServerSent*> sent_texts;
    std::vector<const ServerSent*> snapshots;
    // Everything not sent as text is taken for a snapshot. A "binary" body added to the example
    // would land in this list and upset the count and the decoding below.
    for (const ServerSent& s : server.sent()) (s.via == SentVia::Text ? sent_texts : snapshots).push_back(&s);
    ASSERT_EQ(sent_texts.size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) {
        const Json m = Json::parse(sent_texts[i]->text);
        EXPECT_EQ(m["t"], texts[i].type) << i;
        EXPECT_EQ(sent_texts[i]->at_ms, t0 + texts[i].at) << texts[i].type;
    }
    // Index 3 is the first "killed" in the table above. The 7 is a number, so this also shows that
    // the placeholder did not become a string.
    EXPECT_EQ(Json::parse(sent_texts[3]->text)["killer"], 7) << "\"$id\" is the player's id";

    // Snapshots every 50 ms from +0.5 s: two soldiers, one after the first kill, none after the second.
    ASSERT_EQ(snapshots.size(), size_t((31000 - 500) / 50 + 1));
    // The stream runs from 500 to 31000 with both ends included, which makes 30500 / 50 + 1 = 611
    // snapshots, the last with k = 610.
    for (size_t k = 0; k < snapshots.size(); ++k) {
        const double stream_t = k * 0.05;
        EXPECT_EQ(snapshots[k]->at_ms, t0 + 500 + 50 * double(k));
        const auto snap = orvel::NetUdp::decode_snapshot(snapshots[k]->body);
        ASSERT_TRUE(snap);
        EXPECT_EQ(snap->server_ms, uint32_t(snapshots[k]->at_ms));
        // The stream starts 500 ms after "loaded", so the kills at 9500 and 20500 fall at its
        // seconds 9 and 20. The 1e-9 absorbs the rounding of k * 0.05, which could otherwise put a
        // snapshot on the wrong side of the boundary.
        const size_t alive = stream_t < 9 - 1e-9 ? 2 : stream_t < 20 - 1e-9 ? 1 : 0;
        ASSERT_EQ(snap->entries.size(), alive) << "at " << stream_t << " s";
        if (alive == 0) continue;
        // soldiers[0] is the one that lives longer, so it is the first entry in the snapshots with
        // one soldier as well as in those with two.
        const SoldierState want =
            soldier_at(script->entries[2].snapshots->soldiers[0], stream_t, server.state());
        EXPECT_NEAR(snap->entries[0].pos[0], want.pos[0], 0.006);
        EXPECT_NEAR(snap->entries[0].pos[2], want.pos[2], 0.006);
        EXPECT_EQ(snap->entries[0].flags, FLAG_HEAVY);
    }

    // The client hears it all, in order; a shot is answered.
    ASSERT_TRUE(c.next("spawn"));
    ASSERT_TRUE(c.next("match_end"));
    // The clock no longer moves, so the answer arrives here only if it is due at the very moment
    // of the shot.
    c.send({{"t", "fire"}, {"seq", 1}});
    ASSERT_TRUE(c.next("hit_confirm"));
}

// The executable, as a person starts it: it prints where it listens and serves the script.
TEST(ServerScript, ServedByTheExecutable) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the write end of the pipe, and the read end, which
    // belongs to the test, is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string exe = ORVEL_TEST_SERVER_EXE;
    // posix_spawn takes pointers to non-const characters, hence the casts. The list must end with
    // a null pointer, and exe has to stay alive until the call returns.
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--quiet"),
                    const_cast<char*>(EXAMPLE.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // The first line: "listening on ws://127.0.0.1:P (datagrams on 127.0.0.1:U)".
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    // The line may arrive in pieces, so reading goes on until a line break is seen. The test has
    // closed its own write end, so a child that exits early makes read return 0 and ends the loop;
    // silence ends it after 10 seconds.
    while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 10000) > 0) {
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    const size_t at = line.find("ws://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << line;
    // The searched text is 15 characters long, so the port begins at at + 15. stoi stops at the
    // first character that is not a digit, the space after it.
    const std::string url = "ws://127.0.0.1:" + std::to_string(std::stoi(line.substr(at + 15)));

    engine::WebSocketClient ws;
    ASSERT_TRUE(ws.connect_to_url(url));
    auto pump_ws = [&](auto done) {
        return pump_until([&] { ws.poll(); }, done, 200000, std::chrono::seconds(10));
    };
    ASSERT_TRUE(pump_ws([&] { return ws.state() == engine::WebSocketState::Open; }));
    // Both messages go out without waiting for the welcome. The checks below expect the replies in
    // the same order.
    ws.send_text(engine::json_dump(hello_msg()));
    ws.send_text(R"({"t":"loaded"})");
    std::vector<std::string> types;
    ASSERT_TRUE(pump_ws([&] {
        while (auto m = ws.pop_message())
            if (auto j = engine::parse_json_object(m->data))
                types.push_back(engine::json_get_string(*j, "t"));
        return types.size() >= 2;
    }));
    EXPECT_EQ(types[0], "welcome");
    // This reply to "loaded" comes from the example script, at 0 seconds, so it shows that the
    // executable read the file it was given.
    EXPECT_EQ(types[1], "spawn");
    ws.close();

    ::kill(pid, SIGTERM);
    // waitpid blocks until the child has ended and also collects it. A process killed by SIGTERM
    // itself would fail WIFEXITED, so the check demands that the executable catches the signal and
    // exits with 0.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(out[0]);
}

} // namespace
} // namespace test_server
