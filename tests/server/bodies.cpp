/*
 * Turns client input bodies into command records, and acknowledgements and soldier states into
 * bytes. Decoding checks kind and exact length before any command is read, so the fixed offsets
 * after that stay inside the body. Encoding appends fields in wire order through a small writer,
 * passing most real-valued fields through one rounding and clamping step first. No state outlives
 * a call.
 */
#include "tests/server/bodies.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace test_server {

namespace {

// Half away from zero, clamped; NaN becomes 0 (a cast of NaN to an integer is undefined).
int64_t quantise(double v, double scale, int64_t lo, int64_t hi) {
    const double x = v * scale;
    // Infinities and huge values survive this test and are clamped before the cast, so the integer
    // conversion stays in range. With scale 100, -0.005 becomes -0.5 and then -1.
    if (std::isnan(x)) return 0;
    return int64_t(std::round(std::clamp(x, double(lo), double(hi))));
}

// Appends to a buffer it does not own, low byte first: u32 0x01020304 goes out as 04 03 02 01.
struct Writer {
    Bytes& out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
    }
    // The cast keeps only the low 8 bits, so callers clamp first; a raw 200 would travel as -56.
    void i8(int64_t v) { u8(uint8_t(int8_t(v))); }
    void i16(int64_t v) { u16(uint16_t(int16_t(v))); }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
};

uint16_t read_u16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

std::optional<ClientInput> decode_input(std::span<const uint8_t> body) {
    if (body.size() < 2 || body[0] != CLIENT_INPUT) return std::nullopt;
    const size_t count = body[1];
    // Two commands need exactly 36 bytes; a count of 0 passes with 2 and gives an empty list.
    if (body.size() != 2 + COMMAND_BYTES * count) return std::nullopt;
    ClientInput in;
    in.commands.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = body.data() + 2 + COMMAND_BYTES * i;
        ClientCommand& c = in.commands[i];
        c.seq = read_u32(p);
        c.dt_us = read_u16(p + 4);
        c.axis_x = int8_t(p[6]);
        c.axis_y = int8_t(p[7]);
        c.yaw = int16_t(read_u16(p + 8));
        c.pitch = int16_t(read_u16(p + 10));
        c.buttons = p[12];
        c.weapon = p[13];
        c.flags = p[14];
        c.epoch = p[15];
        c.lean = int8_t(p[16]);
    }
    return in;
}

Bytes encode_ack(const AckOut& ack) {
    Bytes out;
    out.reserve(ACK_BYTES);
    Writer w{out};
    w.u8(SERVER_ACK);
    w.u8(uint8_t(ack.epoch & 0xFF));
    w.u32(ack.seq);
    for (float v : ack.pos) w.f32(v);
    for (double v : ack.vel) w.i16(quantise(v, 100.0, -32768, 32767));
    w.u16(ack.unread);
    return out;
}

Bytes encode_snapshot(uint32_t server_ms, std::span<const SoldierState> soldiers, uint32_t unread) {
    // The count travels in one byte, so soldiers past the first 255 are dropped before it is
    // written.
    if (soldiers.size() > 255) soldiers = soldiers.first(255);
    Bytes out;
    out.reserve(SNAPSHOT_HEADER_BYTES + ENTRY_BYTES * soldiers.size());
    Writer w{out};
    w.u8(SERVER_SNAPSHOT);
    w.u32(unread);
    w.u32(server_ms);
    w.u8(uint8_t(soldiers.size()));
    constexpr double TAU = 2.0 * std::numbers::pi;
    for (const SoldierState& s : soldiers) {
        w.u32(s.id);
        for (double v : s.pos) w.i16(quantise(v, 100.0, -32768, 32767));
        // A turn is 65536 steps; any yaw lands on one of them.
        const double turns = std::isfinite(s.yaw) ? s.yaw / TAU - std::floor(s.yaw / TAU) : 0.0;
        // -pi/2 is 0.75 of a turn, step 49152. A fraction just under 1 can round to 65536, which
        // the mask brings back to 0.
        w.u16(uint16_t(quantise(turns, 65536.0, 0, 65536) & 0xFFFF));
        w.i16(quantise(s.pitch, 10000.0, -32768, 32767));
        w.u8(uint8_t(quantise(s.crouch, 255.0, 0, 255)));
        w.i8(quantise(s.vel_x, 4.0, -128, 127));
        w.i8(quantise(s.vel_z, 4.0, -128, 127));
        w.u8(s.weapon);
        w.u8(s.flags);
        w.i8(quantise(s.lean, 100.0, -128, 127));
        w.u8(s.back_weapon);
    }
    return out;
}

} // namespace test_server
