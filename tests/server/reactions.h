// The built-in reactions of the test server, and ready-made ones a test puts in their place.
//
// Built in (each can be replaced with TestServer::on):
// - "hello": checks version 5 and a non-empty token, then sends the welcome (a fresh session
//   and key); a wrong version gets error "version" and a close, a missing token error "account"
//   and a close.
// - every other request before a welcome: error "no_hello".
// - "list": "lobbies" with the public lobbies. "create": "joined" and "lobby" (the creator is
//   host). "join" / "join_code": "bad_password", "not_found", "closed" or "joined" and "lobby";
//   the code must arrive exactly as the lobby has it (upper case, no blanks). "leave": "left".
//   "settings", "team", "transfer", "kick": the lobby changed, sent to every member ("not_host"
//   when a non-host asks for a host's change). "chat": the line to the lobby (its team only
//   with "team"). "start": "lobby" with phase "loading", then "match_start" with the lobby's
//   rules; "stop": back to "waiting".
// - "queue": "queue" with the queue's name; "unqueue": "queue_left"; "accept" while an offer is
//   held (offer_match): "accept_status", then "match_start".
// - "shop_buy": owned or affordable gives "account" and "shop_ok", otherwise error "shop";
//   "equip": "account" with the slot changed.
// - "udp:keepalive": a server keepalive back (unless TestServer::set_answer_keepalives(false)).
// - "pong", "loadout", "loaded", "udp:input" and the match requests (fire, melee, throw,
//   reload, buy, drop, pickup): recorded only; scripts and tests add what the match needs.
#pragma once

#include "tests/server/test_server.h"

namespace test_server::reactions {

// The reaction to "hello" that gives this outcome.
Reaction hello(HelloReply reply);

// Sends "match_found" for a queue and holds the offer, so that the peer's "accept" starts it.
void offer_match(TestServer& server, Peer& peer, std::string_view queue, int total = 2,
                 double accept_in = 15.0);
// Sends "match_start" with the lobby's rules to every member with a connection.
void start_match(TestServer& server, Lobby& lobby);
// Takes a player out of its lobby and tells the members who stay (the server does this when a
// connection ends).
void drop_player(TestServer& server, int64_t player_id);

} // namespace test_server::reactions
