/*
 * Checks the JSON helpers against hostile or mistyped input: parsing reports failure through an
 * empty optional, getters fall back to the caller's default, and lookups return null pointers. The
 * getter table runs each value through the int, int64 and real readers, so that range and type
 * rules are compared side by side. The last test covers the text that json_dump produces.
 */
#include "engine/io/json_util.h"

#include <gtest/gtest.h>
#include <limits>

using namespace engine;

TEST(Json, ParsingNeverThrows) {
    const char* bad[] = {
        "",           "{",       "}",      "{\"a\":}", "[1,]", "nul",      "01",   "1 2",
        "{\"a\":1}x", "\"\\x\"", "\"open", "{'a': 1}", "NaN",  "Infinity", "\xff", "[1e99999]",
    };
    // Covers an unknown escape, a leading zero, single quotes, a byte that is not UTF-8 and a
    // number too large for a double.
    for (const char* t : bad) EXPECT_FALSE(parse_json(t).has_value()) << t;
    EXPECT_TRUE(parse_json(" {\"a\": [1, 2.5, \"x\", null, true]} ").has_value());
    EXPECT_TRUE(parse_json("3").has_value());
    // parse_json accepts a value of any kind at the top; this variant requires an object.
    EXPECT_FALSE(parse_json_object("3").has_value());
    EXPECT_FALSE(parse_json_object("[]").has_value());
    EXPECT_TRUE(parse_json_object("{}").has_value());
}

TEST(Json, NestingIsCapped) {
    // Builds balanced arrays: nested(3) is "[[[]]]".
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse_json(nested(JSON_MAX_DEPTH)).has_value());
    EXPECT_FALSE(parse_json(nested(JSON_MAX_DEPTH + 1)).has_value());
    // Depth far beyond the cap must come back as an ordinary failure; unbounded recursion could
    // exhaust the stack here.
    EXPECT_FALSE(parse_json(nested(100000)).has_value());
    EXPECT_FALSE(parse_json(std::string(100000, '{')).has_value());
    // Brackets inside strings do not count, escaped quotes included.
    std::string in_string = "{\"k\": \"\\\"" + std::string(200, '[') + "\"}";
    // The string begins with an escaped quote. A scanner that took it for the end of the string
    // would count the 200 brackets as nesting.
    EXPECT_TRUE(parse_json(in_string).has_value());
    EXPECT_TRUE(parse_json(nested(3), 3).has_value());
    EXPECT_FALSE(parse_json(nested(4), 3).has_value());
}

TEST(Json, TypedGettersTreatWrongTypesAsAbsent) {
    auto j = parse_json(R"({
        "int": 7, "neg": -3, "real": 2.75, "negreal": -2.75, "whole_real": 3.0, "str": "7", "bool": true,
        "null": null, "arr": [1], "obj": {"x": 1},
        "big": 3000000000, "huge": 18446744073709551615, "e": 1e300, "i64max": 9223372036854775807,
        "two63": 9223372036854775808.0, "i32min": -2147483648, "below32": -2147483649
    })");
    ASSERT_TRUE(j.has_value());
    struct Case {
        const char* key;
        int32_t as_int;
        int64_t as_int64;
        double as_real;
    };
    // The defaults equal no value in the document, so a result of -99 or -99.5 can only be the
    // fallback.
    const int32_t D32 = -99;
    const int64_t D64 = -99;
    const double DR = -99.5;
    // Values out of range give the default instead of wrapping: 3000000000 cast to 32 bits would
    // be -1294967296. "two63" is one more than the largest int64_t, but that maximum rounds to the
    // same double, so a range check done in doubles with <= would wrongly accept it. For the same
    // reason the real readings of "i64max" and "two63" are equal.
    const Case cases[] = {
        {"int", 7, 7, 7.0},
        {"neg", -3, -3, -3.0},
        {"real", 2, 2, 2.75}, // whole-number reads truncate toward zero
        {"negreal", -2, -2, -2.75},
        {"whole_real", 3, 3, 3.0},
        {"str", D32, D64, DR}, // a number in a string is still a string
        {"bool", D32, D64, DR},
        {"null", D32, D64, DR},
        {"arr", D32, D64, DR},
        {"obj", D32, D64, DR},
        {"missing", D32, D64, DR},
        {"big", D32, 3000000000LL, 3e9},
        {"huge", D32, D64, 18446744073709551615.0},
        {"e", D32, D64, 1e300},
        {"i64max", D32, std::numeric_limits<int64_t>::max(), 9223372036854775807.0},
        {"two63", D32, D64, 9223372036854775808.0},
        {"i32min", std::numeric_limits<int32_t>::min(), -2147483648LL, -2147483648.0},
        {"below32", D32, -2147483649LL, -2147483649.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_get_int(*j, c.key, D32), c.as_int) << c.key;
        EXPECT_EQ(json_get_int64(*j, c.key, D64), c.as_int64) << c.key;
        EXPECT_EQ(json_get_real(*j, c.key, DR), c.as_real) << c.key;
    }
    EXPECT_TRUE(json_get_bool(*j, "bool", false));
    EXPECT_FALSE(json_get_bool(*j, "int", false)) << "1 is no truth value";
    EXPECT_EQ(json_get_string(*j, "str", "d"), "7");
    EXPECT_EQ(json_get_string(*j, "int", "d"), "d");
    EXPECT_NE(json_get_object(*j, "obj"), nullptr);
    EXPECT_EQ(json_get_object(*j, "arr"), nullptr);
    EXPECT_NE(json_get_array(*j, "arr"), nullptr);
    EXPECT_EQ(json_get_array(*j, "obj"), nullptr);
    // A key holding null counts as present here, although the typed getters return their default
    // for it.
    EXPECT_TRUE(json_has(*j, "null"));
    EXPECT_FALSE(json_has(*j, "missing"));

    // Lookups on things that are not objects or arrays.
    Json arr = Json::array({1, 2});
    // An array index written as text is not a key.
    EXPECT_EQ(json_find(arr, "0"), nullptr);
    EXPECT_EQ(json_get_int(arr, "0", 5), 5);
    EXPECT_EQ(json_get_int(Json(), "a", 5), 5);
    // Must be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(json_at(arr, 1), nullptr);
    EXPECT_EQ(json_as_int(*json_at(arr, 1)), 2);
    EXPECT_EQ(json_at(arr, 2), nullptr);
    EXPECT_EQ(json_at(*j, 0), nullptr);
}

TEST(Json, CompactShortestAndSafeOutput) {
    Json j = Json::object();
    j["a"] = 0.1;
    j["b"] = 1.0;
    j["c"] = 1.0 / 3.0;
    j["d"] = Json::array({1, "x", nullptr});
    j["bad"] = std::string("ok\xff\xfe");
    std::string s = json_dump(j);
    // Keys come out in insertion order; sorted, "bad" would stand before "c". The two invalid
    // bytes become one U+FFFD (EF BF BD) each, and 1.0 keeps its ".0".
    EXPECT_EQ(s, "{\"a\":0.1,\"b\":1.0,\"c\":0.3333333333333333,\"d\":[1,\"x\",null],\"bad\":"
                 "\"ok\xEF\xBF\xBD\xEF\xBF\xBD\"}");
    auto back = parse_json(s);
    ASSERT_TRUE(back.has_value());
    // The sixteen digits written are enough to restore the same double.
    EXPECT_EQ((*back)["c"].get<double>(), 1.0 / 3.0);
    // Integers and reals compare by value.
    EXPECT_EQ(*parse_json("3"), *parse_json("3.0"));
}
