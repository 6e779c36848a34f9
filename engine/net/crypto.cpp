#include "engine/net/crypto.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#ifndef _WIN32
#include <pthread.h>
#endif

#include <algorithm>
#include <climits>
#include <string>

namespace engine::crypto {

namespace {

// OpenSSL 3's generator costs over a microsecond per call whatever the size (each call re-keys its
// AES-CTR state), while the datagram channel draws a 16-byte IV per datagram. Small draws are
// therefore served from a per-thread buffer filled 4 KiB at a time: the bytes are the generator's
// own, each is handed out once and wiped from the buffer as it goes.
struct RandomPool {
    static constexpr size_t SIZE = 4096;
    static constexpr size_t MAX_DRAW = 256; // larger requests go straight to the generator
    uint8_t bytes[SIZE];
    size_t left = 0; // unread bytes, at the end of the buffer
    ~RandomPool() { OPENSSL_cleanse(bytes, SIZE); }
};

thread_local RandomPool pool;

bool draw_direct(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        const int n = int(std::min<size_t>(out.size() - done, INT_MAX));
        if (RAND_bytes(out.data() + done, n) != 1) return false;
        done += size_t(n);
    }
    return true;
}

#ifndef _WIN32
// A forked child must not replay the bytes its parent is about to use.
void forget_pool_after_fork() {
    OPENSSL_cleanse(pool.bytes, RandomPool::SIZE);
    pool.left = 0;
}
#endif

void register_fork_handler() {
#ifndef _WIN32
    static const bool registered = pthread_atfork(nullptr, nullptr, forget_pool_after_fork) == 0;
    (void)registered;
#endif
}

} // namespace

bool random_bytes(std::span<uint8_t> out) {
    if (out.empty()) return true;
    if (out.size() > RandomPool::MAX_DRAW) {
        if (draw_direct(out)) return true;
        secure_wipe(out);
        return false;
    }
    register_fork_handler();
    if (pool.left < out.size()) {
        pool.left = 0;
        if (!draw_direct(pool.bytes)) {
            secure_wipe(out);
            return false;
        }
        pool.left = RandomPool::SIZE;
    }
    uint8_t* from = pool.bytes + (RandomPool::SIZE - pool.left);
    std::copy_n(from, out.size(), out.begin());
    OPENSSL_cleanse(from, out.size());
    pool.left -= out.size();
    return true;
}

// ---------------------------------------------------------------------------------------------
// AES-128-CBC

namespace {

bool valid_blocks(std::span<const uint8_t> iv, std::span<const uint8_t> in, std::span<uint8_t> out) {
    if (iv.size() != AES_BLOCK_SIZE || in.empty() || in.size() % AES_BLOCK_SIZE != 0) return false;
    if (out.size() < in.size() || in.size() > size_t(INT_MAX)) return false;
    // Exact aliasing of input and output is fine; a shifted overlap is not, nor an IV inside
    // the output (it is read after the output is written).
    const uint8_t* i = in.data();
    const uint8_t* o = out.data();
    const uint8_t* v = iv.data();
    const size_t n = in.size();
    return (i == o || o + n <= i || i + n <= o) && (v + AES_BLOCK_SIZE <= o || o + n <= v);
}

// A keyed CBC context that is never re-initialised per call (an IV reset costs far more than
// the few blocks of a datagram). Its running chaining value is always the last ciphertext block
// it processed, which is kept in `chain`; starting a message from another IV is then CBC itself:
//   encrypt: C1 = E(P1 ^ iv) = E((P1 ^ iv ^ chain) ^ chain), so feed P1 ^ iv ^ chain;
//   decrypt: P1 = D(C1) ^ iv = (D(C1) ^ chain) ^ chain ^ iv, so fix the first output block.
struct CbcStream {
    EVP_CIPHER_CTX* ctx = nullptr;
    uint8_t chain[AES_BLOCK_SIZE] = {}; // the IV the context was set up with, then its last block
    bool encrypting = true;

    CbcStream() = default;
    CbcStream(const CbcStream&) = delete;
    CbcStream& operator=(const CbcStream&) = delete;
    ~CbcStream() {
        EVP_CIPHER_CTX_free(ctx); // cleanses the key schedule
        OPENSSL_cleanse(chain, sizeof chain);
    }

    bool set_up(const uint8_t* key, bool enc) {
        encrypting = enc;
        std::fill(std::begin(chain), std::end(chain), uint8_t(0));
        ctx = EVP_CIPHER_CTX_new();
        return ctx && EVP_CipherInit_ex2(ctx, EVP_aes_128_cbc(), key, chain, enc ? 1 : 0, nullptr) == 1 &&
               EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    }

    // Blocks through the context, without a final call: without padding it adds nothing, and
    // requiring the update alone to return every block means a context that pads or holds a
    // block back fails here instead of writing past the output.
    bool update(const uint8_t* in, uint8_t* out, size_t n) {
        int len = 0;
        return EVP_CipherUpdate(ctx, out, &len, in, int(n)) == 1 && size_t(len) == n;
    }

    bool run(std::span<const uint8_t> iv, std::span<const uint8_t> in, std::span<uint8_t> out) {
        if (!ctx || !valid_blocks(iv, in, out)) return false;
        const size_t n = in.size();
        uint8_t next_chain[AES_BLOCK_SIZE];
        bool ok;
        if (encrypting) {
            if (out.data() != in.data()) std::copy_n(in.data(), n, out.data());
            for (size_t i = 0; i < AES_BLOCK_SIZE; ++i) out[i] ^= uint8_t(iv[i] ^ chain[i]);
            ok = update(out.data(), out.data(), n);
            std::copy_n(out.data() + n - AES_BLOCK_SIZE, AES_BLOCK_SIZE, next_chain);
        } else {
            std::copy_n(in.data() + n - AES_BLOCK_SIZE, AES_BLOCK_SIZE, next_chain); // before in-place
            ok = update(in.data(), out.data(), n);
            for (size_t i = 0; i < AES_BLOCK_SIZE; ++i) out[i] ^= uint8_t(iv[i] ^ chain[i]);
        }
        if (ok) {
            std::copy_n(next_chain, AES_BLOCK_SIZE, chain);
        } else {
            secure_wipe(out.data(), n);
            // The context's chaining value is unknown now: start it over from a known one.
            std::fill(std::begin(chain), std::end(chain), uint8_t(0));
            EVP_CipherInit_ex2(ctx, nullptr, nullptr, chain, -1, nullptr);
        }
        return ok;
    }
};

} // namespace

struct Aes128Cbc::State {
    CbcStream enc;
    CbcStream dec;
};

Aes128Cbc::Aes128Cbc() = default;
Aes128Cbc::~Aes128Cbc() = default;
Aes128Cbc::Aes128Cbc(Aes128Cbc&&) noexcept = default;
Aes128Cbc& Aes128Cbc::operator=(Aes128Cbc&&) noexcept = default;

bool Aes128Cbc::set_key(std::span<const uint8_t> key) {
    clear();
    if (key.size() != AES128_KEY_SIZE) return false;
    auto state = std::make_unique<State>();
    if (!state->enc.set_up(key.data(), true) || !state->dec.set_up(key.data(), false)) return false;
    _state = std::move(state);
    return true;
}

bool Aes128Cbc::has_key() const {
    return _state != nullptr;
}
void Aes128Cbc::clear() {
    _state.reset();
}

bool Aes128Cbc::encrypt(std::span<const uint8_t> iv, std::span<const uint8_t> in, std::span<uint8_t> out) {
    return _state && _state->enc.run(iv, in, out);
}

bool Aes128Cbc::decrypt(std::span<const uint8_t> iv, std::span<const uint8_t> in, std::span<uint8_t> out) {
    return _state && _state->dec.run(iv, in, out);
}

bool aes128_cbc_encrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                        std::span<const uint8_t> in, std::span<uint8_t> out) {
    Aes128Cbc aes;
    return aes.set_key(key) && aes.encrypt(iv, in, out);
}

bool aes128_cbc_decrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                        std::span<const uint8_t> in, std::span<uint8_t> out) {
    Aes128Cbc aes;
    return aes.set_key(key) && aes.decrypt(iv, in, out);
}

// ---------------------------------------------------------------------------------------------
// HMAC-SHA256

namespace {

// Fetched once: a fetch is a locked lookup in the provider store, far slower than a short MAC.
EVP_MAC* hmac_algorithm() {
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

} // namespace

struct HmacSha256::State {
    EVP_MAC_CTX* ctx = nullptr;
    ~State() { EVP_MAC_CTX_free(ctx); }
};

HmacSha256::HmacSha256() = default;
HmacSha256::~HmacSha256() = default;
HmacSha256::HmacSha256(HmacSha256&&) noexcept = default;
HmacSha256& HmacSha256::operator=(HmacSha256&&) noexcept = default;

bool HmacSha256::set_key(std::span<const uint8_t> key) {
    clear();
    EVP_MAC* mac = hmac_algorithm();
    if (!mac) return false;
    auto state = std::make_unique<State>();
    state->ctx = EVP_MAC_CTX_new(mac);
    if (!state->ctx) return false;
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    // A null key pointer would mean "keep the old key", so an empty key still gets an address.
    static const uint8_t no_key = 0;
    const uint8_t* key_data = key.empty() ? &no_key : key.data();
    if (EVP_MAC_init(state->ctx, key_data, key.size(), params) != 1) return false;
    _state = std::move(state);
    return true;
}

bool HmacSha256::has_key() const {
    return _state != nullptr;
}
void HmacSha256::clear() {
    _state.reset();
}

bool HmacSha256::compute(std::span<const uint8_t> data, std::span<uint8_t> out) {
    if (!_state || out.empty() || out.size() > SHA256_SIZE) return false;
    uint8_t tag[SHA256_SIZE];
    size_t len = 0;
    // Re-initialising without a key restarts from the keyed inner and outer states.
    const bool ok = EVP_MAC_init(_state->ctx, nullptr, 0, nullptr) == 1 &&
                    EVP_MAC_update(_state->ctx, data.data(), data.size()) == 1 &&
                    EVP_MAC_final(_state->ctx, tag, &len, sizeof tag) == 1 && len == SHA256_SIZE;
    if (ok) {
        std::copy_n(tag, out.size(), out.begin());
    } else {
        secure_wipe(out);
    }
    secure_wipe(tag, sizeof tag);
    return ok;
}

bool hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data, std::span<uint8_t> out) {
    HmacSha256 mac;
    if (mac.set_key(key) && mac.compute(data, out)) return true;
    secure_wipe(out);
    return false;
}

// ---------------------------------------------------------------------------------------------

bool constant_time_equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // The sizes are public (tag lengths are fixed); only the contents are compared in constant time.
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void secure_wipe(void* data, size_t size) {
    if (data && size) OPENSSL_cleanse(data, size);
}

bool is_certificate_file(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    const std::string p(path);
    BIO* bio = BIO_new_file(p.c_str(), "r");
    if (!bio) {
        ERR_clear_error();
        return false;
    }
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    const bool ok = cert != nullptr;
    X509_free(cert);
    BIO_free(bio);
    // A failed parse leaves errors queued that a later TLS call would otherwise report.
    ERR_clear_error();
    return ok;
}

} // namespace engine::crypto
