/*
 * Parses gettext-style plural headers, or bare expressions, into a PluralRule and checks which
 * form index it gives for a count. Real language rules come first, then two kinds of failure: a
 * header that does not parse replaces the whole rule with the English one, while a fault during
 * evaluation gives the English answer for that count alone. The last test covers long expressions,
 * spacing and field order.
 */
#include "engine/text/plural_rule.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace engine;

namespace {
// For 11 the first test fails on n%100 and the last digit is not 2 to 4, so the index is 2; 21
// gives 0 and 22 gives 1.
const char* RUSSIAN = "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
                      "n%100>=20) ? 1 : 2);";
// Only exactly 1 is singular here, so 21 gives 2 where the Russian rule gives 0.
const char* POLISH = "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<12 || n%100>14) ? 1 : 2);";
// The tests run in order, so 102, with n%100 of 2, misses both ranges and ends at 5, while 103
// gives 3.
const char* ARABIC = "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : "
                     "n%100>=11 ? 4 : 5);";
const char* CZECH = "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;";
// A bare comparison serves as the index: false is 0 and true is 1, so 0 and 1 share the first
// form.
const char* FRENCH = "nplurals=2; plural=(n > 1);";
const char* JAPANESE = "nplurals=1; plural=0;";
const char* ENGLISH = "nplurals=2; plural=n != 1;";
} // namespace

TEST(PluralRule, RealLanguages) {
    struct Case {
        const char* header;
        int64_t n;
        int index;
    };
    // A negative count takes the form of its magnitude: C++ gives -21 % 10 as -1, which would miss
    // the n%10==1 test and not reach index 0.
    const Case cases[] = {
        {RUSSIAN, 0, 2},   {RUSSIAN, 1, 0},    {RUSSIAN, 2, 1},   {RUSSIAN, 4, 1},  {RUSSIAN, 5, 2},
        {RUSSIAN, 11, 2},  {RUSSIAN, 12, 2},   {RUSSIAN, 14, 2},  {RUSSIAN, 21, 0}, {RUSSIAN, 22, 1},
        {RUSSIAN, 111, 2}, {RUSSIAN, 1001, 0}, {RUSSIAN, -21, 0}, {POLISH, 1, 0},   {POLISH, 2, 1},
        {POLISH, 5, 2},    {POLISH, 12, 2},    {POLISH, 21, 2},   {POLISH, 22, 1},  {POLISH, 0, 2},
        {POLISH, 112, 2},  {POLISH, 1002, 1},  {ARABIC, 0, 0},    {ARABIC, 1, 1},   {ARABIC, 2, 2},
        {ARABIC, 3, 3},    {ARABIC, 10, 3},    {ARABIC, 11, 4},   {ARABIC, 99, 4},  {ARABIC, 100, 5},
        {ARABIC, 102, 5},  {ARABIC, 103, 3},   {CZECH, 1, 0},     {CZECH, 3, 1},    {CZECH, 5, 2},
        {FRENCH, 0, 0},    {FRENCH, 1, 0},     {FRENCH, 2, 1},    {JAPANESE, 1, 0}, {JAPANESE, 7, 0},
        {ENGLISH, 0, 1},   {ENGLISH, 1, 0},    {ENGLISH, 2, 1},
    };
    for (const Case& c : cases) {
        PluralRule rule;
        ASSERT_TRUE(rule.parse_header(c.header)) << c.header;
        EXPECT_EQ(rule.index(c.n), c.index) << c.header << " n=" << c.n;
    }
}

// Anything malformed falls back to English: two forms, plural unless n is 1.
TEST(PluralRule, MalformedHeadersFallBackToEnglish) {
    const char* bad[] = {
        "",
        "nplurals=3;",
        "plural=n != 1;",
        "nplurals=3; plural=(n==1 ? 0 : 1;", // unbalanced
        "nplurals=3; plural=n==1 ? 0;",      // ?: without :
        "nplurals=3; plural=n ==;",
        "nplurals=3; plural=x;",
        "nplurals=3; plural=n & 1;",                // not in the subset
        "nplurals=3; plural=99999999999999999999;", // literal past int64
        "nplurals=0; plural=0;",
        "nplurals=abc; plural=0;",
        "nplurals=99; plural=0;",
        "nplurals=-1; plural=0;",
        "nplurals=2; plural=;",
        "nplurals=2; plural=n n;",
    };
    for (const char* h : bad) {
        PluralRule rule;
        EXPECT_FALSE(rule.parse_header(h)) << h;
        EXPECT_TRUE(rule.is_english()) << h;
        // Several of these headers declare 3 forms; a failed parse must not leave that number
        // behind with the English rule.
        EXPECT_EQ(rule.nplurals(), 2) << h;
        EXPECT_EQ(rule.index(1), 0) << h;
        EXPECT_EQ(rule.index(5), 1) << h;
    }
    // Nesting is capped well above what real rules use.
    PluralRule nested;
    EXPECT_TRUE(nested.parse_expression(std::string(8, '(') + "n != 1" + std::string(8, ')'), 2));
    // The accepted depth lies somewhere from 8 up to below 40. The run of ! in the next check has
    // no parentheses, yet must be refused too.
    EXPECT_FALSE(nested.parse_expression(std::string(40, '(') + "n != 1" + std::string(40, ')'), 2));
    EXPECT_FALSE(nested.parse_expression(std::string(1000, '!') + "n", 2));
    EXPECT_TRUE(nested.is_english());

    // A rule that parses once replaced by a bad one is gone.
    PluralRule rule;
    ASSERT_TRUE(rule.parse_header(FRENCH));
    EXPECT_FALSE(rule.parse_header("garbage"));
    // Zero tells the two rules apart: French gives index 0 for it, English gives 1.
    EXPECT_EQ(rule.index(0), 1);
}

// Faults at evaluation time also give the English answer, for that count only.
TEST(PluralRule, EvaluationFaultsFallBackPerCount) {
    PluralRule div;
    ASSERT_TRUE(div.parse_header("nplurals=3; plural=10 / (n - 1) % 3;"));
    EXPECT_EQ(div.index(1), 0) << "division by zero: English rule";
    // Division and remainder group from the left: for n=2, 10 / 1 = 10 and 10 % 3 = 1; for n=3, 10
    // / 2 = 5 and 5 % 3 = 2.
    EXPECT_EQ(div.index(2), 10 % 3);
    EXPECT_EQ(div.index(3), 5 % 3);

    // The English fallback stays inside the language's forms: one form has only index 0.
    PluralRule one;
    ASSERT_TRUE(one.parse_header("nplurals=1; plural=(100 / (n - 1)) % 4;"));
    EXPECT_EQ(one.index(1), 0) << "division by zero in a one-form language";
    EXPECT_EQ(one.index(0), 0) << "result -100 % 4 is out of range";

    PluralRule mod;
    ASSERT_TRUE(mod.parse_header("nplurals=2; plural=n % (n - 1);"));
    EXPECT_EQ(mod.index(1), 0) << "modulo by zero at n=1: English says singular";

    PluralRule out_of_range;
    ASSERT_TRUE(out_of_range.parse_header("nplurals=2; plural=n;"));
    EXPECT_EQ(out_of_range.index(0), 0);
    EXPECT_EQ(out_of_range.index(1), 1);
    EXPECT_EQ(out_of_range.index(7), 1) << "index 7 of 2 forms: English rule";

    // Huge counts wrap instead of trapping.
    PluralRule big;
    ASSERT_TRUE(big.parse_header("nplurals=3; plural=n * n * n + n - 1 > 0 ? 2 : 1;"));
    // 3037000500 is the smallest integer whose square exceeds the int64 maximum, so n * n alone
    // already overflows. The wrapped sign is not pinned down; the check asks only for an index
    // that is not negative.
    for (int64_t n :
         {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t(3037000500)})
        EXPECT_GE(big.index(n), 0);
    PluralRule ru;
    ASSERT_TRUE(ru.parse_header(RUSSIAN));
    // The smallest int64 has no positive counterpart in the type. The two magnitudes end in 8 and
    // 7, so both belong to form 2.
    EXPECT_EQ(ru.index(std::numeric_limits<int64_t>::min()), ru.index(std::numeric_limits<int64_t>::max()));
}

TEST(PluralRule, LongButFlatExpressionsAreFine) {
    // "n==1 || n==2 || ... || n==100": a long chain, shallow nesting.
    std::string expr = "n==1";
    // A hundred comparisons joined at one level must not use up the nesting limit. The text is
    // under 900 characters, so it also stays within the length cap that refuses the 2001
    // characters below.
    for (int i = 2; i <= 100; ++i) expr += " || n==" + std::to_string(i);
    PluralRule rule;
    ASSERT_TRUE(rule.parse_expression(expr, 2));
    EXPECT_EQ(rule.index(100), 1);
    EXPECT_EQ(rule.index(101), 0);
    EXPECT_FALSE(rule.parse_expression(std::string(2000, ' ') + "n", 2)) << "length cap";
    EXPECT_TRUE(rule.parse_header("  nplurals = 2 ;  plural = ( n != 1 ) ;  "));
    EXPECT_EQ(rule.index(2), 1);
    EXPECT_TRUE(rule.parse_header("plural=!(n==1); nplurals=2")) << "fields in either order";
    // The ! turns the comparison round: n=1 gives 0 and n=3 gives 1, the same split as n != 1.
    EXPECT_EQ(rule.index(1), 0);
    EXPECT_EQ(rule.index(3), 1);
}
