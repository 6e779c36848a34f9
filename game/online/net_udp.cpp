/*
 * Seals outgoing bodies into encrypted, tagged datagrams, checks and opens incoming ones, and
 * converts between wire integers and game units. NetUdp::start must succeed first: it loads the
 * keys, opens the socket and resets the counters, and a non-zero session then marks the channel as
 * running. A body passed to send goes through DatagramSeal::seal to the socket; in the other
 * direction receive opens what is waiting and UdpWatch::poll sorts the bodies by their first byte,
 * ready for the decoders. Both directions depend on their counters only rising within a session.
 */
#include "game/online/net_udp.h"

#include "engine/io/base64.h"
#include "engine/io/byte_pack.h"
#include "engine/net/address.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace orvel {

namespace crypto = engine::crypto;

namespace {

constexpr size_t CIPHER_OFFSET = NetUdp::HEADER + NetUdp::IV_SIZE; // 28
constexpr size_t OVERHEAD = CIPHER_OFFSET + NetUdp::TAG;           // 44

double wrap_pi(double a) {
    constexpr double TAU = 2.0 * std::numbers::pi;
    // Subtracts whole turns until the angle lies in [-pi, pi): 3*pi/2 gives floor(1.25) = 1 turn
    // and so -pi/2, and pi itself becomes -pi.
    return a - TAU * std::floor((a + std::numbers::pi) / TAU);
}

} // namespace

// --- DatagramSeal ---------------------------------------------------------------------------------

bool DatagramSeal::set_key(std::span<const uint8_t> key) {
    // The old keys go first, so a refused key leaves none behind. If either half fails, both are
    // cleared.
    clear();
    if (key.size() != NetUdp::KEY_SIZE) return false;
    if (!_aes.set_key(key.subspan(0, 16)) || !_mac.set_key(key.subspan(16, 32))) {
        clear();
        return false;
    }
    return true;
}

void DatagramSeal::clear() {
    _aes.clear();
    _mac.clear();
}

std::vector<uint8_t> DatagramSeal::seal(uint32_t session, uint64_t counter, std::span<const uint8_t> iv,
                                        std::span<const uint8_t> body) {
    // A body of 1343 bytes pads to 1344 and makes a datagram of 1388. One byte more would pad to
    // 1360 and make 1404, beyond what the receiver accepts.
    if (!has_key() || iv.size() != NetUdp::IV_SIZE || body.size() > NetUdp::MAX_BODY) return {};
    // Always 1 to 16, never 0: 20 bytes get 12 and 16 bytes get a whole extra block. The opener
    // can therefore rely on a padding byte at the end, even for an empty body.
    const size_t pad = 16 - body.size() % 16;
    const size_t cipher_len = body.size() + pad;

    std::vector<uint8_t> out(OVERHEAD + cipher_len);
    engine::store_u32_le(out.data(), session);
    engine::store_u64_le(out.data() + 4, counter);
    std::memcpy(out.data() + NetUdp::HEADER, iv.data(), iv.size());

    uint8_t* cipher = out.data() + CIPHER_OFFSET;
    if (!body.empty()) std::memcpy(cipher, body.data(), body.size());
    std::memset(cipher + body.size(), int(pad), pad);
    std::span<uint8_t> cipher_span(cipher, cipher_len);
    // Encrypts in place. The IV was copied into the datagram in clear, since the receiver needs it
    // to decrypt.
    if (!_aes.encrypt(iv, cipher_span, cipher_span)) return {};

    // The tag has to come last, as it covers the finished header, IV and ciphertext.
    const size_t signed_len = CIPHER_OFFSET + cipher_len;
    if (!_mac.compute({out.data(), signed_len}, {out.data() + signed_len, NetUdp::TAG})) return {};
    return out;
}

std::optional<DatagramSeal::Opened> DatagramSeal::open(std::span<const uint8_t> datagram, uint32_t session,
                                                       uint64_t last_counter) {
    const size_t n = datagram.size();
    // A datagram longer than MAX_PACKET arrives whole (the socket's buffer is far larger), so
    // oversize ones are seen and refused here rather than cut down to something that might pass.
    if (n < NetUdp::MIN_PACKET || n > NetUdp::MAX_PACKET || (n - OVERHEAD) % 16 != 0) return std::nullopt;
    const uint8_t* p = datagram.data();
    // A cheap comparison that drops datagrams of another session before the cost of the HMAC.
    if (engine::load_u32_le(p) != session) return std::nullopt;

    // The tag is checked before anything is decrypted, in time that does not depend on the bytes.
    uint8_t tag[NetUdp::TAG];
    if (!_mac.compute(datagram.first(n - NetUdp::TAG), tag)) return std::nullopt;
    if (!crypto::constant_time_equal(tag, datagram.last(NetUdp::TAG))) return std::nullopt;

    // Read only after the tag has matched, so a forged counter cannot influence what is accepted
    // later.
    const uint64_t counter = engine::load_u64_le(p + 4);
    // With 7 as the last counter, 9 is accepted, and an 8 that arrives after it is refused.
    if (counter <= last_counter) return std::nullopt;

    const size_t cipher_len = n - OVERHEAD;
    std::vector<uint8_t> plain(cipher_len);
    if (!_aes.decrypt(datagram.subspan(NetUdp::HEADER, NetUdp::IV_SIZE),
                      datagram.subspan(CIPHER_OFFSET, cipher_len), plain))
        return std::nullopt;
    // Only the last padding byte is examined, as the server's sealing expects.
    const uint8_t pad = plain.back();
    // The size check guarantees at least one block, so there is a last byte to read. A body of
    // length 0 is a valid result.
    if (pad < 1 || pad > 16 || pad > plain.size()) return std::nullopt;
    plain.resize(plain.size() - pad);
    return Opened{counter, std::move(plain)};
}

// --- NetUdp ---------------------------------------------------------------------------------------

NetUdp::~NetUdp() {
    stop();
}

NetUdp::StartStatus NetUdp::start(std::string_view host, const UdpSessionInfo& info) {
    stop();
    _error.clear();
    // Checked on the 64-bit values, before the casts below could cut an out-of-range number down
    // to a valid-looking one.
    if (info.session <= 0 || info.session > int64_t(UINT32_MAX) || info.port < 1 || info.port > 65535)
        return StartStatus::InvalidData;

    std::vector<uint8_t> key;
    const bool decoded = engine::hex_decode(info.key, key) && key.size() == KEY_SIZE;
    const bool keyed = decoded && _seal.set_key(key);
    // The decoded key is wiped before the outcome is looked at, so success and failure both pass
    // through here.
    crypto::secure_wipe(key);
    if (!keyed) {
        _seal.clear();
        return StartStatus::InvalidData;
    }

    const std::optional<std::string> address = engine::resolve_host(host);
    if (!address) {
        _seal.clear();
        return StartStatus::CannotResolve;
    }
    if (!_socket.open(*address, uint16_t(info.port))) {
        _error = _socket.error_text();
        _seal.clear();
        return StartStatus::SocketError;
    }
    // Set only when everything else has succeeded, because a non-zero session is what is_started()
    // reports.
    _session = uint32_t(info.session);
    // The first datagram carries counter 1. With the last accepted counter at 0, a first server
    // counter of 1 passes the strict comparison.
    _next_out = 1;
    _last_in = 0;
    return StartStatus::Ok;
}

void NetUdp::stop() {
    _socket.close();
    _seal.clear();
    _session = 0;
}

void NetUdp::send(std::span<const uint8_t> body) {
    if (!is_started()) return;
    uint8_t iv[IV_SIZE];
    // Never seal under a predictable IV: without randomness the datagram is not sent at all.
    if (!crypto::random_bytes(iv)) return;
    const std::vector<uint8_t> datagram = _seal.seal(_session, _next_out, iv, body);
    if (datagram.empty()) return;
    // Advances for every sealed datagram, even if the socket then loses it, so no counter is used
    // twice in a session.
    ++_next_out;
    _socket.send(datagram);
}

std::vector<std::vector<uint8_t>> NetUdp::receive() {
    std::vector<std::vector<uint8_t>> bodies;
    if (!is_started()) return bodies;
    for (const std::vector<uint8_t>& datagram : _socket.receive()) {
        std::optional<DatagramSeal::Opened> opened = _seal.open(datagram, _session, _last_in);
        if (!opened) continue;
        // Updated inside the loop, so a repeat within the same batch is refused too, and before
        // the empty check, so a datagram without content still uses up its counter.
        _last_in = opened->counter;
        // UdpWatch::poll reads the first byte of each body without a length check and relies on
        // empty ones being left out here.
        if (!opened->body.empty()) bodies.push_back(std::move(opened->body));
    }
    return bodies;
}

void NetUdp::encode_command(const InputCommand& command, uint8_t* out) {
    const QuantisedCommand q = quantise(command);
    engine::store_u32_le(out + 0, q.seq);
    engine::store_u16_le(out + 4, q.dt_us);
    // Signed values are stored as their two's complement bits: -5 goes out as 251.
    out[6] = uint8_t(q.axis_x);
    out[7] = uint8_t(q.axis_y);
    engine::store_u16_le(out + 8, uint16_t(q.yaw));
    engine::store_u16_le(out + 10, uint16_t(q.pitch));
    out[12] = q.buttons;
    out[13] = q.weapon;
    out[14] = q.flags;
    out[15] = q.epoch;
    out[16] = uint8_t(q.lean);
}

std::vector<uint8_t> NetUdp::encode_commands(std::span<const InputCommand> commands) {
    // The limit is (1343 - 2) / 17 = 78 commands, so the count also fits its single byte.
    if (commands.size() > MAX_COMMANDS) commands = commands.last(MAX_COMMANDS);
    std::vector<uint8_t> body(2 + COMMAND_LEN * commands.size());
    body[0] = CLIENT_INPUT;
    body[1] = uint8_t(commands.size());
    for (size_t i = 0; i < commands.size(); ++i)
        encode_command(commands[i], body.data() + 2 + COMMAND_LEN * i);
    return body;
}

std::optional<AckPacket> NetUdp::decode_ack(std::span<const uint8_t> body) {
    // A longer body is accepted and its extra bytes are ignored.
    if (body.size() < ACK_LEN || body[0] != SERVER_ACK) return std::nullopt;
    engine::ByteReader r(body.subspan(1));
    AckPacket ack;
    r.get_u8(ack.epoch);
    r.get_u32(ack.seq);
    for (float& v : ack.pos) r.get_f32(v);
    for (float& v : ack.vel) {
        int16_t cm = 0;
        r.get_i16(cm);
        // The wire holds centimetres per second: 350 becomes 3.5.
        v = float(cm) / 100.0f;
    }
    // The reader is asked once, after all the reads, whether any of them ran short. Only the
    // positions need the finite check, since the velocities come from integers.
    if (!r.ok()) return std::nullopt;
    for (float v : ack.pos)
        if (!std::isfinite(v)) return std::nullopt;
    return ack;
}

std::optional<SnapshotPacket> NetUdp::decode_snapshot(std::span<const uint8_t> body) {
    if (body.size() < SNAPSHOT_HEADER || body[0] != SERVER_SNAPSHOT) return std::nullopt;
    SnapshotPacket snap;
    snap.server_ms = engine::load_u32_le(body.data() + 5);
    const size_t count = body[9];
    // Three entries need 63 bytes after the header; with 62 none is decoded, not even the two
    // complete ones. The subtraction cannot wrap, as the header's length was checked above.
    if (body.size() - SNAPSHOT_HEADER < count * SNAPSHOT_ENTRY) {
        snap.entries_cut = true;
        return snap;
    }
    snap.entries.resize(count);
    engine::ByteReader r(body.subspan(SNAPSHOT_HEADER, count * SNAPSHOT_ENTRY));
    for (SnapshotEntry& e : snap.entries) {
        int16_t pos[3] = {};
        uint16_t yaw = 0;
        int16_t pitch = 0;
        uint8_t crouch = 0;
        int8_t vx = 0, vz = 0, lean = 0;
        // The reads must keep this order, which is the layout of the 21-byte entry.
        r.get_u32(e.id);
        for (int16_t& v : pos) r.get_i16(v);
        r.get_u16(yaw);
        r.get_i16(pitch);
        r.get_u8(crouch);
        r.get_i8(vx);
        r.get_i8(vz);
        r.get_u8(e.weapon);
        r.get_u8(e.flags);
        r.get_i8(lean);
        r.get_u8(e.back_weapon);
        for (int i = 0; i < 3; ++i) e.pos[i] = float(pos[i]) / 100.0f;
        // 65536 steps make a full turn: 49152 is 3*pi/2 and wraps to -pi/2.
        e.yaw = float(wrap_pi(double(yaw) * 2.0 * std::numbers::pi / 65536.0));
        e.pitch = float(pitch) / 10000.0f;
        e.crouch = float(crouch) / 255.0f;
        // Quarter metres per second in a signed byte: -10 becomes -2.5, and the range is -32 to
        // 31.75.
        e.vel_x = float(vx) / 4.0f;
        e.vel_z = float(vz) / 4.0f;
        e.lean = float(lean) / 100.0f;
    }
    if (!r.ok()) return std::nullopt;
    return snap;
}

// --- UdpWatch -------------------------------------------------------------------------------------

UdpWatch::Result UdpWatch::poll(NetUdp& udp, double now_ms) {
    Result result;
    if (!udp.is_started()) return result;
    // Drained before the keepalive part, so an answer already waiting resets the count before this
    // poll can add to it.
    for (std::vector<uint8_t>& body : udp.receive()) {
        // Any body that opened proves the server is there, even one of a kind not handled below.
        result.heard = true;
        if (body[0] == NetUdp::SERVER_SNAPSHOT || body[0] == NetUdp::SERVER_ACK)
            result.match_bodies.push_back(std::move(body));
        else if (body[0] == NetUdp::SERVER_KEEPALIVE)
            ++result.keepalives_heard;
    }
    if (result.heard) {
        _unanswered = 0;
        if (_warned) {
            _warned = false;
            result.warning_lowered = true;
        }
    }
    if (now_ms >= _keepalive_at) {
        // Counted from now and not from the missed time, so a long pause is followed by one
        // keepalive and not a burst.
        _keepalive_at = now_ms + KEEPALIVE_MS;
        const uint8_t keepalive = NetUdp::CLIENT_KEEPALIVE;
        udp.send({&keepalive, 1});
        result.keepalive_sent = true;
        ++_unanswered;
        // The seventh keepalive in a row without an answer raises the warning. _warned keeps it to
        // one per silence, until a datagram is heard or the session is reset.
        if (_unanswered > UDP_UNANSWERED && !_warned) {
            _warned = true;
            result.warning_raised = true;
        }
    }
    return result;
}

void UdpWatch::reset_session() {
    _unanswered = 0;
    _warned = false;
}

} // namespace orvel
