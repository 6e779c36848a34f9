// The bodies the datagram channel carries, as the game server reads and writes them.
//
// Client to server (decoded here): keepalive [2]; InputPacket [3][count] + count x 17 bytes:
//   u32 seq | u16 dt (us) | i8 axis x | i8 axis y (x127) | i16 yaw | i16 pitch (x10000 rad) |
//   u8 buttons | u8 weapon | u8 flags | u8 epoch | i8 lean (x127)
// Server to client (encoded here): keepalive [2]; AckPacket, 26 bytes:
//   [3] | u8 epoch | u32 seq | f32 x, y, z (m) | i16 vx, vy, vz (cm/s) | 2 bytes the client skips
// SnapshotPacket: [1] | 4 bytes the client skips | u32 server ms | u8 count | count x 21 bytes:
//   u32 id | i16 x, y, z (cm) | u16 yaw (1/65536 turn) | i16 pitch (1e-4 rad) | u8 crouch (0..255) |
//   i8 vx, vz (1/4 m/s) | u8 weapon | u8 flags | i8 lean (cm) | u8 back weapon
// All integers little-endian. Quantising rounds half away from zero and clamps to the field.
//
// Like sealed.h, nothing here is shared with the client's own encoders and decoders.
// Threading: any thread; no state. Nothing throws.
#pragma once

#include "tests/server/sealed.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace test_server {

inline constexpr uint8_t SERVER_SNAPSHOT = 1;
inline constexpr uint8_t SERVER_KEEPALIVE = 2;
inline constexpr uint8_t SERVER_ACK = 3;
inline constexpr uint8_t CLIENT_KEEPALIVE = 2;
inline constexpr uint8_t CLIENT_INPUT = 3;

inline constexpr size_t COMMAND_BYTES = 17;
inline constexpr size_t ACK_BYTES = 26;
inline constexpr size_t SNAPSHOT_HEADER_BYTES = 10;
inline constexpr size_t ENTRY_BYTES = 21;
// (MAX_BODY - header) / entry: the most soldiers one snapshot datagram can carry.
inline constexpr size_t MAX_ENTRIES_PER_DATAGRAM = (MAX_BODY - SNAPSHOT_HEADER_BYTES) / ENTRY_BYTES; // 63
inline constexpr uint32_t BOT_BASE = 2000000000; // ids from here up are server bots

// Snapshot entry flag bits.
inline constexpr uint8_t FLAG_SLIDING = 2;
inline constexpr uint8_t FLAG_AIMING = 4;
inline constexpr uint8_t FLAG_RELOADING = 8;
inline constexpr uint8_t FLAG_INSPECTING = 32; // a player's; the same bit marks a heavy bot
inline constexpr uint8_t FLAG_HEAVY = 32;
inline constexpr uint8_t FLAG_RADAR_ONLY = 128;

// One input command as it travelled, in wire units, with the game units beside.
struct ClientCommand {
    uint32_t seq = 0;
    uint16_t dt_us = 0;
    int8_t axis_x = 0, axis_y = 0; // x127
    int16_t yaw = 0, pitch = 0;    // x10000 radians
    uint8_t buttons = 0, weapon = 0, flags = 0, epoch = 0;
    int8_t lean = 0; // x127

    double dt() const { return dt_us / 1e6; }        // seconds
    double move_x() const { return axis_x / 127.0; } // -1..1
    double move_y() const { return axis_y / 127.0; } // -1..1
    double yaw_rad() const { return yaw / 10000.0; } // [-pi, pi)
    double pitch_rad() const { return pitch / 10000.0; }
    double lean_input() const { return lean / 127.0; } // -1..1
};

// A decoded InputPacket (kind 3).
struct ClientInput {
    std::vector<ClientCommand> commands = {}; // in the order sent (the client sends oldest first)
};

// Nothing when the body is not kind 3 or its length is not exactly 2 + 17 x count.
std::optional<ClientInput> decode_input(std::span<const uint8_t> body);

// An acknowledgement in game units.
struct AckOut {
    int64_t epoch = 0;   // low 8 bits go on the wire
    uint32_t seq = 0;    // the acknowledged command
    float pos[3] = {};   // metres, sent as f32 exactly
    double vel[3] = {};  // metres per second, sent in cm/s
    uint16_t unread = 0; // the two trailing bytes the client skips
};
Bytes encode_ack(const AckOut& ack);

// One soldier of a snapshot in game units.
struct SoldierState {
    uint32_t id = 0;
    double pos[3] = {};  // metres
    double yaw = 0.0;    // radians, any value (wrapped to a turn)
    double pitch = 0.0;  // radians
    double crouch = 0.0; // 0 standing .. 1 fully crouched
    double vel_x = 0.0;  // metres per second
    double vel_z = 0.0;  // metres per second
    uint8_t weapon = 0;  // wire number of the held weapon
    uint8_t flags = 0;   // FLAG_* bits
    double lean = 0.0;   // metres, sideways
    uint8_t back_weapon = 0;
};
// Up to 255 soldiers (only MAX_ENTRIES_PER_DATAGRAM fit a datagram; more go by WebSocket).
// unread fills bytes 1 to 4, which the client skips.
Bytes encode_snapshot(uint32_t server_ms, std::span<const SoldierState> soldiers, uint32_t unread = 0);

} // namespace test_server
