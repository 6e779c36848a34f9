/*
 * Checks how Variant and Dictionary convert, compare, copy and order values, and how they pass to
 * JSON and back. A read of the wrong type or of a missing key gives the caller's fallback, a null
 * pointer or a nil Variant, so chained lookups need no checks in between. The JSON test compares
 * text dumps, so key order and the way numbers are written count too.
 */
#include "engine/core/variant.h"
#include "engine/core/variant_json.h"

#include <gtest/gtest.h>
#include <limits>

using namespace engine;

TEST(Variant, WrongTypesReadAsAbsent) {
    Dictionary d{{"n", 3}, {"s", "text"}, {"r", 2.5}, {"b", true}, {"whole", 4.0}};
    EXPECT_EQ(d.get_int("s", -1), -1);
    EXPECT_EQ(d.get_string("n", "def"), "def");
    EXPECT_EQ(d.get_bool("n", false), false);
    EXPECT_EQ(d.get_int("r", -1), -1);    // 2.5 is no whole number
    EXPECT_EQ(d.get_int("whole", -1), 4); // 4.0 is
    EXPECT_DOUBLE_EQ(d.get_real("n"), 3.0);
    EXPECT_EQ(d.get_dict("n"), nullptr);
    EXPECT_TRUE(d["missing"].is_nil());
    EXPECT_TRUE(d["n"]["deeper"].is_nil());
    EXPECT_TRUE(Variant(5).at(3).is_nil());
}

TEST(Variant, HugeNumbersDoNotWrap) {
    EXPECT_EQ(Variant(1e300).as_int(-1), -1);
    // Just past the largest int64_t, about 9.22e18, where a bare cast would be undefined.
    EXPECT_EQ(Variant(9.3e18).as_int(-1), -1);
    EXPECT_EQ(Variant(std::numeric_limits<double>::quiet_NaN()).as_int(-1), -1);
    // Fits 64 bits but not 32; its low 32 bits are all zero, so a truncating read would give 0
    // instead of the fallback.
    EXPECT_EQ(Variant(int64_t(1) << 40).as_int32(-1), -1);
    EXPECT_EQ(Variant(-5).as_int32(0), -5);
}

TEST(Variant, CopiesAreDeep) {
    Dictionary inner{{"x", 1}};
    Variant a(Dictionary{{"inner", inner}});
    Variant b = a;
    b.as_dict()->at_or_insert("inner").as_dict()->set("x", 2);
    EXPECT_EQ(a["inner"]["x"].as_int(), 1);
    EXPECT_EQ(b["inner"]["x"].as_int(), 2);
    EXPECT_NE(a, b);
}

TEST(Dictionary, KeepsInsertionOrderAcrossTheIndexThreshold) {
    Dictionary d;
    // k39 goes in first and k0 last, so k38 leads once k39 is erased; k20 holds 19 until it is
    // replaced.
    for (int i = 0; i < 40; ++i) d.set("k" + std::to_string(39 - i), i);
    d.set("k20", -1); // replace in place
    d.erase("k39");
    auto keys = d.keys();
    ASSERT_EQ(keys.size(), 39u);
    EXPECT_EQ(keys.front(), "k38");
    EXPECT_EQ(keys.back(), "k0");
    EXPECT_EQ(d.get_int("k20"), -1);
    EXPECT_FALSE(d.has("k39"));
    // Equality ignores order.
    Dictionary a{{"x", 1}, {"y", 2}}, b{{"y", 2}, {"x", 1}};
    EXPECT_EQ(a, b);
}

TEST(VariantJson, RoundTripKeepsTypesAndOrder) {
    auto j = Json::parse(R"({"z":1,"a":[true,null,2.5,"s"],"big":18446744073709551615,"o":{"k":-3}})");
    Variant v = variant_from_json(j);
    EXPECT_TRUE(v["z"].is_int());
    EXPECT_TRUE(v["a"].at(2).is_real());
    EXPECT_TRUE(v["big"].is_real()); // past int64
    EXPECT_EQ(v["o"]["k"].as_int(), -3);
    EXPECT_EQ(v.as_dict()->keys().front(), "z");
    Json back = variant_to_json(v);
    // This value became a real on the way in, so its text differs and the key is left out on both
    // sides.
    back.erase("big");
    j.erase("big");
    EXPECT_EQ(back.dump(), j.dump());
    // Non-finite reals and engine-only types have a JSON form.
    Variant extra(Dictionary{{"c", Color(1, 0, 0, 1)},
                             {"v", glm::vec3(1, 2, 3)},
                             {"inf", std::numeric_limits<double>::infinity()}});
    EXPECT_EQ(variant_to_json(extra).dump(), R"({"c":"#ff0000ff","v":[1.0,2.0,3.0],"inf":null})");
}
