// One language's translations, read from a gettext ".po" file.
//
//   msgctxt "chat"              (optional context, to tell equal English texts apart)
//   msgid "%d kill"
//   msgid_plural "%d kills"
//   msgstr[0] "%d убийство"
//   msgstr[1] "%d убийства"
//   msgstr[2] "%d убийств"
//
// Strings may continue on following lines ("..." alone), with the C escapes \n \t \r \" \\ and
// friends. The header (msgid "") gives the plural rule. Fuzzy entries (#, fuzzy) and obsolete
// ones (#~) are skipped, as gettext does. An entry with a syntax error is dropped, and reading
// goes on after the next blank line (entries are separated by one). Empty translations count as
// missing.
// Glossary: "msgid" is the English text, "form" one of the plural variants of a translation.
#pragma once

#include "engine/text/plural_rule.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class PoCatalogue {
public:
    struct ParseReport {
        size_t entries = 0;           // translations kept
        size_t dropped = 0;           // entries with syntax errors
        size_t first_error_line = 0;  // 1-based; 0 when none
        bool plural_header_ok = true; // false when a Plural-Forms header was there but unusable
    };

    // Replaces the contents with what text holds.
    ParseReport parse(std::string_view text);

    // The translation, or null when there is none (or it is empty).
    const std::string* find(std::string_view context, std::string_view msgid) const;
    // The form for count n, or null when the catalogue has none for it.
    const std::string* find_plural(std::string_view context, std::string_view msgid, int64_t n) const;

    const PluralRule& plural_rule() const { return _rule; }
    size_t size() const { return _entries.size(); }
    // The "Language" header, when the file names one.
    const std::string& language() const { return _language; }

private:
    static std::string key(std::string_view context, std::string_view msgid);
    std::unordered_map<std::string, std::vector<std::string>> _entries; // key -> forms
    PluralRule _rule;
    std::string _language;
};

} // namespace engine
