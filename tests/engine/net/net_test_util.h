// Helpers shared by the WebSocket client tests.
#pragma once

#include "engine/net/websocket_client.h"

#include <chrono>
#include <string>
#include <thread>

namespace net_test {

// Polls the client until done() holds or the time runs out; returns done().
template <class Done>
bool pump(engine::WebSocketClient& client, Done&& done,
          std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool pump_until_state(engine::WebSocketClient& client, engine::WebSocketState state) {
    return pump(client, [&] { return client.state() == state; });
}

inline std::string local_url(const char* scheme, uint16_t port, const char* path = "/") {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace net_test
