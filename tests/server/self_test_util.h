// Helpers of the test server's own tests: a raw client (the engine's WebSocket client and, once
// signed in, the game's sealed datagram channel) driven against the server on one thread.
#pragma once

#include "engine/io/json_util.h"
#include "engine/net/websocket_client.h"
#include "game/online/net_udp.h"
#include "tests/server/pump.h"
#include "tests/server/test_server.h"

#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace test_server {

inline Json hello_msg(std::string_view name = "Tester",
                      std::string_view token = "0123456789abcdef0123456789abcdef") {
    return {{"t", "hello"}, {"name", name}, {"version", 5}, {"loadout", "rifle"}, {"token", token}};
}

class RawClient {
public:
    explicit RawClient(TestServer& server) : _server(server) {}

    engine::WebSocketClient ws;
    orvel::NetUdp udp;
    std::deque<engine::WebSocketMessage> inbox;  // everything received, in order, until taken
    std::vector<std::vector<uint8_t>> datagrams; // bodies the datagram channel opened

    // One step of the test loop: the client, then the server.
    void step() {
        ws.poll();
        while (auto m = ws.pop_message()) inbox.push_back(std::move(*m));
        for (auto& b : udp.receive()) datagrams.push_back(std::move(b));
        _server.poll();
    }
    template <class Done> bool pump(Done&& done) {
        return pump_until([&] { step(); }, done);
    }

    bool connect(const std::string& url, const engine::WebSocketOptions& options = {}) {
        if (!ws.connect_to_url(url, options)) return false;
        return pump([&] { return ws.state() != engine::WebSocketState::Connecting; }) &&
               ws.state() == engine::WebSocketState::Open;
    }
    bool send(const Json& m) { return ws.send_text(engine::json_dump(m)); }

    // The next text message of this type (others before it are dropped), parsed.
    std::optional<Json> next(std::string_view type) {
        std::optional<Json> found;
        pump([&] {
            while (!found && !inbox.empty()) {
                engine::WebSocketMessage m = std::move(inbox.front());
                inbox.pop_front();
                if (m.binary) continue;
                std::optional<Json> j = engine::parse_json_object(m.data);
                if (j && engine::json_get_string(*j, "t") == type) found = std::move(j);
            }
            return found.has_value();
        });
        return found;
    }

    // Signs in over ws and starts the datagram channel from the welcome.
    std::optional<Json> sign_in(const Json& hello = hello_msg()) {
        if (!connect(_server.url())) return std::nullopt;
        send(hello);
        std::optional<Json> w = next("welcome");
        if (!w) return std::nullopt;
        const Json& u = (*w)["udp"];
        const orvel::UdpSessionInfo info{.session = u["session"].get<int64_t>(),
                                         .key = u["key"].get<std::string>(),
                                         .port = u["port"].get<int64_t>()};
        if (udp.start("127.0.0.1", info) != orvel::NetUdp::StartStatus::Ok) return std::nullopt;
        return w;
    }

private:
    TestServer& _server;
};

} // namespace test_server
