/*
 * Reads .po text line by line into a map from context and English text to the translated forms,
 * and looks them up again. parse gathers lines in one Entry; its flush step ends the entry and
 * decides whether it is dropped, read as the header, ignored or stored. find and find_plural build
 * the same key as the parser did, and find_plural asks the plural rule taken from the header which
 * form to use. The pointers they return point into the map, so they must not be kept across
 * another parse or the end of the catalogue.
 */
#include "engine/text/po_catalogue.h"

namespace engine {

namespace {

// Indexes 0 to 15 are accepted in msgstr[N], matching the largest count the plural rule takes.
// This also bounds the resize of the form lists.
constexpr size_t MAX_FORMS = 16;

// Stripping '\r' lets files with CRLF line ends read like those with LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Reads one quoted string that makes up the rest of the line; false on anything else.
bool quoted(std::string_view s, std::string& out) {
    s = trim(s);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    s = s.substr(1, s.size() - 2);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return false; // an unescaped quote inside
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash with nothing after it, as in "abc\", has escaped the closing quote, so the
        // string is not complete.
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case '"':
            out += '"';
            break;
        case '\'':
            out += '\'';
            break;
        case '?':
            out += '?';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // Other escapes, octal and hexadecimal ones included, make the string invalid. out may
            // be partly filled by then, so callers pass a fresh string and discard it on failure.
            return false;
        }
    }
    return true;
}

// The entry being read. touched is set by the first line that is not a comment, so blank lines and
// lone comments produce neither an entry nor an error. form_set records which msgstr[N] were
// given, because an empty form alone does not tell a missing index from an empty translation.
struct Entry {
    std::string context, msgid, plural;
    std::vector<std::string> forms;
    std::vector<bool> form_set;
    bool has_id = false, has_plural = false, has_str = false, fuzzy = false;
    bool bad = false, touched = false;
    std::string* last = nullptr; // the string a continuation line extends
};

} // namespace

std::string PoCatalogue::key(std::string_view context, std::string_view msgid) {
    // An empty context gives the same key as no context at all.
    if (context.empty()) return std::string(msgid);
    std::string k(context);
    k += '\x04'; // gettext's separator between context and text
    k += msgid;
    return k;
}

PoCatalogue::ParseReport PoCatalogue::parse(std::string_view text) {
    _entries.clear();
    _rule = PluralRule();
    _language.clear();
    ParseReport report;
    // A UTF-8 byte order mark would otherwise stick to the first keyword and break the first
    // entry.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    Entry e;
    size_t line_no = 0, entry_line = 0;
    // Ends the current entry; calling it again on an untouched one changes nothing in the
    // catalogue. The header branch comes before the fuzzy test, so a header marked fuzzy still
    // sets the rule and the language.
    auto flush = [&] {
        if (e.touched && (e.bad || !e.has_id || !e.has_str)) {
            if (report.dropped++ == 0) report.first_error_line = entry_line;
        } else if (e.touched && e.msgid.empty() && e.context.empty()) {
            // The header: "Name: value" lines.
            std::string_view h = e.forms.empty() ? std::string_view{} : e.forms[0];
            while (!h.empty()) {
                size_t nl = h.find('\n');
                std::string_view line = h.substr(0, nl);
                h.remove_prefix(nl == std::string_view::npos ? h.size() : nl + 1);
                size_t colon = line.find(':');
                if (colon == std::string_view::npos) continue;
                std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
                if (name == "Plural-Forms")
                    report.plural_header_ok = _rule.parse_header(value);
                else if (name == "Language")
                    _language = std::string(value);
            }
        } else if (e.touched && !e.fuzzy && !e.msgid.empty()) {
            bool any = false;
            for (const std::string& f : e.forms) any = any || !f.empty();
            // An entry whose forms are all empty is not stored, so it neither counts nor replaces
            // an earlier translation. If only some are empty it is kept, and lookups treat those
            // forms as missing.
            if (any) {
                // A repeated entry replaces the earlier one and is counted once.
                if (_entries.insert_or_assign(key(e.context, e.msgid), std::move(e.forms)).second)
                    ++report.entries;
            }
        }
        e = Entry{};
    };
    auto fail = [&] {
        e.bad = true;
        e.last = nullptr;
    };

    while (!text.empty()) {
        // The last line may lack a newline: nl is then npos and the rest of the text is taken.
        size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++line_no;
        if (line.empty()) {
            flush();
            continue;
        }
        if (e.bad) continue; // a broken entry runs to the next blank line
        if (line[0] == '#') {
            if (line.substr(0, 2) == "#~") continue;
            // Comments between msgid and msgstr do not cut the entry. The flush must come before
            // the fuzzy test, or it would wipe the flag meant for the next entry.
            if (e.has_str) flush(); // comments open the next entry
            if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) e.fuzzy = true;
            continue;
        }
        if (!e.touched) entry_line = line_no;
        e.touched = true;
        if (line[0] == '"') {
            std::string more;
            if (!e.last || !quoted(line, more))
                fail();
            else
                *e.last += more;
            continue;
        }
        // A quote also ends the keyword, so msgid"text" is read without a space between them.
        size_t sp = line.find_first_of(" \t\"");
        std::string_view keyword = line.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? std::string_view{} : line.substr(sp);
        if ((keyword == "msgctxt" || keyword == "msgid") && e.has_str) {
            // A new entry right after the last one, without a blank line between them.
            flush();
            // flush has cleared the entry, so the mark and the starting line are set again for the
            // new one.
            e.touched = true;
            entry_line = line_no;
        }
        std::string value;
        if (!quoted(rest, value)) {
            fail();
            continue;
        }
        if (keyword == "msgctxt") {
            if (e.has_id || !e.context.empty()) {
                fail();
                continue;
            }
            e.context = std::move(value);
            e.last = &e.context;
        } else if (keyword == "msgid") {
            if (e.has_id) {
                fail();
                continue;
            }
            e.has_id = true;
            e.msgid = std::move(value);
            e.last = &e.msgid;
        } else if (keyword == "msgid_plural") {
            if (!e.has_id || e.has_plural || e.has_str) {
                fail();
                continue;
            }
            e.has_plural = true;
            e.plural = std::move(value);
            e.last = &e.plural;
        } else if (keyword == "msgstr") {
            // A plain msgstr is refused after msgid_plural, and msgstr[N] is refused without it.
            if (!e.has_id || e.has_plural || e.has_str) {
                fail();
                continue;
            }
            e.has_str = true;
            e.forms = {std::move(value)};
            e.last = &e.forms[0];
        } else if (keyword.size() > 8 && keyword.substr(0, 7) == "msgstr[" && keyword.back() == ']') {
            // For "msgstr[2]", 9 characters long, this takes 1 character from position 7: "2".
            std::string_view digits = keyword.substr(7, keyword.size() - 8);
            bool ok = !digits.empty() && digits.size() <= 2 && e.has_id && e.has_plural;
            size_t index = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') ok = false;
                index = index * 10 + size_t(c - '0');
            }
            if (!ok || index >= MAX_FORMS || (index < e.form_set.size() && e.form_set[index])) {
                fail();
                continue;
            }
            // Forms may come in any order: msgstr[2] first makes three forms, with 0 and 1 empty
            // until they are read.
            if (e.forms.size() <= index) {
                e.forms.resize(index + 1);
                e.form_set.resize(index + 1, false);
            }
            e.form_set[index] = true;
            e.has_str = true;
            e.forms[index] = std::move(value);
            // Taken after the resize, which may move the strings and leave older pointers
            // dangling.
            e.last = &e.forms[index];
        } else {
            fail();
        }
    }
    // The last entry need not be followed by a blank line.
    flush();
    return report;
}

const std::string* PoCatalogue::find(std::string_view context, std::string_view msgid) const {
    if (msgid.empty()) return nullptr;
    auto it = _entries.find(key(context, msgid));
    // Form 0 is returned for plural entries too, when they are looked up without a count.
    if (it == _entries.end() || it->second.empty() || it->second[0].empty()) return nullptr;
    return &it->second[0];
}

const std::string* PoCatalogue::find_plural(std::string_view context, std::string_view msgid,
                                            int64_t n) const {
    if (msgid.empty()) return nullptr;
    auto it = _entries.find(key(context, msgid));
    if (it == _entries.end()) return nullptr;
    size_t index = size_t(_rule.index(n));
    // The rule may name a form this entry does not have, for example index 2 when only msgstr[0]
    // and msgstr[1] were given.
    if (index >= it->second.size() || it->second[index].empty()) return nullptr;
    return &it->second[index];
}

} // namespace engine
