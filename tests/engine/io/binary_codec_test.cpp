/*
 * Tests the byte-level reader and writer and the two formats built on them: tagged Variant values
 * and arrays of 16-bit samples. Round trips show that nothing is lost. Most other cases feed
 * damaged or oversized data, which must be refused without changing the output or trusting a count
 * that the input cannot back up.
 */
#include "engine/io/binary_codec.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Holds the values most likely to be lost: a string with a zero inside, whose length is passed
// because a plain literal would end there, the lowest 64-bit integer, an empty key and an empty
// dictionary.
Variant sample() {
    Array clips{Array{1, 2}, "step"};
    return Dictionary{
        {"version", 4},
        {"flags", Array{true, false, Variant()}},
        {"gain", 0.862},
        {"name", std::string("ui\0bytes", 8)},
        {"tint", Color(0.25f, 0.5f, 1.0f, 0.75f)},
        {"at", glm::vec2(-1.5f, 2.0f)},
        {"pos", glm::vec3(1.0f, -2.0f, 3.5f)},
        {"min", int64_t(INT64_MIN)},
        {"sounds", Dictionary{{"step", clips}, {"", Dictionary{}}}},
    };
}

// Takes int so that values such as 0xff can be listed without a cast; each is cut to one byte.
std::vector<uint8_t> bytes(std::initializer_list<int> b) {
    std::vector<uint8_t> v;
    for (int x : b) v.push_back(uint8_t(x));
    return v;
}

} // namespace

TEST(BytePack, LittleEndianAndStickyFailure) {
    ByteWriter w;
    w.put_u8(0xab);
    w.put_i8(-2);
    w.put_u16(0x1234);
    w.put_i16(-2);
    w.put_u32(0xdeadbeef);
    w.put_f32(1.0f);
    w.put_u64(0x0102030405060708ull);
    // -2 is fe in one byte and fe ff in two. 1.0f has the bits 0x3f800000, so it is stored as 00
    // 00 80 3f.
    EXPECT_EQ(w.data(), bytes({0xab, 0xfe, 0x34, 0x12, 0xfe, 0xff, 0xef, 0xbe, 0xad, 0xde, 0x00,
                               0x00, 0x80, 0x3f, 8,    7,    6,    5,    4,    3,    2,    1}));

    ByteReader r(w.data());
    uint8_t u8 = 0;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    float f = 0;
    uint64_t u64 = 0;
    EXPECT_TRUE(r.get_u8(u8) && r.get_i8(i8) && r.get_u16(u16) && r.get_i16(i16) && r.get_u32(u32) &&
                r.get_f32(f) && r.get_u64(u64));
    EXPECT_EQ(u8, 0xab);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0xdeadbeefu);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_TRUE(r.at_end());

    // A read that does not fit fails, leaves its output and fails every later read too.
    ByteReader short_input(std::string_view("\x01\x02\x03", 3));
    uint32_t out = 77;
    EXPECT_FALSE(short_input.get_u32(out));
    EXPECT_EQ(out, 77u);
    EXPECT_FALSE(short_input.get_u8(u8));
    EXPECT_FALSE(short_input.ok());
    // The failed read consumed nothing, although three of its four bytes were there.
    EXPECT_EQ(short_input.position(), 0u);

    uint8_t raw[8];
    store_u32_le(raw, 0x11223344);
    store_u16_le(raw + 4, 0x5566);
    EXPECT_EQ(load_u32_le(raw), 0x11223344u);
    EXPECT_EQ(load_u16_le(raw + 4), 0x5566);
    EXPECT_EQ(raw[0], 0x44);
}

TEST(BinaryCodec, RoundTripOfEveryType) {
    Variant v = sample();
    std::vector<uint8_t> enc = encode_variant(v);
    ASSERT_FALSE(enc.empty());
    Variant back;
    ASSERT_TRUE(decode_variant(enc, back));
    EXPECT_TRUE(back == v) << back.to_debug_string();
    // Order is compared separately, through the key lists.
    EXPECT_EQ(back.as_dict()->keys(), v.as_dict()->keys()) << "key order is kept";
    EXPECT_EQ(back["min"].as_int(), INT64_MIN);
}

// Cutting a valid encoding anywhere must be refused, never read past the end.
TEST(BinaryCodec, EveryTruncationIsRejected) {
    std::vector<uint8_t> enc = encode_variant(sample());
    // Stops one short of the full size, since the whole encoding is valid.
    for (size_t n = 0; n < enc.size(); ++n) {
        Variant out = "untouched";
        EXPECT_FALSE(decode_variant(std::span(enc.data(), n), out)) << "length " << n;
        EXPECT_EQ(out.as_string(), "untouched");
    }
    std::vector<uint8_t> longer = enc;
    longer.push_back(0);
    Variant out;
    EXPECT_FALSE(decode_variant(longer, out)) << "trailing bytes";
}

TEST(BinaryCodec, HostileInputIsRejected) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    // A container or string starts with a tag byte and a 32-bit little-endian count. "Array count
    // past its elements" claims 3 values and has two nils; the long key claims 240 bytes with one
    // left.
    const Case cases[] = {
        {"unknown tag", bytes({11})},
        {"tag 255", bytes({255})},
        {"string longer than the input", bytes({5, 0xff, 0xff, 0xff, 0xff, 'a'})},
        {"array of 4 billion", bytes({9, 0xff, 0xff, 0xff, 0xff, 0, 0, 0})},
        {"dictionary of 4 billion", bytes({10, 0xff, 0xff, 0xff, 0xff, 0})},
        {"array count past its elements", bytes({9, 3, 0, 0, 0, 0, 0})},
        {"key longer than the input", bytes({10, 1, 0, 0, 0, 0xf0, 0, 0, 0, 0})},
        {"empty input", {}},
    };
    for (const Case& c : cases) {
        Variant out;
        EXPECT_FALSE(decode_variant(c.data, out)) << c.what;
    }

    // Deep nesting: [[[[...]]]] 1000 levels, which would also overflow a careless recursive reader.
    std::vector<uint8_t> deep;
    // Each level is five bytes, an array tag and the count 1; the nil after the loop fills the
    // innermost array.
    for (int i = 0; i < 1000; ++i) deep.insert(deep.end(), {9, 1, 0, 0, 0});
    deep.push_back(0);
    Variant out;
    EXPECT_FALSE(decode_variant(deep, out));

    // At the limit it is fine, one more is refused, and the encoder refuses what could not be read back.
    Variant nested = 1;
    // 32 arrays around a number are the limit. The 33rd makes encode_variant() return an empty
    // vector, its sign of failure.
    for (int i = 0; i < 32; ++i) nested = Array{nested};
    ASSERT_FALSE(encode_variant(nested).empty());
    EXPECT_TRUE(decode_variant(encode_variant(nested), out));
    nested = Array{nested};
    EXPECT_TRUE(encode_variant(nested).empty());

    // The value budget counts every level: 1000 nils in one array, with the budget at 100.
    std::vector<uint8_t> many = {9, 0xe8, 0x03, 0, 0};
    // The count e8 03 is 0x03e8 = 1000, and each nil is a single zero byte. The same bytes pass
    // under the default limits, so only the smaller budget refuses them.
    many.insert(many.end(), 1000, 0);
    EXPECT_TRUE(decode_variant(many, out));
    EXPECT_FALSE(decode_variant(many, out, {.max_depth = 32, .max_values = 100}));
}

TEST(BinaryCodec, SampleArrays) {
    const int16_t clip[] = {0, 32000, -32000, -32768, 32767, 1};
    ByteWriter w;
    w.put_u32(4); // a header of the caller's own
    encode_samples(w, clip);
    // An empty array still writes its count, so b can be read back and its old 9 must be cleared.
    encode_samples(w, {});
    ByteReader r(w.data());
    uint32_t version = 0;
    std::vector<int16_t> a, b = {9};
    ASSERT_TRUE(r.get_u32(version) && decode_samples(r, a) && decode_samples(r, b));
    EXPECT_EQ(a, std::vector<int16_t>(std::begin(clip), std::end(clip)));
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(r.at_end());

    // A count beyond the bytes, an odd byte count, or a count past the cap.
    for (auto data : {bytes({0xff, 0xff, 0xff, 0x7f, 1, 2}), bytes({2, 0, 0, 0, 1, 2, 3})}) {
        // The first input claims 0x7fffffff samples with two bytes present; the second needs four
        // bytes for two samples and has three.
        ByteReader bad(data);
        std::vector<int16_t> out = {5};
        EXPECT_FALSE(decode_samples(bad, out));
        EXPECT_EQ(out, std::vector<int16_t>{5});
    }
    ByteReader capped(w.data());
    // Steps over the caller's four-byte header to reach the first array, whose six samples exceed
    // the cap of 5.
    capped.skip(4);
    EXPECT_FALSE(decode_samples(capped, a, 5));
}
