// Run-time translation of the program's English texts.
//
// Catalogues are gettext ".po" files, one per locale, named after it ("ru.po", "pt_BR.po"); the
// game keeps them in assets/translations/. The locale in force is chosen at run time, or taken
// from the system (LC_ALL, then LC_MESSAGES, then LANG). A locale is served by its own catalogue,
// else by the one of its language ("pt_BR" -> "pt"), else by another region of the same language
// ("pt" -> "pt_BR"); with none, texts stay English.
// Lookups never fail: an empty text stays empty, and a text without a translation comes back as
// it is (in plural lookups, the English singular for 1 and the plural otherwise).
// Use the tr_format family to fill placeholders: a translation whose placeholders do not match
// the arguments is replaced by the English text rather than shown broken.
// Threading: main thread.
#pragma once

#include "engine/core/variant.h"
#include "engine/text/po_catalogue.h"

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Translator {
public:
    // Reads every "<locale>.po" in folder; returns how many catalogues were loaded.
    size_t load_folder(const std::string& folder);
    // Reads one file for a locale; false when it cannot be read or holds no translation.
    bool load_file(const std::string& path, std::string_view locale);
    // Adds (or replaces) the catalogue of a locale.
    void add_catalogue(std::string_view locale, PoCatalogue catalogue);
    void clear();
    std::vector<std::string> locales() const; // loaded catalogues, sorted

    // Sets the locale in force; an empty code follows the system.
    void set_locale(std::string_view locale);
    // The locale in force, normalised ("pt_BR"); "en" before any set_locale.
    const std::string& locale() const { return _locale; }
    // The catalogue serving it ("pt" for "pt_PT" when only pt.po exists); empty for English.
    const std::string& catalogue_locale() const { return _serving; }

    std::string tr(std::string_view msgid) const { return tr_ctx({}, msgid); }
    std::string tr_ctx(std::string_view context, std::string_view msgid) const;
    std::string tr_n(std::string_view msgid, std::string_view plural, int64_t n) const {
        return tr_n_ctx({}, msgid, plural, n);
    }
    std::string tr_n_ctx(std::string_view context, std::string_view msgid, std::string_view plural,
                         int64_t n) const;

    // "pt-br.UTF-8@euro" -> "pt_BR"; "C", "POSIX", empty or malformed -> "en".
    static std::string normalize_locale(std::string_view locale);
    // The system's locale, normalised.
    static std::string system_locale();

private:
    void choose_catalogue();
    std::map<std::string, PoCatalogue> _catalogues;
    std::string _requested; // what set_locale was given ("" follows the system)
    std::string _locale = "en";
    std::string _serving;
    const PoCatalogue* _active = nullptr;
};

// The program's translator.
Translator& translator();

// Shorthands on translator().
inline std::string tr(std::string_view msgid) {
    return translator().tr(msgid);
}
inline std::string tr_ctx(std::string_view context, std::string_view msgid) {
    return translator().tr_ctx(context, msgid);
}
inline std::string tr_n(std::string_view msgid, std::string_view plural, int64_t n) {
    return translator().tr_n(msgid, plural, n);
}
inline std::string tr_n_ctx(std::string_view context, std::string_view msgid, std::string_view plural,
                            int64_t n) {
    return translator().tr_n_ctx(context, msgid, plural, n);
}

// Translate, then fill printf placeholders (see format.h).
std::string tr_format(std::string_view msgid, std::initializer_list<Variant> args);
std::string tr_ctx_format(std::string_view context, std::string_view msgid,
                          std::initializer_list<Variant> args);
// The count picks the form; args fill it (often the count itself).
std::string tr_n_format(std::string_view msgid, std::string_view plural, int64_t n,
                        std::initializer_list<Variant> args);
std::string tr_n_ctx_format(std::string_view context, std::string_view msgid, std::string_view plural,
                            int64_t n, std::initializer_list<Variant> args);
// Translate, then fill {name} placeholders.
std::string tr_named(std::string_view msgid, const Dictionary& values);
std::string tr_n_named(std::string_view msgid, std::string_view plural, int64_t n, const Dictionary& values);

} // namespace engine
