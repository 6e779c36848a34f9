#include "engine/net/udp_socket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace engine {

namespace asio = boost::asio;
using boost::system::error_code;

struct UdpSocket::State {
    asio::io_context ctx; // never run: the socket is used synchronously in non-blocking mode
    asio::ip::udp::socket socket{ctx};
    std::vector<uint8_t> buffer = std::vector<uint8_t>(RECEIVE_BUFFER_SIZE);
};

UdpSocket::UdpSocket() = default;
UdpSocket::~UdpSocket() = default;
UdpSocket::UdpSocket(UdpSocket&&) noexcept = default;
UdpSocket& UdpSocket::operator=(UdpSocket&&) noexcept = default;

namespace {

// An ICMP "port unreachable" for an earlier datagram surfaces as one of these on the next call.
bool is_refusal(const error_code& ec) {
    return ec == asio::error::connection_refused || ec == asio::error::connection_reset;
}

} // namespace

bool UdpSocket::open(std::string_view ip, uint16_t port) {
    close();
    _error.clear();
    error_code ec;
    const auto address = asio::ip::make_address(std::string(ip), ec);
    if (ec || ip.find('\0') != std::string_view::npos) {
        _error = "not an IP address";
        return false;
    }
    if (port == 0) {
        _error = "port 0";
        return false;
    }
    const asio::ip::udp::endpoint peer(address, port);
    auto state = std::make_unique<State>();
    auto& s = state->socket;
    const char* step = "open";
    s.open(peer.protocol(), ec);
    if (!ec) {
        step = "bind";
        s.bind(asio::ip::udp::endpoint(peer.protocol(), 0), ec);
    }
    if (!ec) {
        step = "connect";
        s.connect(peer, ec);
    }
    if (!ec) {
        step = "set non-blocking";
        s.non_blocking(true, ec);
    }
    if (ec) {
        _error = std::string("UDP ") + step + ": " + ec.message();
        return false;
    }
    _state = std::move(state);
    return true;
}

void UdpSocket::close() {
    if (!_state) return;
    error_code ec;
    _state->socket.close(ec);
    _state.reset();
}

bool UdpSocket::is_open() const {
    return _state != nullptr;
}

bool UdpSocket::send(std::span<const uint8_t> datagram) {
    if (!_state) return false;
    error_code ec;
    size_t sent = _state->socket.send(asio::buffer(datagram.data(), datagram.size()), 0, ec);
    // A pending refusal from an earlier datagram is reported here instead of this send: once
    // reported it is cleared, so one retry delivers the datagram.
    if (is_refusal(ec)) sent = _state->socket.send(asio::buffer(datagram.data(), datagram.size()), 0, ec);
    return !ec && sent == datagram.size();
}

std::vector<std::vector<uint8_t>> UdpSocket::receive() {
    std::vector<std::vector<uint8_t>> out;
    if (!_state) return out;
    auto& buf = _state->buffer;
    int refusals = 0;
    while (out.size() < MAX_DATAGRAMS_PER_RECEIVE) {
        error_code ec;
        const size_t n = _state->socket.receive(asio::buffer(buf), 0, ec);
        if (is_refusal(ec) && ++refusals < 16) continue; // consumed; look again
        if (ec) break;                                   // would block (drained), or a real error
        out.emplace_back(buf.begin(), buf.begin() + std::ptrdiff_t(n));
    }
    return out;
}

uint16_t UdpSocket::local_port() const {
    if (!_state) return 0;
    error_code ec;
    const auto ep = _state->socket.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

} // namespace engine
