// The only unit that includes Boost.Beast: it is slow to compile, so keep it here alone.
//
// Sections: URL parsing - name resolution - the session (connect, TLS, upgrade, read, write,
// close, deadlines) - the public wrapper.
#include "engine/net/websocket_client.h"

#include "engine/core/log.h"
#include "engine/core/utf8.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <thread>
#include <type_traits>
#include <vector>

namespace engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// ---------------------------------------------------------------------------------------------
// URL parsing

struct Url {
    bool tls = false;
    std::string host; // without brackets: what is resolved and what the certificate must name
    bool host_is_ip = false;
    uint16_t port = 0;
    std::string target;      // path and query, at least "/"
    std::string host_header; // host as the Host header writes it, with the port unless default
};

// Only text is folded to lower case, so prefix must be passed in lower case already. The folding
// is plain ASCII and does not depend on the locale.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Five digits reach at most 99999, so value cannot overflow before the range check: "65535"
// passes, "65536" and "0" fail, and "0080" gives 80. port is written only on success.
bool parse_port(std::string_view text, uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

// The characters a host that is not an IP address may hold. Anything else, such as '%' or ':',
// makes parse_url() refuse the URL before the name reaches the resolver or the Host header.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Splits the URL by hand in the order scheme, authority, target, then checks host and port. On
// failure error says why and nothing is returned. No percent-decoding takes place: the target goes
// into the request as it was written.
std::optional<Url> parse_url(std::string_view text, std::string& error) {
    Url url;
    std::string_view rest;
    if (starts_with_nocase(text, "ws://")) {
        rest = text.substr(5);
    } else if (starts_with_nocase(text, "wss://")) {
        url.tls = true;
        rest = text.substr(6);
    } else {
        error = "the URL must start with ws:// or wss://";
        return std::nullopt;
    }
    // The path goes into the HTTP request line: no spaces, controls or raw non-ASCII bytes.
    for (char c : rest) {
        const auto u = static_cast<unsigned char>(c);
        // This also keeps line breaks out of the request line and the Host header, and NUL bytes
        // out of the host, which set_up_tls() later hands to OpenSSL as a C string.
        if (u <= 0x20 || u >= 0x7f) {
            error = "the URL holds a space, a control or a non-ASCII character";
            return std::nullopt;
        }
    }
    if (rest.find('#') != std::string_view::npos) {
        error = "a WebSocket URL cannot have a fragment";
        return std::nullopt;
    }
    const size_t auth_end = std::min(rest.find('/'), rest.find('?'));
    const std::string_view authority = rest.substr(0, auth_end);
    const std::string_view target =
        auth_end == std::string_view::npos ? std::string_view{} : rest.substr(auth_end);
    if (authority.find('@') != std::string_view::npos) {
        error = "user names in the URL are not supported";
        return std::nullopt;
    }

    std::string_view host, port;
    bool bracketed = false;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            error = "unclosed [ in the URL's host";
            return std::nullopt;
        }
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            error = "unexpected text after the URL's host";
            return std::nullopt;
        }
        if (!after.empty()) port = after.substr(1);
        bracketed = true;
        // An empty port means that no colon was written and selects the default. The "x" stands
        // for a colon with nothing after it, which parse_port() then refuses because it is not a
        // digit.
        if (!after.empty() && port.empty()) port = "x"; // "[::1]:" is malformed
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            if (port.empty()) port = "x";
        }
    }
    if (host.empty()) {
        error = "the URL has no host";
        return std::nullopt;
    }
    url.host = std::string(host);
    error_code ec;
    // Only tells literals from names and looks nothing up. The result decides whether start()
    // skips the resolver and which kind of identity set_up_tls() checks in the certificate.
    const auto address = asio::ip::make_address(url.host, ec);
    url.host_is_ip = !ec;
    if (bracketed && !(url.host_is_ip && address.is_v6())) {
        error = "only IPv6 addresses go in brackets";
        return std::nullopt;
    }
    if (!bracketed && url.host_is_ip && address.is_v6()) {
        error = "an IPv6 address must be written in brackets";
        return std::nullopt;
    }
    if (!url.host_is_ip) {
        for (char c : host) {
            if (!is_name_char(c)) {
                error = "the URL's host is not a valid name";
                return std::nullopt;
            }
        }
    }
    const uint16_t default_port = url.tls ? 443 : 80;
    url.port = default_port;
    if (!port.empty() && !parse_port(port, url.port)) {
        error = "the URL's port is not a number from 1 to 65535";
        return std::nullopt;
    }
    url.target = target.empty() ? std::string("/") : std::string(target);
    // A request target must start with a slash, so "?x=1" becomes "/?x=1".
    if (url.target.front() == '?') url.target.insert(url.target.begin(), '/');
    url.host_header = bracketed ? "[" + url.host + "]" : url.host;
    if (url.port != default_port) url.host_header += ":" + std::to_string(url.port);
    return url;
}

// ---------------------------------------------------------------------------------------------
// Name resolution on a detached thread.
//
// The system resolver cannot be cancelled, so the thread shares only this job with the session:
// a session that is destroyed or times out simply stops looking, and the thread finishes alone.

struct ResolveJob {
    // Guards the three fields below, which the resolver thread writes and Session::poll() reads.
    // Once done is true, the thread does not touch them again.
    std::mutex mutex;
    bool done = false;
    std::vector<tcp::endpoint> endpoints;
    std::string error;
};

// The lambda takes copies of host and port and its own shared_ptr to the job, so it refers to
// nothing in the session. A reference captured here would dangle once the session is gone.
void start_resolve(const std::shared_ptr<ResolveJob>& job, const std::string& host, uint16_t port) {
    std::thread([job, host, port] {
        asio::io_context ctx;
        tcp::resolver resolver(ctx);
        error_code ec;
        // The port is passed as a number with numeric_service, so no service name lookup takes
        // place. This call may block for long, which is why the lock is taken only afterwards:
        // poll() on the main thread never waits for the resolver.
        const auto results = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
        std::vector<tcp::endpoint> endpoints;
        if (!ec) {
            for (const auto& entry : results) endpoints.push_back(entry.endpoint());
        }
        const std::lock_guard lock(job->mutex);
        job->endpoints = std::move(endpoints);
        if (ec) {
            // With endpoints empty, error always holds a text, and poll() relies on that for its
            // message.
            job->error = ec.message();
        } else if (job->endpoints.empty()) {
            job->error = "no address";
        }
        job->done = true;
    }).detach();
}

// A file over 1 MiB (1048576 bytes) counts as unreadable, so set_up_tls() reports it with the same
// text as a missing one.
bool read_small_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && out.size() <= (1u << 20);
}

// Codes outside these ranges are refused, for example 1004 to 1006, 1014 and 2999. The protocol
// reserves 1005 and 1006 for local reporting, and they must not appear in a close frame.
bool sendable_close_code(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1013) || (code >= 3000 && code <= 4999);
}

// Cuts to at most max bytes without splitting a UTF-8 sequence.
std::string cut_utf8(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    // text[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx), the
    // cut lies inside a sequence and moves left. With the bytes 61 C3 A9 and max 2, text[2] is A9,
    // so cut becomes 1 and only "a" remains.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The session: one connection attempt and its life.

class WebSocketClient::Session {
public:
    using PlainWs = websocket::stream<tcp::socket>;
    using TlsWs = websocket::stream<ssl::stream<tcp::socket>>;

    // The options are copied, so the caller's object need not outlive the call.
    explicit Session(const WebSocketOptions& options) : _options(options) {}
    ~Session() { shut_sockets(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool start(std::string_view url_text);
    void poll();
    bool send(bool binary, std::string data);
    void close(int code, std::string_view reason);
    // Ends the session now (idempotent): the state becomes Closed with these results.
    void finish(int code, std::string reason, std::string why);

    // Moves only forward: Connecting, Open, Closing, Closed, with a direct jump to Closed possible
    // from each of the others. Handlers test it first, since a session may have ended while their
    // operation was pending.
    WebSocketState state = WebSocketState::Connecting;
    // Whole messages in arrival order. finish() leaves them in place, so what arrived before the
    // end can still be popped once the state is Closed.
    std::deque<WebSocketMessage> inbox;
    // Payload bytes in _outbox, including the message being written. Each change to _outbox must
    // be matched here, because send() measures its limit against this sum.
    size_t queued = 0;
    int close_code = -1;
    std::string close_reason;
    std::string error;

private:
    struct Outgoing {
        bool binary;
        std::string data;
    };

    // At most one of the two streams exists, so f runs once or, when start() failed before making
    // one, not at all. f must be generic, as it is compiled for both stream types.
    template <class F> void with_stream(F&& f) {
        if (_tls) {
            f(*_tls);
        } else if (_plain) {
            f(*_plain);
        }
    }

    bool set_up_tls();
    void begin_connect(std::vector<tcp::endpoint> endpoints);
    template <class Ws> void on_tcp_connected(Ws& ws, const error_code& ec);
    template <class Ws> void begin_upgrade(Ws& ws);
    template <class Ws> void start_read(Ws& ws);
    template <class Ws> void on_read(Ws& ws, const error_code& ec);
    template <class Ws> void start_write(Ws& ws);
    template <class Ws> void start_close(Ws& ws);
    template <class Ws> void finish_with_peer_reason(Ws& ws);
    template <class Ws> void fail_connection(Ws& ws, int code, std::string why);
    void shut_sockets();

    WebSocketOptions _options;
    Url _url;
    // The context is declared first so that it outlives the streams: pending handlers are then
    // destroyed, never called, when the session goes.
    asio::io_context _ioc{1};
    std::unique_ptr<ssl::context> _tls_ctx;
    std::unique_ptr<PlainWs> _plain;
    std::unique_ptr<TlsWs> _tls;
    // Set only while a name is being looked up. poll() takes the result and resets it, so
    // begin_connect() runs once.
    std::shared_ptr<ResolveJob> _resolve;
    beast::flat_buffer _read_buf;
    // While _writing is true, the front element is being sent and async_write points into its
    // string. push_back on a deque leaves references to existing elements valid; a container that
    // moves its elements would break the write in progress.
    std::deque<Outgoing> _outbox;
    bool _writing = false;
    // Requested and started are separate because a close waits for the queue to drain: the request
    // is noted at once, and start_close() runs when no write is left.
    bool _close_requested = false;
    bool _close_started = false;
    uint16_t _close_code_out = 1000;
    std::string _close_reason_out;
    int _fail_code = 0; // set once this client fails the connection: how the session ends
    std::string _fail_why;
    Clock::time_point _connect_deadline;
    Clock::time_point _close_deadline;
};

// Only prepares the connection and starts its first step; from there it advances inside poll(). On
// false, error holds the reason and connect_to_url() fills in the close code.
bool WebSocketClient::Session::start(std::string_view url_text) {
    auto url = parse_url(url_text, error);
    if (!url) {
        state = WebSocketState::Closed;
        return false;
    }
    _url = std::move(*url);
    if (_url.tls && !set_up_tls()) {
        state = WebSocketState::Closed;
        return false;
    }
    if (!_url.tls) _plain = std::make_unique<PlainWs>(_ioc);
    with_stream([&](auto& ws) { ws.read_message_max(_options.max_message_size); });
    // One deadline covers name lookup, TCP connect, TLS handshake and upgrade together; no step
    // gets a fresh allowance.
    _connect_deadline = Clock::now() + std::chrono::milliseconds(_options.connect_timeout_ms);

    if (_url.host_is_ip) {
        begin_connect({tcp::endpoint(asio::ip::make_address(_url.host), _url.port)});
    } else {
        _resolve = std::make_shared<ResolveJob>();
        start_resolve(_resolve, _url.host, _url.port);
    }
    return true;
}

// Chain and identity are both checked: the chain against the pinned file or the system's store,
// the identity against the URL's host. A pinned certificate must therefore still name the host or
// address that was dialled.
bool WebSocketClient::Session::set_up_tls() {
    _tls_ctx = std::make_unique<ssl::context>(ssl::context::tls_client);
    SSL_CTX* ctx = _tls_ctx->native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Without this a client context completes the handshake even when the certificate does not
    // verify.
    _tls_ctx->set_verify_mode(ssl::verify_peer);
    error_code ec;
    if (!_options.pinned_cert_path.empty()) {
        std::string pem;
        if (!read_small_file(_options.pinned_cert_path, pem)) {
            error = "cannot read the pinned certificate file";
            return false;
        }
        // The store starts empty, so the pinned certificates become the only anchors; with a
        // partial chain an anchor that is itself issued by someone else still ends the chain.
        _tls_ctx->add_certificate_authority(asio::buffer(pem), ec);
        if (ec) {
            error = "cannot load the pinned certificate: " + ec.message();
            return false;
        }
        X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_PARTIAL_CHAIN);
    } else {
        // Reached only without a pin. Loading the system's store next to a pinned certificate
        // would let any publicly trusted issuer vouch for the server.
        _tls_ctx->set_default_verify_paths(ec);
        if (ec) {
            error = "cannot load the system's trusted certificates: " + ec.message();
            return false;
        }
    }

    // The TLS object copies the verify mode and flags from the context when it is created, so the
    // settings above must come first. The host settings below belong to this one connection.
    _tls = std::make_unique<TlsWs>(_ioc, *_tls_ctx);
    SSL* ssl_handle = _tls->next_layer().native_handle();
    bool ok = true;
    if (_url.host_is_ip) {
        // An address is checked against the certificate's IP entries; SNI carries names only.
        ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_handle), _url.host.c_str()) == 1;
    } else {
        // A wildcard must fill a whole label: "*.example.com" can match, "w*.example.com" cannot.
        SSL_set_hostflags(ssl_handle, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // The first call sends the name to the server (SNI) so that it can choose its certificate;
        // the second makes verification compare the certificate with that name. Neither replaces
        // the other.
        ok = SSL_set_tlsext_host_name(ssl_handle, _url.host.c_str()) == 1 &&
             SSL_set1_host(ssl_handle, _url.host.c_str()) == 1;
    }
    if (!ok) {
        // OpenSSL's error queue belongs to the thread. Entries left behind could be taken for the
        // cause of a later, unrelated failure.
        ERR_clear_error();
        error = "cannot set up host verification for " + _url.host;
        return false;
    }
    return true;
}

void WebSocketClient::Session::begin_connect(std::vector<tcp::endpoint> endpoints) {
    with_stream([&](auto& ws) {
        // The endpoints are tried in order, and the handler sees an error only when none of them
        // accepted. Capturing this and ws is sound because handlers run only inside poll(), while
        // the session and its stream exist.
        asio::async_connect(
            beast::get_lowest_layer(ws), std::move(endpoints),
            [this, &ws](const error_code& ec, const tcp::endpoint&) { on_tcp_connected(ws, ec); });
    });
}

template <class Ws> void WebSocketClient::Session::on_tcp_connected(Ws& ws, const error_code& ec) {
    if (state != WebSocketState::Connecting) return;
    if (ec) {
        finish(CLOSE_ABNORMAL, {}, "cannot connect to " + _url.host_header + ": " + ec.message());
        return;
    }
    error_code ignored;
    // Turns off Nagle's algorithm, so small messages are not held back to be merged. A failure
    // here costs only latency and is ignored.
    beast::get_lowest_layer(ws).set_option(tcp::no_delay(true), ignored);
    // This must be if constexpr: for PlainWs the next layer is a bare TCP socket without
    // async_handshake, so the branch would not compile.
    if constexpr (std::is_same_v<Ws, TlsWs>) {
        ws.next_layer().async_handshake(ssl::stream_base::client, [this, &ws](const error_code& hec) {
            if (state != WebSocketState::Connecting) return;
            if (hec) {
                // The handshake error alone says little more than that verification failed. The
                // verify result names the cause, such as an expired certificate or a host name
                // mismatch.
                const long verify = SSL_get_verify_result(ws.next_layer().native_handle());
                std::string why = verify != X509_V_OK ? std::string("certificate refused: ") +
                                                            X509_verify_cert_error_string(verify)
                                                      : hec.message();
                ERR_clear_error();
                finish(CLOSE_ABNORMAL, {}, "TLS handshake failed: " + why);
                return;
            }
            begin_upgrade(ws);
        });
    } else {
        begin_upgrade(ws);
    }
}

template <class Ws> void WebSocketClient::Session::begin_upgrade(Ws& ws) {
    ws.async_handshake(_url.host_header, _url.target, [this, &ws](const error_code& ec) {
        if (state != WebSocketState::Connecting) return;
        if (ec) {
            finish(CLOSE_ABNORMAL, {}, "WebSocket upgrade failed: " + ec.message());
            return;
        }
        // From here on one read is kept pending until the session ends or a read fails. Beast
        // handles pings and the peer's close frame only while a read is in progress.
        state = WebSocketState::Open;
        start_read(ws);
    });
}

template <class Ws> void WebSocketClient::Session::start_read(Ws& ws) {
    ws.async_read(_read_buf, [this, &ws](const error_code& ec, size_t) { on_read(ws, ec); });
}

template <class Ws> void WebSocketClient::Session::on_read(Ws& ws, const error_code& ec) {
    if (state == WebSocketState::Closed) return;
    if (!ec) {
        // The type flag and the bytes must be copied out before start_read(), which reuses the
        // stream and _read_buf for the next message.
        WebSocketMessage m{ws.got_binary(), beast::buffers_to_string(_read_buf.data())};
        _read_buf.consume(_read_buf.size());
        start_read(ws); // also the way the peer's answer to a close comes in
        // The library checks UTF-8 only in the last frame's payload: a sequence cut by a frame
        // boundary gets through, so every text message is checked whole here.
        if (!m.binary && !utf8_is_valid(m.data)) {
            if (state == WebSocketState::Open)
                fail_connection(ws, CLOSE_BAD_DATA, "the server sent a text message that is not UTF-8");
            return;
        }
        // After fail_connection() later messages are dropped. After an ordinary close() they still
        // reach the inbox until the closing handshake ends.
        if (!_fail_code) inbox.push_back(std::move(m));
        return;
    }
    if (ec == websocket::error::closed) {
        // Our own close operation finishes the handshake it started; otherwise the peer
        // started it and the protocol layer has already answered.
        if (!_close_started) finish_with_peer_reason(ws);
        return;
    }
    if (ec == websocket::error::message_too_big) {
        finish(CLOSE_TOO_BIG, {},
               "incoming message larger than " + std::to_string(_options.max_message_size) + " bytes");
        return;
    }
    if (ec == websocket::condition::protocol_violation) {
        // The library has already sent its close frame (1007 for bad text, 1002 otherwise).
        finish(ec == websocket::error::bad_frame_payload ? CLOSE_BAD_DATA : CLOSE_PROTOCOL_ERROR, {},
               "the server broke the WebSocket protocol: " + ec.message());
        return;
    }
    finish(CLOSE_ABNORMAL, {}, "connection lost: " + ec.message());
}

// Call only with a non-empty _outbox and no write in progress. The handler then keeps the chain
// going: one message after another and, once the queue is empty, the close that was asked for.
template <class Ws> void WebSocketClient::Session::start_write(Ws& ws) {
    _writing = true;
    const Outgoing& out = _outbox.front();
    ws.binary(out.binary);
    ws.async_write(asio::buffer(out.data), [this, &ws](const error_code& ec, size_t) {
        _writing = false;
        // This test must come before _outbox.front(): finish() has emptied the queue by then, and
        // front() on an empty deque is undefined.
        if (state == WebSocketState::Closed) return;
        queued -= _outbox.front().data.size();
        _outbox.pop_front();
        if (ec == websocket::error::closed) return; // the pending read reports the peer's close
        if (ec) {
            finish(CLOSE_ABNORMAL, {}, "write failed: " + ec.message());
            return;
        }
        if (!_outbox.empty()) {
            start_write(ws);
        } else if (_close_requested && !_close_started) {
            start_close(ws);
        }
    });
}

// Callers wait until no write is in progress, so the close frame follows the message being sent.
// _close_started keeps it from being sent twice and tells on_read() that this operation will
// report the result.
template <class Ws> void WebSocketClient::Session::start_close(Ws& ws) {
    _close_started = true;
    // The reason fits: close() cut it. (static_string's assign(char*, n) would pick a
    // (string, position) overload, so go through a string_view.)
    const websocket::close_reason reason(
        static_cast<websocket::close_code>(_close_code_out),
        beast::string_view(_close_reason_out.data(), _close_reason_out.size()));
    ws.async_close(reason, [this, &ws](const error_code& ec) {
        if (state == WebSocketState::Closed) return;
        // error::closed means that the closing handshake is complete, so it counts as success
        // here.
        if (!ec || ec == websocket::error::closed) {
            finish_with_peer_reason(ws);
        } else {
            finish(CLOSE_ABNORMAL, {}, "closing failed: " + ec.message());
        }
    });
}

template <class Ws> void WebSocketClient::Session::finish_with_peer_reason(Ws& ws) {
    const websocket::close_reason& r = ws.reason();
    // A close frame may carry no code at all, which is reported as CLOSE_NO_STATUS. A code of 4001
    // is passed on as it is, while 5000 ends the session with CLOSE_PROTOCOL_ERROR.
    const int code = r.code == websocket::close_code::none ? CLOSE_NO_STATUS : int(r.code);
    // The library lets codes past 4999 through; no endpoint may send them.
    if (code != CLOSE_NO_STATUS && (code < 1000 || code > 4999)) {
        finish(CLOSE_PROTOCOL_ERROR, {},
               "the server closed with code " + std::to_string(code) + ", which is not allowed");
        return;
    }
    finish(code, std::string(r.reason.data(), r.reason.size()), {});
}

// Ends the connection from this side but still tries to send a close frame. A message being
// written keeps its place in _outbox, because async_write still reads from it, and its handler
// then calls start_close(). The Closing state makes send() refuse new messages.
template <class Ws> void WebSocketClient::Session::fail_connection(Ws& ws, int code, std::string why) {
    _fail_code = code;
    _fail_why = std::move(why);
    // What was still waiting to be sent goes: the connection ends with this close frame.
    while (_outbox.size() > (_writing ? 1u : 0u)) {
        queued -= _outbox.back().data.size();
        _outbox.pop_back();
    }
    _close_code_out = uint16_t(code);
    _close_reason_out.clear();
    _close_requested = true;
    state = WebSocketState::Closing;
    _close_deadline = Clock::now() + std::chrono::milliseconds(_options.close_timeout_ms);
    if (!_writing) start_close(ws);
}

// The first call wins and later ones change nothing, so several handlers may report the same
// breakdown without overwriting the first cause.
void WebSocketClient::Session::finish(int code, std::string reason, std::string why) {
    if (state == WebSocketState::Closed) return;
    if (_fail_code) {
        // However the closing handshake went, the session ends as this client failed it.
        code = _fail_code;
        reason.clear();
        why = _fail_why;
    }
    // Set before shut_sockets(), so that operations cancelled there find the session already
    // ended.
    state = WebSocketState::Closed;
    close_code = code;
    close_reason = std::move(reason);
    error = std::move(why);
    _outbox.clear();
    queued = 0;
    _resolve.reset();
    shut_sockets();
}

void WebSocketClient::Session::shut_sockets() {
    // Closing the lowest layer cancels every pending operation; their handlers see Closed.
    with_stream([](auto& ws) {
        // Closing a socket that is already closed is harmless, so finish() and the destructor may
        // both come through here.
        error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);
    });
}

// Runs in three steps: pick up a finished name lookup, run the handlers that are ready, then check
// the deadlines. As the deadlines come last, a connection that opens during this call is kept even
// if its time has just run out.
void WebSocketClient::Session::poll() {
    if (state == WebSocketState::Closed) return;
    if (_resolve) {
        std::vector<tcp::endpoint> endpoints;
        std::string why;
        bool done = false;
        {
            const std::lock_guard lock(_resolve->mutex);
            done = _resolve->done;
            if (done) {
                // Only moves and copies happen under the lock; connecting starts after it is
                // released.
                endpoints = std::move(_resolve->endpoints);
                why = _resolve->error;
            }
        }
        if (done) {
            _resolve.reset();
            if (endpoints.empty()) {
                finish(CLOSE_ABNORMAL, {}, "cannot resolve " + _url.host + ": " + why);
                return;
            }
            begin_connect(std::move(endpoints));
        }
    }
    _ioc.restart(); // poll() leaves the context stopped whenever it runs out of ready work
    _ioc.poll();
    const auto now = Clock::now();
    if (state == WebSocketState::Connecting && now >= _connect_deadline) {
        finish(CLOSE_ABNORMAL, {},
               "connecting timed out after " + std::to_string(_options.connect_timeout_ms) + " ms");
    } else if (state == WebSocketState::Closing && now >= _close_deadline) {
        finish(CLOSE_ABNORMAL, {}, "the server did not answer the close in time");
    }
}

bool WebSocketClient::Session::send(bool binary, std::string data) {
    if (state != WebSocketState::Open) return false;
    // The first test keeps the subtraction from wrapping below zero. With a limit of 100 and 70
    // bytes queued, 30 more fit (70 > 70 is false), but 40 do not (70 > 60).
    if (data.size() > _options.max_queued_bytes || queued > _options.max_queued_bytes - data.size())
        return false;
    queued += data.size();
    _outbox.push_back({binary, std::move(data)});
    if (!_writing) with_stream([&](auto& ws) { start_write(ws); });
    return true;
}

// A session still connecting ends at once, since there is no WebSocket to close yet. An open one
// sends what is queued first, and a second call does nothing.
void WebSocketClient::Session::close(int code, std::string_view reason) {
    if (state == WebSocketState::Connecting) {
        finish(CLOSE_ABNORMAL, {}, "closed before the connection opened");
        return;
    }
    if (state != WebSocketState::Open) return;
    if (!sendable_close_code(code)) {
        log_warn("WebSocketClient::close: code {} may not be sent; sending 1000 instead", code);
        code = CLOSE_NORMAL;
    }
    _close_code_out = uint16_t(code);
    _close_reason_out = cut_utf8(reason, MAX_CLOSE_REASON);
    _close_requested = true;
    state = WebSocketState::Closing;
    // The time runs from the request, so messages still queued must also go out within it.
    _close_deadline = Clock::now() + std::chrono::milliseconds(_options.close_timeout_ms);
    if (!_writing) with_stream([&](auto& ws) { start_close(ws); });
}

// ---------------------------------------------------------------------------------------------
// The public wrapper: every entry point catches, so nothing throws into the main loop.

namespace {

// The getters below return references, so without a session they need a string that outlives the
// call.
const std::string EMPTY;

} // namespace

void WebSocketClient::fail_hard(const char* what) {
    log_error("WebSocketClient: {}", what);
    try {
        // finish() builds strings and may itself throw when memory is short. Dropping the session
        // is the last resort; state() then reads Closed and close_code() -1.
        _session->finish(CLOSE_ABNORMAL, {}, std::string("internal error: ") + what);
    } catch (...) {
        _session = nullptr;
    }
}

WebSocketClient::WebSocketClient() = default;
WebSocketClient::~WebSocketClient() = default;
// Pending handlers hold the address of the Session, not of this wrapper. A move passes on only the
// pointer, so a client may be moved while connected.
WebSocketClient::WebSocketClient(WebSocketClient&&) noexcept = default;
WebSocketClient& WebSocketClient::operator=(WebSocketClient&&) noexcept = default;

bool WebSocketClient::connect_to_url(std::string_view url, const WebSocketOptions& options) {
    // Ends the previous connection without a closing handshake and discards its unread messages.
    _session.reset();
    _session = std::make_unique<Session>(options);
    try {
        if (_session->start(url)) return true;
    } catch (const std::exception& e) {
        _session->error = std::string("cannot start the connection: ") + e.what();
    }
    // An exception leaves the state at Connecting, so it is set here for both ways of failing.
    _session->state = WebSocketState::Closed;
    _session->close_code = CLOSE_ABNORMAL;
    return false;
}

void WebSocketClient::poll() {
    if (!_session) return;
    try {
        _session->poll();
    } catch (const std::exception& e) {
        fail_hard(e.what());
    }
}

bool WebSocketClient::send_text(std::string_view text) {
    if (!_session) return false;
    try {
        // The text is copied because the write finishes in a later poll(), when the caller's
        // buffer may be gone.
        return _session->send(false, std::string(text));
    } catch (const std::exception& e) {
        fail_hard(e.what());
        return false;
    }
}

bool WebSocketClient::send_binary(std::span<const uint8_t> data) {
    if (!_session) return false;
    try {
        return _session->send(true, std::string(reinterpret_cast<const char*>(data.data()), data.size()));
    } catch (const std::exception& e) {
        fail_hard(e.what());
        return false;
    }
}

void WebSocketClient::close(int code, std::string_view reason) {
    if (!_session) return;
    try {
        _session->close(code, reason);
    } catch (const std::exception& e) {
        fail_hard(e.what());
    }
}

WebSocketState WebSocketClient::state() const {
    return _session ? _session->state : WebSocketState::Closed;
}
bool WebSocketClient::has_message() const {
    return _session && !_session->inbox.empty();
}

std::optional<WebSocketMessage> WebSocketClient::pop_message() {
    if (!_session || _session->inbox.empty()) return std::nullopt;
    WebSocketMessage m = std::move(_session->inbox.front());
    _session->inbox.pop_front();
    return m;
}

size_t WebSocketClient::queued_bytes() const {
    return _session ? _session->queued : 0;
}
int WebSocketClient::close_code() const {
    return _session ? _session->close_code : -1;
}
// The reference points into the session, so it must not be kept across the next connect_to_url().
const std::string& WebSocketClient::close_reason() const {
    return _session ? _session->close_reason : EMPTY;
}
const std::string& WebSocketClient::error_text() const {
    return _session ? _session->error : EMPTY;
}

} // namespace engine
