// InputCommand: one physics step of the local player's input, as the player hands it to the match
// client, which keeps the last few for prediction and sends them over the datagram channel.
//
// The server reads every field at the precision the wire carries (QuantisedCommand), so the
// client's own replay of a command should use the same rounding: quantise() is that rounding, and
// the channel's encoder only lays its result out as bytes.
//
// Glossary: a "step" is one physics tick of the player; "seq" numbers commands from 1.
#pragma once

#include <cstdint>

namespace orvel {

// One physics step of the local player's input, in game units.
struct InputCommand {
    // Button bits of `buttons`.
    static constexpr int BTN_JUMP = 1;        // jump pressed in this step
    static constexpr int BTN_CROUCH = 2;      // wants to crouch
    static constexpr int BTN_CROUCH_EDGE = 4; // crouch pressed in this step
    static constexpr int BTN_SPRINT = 8;
    static constexpr int BTN_ADS = 16; // aiming down the sights
    static constexpr int BTN_FIRE = 32;
    static constexpr int BTN_SLIDE_HOLD = 64;  // crouch held (or toggle-crouch on) for sliding
    static constexpr int BTN_SLIDE_JUMP = 128; // the slide-jump setting is on

    uint32_t seq = 0;    // command number (its lower 32 bits go on the wire)
    double dt = 0.0;     // step duration, seconds
    double axis_x = 0;   // move axis, -1..1
    double axis_y = 0;   // move axis, -1..1
    double yaw = 0.0;    // radians, any value (wrapped into [-pi, pi) on the wire)
    double pitch = 0.0;  // radians
    int64_t buttons = 0; // BTN_* bits
    int64_t weapon = 0;  // wire number of the held weapon, clamped to 0..255
    int64_t flags = 0;   // state flag bits (lower 8 bits sent)
    int64_t epoch = 0;   // spawn epoch (lower 8 bits sent)
    double lean = 0.0;   // lean input, -1..1
};

// A command at wire precision. Every value is rounded half away from zero and clamped into its
// range; a value that is not a number becomes 0, so a broken input never becomes noise on the wire.
struct QuantisedCommand {
    uint32_t seq = 0;
    uint16_t dt_us = 0;  // microseconds, 0..65535
    int8_t axis_x = 0;   // axis x 127, -127..127
    int8_t axis_y = 0;   // axis x 127, -127..127
    int16_t yaw = 0;     // 1/10000 rad, wrapped into [-pi, pi) first; an infinite yaw counts as 0
    int16_t pitch = 0;   // 1/10000 rad, -32767..32767
    uint8_t buttons = 0; // lower 8 bits
    uint8_t weapon = 0;  // clamped to 0..255
    uint8_t flags = 0;   // lower 8 bits
    uint8_t epoch = 0;   // lower 8 bits
    int8_t lean = 0;     // lean x 127, -127..127
};

// The two rounding rules of what travels to the server. Datagram fields round halves away from
// zero (-2.5 gives -3, as quantise does); the numbers of JSON requests round halves upward (-2.5
// gives -2). Both give whole numbers: scale first (a value in 1/10000 rad, in mm, ...).
double round_half_away(double v);
double round_half_up(double v);

QuantisedCommand quantise(const InputCommand& command);
// What the server reads of a command, back in game units. The yaw comes back as carried, so
// -31416 reads as -3.1416 (just below -pi; quantising that again gives +31416, the same direction).
InputCommand decoded(const QuantisedCommand& command);
// decoded(quantise(command)): the command as the server simulates it.
InputCommand at_wire_precision(const InputCommand& command);

} // namespace orvel
