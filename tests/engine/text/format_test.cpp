/*
 * Checks printf-style and brace-named formatting against tables of templates, then the variants
 * that take an English template when the translated one does not fit the arguments. A placeholder
 * that cannot be filled stays in the output as written while the others are still replaced, and ok
 * reports the mismatch. The fallback tests build on the same distinction: a mismatch selects the
 * English text, while unused arguments do not.
 */
#include "engine/text/format.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace engine;

TEST(Format, PrintfCases) {
    struct Case {
        const char* tmpl;
        std::vector<Variant> args;
        const char* expected;
        bool ok;
    };
    // The sign counts toward the width: -5 already fills %02d, while %04d leaves room for two
    // zeros. "Zoë" is four bytes but three code points, so width 9 adds six spaces. The tie in
    // %.0f of 2.5 goes to the even digit, 2.
    const Case cases[] = {
        {"%d kills", {3}, "3 kills", true},
        {"%2d kill", {7}, " 7 kill", true},
        {"%2d kill", {123}, "123 kill", true},
        {"%d:%02d", {3, 5}, "3:05", true},
        {"%02d", {-5}, "-5", true},
        {"%04d", {-5}, "-005", true},
        {"%-9s|", {"Zoë"}, "Zoë      |", true}, // width in code points
        {"%-9s|", {"Кирилл"}, "Кирилл   |", true},
        {"%9s|", {"日本"}, "       日本|", true},
        {"%-9s|", {"averyverylongname"}, "averyverylongname|", true},
        {"%.2f", {3.14159}, "3.14", true},
        {"%.2fx", {1.5}, "1.50x", true},
        {"%.0f", {2.5}, "2", true},
        {"%f", {1}, "1.000000", true},
        {"%.2f", {-0.004}, "-0.00", true},
        {"%d%%", {50}, "50%", true},
        {"100%%", {}, "100%", true},
        {"%+d", {5}, "+5", true},
        {"%d", {2.9}, "2", true}, // truncates toward zero
        {"%d", {-2.9}, "-2", true},
        {"%d", {int64_t(INT64_MIN)}, "-9223372036854775808", true},
        {"%s", {2.5}, "2.5", true},
        {"%s", {0.1}, "0.1", true},
        {"%s %s %s", {true, 12, Variant()}, "true 12 ", true},
        {"%s   (%s, %s)", {"YOU WIN", "Gun game", "Yard"}, "YOU WIN   (Gun game, Yard)", true},
        {"no placeholders", {1, 2}, "no placeholders", true}, // extra arguments are fine
        {"%s", {"%d %s %n"}, "%d %s %n", true},               // arguments are never re-read
        // Mismatches: the placeholder stays as written and ok turns false.
        {"%d", {"text"}, "%d", false},
        {"%d", {true}, "%d", false},
        {"%d", {std::numeric_limits<double>::quiet_NaN()}, "%d", false},
        {"%d", {1e300}, "%d", false},
        {"%f", {"x"}, "%f", false},
        {"%s and %s", {"one"}, "one and %s", false},
        {"%d", {}, "%d", false},
        {"%n", {1}, "%n", false},
        {"%x", {255}, "%x", false},
        {"%5$s", {1}, "%5$s", false},
        {"%*d", {3, 4}, "%*d", false},
        {"%.2s", {"abc"}, "%.2s", false},
        {"%300d", {1}, "%300d", false}, // width cap
        {"%.99f", {1.0}, "%.99f", false},
        {"50%", {}, "50%", false},
        {"%", {1}, "%", false},
        {"%ld", {1}, "%ld", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected result, so a call that never writes ok fails the
        // check.
        bool ok = !c.ok;
        EXPECT_EQ(format_printf(c.tmpl, c.args, &ok), c.expected) << c.tmpl;
        EXPECT_EQ(ok, c.ok) << c.tmpl;
    }
}

TEST(Format, WidthCountsInvalidBytesAsOneEach) {
    // Neither byte can occur in valid UTF-8; each takes one column, which leaves 4 - 2 = 2 spaces
    // of padding.
    EXPECT_EQ(format_printf("%4s|", {std::string("\xff\xfe")}), std::string("  \xff\xfe|"));
}

TEST(Format, NamedPlaceholders) {
    struct Case {
        const char* tmpl;
        const char* expected;
        bool ok;
    };
    Dictionary values{{"level", 3}, {"gun", "AK"}, {"time", "1:05"}, {"count", 4}, {"ratio", 0.5}};
    // Braces that do not enclose a usable name, as in {} or {le vel}, are plain text and leave ok
    // true. Only a well-formed name absent from the dictionary, as {missing}, turns it false.
    const Case cases[] = {
        {"Level {level}: {gun}", "Level 3: AK", true},
        {"Searching  {time}   ·   {count} in queue", "Searching  1:05   ·   4 in queue", true},
        {"{level}{level}", "33", true},
        {"{ratio}", "0.5", true},
        {"{} {not closed {level}", "{} {not closed 3", true},
        {"{le vel} {gun!}", "{le vel} {gun!}", true},
        {"{missing} {gun}", "{missing} AK", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(format_named(c.tmpl, values, &ok), c.expected) << c.tmpl;
        EXPECT_EQ(ok, c.ok) << c.tmpl;
    }
    // A value that looks like a placeholder is not expanded again.
    EXPECT_EQ(format_named("{a} {b}", Dictionary{{"a", "{b}"}, {"b", "x"}}), "{b} x");
}

TEST(Format, EnglishFallback) {
    const Variant args[] = {3};
    EXPECT_EQ(format_or_english("Волна %d", "Wave %d", args), "Волна 3");
    // Two placeholders meet one argument, so the translated template fails and the English one is
    // used whole, rather than a half-filled translation.
    EXPECT_EQ(format_or_english("Волна %s из %d", "Wave %d", args), "Wave 3");
    EXPECT_EQ(format_or_english("Волна", "Wave %d", args), "Волна") << "a form may leave the number out";
    // The key x is not in the dictionary, which counts as a mismatch in the same way.
    EXPECT_EQ(format_named_or_english("{x} уровень", "Level {level}", Dictionary{{"level", 2}}), "Level 2");
}
