// The bodies the server sends on the datagram channel: snapshots and acknowledgements. A body is
// read or refused as a whole; what is read lies inside the ranges the fields promise, and the
// server's own encoder (written apart from the client) turns it back into the very bytes it came
// from.
#include "engine/io/byte_pack.h"
#include "game/online/net_udp.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/server/bodies.h"

#include <cmath>
#include <numbers>

namespace {

void check_ack(std::span<const uint8_t> body) {
    const std::optional<orvel::AckPacket> ack = orvel::NetUdp::decode_ack(body);
    if (body.size() < orvel::NetUdp::ACK_LEN || body[0] != orvel::NetUdp::SERVER_ACK) {
        FUZZ_CHECK(!ack);
        return;
    }
    if (!ack) return; // a position that is not finite
    test_server::AckOut out;
    out.epoch = ack->epoch;
    out.seq = ack->seq;
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(std::isfinite(ack->pos[i]) && std::isfinite(ack->vel[i]));
        FUZZ_CHECK(std::fabs(ack->vel[i]) <= 327.68f);
        out.pos[i] = ack->pos[i];
        out.vel[i] = ack->vel[i];
    }
    out.unread = engine::load_u16_le(body.data() + 24);
    const test_server::Bytes again = test_server::encode_ack(out);
    FUZZ_CHECK(again.size() == orvel::NetUdp::ACK_LEN);
    FUZZ_CHECK(std::equal(again.begin(), again.end(), body.begin()));
}

void check_snapshot(std::span<const uint8_t> body) {
    const std::optional<orvel::SnapshotPacket> snap = orvel::NetUdp::decode_snapshot(body);
    if (body.size() < orvel::NetUdp::SNAPSHOT_HEADER || body[0] != orvel::NetUdp::SERVER_SNAPSHOT) {
        FUZZ_CHECK(!snap);
        return;
    }
    const size_t count = body[9];
    const size_t needed = orvel::NetUdp::SNAPSHOT_HEADER + count * orvel::NetUdp::SNAPSHOT_ENTRY;
    FUZZ_CHECK(bool(snap) == (body.size() >= needed));
    if (!snap) return;
    FUZZ_CHECK(snap->entries.size() == count);
    std::vector<test_server::SoldierState> soldiers;
    for (const orvel::SnapshotEntry& e : snap->entries) {
        FUZZ_CHECK(e.yaw >= -float(std::numbers::pi) && e.yaw < float(std::numbers::pi));
        FUZZ_CHECK(e.crouch >= 0.f && e.crouch <= 1.f);
        FUZZ_CHECK(std::fabs(e.pitch) <= 3.2768f && std::fabs(e.lean) <= 1.28f);
        test_server::SoldierState s;
        s.id = e.id;
        for (int i = 0; i < 3; ++i) s.pos[i] = e.pos[i];
        s.yaw = e.yaw;
        s.pitch = e.pitch;
        s.crouch = e.crouch;
        s.vel_x = e.vel_x;
        s.vel_z = e.vel_z;
        s.weapon = e.weapon;
        s.flags = e.flags;
        s.lean = e.lean;
        s.back_weapon = e.back_weapon;
        soldiers.push_back(s);
    }
    const test_server::Bytes again =
        test_server::encode_snapshot(snap->server_ms, soldiers, engine::load_u32_le(body.data() + 1));
    FUZZ_CHECK(again.size() == needed);
    FUZZ_CHECK(std::equal(again.begin(), again.end(), body.begin()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> body(data, size);
    check_ack(body);
    check_snapshot(body);
    return 0;
}
