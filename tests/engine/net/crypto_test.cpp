/*
 * Checks the AES-CBC, HMAC-SHA256, comparison, random and certificate helpers against published
 * vectors and against misuse. The AES and HMAC tests run both the one-shot functions and the keyed
 * objects, because an object that kept state between calls would pass a single-call test. Refusal
 * cases are built so that one argument is wrong at a time, which ties a failure to its cause.
 */
#include "engine/core/random.h"
#include "engine/net/crypto.h"
#include "tests/engine/net/test_certs.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace crypto = engine::crypto;

namespace {

// Turns pairs of hex digits into bytes: "2b7e" gives 0x2b, 0x7e. The i + 1 bound drops an odd last
// digit instead of reading past the end.
std::vector<uint8_t> hex(std::string_view text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint8_t(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// Copies the characters without a terminating nul, which would otherwise change the tag.
std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// NIST SP 800-38A, F.2.1 / F.2.2 (CBC-AES128).
const auto NIST_KEY = hex("2b7e151628aed2a6abf7158809cf4f3c");
const auto NIST_IV = hex("000102030405060708090a0b0c0d0e0f");
// Four blocks of 16 bytes; the tests below split them at byte 16.
const auto NIST_PLAIN = hex("6bc1bee22e409f96e93d7e117393172a"
                            "ae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52ef"
                            "f69f2445df4f9b17ad2b417be66c3710");
const auto NIST_CIPHER = hex("7649abac8119b246cee98e9b12e9197d"
                             "5086cb9b507219ee95db113a917678b2"
                             "73bed6b8e3c1743b7116e69e22229516"
                             "3ff1caa1681fac09120eca307586e1a7");

} // namespace

TEST(Crypto, AesCbcMatchesTheNistVectorsBothWays) {
    std::vector<uint8_t> out(NIST_PLAIN.size());
    ASSERT_TRUE(crypto::aes128_cbc_encrypt(NIST_KEY, NIST_IV, NIST_PLAIN, out));
    EXPECT_EQ(out, NIST_CIPHER); // no padding block was added
    ASSERT_TRUE(crypto::aes128_cbc_decrypt(NIST_KEY, NIST_IV, NIST_CIPHER, out));
    EXPECT_EQ(out, NIST_PLAIN);

    // In place, through a keyed object.
    crypto::Aes128Cbc aes;
    ASSERT_TRUE(aes.set_key(NIST_KEY));
    // A copy, because decrypting in place overwrites the ciphertext that later tests still need.
    std::vector<uint8_t> buf = NIST_CIPHER;
    ASSERT_TRUE(aes.decrypt(NIST_IV, buf, buf));
    EXPECT_EQ(buf, NIST_PLAIN);
}

TEST(Crypto, AesCbcStartsEveryCallFromItsOwnIv) {
    // A keyed object must not carry the chaining state from one call into the next: encrypting
    // block 1, then blocks 2-4 with block 1's ciphertext as IV, gives the one-call result.
    crypto::Aes128Cbc aes;
    ASSERT_TRUE(aes.set_key(NIST_KEY));
    std::vector<uint8_t> first(16), rest(48);
    ASSERT_TRUE(aes.encrypt(NIST_IV, std::span(NIST_PLAIN).first(16), first));
    ASSERT_TRUE(aes.encrypt(first, std::span(NIST_PLAIN).subspan(16), rest));
    EXPECT_EQ(first, std::vector<uint8_t>(NIST_CIPHER.begin(), NIST_CIPHER.begin() + 16));
    EXPECT_EQ(rest, std::vector<uint8_t>(NIST_CIPHER.begin() + 16, NIST_CIPHER.end()));

    // Decryption likewise, called twice with the same IV.
    std::vector<uint8_t> a(64), b(64);
    ASSERT_TRUE(aes.decrypt(NIST_IV, NIST_CIPHER, a));
    ASSERT_TRUE(aes.decrypt(NIST_IV, NIST_CIPHER, b));
    EXPECT_EQ(a, NIST_PLAIN);
    // In CBC only the first decrypted block depends on the IV, so leftover chaining state would
    // show in the first 16 bytes of b.
    EXPECT_EQ(b, NIST_PLAIN);
}

TEST(Crypto, KeyedAesAgreesWithOneShotOverManyCalls) {
    // Messages of varied sizes under varied IVs, in and out of place, through one keyed object:
    // each must match a fresh one-shot call.
    engine::Rng rng(42);
    auto fill = [&](std::vector<uint8_t>& v) {
        for (auto& b : v) b = uint8_t(rng.next_u32());
    };
    crypto::Aes128Cbc aes;
    ASSERT_TRUE(aes.set_key(NIST_KEY));
    for (int round = 0; round < 200; ++round) {
        // Whole blocks only, and the 1 + rules out an empty message, which the cipher refuses.
        std::vector<uint8_t> iv(16), plain(16 * (1 + rng.below(8)));
        fill(iv);
        fill(plain);
        std::vector<uint8_t> expected(plain.size()), cipher(plain.size());
        ASSERT_TRUE(crypto::aes128_cbc_encrypt(NIST_KEY, iv, plain, expected));
        // Odd rounds encrypt in place, even rounds into a separate buffer.
        if (round % 2) {
            cipher = plain;
            ASSERT_TRUE(aes.encrypt(iv, cipher, cipher));
        } else {
            ASSERT_TRUE(aes.encrypt(iv, plain, cipher));
        }
        ASSERT_EQ(cipher, expected) << "round " << round;
        // Rounds 0, 3, 6 and so on encrypt without decrypting, so the object sees runs of one
        // direction as well as alternation.
        if (round % 3 == 0) continue; // uneven use of the two directions
        std::vector<uint8_t> back = cipher;
        ASSERT_TRUE(aes.decrypt(iv, back, back));
        ASSERT_EQ(back, plain) << "round " << round;
    }
}

TEST(Crypto, AesCbcRefusesWhatItCannotDoWholeBlocksOf) {
    std::vector<uint8_t> buf(64);
    struct Case {
        const char* what;
        size_t key, iv, in, out;
    };
    // Each row breaks one size: 17 bytes of input are not whole blocks, and 32 bytes of output do
    // not fit in 31. Empty input counts as a refusal, not as a trivial success.
    const Case cases[] = {
        {"short key", 15, 16, 16, 16}, {"long key", 17, 16, 16, 16},   {"short iv", 16, 15, 16, 16},
        {"no input", 16, 16, 0, 16},   {"part block", 16, 16, 17, 32}, {"small output", 16, 16, 32, 31},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> key(c.key, 1), iv(c.iv, 2), in(c.in, 3);
        std::vector<uint8_t> out(c.out);
        EXPECT_FALSE(crypto::aes128_cbc_encrypt(key, iv, in, out)) << c.what;
        EXPECT_FALSE(crypto::aes128_cbc_decrypt(key, iv, in, out)) << c.what;
    }
    crypto::Aes128Cbc aes;
    // The sizes are valid here, so only the missing key can cause the refusal.
    EXPECT_FALSE(aes.encrypt(NIST_IV, NIST_PLAIN, buf)) << "no key";
    ASSERT_TRUE(aes.set_key(NIST_KEY));
    // Shifted overlap would read blocks it has already overwritten; an IV inside the output
    // would be read after it was overwritten.
    EXPECT_FALSE(aes.encrypt(NIST_IV, std::span(buf).first(32), std::span(buf).subspan(16)));
    // The IV is bytes 8-23 and the output bytes 0-15. The input at 32-47 touches neither, so the
    // refusal is due to the IV alone.
    EXPECT_FALSE(
        aes.encrypt(std::span(buf).subspan(8, 16), std::span(buf).subspan(32, 16), std::span(buf).first(16)));
    aes.clear();
    EXPECT_FALSE(aes.has_key());
    // These buffers sit side by side without overlap, so the refusal comes from the cleared key.
    EXPECT_FALSE(aes.encrypt(NIST_IV, std::span(buf).first(16), std::span(buf).subspan(16, 16)));
    EXPECT_FALSE(aes.set_key(hex("00")));
    // A rejected key leaves the object without a key, not half set up.
    EXPECT_FALSE(aes.has_key());
}

TEST(Crypto, HmacSha256MatchesRfc4231) {
    struct Case {
        const char* name;
        std::vector<uint8_t> key, data;
        const char* tag; // truncated where the RFC truncates
    };
    // Longer than the 64-byte block of SHA-256, so HMAC must hash the key before using it.
    const std::vector<uint8_t> key_aa131(131, 0xaa);
    const Case cases[] = {
        {"1", std::vector<uint8_t>(20, 0x0b), bytes("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2", bytes("Jefe"), bytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3", std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4", hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<uint8_t>(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"5", std::vector<uint8_t>(20, 0x0c), bytes("Test With Truncation"),
         "a3b6167473100ee06e0c796c2955552b"},
        {"6", key_aa131, bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"7", key_aa131,
         bytes("This is a test using a larger than block-size key and a larger than block-size data. The key "
               "needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        const auto expected = hex(c.tag);
        // The length of the output span selects the tag length: case 5 has 32 hex digits and so
        // asks for 16 bytes.
        std::vector<uint8_t> tag(expected.size());
        ASSERT_TRUE(crypto::hmac_sha256(c.key, c.data, tag)) << c.name;
        EXPECT_EQ(tag, expected) << "case " << c.name;

        // A keyed object gives the same tag on every call, not a tag chained from the last one.
        crypto::HmacSha256 mac;
        ASSERT_TRUE(mac.set_key(c.key));
        for (int round = 0; round < 2; ++round) {
            std::vector<uint8_t> again(expected.size());
            ASSERT_TRUE(mac.compute(c.data, again));
            EXPECT_EQ(again, expected) << "case " << c.name << " round " << round;
        }
    }
}

TEST(Crypto, HmacTagLengthsAndKeys) {
    crypto::HmacSha256 mac;
    // One byte more than a full tag, so the 33-byte request below fails on its length while still
    // pointing at real memory.
    uint8_t tag[33] = {};
    EXPECT_FALSE(mac.compute(bytes("x"), std::span(tag, 16))) << "no key";
    ASSERT_TRUE(mac.set_key(bytes("Jefe")));
    // Both ends of the length range: zero bytes and 33 bytes are refused.
    EXPECT_FALSE(mac.compute(bytes("x"), std::span(tag, 0)));
    EXPECT_FALSE(mac.compute(bytes("x"), std::span(tag, 33)));

    // The first bytes of the full tag, as the datagram format truncates it.
    uint8_t full[32], cut[16];
    ASSERT_TRUE(mac.compute(bytes("what do ya want for nothing?"), full));
    ASSERT_TRUE(mac.compute(bytes("what do ya want for nothing?"), cut));
    // Shortening a tag means cutting it, so the 16-byte tag must equal the start of the 32-byte
    // one.
    EXPECT_TRUE(crypto::constant_time_equal(std::span(full).first(16), cut));

    // An empty key is a valid HMAC key (RFC 2104 pads it with zeros).
    uint8_t empty_key_tag[32];
    ASSERT_TRUE(crypto::hmac_sha256({}, {}, empty_key_tag));
    EXPECT_EQ(std::vector<uint8_t>(empty_key_tag, empty_key_tag + 32),
              hex("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"));

    // Moving keeps the key; clearing forgets it.
    crypto::HmacSha256 moved(std::move(mac));
    EXPECT_TRUE(moved.compute(bytes("x"), full));
    moved.clear();
    EXPECT_FALSE(moved.compute(bytes("x"), full));
}

TEST(Crypto, ConstantTimeEqualComparesSizeAndEveryByte) {
    const std::array<uint8_t, 16> a = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    auto last = a;
    // One low bit in the last byte and one high bit in the first: a comparison that skips an end
    // or looks at only part of a byte would miss one of them.
    last[15] ^= 1;
    auto first = a;
    first[0] ^= 0x80;
    EXPECT_TRUE(crypto::constant_time_equal(a, a));
    EXPECT_FALSE(crypto::constant_time_equal(a, last));
    EXPECT_FALSE(crypto::constant_time_equal(a, first));
    // Equal contents with a different length are still unequal.
    EXPECT_FALSE(crypto::constant_time_equal(a, std::span(a).first(15)));
    EXPECT_TRUE(crypto::constant_time_equal({}, {}));
}

TEST(Crypto, RandomBytesFillTheWholeBufferAndDiffer) {
    std::vector<uint8_t> a(64, 0), b(64, 0);
    ASSERT_TRUE(crypto::random_bytes(a));
    ASSERT_TRUE(crypto::random_bytes(b));
    EXPECT_NE(a, b);
    // The tail is written too (all 16 tail bytes zero by chance: 2^-128).
    EXPECT_NE(std::vector<uint8_t>(a.end() - 16, a.end()), std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(crypto::random_bytes({}));

    std::vector<uint8_t> secret = a;
    crypto::secure_wipe(secret);
    // Wiping zeroes the bytes but keeps the vector's size.
    EXPECT_EQ(secret, std::vector<uint8_t>(64, 0));
}

// fork copies the parent's memory, including any buffered random bytes. Both processes draw 16
// bytes after the fork, and the child sends its own through a pipe for comparison.
TEST(Crypto, ForkedChildDoesNotRepeatTheParentsRandomBytes) {
    uint8_t warm[16];
    ASSERT_TRUE(crypto::random_bytes(warm)); // leaves buffered bytes behind
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint8_t mine[16] = {};
        const bool ok = crypto::random_bytes(mine);
        const bool sent = ok && write(fds[1], mine, sizeof mine) == ssize_t(sizeof mine);
        // _exit ends the child without running exit handlers or flushing copied output buffers,
        // and keeps it from carrying on with the test run. The status tells the parent whether
        // drawing and sending worked.
        _exit(sent ? 0 : 1);
    }
    uint8_t parents[16], childs[16] = {};
    ASSERT_TRUE(crypto::random_bytes(parents));
    // Blocks until the child has written. A pipe write this small is atomic, so the 16 bytes
    // arrive in one piece.
    ASSERT_EQ(read(fds[0], childs, sizeof childs), ssize_t(sizeof childs));
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    close(fds[1]);
    // Zero means a normal exit with code 0; a child killed by a signal would give another value.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(crypto::constant_time_equal(parents, childs));
}

TEST(Crypto, IsCertificateFile) {
    const auto ca = net_test::make_ca("Crypto Test CA");
    EXPECT_TRUE(crypto::is_certificate_file(net_test::write_temp_file("cert.pem", ca.cert_pem)));
    // Valid PEM, but holding a private key: the check must look at the kind of content, not just
    // at the format.
    EXPECT_FALSE(crypto::is_certificate_file(net_test::write_temp_file("key.pem", ca.key_pem)));
    EXPECT_FALSE(crypto::is_certificate_file(net_test::write_temp_file("junk.pem", "not a certificate\n")));
    EXPECT_FALSE(crypto::is_certificate_file(net_test::write_temp_file("empty.pem", "")));
    EXPECT_FALSE(crypto::is_certificate_file("/nonexistent/orvel/cert.pem"));
    EXPECT_FALSE(crypto::is_certificate_file(""));
}
