// The game server's half of the sealed datagram channel: sealing and opening datagrams.
//
// Written straight on OpenSSL (EVP AES-128-CBC, HMAC-SHA256, RAND_bytes) and on nothing of the
// client, so that a mistake in the client's sealing cannot hide behind the same mistake here; the
// known-answer vector of the client's datagram tests pins both sides to the same bytes.
//
// Datagram (both directions, integers little-endian):
//   session u32 | counter u64 | IV 16 | AES-128-CBC(body + PKCS#7 padding) 16*n | tag 16
// The tag is the first 16 bytes of HMAC-SHA256 under the HMAC key over everything before it.
// Opening checks, in this order: size (60..1400, size - 44 a multiple of 16), session, tag
// (constant time), counter (strictly above the last one accepted), last padding byte (1..16 and
// no longer than the plaintext). Only the last padding byte is examined, as the client does.
//
// Glossary: "body" is the plaintext (its first byte is the kind); "plaintext" below is the body
// with its padding; "datagram" is the sealed bytes on the wire.
// Threading: any thread; nothing here keeps state. Nothing throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test_server {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t HEADER_BYTES = 12; // session + counter
inline constexpr size_t IV_BYTES = 16;
inline constexpr size_t TAG_BYTES = 16;
inline constexpr size_t OVERHEAD_BYTES = HEADER_BYTES + IV_BYTES + TAG_BYTES; // 44
inline constexpr size_t MIN_DATAGRAM = OVERHEAD_BYTES + 16;                   // 60
inline constexpr size_t MAX_DATAGRAM = 1400;     // the largest size a receiver looks at
inline constexpr size_t LARGEST_OPENABLE = 1388; // 84 cipher blocks
inline constexpr size_t MAX_BODY = 1343;         // the largest body that fits LARGEST_OPENABLE
inline constexpr size_t SESSION_KEY_BYTES = 48;  // 16 AES, then 32 HMAC

// One session of the channel: its number and the 48-byte key handed out in the welcome.
struct SessionKeys {
    uint32_t session = 0;                         // 0 = no session
    std::array<uint8_t, SESSION_KEY_BYTES> key{}; // bytes 0-15 AES key, 16-47 HMAC key

    // The 96 lower-case hexadecimal characters of the welcome's "key".
    std::string key_hex() const;
    // A fresh session: a random number in 1..2^32-1 and a random key.
    static SessionKeys random();
};

// The body followed by its PKCS#7 padding (1 to 16 bytes, each holding the padding length).
Bytes pkcs7_pad(std::span<const uint8_t> body);

// Seals body under this counter and IV (16 bytes). Any body size is sealed, even one too large
// for a receiver to open (the fault injection needs those).
Bytes seal(const SessionKeys& keys, uint64_t counter, std::span<const uint8_t> iv,
           std::span<const uint8_t> body);
// The same with a fresh random IV.
Bytes seal(const SessionKeys& keys, uint64_t counter, std::span<const uint8_t> body);

// The raw form for faults: encrypts plaintext as given (its size must be a multiple of 16; no
// padding is added) and writes session_field into the header instead of keys.session. The tag is
// valid for the bytes written, so only the later checks can refuse the datagram.
Bytes seal_plaintext(const SessionKeys& keys, uint32_t session_field, uint64_t counter,
                     std::span<const uint8_t> iv, std::span<const uint8_t> plaintext);

enum class OpenError { None, Size, Session, Tag, Counter, Padding };
const char* open_error_name(OpenError e);

struct Opened {
    OpenError error = OpenError::None;
    uint64_t counter = 0; // the datagram's counter (set from the session check on)
    Bytes body;           // without padding; may be empty for an authenticated empty datagram
};

// Opens a datagram of this session whose counter must exceed last_counter.
Opened open(const SessionKeys& keys, uint64_t last_counter, std::span<const uint8_t> datagram);

// The HMAC tag of a datagram's first size - 16 bytes, written over its last 16 (after a fault
// changed a header byte, so that the changed byte is what the receiver sees first).
void retag(const SessionKeys& keys, std::span<uint8_t> datagram);

} // namespace test_server
