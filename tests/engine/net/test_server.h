// A small WebSocket server on 127.0.0.1 for the client tests, run on threads of the test process.
//
// It binds an ephemeral port and serves every connection on its own thread. Each text or binary
// message is echoed back with its type, except these text commands:
//   "close <code> <reason>"  close with that code and reason
//   "send <n>"               send a binary message of n bytes (byte i holds i % 251)
//   "fragments <hex>,<hex>"  send one text message, a frame per comma-separated run of hex bytes
//                            (the runs may be empty); its bytes need not be UTF-8
//   "drop"                   close the TCP connection without a closing handshake
//   "mute"                   stop reading: close frames from the client go unanswered
// Everything the server saw of each connection is recorded for the test to inspect.
#pragma once

#include "tests/engine/net/test_certs.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

struct SeenMessage {
    bool binary = false;
    std::string data;
};

struct SeenConnection {
    std::string sni;    // server name the client sent in TLS; empty when none
    std::string target; // request target of the upgrade
    bool upgraded = false;
    std::vector<SeenMessage> messages;
    int client_close_code = -1; // from the client's close frame
    std::string client_close_reason;
    bool ended = false;
};

class WsTestServer {
public:
    // Plain ws:// without a certificate, wss:// with one.
    explicit WsTestServer(const TestCert* tls = nullptr);
    ~WsTestServer();
    WsTestServer(const WsTestServer&) = delete;
    WsTestServer& operator=(const WsTestServer&) = delete;

    uint16_t port() const { return _port; }
    std::vector<SeenConnection> connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    uint16_t _port = 0;
};

// Accepts TCP connections in the kernel's backlog and never answers anything.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    uint16_t port() const { return _port; }

private:
    int _fd = -1;
    uint16_t _port = 0;
};

// A loopback port with nothing bound to it (bound once, then released); socket_type is
// SOCK_STREAM or SOCK_DGRAM.
uint16_t closed_port(int socket_type);

} // namespace net_test
