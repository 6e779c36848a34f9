// The faults the test server produces on request, by name, so a test can walk them as a table.
//
// - UdpFault: bad datagrams on the channel (TestServer::inject). Each says what the client must
//   do with it: every fault is dropped, except Largest1388, which must open, and SwapCounters,
//   whose first (later-numbered) datagram opens and whose second is dropped as overtaken.
// - HelloReply: what the server answers to "hello" (reactions::hello).
// - HostileText: text messages a client must survive and ignore (TestServer::send_hostile).
#pragma once

#include "tests/server/sealed.h"

#include <span>
#include <string>
#include <vector>

namespace test_server {

enum class UdpFault {
    Replay,       // the last datagram sent to the client, sent again unchanged
    SwapCounters, // two datagrams numbered n and n+1, the later sent first
    FlipBit,      // one bit flipped in a sealed datagram (in the ciphertext unless told otherwise)
    WrongSession, // the session number changed in one byte, under a valid tag
    OldSession,   // a valid datagram of the client's previous session (after a reconnection)
    Short59,      // 59 bytes: one short of the smallest datagram
    Odd61,        // 61 bytes: breaks the block rule
    Long1401,     // 1401 bytes: over the size limit
    Long1404,     // 1404 bytes under a valid tag: block rule kept, size limit broken
    Largest1388,  // the largest datagram that opens (a 1343-byte body): must be accepted
    Padding0,     // last padding byte 0 under a valid tag
    Padding17,    // last padding byte 17 under a valid tag
    EmptyBody,    // a valid datagram with nothing in it: advances the counter, heard as nothing
};
std::span<const UdpFault> all_udp_faults();
const char* udp_fault_name(UdpFault f);

// The datagrams of a fault for a client of this session. Counters come from next_counter, which
// advances as real sends would. Replay resends last_sent and OldSession seals under old; without
// them those two make nothing. An empty body stands for a server keepalive.
std::vector<Bytes> fault_datagrams(UdpFault f, const SessionKeys& keys, uint64_t& next_counter,
                                   std::span<const uint8_t> body, const Bytes* last_sent,
                                   const SessionKeys* old);
// How many of a fault's datagrams a client must open and hand on as a body.
int fault_bodies_kept(UdpFault f);

enum class HelloReply {
    Welcome,      // the normal welcome
    WithoutUdp,   // a welcome without "udp"
    Key94Hex,     // "udp" with a key two characters short
    Key98Hex,     // "udp" with a key two characters long
    SessionZero,  // "udp" with session 0
    WithoutPort,  // "udp" without "port"
    VersionError, // {"t":"error","code":"version"} then a close
    AccountError, // {"t":"error","code":"account"} then a close
    Silence,      // never answers
};
std::span<const HelloReply> all_hello_replies();
const char* hello_reply_name(HelloReply r);

enum class HostileText {
    NotJson,       // plain words
    TruncatedJson, // an object cut short
    Empty,         // an empty text message
    JsonArray,     // valid JSON that is no object
    JsonString,
    JsonNumber,
    JsonNull,
    NoType,          // an object without "t"
    TypeNotText,     // "t" is a number
    UnknownType,     // a type nobody handles
    DeepNesting,     // 100000 nested arrays inside a message
    HugeNumbers,     // numbers far outside any integer range where integers are read
    WrongTypes,      // every field of a known message of the wrong type
    MissingFields,   // known messages without their required fields
    ControlChars,    // NUL and control characters inside strings
    FormatAndMarkup, // printf directives, brace placeholders and rich-text markup in texts
    // The two below end the connection: a client refuses them by closing.
    Oversized,   // one text message over 1 MiB, the client's limit for a message
    InvalidUtf8, // a text message that is not UTF-8
};
// Every kind a client must survive and ignore without ending the connection (all but the last
// two above).
std::span<const HostileText> all_hostile_texts();
const char* hostile_text_name(HostileText h);
// The text messages of a kind (one or a few), sent in this order.
std::vector<std::string> hostile_messages(HostileText h);

} // namespace test_server
