// Host names and IP addresses.
//
// resolve_host blocks the calling thread while the system resolver works (the datagram channel
// resolves once, when a session starts); the WebSocket client resolves on its own thread instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// True for an IPv4 dotted quad ("127.0.0.1") or an IPv6 address without brackets ("::1").
bool is_ip_address(std::string_view text);

// The address of host as text. An IP literal comes back unchanged (in canonical form); a name is
// resolved to an IPv4 address first and, when it has none, to an address of any family.
// Nothing when the host is empty, malformed or has no address.
std::optional<std::string> resolve_host(std::string_view host);

} // namespace engine
