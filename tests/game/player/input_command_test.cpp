// The wire precision of an input command: what the server reads of each field, and so what the
// client's own replay of a command must use.
#include "game/player/input_command.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using orvel::InputCommand;
using orvel::QuantisedCommand;

// One table drives the check of single fields: each row sets one field of a command, quantises it
// and compares one integer of the result. The test after it goes the other way, decoding wire
// values and quantising them again, which must change nothing. Together they let the client
// simulate the decoded form of a command and still send the same bits.
TEST(InputCommand, QuantisesEachFieldToItsWirePrecision) {
    using Field = int64_t (*)(const QuantisedCommand&);
    // Widening each field to int64_t gives signed and unsigned fields one expected type, so
    // 0xdeadbeef stays positive. Without captures, the lambdas convert to the plain function
    // pointer Field.
    const Field seq = [](const QuantisedCommand& q) -> int64_t { return q.seq; };
    const Field dt = [](const QuantisedCommand& q) -> int64_t { return q.dt_us; };
    const Field axis_x = [](const QuantisedCommand& q) -> int64_t { return q.axis_x; };
    const Field axis_y = [](const QuantisedCommand& q) -> int64_t { return q.axis_y; };
    const Field yaw = [](const QuantisedCommand& q) -> int64_t { return q.yaw; };
    const Field pitch = [](const QuantisedCommand& q) -> int64_t { return q.pitch; };
    const Field buttons = [](const QuantisedCommand& q) -> int64_t { return q.buttons; };
    const Field weapon = [](const QuantisedCommand& q) -> int64_t { return q.weapon; };
    const Field flags = [](const QuantisedCommand& q) -> int64_t { return q.flags; };
    const Field epoch = [](const QuantisedCommand& q) -> int64_t { return q.epoch; };
    const Field lean = [](const QuantisedCommand& q) -> int64_t { return q.lean; };
    struct Case {
        const char* name;
        InputCommand cmd;
        Field field;
        int64_t expected;
    };
    const double PI = std::numbers::pi;
    // Out-of-range input is treated by field. Lengths, axes, pitch and weapon clamp: pitch 4.0
    // would be 40000 and stops at 32767. Yaw wraps into [-pi, pi): 3.5 - 2 pi = -2.783185, carried
    // as -27832. Buttons, flags and epoch keep their low 8 bits, so 257 becomes 1.
    const Case cases[] = {
        {"seq", {.seq = 0xdeadbeef}, seq, 0xdeadbeef},
        {"dt 1/128 s", {.dt = 1.0 / 128}, dt, 7813},
        {"dt 0.1 s clamps", {.dt = 0.1}, dt, 65535},
        {"dt negative", {.dt = -0.01}, dt, 0},
        {"dt NaN", {.dt = std::nan("")}, dt, 0},
        {"axis x 1", {.axis_x = 1.0}, axis_x, 127},
        {"axis y -1", {.axis_y = -1.0}, axis_y, -127},
        {"axis x 2 clamps", {.axis_x = 2.0}, axis_x, 127},
        {"axis half rounds away", {.axis_x = 0.5}, axis_x, 64}, // 63.5
        {"axis -half rounds away", {.axis_x = -0.5}, axis_x, -64},
        {"yaw 3.5 wraps", {.yaw = 3.5}, yaw, -27832},
        {"yaw pi wraps", {.yaw = PI}, yaw, -31416},
        {"yaw -pi stays", {.yaw = -PI}, yaw, -31416},
        {"yaw 7 turns", {.yaw = 0.25 + 14 * PI}, yaw, 2500},
        {"yaw NaN", {.yaw = std::nan("")}, yaw, 0},
        {"yaw infinite", {.yaw = INFINITY}, yaw, 0},
        {"pitch", {.pitch = -1.2}, pitch, -12000},
        {"pitch clamps", {.pitch = 4.0}, pitch, 32767},
        {"buttons",
         {.buttons = InputCommand::BTN_JUMP | InputCommand::BTN_FIRE | InputCommand::BTN_SLIDE_JUMP},
         buttons,
         161},
        {"buttons low 8 bits", {.buttons = 0x1ff}, buttons, 0xff},
        {"weapon 300", {.weapon = 300}, weapon, 255},
        {"weapon -4", {.weapon = -4}, weapon, 0},
        {"flags", {.flags = 0x142}, flags, 0x42},
        {"epoch 257", {.epoch = 257}, epoch, 1},
        {"lean -1", {.lean = -1.0}, lean, -127},
        {"lean 0.3", {.lean = 0.3}, lean, 38}, // 38.1
    };
    for (const Case& c : cases) EXPECT_EQ(c.field(orvel::quantise(c.cmd)), c.expected) << c.name;
}

TEST(InputCommand, DecodedCommandsQuantiseToThemselves) {
    // What the client simulates (decoded) must go on the wire unchanged when it is sent again.
    for (int a = -127; a <= 127; ++a) {
        // The range stops at -127 so that -a also fits in int8_t.
        const QuantisedCommand q{.axis_x = int8_t(a), .axis_y = int8_t(-a), .lean = int8_t(a)};
        const QuantisedCommand back = orvel::quantise(orvel::decoded(q));
        EXPECT_EQ(back.axis_x, q.axis_x) << a;
        EXPECT_EQ(back.axis_y, q.axis_y) << a;
        EXPECT_EQ(back.lean, q.lean) << a;
    }
    // The bounds are the last whole units inside pi (31415.9), so no yaw here reaches the wrap.
    // Halving keeps pitch within about a quarter turn either way.
    for (int yaw = -31415; yaw <= 31415; yaw += 7) {
        const QuantisedCommand q{.yaw = int16_t(yaw), .pitch = int16_t(yaw / 2)};
        const QuantisedCommand back = orvel::quantise(orvel::decoded(q));
        ASSERT_EQ(back.yaw, q.yaw);
        ASSERT_EQ(back.pitch, q.pitch);
    }
    // Covers the smallest non-zero and the largest length uint16_t holds.
    for (uint16_t dt : {uint16_t(1), uint16_t(7813), uint16_t(15625), uint16_t(33333), uint16_t(65535)})
        EXPECT_EQ(orvel::quantise(orvel::decoded(QuantisedCommand{.dt_us = dt})).dt_us, dt);

    // The step lengths the game runs at: 1/64 s is exact, 1/128 s is carried as 7813 us.
    EXPECT_EQ(orvel::at_wire_precision({.dt = 1.0 / 64}).dt, 0.015625);
    // 1/128 s is 7812.5 us, so a replay with the unrounded step would run 0.5 us short of the
    // server on each command.
    EXPECT_EQ(orvel::at_wire_precision({.dt = 1.0 / 128}).dt, 0.007813);
    // 0.5 x 127 = 63.5 rounds to 64, so the replayed axis is about 0.5039.
    EXPECT_DOUBLE_EQ(orvel::at_wire_precision({.axis_x = 0.5}).axis_x, 64.0 / 127.0);
}
