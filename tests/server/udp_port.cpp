/*
 * Opens a loopback datagram socket in the constructor and closes it in the destructor, so the
 * object owns the descriptor for its whole life. receive() drains what is queued into datagrams
 * that carry their sender, and such a sender can go straight back into send_to() as the address to
 * answer. Neither call waits, so the owner has to call receive() again to see later traffic.
 */
#include "tests/server/udp_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace test_server {

uint16_t UdpEndpoint::port() const {
    return ntohs(addr.sin_port);
}

bool UdpEndpoint::operator==(const UdpEndpoint& o) const {
    return valid == o.valid && addr.sin_addr.s_addr == o.addr.sin_addr.s_addr &&
           addr.sin_port == o.addr.sin_port;
}

UdpPort::UdpPort(uint16_t port) {
    _fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // The message is taken before close(), which may overwrite errno. The descriptor is closed
        // here because a throwing constructor never reaches the destructor.
        const std::string why = std::strerror(errno);
        if (_fd >= 0) ::close(_fd);
        throw std::runtime_error("test server: cannot open the datagram socket: " + why);
    }
    _port = ntohs(addr.sin_port);
}

UdpPort::~UdpPort() {
    if (_fd >= 0) ::close(_fd);
}

std::vector<UdpDatagram> UdpPort::receive() {
    std::vector<UdpDatagram> out;
    std::vector<uint8_t> buf(65536);
    for (;;) {
        UdpDatagram d;
        // recvfrom() overwrites the length, so it is set afresh for each datagram.
        socklen_t len = sizeof d.from.addr;
        const ssize_t n =
            ::recvfrom(_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&d.from.addr), &len);
        if (n < 0) {
            // ECONNREFUSED: an earlier send reached a closed port; nothing to read, try again.
            if (errno == EINTR || errno == ECONNREFUSED) continue;
            // An empty queue ends the loop here, as EAGAIN.
            break;
        }
        d.from.valid = true;
        d.data.assign(buf.begin(), buf.begin() + n);
        out.push_back(std::move(d));
    }
    return out;
}

bool UdpPort::send_to(std::span<const uint8_t> datagram, const UdpEndpoint& to) {
    if (!to.valid) return false;
    const ssize_t n = ::sendto(_fd, datagram.data(), datagram.size(), 0,
                               reinterpret_cast<const sockaddr*>(&to.addr), sizeof to.addr);
    return n == ssize_t(datagram.size());
}

} // namespace test_server
