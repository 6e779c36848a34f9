/*
 * Converts between UTF-8 bytes and code points. Decoding happens in utf8_next, which checks a
 * whole sequence before moving i and on failure consumes one byte and yields U+FFFD. Counting,
 * prefix cutting, validation and full decoding loop over it, so they agree on where each code
 * point begins, and they end because i advances every time.
 */
#include "engine/core/utf8.h"

#include <cstdint>

namespace engine {

namespace {
bool is_cont(uint8_t b) {
    return (b & 0xC0) == 0x80;
}
} // namespace

char32_t utf8_next(std::string_view s, size_t& i) {
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t left = s.size() - i;
    auto at = [&](size_t k) { return uint8_t(s[i + k]); };
    // Ranges of the second byte follow the well-formed table of the standard, which rules out
    // overlong forms, surrogates and values past U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && is_cont(at(1))) {
        // Bytes C3 A9 give 0x03 << 6 | 0x29, which is U+00E9.
        char32_t cp = char32_t(b0 & 0x1F) << 6 | (at(1) & 0x3F);
        i += 2;
        return cp;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3) {
        // After E0, a second byte below A0 would encode a value under 0x800; after ED, one above
        // 9F would encode a surrogate.
        uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        if (at(1) >= lo && at(1) <= hi && is_cont(at(2))) {
            char32_t cp = char32_t(b0 & 0x0F) << 12 | char32_t(at(1) & 0x3F) << 6 | (at(2) & 0x3F);
            i += 3;
            return cp;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4) {
        uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (at(1) >= lo && at(1) <= hi && is_cont(at(2)) && is_cont(at(3))) {
            char32_t cp = char32_t(b0 & 0x07) << 18 | char32_t(at(1) & 0x3F) << 12 |
                          char32_t(at(2) & 0x3F) << 6 | (at(3) & 0x3F);
            i += 4;
            return cp;
        }
    }
    // Only the lead byte is skipped, so E2 41 reads as U+FFFD and then 'A' instead of losing the
    // letter.
    ++i;
    return REPLACEMENT_CHARACTER;
}

void utf8_append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT_CHARACTER;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) utf8_next(s, i);
    return n;
}

size_t utf8_prefix_bytes(std::string_view s, size_t max_code_points) {
    size_t i = 0;
    for (size_t n = 0; n < max_code_points && i < s.size(); ++n) utf8_next(s, i);
    return i;
}

bool utf8_is_valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t start = i;
        // A U+FFFD really present in the text takes three bytes (EF BF BD), while a malformed byte
        // takes one, so the length tells them apart.
        if (utf8_next(s, i) == REPLACEMENT_CHARACTER && i - start != 3) return false;
    }
    return true;
}

CodePoint utf8_decode_at(std::string_view text, size_t offset) {
    size_t i = offset;
    char32_t cp = utf8_next(text, i);
    return {uint32_t(cp), uint32_t(offset), uint32_t(i - offset)};
}

std::vector<CodePoint> utf8_decode(std::string_view text) {
    std::vector<CodePoint> out;
    // A code point takes at least one byte, so the vector does not grow again.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        CodePoint c = utf8_decode_at(text, i);
        out.push_back(c);
        i += c.length;
    }
    return out;
}

} // namespace engine
