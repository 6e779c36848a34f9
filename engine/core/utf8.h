// UTF-8 walking, and decoding with byte offsets for the text engine (HarfBuzz clusters are byte
// offsets).
//
// Every function accepts any bytes. A byte that does not start a well-formed UTF-8 sequence
// (stray continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut sequences)
// is read as U+FFFD and counts as one code point, so text from outside never stops a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point at s[i] and moves i past it (one byte for a malformed sequence).
// i must be below s.size().
char32_t utf8_next(std::string_view s, size_t& i);
// Appends a code point; surrogates and values past U+10FFFF are written as U+FFFD.
void utf8_append(std::string& out, char32_t cp);
// Number of code points.
size_t utf8_length(std::string_view s);
// Byte offset where the first max_code_points code points end (s.size() when s is shorter).
size_t utf8_prefix_bytes(std::string_view s, size_t max_code_points);
bool utf8_is_valid(std::string_view s);

struct CodePoint {
    uint32_t cp;     // the code point (U+FFFD for a bad sequence)
    uint32_t offset; // byte offset of its first byte
    uint32_t length; // bytes it took (1..4)
};

// Decodes one code point at `offset`; `text` must be longer than offset.
CodePoint utf8_decode_at(std::string_view text, size_t offset);
// Every code point with the byte offset it starts at.
std::vector<CodePoint> utf8_decode(std::string_view text);

} // namespace engine
