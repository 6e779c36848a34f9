// UTF-8 decoding with byte offsets, for the text engine.
//
// Built on engine/core/utf8.h: invalid sequences decode as U+FFFD one byte at a time, so any byte
// string can be shown and every code point keeps the byte offset it started at (HarfBuzz
// clusters are byte offsets).
#pragma once

#include "engine/core/utf8.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

struct CodePoint {
    uint32_t cp;     // the code point (U+FFFD for a bad sequence)
    uint32_t offset; // byte offset of its first byte
    uint32_t length; // bytes it took (1..4)
};

// Decodes one code point at `offset`; `text` must be longer than offset.
CodePoint utf8_decode_at(std::string_view text, size_t offset);
std::vector<CodePoint> utf8_decode(std::string_view text);

} // namespace engine
