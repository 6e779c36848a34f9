/*
 * Keeps the loaded catalogues by normalised locale, picks the one that serves the locale in force
 * and fills its texts with arguments. add_catalogue, clear and set_locale all end in
 * choose_catalogue, which works out _locale, _serving and _active afresh. _active points into the
 * map, so whatever changes the map has to call it too. The free functions at the end use the one
 * shared translator and pass the English text along with the translation, so the formatter can
 * fall back on it.
 */
#include "engine/text/translator.h"

#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/text/format.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {

// Plain ASCII tests, which unlike std::isalpha do not depend on the C locale and take negative
// char values.
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_alnum(char c) {
    return is_alpha(c) || (c >= '0' && c <= '9');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

std::string language_of(std::string_view locale) {
    return std::string(locale.substr(0, locale.find('_')));
}

constexpr size_t MAX_CATALOGUE_SIZE = size_t(8) << 20;

} // namespace

std::string Translator::normalize_locale(std::string_view locale) {
    // Drop the encoding and the modifier: "de_DE.UTF-8@euro".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return "en";
    std::string out;
    size_t part = 0;
    size_t i = 0;
    // The <= lets a trailing separator show up as an empty part, so "pt_" is rejected.
    while (i <= locale.size()) {
        size_t end = locale.find_first_of("_-", i);
        if (end == std::string_view::npos) end = locale.size();
        std::string_view p = locale.substr(i, end - i);
        if (p.empty() || p.size() > 8 || !std::all_of(p.begin(), p.end(), is_alnum)) return "en";
        if (part == 0) {
            if (p.size() < 2 || p.size() > 3 || !std::all_of(p.begin(), p.end(), is_alpha)) return "en";
            for (char c : p) out += lower(c);
        } else {
            // Later parts are joined with '_' whichever separator was used: "zh-hans-cn" becomes
            // "zh_Hans_CN".
            out += '_';
            if (p.size() == 4) { // a script: "Hans"
                out += upper(p[0]);
                for (char c : p.substr(1)) out += lower(c);
            } else {
                for (char c : p) out += upper(c);
            }
        }
        ++part;
        i = end + 1;
        // At most three parts are accepted; a fourth makes the whole code malformed.
        if (part > 3) return "en";
    }
    return out;
}

std::string Translator::system_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // The first variable that is set and not empty decides, even if its value is malformed and
        // yields "en".
        if (v && *v) return normalize_locale(v);
    }
    return "en";
}

void Translator::add_catalogue(std::string_view locale, PoCatalogue catalogue) {
    _catalogues[normalize_locale(locale)] = std::move(catalogue);
    // The new catalogue may serve the locale better than the present one, for example "pt_BR"
    // arriving when "pt" was in use.
    choose_catalogue();
}

bool Translator::load_file(const std::string& path, std::string_view locale) {
    std::string text;
    if (read_whole_file(path, text, MAX_CATALOGUE_SIZE) != FileStatus::Ok) {
        log_warn("translations: cannot read {}", path);
        return false;
    }
    PoCatalogue cat;
    PoCatalogue::ParseReport r = cat.parse(text);
    if (r.dropped > 0)
        log_warn("translations: {}: {} broken entries skipped, the first at line {}", path, r.dropped,
                 r.first_error_line);
    if (!r.plural_header_ok)
        log_warn("translations: {}: unusable Plural-Forms, using the English rule", path);
    // A file without translations is not added, so a catalogue already loaded for the locale stays
    // in place.
    if (r.entries == 0) return false;
    add_catalogue(locale, std::move(cat));
    return true;
}

size_t Translator::load_folder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".po" && it->is_regular_file(ec)) files.push_back(it->path());
    // Directory order is unspecified, and it matters when two names normalise alike: "pt-br.po"
    // sorts before "pt_BR.po", so the latter is loaded last and replaces the former.
    std::sort(files.begin(), files.end());
    size_t loaded = 0;
    for (const auto& f : files) {
        std::string stem = f.stem().string();
        // Malformed names normalise to "en", so "notes.po" would pass for English. Only a file
        // named exactly "en.po" may fill that place.
        if (normalize_locale(stem) == "en" && stem != "en") {
            log_warn("translations: {} is not named after a locale", f.string());
            continue;
        }
        if (load_file(f.string(), stem)) ++loaded;
    }
    return loaded;
}

void Translator::clear() {
    _catalogues.clear();
    // Resets _active, which would otherwise point to a destroyed catalogue. The requested locale
    // is kept for catalogues added later.
    choose_catalogue();
}

std::vector<std::string> Translator::locales() const {
    std::vector<std::string> out;
    for (const auto& [name, cat] : _catalogues) out.push_back(name);
    return out;
}

void Translator::set_locale(std::string_view locale) {
    _requested = std::string(locale);
    choose_catalogue();
}

// Tries the exact locale, then its language, then the first region of that language in sorted
// order: "pt_PT" with only "pt_BR" loaded is served by "pt_BR". With an empty request the
// environment is read again on each call.
void Translator::choose_catalogue() {
    _locale = _requested.empty() ? system_locale() : normalize_locale(_requested);
    _serving.clear();
    _active = nullptr;
    auto use = [&](const std::string& name) {
        auto it = _catalogues.find(name);
        if (it == _catalogues.end()) return false;
        _serving = name;
        _active = &it->second;
        return true;
    };
    std::string lang = language_of(_locale);
    if (use(_locale) || use(lang)) return;
    for (const auto& [name, cat] : _catalogues)
        if (language_of(name) == lang && use(name)) return;
}

std::string Translator::tr_ctx(std::string_view context, std::string_view msgid) const {
    if (_active)
        if (const std::string* s = _active->find(context, msgid)) return *s;
    return std::string(msgid);
}

std::string Translator::tr_n_ctx(std::string_view context, std::string_view msgid, std::string_view plural,
                                 int64_t n) const {
    if (_active)
        if (const std::string* s = _active->find_plural(context, msgid, n)) return *s;
    // Reached without a catalogue and also when the catalogue lacks the form for n. A count of 0
    // takes the plural.
    return std::string(n == 1 || n == -1 ? msgid : plural);
}

Translator& translator() {
    static Translator t;
    return t;
}

std::string tr_format(std::string_view msgid, std::initializer_list<Variant> args) {
    // The temporary string from tr lives until the full expression ends, so the view passed to the
    // formatter stays valid during the call.
    return format_or_english(tr(msgid), msgid, std::span(args.begin(), args.size()));
}

std::string tr_ctx_format(std::string_view context, std::string_view msgid,
                          std::initializer_list<Variant> args) {
    return format_or_english(tr_ctx(context, msgid), msgid, std::span(args.begin(), args.size()));
}

std::string tr_n_format(std::string_view msgid, std::string_view plural, int64_t n,
                        std::initializer_list<Variant> args) {
    return tr_n_ctx_format({}, msgid, plural, n, args);
}

std::string tr_n_ctx_format(std::string_view context, std::string_view msgid, std::string_view plural,
                            int64_t n, std::initializer_list<Variant> args) {
    // Must follow the same rule as the fallback in tr_n_ctx, so that a rejected translation gives
    // the same English form as a missing one. For n = 2 both give plural.
    std::string_view english = n == 1 || n == -1 ? msgid : plural;
    return format_or_english(tr_n_ctx(context, msgid, plural, n), english,
                             std::span(args.begin(), args.size()));
}

std::string tr_named(std::string_view msgid, const Dictionary& values) {
    return format_named_or_english(tr(msgid), msgid, values);
}

std::string tr_n_named(std::string_view msgid, std::string_view plural, int64_t n, const Dictionary& values) {
    std::string_view english = n == 1 || n == -1 ? msgid : plural;
    return format_named_or_english(tr_n(msgid, plural, n), english, values);
}

} // namespace engine
