// A non-blocking UDP socket connected to one peer.
//
// open() binds an ephemeral local port in the peer address's family (IPv4 or IPv6) and connects
// it, so every send goes to the peer and the system discards datagrams from anyone else.
// receive() drains every datagram waiting at the moment, into a buffer big enough for any UDP
// payload, so a datagram larger than the caller's own limit arrives whole (with its true size)
// and can be rejected rather than silently cut. "Connection refused" (the peer's port was closed
// and an ICMP message said so) is not an error for a datagram channel: it is swallowed.
//
// Threading: main thread only. Nothing blocks; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UdpSocket {
public:
    // The receive buffer: the largest payload a UDP datagram can carry, and then some.
    static constexpr size_t RECEIVE_BUFFER_SIZE = 65536;
    // receive() stops after this many datagrams in one call, so a flood cannot stall a frame.
    static constexpr size_t MAX_DATAGRAMS_PER_RECEIVE = 4096;

    UdpSocket();
    ~UdpSocket();
    UdpSocket(UdpSocket&&) noexcept;
    UdpSocket& operator=(UdpSocket&&) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Closes any previous socket, then connects to ip (an IPv4 or IPv6 literal, no brackets)
    // and port (1..65535). False with error_text() set when the address is not a literal or the
    // system refuses; the socket is then closed.
    bool open(std::string_view ip, uint16_t port);
    void close();
    bool is_open() const;

    // Sends one datagram to the peer. False when it was not handed to the system (closed socket,
    // full send buffer, too large); a datagram channel never retries, so it is simply lost.
    bool send(std::span<const uint8_t> datagram);
    // Every datagram waiting now, in arrival order; empty at once when nothing waits.
    std::vector<std::vector<uint8_t>> receive();

    // The bound local port; 0 while closed.
    uint16_t local_port() const;
    // Why the last open() failed; empty after a successful one.
    const std::string& error_text() const { return _error; }

private:
    struct State;
    std::unique_ptr<State> _state;
    std::string _error;
};

} // namespace engine
