// WebSocket frames from a hostile server: the engine's client connects to a raw TCP server on the
// loopback that answers the upgrade properly (or, for inputs whose first byte is odd, with the
// input itself) and then sends the input's bytes as they are. Whatever arrives, the client ends
// in the closed state, hands over only whole messages within its size limit and text that is
// UTF-8, and reports a close code it may report.
#include "engine/io/base64.h"
#include "engine/net/websocket_client.h"
#include "tests/fuzz/fuzz_check.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t MAX_MESSAGE = 4096;
using Clock = std::chrono::steady_clock;

int g_listener = -1;
uint16_t g_port = 0;

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void listen_on_loopback() {
    g_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (g_listener < 0 || ::bind(g_listener, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(g_listener, 16) != 0 ||
        ::getsockname(g_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("websocket_fuzz: listen");
        std::abort();
    }
    set_nonblocking(g_listener);
    g_port = ntohs(a.sin_port);
}

std::string accept_value(std::string_view request) {
    const std::string_view name = "Sec-WebSocket-Key:";
    size_t at = request.find(name);
    if (at == std::string_view::npos) return {};
    at += name.size();
    while (at < request.size() && request[at] == ' ') ++at;
    const std::string key(request.substr(at, request.find("\r\n", at) - at));
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const uint8_t*>(joined.data()), joined.size(), digest);
    return engine::base64_encode(digest);
}

// Polls the client until pred holds or the time runs out.
template <class Pred> bool poll_until(engine::WebSocketClient& client, Pred pred, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        client.poll();
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    listen_on_loopback();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const bool own_answer = in.boolean();
    const std::string_view frames = fuzz::as_text(in.rest());

    engine::WebSocketClient client;
    engine::WebSocketOptions options;
    options.max_message_size = MAX_MESSAGE;
    options.connect_timeout_ms = 3000;
    options.close_timeout_ms = 200;
    FUZZ_CHECK(client.connect_to_url("ws://127.0.0.1:" + std::to_string(g_port) + "/fuzz", options));

    int peer = -1;
    FUZZ_CHECK(poll_until(
        client, [&] { return (peer = ::accept(g_listener, nullptr, nullptr)) >= 0; }, 3000));
    set_nonblocking(peer);
    std::string request;
    const bool asked = poll_until(
        client,
        [&] {
            char buf[4096];
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n > 0) request.append(buf, size_t(n));
            return request.find("\r\n\r\n") != std::string::npos;
        },
        3000);
    FUZZ_CHECK(asked);

    std::string reply;
    if (!own_answer) {
        reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " +
                accept_value(request) + "\r\n\r\n";
    }
    reply += frames;
    size_t sent = 0;
    poll_until(
        client,
        [&] {
            const ssize_t n = ::send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += size_t(n);
            return sent == reply.size() || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        3000);
    ::shutdown(peer, SHUT_WR);

    // After the server's last byte the client must come to an end by itself.
    const bool closed = poll_until(
        client,
        [&] {
            char buf[4096];
            while (::recv(peer, buf, sizeof buf, 0) > 0) {
            }
            return client.state() == engine::WebSocketState::Closed;
        },
        5000);
    ::close(peer);
    FUZZ_CHECK(closed);

    size_t total = 0;
    while (auto m = client.pop_message()) {
        FUZZ_CHECK(m->data.size() <= MAX_MESSAGE);
        if (!m->binary) FUZZ_CHECK(fuzz::is_utf8(m->data));
        total += m->data.size();
    }
    FUZZ_CHECK(total <= frames.size());
    const int code = client.close_code();
    FUZZ_CHECK((code >= 1000 && code <= 4999));
    FUZZ_CHECK(client.close_reason().size() <= engine::WebSocketClient::MAX_CLOSE_REASON);
    FUZZ_CHECK(fuzz::is_utf8(client.close_reason()));
    return 0;
}
