/*
 * Parses gettext PO text into catalogues and checks what lookups then return. Tests on data files
 * go through load, which reads and parses a file and hands back the catalogue with its report; str
 * then turns the returned pointer into comparable text. An entry is keyed by context and msgid
 * together, and a plural lookup picks its form with the catalogue's own rule. Damaged, fuzzy,
 * obsolete or untranslated entries must come back as null without costing the rest of the file.
 */
#include "engine/io/file_io.h"
#include "engine/text/po_catalogue.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

PoCatalogue load(const char* name, PoCatalogue::ParseReport* report = nullptr) {
    std::string text;
    // EXPECT_EQ does not stop the test, so after a failed read the parser still runs on whatever
    // text holds.
    EXPECT_EQ(read_whole_file(std::string(ORVEL_SOURCE_DIR "/tests/engine/text/data/") + name, text),
              FileStatus::Ok);
    PoCatalogue cat;
    PoCatalogue::ParseReport r = cat.parse(text);
    if (report) *report = r;
    return cat;
}

std::string str(const std::string* s) {
    return s ? *s : "<none>";
}

} // namespace

TEST(PoCatalogue, EntriesContextsAndSkippedOnes) {
    PoCatalogue::ParseReport r;
    PoCatalogue ru = load("ru.po", &r);
    EXPECT_EQ(r.dropped, 0u);
    EXPECT_TRUE(r.plural_header_ok);
    EXPECT_EQ(ru.language(), "ru");
    EXPECT_EQ(ru.plural_rule().nplurals(), 3);

    EXPECT_EQ(str(ru.find("", "PAUSED")), "ПАУЗА");
    // One msgid has three translations here, told apart by context alone.
    EXPECT_EQ(str(ru.find("chat", "All")), "Всем");
    EXPECT_EQ(str(ru.find("preset", "All")), "Все");
    EXPECT_EQ(str(ru.find("", "All")), "Всё");
    EXPECT_EQ(ru.find("scoreboard", "All"), nullptr) << "an unknown context does not fall back to none";
    EXPECT_EQ(ru.find("", "RESUME"), nullptr) << "fuzzy";
    EXPECT_EQ(ru.find("", "SETTINGS"), nullptr) << "empty translation";
    EXPECT_EQ(ru.find("", "Old text"), nullptr) << "obsolete";
    EXPECT_EQ(ru.find("", ""), nullptr) << "the header is no translation";
    EXPECT_EQ(str(ru.find("", "Line one\nline \"two\"")), "Строка один\nстрока «два»");
}

TEST(PoCatalogue, ThreePluralForms) {
    PoCatalogue ru = load("ru.po");
    PoCatalogue pl = load("pl.po");
    struct Case {
        int64_t n;
        const char* ru;
        const char* pl;
    };
    // 21 takes the singular form in Russian but the many form in Polish, while 22 and 102 take the
    // few form in both. 112 ends in 2, yet 112 % 100 is 12, and the teens go to the many form.
    const Case cases[] = {
        {0, "%d убийств", "%d zabójstw"},     {1, "%d убийство", "%d zabójstwo"},
        {2, "%d убийства", "%d zabójstwa"},   {5, "%d убийств", "%d zabójstw"},
        {11, "%d убийств", "%d zabójstw"},    {21, "%d убийство", "%d zabójstw"},
        {22, "%d убийства", "%d zabójstwa"},  {112, "%d убийств", "%d zabójstw"},
        {102, "%d убийства", "%d zabójstwa"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(ru.find_plural("", "%d kill", c.n)), c.ru) << c.n;
        EXPECT_EQ(str(pl.find_plural("", "%d kill", c.n)), c.pl) << c.n;
    }
    PoCatalogue ja = load("ja.po");
    EXPECT_EQ(str(ja.find_plural("", "%d kill", 1)), "%dキル");
    EXPECT_EQ(str(ja.find_plural("", "%d kill", 5)), "%dキル");
}

// de.po has a broken Plural-Forms and several broken entries; the good ones survive.
TEST(PoCatalogue, DamagedHeaderAndEntries) {
    PoCatalogue::ParseReport r;
    PoCatalogue de = load("de.po", &r);
    EXPECT_FALSE(r.plural_header_ok);
    EXPECT_TRUE(de.plural_rule().is_english());
    EXPECT_EQ(r.dropped, 5u);
    // The three are PAUSED, RESUME and the kill plural looked up below; the header is not counted.
    EXPECT_EQ(r.entries, 3u);
    EXPECT_EQ(str(de.find("", "PAUSED")), "PAUSIERT");
    EXPECT_EQ(str(de.find("", "RESUME")), "FORTSETZEN");
    EXPECT_EQ(str(de.find_plural("", "%d kill", 1)), "%d Abschuss");
    EXPECT_EQ(str(de.find_plural("", "%d kill", 3)), "%d Abschüsse");
    EXPECT_EQ(de.find("", "twice"), nullptr);
    EXPECT_EQ(de.find("", "twice again"), nullptr);
    EXPECT_EQ(de.find("", "plain, then plural"), nullptr);
}

TEST(PoCatalogue, RepeatedEntryReplacesTheEarlierAndCountsOnce) {
    PoCatalogue cat;
    // The second "Play" overwrites "A" with "B", and the one under "menu" has a key of its own, so
    // three entries in the text leave two.
    const PoCatalogue::ParseReport r =
        cat.parse("msgid \"Play\"\nmsgstr \"A\"\n\nmsgid \"Play\"\nmsgstr \"B\"\n\n"
                  "msgctxt \"menu\"\nmsgid \"Play\"\nmsgstr \"C\"\n");
    EXPECT_EQ(r.entries, 2u);
    EXPECT_EQ(cat.size(), 2u);
    EXPECT_EQ(str(cat.find("", "Play")), "B");
    EXPECT_EQ(str(cat.find("menu", "Play")), "C");
}

TEST(PoCatalogue, SyntaxCornerCases) {
    struct Case {
        const char* what;
        const char* text;
        const char* msgid;
        const char* expected; // nullptr: no translation
    };
    // The stray string costs the entry right after it, though that entry's own lines are sound.
    const Case cases[] = {
        {"entries without blank lines between them", "msgid \"a\"\nmsgstr \"A\"\nmsgid \"b\"\nmsgstr \"B\"\n",
         "b", "B"},
        {"CRLF line ends", "msgid \"a\"\r\nmsgstr \"A\"\r\n", "a", "A"},
        {"byte order mark", "\xEF\xBB\xBFmsgid \"a\"\nmsgstr \"A\"\n", "a", "A"},
        {"no final line end", "msgid \"a\"\nmsgstr \"A\"", "a", "A"},
        {"cut inside a string", "msgid \"a\"\nmsgstr \"A", "a", nullptr},
        {"msgid without msgstr", "msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"B\"\n", "a", nullptr},
        {"continuation without a keyword", "\"stray\"\nmsgid \"a\"\nmsgstr \"A\"\n", "a", nullptr},
        {"quote inside a string", "msgid \"a\"\nmsgstr \"A\"B\"\n", "a", nullptr},
        {"plural form index too large", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[99] \"A\"\n", "a", nullptr},
        {"repeated plural form", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"A\"\nmsgstr[0] \"B\"\n", "a",
         nullptr},
        {"fuzzy applies to its own entry only",
         "#, fuzzy\nmsgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\"\nmsgstr \"B\"\n", "b", "B"},
        {"unknown keyword", "msgid \"a\"\nmsgstrx \"A\"\n", "a", nullptr},
        {"escapes", "msgid \"t\\tab\"\nmsgstr \"\\\\\\\"\\n\"\n", "t\tab", "\\\"\n"},
    };
    for (const Case& c : cases) {
        PoCatalogue cat;
        cat.parse(c.text);
        const std::string* got = cat.find("", c.msgid);
        // expected has to be tested for null first, since comparing a std::string with a null char
        // pointer is undefined.
        if (c.expected)
            EXPECT_EQ(str(got), c.expected) << c.what;
        else
            EXPECT_EQ(got, nullptr) << c.what << ": " << str(got);
    }
    // Garbage of every byte value parses to nothing without trouble.
    std::string garbage;
    // For i = 8k + r the byte is (25k + 131r) modulo 256. As 25 is odd, 256 successive k reach
    // every byte value.
    for (int i = 0; i < 20000; ++i) garbage += char((i * 131 + (i >> 3)) & 0xff);
    PoCatalogue cat;
    cat.parse(garbage);
    EXPECT_EQ(cat.size(), 0u);
}
