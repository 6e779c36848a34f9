// The server side of the message channel's transport: a WebSocket listener on the loopback, for
// ws:// or (with a certificate) wss://, advanced only by poll().
//
// It binds 127.0.0.1 (an ephemeral port unless one is asked for) and upgrades every connection on
// any path, with no subprotocol and no compression. Protocol ping and close frames are answered by
// the WebSocket layer itself. What the server does at the upgrade can be chosen (Handshake), for
// the client's failed-attempt tests. Each accepted connection is a "link", numbered 0, 1, 2 ... in
// order of acceptance; links are never forgotten, so their records stay readable after they end.
//
// Threading: one thread. Nothing happens between polls; nothing blocks. Boost and OpenSSL stay in
// the .cpp file, the only unit of the test server that includes Beast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace test_server {

// A server certificate (PEM) and the authority that issued it, which a client pins.
struct TlsIdentity {
    std::string cert_pem = {}; // the server's certificate
    std::string key_pem = {};  // its private key
    std::string ca_pem = {};   // the self-signed authority that issued it
};

// A fresh authority and a server certificate issued by it for the given names, made with
// OpenSSL at run time (nothing of it is ever written to the repository).
TlsIdentity make_tls_identity(const std::string& alt_names = "DNS:localhost,IP:127.0.0.1");

// A loopback TCP port with nothing listening on it (bound once, then released), for a client's
// "cannot reach the server" tests.
uint16_t closed_tcp_port();

// What the server does once it has read the upgrade request.
enum class Handshake {
    Upgrade,            // answers 101 and opens the WebSocket
    CloseBeforeUpgrade, // closes the TCP connection without answering
    Forbidden,          // answers HTTP 403 and closes
    NeverAnswer,        // keeps the connection and never answers
};

struct WsFrame {
    bool binary = false;
    std::string data = {};
};

struct WsLinkInfo {
    bool tls = false;
    std::string sni = {};       // server name the client sent in TLS; empty when none
    std::string target = {};    // request target of the upgrade ("/" or the URL's path)
    bool upgraded = false;      // the WebSocket opened
    bool closing = false;       // a close was started by the server
    bool ended = false;         // the connection is gone
    int client_close_code = -1; // from the client's close frame; -1 when it sent none
    std::string client_close_reason = {};
    std::string error = {}; // why the connection ended, when not by a closing handshake
};

class WsListener {
public:
    // Throws std::runtime_error when it cannot listen.
    WsListener(const TlsIdentity* tls, uint16_t port = 0);
    ~WsListener();
    WsListener(const WsListener&) = delete;
    WsListener& operator=(const WsListener&) = delete;

    uint16_t port() const;
    bool tls() const;
    // Applies to connections accepted from now on.
    void set_handshake(Handshake h);

    // Runs every handler that is ready: accepts, reads, writes, closes.
    void poll();

    size_t link_count() const;
    const WsLinkInfo& info(size_t link) const;
    // Open: upgraded, no close started, not ended.
    bool is_open(size_t link) const;
    // The oldest message received on the link and not taken yet.
    std::optional<WsFrame> pop(size_t link);
    // Queues a message; false when the link is not open.
    bool send(size_t link, WsFrame frame);
    // Starts the closing handshake after what is queued (code 1000-4999; reason up to 123 bytes).
    void close(size_t link, int code, std::string_view reason);
    // Drops the TCP connection at once with a reset: no close frame, nothing queued is sent.
    void reset(size_t link);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace test_server
