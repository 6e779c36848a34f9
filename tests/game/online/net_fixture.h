// The fixture of Net's tests: a headless Game and a Net under one scene tree, the scripted test
// server on the loopback, one fake clock shared by both, a private user data folder (the account
// key and instance lock), and recorders for Net's signals, its debug print and the log.
//
// step() is one display update of the game followed by one poll of the server, so both run on
// the test's thread in a fixed order.
#pragma once

#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/json_util.h"
#include "engine/io/user_data.h"
#include "engine/scene/scene_tree.h"
#include "game/online/net.h"
#include "tests/game/core/fake_platform.h"
#include "tests/server/pump.h"
#include "tests/server/reactions.h"
#include "tests/server/test_server.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace net_test {

using engine::Json;
using test_server::Bytes;

constexpr double FRAME = 1.0 / 60.0;

// A match node that records what reaches it, in order.
class RecordingMatch : public engine::Node, public orvel::MatchNode {
public:
    RecordingMatch() : engine::Node("RecordingMatch") {}
    std::vector<std::string> order; // "t" of each message, or "bin:<kind>" of each body
    std::vector<Json> messages;
    std::vector<Bytes> bodies;
    std::function<void(const std::string&)> on_each; // runs after recording an item

    void on_message(const Json& m) override {
        messages.push_back(m);
        order.push_back(engine::json_get_string(m, "t"));
        if (on_each) on_each(order.back());
    }
    void on_snapshot(std::span<const uint8_t> body) override {
        bodies.emplace_back(body.begin(), body.end());
        order.push_back("bin:" + std::to_string(body[0]));
        if (on_each) on_each(order.back());
    }
};

class NetFixture : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    test_server::FakeClock clock;
    engine::SceneTree tree;
    orvel::Game* game = nullptr;
    orvel::Net* net = nullptr;
    std::unique_ptr<test_server::TestServer> server;
    std::vector<std::string> events;      // Net's signals in order: "connected", "failed:code:text", ...
    std::vector<std::string> debug_lines; // the debug print
    std::vector<std::string> log_lines;   // warnings and errors

    void SetUp() override {
        dev.dir = tmp.path;
        engine::set_user_data_dir(tmp.path + "/data");
        engine::set_log_sink([this](engine::LogLevel level, std::string_view text) {
            if (level >= engine::LogLevel::Warn) log_lines.emplace_back(text);
        });
        tree.on_scene_load_failed = [](const std::string&) {};
        game = tree.root()->add(make_game(dev));
        make_net({});
        start_server({});
    }
    void TearDown() override {
        server.reset();
        engine::set_log_sink({});
        engine::set_user_data_dir("");
    }

    // A new Net in place of the old one (options as given, with the fixture's clock and print).
    void make_net(orvel::NetOptions options) {
        if (net) net->free();
        options.clock = clock.source();
        if (!options.debug) options.debug = true;
        options.debug_out = [this](std::string_view line) { debug_lines.emplace_back(line); };
        net = tree.root()->add(std::make_unique<orvel::Net>(std::move(options)));
        watch_signals();
    }
    void start_server(test_server::ServerOptions options) {
        server.reset();
        options.clock = clock.source();
        server = std::make_unique<test_server::TestServer>(std::move(options));
    }

    void watch_signals() {
        net->connected.connect(
            [this](const orvel::WelcomeMessage& w) { events.push_back("connected:" + w.name); });
        net->disconnected.connect([this](const std::string& r) { events.push_back("disconnected:" + r); });
        net->failed.connect([this](const std::string& c, const std::string& m) {
            events.push_back("failed:" + c + ":" + m);
        });
        net->search_changed.connect([this] { events.push_back("search_changed"); });
        net->offer_changed.connect([this] { events.push_back("offer_changed"); });
    }

    void step() {
        tree.step(FRAME);
        if (server) server->poll();
    }
    template <class Done> bool pump(Done&& done) {
        return test_server::pump_until([&] { step(); }, done);
    }
    // Lets traffic that should not come show that it does not.
    void settle(int ms = 60) {
        test_server::pump_for([&] { step(); }, std::chrono::milliseconds(ms));
    }
    // Steps the fake clock in 100 ms slices (each with an update), so deadlines pass one by one.
    void advance(double ms) {
        for (double done = 0; done < ms; done += 100) {
            clock.advance(std::min(100.0, ms - done));
            step();
        }
    }

    bool sign_in(const std::string& name = "Tester") {
        net->connect_to(server->address(), name);
        return pump([&] { return net->is_online(); });
    }
    // The server's peer of this connection (the newest).
    test_server::Peer& peer() { return *server->current(); }

    // Waits until the server has received n messages of a type.
    bool until_received(std::string_view type, size_t n = 1) {
        return pump([&] { return server->count_of(type) >= n; });
    }
    std::string key_file() {
        std::string text;
        engine::read_whole_file(tmp.path + "/data/account.key", text);
        return text;
    }
    bool has_event(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

} // namespace net_test
