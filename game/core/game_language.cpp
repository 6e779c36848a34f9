// Game: interface languages, the fallback fonts for Chinese, Japanese and Korean, and the display
// form of texts that come from the game server.
//
// Server texts are untrusted: they are looked up as whole texts or filled into our own
// translated templates as arguments, never used as templates themselves, and they are parsed
// by hand in one pass (no regular expressions, no number parsing that can overflow).
#include "engine/text/format.h"
#include "engine/text/translator.h"
#include "game/core/game.h"

#include <algorithm>
#include <climits>

namespace orvel {

namespace {

constexpr std::string_view ANTI_CHEAT_PREFIX = "Removed by anti-cheat: ";
constexpr int DEFAULT_SURVIVAL_LIMIT = 4;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The first run of ASCII digits as a number (saturating at INT_MAX), or def when there is none.
int first_number(std::string_view text, int def) {
    size_t i = 0;
    while (i < text.size() && !is_digit(text[i])) ++i;
    if (i == text.size()) return def;
    int64_t n = 0;
    for (; i < text.size() && is_digit(text[i]); ++i)
        n = std::min<int64_t>(n * 10 + (text[i] - '0'), INT_MAX);
    return int(n);
}

// Where a trailing factor (" x2", " x1.5") starts: the index of its blank, or npos. The factor is
// an "x" and one or more digits and points up to the end, after a non-empty first part.
size_t factor_start(std::string_view text) {
    size_t i = text.size();
    while (i > 0 && (is_digit(text[i - 1]) || text[i - 1] == '.')) --i;
    if (i == text.size()) return std::string_view::npos; // no digits or points
    if (i < 3 || text[i - 1] != 'x' || text[i - 2] != ' ') return std::string_view::npos;
    return i - 2;
}

} // namespace

const std::array<LanguageChoice, 14> Game::LANGUAGES = {{
    {"", "System"},
    {"en", "English"},
    {"ru", "Русский"},
    {"uk", "Українська"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
    {"pt_BR", "Português (Brasil)"},
    {"it", "Italiano"},
    {"pl", "Polski"},
    {"tr", "Türkçe"},
    {"zh_CN", "简体中文"},
    {"ja", "日本語"},
    {"ko", "한국어"},
}};

// The system faces are those of the installed Noto Sans CJK collection (SC 2, JP 0, KR 1).
const std::array<FallbackFont, 3> Game::CJK_FONTS = {{
    {"zh", "assets/fonts/cjk_sc.otf", 2},
    {"ja", "assets/fonts/cjk_jp.otf", 0},
    {"ko", "assets/fonts/cjk_kr.otf", 1},
}};

void Game::apply_language() {
    engine::Translator& t = engine::translator();
    t.set_locale(language); // "" follows the system; a malformed code falls back to English
    std::string_view locale = t.locale();
    std::string_view lang = locale.substr(0, locale.find('_'));

    std::array<FallbackFont, 3> order = CJK_FONTS;
    auto first =
        std::find_if(order.begin(), order.end(), [&](const FallbackFont& f) { return f.prefix == lang; });
    if (first != order.end()) std::rotate(order.begin(), first, first + 1);
    _fallback_fonts = _platform->set_fallback_fonts(order);
}

void Game::set_language(std::string_view code) {
    language = std::string(code);
    apply_language();
    save_settings();
    language_changed.emit();
}

std::string Game::server_text(std::string_view text) {
    if (text.starts_with(ANTI_CHEAT_PREFIX)) {
        std::string_view reason = text.substr(ANTI_CHEAT_PREFIX.size());
        return engine::tr_format("Removed by anti-cheat: %s", {std::string(reason)});
    }
    size_t blank = factor_start(text);
    if (blank != std::string_view::npos)
        return engine::tr(text.substr(0, blank)) + std::string(text.substr(blank));
    return engine::tr(text);
}

std::string Game::server_error(std::string_view code, std::string_view text) {
    if (code == "version")
        return engine::tr("The server runs a different version of the game. Update the game and try again.");
    if (code == "account") return engine::tr("Could not sign in. Restart the game.");
    if (code == "too_many")
        return engine::tr_format("Survival is for up to %d players.",
                                 {first_number(text, DEFAULT_SURVIVAL_LIMIT)});
    return server_text(text);
}

} // namespace orvel
