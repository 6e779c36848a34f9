/*
 * Converts a command to the integers of the wire and back. Scaled fractions pass through one
 * helper that handles NaN, range and rounding, while bit fields are masked to their low byte.
 * Decoding divides by the same scales, so both directions must change together.
 */
#include "game/player/input_command.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvel {

namespace {

// Rounds half away from zero and clamps; NaN becomes 0 (converting NaN or a huge double to an
// integer is undefined).
int64_t round_clamp(double v, int64_t lo, int64_t hi) {
    if (std::isnan(v)) return 0;
    // Clamping comes first, so infinities land on a bound and the cast below always fits.
    v = round_half_away(std::clamp(v, double(lo), double(hi)));
    return int64_t(v);
}

double wrap_pi(double a) {
    constexpr double TAU = 2.0 * std::numbers::pi;
    // Subtracts whole turns: 4.0 lies one turn too high and becomes about -2.2832.
    return a - TAU * std::floor((a + std::numbers::pi) / TAU);
}

} // namespace

double round_half_away(double v) {
    return std::round(v);
}

double round_half_up(double v) {
    return std::floor(v + 0.5);
}

QuantisedCommand quantise(const InputCommand& c) {
    QuantisedCommand q;
    q.seq = c.seq;
    // A step of 1/60 s becomes 16667; anything longer than 65.535 ms is cut to 65535.
    q.dt_us = uint16_t(round_clamp(c.dt * 1000000.0, 0, 65535));
    q.axis_x = int8_t(round_clamp(c.axis_x * 127.0, -127, 127));
    q.axis_y = int8_t(round_clamp(c.axis_y * 127.0, -127, 127));
    const double yaw = std::isfinite(c.yaw) ? wrap_pi(c.yaw) : 0.0;
    q.yaw = int16_t(round_clamp(yaw * 10000.0, -32767, 32767));
    q.pitch = int16_t(round_clamp(c.pitch * 10000.0, -32767, 32767));
    q.buttons = uint8_t(c.buttons & 0xFF);
    // Clamped, not masked like its neighbours: 256 becomes 255, where a mask would give 0.
    q.weapon = uint8_t(std::clamp<int64_t>(c.weapon, 0, 255));
    q.flags = uint8_t(c.flags & 0xFF);
    q.epoch = uint8_t(c.epoch & 0xFF);
    q.lean = int8_t(round_clamp(c.lean * 127.0, -127, 127));
    return q;
}

InputCommand decoded(const QuantisedCommand& q) {
    InputCommand c;
    c.seq = q.seq;
    c.dt = q.dt_us / 1000000.0;
    c.axis_x = q.axis_x / 127.0;
    c.axis_y = q.axis_y / 127.0;
    c.yaw = q.yaw / 10000.0;
    c.pitch = q.pitch / 10000.0;
    c.buttons = q.buttons;
    c.weapon = q.weapon;
    c.flags = q.flags;
    c.epoch = q.epoch;
    c.lean = q.lean / 127.0;
    return c;
}

InputCommand at_wire_precision(const InputCommand& command) {
    return decoded(quantise(command));
}

} // namespace orvel
