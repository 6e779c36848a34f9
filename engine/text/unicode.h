// Unicode case mapping (UTF-8 walking itself lives in engine/core/utf8.h).
//
// Every function accepts any bytes. A byte that does not start a well-formed UTF-8 sequence
// (stray continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut sequences)
// is read as U+FFFD and counts as one code point; the case mappings write U+FFFD in its place,
// so their output is always valid UTF-8.
// Case mapping covers ASCII, Latin-1 Supplement, Latin Extended-A, the Latin Extended-B letters
// that current alphabets use, Latin Extended Additional, Greek (without polytonic forms),
// Cyrillic and its supplement, and full-width Latin. "ß" upper-cases to "SS". With the language
// "tr" or "az", i/İ and ı/I pair as those alphabets want.
#pragma once

#include "engine/core/utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// One-to-one mappings (a character without a case maps to itself).
char32_t to_upper_char(char32_t cp);
char32_t to_lower_char(char32_t cp);

// Whole-text mappings; language is a locale code or its language part ("tr", "tr_TR").
std::string to_upper(std::string_view text, std::string_view language = {});
std::string to_lower(std::string_view text, std::string_view language = {});

} // namespace engine
