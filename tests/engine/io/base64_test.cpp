/*
 * Checks the base64, base64url and hex codecs in both directions. Good input must round-trip, and
 * malformed input must be refused with the output vector left as it was. The standard form
 * requires padding and the URL form refuses it, so the two decoders have separate lists of bad
 * texts.
 */
#include "engine/io/base64.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
std::string text_of(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}
} // namespace

TEST(Base64, KnownVectors) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, coded] : vectors) {
        EXPECT_EQ(base64_encode(as_bytes(plain)), coded);
        std::vector<uint8_t> out;
        ASSERT_TRUE(base64_decode(coded, out)) << coded;
        EXPECT_EQ(text_of(out), plain);

        // The URL form is the same text without padding. For the empty vector find_last_not_of
        // gives npos, and npos + 1 wraps to 0, so erase stays in range.
        std::string url = coded;
        url.erase(url.find_last_not_of('=') + 1);
        EXPECT_EQ(base64url_encode(as_bytes(plain)), url);
        // out still holds the previous result, so a decoder that appended would fail here.
        ASSERT_TRUE(base64url_decode(url, out)) << url;
        EXPECT_EQ(text_of(out), plain);
    }
    // The alphabets differ only in the last two characters.
    const uint8_t high[] = {0xfb, 0xff, 0xbf};
    // The three bytes split into the 6-bit values 62, 63, 62, 63, the two places where the
    // alphabets differ.
    EXPECT_EQ(base64_encode(high), "+/+/");
    EXPECT_EQ(base64url_encode(high), "-_-_");

    // A 16-byte share code is 22 characters.
    std::vector<uint8_t> code(16);
    for (size_t i = 0; i < code.size(); ++i) code[i] = uint8_t(i * 37 + 1);
    std::string text = base64url_encode(code);
    // 16 bytes are 128 bits: 21 characters hold 126, and one more holds the last two.
    EXPECT_EQ(text.size(), 22u);
    std::vector<uint8_t> back;
    ASSERT_TRUE(base64url_decode(text, back));
    EXPECT_EQ(back, code);
}

TEST(Base64, DecodersAreStrict) {
    const char* bad_url[] = {
        "Zg==", // padding
        "Zg=",   "Zm9v YmFy", "Zm9v\n", " Zm9v", "Zm+v", "Zm/v", "Zm9v*",
        "Z",     // 6 bits: no encoder writes one character
        "Zm9vY", // the same after a full group
        "Zh",    // 'h' leaves non-zero bits after the byte
        "Zm9=",  "\xC3\xA9",
    };
    for (const char* t : bad_url) {
        // The 42 shows whether a failed decode touched the output.
        std::vector<uint8_t> out = {42};
        EXPECT_FALSE(base64url_decode(t, out)) << t;
        EXPECT_EQ(out, std::vector<uint8_t>{42}) << t;
    }
    // Padding must be complete and stand only at the end. In "Zm9=" the '9' is 61, whose low two
    // bits 01 belong to no byte.
    const char* bad_std[] = {
        "Zg",   "Zg=",  "Zg===", "====", "Z===", "Zm9v=",    "Zg==Zg==",
        "Z=g=", "Zh==", "Zm9=",  "Zm-v", "Zm_v", "Zm9v\r\n", " Zm9v",
    };
    for (const char* t : bad_std) {
        std::vector<uint8_t> out = {42};
        EXPECT_FALSE(base64_decode(t, out)) << t;
        EXPECT_EQ(out, std::vector<uint8_t>{42}) << t;
    }
}

// Encoding writes lower case, decoding takes both.
TEST(Hex, EncodeDecode) {
    const uint8_t key[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(hex_encode(key), "000fa5ff");
    std::vector<uint8_t> out;
    ASSERT_TRUE(hex_decode("000FA5ff", out));
    EXPECT_EQ(out, std::vector<uint8_t>(std::begin(key), std::end(key)));
    ASSERT_TRUE(hex_decode("", out));
    EXPECT_TRUE(out.empty());
    for (const char* t : {"0", "abc", "0g", "0x00", " 00", "00 "}) {
        out = {1};
        EXPECT_FALSE(hex_decode(t, out)) << t;
        EXPECT_EQ(out, std::vector<uint8_t>{1});
    }
}
