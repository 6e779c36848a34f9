// Base64 (RFC 4648) and hexadecimal text forms of bytes.
//
// The decoders are strict, so one text has one meaning: anything outside the alphabet (white space
// included), a length no encoder produces, or leftover bits that are not zero makes them fail with
// the output untouched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// URL-safe alphabet ('-' and '_'), no '=' padding: 16 bytes give 22 characters.
std::string base64url_encode(std::span<const uint8_t> bytes);
// Rejects '=' as well: the URL-safe form here never carries padding.
bool base64url_decode(std::string_view text, std::vector<uint8_t>& out);

// Standard alphabet ('+' and '/') with '=' padding to a multiple of 4 characters.
std::string base64_encode(std::span<const uint8_t> bytes);
// Requires the padding; '=' may only close the text.
bool base64_decode(std::string_view text, std::vector<uint8_t>& out);

// Lower-case hexadecimal, two characters per byte.
std::string hex_encode(std::span<const uint8_t> bytes);
// Accepts upper and lower case; an odd length or any other character fails.
bool hex_decode(std::string_view text, std::vector<uint8_t>& out);

inline std::span<const uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

} // namespace engine
