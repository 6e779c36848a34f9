/*
 * Decodes UTF-8 text by repeating a single-code-point step, advancing by the byte length each step
 * reports.
 */
#include "engine/ui/utf8.h"

namespace engine {

CodePoint utf8_decode_at(std::string_view text, size_t offset) {
    size_t i = offset;
    char32_t cp = utf8_next(text, i);
    return {uint32_t(cp), uint32_t(offset), uint32_t(i - offset)};
}

std::vector<CodePoint> utf8_decode(std::string_view text) {
    std::vector<CodePoint> out;
    // Each code point takes at least one byte, so the vector never regrows.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        CodePoint c = utf8_decode_at(text, i);
        out.push_back(c);
        i += c.length;
    }
    return out;
}

} // namespace engine
