// The match client's movement side: commands per datagram, the history, corrections and the
// physics rate, against the scripted test server.
#include "tests/game/online/match_fixture.h"

#include <cmath>
#include <limits>

namespace match_test {
namespace {

using Kind = NetMatch::CorrectionKind;

// --- The correction rule, in doubles (the wire's floats cannot hit the bounds exactly) ----------

TEST(NetMatchCorrection, ThresholdsAreStrictAndAQuarterIsTaken) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        glm::dvec3 error;
        Kind kind;
        glm::dvec3 move;
    } cases[] = {
        {{0.0, 0.0, 0.0}, Kind::NONE, {0.0, 0.0, 0.0}},
        {{0.03, 0.0, -0.04}, Kind::NONE, {0.0, 0.0, 0.0}}, // 0.05 m
        {{0.06, 0.0, 0.0}, Kind::NONE, {0.0, 0.0, 0.0}},   // exactly the dead zone
        {{0.0, -0.0600001, 0.0}, Kind::STEP, {0.0, -0.015000025, 0.0}},
        {{0.07, 0.0, 0.0}, Kind::STEP, {0.0175, 0.0, 0.0}},
        {{0.6, 0.0, 0.8}, Kind::STEP, {0.15, 0.0, 0.2}},  // 1 m
        {{1.5, 0.0, 0.0}, Kind::STEP, {0.375, 0.0, 0.0}}, // exactly the snap bound: still a step
        {{0.0, 0.0, 1.5000001}, Kind::SNAP, {0.0, 0.0, 1.5000001}},
        {{1.6, 0.0, 0.0}, Kind::SNAP, {1.6, 0.0, 0.0}},
        {{-30.0, 4.0, 2.0}, Kind::SNAP, {-30.0, 4.0, 2.0}},
        {{nan, 0.0, 0.0}, Kind::NONE, {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        const NetMatch::Correction got = NetMatch::correction_for(c.error);
        EXPECT_EQ(got.kind, c.kind) << c.error.x << " " << c.error.y << " " << c.error.z;
        EXPECT_NEAR(glm::length(got.move - c.move), 0.0, 1e-12) << c.error.x << " " << c.error.z;
    }
}

TEST(NetMatchCorrection, TickRateOfAMatch) {
    struct Case {
        bool phone;
        int welcome;
        int expected;
    } cases[] = {
        {false, 128, 128}, {false, 64, 64},   {false, 30, 30},    {false, 29, 30}, {false, 1, 30},
        {false, 240, 240}, {false, 241, 240}, {false, 1000, 240}, {true, 128, 64}, {true, 20, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetMatch::match_tick_rate(c.phone, c.welcome), c.expected) << c.phone << " " << c.welcome;
}

// --- Through the node ----------------------------------------------------------------------------

class NetMatchPrediction : public MatchFixture {
protected:
    // Sends an acknowledgement of command n at `pos` and waits until the client has read it.
    void ack(Channel via, int64_t epoch, int64_t n, glm::vec3 pos, glm::dvec3 vel = glm::dvec3(0.0)) {
        test_server::AckOut a{.epoch = epoch, .seq = uint32_t(n), .pos = {pos.x, pos.y, pos.z}};
        for (int i = 0; i < 3; ++i) a.vel[i] = vel[i];
        ASSERT_TRUE(server->send_ack(a, via));
        read(via);
    }
    void read(Channel via) {
        if (via == Channel::Udp)
            ASSERT_TRUE(until_datagrams_read());
        else
            ASSERT_TRUE(until_pong());
    }
    glm::vec3 at() const { return player->global_position(); }
};

TEST_F(NetMatchPrediction, TheRateFollowsTheWelcomeAndComesBack) {
    struct Case {
        const char* name;
        Json tick_rate; // null: absent
        bool phone;
        int expected;
    } cases[] = {
        {"the test server's 64", 64, false, 64},
        {"absent", nullptr, false, 128},
        {"too fast", 300, false, 240},
        {"too slow", 10, false, 30},
        {"a phone", 128, true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tick_rate.is_null())
            server->state().catalogue.erase("tick_rate");
        else
            server->state().catalogue["tick_rate"] = c.tick_rate;
        dev.mobile = c.phone;
        ASSERT_TRUE(sign_in());
        tree.set_physics_ticks_per_second(60);
        start_match();
        EXPECT_EQ(rate(), c.expected);
        EXPECT_EQ(match->saved_tick_rate(), 60);
        match->free();
        EXPECT_EQ(rate(), 60) << "the rate before the match returns when the node leaves";
        net->disconnect_from();
    }
}

TEST_F(NetMatchPrediction, CommandsTravelOnlyInALifeThreeToADatagram) {
    start_match();
    // Before the first spawn: nothing recorded, nothing sent, no number used up.
    tick(10);
    settle();
    EXPECT_EQ(match->_cmd_seq, 0);
    EXPECT_TRUE(inputs().empty());
    EXPECT_EQ(server->count_of("loaded"), 1u);

    ASSERT_TRUE(spawn(300));
    tick(4);
    ASSERT_TRUE(until_inputs(4));
    const auto got = inputs();
    const std::vector<std::vector<uint32_t>> expected = {{1}, {1, 2}, {1, 2, 3}, {2, 3, 4}};
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(got[i]->input) << i;
        std::vector<uint32_t> seqs;
        for (const auto& c : got[i]->input->commands) seqs.push_back(c.seq);
        EXPECT_EQ(seqs, expected[i]) << "datagram " << i << ": the newest three, oldest first";
    }
    const test_server::ClientCommand& c = got[3]->input->commands[2];
    EXPECT_EQ(c.epoch, 44) << "epoch 300 travels as its low 8 bits";
    EXPECT_EQ(c.weapon, net->weapon_index(player->weapon->kind));
    EXPECT_EQ(c.dt_us, 15625) << "1/64 s";
    EXPECT_EQ(match->_commands.size(), NetMatch::COMMAND_REPEAT);

    // Dead (the player's own state, or the match's): no command, no number used up.
    const int64_t last = match->_cmd_seq;
    player->dead = true;
    tick(3);
    player->dead = false;
    server->send({{"t", "killed"}, {"victim", net->my_id()}, {"killer", 8}});
    ASSERT_TRUE(until_pong());
    EXPECT_FALSE(match->alive);
    tick(3);
    EXPECT_EQ(match->_cmd_seq, last);
    ASSERT_TRUE(until_inputs(size_t(last)));
    settle();
    const size_t before = inputs().size();
    EXPECT_EQ(before, size_t(last)) << "one datagram per command, none since";

    // The next life goes on counting; its first datagram carries one command.
    ASSERT_TRUE(spawn(301));
    tick(1);
    ASSERT_TRUE(until_inputs(before + 1));
    const auto& first = inputs()[before]->input->commands;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].seq, uint32_t(last + 1));
    EXPECT_EQ(first[0].epoch, 45);
}

// An error seen by several acknowledgements is corrected by a quarter of what still remains at
// each; a large one snaps with the server's velocity. Both channels carry acknowledgements.
TEST_F(NetMatchPrediction, AcknowledgementsPullThePlayerTowardTheServer) {
    for (Channel via : {Channel::Udp, Channel::Ws}) {
        SCOPED_TRACE(via == Channel::Udp ? "by datagram" : "by WebSocket");
        start_match();
        ASSERT_TRUE(spawn(7));
        tick(8);
        const glm::vec3 origin = at();
        const int64_t n = match->_cmd_seq;

        ack(via, 7, n, origin + glm::vec3(0.03f, 0.0f, 0.0f));
        EXPECT_EQ(at(), origin) << "inside the dead zone";
        EXPECT_EQ(match->_acked, n);

        ack(via, 7, n + 0, origin + glm::vec3(0.5f, 0.0f, 0.0f));
        EXPECT_EQ(at(), origin) << "a duplicate";
        // Two commands in flight when the first correction lands, then one recorded after it.
        tick(4);
        const int64_t in_flight = match->_cmd_seq;
        ack(via, 7, in_flight - 2, origin + glm::vec3(0.5f, 0.0f, 0.0f));
        EXPECT_NEAR(at().x - origin.x, 0.125f, 1e-5f);
        ack(via, 7, in_flight, origin + glm::vec3(0.5f, 0.0f, 0.0f));
        EXPECT_NEAR(at().x - origin.x, 0.125f + 0.09375f, 1e-5f) << "a quarter of the 0.375 m left";
        tick(2);
        ack(via, 7, match->_cmd_seq, origin + glm::vec3(0.5f, 0.0f, 0.0f));
        EXPECT_NEAR(at().x - origin.x, 0.125f + 0.09375f + 0.0703125f, 1e-5f);
        EXPECT_NEAR(match->_shift.x, 0.2890625, 1e-5);

        // Refused: another life's epoch, an older command, a position that is not a number.
        const glm::vec3 held = at();
        tick(2);
        ack(via, 6, match->_cmd_seq, origin + glm::vec3(0.5f, 0.0f, 0.0f));
        ack(via, 7, match->_acked - 1, origin + glm::vec3(0.5f, 0.0f, 0.0f));
        ack(via, 7, match->_cmd_seq, glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
        Bytes short_ack = test_server::encode_ack({.epoch = 7, .seq = uint32_t(match->_cmd_seq)});
        short_ack.pop_back();
        server->send_body(short_ack, via);
        read(via);
        EXPECT_EQ(at(), held);
        EXPECT_FALSE(std::isnan(at().x));

        // A snap: the whole error, the server's velocity, and the drawn image jumps with it.
        tick(2);
        ack(via, 7, match->_cmd_seq, origin + glm::vec3(3.0f, 0.0f, 0.0f), {2.5, 0.0, -1.0});
        EXPECT_NEAR(at().x - origin.x, 3.0f, 1e-5f);
        EXPECT_NEAR(glm::length(player->velocity() - glm::vec3(2.5f, 0.0f, -1.0f)), 0.0f, 1e-6f);
        EXPECT_EQ(player->global_transform_interpolated().origin, at());
        match->free();
        step();
    }
}

TEST_F(NetMatchPrediction, AnAcknowledgementOfAnotherLifeOrAfterDeathIsIgnored) {
    start_match();
    ASSERT_TRUE(spawn(300));
    tick(4);
    const int64_t old = match->_cmd_seq;
    const glm::vec3 origin = at();
    ack(Channel::Udp, 44, old, origin + glm::vec3(0.5f, 0.0f, 0.0f));
    EXPECT_NEAR(at().x - origin.x, 0.125f, 1e-5f) << "epoch byte 44 is epoch 300";

    tick(2);
    server->send({{"t", "killed"}, {"victim", net->my_id()}, {"killer", 0}});
    ASSERT_TRUE(until_pong());
    const glm::vec3 dead_at = at();
    ack(Channel::Udp, 300, match->_cmd_seq, dead_at + glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(at(), dead_at) << "no life runs";

    ASSERT_TRUE(spawn(301, 1, {5.0f, 0.0f, 5.0f}));
    const glm::vec3 reborn = at();
    ack(Channel::Udp, 300, match->_cmd_seq, reborn + glm::vec3(1.0f, 0.0f, 0.0f));
    ack(Channel::Udp, 301, old + 1, reborn + glm::vec3(1.0f, 0.0f, 0.0f)); // emptied at the spawn
    EXPECT_EQ(at(), reborn);
    EXPECT_EQ(match->_shift, glm::dvec3(0.0)) << "the shift starts again at each spawn";
}

TEST_F(NetMatchPrediction, ASlotReused512CommandsLaterRefusesTheOldNumber) {
    start_match();
    ASSERT_TRUE(spawn(1));
    tick(NetMatch::COMMAND_HISTORY + 40);
    const int64_t n = match->_cmd_seq;
    const glm::vec3 origin = at();
    ack(Channel::Udp, 1, n - NetMatch::COMMAND_HISTORY, origin + glm::vec3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(at(), origin) << "its slot holds command " << n << " now";
    EXPECT_EQ(match->_acked, 0);
    ack(Channel::Udp, 1, n - NetMatch::COMMAND_HISTORY + 1, origin + glm::vec3(0.5f, 0.0f, 0.0f));
    EXPECT_NEAR(at().x - origin.x, 0.125f, 1e-5f) << "the oldest command still kept";
}

} // namespace
} // namespace match_test
