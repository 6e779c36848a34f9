// Sealing and opening datagrams: AES-128-CBC under a random IV, the caller's own PKCS#7 padding,
// and a 16-byte HMAC-SHA256 tag over header, IV and ciphertext (the layout of the datagram
// channel). The budget is a million seal + open pairs per second on one core.
#include "engine/net/crypto.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <span>
#include <vector>

namespace crypto = engine::crypto;

namespace {

constexpr size_t HEADER = 12; // session u32 + counter u64, little-endian
constexpr size_t IV = 16;
// HMAC-SHA256 yields 32 bytes; the spans of TAG bytes passed as output ask for 16 of them.
constexpr size_t TAG = 16;
constexpr size_t MAX_PACKET = 1400;

// Lowest byte first, by shifts, so the host's byte order does not matter: 0x1234567 in 4 bytes
// becomes 67 45 23 01. At most 8 bytes, the width of v.
void put_le(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint64_t get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    // The cast comes before the shift: a bare uint8_t would be promoted to int, too narrow for the
    // counter's upper bytes.
    for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// The keyed form: key schedules are set up once per session.
struct Channel {
    crypto::Aes128Cbc aes;
    crypto::HmacSha256 mac;
    uint32_t session = 0x1234567;
    // Starts at 1 because open() takes only counters above last_in, which starts at 0.
    uint64_t next_out = 1;
    uint64_t last_in = 0;

    Channel() {
        // The first 16 bytes key AES, the other 32 the HMAC. The pattern is fixed, so any two
        // Channels can read each other's datagrams.
        std::array<uint8_t, 48> key{};
        for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 13 + 1);
        aes.set_key(std::span(key).first(16));
        mac.set_key(std::span(key).subspan(16));
        crypto::secure_wipe(key);
    }

    // Returns the datagram's size, 0 on failure.
    size_t seal(std::span<const uint8_t> body, uint8_t* out) {
        // Always 1 to 16, so a body that fills its last block gets a whole block more. 100 bytes
        // take 12 of padding: 112 of ciphertext, 156 in the datagram.
        const size_t pad = 16 - body.size() % 16;
        const size_t cipher_len = body.size() + pad;
        // The longest body that fits is 1343 bytes (1388 in all); 1344 would need 1404. Refusing
        // here uses up no counter.
        if (HEADER + IV + cipher_len + TAG > MAX_PACKET) return 0;
        put_le(out, session, 4);
        put_le(out + 4, next_out++, 8);
        uint8_t* iv = out + HEADER;
        uint8_t* cipher = iv + IV;
        if (!crypto::random_bytes({iv, IV})) return 0;
        std::memcpy(cipher, body.data(), body.size());
        std::memset(cipher + body.size(), int(pad), pad);
        if (!aes.encrypt({iv, IV}, {cipher, cipher_len}, {cipher, cipher_len})) return 0;
        const size_t signed_len = HEADER + IV + cipher_len;
        if (!mac.compute({out, signed_len}, {out + signed_len, TAG})) return 0;
        return signed_len + TAG;
    }

    // Writes the body to out (at least the ciphertext's size) and returns its length; -1 when the
    // datagram is refused.
    long open(std::span<const uint8_t> dg, uint8_t* out) {
        // The smallest datagram is 60 bytes, one cipher block plus 44 of header, IV and tag.
        // Testing that first keeps size() - 44 from wrapping below zero.
        if (dg.size() < HEADER + IV + 16 + TAG || dg.size() > MAX_PACKET || (dg.size() - 44) % 16 != 0)
            return -1;
        if (get_le(dg.data(), 4) != session) return -1;
        const size_t signed_len = dg.size() - TAG;
        uint8_t tag[TAG];
        // The tag is checked before the counter is believed or anything is decrypted, so a
        // datagram altered on the way stops here.
        if (!mac.compute(dg.first(signed_len), tag) ||
            !crypto::constant_time_equal(tag, dg.subspan(signed_len)))
            return -1;
        const uint64_t counter = get_le(dg.data() + 4, 8);
        // Strictly rising: a repeat is refused, and so is a datagram overtaken by a later one.
        // Gaps are fine.
        if (counter <= last_in) return -1;
        const size_t cipher_len = signed_len - HEADER - IV;
        if (!aes.decrypt(dg.subspan(HEADER, IV), dg.subspan(HEADER + IV, cipher_len), {out, cipher_len}))
            return -1;
        const uint8_t pad = out[cipher_len - 1];
        if (pad < 1 || pad > 16 || pad > cipher_len) return -1;
        // Moved only once every check has passed, so a refused datagram cannot block the ones
        // after it.
        last_in = counter;
        // An empty body gives 0 (16 of ciphertext less 16 of padding), which is why refusal is -1.
        return long(cipher_len - pad);
    }
};

std::vector<uint8_t> payload() {
    std::vector<uint8_t> body(100);
    for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 7);
    return body;
}

void BM_Seal(benchmark::State& state) {
    Channel ch;
    const auto body = payload();
    uint8_t dg[MAX_PACKET];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ch.seal(body, dg));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Open(benchmark::State& state) {
    Channel ch;
    const auto body = payload();
    uint8_t dg[MAX_PACKET], out[MAX_PACKET];
    // Sealed once, outside the timing, with counter 1; last_in must go back to 0 before each open
    // or the second round would be refused.
    const size_t n = ch.seal(body, dg);
    for (auto _ : state) {
        ch.last_in = 0; // the same datagram each round; the replay check still runs
        const long len = ch.open({dg, n}, out);
        if (len != long(body.size())) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SealAndOpen(benchmark::State& state) {
    // Sender and receiver keep separate counters that climb together, so nothing needs resetting
    // between rounds.
    Channel sender, receiver;
    const auto body = payload();
    uint8_t dg[MAX_PACKET], out[MAX_PACKET];
    for (auto _ : state) {
        const size_t n = sender.seal(body, dg);
        // Covers both halves: a failed seal gives n = 0, which open() refuses as too short.
        if (receiver.open({dg, n}, out) != long(body.size())) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same pair through the one-shot functions, which set the keys up on every call.
void BM_SealAndOpenOneShot(benchmark::State& state) {
    std::array<uint8_t, 16> enc_key{};
    std::array<uint8_t, 32> mac_key{};
    enc_key.fill(3);
    mac_key.fill(5);
    const auto body = payload();
    uint8_t dg[MAX_PACKET], out[MAX_PACKET];
    for (auto _ : state) {
        // The 100-byte payload plus 12 of padding, worked out by hand as seal() would.
        const size_t cipher_len = 112;
        uint8_t* iv = dg + HEADER;
        uint8_t* cipher = iv + IV;
        put_le(dg, 7, 4);
        put_le(dg + 4, 1, 8);
        crypto::random_bytes({iv, IV});
        std::memcpy(cipher, body.data(), body.size());
        std::memset(cipher + body.size(), 12, 12);
        crypto::aes128_cbc_encrypt(enc_key, {iv, IV}, {cipher, cipher_len}, {cipher, cipher_len});
        const size_t signed_len = HEADER + IV + cipher_len;
        crypto::hmac_sha256(mac_key, {dg, signed_len}, {dg + signed_len, TAG});

        // The receiver's half: the tag is computed afresh over the same bytes, and decryption runs
        // only if it matches.
        uint8_t tag[TAG];
        crypto::hmac_sha256(mac_key, {dg, signed_len}, tag);
        const bool ok =
            crypto::constant_time_equal(tag, {dg + signed_len, TAG}) &&
            crypto::aes128_cbc_decrypt(enc_key, {iv, IV}, {cipher, cipher_len}, {out, cipher_len});
        if (!ok) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

// The IV alone, to show how much of a seal goes on drawing random bytes.
void BM_RandomIv(benchmark::State& state) {
    uint8_t iv[IV];
    for (auto _ : state) {
        crypto::random_bytes(iv);
        benchmark::DoNotOptimize(iv);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Seal);
BENCHMARK(BM_Open);
BENCHMARK(BM_SealAndOpen);
BENCHMARK(BM_SealAndOpenOneShot);
BENCHMARK(BM_RandomIv);
BENCHMARK_MAIN();
