// The only unit of the test server that includes Boost.Beast: it is slow to compile, so it stays
// alone behind ws_listener.h.
//
// Sections: certificates - one link (TLS, upgrade, read, write, close, reset) - the listener.
#include "tests/server/ws_listener.h"

#include "tests/engine/net/test_certs.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <openssl/ssl.h>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace test_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// ---------------------------------------------------------------------------------------------
// Certificates

TlsIdentity make_tls_identity(const std::string& alt_names) {
    // The leaf is signed by an authority made here, and that authority's certificate goes back
    // with it so a client can be told to trust it.
    const net_test::TestCert ca = net_test::make_ca("Test server authority");
    const net_test::TestCert leaf = net_test::make_server_cert(ca, "Test server", alt_names);
    return {leaf.cert_pem, leaf.key_pem, ca.cert_pem};
}

uint16_t closed_tcp_port() {
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port(); // released when the acceptor goes
}

// ---------------------------------------------------------------------------------------------
// One link

namespace {

// The common face of plain and TLS links, so the listener can hold both in one vector. Handlers
// fill info and inbox, and the listener reads them directly.
struct Link {
    virtual ~Link() = default;
    virtual void start() = 0;
    virtual void send(WsFrame frame) = 0;
    virtual void close(int code, std::string reason) = 0;
    virtual void reset() = 0;

    WsLinkInfo info;
    std::deque<WsFrame> inbox;
};

// Codes such as 1005 and 1006 are reserved for local reporting and must not travel in a close
// frame, so close() replaces whatever falls outside these ranges with 1000.
bool sendable_close_code(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// Runs one connection as a chain of handlers: the TLS handshake if there is one, the request, the
// upgrade, then a read that renews itself beside at most one write. Handlers hold a bare this, so
// the link must stay in place for as long as the context may call them.
template <class Ws> class LinkOf final : public Link {
public:
    template <class... Args>
    LinkOf(Handshake handshake, Args&&... args) : _ws(std::forward<Args>(args)...), _handshake(handshake) {
        info.tls = !std::is_same_v<Ws, websocket::stream<tcp::socket>>;
    }
    ~LinkOf() override { shut(); }

    void start() override {
        error_code ignored;
        beast::get_lowest_layer(_ws).set_option(tcp::no_delay(true), ignored);
        if constexpr (std::is_same_v<Ws, websocket::stream<tcp::socket>>) {
            read_request();
        } else {
            _ws.next_layer().async_handshake(ssl::stream_base::server, [this](const error_code& ec) {
                // The server name is read before the error check, so it is recorded for a failed
                // handshake too. It is null when the client sent none.
                const char* sni =
                    SSL_get_servername(_ws.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
                info.sni = sni ? sni : "";
                if (ec) return end("TLS handshake failed: " + ec.message());
                read_request();
            });
        }
    }

    // A frame offered outside the open state is dropped. Beast allows one write at a time, so
    // later frames wait in _outbox and the write handler sends them in turn.
    void send(WsFrame frame) override {
        if (!open()) return;
        _outbox.push_back(std::move(frame));
        if (!_writing) start_write();
    }

    void close(int code, std::string reason) override {
        if (!open()) return;
        // Setting closing stops new frames at once, while frames already queued still go out; the
        // write handler starts the close after the last of them.
        info.closing = true;
        _close_code = uint16_t(sendable_close_code(code) ? code : 1000);
        // A close frame's payload holds at most 125 bytes, and the code takes two of them.
        _close_reason = reason.substr(0, 123);
        if (!_writing) start_close();
    }

    void reset() override {
        if (info.ended) return;
        // Linger on with a zero timeout: close() then sends a reset instead of a FIN.
        error_code ignored;
        beast::get_lowest_layer(_ws).set_option(asio::socket_base::linger(true, 0), ignored);
        end("reset by the server");
    }

private:
    bool open() const { return info.upgraded && !info.closing && !info.ended; }

    // The first call settles the outcome: its reason stays, and later calls change nothing. An
    // empty reason means that the closing handshake finished. ended is set before shut(), because
    // the cancelled handlers look at it.
    void end(std::string why) {
        if (info.ended) return;
        info.ended = true;
        info.error = std::move(why);
        _outbox.clear();
        shut();
    }

    void shut() {
        // Closing the lowest layer cancels every pending operation; their handlers see ended.
        error_code ignored;
        beast::get_lowest_layer(_ws).close(ignored);
    }

    // The request is read here rather than inside Beast's accept, so that its target can be
    // recorded and the handshake mode can decide the answer.
    void read_request() {
        http::async_read(_ws.next_layer(), _buf, _request, [this](const error_code& ec, size_t) {
            if (info.ended) return;
            if (ec) return end("no upgrade request: " + ec.message());
            info.target = std::string(_request.target());
            switch (_handshake) {
            case Handshake::Upgrade:
                return accept();
            case Handshake::CloseBeforeUpgrade:
                return end("closed before the upgrade, as asked");
            case Handshake::Forbidden:
                return refuse();
            case Handshake::NeverAnswer:
                return; // the connection stays, and nothing more is read
            }
        });
    }

    void refuse() {
        // The response is a member because async_write() refers to it until its handler runs.
        // prepare_payload() comes after the body, from which it works out the length.
        _refusal.emplace(http::status::forbidden, _request.version());
        _refusal->set(http::field::content_type, "text/plain");
        _refusal->body() = "Forbidden";
        _refusal->keep_alive(false);
        _refusal->prepare_payload();
        http::async_write(_ws.next_layer(), *_refusal, [this](const error_code&, size_t) {
            if (!info.ended) end("answered 403, as asked");
        });
    }

    void accept() {
        // 16 << 20 is 16,777,216 bytes; a larger message fails the read and so ends the link.
        _ws.read_message_max(16u << 20);
        _ws.async_accept(_request, [this](const error_code& ec) {
            if (info.ended) return;
            if (ec) return end("upgrade failed: " + ec.message());
            info.upgraded = true;
            _buf.consume(_buf.size());
            start_read();
        });
    }

    // Keeps one read pending while the link is up. Beast handles pings and close frames during a
    // read, so it is needed even when no message is expected.
    void start_read() {
        _ws.async_read(_buf, [this](const error_code& ec, size_t) {
            if (info.ended) return;
            if (!ec) {
                inbox.push_back({_ws.got_binary(), beast::buffers_to_string(_buf.data())});
                _buf.consume(_buf.size());
                return start_read();
            }
            record_client_close();
            if (ec == websocket::error::closed) {
                // A closing handshake finished: the client's, or ours when we started it.
                if (!_close_started) end({});
                return;
            }
            end("connection lost: " + ec.message());
        });
    }

    void record_client_close() {
        const websocket::close_reason& r = _ws.reason();
        if (r.code == websocket::close_code::none) return;
        info.client_close_code = r.code;
        info.client_close_reason.assign(r.reason.data(), r.reason.size());
    }

    // The front frame stays in the deque until the handler runs, since the write refers to its
    // data. send() may append meanwhile: push_back on a deque does not move the existing elements.
    void start_write() {
        _writing = true;
        _ws.binary(_outbox.front().binary);
        _ws.async_write(asio::buffer(_outbox.front().data), [this](const error_code& ec, size_t) {
            _writing = false;
            // This check precedes pop_front(), because end() has already emptied the queue.
            if (info.ended) return;
            _outbox.pop_front();
            if (ec == websocket::error::closed) return; // the pending read reports the close
            if (ec) return end("write failed: " + ec.message());
            if (!_outbox.empty()) {
                start_write();
            } else if (info.closing && !_close_started) {
                start_close();
            }
        });
    }

    void start_close() {
        // Set before the call, so that a read which meanwhile fails with closed leaves the ending
        // to this handler.
        _close_started = true;
        const websocket::close_reason reason(static_cast<websocket::close_code>(_close_code),
                                             beast::string_view(_close_reason.data(), _close_reason.size()));
        _ws.async_close(reason, [this](const error_code& ec) {
            if (info.ended) return;
            record_client_close();
            end(!ec || ec == websocket::error::closed ? std::string() : "closing failed: " + ec.message());
        });
    }

    Ws _ws;
    Handshake _handshake;
    beast::flat_buffer _buf;
    http::request<http::string_body> _request;
    std::optional<http::response<http::string_body>> _refusal;
    std::deque<WsFrame> _outbox;
    bool _writing = false;
    bool _close_started = false;
    uint16_t _close_code = 1000;
    std::string _close_reason;
};

using PlainLink = LinkOf<websocket::stream<tcp::socket>>;
using TlsLink = LinkOf<websocket::stream<ssl::stream<tcp::socket>>>;

} // namespace

// ---------------------------------------------------------------------------------------------
// The listener

struct WsListener::Impl {
    // The context comes first so that it outlives the links: handlers still pending when the
    // listener goes are destroyed with it, never called.
    asio::io_context ioc{1};
    std::unique_ptr<ssl::context> tls;
    tcp::acceptor acceptor{ioc};
    // Links are added and not removed, so an index stays valid after its link has ended. The
    // pointers keep each link at a fixed address while the vector grows.
    std::vector<std::unique_ptr<Link>> links;
    Handshake handshake = Handshake::Upgrade;

    // Renews itself after each connection and after errors other than cancellation. The handshake
    // mode is copied into the link here, so a change affects later connections only.
    void start_accept() {
        acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
            if (ec) {
                if (ec != asio::error::operation_aborted) start_accept();
                return;
            }
            std::unique_ptr<Link> link;
            if (tls) {
                link = std::make_unique<TlsLink>(handshake, std::move(socket), *tls);
            } else {
                link = std::make_unique<PlainLink>(handshake, std::move(socket));
            }
            links.push_back(std::move(link));
            links.back()->start();
            start_accept();
        });
    }
};

// Setup errors come out as one runtime_error. The accept is armed last, and no link is made before
// the first poll().
WsListener::WsListener(const TlsIdentity* tls, uint16_t port) : _impl(std::make_unique<Impl>()) {
    try {
        if (tls) {
            _impl->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
            _impl->tls->use_certificate_chain(asio::buffer(tls->cert_pem));
            _impl->tls->use_private_key(asio::buffer(tls->key_pem), ssl::context::pem);
        }
        const tcp::endpoint where(asio::ip::make_address("127.0.0.1"), port);
        _impl->acceptor.open(where.protocol());
        _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
        _impl->acceptor.bind(where);
        _impl->acceptor.listen();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("test server: cannot listen for WebSockets: ") + e.what());
    }
    _impl->start_accept();
}

WsListener::~WsListener() = default;

uint16_t WsListener::port() const {
    error_code ec;
    return _impl->acceptor.local_endpoint(ec).port();
}

bool WsListener::tls() const {
    return _impl->tls != nullptr;
}

void WsListener::set_handshake(Handshake h) {
    _impl->handshake = h;
}

// Runs the handlers that are ready and returns without waiting. Handlers run only inside this
// call, so the owner has to repeat it for links to make progress.
void WsListener::poll() {
    _impl->ioc.restart(); // poll() leaves the context stopped whenever it runs out of ready work
    _impl->ioc.poll();
}

size_t WsListener::link_count() const {
    return _impl->links.size();
}

const WsLinkInfo& WsListener::info(size_t link) const {
    return _impl->links.at(link)->info;
}

bool WsListener::is_open(size_t link) const {
    const WsLinkInfo& i = info(link);
    return i.upgraded && !i.closing && !i.ended;
}

// Frames received before a link ended can still be taken, since end() clears the outgoing queue
// and leaves the inbox.
std::optional<WsFrame> WsListener::pop(size_t link) {
    auto& inbox = _impl->links.at(link)->inbox;
    if (inbox.empty()) return std::nullopt;
    WsFrame f = std::move(inbox.front());
    inbox.pop_front();
    return f;
}

// True means that the frame was handed to an open link, not that it has arrived. is_open() has
// already checked the index, so the plain access below is in range.
bool WsListener::send(size_t link, WsFrame frame) {
    if (!is_open(link)) return false;
    _impl->links[link]->send(std::move(frame));
    return true;
}

void WsListener::close(size_t link, int code, std::string_view reason) {
    _impl->links.at(link)->close(code, std::string(reason));
}

void WsListener::reset(size_t link) {
    _impl->links.at(link)->reset();
}

} // namespace test_server
