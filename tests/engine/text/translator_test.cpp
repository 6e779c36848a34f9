/*
 * Checks the lookups built on top of the catalogues: a locale code is brought to one shape, the
 * locale picks the catalogue that serves it, and a lookup gives the translation or else the
 * English text passed in. The locale in force and the catalogue serving it are checked apart,
 * since a region may be served by its bare language. The environment and the shared translator()
 * belong to the whole process, so the tests using them first set what they depend on.
 */
#include "engine/core/log.h"
#include "engine/text/translator.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace engine;

namespace {

const std::string DATA = ORVEL_SOURCE_DIR "/tests/engine/text/data";

// Silences the log for its lifetime. The destructor installs an empty sink and does not bring back
// one set earlier, so the end of an inner QuietLog would also end an outer one.
struct QuietLog {
    QuietLog() {
        set_log_sink([](LogLevel, std::string_view) {});
    }
    ~QuietLog() { set_log_sink({}); }
};

Translator loaded() {
    QuietLog quiet;
    Translator t;
    // One catalogue each for de, ja, pl, pt and ru. A new language in the data folder changes this
    // count and the list in LocaleFallbackChain.
    EXPECT_EQ(t.load_folder(DATA), 5u);
    return t;
}

} // namespace

TEST(Translator, NormalisesLocaleCodes) {
    // Language, script and region each get their own letter case, and an encoding after '.' or a
    // modifier after '@' is cut off. A code that does not fit is refused as a whole, not trimmed:
    // "fr_FR/../x" gives "en", not "fr_FR".
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR", "pt_BR"},
        {"pt-br", "pt_BR"},
        {"ru_RU.UTF-8", "ru_RU"},
        {"de_DE@euro", "de_DE"},
        {"de_DE.UTF-8@euro", "de_DE"},
        {"ja", "ja"},
        {"ZH_cn", "zh_CN"},
        {"zh_hans_cn", "zh_Hans_CN"},
        {"C", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"C.UTF-8", "en"},
        {"../../etc/passwd", "en"},
        {"x", "en"},
        {"toolong_XX", "en"},
        {"ru_", "en"},
        {"ru RU", "en"},
        {"fr_FR/../x", "en"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(Translator::normalize_locale(in), out) << in;
}

TEST(Translator, LocaleFallbackChain) {
    Translator t = loaded();
    EXPECT_EQ(t.locales(), (std::vector<std::string>{"de", "ja", "pl", "pt", "ru"}));
    struct Case {
        const char* requested;
        const char* in_force;
        const char* serving;
        const char* paused;
    };
    // in_force keeps the region that was asked for even when the bare language serves it. An empty
    // serving means no catalogue applies, so the English text comes back.
    const Case cases[] = {
        {"ru", "ru", "ru", "ПАУЗА"},         {"ru_UA", "ru_UA", "ru", "ПАУЗА"},
        {"pt_BR", "pt_BR", "pt", "PAUSADO"}, {"pt-PT.UTF-8", "pt_PT", "pt", "PAUSADO"},
        {"en", "en", "", "PAUSED"},          {"fr", "fr", "", "PAUSED"},
        {"zh_CN", "zh_CN", "", "PAUSED"},
    };
    for (const Case& c : cases) {
        t.set_locale(c.requested);
        EXPECT_EQ(t.locale(), c.in_force) << c.requested;
        EXPECT_EQ(t.catalogue_locale(), c.serving) << c.requested;
        EXPECT_EQ(t.tr("PAUSED"), c.paused) << c.requested;
    }
    // Only a regional catalogue: the bare language and other regions still reach it.
    Translator regional;
    PoCatalogue br;
    br.parse("msgid \"PAUSED\"\nmsgstr \"PAUSADO\"\n");
    regional.add_catalogue("pt_BR", br);
    regional.set_locale("pt");
    EXPECT_EQ(regional.catalogue_locale(), "pt_BR");
    regional.set_locale("pt_PT");
    EXPECT_EQ(regional.tr("PAUSED"), "PAUSADO");
}

TEST(Translator, SystemLocaleFromTheEnvironment) {
    Translator t = loaded();
    // Both variables outrank LANG, so values from the machine running the test would otherwise
    // decide the result.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "ru_RU.UTF-8", 1);
    t.set_locale("");
    EXPECT_EQ(t.locale(), "ru_RU");
    EXPECT_EQ(t.tr("PAUSED"), "ПАУЗА");
    setenv("LC_MESSAGES", "pt_BR.UTF-8", 1);
    t.set_locale("");
    EXPECT_EQ(t.locale(), "pt_BR");
    setenv("LC_ALL", "C", 1);
    t.set_locale("");
    EXPECT_EQ(t.locale(), "en");
    EXPECT_EQ(t.tr("PAUSED"), "PAUSED");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    t.set_locale("");
    EXPECT_EQ(t.locale(), "en");
    // A chosen language wins over the system.
    setenv("LANG", "ru_RU.UTF-8", 1);
    t.set_locale("pl");
    EXPECT_EQ(t.locale(), "pl");
}

TEST(Translator, LookupsNeverFail) {
    Translator t = loaded();
    t.set_locale("ru");
    EXPECT_EQ(t.tr(""), "") << "an empty text must not turn into the catalogue header";
    EXPECT_EQ(t.tr_ctx("chat", ""), "");
    EXPECT_EQ(t.tr("Not in any catalogue"), "Not in any catalogue");
    EXPECT_EQ(t.tr("SETTINGS"), "SETTINGS") << "empty translation";
    EXPECT_EQ(t.tr("RESUME"), "RESUME") << "fuzzy translation";
    EXPECT_EQ(t.tr_ctx("chat", "All"), "Всем");
    EXPECT_EQ(t.tr_ctx("nowhere", "All"), "All");
    EXPECT_EQ(t.tr_n("%d kill", "%d kills", 3), "%d убийства");
    // With no translation, English's rule picks between the two arguments: 1 and -1 take the
    // singular, 0 the plural.
    EXPECT_EQ(t.tr_n("%d death", "%d deaths", 1), "%d death");
    EXPECT_EQ(t.tr_n("%d death", "%d deaths", 0), "%d deaths");
    EXPECT_EQ(t.tr_n("%d death", "%d deaths", -1), "%d death");

    // German's plural rule is broken, so English's decides between its two forms.
    t.set_locale("de");
    EXPECT_EQ(t.tr_n("%d kill", "%d kills", 1), "%d Abschuss");
    EXPECT_EQ(t.tr_n("%d kill", "%d kills", 0), "%d Abschüsse");
    // Japanese has one form; a rule index past the forms would fall back to English, not crash.
    t.set_locale("ja");
    EXPECT_EQ(t.tr_n("%d kill", "%d kills", 2), "%dキル");

    Translator empty;
    EXPECT_EQ(empty.tr_n("%d kill", "%d kills", 2), "%d kills");
}

TEST(Translator, FormatAfterTranslationWithEnglishAsTheSafetyNet) {
    QuietLog quiet;
    Translator& t = translator();
    t.clear();
    t.load_folder(DATA);
    t.set_locale("ru");
    // The count is passed twice: first to pick the plural form, then as the value for %d.
    EXPECT_EQ(tr_n_format("%d kill", "%d kills", 21, {21}), "21 убийство");
    EXPECT_EQ(tr_n_format("%d kill", "%d kills", 5, {5}), "5 убийств");
    // "Волна %s из %d" needs two arguments: the English template is used instead.
    EXPECT_EQ(tr_format("Wave %d", {3}), "Wave 3");
    EXPECT_EQ(tr_named("Level {level}: {gun}", Dictionary{{"level", 2}, {"gun", "AK"}}), "Уровень 2: AK");
    // With gun missing, the whole Russian template is given up; the English one keeps the unfilled
    // {gun} visible.
    EXPECT_EQ(tr_named("Level {level}: {gun}", Dictionary{{"level", 2}}), "Level 2: {gun}");
    // A server text is an argument, never a template.
    EXPECT_EQ(tr_format("Removed by anti-cheat: %s", {"%s%n%d {x}"}), "Removed by anti-cheat: %s%n%d {x}");
    EXPECT_EQ(tr_ctx_format("chat", "All", {}), "Всем");
    // Leave the shared translator empty and in English for whatever test runs next.
    t.clear();
    t.set_locale("en");
}
