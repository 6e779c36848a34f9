// A WebSocket client for ws:// and wss:// URLs, driven by poll() from the main loop.
//
// Nothing blocks and nothing runs behind the caller's back: name resolution runs on a short-lived
// helper thread, and everything else (TCP connect, TLS handshake, the HTTP upgrade, reads,
// writes, the closing handshake) advances only inside poll(). Received messages wait in an inbox
// until taken with pop_message().
//
// TLS (wss://): by default the peer's chain must lead to one of the system's trusted roots and
// its certificate must name the URL's host (a DNS name is sent as SNI and checked against the
// certificate's names; an IP literal is checked against its IP addresses and sends no SNI).
// With WebSocketOptions::pinned_cert_path the certificates in that PEM file become the only
// trust anchors: the server's certificate must be one of them or be issued by one, even when the
// pinned certificate is not self-signed; the host is still checked. There is no switch to skip
// verification.
//
// Ownership and lifetime: one client object holds at most one connection; connect_to_url()
// drops any previous one. The object may be destroyed at any time, in any state: a close()
// started just before has already put its close frame on the wire when nothing else was waiting
// to be written ("close and forget"), and nothing is left running that could call back into it.
//
// Glossary:
// - message: one whole WebSocket message (text or binary), however many frames carried it.
// - queued bytes: payload accepted by send_*() and not yet written to the socket.
// - close code: the status code of the close frame; the peer's when it sent one. Other codes stand
//   for what happened locally: 1005 the peer's close frame had no code, 1006 the connection ended
//   without a closing handshake, 1009 this client refused an incoming message over the size
//   limit, 1007 it refused a text message that is not UTF-8 (never delivered), 1002 the peer broke
//   the protocol (a malformed frame, a close code outside 1000-4999). For 1007 and 1002 this
//   client sends that code in its own close frame and error_text() says what happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

enum class WebSocketState { Connecting, Open, Closing, Closed };

struct WebSocketOptions {
    std::string pinned_cert_path = {};   // PEM file trusted alone for wss://; empty = system roots
    uint32_t connect_timeout_ms = 10000; // resolve + connect + TLS + upgrade must finish in this
    uint32_t close_timeout_ms = 3000;    // wait for the peer's answer to our close frame
    size_t max_message_size = 1 << 20;   // bytes per incoming message; larger ones end with 1009
    size_t max_queued_bytes = 256 << 10; // bytes of outgoing payload not yet written
};

struct WebSocketMessage {
    bool binary = false;   // false: text, always valid UTF-8
    std::string data = {}; // the payload bytes
};

class WebSocketClient {
public:
    static constexpr int CLOSE_NORMAL = 1000;
    static constexpr int CLOSE_GOING_AWAY = 1001;
    static constexpr int CLOSE_PROTOCOL_ERROR = 1002;
    static constexpr int CLOSE_NO_STATUS = 1005;
    static constexpr int CLOSE_ABNORMAL = 1006;
    static constexpr int CLOSE_BAD_DATA = 1007;
    static constexpr int CLOSE_TOO_BIG = 1009;
    // A close reason must fit a control frame: 125 bytes minus the 2-byte code.
    static constexpr size_t MAX_CLOSE_REASON = 123;

    WebSocketClient();
    ~WebSocketClient();
    WebSocketClient(WebSocketClient&&) noexcept;
    WebSocketClient& operator=(WebSocketClient&&) noexcept;
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Starts connecting to ws://host[:port][/path] or wss://...; IPv6 literals go in brackets.
    // False when the attempt fails at once (a malformed URL, an unreadable pinned certificate):
    // the state is then Closed and error_text() says why. Otherwise the state is Connecting.
    bool connect_to_url(std::string_view url, const WebSocketOptions& options = {});

    // Advances the connection without blocking: call once per frame.
    void poll();

    // Queue one message. False (and nothing sent) unless Open, or when it would take the queued
    // bytes past max_queued_bytes.
    bool send_text(std::string_view text);
    bool send_binary(std::span<const uint8_t> data);

    // Starts the closing handshake after everything already queued has been written. The code
    // must be one an endpoint may send (1000-1003, 1007-1013, 3000-4999; anything else sends 1000
    // with a warning); the reason is cut to MAX_CLOSE_REASON bytes on a UTF-8 boundary. While
    // still connecting, the attempt is dropped and the state becomes Closed at once.
    void close(int code = CLOSE_NORMAL, std::string_view reason = {});

    WebSocketState state() const;

    bool has_message() const;
    // The oldest received message; nothing when the inbox is empty. Messages that arrived before
    // the connection closed stay available after it.
    std::optional<WebSocketMessage> pop_message();

    size_t queued_bytes() const;

    // Valid once Closed (-1 before): see "close code" above; close_reason() is the peer's text.
    int close_code() const;
    const std::string& close_reason() const;
    // What went wrong, for logs and diagnostics; empty when the connection ended with a clean
    // closing handshake (from either side) or has not ended.
    const std::string& error_text() const;

private:
    class Session;
    void fail_hard(const char* what); // a library threw: end the session with that text
    std::unique_ptr<Session> _session;
};

} // namespace engine
