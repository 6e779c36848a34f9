/*
 * Turns host text into an address string with Boost.Asio and the system resolver. resolve_host
 * tries the text as a literal first, which needs no lookup, then screens it as a name and asks for
 * IPv4 before any family. Parse and lookup errors arrive as error codes and end as an empty
 * optional.
 */
#include "engine/net/address.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>

namespace engine {

namespace asio = boost::asio;

namespace {

// Host names reach the system resolver only when they look like names: no spaces, controls or
// NULs, and no longer than DNS allows.
bool plausible_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        // Where char is signed, bytes from 0x80 up would be negative and refused as controls.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::optional<std::string> first_address(asio::ip::udp::resolver& resolver, const std::string& host,
                                         bool v4_only) {
    boost::system::error_code ec;
    // The flag makes "0" a plain port number, so no service name is looked up.
    const auto flags = asio::ip::resolver_base::numeric_service;
    const auto results = v4_only ? resolver.resolve(asio::ip::udp::v4(), host, "0", flags, ec)
                                 : resolver.resolve(host, "0", flags, ec);
    if (ec || results.empty()) return std::nullopt;
    return results.begin()->endpoint().address().to_string();
}

} // namespace

bool is_ip_address(std::string_view text) {
    boost::system::error_code ec;
    asio::ip::make_address(std::string(text), ec);
    // Parsing stops at a NUL, so "::1" followed by a NUL and more text would otherwise pass.
    return !ec && text.find('\0') == std::string_view::npos;
}

std::optional<std::string> resolve_host(std::string_view host) {
    if (host.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string name(host);
    boost::system::error_code ec;
    const auto literal = asio::ip::make_address(name, ec);
    if (!ec) return literal.to_string();
    if (!plausible_host_name(host)) return std::nullopt;

    asio::io_context ctx;
    asio::ip::udp::resolver resolver(ctx);
    if (auto v4 = first_address(resolver, name, true)) return v4;
    return first_address(resolver, name, false);
}

} // namespace engine
