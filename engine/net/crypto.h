// Cryptographic primitives for the sealed datagram channel and the account key.
//
// Everything runs over OpenSSL 3 (EVP / EVP_MAC); this header shows none of its types.
// - random_bytes: OpenSSL's cryptographic generator (IVs, keys). Draws of up to 256 bytes come
//   from a per-thread buffer refilled 4 KiB at a time, since each call into OpenSSL 3's generator
//   costs over a microsecond; every byte is handed out once and wiped from the buffer, and a
//   forked child starts with an empty one.
// - AES-128-CBC on whole 16-byte blocks with NO padding: the caller pads (the datagram format
//   uses PKCS#7 and checks it itself). Aes128Cbc keeps the key schedule between calls, which is
//   what makes sealing a datagram cheap; the free functions are one-shot conveniences.
// - HMAC-SHA256, optionally truncated: HmacSha256 keeps the keyed state between calls.
// - constant_time_equal for tags, secure_wipe for key material.
//
// Threading: the free functions may be called from any thread; one Aes128Cbc or HmacSha256
// object must not be used by two threads at once. Keyed objects wipe their keys when they are
// cleared, re-keyed or destroyed. Every operation returns false instead of throwing, and a
// failed one leaves no partial result in its output buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace engine::crypto {

inline constexpr size_t AES_BLOCK_SIZE = 16;
inline constexpr size_t AES128_KEY_SIZE = 16;
inline constexpr size_t SHA256_SIZE = 32;

// Fills out from the cryptographic random source; false (and out zeroed) when it failed.
bool random_bytes(std::span<uint8_t> out);

// AES-128 in CBC mode under one key. in.size() must be a non-zero multiple of 16, out at least
// as large; in and out may be the same buffer but must not otherwise overlap, and the IV must
// lie outside out.
class Aes128Cbc {
public:
    Aes128Cbc();
    ~Aes128Cbc();
    Aes128Cbc(Aes128Cbc&&) noexcept;
    Aes128Cbc& operator=(Aes128Cbc&&) noexcept;
    Aes128Cbc(const Aes128Cbc&) = delete;
    Aes128Cbc& operator=(const Aes128Cbc&) = delete;

    // Takes a 16-byte key; false (and no key) for any other size.
    bool set_key(std::span<const uint8_t> key);
    bool has_key() const;
    // Forgets the key and wipes the key schedule.
    void clear();

    bool encrypt(std::span<const uint8_t> iv, std::span<const uint8_t> in, std::span<uint8_t> out);
    bool decrypt(std::span<const uint8_t> iv, std::span<const uint8_t> in, std::span<uint8_t> out);

private:
    struct State;
    std::unique_ptr<State> _state;
};

// HMAC-SHA256 under one key of any length.
class HmacSha256 {
public:
    HmacSha256();
    ~HmacSha256();
    HmacSha256(HmacSha256&&) noexcept;
    HmacSha256& operator=(HmacSha256&&) noexcept;
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;

    bool set_key(std::span<const uint8_t> key);
    bool has_key() const;
    void clear();

    // Writes the first out.size() bytes of the tag of data; out must hold 1 to 32 bytes.
    bool compute(std::span<const uint8_t> data, std::span<uint8_t> out);

private:
    struct State;
    std::unique_ptr<State> _state;
};

// One-shot forms of the above (they set up the key on every call).
bool aes128_cbc_encrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                        std::span<const uint8_t> in, std::span<uint8_t> out);
bool aes128_cbc_decrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                        std::span<const uint8_t> in, std::span<uint8_t> out);
bool hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data, std::span<uint8_t> out);

// True when a and b have the same size and contents. The time taken depends only on the size,
// never on where the contents differ.
bool constant_time_equal(std::span<const uint8_t> a, std::span<const uint8_t> b);

// Overwrites memory with zeros in a way the compiler cannot drop as a dead store.
void secure_wipe(void* data, size_t size);
inline void secure_wipe(std::span<uint8_t> bytes) {
    secure_wipe(bytes.data(), bytes.size());
}

// True when a file exists at path and its first PEM block loads as an X.509 certificate (what a
// pinned server certificate must be before WebSocketOptions::pinned_cert_path may name it).
bool is_certificate_file(std::string_view path);

} // namespace engine::crypto
