// The server's body codecs against the client's: InputPacket in, AckPacket and SnapshotPacket out.
#include "game/online/net_udp.h"
#include "tests/server/bodies.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace test_server {
namespace {

using orvel::InputCommand;
using orvel::NetUdp;

// Checks decoding against the client's own encoder, with values chosen to hit wrapping, rounding,
// saturation and truncation.
TEST(ServerBodies, DecodesTheClientsCommands) {
    const double PI = std::numbers::pi;
    const InputCommand sent[3] = {
        {.seq = 41, .dt = 1.0 / 64, .axis_x = 1.0, .axis_y = -1.0, .yaw = 3.5, .pitch = -0.5},
        {.seq = 42,
         .dt = 0.1,
         .axis_x = -0.5,
         .yaw = PI,
         .buttons = InputCommand::BTN_JUMP | InputCommand::BTN_FIRE},
        {.seq = 43, .weapon = 300, .flags = 0x142, .epoch = 300, .lean = -1.0},
    };
    const auto in = decode_input(NetUdp::encode_commands(sent));
    ASSERT_TRUE(in);
    ASSERT_EQ(in->commands.size(), 3u);
    const ClientCommand& a = in->commands[0];
    EXPECT_EQ(a.seq, 41u);
    // 1/64 s is exactly 15625 microseconds, so no rounding enters here.
    EXPECT_EQ(a.dt_us, 15625);
    EXPECT_EQ(a.axis_x, 127);
    EXPECT_EQ(a.axis_y, -127);
    EXPECT_EQ(a.yaw, -27832) << "3.5 rad wraps to 3.5 - 2 pi";
    EXPECT_NEAR(a.yaw_rad(), 3.5 - 2 * PI, 1e-4);
    EXPECT_EQ(a.pitch, -5000);
    const ClientCommand& b = in->commands[1];
    // 0.1 s is 100000 microseconds, more than a u16 holds, so the field is expected at its
    // maximum.
    EXPECT_EQ(b.dt_us, 65535);
    // -0.5 x 127 is -63.5, which rounds away from zero.
    EXPECT_EQ(b.axis_x, -64);
    // Yaw covers [-pi, pi), so exactly pi comes out as -pi: -31415.9 rounds to -31416.
    EXPECT_EQ(b.yaw, -31416);
    EXPECT_EQ(b.buttons, 33);
    const ClientCommand& c = in->commands[2];
    // The weapon saturates, 300 to 255, while flags and epoch keep their low 8 bits: 0x142 becomes
    // 0x42 and 300 becomes 300 - 256 = 44.
    EXPECT_EQ(c.weapon, 255);
    EXPECT_EQ(c.flags, 0x42);
    EXPECT_EQ(c.epoch, 44);
    EXPECT_EQ(c.lean, -127);

    // Lengths that do not add up are no InputPacket.
    Bytes body = NetUdp::encode_commands(sent);
    Bytes longer = body;
    longer.push_back(0);
    Bytes shorter(body.begin(), body.end() - 1);
    Bytes wrong_kind = body;
    wrong_kind[0] = 2;
    // Bytes{3} has the right kind but no count byte, and Bytes{} has not even a kind, so both need
    // the size test to come before any read.
    for (const Bytes& bad : {longer, shorter, wrong_kind, Bytes{3}, Bytes{}}) EXPECT_FALSE(decode_input(bad));
    EXPECT_TRUE(decode_input(Bytes{3, 0})) << "an empty command list is well formed";
}

// Encodes with the server's code and decodes with the client's, so a layout mistake on one side
// shows up as a wrong value.
TEST(ServerBodies, AcksReadBackByTheClient) {
    const AckOut ack{.epoch = 300,
                     .seq = 123456,
                     .pos = {1.25f, -0.1f, 35.0f},
                     .vel = {1.234, -0.005, 400.0},
                     .unread = 0xbeef};
    const Bytes body = encode_ack(ack);
    ASSERT_EQ(body.size(), ACK_BYTES);
    const auto got = NetUdp::decode_ack(body);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->epoch, 44);
    EXPECT_EQ(got->seq, 123456u);
    EXPECT_EQ(got->pos[0], 1.25f);
    EXPECT_EQ(got->pos[1], -0.1f) << "positions travel as exact f32";
    EXPECT_FLOAT_EQ(got->vel[0], 1.23f);
    EXPECT_FLOAT_EQ(got->vel[1], -0.01f) << "-0.5 cm/s rounds away from zero";
    EXPECT_FLOAT_EQ(got->vel[2], 327.67f) << "clamped to the field";
    // Read straight from the body: kind, epoch, seq, three floats and three i16 take 1 + 1 + 4 +
    // 12 + 6 = 24 bytes, which puts the filler at 24 and 25.
    EXPECT_EQ(body[24] | (body[25] << 8), 0xbeef);
}

TEST(ServerBodies, SnapshotsReadBackByTheClient) {
    const double PI = std::numbers::pi;
    const SoldierState s[2] = {
        {.id = 8,
         .pos = {-1.125, 0.1, 35.0},
         .yaw = -PI / 2,
         .pitch = 0.25,
         .crouch = 0.5,
         .vel_x = -2.2,
         .vel_z = 40.0,
         .weapon = 9,
         .flags = FLAG_AIMING | FLAG_RELOADING,
         .lean = -0.125,
         .back_weapon = 5},
        {.id = BOT_BASE + 1, .pos = {400.0, -400.0, 0}, .yaw = 5 * PI, .flags = FLAG_HEAVY | FLAG_RADAR_ONLY},
    };
    // The filler has every bit set, so a client that read bytes 1 to 4 as part of the time would
    // miss 100123.
    const Bytes body = encode_snapshot(100123, s, 0xffffffff);
    ASSERT_EQ(body.size(), SNAPSHOT_HEADER_BYTES + 2 * ENTRY_BYTES);
    const auto snap = NetUdp::decode_snapshot(body);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->server_ms, 100123u);
    ASSERT_EQ(snap->entries.size(), 2u);
    const auto& a = snap->entries[0];
    EXPECT_EQ(a.id, 8u);
    EXPECT_FLOAT_EQ(a.pos[0], -1.13f) << "half a centimetre rounds away from zero";
    EXPECT_FLOAT_EQ(a.pos[2], 35.0f);
    // One yaw step is 2 pi / 65536, about 0.000096 rad, so the tolerance is just over one step.
    EXPECT_NEAR(a.yaw, -PI / 2, 1e-4);
    EXPECT_FLOAT_EQ(a.pitch, 0.25f);
    EXPECT_NEAR(a.crouch, 0.5, 1.0 / 255);
    // -2.2 x 4 is -8.8, sent as -9 quarter metres per second; 40 x 4 is 160, which stops at 127.
    EXPECT_FLOAT_EQ(a.vel_x, -2.25f);
    EXPECT_FLOAT_EQ(a.vel_z, 31.75f) << "clamped to the field";
    EXPECT_EQ(a.weapon, 9);
    EXPECT_EQ(a.flags, FLAG_AIMING | FLAG_RELOADING);
    EXPECT_FLOAT_EQ(a.lean, -0.13f);
    EXPECT_EQ(a.back_weapon, 5);
    const auto& b = snap->entries[1];
    EXPECT_EQ(b.id, BOT_BASE + 1);
    // 400 m is 40000 cm, past an i16. The negative limit reaches one centimetre further than the
    // positive one.
    EXPECT_FLOAT_EQ(b.pos[0], 327.67f);
    EXPECT_FLOAT_EQ(b.pos[1], -327.68f);
    // The absolute value is compared because pi and -pi are the same heading and either may come
    // back.
    EXPECT_NEAR(std::abs(b.yaw), PI, 1e-4) << "five half turns face the same way as one";
    EXPECT_EQ(b.flags, FLAG_HEAVY | FLAG_RADAR_ONLY);
}

TEST(ServerBodies, SixtyThreeSoldiersFillTheLargestDatagram) {
    // 63 entries take 10 + 63 x 21 = 1333 bytes and 64 take 1354, so MAX_BODY has to lie between
    // them.
    std::vector<SoldierState> many(64);
    for (size_t i = 0; i < many.size(); ++i) many[i].id = uint32_t(i + 1);
    const Bytes full = encode_snapshot(1, std::span(many).first(MAX_ENTRIES_PER_DATAGRAM));
    EXPECT_EQ(MAX_ENTRIES_PER_DATAGRAM, 63u);
    EXPECT_LE(full.size(), MAX_BODY);
    EXPECT_EQ(seal(SessionKeys::random(), 1, full).size(), LARGEST_OPENABLE);
    EXPECT_GT(encode_snapshot(1, many).size(), MAX_BODY) << "64 need a WebSocket message or a split";
    EXPECT_TRUE(NetUdp::decode_snapshot(encode_snapshot(1, many))) << "which the client still reads";
}

} // namespace
} // namespace test_server
