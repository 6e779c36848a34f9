// The datagram side of the test server against the game's NetUdp: sealed both ways, keepalive
// answers and silence, every fault delivered and dropped, and what the server refuses.
#include "engine/io/byte_pack.h"
#include "tests/server/self_test_util.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_server {
namespace {

using namespace std::chrono_literals;
using orvel::InputCommand;
using orvel::NetUdp;

// A bare UDP socket that can send anything to the server.
class RawUdp {
public:
    RawUdp() { _fd = ::socket(AF_INET, SOCK_DGRAM, 0); }
    ~RawUdp() { ::close(_fd); }
    // The bytes leave exactly as given, with no sealing and no counter added, so a test can
    // repeat, damage or invent a datagram.
    void send(uint16_t port, const Bytes& d) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(_fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int _fd = -1;
};

TEST(ServerUdp, SealedBothWaysWithTheClientsChannel) {
    TestServer server;
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    const Peer& p = server.peer(0);

    client.udp.send(Bytes{2});
    ASSERT_TRUE(client.pump([&] { return client.datagrams.size() == 1; }));
    EXPECT_EQ(client.datagrams[0], Bytes{SERVER_KEEPALIVE}) << "a keepalive is answered";
    const auto opened = server.opened_datagrams(&p, CLIENT_KEEPALIVE);
    ASSERT_EQ(opened.size(), 1u);
    // The client's first sealed datagram carries counter 1, and peer 0 is the first sign-in.
    EXPECT_EQ(opened[0]->counter, 1u);
    EXPECT_EQ(opened[0]->peer, 0);

    // Three rounds of the client's three-command window: every command once, oldest first.
    std::vector<InputCommand> window;
    // The window grows to three and then slides: 1, 1-2, 1-3, 2-4, 3-5. That is 12 commands sent,
    // of which the server must keep 5 and drop 7 repeats.
    for (uint32_t seq = 1; seq <= 5; ++seq) {
        window.push_back({.seq = seq, .dt = 1.0 / 64, .axis_y = -1.0, .epoch = 300});
        if (window.size() > 3) window.erase(window.begin());
        client.udp.send(NetUdp::encode_commands(window));
    }
    ASSERT_TRUE(client.pump([&] { return server.commands(&p).size() == 5; }));
    const std::vector<ClientCommand> cmds = server.commands(&p);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(cmds[i].seq, i + 1);
        // The axis value -1.0 arrives as -127, and epoch 300 arrives as 44, its low eight bits:
        // 300 - 256 = 44.
        EXPECT_EQ(cmds[i].axis_y, -127);
        EXPECT_EQ(cmds[i].epoch, 44);
    }
    const auto inputs = server.opened_datagrams(&p, CLIENT_INPUT);
    ASSERT_EQ(inputs.size(), 5u);
    EXPECT_EQ(inputs[0]->input->commands.size(), 1u);
    EXPECT_EQ(inputs[1]->input->commands.size(), 2u);
    EXPECT_EQ(inputs[4]->input->commands.size(), 3u);
    // One keepalive and five inputs have used counters 1 to 6.
    EXPECT_EQ(p.udp_last_in, 6u);

    // 70 soldiers by datagram: two snapshots of 63 and 7, under rising counters.
    std::vector<SoldierState> crowd(70);
    for (size_t i = 0; i < crowd.size(); ++i)
        crowd[i] = {.id = uint32_t(BOT_BASE + i), .pos = {double(i), 0, 0}};
    client.datagrams.clear();
    ASSERT_TRUE(server.send_snapshot(77000, crowd));
    ASSERT_TRUE(client.pump([&] { return client.datagrams.size() == 2; }));
    const auto a = NetUdp::decode_snapshot(client.datagrams[0]);
    const auto b = NetUdp::decode_snapshot(client.datagrams[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->entries.size(), 63u);
    EXPECT_EQ(b->entries.size(), 7u);
    EXPECT_EQ(b->server_ms, 77000u);
    // The last soldier has index 69, so its x shows that the split kept the order and lost no
    // tail.
    EXPECT_FLOAT_EQ(b->entries.back().pos[0], 69.0f);
    EXPECT_EQ(client.udp.last_in(), 3u) << "the server's own counter: one keepalive, two snapshots";
}

TEST(ServerUdp, KeepaliveAnswersCanStop) {
    TestServer server;
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    server.set_answer_keepalives(false);
    for (int i = 0; i < 3; ++i) client.udp.send(Bytes{2});
    // The keepalives are waited for first, so an empty client list afterwards means that the
    // server had them and stayed quiet, not that they were still on the way.
    ASSERT_TRUE(client.pump([&] { return server.opened_datagrams().size() == 3; }));
    pump_for([&] { client.step(); }, 50ms);
    EXPECT_TRUE(client.datagrams.empty());

    // Silent: nothing at all goes out, whatever is asked.
    server.set_answer_keepalives(true);
    server.set_udp_silent(true);
    EXPECT_FALSE(server.send_udp(Bytes{2}));
    client.udp.send(Bytes{2});
    // The count runs on from the three keepalives above, so the fourth shows that a silent server
    // still receives and opens datagrams.
    ASSERT_TRUE(client.pump([&] { return server.opened_datagrams().size() == 4; }));
    pump_for([&] { client.step(); }, 50ms);
    EXPECT_TRUE(client.datagrams.empty());
    server.set_udp_silent(false);
    EXPECT_TRUE(server.send_udp(Bytes{2}));
    EXPECT_TRUE(client.pump([&] { return client.datagrams.size() == 1; }));
}

// Each fault, then a good marker datagram: the client's channel keeps exactly the bodies it must.
TEST(ServerUdp, EveryFaultReachesTheClientAndIsDropped) {
    TestServer server;
    RawClient first(server);
    ASSERT_TRUE(first.sign_in());
    first.ws.close();
    ASSERT_TRUE(first.pump([&] { return server.peer(0).link.ended; }));

    RawClient client(server); // the same player signed in again: a new session
    ASSERT_TRUE(client.sign_in());
    Peer& p = server.peer(1);
    ASSERT_NE(server.previous_session(p), nullptr);
    EXPECT_EQ(server.previous_session(p)->session, server.peer(0).udp.session);
    client.udp.send(Bytes{2});
    ASSERT_TRUE(client.pump([&] { return client.datagrams.size() == 1; })); // learnt, and one to replay

    uint8_t round = 0;
    for (const UdpFault f : all_udp_faults()) {
        SCOPED_TRACE(udp_fault_name(f));
        ++round;
        client.datagrams.clear();
        // The round number makes bodies and markers differ from round to round, so one left over
        // from an earlier fault cannot pass for this one.
        const Bytes body{SERVER_ACK, round};
        const std::vector<Bytes> sent = server.inject(f, body);
        ASSERT_FALSE(sent.empty());
        const Bytes marker{SERVER_SNAPSHOT, 0xEE, round};
        // The marker goes last, so once it is the newest entry, whatever the fault let through is
        // already in the list before it.
        ASSERT_TRUE(server.send_udp(marker));
        ASSERT_TRUE(
            client.pump([&] { return !client.datagrams.empty() && client.datagrams.back() == marker; }));
        // Everything but the marker counts: one entry means that nothing of the fault was kept,
        // two entries mean that one body came through.
        const int kept = int(client.datagrams.size()) - 1;
        EXPECT_EQ(kept, fault_bodies_kept(f));
        if (kept == 1 && f == UdpFault::Largest1388) {
            // The body grows to the maximum here, so just its first two bytes are compared with
            // the one passed in.
            EXPECT_EQ(client.datagrams[0].size(), MAX_BODY);
            EXPECT_EQ(Bytes(client.datagrams[0].begin(), client.datagrams[0].begin() + 2), body);
        } else if (kept == 1) {
            EXPECT_EQ(client.datagrams[0], body);
        }
    }

    // The old session's own channel is not heard any more: its connection has ended.
    const size_t before = server.datagrams().size();
    first.udp.send(Bytes{2});
    ASSERT_TRUE(first.pump([&] { return server.datagrams().size() == before + 1; }));
    EXPECT_EQ(server.datagrams().back().error, OpenError::Session);
    EXPECT_EQ(server.datagrams().back().peer, -1);
}

TEST(ServerUdp, EmptyBodyAdvancesTheClientsCounter) {
    TestServer server;
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    client.udp.send(Bytes{2});
    ASSERT_TRUE(client.pump([&] { return client.datagrams.size() == 1; }));
    const Bytes empty = server.inject(UdpFault::EmptyBody).at(0);
    // The counter stands as eight little-endian bytes at offset 4 of the sealed datagram.
    const uint64_t counter = engine::load_u64_le(empty.data() + 4);
    // An empty body leaves nothing in client.datagrams to wait for, so the wait is on the counter
    // instead.
    ASSERT_TRUE(client.pump([&] { return client.udp.last_in() == counter; }));
    EXPECT_EQ(client.datagrams.size(), 1u) << "but hands nothing on";

    // A flipped bit anywhere is dropped too, and changes no counter.
    for (size_t bit : {0, 40, 100, 300, 470}) {
        const Bytes d = server.inject_flipped_bit(bit);
        ASSERT_FALSE(d.empty());
    }
    // This good datagram must become the second entry. Had one of the five flipped ones got
    // through, it would stand ahead of this one and the count would be higher.
    ASSERT_TRUE(server.send_udp(Bytes{1, 1}));
    ASSERT_TRUE(client.pump([&] { return client.datagrams.size() == 2; }));
    EXPECT_EQ(client.datagrams.back(), (Bytes{1, 1}));
}

TEST(ServerUdp, RefusesBadClientDatagramsAndSaysWhy) {
    TestServer server;
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    const Peer& p = server.peer(0);
    RawUdp raw;
    // Sealing by hand with the peer's own session lets the test choose each counter and place each
    // fault exactly.
    const Bytes good = seal(p.udp, 1, Bytes{2});
    Bytes flipped = seal(p.udp, 2, Bytes{2});
    // One bit of one byte changes after sealing, so the session and size still match and the tag
    // check fails.
    flipped[30] ^= 4;
    SessionKeys stranger = SessionKeys::random();
    const Bytes bad_input = seal(p.udp, 3, Bytes{CLIENT_INPUT, 2, 0, 0});
    struct Case {
        Bytes datagram;
        OpenError error;
        int peer;
    } cases[] = {
        {good, OpenError::None, 0},          {good, OpenError::Counter, 0},
        {flipped, OpenError::Tag, 0},        {seal(stranger, 1, Bytes{2}), OpenError::Session, -1},
        {Bytes(59, 0), OpenError::Size, -1}, {bad_input, OpenError::None, 0},
    };
    // The order matters: the second copy of the good datagram is refused because the first has
    // already used counter 1. The peer is 0 wherever the session is known, even for a refusal, and
    // -1 for the strange session and for the 59 bytes refused by size.
    for (const Case& c : cases) raw.send(server.udp_port(), c.datagram);
    ASSERT_TRUE(client.pump([&] { return server.datagrams().size() == std::size(cases); }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(server.datagrams()[i].error, cases[i].error)
            << open_error_name(server.datagrams()[i].error);
        EXPECT_EQ(server.datagrams()[i].peer, cases[i].peer);
    }
    // The bad input opens without an error, so the failure shows in bad_input and in the absent
    // input rather than in the error code.
    EXPECT_TRUE(server.datagrams()[5].bad_input) << "a count of 2 with no commands behind it";
    EXPECT_FALSE(server.datagrams()[5].input);
}

TEST(ServerUdp, InputReactionCanAcknowledge) {
    TestServer server;
    server.on("udp:input", [](const Context& c) {
        // An input holds its commands oldest first, so the newest is at the back.
        const ClientCommand& newest = c.input->commands.back();
        c.server.send_ack({.epoch = newest.epoch, .seq = newest.seq, .pos = {0, 0.1f, 35}}, Channel::Udp,
                          &c.peer);
    });
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    const InputCommand cmd[1] = {{.seq = 12, .epoch = 3}};
    client.udp.send(NetUdp::encode_commands(cmd));
    ASSERT_TRUE(client.pump([&] { return client.datagrams.size() == 1; }));
    const auto ack = NetUdp::decode_ack(client.datagrams[0]);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->seq, 12u);
    EXPECT_EQ(ack->epoch, 3);
    EXPECT_FLOAT_EQ(ack->pos[2], 35.0f);
}

} // namespace
} // namespace test_server
