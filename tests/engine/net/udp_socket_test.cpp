/*
 * Exercises the UDP socket over loopback against a plain kernel socket playing the server. The
 * tests send seeded byte patterns and compare what arrives, including its order and sender. The
 * plain side waits for datagrams with poll; the tested side gets a short sleep first, because its
 * receive returns what is waiting without blocking.
 */
#include "engine/net/udp_socket.h"
#include "tests/engine/net/test_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using engine::UdpSocket;
using namespace std::chrono_literals;

namespace {

// A plain socket on 127.0.0.1 that plays the server.
class Peer {
public:
    Peer() {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        EXPECT_EQ(::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
    }
    ~Peer() { ::close(_fd); }
    uint16_t port() const { return _port; }

    // ASSERT_EQ returns from the function it stands in, so this has to be void; a failure ends
    // this helper but not the calling test.
    void send_to(uint16_t port, const std::vector<uint8_t>& data) {
        const sockaddr_in to = loopback(port);
        ASSERT_EQ(
            ::sendto(_fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
            ssize_t(data.size()));
    }

    // The next datagram, waiting up to a second; its sender's port goes to from_port.
    std::optional<std::vector<uint8_t>> receive(uint16_t* from_port = nullptr) {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) != 1) return std::nullopt;
        // Larger than any UDP payload over IPv4 (65,507 bytes), so nothing is cut.
        std::vector<uint8_t> buf(70000);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return std::nullopt;
        if (from_port) *from_port = ntohs(from.sin_port);
        buf.resize(size_t(n));
        return buf;
    }

private:
    static sockaddr_in loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }
    int _fd = -1;
    uint16_t _port = 0;
};

// Byte i is seed + 7i modulo 256: seed 3 gives 3, 10, 17. As 7 is odd, 256 bytes pass before the
// values repeat, and two different seeds differ at every position, so a shifted, cut or swapped
// datagram shows.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

} // namespace

TEST(UdpSocket, SendsToThePeerAndDrainsEverythingWaitingInOneCall) {
    Peer peer;
    UdpSocket socket;
    ASSERT_TRUE(socket.open("127.0.0.1", peer.port())) << socket.error_text();
    ASSERT_TRUE(socket.is_open());
    ASSERT_NE(socket.local_port(), 0);

    for (size_t size : {size_t(1), size_t(1400)}) {
        ASSERT_TRUE(socket.send(pattern(size, 3)));
        uint16_t from = 0;
        const auto got = peer.receive(&from);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, pattern(size, 3));
        EXPECT_EQ(from, socket.local_port());
    }

    // Sizes around and far above the datagram channel's own 1,400-byte limit arrive whole, so
    // the channel can see and reject them instead of opening a cut one.
    const size_t sizes[] = {1, 60, 1400, 1401, 9000, 20000};
    // The index serves as the seed, so the comparison below checks order as well as content.
    for (size_t i = 0; i < std::size(sizes); ++i)
        peer.send_to(socket.local_port(), pattern(sizes[i], uint8_t(i)));
    std::this_thread::sleep_for(20ms);
    const auto all = socket.receive();
    ASSERT_EQ(all.size(), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(all[i], pattern(sizes[i], uint8_t(i))) << i;
    EXPECT_TRUE(socket.receive().empty()) << "nothing left and no blocking";
}

TEST(UdpSocket, DiscardsDatagramsFromOtherSenders) {
    Peer peer, stranger;
    UdpSocket socket;
    ASSERT_TRUE(socket.open("127.0.0.1", peer.port()));
    stranger.send_to(socket.local_port(), pattern(20, 9));
    peer.send_to(socket.local_port(), pattern(20, 1));
    std::this_thread::sleep_for(20ms);
    const auto got = socket.receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], pattern(20, 1));
}

TEST(UdpSocket, ConnectionRefusedIsNotAnError) {
    UdpSocket socket;
    ASSERT_TRUE(socket.open("127.0.0.1", net_test::closed_port(SOCK_DGRAM)));
    // Each send draws an ICMP "port unreachable"; the next call must swallow it, and a send
    // that meets it must still go out.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(socket.send(pattern(10, 0))) << "send " << i;
        std::this_thread::sleep_for(10ms);
    }
    // The refusal of the last send may surface here and must look like an empty queue, not a
    // failure.
    EXPECT_TRUE(socket.receive().empty());
    EXPECT_TRUE(socket.send(pattern(10, 0)));
    EXPECT_TRUE(socket.is_open());

    // Still a working socket afterwards: reopened to a live peer it delivers.
    Peer peer;
    // Opened again without closing first, so open has to replace the refused peer.
    ASSERT_TRUE(socket.open("127.0.0.1", peer.port()));
    ASSERT_TRUE(socket.send(pattern(5, 5)));
    EXPECT_EQ(peer.receive(), pattern(5, 5));
}

TEST(UdpSocket, OpenRefusesAnythingButAnAddressAndAPort) {
    struct Case {
        const char* ip;
        uint16_t port;
    };
    // Names are not looked up, so "localhost" fails like the malformed addresses; so do a port
    // inside the address, brackets, a leading space and port 0.
    const Case cases[] = {{"", 7777},      {"localhost", 7777}, {"127.0.0.1:7777", 7777}, {"1.2.3", 7777},
                          {"[::1]", 7777}, {"127.0.0.1", 0},    {" 127.0.0.1", 7777}};
    for (const auto& c : cases) {
        UdpSocket socket;
        EXPECT_FALSE(socket.open(c.ip, c.port)) << c.ip << " " << c.port;
        EXPECT_FALSE(socket.is_open());
        // A failed open leaves an inert socket: send and receive can still be called and report
        // false and nothing.
        EXPECT_FALSE(socket.error_text().empty());
        EXPECT_FALSE(socket.send(pattern(4, 0)));
        EXPECT_TRUE(socket.receive().empty());
        EXPECT_EQ(socket.local_port(), 0);
    }
}
