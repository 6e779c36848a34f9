/*
 * Tests what the player reads and in which fonts: server texts and errors, the language choice
 * with its fallbacks, and the catalogues in assets/translations. The behaviour tests use a small
 * German catalogue and a Game on a fake device, and call its methods directly. The translator and
 * the default font are shared by the whole program, so a test has to set the locale it starts from
 * and take its fonts out again. The catalogue tests read each .po file from disk and fill its
 * templates with sample values, which finds a placeholder lost in translation.
 */
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/text/format.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/font.h"
#include "game/core/game_platform.h"
#include "tests/game/core/fake_platform.h"
#include "tests/game/test_catalogue.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace orvel;

namespace {

// German texts for the tests, including a few that a careless formatter would trip over.
constexpr const char* GERMAN = R"po(
msgid ""
msgstr "Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "Removed by anti-cheat: %s"
msgstr "Vom Anti-Cheat entfernt: %s"

msgid "speed hack"
msgstr "Geschwindigkeitsbetrug"

msgid "Double kill"
msgstr "Doppelabschuss"

msgid "Double kill x2"
msgstr "Doppelabschuss zwei"

msgid "Round won"
msgstr "Runde gewonnen"

msgid "Evil"
msgstr "%s%d%n"

msgid "Survival is for up to %d players."
msgstr "Überleben ist für bis zu %d Spieler."

msgid "Could not sign in. Restart the game."
msgstr "Anmeldung fehlgeschlagen. Starte das Spiel neu."
)po";

// Sets the locale variables for one test and puts them back afterwards.
class ScopedLocaleEnv {
public:
    // Clears all three variables before setting LC_ALL, so the language of the machine that runs
    // the tests cannot show through.
    explicit ScopedLocaleEnv(const char* value) {
        for (const char* name : NAMES) {
            const char* v = std::getenv(name);
            // The text is copied because the pointer from getenv may no longer hold after the
            // unsetenv below. nullopt marks a variable that was not set, which is different from
            // one set to an empty text.
            _saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("LC_ALL", value, 1);
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~ScopedLocaleEnv() {
        for (size_t i = 0; i < std::size(NAMES); ++i) {
            if (_saved[i])
                setenv(NAMES[i], _saved[i]->c_str(), 1);
            else
                unsetenv(NAMES[i]);
        }
    }

private:
    static constexpr const char* NAMES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Runs parallel to NAMES: the constructor pushes one entry per name and the destructor reads
    // them back by the same index.
    std::vector<std::optional<std::string>> _saved;
};

// The game is made but not added to a tree, so each test calls the method it is about. The order
// of the members matters: game is destroyed first, while the device it reports its calls to still
// exists.
class LanguageTest : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    std::unique_ptr<Game> game;
    void SetUp() override {
        dev.dir = tmp.path;
        game = make_game(dev);
        engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    }
    void TearDown() override { engine::set_log_sink({}); }
};

} // namespace

TEST_F(LanguageTest, ServerTextsAreTranslatedButNeverUsedAsTemplates) {
    ScopedCatalogue de("de", GERMAN);
    const std::string huge_words(1 << 20, 'a');
    // 262,144 digits fit no number type, so the factor can only pass through as text.
    const std::string huge_factor = "x" + std::string(1 << 18, '9');
    struct Case {
        std::string in, out;
    };
    // The catalogue translates both "Double kill" and "Double kill x2", which shows where the text
    // is cut. "Double kill x2" loses its factor first, so "Double kill" is looked up and x2 put
    // back. In "Double kill x2 x3" only x3 is cut off, and the longer entry is found. "speed hack"
    // has an entry as well, yet stays English after the anti-cheat prefix.
    const Case cases[] = {
        {"", ""},
        {"Round won", "Runde gewonnen"},
        {"Nobody translated this", "Nobody translated this"},
        // The reason after the anti-cheat prefix stays as it came.
        {"Removed by anti-cheat: speed hack", "Vom Anti-Cheat entfernt: speed hack"},
        {"Removed by anti-cheat: %s %d %n %%", "Vom Anti-Cheat entfernt: %s %d %n %%"},
        {"Removed by anti-cheat: ", "Vom Anti-Cheat entfernt: "},
        {"removed by anti-cheat: speed hack", "removed by anti-cheat: speed hack"},
        // A trailing factor is kept; the words before it are translated.
        {"Double kill x2", "Doppelabschuss x2"},
        {"Double kill x2 x3", "Doppelabschuss zwei x3"}, // the longest first part wins...
        {"Double kill x1.5", "Doppelabschuss x1.5"},
        {"Double kill x.", "Doppelabschuss x."},
        {"Double kill x", "Double kill x"}, // ...but a bare x is no factor
        {"Double kill X2", "Double kill X2"},
        {"Double kill x2a", "Double kill x2a"},
        {"Double killx2", "Double killx2"},
        {" x2", " x2"}, // no first part: not looked up as an empty text
        {"x2", "x2"},
        {"Round won x" + std::string(40, '7'), "Runde gewonnen x" + std::string(40, '7')},
        // Server text is shown as it is, even when it looks like a template or markup.
        {"%s%s%s%n", "%s%s%s%n"},
        {"{name} [b]bold[/b] <i>", "{name} [b]bold[/b] <i>"},
        {"Evil", "%s%d%n"}, // a translation is returned, not filled
        {huge_words + " " + huge_factor, huge_words + " " + huge_factor},
    };
    // The label stops at 80 characters because the last case is over a million long.
    for (const Case& c : cases) EXPECT_EQ(Game::server_text(c.in), c.out) << c.in.substr(0, 80);
}

TEST_F(LanguageTest, ServerErrorsHaveTheirOwnTexts) {
    ScopedCatalogue de("de", GERMAN);
    struct Case {
        const char* code;
        std::string text, out;
    };
    // "version" and "account" ignore the server's text. "too_many" takes the first run of digits
    // in it: "x7y12" gives 7, and the minus of "-3" is not part of the number. Without a digit the
    // limit reads 4, and a number too large for an int stops at INT_MAX. Other codes show the text
    // the way server_text does, prefix and all. The version message appears in English because the
    // German catalogue above has no entry for it.
    const Case cases[] = {
        {"version", "whatever",
         "The server runs a different version of the game. Update the game and try again."},
        {"account", "", "Anmeldung fehlgeschlagen. Starte das Spiel neu."},
        {"too_many", "max 8 players", "Überleben ist für bis zu 8 Spieler."},
        {"too_many", "no number here", "Überleben ist für bis zu 4 Spieler."},
        {"too_many", "", "Überleben ist für bis zu 4 Spieler."},
        {"too_many", "x7y12", "Überleben ist für bis zu 7 Spieler."},
        {"too_many", "limit: 007", "Überleben ist für bis zu 7 Spieler."},
        {"too_many", "-3", "Überleben ist für bis zu 3 Spieler."},
        {"too_many", std::string(5000, '9'),
         "Überleben ist für bis zu " + std::to_string(INT_MAX) + " Spieler."},
        {"too_many", "%d %s", "Überleben ist für bis zu 4 Spieler."},
        {"too_many", "\xd9\xa3 players", "Überleben ist für bis zu 4 Spieler."}, // only 0-9 are digits
        {"lobby_full", "Round won", "Runde gewonnen"},
        {"", "Removed by anti-cheat: aim", "Vom Anti-Cheat entfernt: aim"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::server_error(c.code, c.text), c.out) << c.code << " " << c.text.substr(0, 40);
}

TEST_F(LanguageTest, FallbackFontsPutTheLanguagesOwnFirst) {
    struct Case {
        const char* language;
        const char* system;
        const char* fonts;
    };
    // The language's own font moves to the front and the others keep the order zh, ja, ko: Korean
    // gives ko, zh, ja. A language that needs none of them leaves that order alone.
    const Case cases[] = {
        {"", "ja_JP.UTF-8", "fonts ja zh ko"},
        {"", "de_DE.UTF-8", "fonts zh ja ko"},
        {"", "C", "fonts zh ja ko"},
        {"ko", "ja_JP.UTF-8", "fonts ko zh ja"}, // the choice wins over the system
        {"zh_CN", "", "fonts zh ja ko"},
        {"ja", "", "fonts ja zh ko"},
        {"pt_BR", "", "fonts zh ja ko"},
    };
    for (const Case& c : cases) {
        // Has to be in place before apply_language, which works out the language from it when the
        // choice is empty.
        ScopedLocaleEnv env(c.system);
        game->language = c.language;
        // Drops what earlier calls recorded; the comparison below then also shows that the fonts
        // are installed exactly once.
        dev.calls.clear();
        game->apply_language();
        EXPECT_EQ(dev.calls, (std::vector<std::string>{c.fonts})) << c.language << " / " << c.system;
    }
    // A build without the Japanese font keeps the others in their order.
    dev.fonts_present = {"zh", "ko"};
    game->language = "ja";
    game->apply_language();
    EXPECT_EQ(game->fallback_fonts(),
              (std::vector<std::string>{"assets/fonts/cjk_sc.otf", "assets/fonts/cjk_kr.otf"}));
}

TEST_F(LanguageTest, SetLanguageAppliesSavesAndAnnounces) {
    ScopedCatalogue de("de", GERMAN);
    // Loading the German catalogue also puts it in force. Going back to English first makes the
    // change by set_language visible.
    engine::translator().set_locale("en");
    int announced = 0;
    // The check runs inside the handler, so it fails if the signal is sent before the new language
    // is in force, even if the end result is right.
    game->language_changed.connect([&] {
        ++announced;
        EXPECT_EQ(engine::tr("Round won"), "Runde gewonnen"); // already in force when announced
    });
    game->set_language("de");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(game->language, "de");
    EXPECT_EQ(engine::translator().locale(), "de");

    // The next start reads the choice back and applies it.
    engine::translator().set_locale("en");
    engine::SceneTree tree;
    FakeDevice next;
    // The second device shares the folder of the first and so finds the settings file that
    // set_language wrote.
    next.dir = dev.dir;
    // Joining the tree runs the start-up, which loads the settings; nothing here calls
    // load_settings.
    Game* again = tree.root()->add(make_game(next));
    EXPECT_EQ(again->language, "de");
    EXPECT_EQ(engine::tr("Round won"), "Runde gewonnen");
}

TEST_F(LanguageTest, LanguagesWithoutACatalogueFallBackToEnglish) {
    ScopedCatalogue de("de", GERMAN);
    struct Case {
        const char* code;
        const char* system;
        const char* round_won;
    };
    // A choice without a catalogue goes to English and not to the system's language: "xx" on a
    // German system still gives "Round won". Only an empty choice asks the system.
    const Case cases[] = {
        {"", "de_AT.UTF-8", "Runde gewonnen"}, // the system's language, by its language part
        {"", "ja_JP.UTF-8", "Round won"},      // the system's language has no catalogue
        {"xx", "de_DE", "Round won"},          // unknown code
        {"../../etc/passwd", "de_DE", "Round won"},
        {"en", "de_DE", "Round won"},
        {"de", "ja_JP", "Runde gewonnen"},
    };
    for (const Case& c : cases) {
        ScopedLocaleEnv env(c.system);
        game->set_language(c.code);
        EXPECT_EQ(engine::tr("Round won"), c.round_won) << c.code << " / " << c.system;
        EXPECT_EQ(game->language, c.code); // the choice is kept as made
    }
    for (const LanguageChoice& l : Game::LANGUAGES) EXPECT_FALSE(l.name.empty());
    EXPECT_EQ(Game::LANGUAGES[0].code, "");
}

TEST(ShippedCatalogues, EveryLanguageReadsCleanlyAndFillsItsTemplates) {
    std::string folder = std::string(ORVEL_SOURCE_DIR) + "/assets/translations";
    engine::Translator t;
    // A catalogue added to the folder or taken from it changes this number.
    EXPECT_EQ(t.load_folder(folder), 12u);
    for (const LanguageChoice& l : Game::LANGUAGES) {
        // Neither needs a catalogue: the first choice has no code of its own, and the msgids are
        // the English texts.
        if (l.code.empty() || l.code == "en") continue;
        SCOPED_TRACE(std::string(l.code));
        std::ifstream in(folder + "/" + std::string(l.code) + ".po");
        // Parsed here a second time to get the report. A file that cannot be opened gives an empty
        // text and fails the count of entries below.
        std::string text((std::istreambuf_iterator<char>(in)), {});
        engine::PoCatalogue cat;
        auto report = cat.parse(text);
        EXPECT_EQ(report.dropped, 0u) << "line " << report.first_error_line;
        EXPECT_TRUE(report.plural_header_ok);
        EXPECT_GT(report.entries, 150u);

        t.set_locale(l.code);
        // Shows that the language's own catalogue answers, not one it fell back to.
        EXPECT_EQ(t.catalogue_locale(), l.code);
        EXPECT_NE(t.tr("Fire"), "Fire");
        // Each template keeps its placeholder, so filling it never falls back to English.
        for (int n : {1, 2, 5, 21}) {
            // The four counts reach different plural forms. Under Russian rules 1 and 21 share one
            // form, 2 takes the second and 5 the third; a form without its %d fails only for its
            // own counts.
            std::string kills = t.tr_n("%d kill", "%d kills", n);
            bool ok = false;
            engine::format_printf(kills, {n}, &ok);
            EXPECT_TRUE(ok) << kills;
        }
        for (const char* tmpl : {"Unlocked: %s", "Skin unlocked: %s", "Removed by anti-cheat: %s"}) {
            bool ok = false;
            engine::format_printf(t.tr(tmpl), {"x"}, &ok);
            EXPECT_TRUE(ok) << t.tr(tmpl);
        }
        const char* udp = "Can't reach the game server over UDP (port %d). Check your firewall or network.";
        bool udp_ok = false;
        const std::string udp_text = engine::format_printf(t.tr(udp), {7777}, &udp_ok);
        // The port must also be readable in the result, so a text that fills without complaint but
        // does not show 7777 fails.
        EXPECT_TRUE(udp_ok && udp_text.find("7777") != std::string::npos) << t.tr(udp);
        EXPECT_NE(t.tr("Lost connection to the server."), "Lost connection to the server.");
    }
}

TEST(ShippedCatalogues, EveryLanguageHasTheMatchsAnnouncementsWithTheirPlaceholders) {
    // The round, bomb and pick-up texts of the match client, as it asks for them.
    const char* plain[] = {
        "GO",           "Round won",   "Round lost", "Round drawn", "Halftime: switching sides",
        "Bomb defused", "Frag grenade"};
    struct Printf {
        const char* msgid;
        engine::Variant arg;
        const char* shown; // must appear in the filled text
    };
    // The msgid has to equal the client's text to the character, including the two spaces on each
    // side of the dot. "Zz reason" is in no real sentence, so finding it proves that the argument
    // was put in.
    const Printf printf_texts[] = {
        {"Round %d", int64_t(13), "13"},
        {"Round %d  \u00b7  Defend the sites", int64_t(7), "7"},
        {"Round %d  \u00b7  Plant the bomb", int64_t(7), "7"},
        {"Round won  \u00b7  %s", "Zz reason", "Zz reason"},
        {"Round lost  \u00b7  %s", "Zz reason", "Zz reason"},
        {"Overtime %d", int64_t(2), "2"},
        {"Bomb planted at %s", "B", "B"},
    };
    // Holds a value for every name the three templates below use.
    engine::Dictionary pickup;
    pickup.set("calibre", "9 mm");
    pickup.set("gun", "Zz gun");
    pickup.set("amount", int64_t(30));
    pickup.set("level", int64_t(4));
    const char* named[] = {"{calibre} ammo +{amount}", "{gun} ammo +{amount}", "Level {level}: {gun}"};

    const std::string folder = std::string(ORVEL_SOURCE_DIR) + "/assets/translations";
    for (const LanguageChoice& l : Game::LANGUAGES) {
        if (l.code.empty() || l.code == "en") continue;
        SCOPED_TRACE(std::string(l.code));
        std::ifstream in(folder + "/" + std::string(l.code) + ".po");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        engine::PoCatalogue cat;
        cat.parse(text);
        // Asks the catalogue itself, because tr gives the msgid back for a missing entry and would
        // hide the gap. find gives null instead.
        for (const char* msgid : plain) EXPECT_NE(cat.find({}, msgid), nullptr) << msgid;
        for (const Printf& p : printf_texts) {
            const std::string* tmpl = cat.find({}, p.msgid);
            // tmpl is dereferenced next, so a missing entry has to stop the test, and with it the
            // languages that follow.
            ASSERT_NE(tmpl, nullptr) << p.msgid;
            bool ok = false;
            const std::string filled = engine::format_printf(*tmpl, {p.arg}, &ok);
            EXPECT_TRUE(ok) << *tmpl;
            EXPECT_NE(filled.find(p.shown), std::string::npos) << filled;
        }
        for (const char* msgid : named) {
            const std::string* tmpl = cat.find({}, msgid);
            ASSERT_NE(tmpl, nullptr) << msgid;
            bool ok = false;
            const std::string filled = engine::format_named(*tmpl, pickup, &ok);
            EXPECT_TRUE(ok) << *tmpl;
            // Every value the English text shows is shown by the translation too.
            const std::string english = engine::format_named(msgid, pickup);
            for (const char* value : {"9 mm", "Zz gun", "30", "4"}) {
                // The English text decides what is required. "{gun} ammo +{amount}" becomes "Zz
                // gun ammo +30", so the translation must show "Zz gun" and "30" but not "9 mm" or
                // "4".
                if (english.find(value) != std::string::npos) {
                    EXPECT_NE(filled.find(value), std::string::npos) << filled;
                }
            }
            // A brace left over means a placeholder whose name was changed in the translation and
            // matched no value.
            EXPECT_EQ(filled.find('{'), std::string::npos) << filled;
        }
    }
}

TEST(GameFonts, TheGamesFallbackChainDrawsTheInterfaceSymbols) {
    // The program's own platform, as the language setting installs its fonts.
    auto platform = make_engine_platform();
    const std::vector<std::string> loaded = platform->set_fallback_fonts(Game::CJK_FONTS);
    // back() needs at least one element, so an empty list ends the test here.
    ASSERT_FALSE(loaded.empty());
    EXPECT_NE(loaded.back().find("Symbola"), std::string::npos) << "the symbol face closes the chain";
    auto font = engine::default_font();
    ASSERT_NE(font, nullptr);
    // The interface's symbols, the lobby list's lock among them: glyphs, not boxes.
    auto s = font->shape("\u2605 \u00B7 \u00D7 \u2039 \u203A \u25B8 \u2715 \U0001F512", 18);
    for (const engine::ShapedGlyph& g : s->glyphs) EXPECT_FALSE(g.missing) << "cluster " << g.cluster;
    // The default font outlives this test; without this, later tests would draw with the fallbacks
    // installed here.
    font->set_fallbacks({});
}
