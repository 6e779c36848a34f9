#include "engine/text/unicode.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Unicode, UpperAndLowerCase) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    const Case pairs[] = {
        {"paused", "PAUSED"},
        {"déjà vu à l'œil", "DÉJÀ VU À L'ŒIL"}, // Latin-1 and Extended-A
        {"ÿ", "Ÿ"},
        {"zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"}, // Polish
        {"čćžšđ", "ČĆŽŠĐ"},
        {"şğüöç", "ŞĞÜÖÇ"},
        {"ăâîșț", "ĂÂÎȘȚ"},                   // Romanian, Latin Extended-B
        {"tiếng việt", "TIẾNG VIỆT"},         // Latin Extended Additional
        {"привет, мир ёж", "ПРИВЕТ, МИР ЁЖ"}, // Cyrillic
        {"українська ґї", "УКРАЇНСЬКА ҐЇ"},
        {"ӂӑӕ", "ӁӐӔ"},
        {"αβγ άέήίόύώ", "ΑΒΓ ΆΈΉΊΌΎΏ"}, // Greek
        {"ｈｅｌｌｏ", "ＨＥＬＬＯ"},
        {"日本語 한국어 123 ★·×", "日本語 한국어 123 ★·×"}, // no case at all
    };
    for (const Case& c : pairs) {
        EXPECT_EQ(to_upper(c.lower), c.upper) << c.lower;
        EXPECT_EQ(to_lower(c.upper), c.lower) << c.upper;
    }
    // Letters whose mapping is not a plain pair.
    EXPECT_EQ(to_upper("straße"), "STRASSE");
    EXPECT_EQ(to_lower("ẞ"), "ß");
    EXPECT_EQ(to_upper("σς"), "ΣΣ");
    EXPECT_EQ(to_upper("µ"), "Μ");
    EXPECT_EQ(to_upper("ı"), "I");
    EXPECT_EQ(to_upper("ǆ ǅ"), "Ǆ Ǆ");
    EXPECT_EQ(to_lower("İ"), "i\xCC\x87");
    // Turkish and Azerbaijani pair dotted and dotless i differently.
    EXPECT_EQ(to_upper("iı", "tr"), "İI");
    EXPECT_EQ(to_lower("Iİ", "tr_TR"), "ıi");
    EXPECT_EQ(to_upper("i", "az"), "İ");
    EXPECT_EQ(to_upper("i", "ru"), "I");
}

// Every one-to-one mapping must come back: a slip in a pair table shows up here.
TEST(Unicode, CharacterMappingsAreConsistent) {
    int mapped = 0;
    for (char32_t c = 0; c < 0x20000; ++c) {
        char32_t u = to_upper_char(c);
        char32_t l = to_lower_char(c);
        if (u != c) {
            ++mapped;
            // Letters with no lower partner of their own (ſ, ı, µ, ς) are the known exceptions.
            if (c != 0x17F && c != 0x131 && c != 0xB5 && c != 0x3C2 && c != 0x1C5 && c != 0x1C8 &&
                c != 0x1CB && c != 0x1F2) {
                EXPECT_EQ(to_lower_char(u), c) << std::hex << uint32_t(c);
            }
            EXPECT_EQ(to_upper_char(u), u) << std::hex << uint32_t(c);
        }
        if (l != c) {
            if (c != 0x130 && c != 0x1E9E && c != 0x1C5 && c != 0x1C8 && c != 0x1CB && c != 0x1F2) {
                EXPECT_EQ(to_upper_char(l), c) << std::hex << uint32_t(c);
            }
            EXPECT_EQ(to_lower_char(l), l) << std::hex << uint32_t(c);
        }
    }
    EXPECT_GT(mapped, 500);
}

TEST(Unicode, InvalidUtf8IsReplacedNotFatal) {
    struct Case {
        std::string in;
        size_t length;
        const char* upper;
    };
    const Case cases[] = {
        {"a\xff"
         "b",
         3,
         "A\xEF\xBF\xBD"
         "B"},                                                       // a byte that never starts a sequence
        {"\x80\x80", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // stray continuation bytes
        {"\xC3", 1, "\xEF\xBF\xBD"},                                 // cut two-byte sequence
        {"\xE2\x82", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // cut three-byte sequence
        {"\xC0\xAF", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong '/'
        {"\xED\xA0\x80", 3, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"\xF4\x90\x80\x80", 4, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {"\xC3\xA9\xF0\x9F\x98\x80", 2, "\xC3\x89\xF0\x9F\x98\x80"},                 // é and an emoji, valid
        {std::string("a\0b", 3), 3, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_length(c.in), c.length);
        std::string up = to_upper(c.in);
        if (c.upper) {
            EXPECT_EQ(up, c.upper);
        }
        EXPECT_TRUE(utf8_is_valid(up));
        EXPECT_TRUE(utf8_is_valid(to_lower(c.in)));
    }
    EXPECT_FALSE(utf8_is_valid("\xff"));
    EXPECT_TRUE(utf8_is_valid("\xEF\xBF\xBD"));
    // Every byte pair, and every cut of a long text, goes through without trouble.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            std::string s{char(a), char(b)};
            EXPECT_TRUE(utf8_is_valid(to_upper(s)));
        }
    std::string text = "Ünïcödé ТЕКСТ ελληνικά 日本";
    for (size_t cut = 0; cut <= text.size(); ++cut) EXPECT_TRUE(utf8_is_valid(to_lower(text.substr(0, cut))));

    EXPECT_EQ(utf8_prefix_bytes("Zoë!", 3), 4u);
    EXPECT_EQ(utf8_prefix_bytes("Zoë!", 10), 5u);
    EXPECT_EQ(utf8_prefix_bytes("", 3), 0u);
}
