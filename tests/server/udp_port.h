// The server's datagram socket: one unconnected, non-blocking UDP socket on 127.0.0.1.
//
// Unlike the client's connected socket it hears every sender; the test server tells clients apart
// by the session number of what they send and answers each from the address it last heard a good
// datagram from. The receive buffer takes any UDP payload, so oversize datagrams arrive whole.
// Threading: one thread. Nothing blocks; nothing throws after construction.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <span>
#include <string>
#include <vector>

namespace test_server {

// Where a datagram came from (an IPv4 loopback address and port).
struct UdpEndpoint {
    sockaddr_in addr{};
    bool valid = false;
    uint16_t port() const;
    bool operator==(const UdpEndpoint& o) const;
};

struct UdpDatagram {
    std::vector<uint8_t> data = {};
    UdpEndpoint from = {};
};

class UdpPort {
public:
    // Binds 127.0.0.1 on the port (0: an ephemeral one); throws std::runtime_error on failure.
    explicit UdpPort(uint16_t port = 0);
    ~UdpPort();
    UdpPort(const UdpPort&) = delete;
    UdpPort& operator=(const UdpPort&) = delete;

    uint16_t port() const { return _port; }
    // Every datagram waiting now, in arrival order.
    std::vector<UdpDatagram> receive();
    // False when the system did not take the datagram.
    bool send_to(std::span<const uint8_t> datagram, const UdpEndpoint& to);

private:
    int _fd = -1;
    uint16_t _port = 0;
};

} // namespace test_server
