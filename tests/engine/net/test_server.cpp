/*
 * Runs scripted peers for client tests: a WebSocket server with an accept thread plus one thread
 * per connection, a listener that never accepts, and a helper that finds an unused port. A session
 * reads the upgrade request, then loops over messages, recording each before it acts on it. Tests
 * read copies of those records, taken under the mutex the sessions write them with. Sessions use
 * blocking calls, so they are stopped from outside, through their sockets.
 */
#include "tests/engine/net/test_server.h"

#include <arpa/inet.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace net_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// The mutex guards stopping, seen and live_fds, which several threads use. sessions is filled by
// the accept thread and read by the destructor only once that thread is joined.
struct WsTestServer::Impl {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::unique_ptr<ssl::context> tls;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<SeenConnection> seen;
    std::vector<int> live_fds; // sockets a session still owns; shut down to stop it
    std::vector<std::thread> sessions;
    std::thread accept_thread;

    void accept_loop();
    void run_session(tcp::socket socket, size_t index);
    template <class Ws> void serve(Ws& ws, size_t index);

    // Looks the entry up by index under the lock, because seen may reallocate when another
    // connection arrives; a reference kept by a session would dangle.
    template <class F> void record(size_t index, F&& f) {
        const std::lock_guard lock(mutex);
        f(seen[index]);
    }

    // Forgets the socket before the stream that owns it closes it, so the stopper never shuts
    // down a descriptor number that has been reused.
    struct FdRegistration {
        Impl* impl;
        int fd;
        ~FdRegistration() {
            const std::lock_guard lock(impl->mutex);
            std::erase(impl->live_fds, fd);
        }
    };
};

WsTestServer::WsTestServer(const TestCert* tls) : _impl(std::make_unique<Impl>()) {
    if (tls) {
        _impl->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
        _impl->tls->use_certificate_chain(asio::buffer(tls->cert_pem));
        _impl->tls->use_private_key(asio::buffer(tls->key_pem), ssl::context::pem);
    }
    const tcp::endpoint where(asio::ip::make_address("127.0.0.1"), 0);
    _impl->acceptor.open(where.protocol());
    _impl->acceptor.bind(where);
    _impl->acceptor.listen();
    // Port 0 above let the kernel choose, so the number is known only after the bind. The socket
    // already listens when the constructor returns, so a client can connect at once.
    _port = _impl->acceptor.local_endpoint().port();
    _impl->accept_thread = std::thread([impl = _impl.get()] { impl->accept_loop(); });
}

// The order matters. The accept thread is joined first, so no session can be added after that;
// then the registered sockets are shut down, which makes blocked reads return; then the sessions
// are joined. Setting stopping also releases sessions waiting after "mute".
WsTestServer::~WsTestServer() {
    {
        const std::lock_guard lock(_impl->mutex);
        _impl->stopping = true;
    }
    _impl->wake.notify_all();
    ::shutdown(_impl->acceptor.native_handle(), SHUT_RDWR); // wakes the blocked accept
    _impl->accept_thread.join();
    {
        const std::lock_guard lock(_impl->mutex);
        for (int fd : _impl->live_fds) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : _impl->sessions) t.join();
}

std::vector<SeenConnection> WsTestServer::connections() const {
    const std::lock_guard lock(_impl->mutex);
    return _impl->seen;
}

void WsTestServer::Impl::accept_loop() {
    for (;;) {
        tcp::socket socket(ioc);
        error_code ec;
        acceptor.accept(socket, ec);
        // Taken only after accept returns, so a blocked accept never holds it. stopping is tested
        // under the same lock that registers the socket, so a connection accepted during shutdown
        // is either dropped here or in live_fds before this thread ends.
        const std::lock_guard lock(mutex);
        if (stopping || ec) return;
        const size_t index = seen.size();
        seen.emplace_back();
        live_fds.push_back(socket.native_handle());
        sessions.emplace_back(
            [this, s = std::move(socket), index]() mutable { run_session(std::move(s), index); });
    }
}

void WsTestServer::Impl::run_session(tcp::socket socket, size_t index) {
    const int fd = socket.native_handle();
    try {
        if (tls) {
            websocket::stream<ssl::stream<tcp::socket>> ws(std::move(socket), *tls);
            FdRegistration registration{this, fd};
            error_code ec;
            ws.next_layer().handshake(ssl::stream_base::server, ec);
            const char* sni = SSL_get_servername(ws.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
            // Kept even when the handshake failed, so a test can see which name a rejecting client
            // sent.
            record(index, [&](SeenConnection& c) { c.sni = sni ? sni : ""; });
            if (!ec) serve(ws, index);
        } else {
            websocket::stream<tcp::socket> ws(std::move(socket));
            FdRegistration registration{this, fd};
            serve(ws, index);
        }
    } catch (const std::exception&) {
        // A session that fails just ends; the test sees it in the record.
    }
    // Set once the stream is gone, on failure as well as on a normal end.
    record(index, [](SeenConnection& c) { c.ended = true; });
}

// Reads the HTTP request itself instead of letting the stream do it, so that the target is
// recorded before the upgrade is answered. A test whose client is open can thus rely on the target
// being in the record.
template <class Ws> void WsTestServer::Impl::serve(Ws& ws, size_t index) {
    error_code ec;
    beast::flat_buffer buf;
    http::request<http::string_body> request;
    http::read(ws.next_layer(), buf, request, ec);
    if (ec) return;
    record(index, [&](SeenConnection& c) { c.target = std::string(request.target()); });
    ws.read_message_max(16 << 20);
    ws.accept(request, ec);
    if (ec) return;
    record(index, [](SeenConnection& c) { c.upgraded = true; });

    for (;;) {
        buf.clear();
        ws.read(buf, ec);
        if (ec) {
            // The close frame is kept even when answering it failed (a client that closed and
            // went away at once).
            if (ws.reason().code != websocket::close_code::none) {
                record(index, [&](SeenConnection& c) {
                    c.client_close_code = ws.reason().code;
                    c.client_close_reason = std::string(ws.reason().reason.data(), ws.reason().reason.size());
                });
            }
            return;
        }
        SeenMessage m{ws.got_binary(), beast::buffers_to_string(buf.data())};
        record(index, [&](SeenConnection& c) { c.messages.push_back(m); });
        const std::string& text = m.data;
        if (!m.binary && text.rfind("close ", 0) == 0) {
            websocket::close_reason reason;
            size_t used = 0;
            // For "close 4002 server says bye", stoi consumes 4 characters, so the reason starts
            // at 6 + 4 + 1 = 11. A code that is no number throws and ends the session.
            reason.code = uint16_t(std::stoi(text.substr(6), &used));
            if (6 + used + 1 < text.size()) reason.reason = text.substr(6 + used + 1);
            ws.close(reason, ec);
            return;
        }
        if (!m.binary && text.rfind("fragments ", 0) == 0) {
            // One text message in as many frames as there are comma-separated hex runs.
            std::vector<std::string> parts(1);
            // Starts past the 10 characters of "fragments ". "68c3,a9" gives the parts 68 c3 and
            // a9; "e4," gives e4 and an empty part, which goes out as an empty final frame.
            for (size_t i = 10; i < text.size(); ++i) {
                if (text[i] == ',') {
                    parts.emplace_back();
                } else if (i + 1 < text.size()) {
                    parts.back() += char(std::stoi(text.substr(i, 2), nullptr, 16));
                    ++i;
                }
            }
            ws.text(true);
            for (size_t i = 0; i < parts.size() && !ec; ++i)
                ws.write_some(i + 1 == parts.size(), asio::buffer(parts[i]), ec);
        } else if (!m.binary && text.rfind("send ", 0) == 0) {
            std::string payload(std::stoul(text.substr(5)), '\0');
            for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(i % 251);
            ws.binary(true);
            ws.write(asio::buffer(payload), ec);
        } else if (!m.binary && text == "drop") {
            beast::get_lowest_layer(ws).shutdown(tcp::socket::shutdown_both, ec);
            return;
        } else if (!m.binary && text == "mute") {
            // wait gives the mutex up while it sleeps, so other sessions can still record and the
            // destructor can set stopping.
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping; });
            return;
        } else {
            ws.binary(m.binary);
            ws.write(asio::buffer(m.data), ec);
        }
        if (ec) return;
    }
}

SilentListener::SilentListener() {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still 0, so bind picks a free one and getsockname writes it back in
    // network byte order.
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(_fd, 16) != 0 || ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("SilentListener: cannot listen");
    }
    _port = ntohs(addr.sin_port);
}

SilentListener::~SilentListener() {
    if (_fd >= 0) ::close(_fd);
}

// The bind alone is enough to learn a free number, so listen is not called. TCP and UDP have
// separate port spaces, hence the type argument.
uint16_t closed_port(int socket_type) {
    const int fd = ::socket(AF_INET, socket_type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("closed_port: cannot bind");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace net_test
