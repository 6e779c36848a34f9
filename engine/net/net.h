// engine/net: the network and crypto platform of the engine.
//
// What is here (one header each, all in namespace engine):
// - WebSocketClient (websocket_client.h): ws:// and wss:// with TLS verification or a pinned
//   certificate, polled once per frame: connect_to_url, poll, send_text / send_binary, close,
//   state, has_message / pop_message, close_code / close_reason / error_text.
// - UdpSocket (udp_socket.h): one connected, non-blocking datagram socket: open, send,
//   receive (drains everything waiting), close.
// - resolve_host and is_ip_address (address.h): blocking name resolution, IPv4 first.
// - crypto:: (crypto.h): random_bytes, Aes128Cbc / aes128_cbc_encrypt / aes128_cbc_decrypt
//   (whole blocks, caller pads), HmacSha256 / hmac_sha256 (truncatable tags),
//   constant_time_equal, secure_wipe, is_certificate_file.
//
// Threading: everything is called from the main thread. The WebSocket client resolves host
// names on a helper thread of its own that never touches the client; nothing else starts threads.
// Failures are returned (false, an empty optional, a Closed state with error_text()), never
// thrown. Boost.Asio, Boost.Beast and OpenSSL stay inside the .cpp files.
//
// Glossary:
// - message: one whole WebSocket message, text or binary.
// - datagram: one UDP payload, delivered whole or not at all.
// - poll: the per-frame call that advances a WebSocketClient; nothing happens between polls.
#pragma once

#include "engine/net/address.h"
#include "engine/net/crypto.h"
#include "engine/net/udp_socket.h"
#include "engine/net/websocket_client.h"
