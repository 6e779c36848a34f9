// The server's sealing and opening against the committed known-answer vector, against the game's
// own DatagramSeal in both directions, and the fault datagrams against both openers.
#include "engine/io/base64.h"
#include "game/online/net_udp.h"
#include "tests/server/faults.h"
#include "tests/server/sealed.h"

#include <gtest/gtest.h>
#include <optional>

namespace test_server {
namespace {

// The vector of the client's datagram tests (tests/game/online): session key 00 01 .. 2f, IV
// a0 .. af, session 0x12345678, counter 0x0102030405060708, body "hello"; computed outside this
// code base with Python's cryptography package.
constexpr std::string_view HELLO_VECTOR =
    "785634120807060504030201a0a1a2a3a4a5a6a7a8a9aaabacadaeaf3eedc5fe1b36c71ef6b5a9a80707c4f2"
    "2609cd2641a553bb9b1c36630c613214";

SessionKeys vector_keys() {
    SessionKeys k;
    k.session = 0x12345678;
    for (size_t i = 0; i < k.key.size(); ++i) k.key[i] = uint8_t(i);
    return k;
}
Bytes vector_iv() {
    Bytes iv(16);
    for (size_t i = 0; i < iv.size(); ++i) iv[i] = uint8_t(0xa0 + i);
    return iv;
}
Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

orvel::DatagramSeal client_seal(const SessionKeys& k) {
    orvel::DatagramSeal s;
    EXPECT_TRUE(s.set_key(k.key));
    return s;
}

TEST(ServerSeal, MatchesTheKnownAnswerVectorLikeTheClient) {
    const SessionKeys k = vector_keys();
    const Bytes ours = seal(k, 0x0102030405060708ull, vector_iv(), text("hello"));
    EXPECT_EQ(engine::hex_encode(ours), HELLO_VECTOR);
    orvel::DatagramSeal client = client_seal(k);
    EXPECT_EQ(engine::hex_encode(client.seal(k.session, 0x0102030405060708ull, vector_iv(), text("hello"))),
              HELLO_VECTOR);

    Bytes vector;
    ASSERT_TRUE(engine::hex_decode(HELLO_VECTOR, vector));
    const Opened o = open(k, 0, vector);
    ASSERT_EQ(o.error, OpenError::None);
    EXPECT_EQ(o.counter, 0x0102030405060708ull);
    EXPECT_EQ(o.body, text("hello"));
    EXPECT_EQ(k.key_hex(), "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
                           "202122232425262728292a2b2c2d2e2f");
}

// Random sessions and every body size around the block edges, both ways across the two codes.
TEST(ServerSeal, AgreesWithTheClientBothWays) {
    const SessionKeys k = SessionKeys::random();
    ASSERT_NE(k.session, 0u);
    orvel::DatagramSeal client = client_seal(k);
    uint64_t counter = 0;
    for (size_t size : {0, 1, 15, 16, 17, 31, 32, 53, 200, 1327, 1328, 1343}) {
        Bytes body(size);
        for (size_t i = 0; i < size; ++i) body[i] = uint8_t(i * 7 + size);
        ++counter;
        const Bytes from_server = seal(k, counter, body);
        EXPECT_EQ(from_server.size(), OVERHEAD_BYTES + (size / 16 + 1) * 16) << size;
        auto by_client = client.open(from_server, k.session, counter - 1);
        ASSERT_TRUE(by_client) << "client opens the server's " << size << "-byte body";
        EXPECT_EQ(by_client->body, body);
        EXPECT_EQ(by_client->counter, counter);

        uint8_t iv[16] = {uint8_t(size)};
        const Bytes from_client = client.seal(k.session, counter, iv, body);
        const Opened by_server = open(k, counter - 1, from_client);
        ASSERT_EQ(by_server.error, OpenError::None) << "server opens the client's " << size << "-byte body";
        EXPECT_EQ(by_server.body, body);
    }
    EXPECT_EQ(seal(k, 1, Bytes(MAX_BODY)).size(), LARGEST_OPENABLE);
}

// Every fault: what the server's opener says and what the client's opener keeps, datagram by
// datagram, with the client having accepted counter 4 (the last datagram sent) before.
TEST(ServerSeal, EveryFaultIsRefusedForItsReasonByBothOpeners) {
    const SessionKeys k = SessionKeys::random();
    SessionKeys old = SessionKeys::random();
    const Bytes last = seal(k, 4, Bytes{2});
    struct Case {
        UdpFault fault;
        std::vector<OpenError> server; // the server opener's verdict on each datagram, in order
    } cases[] = {
        {UdpFault::Replay, {OpenError::Counter}},
        {UdpFault::SwapCounters, {OpenError::None, OpenError::Counter}},
        {UdpFault::FlipBit, {OpenError::Tag}},
        {UdpFault::WrongSession, {OpenError::Session}},
        {UdpFault::OldSession, {OpenError::Session}},
        {UdpFault::Short59, {OpenError::Size}},
        {UdpFault::Odd61, {OpenError::Size}},
        {UdpFault::Long1401, {OpenError::Size}},
        {UdpFault::Long1404, {OpenError::Size}},
        {UdpFault::Largest1388, {OpenError::None}},
        {UdpFault::Padding0, {OpenError::Padding}},
        {UdpFault::Padding17, {OpenError::Padding}},
        {UdpFault::EmptyBody, {OpenError::None}},
    };
    ASSERT_EQ(std::size(cases), all_udp_faults().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(udp_fault_name(c.fault));
        uint64_t next = 5;
        const Bytes body{1, 2, 3};
        const std::vector<Bytes> datagrams = fault_datagrams(c.fault, k, next, body, &last, &old);
        ASSERT_EQ(datagrams.size(), c.server.size());
        orvel::DatagramSeal client = client_seal(k);
        uint64_t server_last = 4, client_last = 4;
        int kept = 0;
        for (size_t i = 0; i < datagrams.size(); ++i) {
            const Opened o = open(k, server_last, datagrams[i]);
            EXPECT_EQ(o.error, c.server[i]) << "datagram " << i << ": " << open_error_name(o.error);
            if (o.error == OpenError::None) server_last = o.counter;
            auto by_client = client.open(datagrams[i], k.session, client_last);
            EXPECT_EQ(by_client.has_value(), o.error == OpenError::None) << "datagram " << i;
            if (by_client) {
                client_last = by_client->counter;
                kept += !by_client->body.empty();
            }
        }
        EXPECT_EQ(kept, fault_bodies_kept(c.fault));
        EXPECT_GT(next, 4u) << "faults never reuse a counter";
    }
    // The sizes on the wire are the ones named.
    uint64_t n = 10;
    EXPECT_EQ(fault_datagrams(UdpFault::Short59, k, n, {}, nullptr, nullptr)[0].size(), 59u);
    EXPECT_EQ(fault_datagrams(UdpFault::Odd61, k, n, {}, nullptr, nullptr)[0].size(), 61u);
    EXPECT_EQ(fault_datagrams(UdpFault::Long1401, k, n, {}, nullptr, nullptr)[0].size(), 1401u);
    EXPECT_EQ(fault_datagrams(UdpFault::Long1404, k, n, {}, nullptr, nullptr)[0].size(), 1404u);
    EXPECT_EQ(fault_datagrams(UdpFault::Largest1388, k, n, {}, nullptr, nullptr)[0].size(), 1388u);
    // Without a datagram to replay or an old session there is nothing to send.
    EXPECT_TRUE(fault_datagrams(UdpFault::Replay, k, n, {}, nullptr, nullptr).empty());
    EXPECT_TRUE(fault_datagrams(UdpFault::OldSession, k, n, {}, nullptr, nullptr).empty());
}

TEST(ServerSeal, RandomSessionsDiffer) {
    const SessionKeys a = SessionKeys::random(), b = SessionKeys::random();
    EXPECT_NE(a.key, b.key);
    EXPECT_EQ(a.key_hex().size(), 96u);
    // Two seals of one body under fresh IVs share nothing after the header.
    const Bytes x = seal(a, 1, Bytes{2}), y = seal(a, 1, Bytes{2});
    EXPECT_NE(Bytes(x.begin() + 12, x.end()), Bytes(y.begin() + 12, y.end()));
}

} // namespace
} // namespace test_server
