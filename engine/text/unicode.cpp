/*
 * Maps letters between upper and lower case with arithmetic on code-point ranges instead of a
 * lookup table. The whole-text functions decode one code point at a time, settle the cases that
 * depend on the language or grow into several code points, and hand the rest to the one-to-one
 * functions. Those go block by block and test single exceptions before the range and parity rules.
 * The two directions are not exact inverses: U+017F goes up to S, which comes back down as a plain
 * s.
 */
#include "engine/text/unicode.h"

namespace engine {

namespace {

// Alternating pairs: in [lo, hi], the upper-case letter sits at the parity of lo.
bool in_pairs(char32_t cp, char32_t lo, char32_t hi) {
    // Only the range is tested here; callers check the parity of the code point themselves.
    return cp >= lo && cp <= hi;
}

// Compares only the part before the first "_" or "-", so "TR-cy" counts as "tr". OR-ing 0x20 folds
// ASCII capitals, and the length test comes first so that an empty or one-letter tag is never
// indexed out of range.
bool turkic(std::string_view language) {
    std::string_view lang = language.substr(0, language.find_first_of("_-"));
    return lang.size() == 2 && (((lang[0] | 0x20) == 't' && (lang[1] | 0x20) == 'r') ||
                                ((lang[0] | 0x20) == 'a' && (lang[1] | 0x20) == 'z'));
}

} // namespace

char32_t to_lower_char(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    // 0xD7 is the multiplication sign sitting among the capitals; adding 32 would turn it into the
    // division sign 0xF7.
    if (c < 0x100) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
    if (c < 0x250) {
        if (c == 0x130) return 'i';
        if (c == 0x178) return 0xFF;
        if (c == 0x18F) return 0x259;
        if (c == 0x1AF) return 0x1B0;
        // These digraphs come in three forms, capital, title case and small, so both of the first
        // two go to the third.
        if (c == 0x1C4 || c == 0x1C5) return 0x1C6;
        if (c == 0x1C7 || c == 0x1C8) return 0x1C9;
        if (c == 0x1CA || c == 0x1CB) return 0x1CC;
        if (c == 0x1F1 || c == 0x1F2) return 0x1F3;
        if (c == 0x1F4) return 0x1F5;
        // Capitals are even in some runs and odd in others, because unpaired letters such as 0x138
        // and 0x149 shift the pattern. So 0x136 gives 0x137, but 0x139 gives 0x13A. Code points in
        // the gaps between runs come back unchanged.
        bool even_upper = in_pairs(c, 0x100, 0x12F) || in_pairs(c, 0x132, 0x137) ||
                          in_pairs(c, 0x14A, 0x177) || in_pairs(c, 0x1A0, 0x1A5) ||
                          in_pairs(c, 0x1DE, 0x1EF) || in_pairs(c, 0x1F8, 0x21F) || in_pairs(c, 0x222, 0x233);
        bool odd_upper = in_pairs(c, 0x139, 0x148) || in_pairs(c, 0x179, 0x17E) || in_pairs(c, 0x1CD, 0x1DC);
        if ((even_upper && c % 2 == 0) || (odd_upper && c % 2 == 1)) return c + 1;
        return c;
    }
    if (c >= 0x370 && c < 0x400) {
        if (c == 0x386) return 0x3AC;
        if (c >= 0x388 && c <= 0x38A) return c + 37;
        if (c == 0x38C) return 0x3CC;
        if (c == 0x38E || c == 0x38F) return c + 63;
        // 0x3A2 is left out because it is unassigned; adding 32 would turn it into the final sigma
        // 0x3C2.
        if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 32;
        return c;
    }
    if (c >= 0x400 && c < 0x530) {
        if (c <= 0x40F) return c + 80;
        if (c <= 0x42F) return c + 32;
        // 0x4C0 has its small form at 0x4CF, away from its neighbour, which is why 0x4C1 to 0x4CE
        // pair with odd capitals.
        if (c == 0x4C0) return 0x4CF;
        bool even_upper = in_pairs(c, 0x460, 0x481) || in_pairs(c, 0x48A, 0x4BF) || in_pairs(c, 0x4D0, 0x52F);
        if ((even_upper && c % 2 == 0) || (in_pairs(c, 0x4C1, 0x4CE) && c % 2 == 1)) return c + 1;
        return c;
    }
    if (c >= 0x1E00 && c <= 0x1EFF) {
        // One-way: to_upper_char() leaves 0xDF as it is, and to_upper() writes "SS" for it.
        if (c == 0x1E9E) return 0xDF;
        if ((in_pairs(c, 0x1E00, 0x1E95) || in_pairs(c, 0x1EA0, 0x1EFF)) && c % 2 == 0) return c + 1;
        return c;
    }
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

char32_t to_upper_char(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c < 0x100) {
        // The micro sign and 0xFF have capitals outside Latin-1, so they must be caught before the
        // subtraction below.
        if (c == 0xB5) return 0x39C;
        if (c == 0xFF) return 0x178;
        return c >= 0xE0 && c <= 0xFE && c != 0xF7 ? c - 32 : c;
    }
    // Reaches past 0x250, the bound used in to_lower_char(), so that 0x259 finds its capital
    // 0x18F.
    if (c < 0x260) {
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        if (c == 0x259) return 0x18F;
        if (c == 0x1B0) return 0x1AF;
        if (c == 0x1C5 || c == 0x1C6) return 0x1C4;
        if (c == 0x1C8 || c == 0x1C9) return 0x1C7;
        if (c == 0x1CB || c == 0x1CC) return 0x1CA;
        if (c == 0x1F2 || c == 0x1F3) return 0x1F1;
        if (c == 0x1F5) return 0x1F4;
        bool odd_lower = in_pairs(c, 0x101, 0x12F) || in_pairs(c, 0x133, 0x137) ||
                         in_pairs(c, 0x14B, 0x177) || in_pairs(c, 0x1A1, 0x1A5) ||
                         in_pairs(c, 0x1DF, 0x1EF) || in_pairs(c, 0x1F9, 0x21F) || in_pairs(c, 0x223, 0x233);
        bool even_lower = in_pairs(c, 0x13A, 0x148) || in_pairs(c, 0x17A, 0x17E) || in_pairs(c, 0x1CE, 0x1DC);
        if ((odd_lower && c % 2 == 1) || (even_lower && c % 2 == 0)) return c - 1;
        return c;
    }
    if (c >= 0x370 && c < 0x400) {
        if (c == 0x3AC) return 0x386;
        if (c >= 0x3AD && c <= 0x3AF) return c - 37;
        // Must precede the range below, which would give the unassigned 0x3A2.
        if (c == 0x3C2) return 0x3A3; // final sigma
        if (c >= 0x3B1 && c <= 0x3CB) return c - 32;
        if (c == 0x3CC) return 0x38C;
        if (c == 0x3CD || c == 0x3CE) return c - 63;
        return c;
    }
    if (c >= 0x400 && c < 0x530) {
        if (c >= 0x430 && c <= 0x44F) return c - 32;
        if (c >= 0x450 && c <= 0x45F) return c - 80;
        if (c == 0x4CF) return 0x4C0;
        bool odd_lower = in_pairs(c, 0x461, 0x481) || in_pairs(c, 0x48B, 0x4BF) || in_pairs(c, 0x4D1, 0x52F);
        if ((odd_lower && c % 2 == 1) || (in_pairs(c, 0x4C2, 0x4CE) && c % 2 == 0)) return c - 1;
        return c;
    }
    if (c >= 0x1E00 && c <= 0x1EFF) {
        if ((in_pairs(c, 0x1E01, 0x1E95) || in_pairs(c, 0x1EA1, 0x1EFF)) && c % 2 == 1) return c - 1;
        return c;
    }
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
    return c;
}

// Inside the switch, `continue` moves on to the next code point with the output already written,
// while `break` falls through to the one-to-one mapping. The result can outgrow the reserved size:
// 0x390 takes two bytes in and six out.
std::string to_upper(std::string_view text, std::string_view language) {
    const bool tr = turkic(language);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = utf8_next(text, i);
        // The letters whose capital takes more than one code point.
        switch (c) {
        case 0xDF:
            out += "SS";
            continue; // ß
        case 0x149:
            // The hex escape ends at BC because N is not a hex digit, so the N is a letter of its
            // own.
            out += "\xCA\xBCN";
            continue; // ŉ -> ʼN
        case 0x1F0:
            out += "J\xCC\x8C";
            continue; // ǰ -> J + caron
        case 0x390:
            out += "\xCE\x99\xCC\x88\xCC\x81";
            continue; // ΐ
        case 0x3B0:
            out += "\xCE\xA5\xCC\x88\xCC\x81";
            continue; // ΰ
        case 'i':
            if (tr) {
                utf8_append(out, 0x130);
                continue;
            }
            break;
        default:
            break;
        }
        utf8_append(out, to_upper_char(c));
    }
    return out;
}

std::string to_lower(std::string_view text, std::string_view language) {
    const bool tr = turkic(language);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = utf8_next(text, i);
        // With a Turkic language, 0x130 skips both special branches and to_lower_char() gives a
        // plain i.
        if (c == 'I' && tr) {
            utf8_append(out, 0x131);
        } else if (c == 0x130 && !tr) {
            out += "i\xCC\x87"; // i + combining dot above keeps the dot
        } else {
            utf8_append(out, to_lower_char(c));
        }
    }
    return out;
}

} // namespace engine
