/*
 * Sealing runs in steps: pkcs7_pad() fills whole blocks, seal_plaintext() encrypts them and lays
 * out header, IV and ciphertext, and retag() closes the datagram with its tag. open() goes the
 * other way and returns at the first check that fails, so the body is filled in only when error is
 * None. Both directions share aes_cbc() and tag_of(). The caller chooses each counter and has to
 * remember the last one accepted, because open() only compares against the value it is given.
 */
#include "tests/server/sealed.h"

#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace test_server {

namespace {

constexpr size_t CIPHER_OFFSET = HEADER_BYTES + IV_BYTES; // 28

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// AES-128-CBC over whole blocks, no library padding. A failure here means OpenSSL itself is
// broken, which no test can work around: it throws and fails the test that got there.
Bytes aes_cbc(bool encrypt, std::span<const uint8_t> key, std::span<const uint8_t> iv,
              std::span<const uint8_t> in) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    Bytes out(in.size() + 16);
    int len = 0, tail = 0;
    // The && chain stops at the first failing step, so a null context never reaches the EVP calls.
    // With padding off, the final step fails on a partial block and otherwise adds no bytes, so
    // the result is as long as the input.
    const bool ok = ctx &&
                    EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(),
                                      encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), int(in.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), out.data() + len, &tail) == 1;
    if (!ok) throw std::runtime_error("test server: AES-128-CBC failed");
    out.resize(size_t(len + tail));
    return out;
}

// Uses only the HMAC half of the key (bytes 16-47) and keeps the first 16 of the 32 digest bytes.
std::array<uint8_t, TAG_BYTES> tag_of(const SessionKeys& keys, std::span<const uint8_t> data) {
    uint8_t full[EVP_MAX_MD_SIZE];
    unsigned int full_len = 0;
    if (!HMAC(EVP_sha256(), keys.key.data() + 16, 32, data.data(), data.size(), full, &full_len))
        throw std::runtime_error("test server: HMAC-SHA256 failed");
    std::array<uint8_t, TAG_BYTES> tag{};
    std::memcpy(tag.data(), full, TAG_BYTES);
    OPENSSL_cleanse(full, sizeof full);
    return tag;
}

// Shifting writes the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34
// 12.
void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t get_u64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

} // namespace

std::string SessionKeys::key_hex() const {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(key.size() * 2);
    for (uint8_t b : key) {
        out.push_back(DIGITS[b >> 4]);
        out.push_back(DIGITS[b & 15]);
    }
    return out;
}

SessionKeys SessionKeys::random() {
    SessionKeys k;
    // 0 stands for "no session", so a draw of 0 is thrown away and repeated.
    while (k.session == 0) {
        uint8_t s[4];
        if (RAND_bytes(s, 4) != 1) throw std::runtime_error("test server: no random bytes");
        k.session = get_u32(s);
    }
    if (RAND_bytes(k.key.data(), int(k.key.size())) != 1)
        throw std::runtime_error("test server: no random bytes");
    return k;
}

Bytes pkcs7_pad(std::span<const uint8_t> body) {
    // A body that already fills its blocks gets a whole extra one, so there is always a padding
    // byte to read back: 5 bytes get 11, 16 get 16, and an empty body gets 16.
    const size_t pad = 16 - body.size() % 16;
    Bytes out(body.begin(), body.end());
    out.insert(out.end(), pad, uint8_t(pad));
    return out;
}

Bytes seal_plaintext(const SessionKeys& keys, uint32_t session_field, uint64_t counter,
                     std::span<const uint8_t> iv, std::span<const uint8_t> plaintext) {
    if (iv.size() != IV_BYTES || plaintext.empty() || plaintext.size() % 16 != 0)
        throw std::invalid_argument("test server: seal_plaintext wants a 16-byte IV and whole blocks");
    const Bytes cipher = aes_cbc(true, std::span(keys.key).first(16), iv, plaintext);
    // A 5-byte body pads to 16, giving 28 + 16 + 16 = 60 bytes, which is MIN_DATAGRAM.
    Bytes out(CIPHER_OFFSET + cipher.size() + TAG_BYTES);
    put_u32(out.data(), session_field);
    put_u64(out.data() + 4, counter);
    std::memcpy(out.data() + HEADER_BYTES, iv.data(), IV_BYTES);
    std::memcpy(out.data() + CIPHER_OFFSET, cipher.data(), cipher.size());
    // Has to come last: the tag covers the header, IV and ciphertext written above.
    retag(keys, out);
    return out;
}

Bytes seal(const SessionKeys& keys, uint64_t counter, std::span<const uint8_t> iv,
           std::span<const uint8_t> body) {
    return seal_plaintext(keys, keys.session, counter, iv, pkcs7_pad(body));
}

Bytes seal(const SessionKeys& keys, uint64_t counter, std::span<const uint8_t> body) {
    uint8_t iv[IV_BYTES];
    if (RAND_bytes(iv, IV_BYTES) != 1) throw std::runtime_error("test server: no random bytes");
    return seal(keys, counter, iv, body);
}

void retag(const SessionKeys& keys, std::span<uint8_t> datagram) {
    // Without this return the subtraction below would wrap around for a datagram shorter than a
    // tag.
    if (datagram.size() < TAG_BYTES) return;
    const auto tag = tag_of(keys, datagram.first(datagram.size() - TAG_BYTES));
    std::memcpy(datagram.data() + datagram.size() - TAG_BYTES, tag.data(), TAG_BYTES);
}

const char* open_error_name(OpenError e) {
    switch (e) {
    case OpenError::None:
        return "opened";
    case OpenError::Size:
        return "size";
    case OpenError::Session:
        return "session";
    case OpenError::Tag:
        return "tag";
    case OpenError::Counter:
        return "counter";
    case OpenError::Padding:
        return "padding";
    }
    return "?";
}

Opened open(const SessionKeys& keys, uint64_t last_counter, std::span<const uint8_t> datagram) {
    Opened r;
    const size_t n = datagram.size();
    // Everything below relies on this check: the fixed offsets are in range, the ciphertext is
    // whole blocks, and at least one block exists for plain.back(). As 1400 - 44 is not a multiple
    // of 16, the largest size that passes is 1388.
    if (n < MIN_DATAGRAM || n > MAX_DATAGRAM || (n - OVERHEAD_BYTES) % 16 != 0) {
        r.error = OpenError::Size;
        return r;
    }
    const uint8_t* p = datagram.data();
    if (get_u32(p) != keys.session) {
        r.error = OpenError::Session;
        return r;
    }
    // Filled in before the tag is verified, so after a Tag error this number is unauthenticated.
    r.counter = get_u64(p + 4);
    const auto tag = tag_of(keys, datagram.first(n - TAG_BYTES));
    if (CRYPTO_memcmp(tag.data(), p + n - TAG_BYTES, TAG_BYTES) != 0) {
        r.error = OpenError::Tag;
        return r;
    }
    // An equal counter is refused too: after 4, another 4 fails and 5 passes. With last_counter 0,
    // a datagram numbered 0 is never accepted.
    if (r.counter <= last_counter) {
        r.error = OpenError::Counter;
        return r;
    }
    Bytes plain = aes_cbc(false, std::span(keys.key).first(16), datagram.subspan(HEADER_BYTES, IV_BYTES),
                          datagram.subspan(CIPHER_OFFSET, n - OVERHEAD_BYTES));
    const uint8_t pad = plain.back();
    if (pad < 1 || pad > 16 || pad > plain.size()) {
        r.error = OpenError::Padding;
        return r;
    }
    plain.resize(plain.size() - pad);
    r.body = std::move(plain);
    return r;
}

} // namespace test_server
