/*
 * Keeps settings as named sections of keys and converts them to and from text made of [section]
 * headers and "key = value" lines. Writing walks the sections in stored order and appends each
 * value recursively to one string. Reading splits the text into lines and hands what follows the
 * '=' to ValueParser, a recursive-descent parser for single values. A line that cannot be read is
 * counted and skipped, and the rest of the file still loads. Access by name goes through a linear
 * search of the section list.
 */
#include "engine/io/config_file.h"

#include "engine/core/log.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// Bounds the recursion of ValueParser::value, so a long run of '[' ends in a failed parse and not
// in an exhausted stack.
constexpr int MAX_DEPTH = 64;

// Also tells eat_word where a keyword ends, so a character added here changes which values parse
// as well as which names are valid.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/';
}

// Including '\r' lets trim remove the rest of a CRLF line ending. '\n' is left out, as parse
// splits on it and skip_space tests for it separately.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// --- writing ---

std::string real_text(double d) {
    // Non-finite values get the exact words that parse_float looks for.
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // "1" would read back as a whole number.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

// Adds no ".0", unlike real_text: components are read by parse_float, which takes "1" and "1.0"
// alike. Formatting as float keeps 0.1f at "0.1", where a double would show many more digits.
std::string float_text(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, res.ptr);
}

// Line breaks have to be escaped, because parse cuts the text at each '\n' before it looks at
// values; a raw one would tear the string in two.
void append_quoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (uint8_t(c) < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(uint8_t(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void append_value(std::string& out, const Variant& v) {
    using T = Variant::Type;
    switch (v.type()) {
    case T::Nil:
        out += "null";
        break;
    case T::Bool:
        out += v.as_bool() ? "true" : "false";
        break;
    case T::Int:
        out += std::to_string(v.as_int());
        break;
    case T::Real:
        out += real_text(v.as_real());
        break;
    case T::String:
        append_quoted(out, *v.string_ptr());
        break;
    case T::Color: {
        Color c = v.as_color();
        out += "Color(" + float_text(c.r) + ", " + float_text(c.g) + ", " + float_text(c.b) + ", " +
               float_text(c.a) + ")";
        break;
    }
    case T::Vector2: {
        glm::vec2 p = v.as_vec2();
        out += "Vector2(" + float_text(p.x) + ", " + float_text(p.y) + ")";
        break;
    }
    case T::Vector3: {
        glm::vec3 p = v.as_vec3();
        out += "Vector3(" + float_text(p.x) + ", " + float_text(p.y) + ", " + float_text(p.z) + ")";
        break;
    }
    case T::Array: {
        out += '[';
        bool first = true;
        for (const Variant& e : *v.as_array()) {
            // The separator goes before every element but the first, since the parser refuses a
            // comma with no value after it.
            if (!first) out += ", ";
            first = false;
            append_value(out, e);
        }
        out += ']';
        break;
    }
    case T::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto& [k, e] : *v.as_dict()) {
            if (!first) out += ", ";
            first = false;
            append_quoted(out, k);
            out += ": ";
            append_value(out, e);
        }
        out += '}';
        break;
    }
    }
}

// --- reading ---

void append_utf8(std::string& out, uint32_t cp) {
    // The first byte tells the length and each later one carries 6 bits. U+00E9 gives 0xc0 | 3 =
    // 0xc3 and 0x80 | 0x29 = 0xa9. The caller has already joined or refused surrogates, so cp is
    // at most 0x10ffff.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// Parses the text of one value, with _i as the cursor that the helpers move forward. It holds only
// a view, so the text must outlive it, and the cursor is not reset, so one object serves one
// parse_whole call. After a failure the cursor may stand anywhere.
class ValueParser {
public:
    explicit ValueParser(std::string_view s) : _s(s) {}

    // out may already be set when text after the value makes this fail, so the caller passes a
    // local.
    bool parse_whole(Variant& out) {
        if (!value(out, 0)) return false;
        skip_space();
        // A hand-written comment may follow the value.
        return _i == _s.size() || _s[_i] == ';' || _s[_i] == '#';
    }

private:
    std::string_view _s;
    size_t _i = 0;

    // Lines coming from parse hold no '\n', but text given directly to config_value_from_text may
    // spread a value over several lines.
    void skip_space() {
        while (_i < _s.size() && (is_space(_s[_i]) || _s[_i] == '\n')) ++_i;
    }
    bool eat(char c) {
        skip_space();
        if (_i < _s.size() && _s[_i] == c) {
            ++_i;
            return true;
        }
        return false;
    }
    // Moves the cursor only on a match. Words ending in '(' skip the boundary test, because in
    // "Color(1" a digit, itself a name character, follows at once.
    bool eat_word(std::string_view w) {
        if (_s.substr(_i, w.size()) != w) return false;
        // "nullx" or "true1" is no keyword.
        size_t end = _i + w.size();
        if (end < _s.size() && (is_name_char(_s[end]) && w.back() != '(')) return false;
        _i = end;
        return true;
    }

    // Collects anything that looks like part of a number without checking its form. "1-2" comes
    // back whole; callers refuse it because from_chars stops before the end of the token.
    std::string_view number_token() {
        size_t start = _i;
        while (_i < _s.size()) {
            char c = _s[_i];
            bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
            if (!ok) break;
            ++_i;
        }
        return _s.substr(start, _i - start);
    }

    // Handles the sign itself, as from_chars accepts no '+'. A second sign is then refused, or
    // "--1" would read as 1. "nan" is tried before the sign, so "-nan" fails.
    template <class F> bool parse_float(F& out) {
        skip_space();
        if (eat_word("nan")) {
            out = std::numeric_limits<F>::quiet_NaN();
            return true;
        }
        bool neg = false;
        if (_i < _s.size() && (_s[_i] == '-' || _s[_i] == '+')) {
            neg = _s[_i] == '-';
            ++_i;
        }
        if (eat_word("inf")) {
            out = neg ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
            return true;
        }
        std::string_view tok = number_token();
        if (tok.empty() || tok[0] == '+' || tok[0] == '-') return false;
        F v{};
        auto res = std::from_chars(tok.data(), tok.data() + tok.size(), v);
        // "1e999" is reported as out of range and fails here; infinity has to be written as "inf".
        if (res.ec != std::errc() || res.ptr != tok.data() + tok.size()) return false;
        out = neg ? -v : v;
        return true;
    }

    // Tries a whole number first, then a real. "7" becomes an int; for "7.0" the integer read
    // stops at the '.', so the token is read again as a real. "inf" and "nan" give an empty token
    // and also end up in parse_float.
    bool number(Variant& out) {
        size_t start = _i;
        std::string_view tok = number_token();
        std::string_view digits = tok.substr(!tok.empty() && tok[0] == '+' ? 1 : 0);
        int64_t i = 0;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), i);
        if (!digits.empty() && res.ec == std::errc() && res.ptr == digits.data() + digits.size()) {
            out = i;
            return true;
        }
        // Whole numbers past the int64 range are damage, not reals.
        if (res.ec == std::errc::result_out_of_range && tok.find_first_of(".eE") == std::string_view::npos)
            return false;
        // The token was consumed above, so the cursor goes back for parse_float.
        // "99999999999999999999.5" gets here too: its integer part overflows, but the '.' marks it
        // as a real.
        _i = start;
        double d = 0;
        if (!parse_float(d)) return false;
        out = d;
        return true;
    }

    // Takes exactly four digits, each shifting the earlier ones up by 4 bits: "00e9" gives 0xe9.
    bool hex4(uint32_t& cp) {
        if (_i + 4 > _s.size()) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            char c = _s[_i++];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Appends to out, so callers pass an empty string. On success the cursor stands just after the
    // closing quote.
    bool string(std::string& out) {
        if (!eat('"')) return false;
        while (_i < _s.size()) {
            char c = _s[_i++];
            if (c == '"') return true;
            if (c == '\n') return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (_i >= _s.size()) return false;
            char e = _s[_i++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp)) return false;
                if (cp >= 0xd800 && cp < 0xdc00) {
                    uint32_t lo = 0;
                    if (_s.substr(_i, 2) != "\\u") return false;
                    _i += 2;
                    if (!hex4(lo) || lo < 0xdc00 || lo >= 0xe000) return false;
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
                } else if (cp >= 0xdc00 && cp < 0xe000) {
                    return false;
                }
                append_utf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false; // cut off before the closing quote
    }

    // Reads a comma-separated list up to ')'; the '(' was already taken by eat_word. The array
    // size N is the upper limit for the count and min_count the lower one.
    template <size_t N> bool components(float (&f)[N], size_t min_count, size_t& count) {
        count = 0;
        if (eat(')')) return min_count == 0;
        for (;;) {
            // The count is tested before parse_float gets f[count], so a surplus component fails
            // without a write past the array.
            if (count == N || !parse_float(f[count])) return false;
            ++count;
            if (eat(')')) return count >= min_count;
            if (!eat(',')) return false;
        }
    }

    // Picks the kind of value from its first character and assigns out only once that value is
    // complete. Containers call back into this method with depth + 1.
    bool value(Variant& out, int depth) {
        skip_space();
        if (_i >= _s.size()) return false;
        char c = _s[_i];
        if (c == '"') {
            std::string s;
            if (!string(s)) return false;
            out = std::move(s);
            return true;
        }
        if (c == '[') {
            // The outermost container has depth 0, so 64 may nest and a 65th fails.
            if (depth >= MAX_DEPTH) return false;
            ++_i;
            Array a;
            // The empty array needs its own test, because the loop below expects a value after '['
            // and after each comma. That is also why "[1, ]" fails.
            if (eat(']')) {
                out = std::move(a);
                return true;
            }
            for (;;) {
                Variant e;
                if (!value(e, depth + 1)) return false;
                a.push_back(std::move(e));
                if (eat(']')) break;
                if (!eat(',')) return false;
            }
            out = std::move(a);
            return true;
        }
        if (c == '{') {
            if (depth >= MAX_DEPTH) return false;
            ++_i;
            Dictionary d;
            if (eat('}')) {
                out = std::move(d);
                return true;
            }
            for (;;) {
                std::string key;
                Variant e;
                skip_space();
                if (!string(key) || !eat(':') || !value(e, depth + 1)) return false;
                d.set(key, std::move(e));
                if (eat('}')) break;
                if (!eat(',')) return false;
            }
            out = std::move(d);
            return true;
        }
        if (eat_word("null") || eat_word("true") || eat_word("false")) {
            // c still holds the first character, which is enough to tell the three words apart.
            out = c == 'n' ? Variant() : Variant(c == 't');
            return true;
        }
        if (eat_word("Color(")) {
            // Alpha is preset to 1 and stays so when only three components are given: Color(1, 0,
            // 0) is opaque red.
            float f[4] = {0, 0, 0, 1};
            size_t n = 0;
            if (!components(f, 3, n)) return false;
            out = Color(f[0], f[1], f[2], f[3]);
            return true;
        }
        if (eat_word("Vector2(")) {
            float f[2];
            size_t n = 0;
            if (!components(f, 2, n)) return false;
            out = glm::vec2(f[0], f[1]);
            return true;
        }
        if (eat_word("Vector3(")) {
            float f[3];
            size_t n = 0;
            if (!components(f, 3, n)) return false;
            out = glm::vec3(f[0], f[1], f[2]);
            return true;
        }
        // Everything not recognised above lands here, "inf" and "nan" as well as plain garbage,
        // which number refuses.
        return number(out);
    }
};

} // namespace

std::string config_value_to_text(const Variant& v) {
    std::string out;
    append_value(out, v);
    return out;
}

bool config_value_from_text(std::string_view text, Variant& out) {
    // Parsing into a local keeps out unchanged on failure.
    Variant v;
    if (!ValueParser(text).parse_whole(v)) return false;
    out = std::move(v);
    return true;
}

// to_text writes names without quotes or escapes, so set and parse admit only names that pass this
// test. A name holding '=' or ']' would not read back as itself.
bool ConfigFile::is_valid_name(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (!is_name_char(c)) return false;
    return true;
}

// The result points into _sections, so use it before sections are added or removed.
Dictionary* ConfigFile::find_section(std::string_view section) {
    for (auto& [name, keys] : _sections)
        if (name == section) return &keys;
    return nullptr;
}

const Dictionary* ConfigFile::find_section(std::string_view section) const {
    // The other overload only searches, so casting const away changes nothing, and the return type
    // puts it back.
    return const_cast<ConfigFile*>(this)->find_section(section);
}

bool ConfigFile::has_section(std::string_view section) const {
    return find_section(section) != nullptr;
}

bool ConfigFile::has_key(std::string_view section, std::string_view key) const {
    const Dictionary* d = find_section(section);
    return d && d->has(key);
}

const Variant& ConfigFile::get(std::string_view section, std::string_view key) const {
    const Dictionary* d = find_section(section);
    return d ? d->get(key) : Variant::nil();
}

// Returns a copy, unlike get, and falls back on def when either the section or the key is absent.
Variant ConfigFile::get_value(std::string_view section, std::string_view key, const Variant& def) const {
    const Dictionary* d = find_section(section);
    const Variant* v = d ? d->find(key) : nullptr;
    return v ? *v : def;
}

bool ConfigFile::set(std::string_view section, std::string_view key, Variant value) {
    if (!is_valid_name(section) || !is_valid_name(key)) {
        log_error("ConfigFile::set: '{}/{}' is not a valid section/key name (letters, digits, _-./)", section,
                  key);
        return false;
    }
    Dictionary* d = find_section(section);
    // The section is created only after both names have passed, so a refused call leaves no empty
    // section behind.
    if (!d) d = &_sections.emplace_back(std::string(section), Dictionary{}).second;
    d->set(key, std::move(value));
    return true;
}

bool ConfigFile::erase(std::string_view section, std::string_view key) {
    Dictionary* d = find_section(section);
    // Removing the last key keeps the section; has_section stays true until erase_section.
    return d && d->erase(key);
}

bool ConfigFile::erase_section(std::string_view section) {
    for (size_t i = 0; i < _sections.size(); ++i) {
        if (_sections[i].first == section) {
            // Erasing shifts the later entries, but the loop ends here: set and parse add a
            // section only when the search finds none, so names are unique.
            _sections.erase(_sections.begin() + long(i));
            return true;
        }
    }
    return false;
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (const auto& s : _sections) out.push_back(s.first);
    return out;
}

std::vector<std::string> ConfigFile::keys(std::string_view section) const {
    const Dictionary* d = find_section(section);
    return d ? d->keys() : std::vector<std::string>{};
}

// Replaces the previous content, even when nothing in the text can be read.
ConfigFile::ParseReport ConfigFile::parse(std::string_view text) {
    _sections.clear();
    ParseReport report;
    // Drops a UTF-8 byte order mark, which would otherwise keep a header on the first line from
    // starting with '['.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string current;
    bool header_ok = false; // no header yet: keys have nowhere to go
    size_t line_no = 0;
    auto drop = [&] {
        // The old count is compared, so only the first dropped line records its number.
        if (report.dropped_lines++ == 0) report.first_dropped_line = line_no;
    };
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Blank lines and comments count too, so the reported number, starting at 1, matches the
        // line in the file.
        ++line_no;
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // Every line we write ends with a line break: a last line without one was cut short, and
        // "fov = 90.5" cut to "fov = 9" would read as a different value.
        if (nl == std::string_view::npos) {
            drop();
            break;
        }
        if (line[0] == '[') {
            std::string_view name =
                line.back() == ']' ? trim(line.substr(1, line.size() - 2)) : std::string_view{};
            // A bad header switches this off until the next good one, so the keys below it are
            // dropped and do not land in the section before.
            header_ok = line.size() >= 2 && line.back() == ']' && is_valid_name(name);
            if (!header_ok) {
                drop();
                continue;
            }
            current = std::string(name);
            // A header that appears twice continues the existing section.
            if (!find_section(current)) _sections.emplace_back(current, Dictionary{});
            continue;
        }
        // Names cannot contain '=', so the first one is the separator, and any later ones, as in a
        // quoted "x=y", belong to the value.
        size_t eq = line.find('=');
        Variant v;
        if (!header_ok || eq == std::string_view::npos || !is_valid_name(trim(line.substr(0, eq))) ||
            !config_value_from_text(line.substr(eq + 1), v)) {
            drop();
            continue;
        }
        // Cannot be null here: header_ok is true only after the section named by current was found
        // or added.
        find_section(current)->set(trim(line.substr(0, eq)), std::move(v));
    }
    return report;
}

std::string ConfigFile::to_text() const {
    std::string out;
    for (const auto& [name, keys] : _sections) {
        if (!out.empty()) out += '\n';
        out += '[' + name + "]\n";
        for (const auto& [key, value] : keys) {
            out += key;
            out += " = ";
            // Line breaks inside strings come out escaped, so each entry stays on one line. The
            // '\n' that follows is required, as parse drops a last line without one.
            append_value(out, value);
            out += '\n';
        }
    }
    return out;
}

// When the file cannot be read, the earlier content is cleared and the report reset. Skipped lines
// still give Ok, so a caller that cares about damage has to look at the report.
FileStatus ConfigFile::load(const std::string& path, ParseReport* report) {
    std::string text;
    FileStatus st = read_whole_file(path, text);
    if (st != FileStatus::Ok) {
        _sections.clear();
        if (report) *report = {};
        return st;
    }
    ParseReport r = parse(text);
    if (r.dropped_lines > 0)
        log_warn("{}: {} unreadable line(s) skipped, the first at line {}", path, r.dropped_lines,
                 r.first_dropped_line);
    if (report) *report = r;
    return FileStatus::Ok;
}

bool ConfigFile::save(const std::string& path, const WriteOptions& options) const {
    return write_file_atomic(path, to_text(), options);
}

} // namespace engine
