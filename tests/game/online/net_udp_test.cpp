/*
 * Exercises the sealed UDP channel between game client and server, from single datagrams up to
 * live traffic on loopback. The first tests seal and open datagrams under a fixed key and damage
 * them in chosen ways; the next encode input commands and decode server bodies byte by byte with
 * no socket. The last ones run NetUdp and UdpWatch against LoopbackServer, which holds a seal with
 * the same key and so can read what the client sends and answer it. Helpers build the keys, bodies
 * and datagrams that the tests share, and the server must receive once before it can send.
 */
#include "engine/io/base64.h"
#include "engine/io/byte_pack.h"
#include "engine/net/crypto.h"
#include "game/online/net_udp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <netinet/in.h>
#include <numbers>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orvel {
namespace {

using Bytes = std::vector<uint8_t>;

// Session key 00 01 .. 2f, IV a0 .. af: the vector below was computed outside this code base
// (Python's cryptography package: AES-128-CBC + HMAC-SHA256 over the same layout).
Bytes test_key() {
    // Bytes 0 to 15 are the AES-128 key and bytes 16 to 47 the HMAC key; raw_datagram() splits
    // them the same way by hand, so both must change together.
    Bytes k(48);
    for (size_t i = 0; i < k.size(); ++i) k[i] = uint8_t(i);
    return k;
}
// Fixed so that sealing gives the same bytes on every run, which the comparison with HELLO_VECTOR
// depends on.
Bytes test_iv() {
    Bytes iv(16);
    for (size_t i = 0; i < iv.size(); ++i) iv[i] = uint8_t(0xa0 + i);
    return iv;
}
// A bad digit is recorded as a test failure but does not stop the caller, which goes on with
// whatever was decoded.
Bytes from_hex(std::string_view hex) {
    Bytes out;
    EXPECT_TRUE(engine::hex_decode(hex, out));
    return out;
}
Bytes text_bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

constexpr std::string_view HELLO_VECTOR =
    "785634120807060504030201a0a1a2a3a4a5a6a7a8a9aaabacadaeaf3eedc5fe1b36c71ef6b5a9a80707c4f2"
    "2609cd2641a553bb9b1c36630c613214";

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
DatagramSeal keyed_seal() {
    DatagramSeal seal;
    EXPECT_TRUE(seal.set_key(test_key()));
    return seal;
}

// A datagram built by hand with any plaintext (already padded or deliberately not) under a valid
// tag, to reach the checks behind the tag.
Bytes raw_datagram(uint32_t session, uint64_t counter, const Bytes& plain) {
    // The plaintext length must be a multiple of 16, since the ciphertext gets exactly
    // plain.size() bytes and no padding is added here.
    const Bytes key = test_key(), iv = test_iv();
    // 28 header bytes (session 4, counter 8, IV 16), then the ciphertext, then a 16-byte tag: 44
    // bytes around the ciphertext.
    Bytes out(28 + plain.size() + 16);
    engine::store_u32_le(out.data(), session);
    engine::store_u64_le(out.data() + 4, counter);
    std::copy(iv.begin(), iv.end(), out.begin() + 12);
    EXPECT_TRUE(
        engine::crypto::aes128_cbc_encrypt({key.data(), 16}, iv, plain, {out.data() + 28, plain.size()}));
    // The tag covers header, IV and ciphertext, so it has to be computed after all three are in
    // place. Only 16 bytes of the HMAC are kept.
    const size_t signed_len = 28 + plain.size();
    EXPECT_TRUE(engine::crypto::hmac_sha256({key.data() + 16, 32}, {out.data(), signed_len},
                                            {out.data() + signed_len, 16}));
    return out;
}

TEST(DatagramSeal, MatchesKnownVectorAndOpensIt) {
    DatagramSeal seal = keyed_seal();
    const Bytes sealed = seal.seal(0x12345678, 0x0102030405060708ull, test_iv(), text_bytes("hello"));
    EXPECT_EQ(engine::hex_encode(sealed), HELLO_VECTOR);

    // Opens the outside vector, not `sealed`, so open() is checked independently of what seal()
    // produced.
    auto opened = seal.open(from_hex(HELLO_VECTOR), 0x12345678, 0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->counter, 0x0102030405060708ull);
    EXPECT_EQ(opened->body, text_bytes("hello"));
}

TEST(DatagramSeal, SizesFollowTheBlockRule) {
    DatagramSeal seal = keyed_seal();
    // Padding always adds 1 to 16 bytes, so the size is 44 plus the body rounded up past the next
    // multiple of 16. A body of 15 gives 44 + 16 = 60, while 16 needs a whole extra block: 44 + 32
    // = 76. The last row, 1343, fills 1344 bytes and gives 1388.
    struct Case {
        size_t body, datagram;
    } cases[] = {{0, 60}, {1, 60}, {15, 60}, {16, 76}, {53, 108}, {1343, 1388}};
    for (const Case& c : cases) {
        const Bytes body(c.body, 0x5a);
        const Bytes sealed = seal.seal(9, 1, test_iv(), body);
        EXPECT_EQ(sealed.size(), c.datagram) << "body " << c.body;
        auto opened = seal.open(sealed, 9, 0);
        ASSERT_TRUE(opened) << "body " << c.body;
        EXPECT_EQ(opened->body, body);
    }
    // Too large for one datagram: refused rather than sent as something the server drops.
    EXPECT_TRUE(seal.seal(9, 1, test_iv(), Bytes(1344, 1)).empty());
    // seal() reports bad input through an empty result: here an IV one byte short, below a seal
    // that has no key. Callers must check for empty before sending.
    EXPECT_TRUE(seal.seal(9, 1, Bytes(15), Bytes(1, 1)).empty());
    DatagramSeal unkeyed;
    EXPECT_TRUE(unkeyed.seal(9, 1, test_iv(), Bytes(1, 1)).empty());
    // One byte short of the required 48.
    EXPECT_FALSE(unkeyed.set_key(Bytes(47)));
}

TEST(DatagramSeal, DropsEveryMalformedDatagram) {
    DatagramSeal seal = keyed_seal();
    const Bytes good = seal.seal(77, 5, test_iv(), text_bytes("payload"));
    // Proves the base datagram opens, otherwise the rejections below could all have some unrelated
    // cause.
    ASSERT_TRUE(seal.open(good, 77, 0));

    auto padded = [](Bytes plain) { return plain; };
    // Under a valid tag the last plaintext byte gives the padding length, which must lie in 1 to
    // 16. These two sit just outside that range. pad17 is two blocks long, so 17 would fit inside
    // the plaintext and only the range check can refuse it.
    Bytes pad0(16, 'x');
    pad0.back() = 0;
    Bytes pad17(32, 'x');
    pad17.back() = 17;
    Bytes huge(1360, 'x'); // 1404 bytes on the wire: passes the block rule, not the size limit
    // Well-formed padding, so that nothing but the size can be the reason for the refusal.
    huge.back() = 16;

    struct Case {
        const char* name;
        Bytes datagram;
    } cases[] = {
        {"59 bytes", Bytes(good.begin(), good.begin() + 59)},
        {"61 bytes",
         [&] {
             // 61 - 44 leaves 17 bytes of ciphertext, which is not a whole number of blocks.
             Bytes d = good;
             d.push_back(0);
             return d;
         }()},
        {"1401 bytes", Bytes(1401, 0)},
        {"1404 bytes with a valid tag", raw_datagram(77, 9, huge)},
        {"other session",
         [&] {
             Bytes d = good;
             // Byte 3 is the high byte of the little-endian session, so 77 becomes 77 + 2^24.
             d[3] ^= 1;
             return d;
         }()},
        {"padding byte 0", raw_datagram(77, 9, padded(pad0))},
        {"padding byte 17", raw_datagram(77, 9, padded(pad17))},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) EXPECT_FALSE(seal.open(c.datagram, 77, 0)) << c.name;

    // One changed bit anywhere fails the tag (or, in the session field, the session).
    for (size_t i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            Bytes d = good;
            // The counter is 5, which has two bits set, so no single flip can turn it into 0. The
            // counter check against 0 therefore passes in every round and cannot hide a tag that
            // fails to cover the counter.
            d[i] ^= uint8_t(1 << bit);
            EXPECT_FALSE(seal.open(d, 77, 0)) << "byte " << i << " bit " << bit;
        }

    // The largest datagram that can open, and a plaintext that is nothing but padding.
    Bytes biggest(1344, 'y');
    // One byte of padding, the least allowed, leaves a body of 1343 in a datagram of 1388 bytes.
    biggest.back() = 1;
    auto big = seal.open(raw_datagram(77, 9, biggest), 77, 0);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->body.size(), 1343u);
    // Sixteen bytes of value 16: the padding takes the whole block. An empty body is still a
    // successful open, so callers must tell it apart from a failed one.
    auto empty = seal.open(raw_datagram(77, 9, Bytes(16, 16)), 77, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->body.empty());
    EXPECT_EQ(empty->counter, 9u);
}

// The third argument of open() is the highest counter accepted so far, and a datagram opens only
// if its own is greater. The caller keeps that number: the same seal opens `one` against 0 and
// refuses it against 1. A late datagram is lost even if it was never seen, as with 2 after 3, and
// 0 can never be used because the start value is already 0.
TEST(DatagramSeal, CounterMustRise) {
    DatagramSeal seal = keyed_seal();
    const Bytes one = seal.seal(5, 1, test_iv(), Bytes{2});
    const Bytes two = seal.seal(5, 2, test_iv(), Bytes{2});
    const Bytes three = seal.seal(5, 3, test_iv(), Bytes{2});
    EXPECT_TRUE(seal.open(one, 5, 0));
    EXPECT_FALSE(seal.open(one, 5, 1)) << "replay";
    EXPECT_TRUE(seal.open(three, 5, 1));
    EXPECT_FALSE(seal.open(two, 5, 3)) << "overtaken by a later datagram";
    EXPECT_FALSE(seal.open(seal.seal(5, 0, test_iv(), Bytes{2}), 5, 0)) << "counter 0";
}

// --- encode_commands ------------------------------------------------------------------------------

TEST(NetUdp, EncodesEachCommandFieldAtItsOffset) {
    // Every field at wire precision (quantise, tested with the player), little-endian, in order.
    const InputCommand cmd{.seq = 0xdeadbeef,
                           .dt = 1.0 / 128,
                           .axis_x = 0.5,
                           .axis_y = -1.0,
                           .yaw = 3.5,
                           .pitch = -1.2,
                           .buttons =
                               InputCommand::BTN_JUMP | InputCommand::BTN_FIRE | InputCommand::BTN_SLIDE_JUMP,
                           .weapon = 300,
                           .flags = 0x142,
                           .epoch = 257,
                           .lean = 0.3};
    uint8_t out[NetUdp::COMMAND_LEN];
    // Filled with a value that none of the expected bytes has, so a field the encoder skips shows
    // up as a mismatch.
    std::memset(out, 0xcc, sizeof out);
    NetUdp::encode_command(cmd, out);
    EXPECT_EQ(engine::load_u32_le(out + 0), 0xdeadbeefu);
    // 1/128 s is 7812.5 microseconds, rounded up to 7813.
    EXPECT_EQ(engine::load_u16_le(out + 4), 7813);
    // Axes are scaled by 127: 0.5 gives 63.5, rounded to 64, and -1 gives -127, so -128 is not
    // used for full deflection.
    EXPECT_EQ(int8_t(out[6]), 64);
    EXPECT_EQ(int8_t(out[7]), -127);
    // Angles travel in units of 1/10000 radian. Yaw is wrapped first: 3.5 - 2 pi = -2.78319, which
    // gives -27832 and fits an int16, where 35000 would not.
    EXPECT_EQ(int16_t(engine::load_u16_le(out + 8)), -27832);
    EXPECT_EQ(int16_t(engine::load_u16_le(out + 10)), -12000);
    EXPECT_EQ(out[12], 161);
    // The weapon saturates, 300 becoming 255, whereas flags and epoch below keep their low byte:
    // 0x142 becomes 0x42 and 257 becomes 1.
    EXPECT_EQ(out[13], 255);
    EXPECT_EQ(out[14], 0x42);
    EXPECT_EQ(out[15], 1);
    // 0.3 * 127 = 38.1, rounded to 38.
    EXPECT_EQ(int8_t(out[16]), 38);
}

TEST(NetUdp, EncodesPacketLayout) {
    const InputCommand cmds[3] = {
        {.seq = 10, .weapon = 1}, {.seq = 11, .weapon = 2}, {.seq = 12, .weapon = 3}};
    const Bytes body = NetUdp::encode_commands(cmds);
    // Two header bytes, kind and count, then 17 bytes for each command: 2 + 3 * 17 = 53.
    ASSERT_EQ(body.size(), 53u);
    EXPECT_EQ(body[0], NetUdp::CLIENT_INPUT);
    EXPECT_EQ(body[1], 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine::load_u32_le(&body[2 + 17 * i]), uint32_t(10 + i));
        // Offset 13 inside a command is the weapon, set to differ per command so that a wrong
        // stride is noticed.
        EXPECT_EQ(body[2 + 17 * i + 13], i + 1);
    }
    EXPECT_EQ(NetUdp::encode_commands({}), (Bytes{3, 0}));

    // A list longer than a datagram holds keeps its newest commands and a count that is true.
    std::vector<InputCommand> many(300);
    // Numbered by position, so the first sequence number in the packet tells which end of the list
    // was dropped.
    for (size_t i = 0; i < many.size(); ++i) many[i].seq = uint32_t(i);
    const Bytes big = NetUdp::encode_commands(many);
    ASSERT_EQ(big.size(), 2 + 17 * NetUdp::MAX_COMMANDS);
    EXPECT_LE(big.size(), NetUdp::MAX_BODY);
    EXPECT_EQ(big[1], NetUdp::MAX_COMMANDS);
    // The oldest are dropped and the rest stay in ascending order, so the first one sent is number
    // 300 - MAX_COMMANDS.
    EXPECT_EQ(engine::load_u32_le(&big[2]), 300 - NetUdp::MAX_COMMANDS);
}

// --- decoding the server's bodies -----------------------------------------------------------------

Bytes make_ack(float x) {
    // Kind, epoch, sequence number, three float position components, three int16 velocities in
    // hundredths (150 is 1.5) and two closing bytes: 26 in all. The parameter x lets a test plant
    // a non-finite position in an otherwise valid ack.
    engine::ByteWriter w;
    w.put_u8(3);
    w.put_u8(7);
    w.put_u32(4242);
    w.put_f32(x);
    w.put_f32(2.0f);
    w.put_f32(-3.0f);
    w.put_i16(150);
    w.put_i16(-25);
    w.put_i16(0);
    w.put_u16(0);
    return w.take();
}

TEST(NetUdp, DecodesAck) {
    auto ack = NetUdp::decode_ack(make_ack(1.5f));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->epoch, 7);
    EXPECT_EQ(ack->seq, 4242u);
    EXPECT_FLOAT_EQ(ack->pos[0], 1.5f);
    EXPECT_FLOAT_EQ(ack->pos[2], -3.0f);
    EXPECT_FLOAT_EQ(ack->vel[0], 1.5f);
    EXPECT_FLOAT_EQ(ack->vel[1], -0.25f);

    // The length is checked to the last byte, even though no test reads a value from the final
    // field.
    Bytes short_ack = make_ack(1.0f);
    short_ack.pop_back();
    EXPECT_FALSE(NetUdp::decode_ack(short_ack));
    // NaN and infinity are refused at decoding, so a position from a decoded ack need not be
    // tested for them again.
    EXPECT_FALSE(NetUdp::decode_ack(make_ack(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FALSE(NetUdp::decode_ack(make_ack(std::numeric_limits<float>::infinity())));
    Bytes wrong_kind = make_ack(1.0f);
    // 1 is the snapshot kind; the rest of the body remains a valid ack.
    wrong_kind[0] = 1;
    EXPECT_FALSE(NetUdp::decode_ack(wrong_kind));
    EXPECT_FALSE(NetUdp::decode_ack({}));
}

Bytes make_snapshot(uint8_t count, size_t entries) {
    // `count` is only what the header claims and `entries` is what is really written, so callers
    // can make the two disagree. The header takes 10 bytes and each entry 21.
    engine::ByteWriter w;
    w.put_u8(1);
    w.put_u32(0xffffffff); // not read
    w.put_u32(123456);
    w.put_u8(count);
    for (size_t i = 0; i < entries; ++i) {
        w.put_u32(uint32_t(2000000000u + i));
        w.put_i16(-150);
        w.put_i16(200);
        w.put_i16(5);
        w.put_u16(49152); // three quarters of a turn: -pi/2 after wrapping
        w.put_i16(-5000);
        w.put_u8(255);
        w.put_i8(-8);
        w.put_i8(3);
        w.put_u8(4);
        w.put_u8(2 | 128);
        w.put_i8(-12);
        w.put_u8(9);
    }
    return w.take();
}

TEST(NetUdp, DecodesSnapshot) {
    auto snap = NetUdp::decode_snapshot(make_snapshot(2, 2));
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->server_ms, 123456u);
    ASSERT_EQ(snap->entries.size(), 2u);
    // The second entry is inspected, so a wrong entry size would shift these fields. Positions are
    // in hundredths, pitch in 1/10000 radian, crouch in 1/255, velocities in quarters (-8 is -2.0)
    // and lean in hundredths.
    const SnapshotEntry& e = snap->entries[1];
    EXPECT_EQ(e.id, 2000000001u);
    EXPECT_FLOAT_EQ(e.pos[0], -1.5f);
    EXPECT_FLOAT_EQ(e.pos[1], 2.0f);
    EXPECT_NEAR(e.yaw, -std::numbers::pi / 2, 1e-6);
    EXPECT_FLOAT_EQ(e.pitch, -0.5f);
    EXPECT_FLOAT_EQ(e.crouch, 1.0f);
    EXPECT_FLOAT_EQ(e.vel_x, -2.0f);
    EXPECT_FLOAT_EQ(e.vel_z, 0.75f);
    EXPECT_EQ(e.weapon, 4);
    EXPECT_EQ(e.flags, 130);
    EXPECT_FLOAT_EQ(e.lean, -0.12f);
    EXPECT_EQ(e.back_weapon, 9);

    EXPECT_FALSE(snap->entries_cut);
    EXPECT_TRUE(NetUdp::decode_snapshot(make_snapshot(0, 0)));
    const auto trailing = NetUdp::decode_snapshot(make_snapshot(1, 2));
    ASSERT_TRUE(trailing) << "trailing bytes are not read";
    EXPECT_EQ(trailing->entries.size(), 1u);
    EXPECT_FALSE(NetUdp::decode_snapshot(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0})) << "no count";
    EXPECT_FALSE(NetUdp::decode_snapshot(Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "another kind";
}

// A count beyond the body keeps the server time (the clock estimate takes it) and no entry.
TEST(NetUdp, SnapshotShorterThanItsCountKeepsOnlyItsTime) {
    // The first entry is complete here and only the last byte of the second is missing, yet
    // neither is kept: entries are taken all or none.
    Bytes cut = make_snapshot(2, 2);
    cut.pop_back();
    for (const Bytes& body : {make_snapshot(3, 2), make_snapshot(255, 0), cut}) {
        const auto snap = NetUdp::decode_snapshot(body);
        ASSERT_TRUE(snap) << body.size();
        EXPECT_TRUE(snap->entries_cut);
        EXPECT_TRUE(snap->entries.empty());
        EXPECT_EQ(snap->server_ms, 123456u);
    }
}

// --- the channel on a loopback socket ------------------------------------------------------------

// The server's end: a plain socket on 127.0.0.1 that learns the client's port from what it hears.
class LoopbackServer {
public:
    LoopbackServer() {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The port stays 0, so the system picks a free one and test runs cannot collide. The
        // number is known only after bind(), which is why getsockname() follows it.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Without a timeout a datagram that never comes would hang the test instead of failing it.
        timeval tv{.tv_sec = 2, .tv_usec = 0};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~LoopbackServer() { ::close(_fd); }

    // The next datagram from the client (waits up to 2 s); empty on timeout.
    Bytes receive() {
        Bytes buf(2048);
        socklen_t len = sizeof _client;
        // Also records the sender in _client, which is where send() goes. A client that restarts
        // may have a new port, and it is picked up with its next datagram.
        const ssize_t n =
            ::recvfrom(_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&_client), &len);
        // On timeout recvfrom() returns -1, which must not reach resize() as a huge unsigned size.
        buf.resize(n > 0 ? size_t(n) : 0);
        return buf;
    }
    // Needs an earlier successful receive(); until then there is no client address to send to.
    void send(const Bytes& datagram) {
        ::sendto(_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&_client),
                 sizeof _client);
    }

    uint16_t port = 0;

private:
    int _fd = -1;
    sockaddr_in _client{};
};

UdpSessionInfo test_info(uint16_t port) {
    // The key goes in as 96 hex digits for its 48 bytes, and the session is the one the server
    // side opens and seals with.
    return {.session = 0x12345678, .key = engine::hex_encode(test_key()), .port = port};
}

// Receives on the client until `want` bodies arrived or a second passed (loopback is fast, but
// delivery is not instantaneous).
std::vector<Bytes> receive_some(NetUdp& udp, size_t want) {
    std::vector<Bytes> got;
    // 200 rounds of 5 ms. One receive() may deliver several bodies, so the result can hold more
    // than `want`; callers should check the exact size.
    for (int i = 0; i < 200 && got.size() < want; ++i) {
        for (Bytes& b : udp.receive()) got.push_back(std::move(b));
        if (got.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
}

TEST(NetUdp, StartRefusesBadSessionData) {
    const std::string key = engine::hex_encode(test_key());
    struct Case {
        const char* name;
        // Session and port are held in types wider than their wire fields, so out-of-range values
        // such as 2^32 and 65536 arrive intact and are refused instead of being cut to 0.
        UdpSessionInfo info;
        NetUdp::StartStatus expected;
    } cases[] = {
        {"session 0", {.session = 0, .key = key, .port = 9}, NetUdp::StartStatus::InvalidData},
        {"session 2^32",
         {.session = int64_t(1) << 32, .key = key, .port = 9},
         NetUdp::StartStatus::InvalidData},
        {"session negative", {.session = -5, .key = key, .port = 9}, NetUdp::StartStatus::InvalidData},
        {"94 hex", {.session = 1, .key = key.substr(0, 94), .port = 9}, NetUdp::StartStatus::InvalidData},
        {"98 hex", {.session = 1, .key = key + "ab", .port = 9}, NetUdp::StartStatus::InvalidData},
        {"not hex", {.session = 1, .key = "zz" + key.substr(2), .port = 9}, NetUdp::StartStatus::InvalidData},
        {"port 0", {.session = 1, .key = key, .port = 0}, NetUdp::StartStatus::InvalidData},
        {"port 65536", {.session = 1, .key = key, .port = 65536}, NetUdp::StartStatus::InvalidData},
    };
    for (const Case& c : cases) {
        // A new channel for each case, so no result depends on an earlier failed start.
        NetUdp udp;
        EXPECT_EQ(udp.start("127.0.0.1", c.info), c.expected) << c.name;
        EXPECT_FALSE(udp.is_started()) << c.name;
    }
    NetUdp udp;
    // The session data is valid here, so the status depends on the host alone.
    EXPECT_EQ(udp.start("", test_info(9)), NetUdp::StartStatus::CannotResolve);
    EXPECT_FALSE(udp.is_started());
}

TEST(NetUdp, SendsNumberedDatagramsAndOpensReplies) {
    LoopbackServer server;
    NetUdp udp;
    ASSERT_EQ(udp.start("127.0.0.1", test_info(server.port)), NetUdp::StartStatus::Ok);
    ASSERT_TRUE(udp.is_started());

    DatagramSeal server_seal = keyed_seal();
    udp.send(Bytes{NetUdp::CLIENT_KEEPALIVE});
    const InputCommand one[1] = {{.seq = 1}};
    udp.send(NetUdp::encode_commands(one));
    // The two declarations are initialised left to right, so `first` is the datagram that was
    // received first.
    const Bytes first = server.receive(), second = server.receive();
    // The keepalive body is 1 byte, giving 44 + 16; one command is 2 + 17 = 19 bytes, giving 44 +
    // 32.
    ASSERT_EQ(first.size(), 60u);
    ASSERT_EQ(second.size(), 76u);
    auto a = server_seal.open(first, 0x12345678, 0);
    auto b = server_seal.open(second, 0x12345678, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->counter, 1u);
    EXPECT_EQ(a->body, Bytes{2});
    EXPECT_EQ(b->counter, 2u);
    EXPECT_EQ(b->body.size(), 19u);
    // Bytes 12 to 27 hold the IV.
    EXPECT_NE(Bytes(first.begin() + 12, first.begin() + 28), Bytes(second.begin() + 12, second.begin() + 28))
        << "every datagram gets a fresh IV";

    // Server to client: a reply, its replay, two in reverse order, an empty body, junk, a foreign session.
    Bytes iv(16, 0x11);
    const Bytes s1 = server_seal.seal(0x12345678, 1, iv, Bytes{1, 9});
    server.send(s1);
    server.send(s1);
    server.send(server_seal.seal(0x12345678, 3, iv, Bytes{3, 3}));
    server.send(server_seal.seal(0x12345678, 2, iv, Bytes{3, 2}));
    server.send(server_seal.seal(0x12345678, 4, iv, Bytes{}));
    server.send(Bytes(100, 0xab));
    // Sealed with the right key and an unused counter, so only the session number can rule it out.
    server.send(server_seal.seal(0x12345679, 5, iv, Bytes{2}));
    // Sent last on purpose: anything accepted wrongly before it would be delivered ahead of it and
    // upset the list compared below.
    server.send(server_seal.seal(0x12345678, 6, iv, Bytes{2}));
    const std::vector<Bytes> got = receive_some(udp, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Bytes{1, 9}));
    EXPECT_EQ(got[1], (Bytes{3, 3}));
    EXPECT_EQ(got[2], Bytes{2});
    EXPECT_EQ(udp.last_in(), 6u);

    // A new session starts the numbering again.
    udp.stop();
    EXPECT_FALSE(udp.is_started());
    udp.send(Bytes{2}); // no-op while stopped
    EXPECT_TRUE(udp.receive().empty());
    ASSERT_EQ(udp.start("127.0.0.1", test_info(server.port)), NetUdp::StartStatus::Ok);
    // Outgoing numbers begin at 1 because a receiver starts from 0 and accepts only greater ones.
    EXPECT_EQ(udp.next_out(), 1u);
    EXPECT_EQ(udp.last_in(), 0u);
    udp.send(Bytes{2});
    auto again = server_seal.open(server.receive(), 0x12345678, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->counter, 1u);
}

TEST(UdpWatch, KeepalivesAndSilenceWarning) {
    LoopbackServer server;
    NetUdp udp;
    UdpWatch watch;
    DatagramSeal server_seal = keyed_seal();

    // Stopped channel: nothing is sent, nothing counted.
    EXPECT_FALSE(watch.poll(udp, 0).warning_raised);
    EXPECT_EQ(watch.unanswered(), 0);

    ASSERT_EQ(udp.start("127.0.0.1", test_info(server.port)), NetUdp::StartStatus::Ok);
    // Times passed to poll() are milliseconds supplied by the caller, so nine seconds of silence
    // take no real waiting.
    double now = 50;
    int raised = 0;
    for (int i = 1; i <= 9; ++i) {
        const UdpWatch::Result r = watch.poll(udp, now);
        raised += r.warning_raised;
        // Raised on the poll that sends the seventh unanswered keepalive and not repeated on the
        // eighth and ninth, while warned() stays true.
        EXPECT_EQ(r.warning_raised, i == 7) << "keepalive " << i;
        EXPECT_EQ(watch.unanswered(), i);
        // Opening against i - 1 and finding exactly i shows that each round sent one keepalive,
        // including the very first poll, which does not wait a second.
        auto opened = server_seal.open(server.receive(), 0x12345678, uint64_t(i - 1));
        ASSERT_TRUE(opened) << "keepalive " << i;
        EXPECT_EQ(opened->counter, uint64_t(i));
        EXPECT_EQ(opened->body, Bytes{2});
        // A poll before the second is up sends nothing.
        watch.poll(udp, now + 999);
        EXPECT_EQ(watch.unanswered(), i);
        now += 1000;
    }
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(watch.warned());

    // Hearing the server lowers the warning; match bodies are routed, the keepalive is not.
    Bytes iv(16, 0x22);
    server.send(server_seal.seal(0x12345678, 1, iv, Bytes{2}));
    server.send(server_seal.seal(0x12345678, 2, iv, Bytes{3, 1}));
    // No keepalive is due before `now`, so these polls only listen.
    UdpWatch::Result heard;
    for (int i = 0; i < 200 && heard.match_bodies.empty(); ++i) {
        // `now` is 9050 and the last keepalive went out at 8050, so polling at 8550 cannot send
        // one and disturb the count.
        UdpWatch::Result r = watch.poll(udp, now - 500);
        // The two datagrams may arrive in different polls, and the warning is lowered by whichever
        // comes first, so the flags are gathered over all rounds.
        heard.heard |= r.heard;
        heard.warning_lowered |= r.warning_lowered;
        for (Bytes& b : r.match_bodies) heard.match_bodies.push_back(std::move(b));
        if (heard.match_bodies.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(heard.heard);
    EXPECT_TRUE(heard.warning_lowered);
    ASSERT_EQ(heard.match_bodies.size(), 1u);
    EXPECT_EQ(heard.match_bodies[0], (Bytes{3, 1}));
    EXPECT_EQ(watch.unanswered(), 0);
    EXPECT_FALSE(watch.warned());

    // A forged datagram is not "hearing" the server.
    server.send(Bytes(60, 0));
    // There is no event to wait for when a datagram should be ignored. Polling at once could run
    // before it arrives and pass without testing anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const UdpWatch::Result forged = watch.poll(udp, now);
    EXPECT_FALSE(forged.heard);
    // The poll at 9050 sends the keepalive that is now due, a full second after the one at 8050,
    // which takes the count from 0 to 1.
    EXPECT_EQ(watch.unanswered(), 1);
}

} // namespace
} // namespace orvel
