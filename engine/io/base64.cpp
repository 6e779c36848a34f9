/*
 * Turns bytes into Base64 or hexadecimal text and back. The Base64 entry points are thin wrappers
 * around one shared encoder and one shared decoder, which take the alphabet, or its reverse table
 * built at compile time, as a parameter. The encoder adds padding itself, while on the way back
 * the standard wrapper cuts it off before the shared decoder runs. Decoders collect into a local
 * vector and move it to the output as their last step.
 */
#include "engine/io/base64.h"

#include <array>

namespace engine {

namespace {

constexpr char STANDARD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char URL_SAFE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Character -> 6-bit value, 0xff for characters outside the alphabet.
constexpr std::array<uint8_t, 256> reverse(const char* alphabet) {
    std::array<uint8_t, 256> r{};
    for (auto& v : r) v = 0xff;
    // Stops at 64, so the string's closing NUL keeps its 0xff and is refused like any foreign
    // character.
    for (int i = 0; i < 64; ++i) r[uint8_t(alphabet[i])] = uint8_t(i);
    return r;
}
constexpr auto STANDARD_REV = reverse(STANDARD);
constexpr auto URL_SAFE_REV = reverse(URL_SAFE);

std::string encode(std::span<const uint8_t> in, const char* alphabet, bool pad) {
    std::string out;
    // Counts a started group of 3 as a whole one: 16 bytes reserve 18 / 3 * 4 = 24 characters, the
    // padded length.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    size_t rest = in.size() - i;
    if (rest > 0) {
        // One byte left over gives 2 characters, two give 3. The unused low bits stay zero, which
        // decode insists on.
        uint32_t v = uint32_t(in[i]) << 16;
        if (rest == 2) v |= uint32_t(in[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
        if (pad) out.append(3 - rest, '=');
    }
    return out;
}

// Decodes unpadded text; 1 leftover character (6 bits) can never be produced by an encoder.
bool decode(std::string_view text, const std::array<uint8_t, 256>& rev, std::vector<uint8_t>& out) {
    if (text.size() % 4 == 1) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        uint8_t v = rev[uint8_t(c)];
        if (v == 0xff) return false;
        // "Zg" is 25 and 32: acc becomes 25 * 64 + 32 = 1632 with 12 bits, the byte is 1632 >> 4 =
        // 102 ('f'), and 4 zero bits remain. "Zh" would leave a 1 there and fail.
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    if (acc != 0) return false; // non-zero leftover bits: not the canonical form
    out = std::move(bytes);
    return true;
}

} // namespace

std::string base64url_encode(std::span<const uint8_t> bytes) {
    return encode(bytes, URL_SAFE, false);
}

bool base64url_decode(std::string_view text, std::vector<uint8_t>& out) {
    return decode(text, URL_SAFE_REV, out);
}

std::string base64_encode(std::span<const uint8_t> bytes) {
    return encode(bytes, STANDARD, true);
}

bool base64_decode(std::string_view text, std::vector<uint8_t>& out) {
    if (text.size() % 4 != 0) return false;
    // Counts two at most: in "A===" the third '=' stays in the body and fails there.
    size_t pad = 0;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    // With the padding gone, decode rejects any '=' left inside the text.
    std::string_view body = text.substr(0, text.size() - pad);
    if (pad > 0 && body.size() % 4 != 4 - pad) return false;
    return decode(body, STANDARD_REV, out);
}

std::string hex_encode(std::span<const uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

bool hex_decode(std::string_view text, std::vector<uint8_t>& out) {
    if (text.size() % 2 != 0) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "2f" gives 2 << 4 | 15 = 47.
        bytes.push_back(uint8_t(hi << 4 | lo));
    }
    out = std::move(bytes);
    return true;
}

} // namespace engine
