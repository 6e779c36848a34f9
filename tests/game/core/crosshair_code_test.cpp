/*
 * Checks the text codes that carry the crosshair settings from one player to another. Game writes
 * the settings as sixteen bytes in base64url after a fixed prefix, and the tests build the same
 * form by hand to compare it in both directions. A code with a wrong form, version, style or
 * colour is refused and leaves the settings alone, while an amount outside its range is clamped.
 * The fixture counts change signals and looks for the settings file, so a test can tell whether a
 * code was really applied.
 */
#include "engine/io/base64.h"
#include "tests/game/core/fake_platform.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using namespace orvel;

namespace {

// Bytes of the default settings: version 1, cross, white, size 7, thickness 2, gap 5, dynamic,
// dot, opacity 85, no outline, outline 1, dot 2, spread 100, custom (77, 255, 102).
const std::vector<uint8_t> DEFAULT_BYTES = {1, 0, 0, 7, 2, 5, 1, 1, 85, 0, 1, 2, 100, 77, 255, 102};
// Sixteen bytes make 22 characters without padding: fifteen fill the first 20, and the last byte,
// 102, becomes "Zg". Those two characters hold twelve bits, so the low four of "g" are spare and
// must be zero.
constexpr const char* DEFAULT_CODE = "OVCH-AQAABwIFAQFVAAECZE3_Zg";

std::string code_of(std::vector<uint8_t> bytes) {
    return "OVCH-" + engine::base64url_encode(bytes);
}

// Changes one byte and leaves the others at their defaults, so the outcome of a test can come from
// that byte alone.
std::vector<uint8_t> with(size_t index, uint8_t value) {
    std::vector<uint8_t> b = DEFAULT_BYTES;
    b[index] = value;
    return b;
}

class CrosshairCodeTest : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    std::unique_ptr<Game> game;
    int applied = 0;
    void SetUp() override {
        dev.dir = tmp.path;
        game = make_game(dev);
        game->settings_changed.connect([this] { ++applied; });
    }
    // Takes a snapshot of the saved settings in the order of Game::saved(), so comparing two of
    // them also shows a change to a setting that has nothing to do with the crosshair.
    std::vector<engine::Variant> all_settings() const {
        std::vector<engine::Variant> out;
        for (const SettingInfo& s : Game::saved()) out.push_back(game->get_setting(s.name));
        return out;
    }
    // The folder starts empty for each test, so the file exists only if something in the test
    // saved.
    bool saved() const { return std::filesystem::exists(dev.dir + "/settings.cfg"); }
};

} // namespace

TEST_F(CrosshairCodeTest, DefaultSettingsMakeAKnownCodeThatReadsBack) {
    EXPECT_EQ(game->crosshair_code(), DEFAULT_CODE);
    EXPECT_EQ(code_of(DEFAULT_BYTES), DEFAULT_CODE);

    auto defaults = all_settings();
    game->ch_size = 20;
    game->ch_dot = false;
    game->crosshair_style = CrosshairStyle::CIRCLE;
    ASSERT_TRUE(game->apply_crosshair_code(DEFAULT_CODE));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(saved());

    // Everything is back but the custom colour, which comes back at 8 bits per component.
    EXPECT_FLOAT_EQ(game->ch_custom.r, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(game->ch_custom.g, 1.0f);
    EXPECT_FLOAT_EQ(game->ch_custom.b, 102.0f / 255.0f);
    // The default red of 0.3 becomes 0.3 * 255 = 76.5, stored as 77, and reads back as about
    // 0.302. The exact colour is put back so that the snapshots can be compared as a whole.
    game->ch_custom = engine::Color(0.3f, 1.0f, 0.4f);
    EXPECT_EQ(all_settings(), defaults);
}

TEST_F(CrosshairCodeTest, MalformedCodesAreRefusedWithoutAnyChange) {
    game->ch_size = 11;
    game->ch_color = 8;
    auto before = all_settings();
    std::string good = code_of(DEFAULT_BYTES);
    // Fifteen and seventeen bytes still encode to well-formed base64url, so these two codes test
    // the check on the byte count and not the one on the alphabet.
    std::vector<uint8_t> fifteen(DEFAULT_BYTES.begin(), DEFAULT_BYTES.end() - 1);
    std::vector<uint8_t> seventeen = DEFAULT_BYTES;
    seventeen.push_back(0);
    const std::string refused[] = {
        "",
        "OVCH-",
        "ovch-AQAABwIFAQFVAAECZE3_Zg",      // the prefix is upper case
        "OVCH AQAABwIFAQFVAAECZE3_Zg",      // a blank for the dash
        "AQAABwIFAQFVAAECZE3_Zg",           // no prefix
        "XOVCH-AQAABwIFAQFVAAECZE3_Zg",     // something before it
        "OVCH-AQAABwIFAQFVAAECZE3_Zg==",    // padding
        "OVCH-AQAABwIFAQFVAAECZE3_Zg=",     // padding
        "OVCH-AQAABwIFAQF VAAECZE3_Zg",     // a blank inside
        "OVCH- AQAABwIFAQFVAAECZE3_Zg",     // a blank right after the prefix
        "OVCH-AQAABwIFAQFVAAEC\nZE3_Zg",    // a line break inside
        "OVCH-AQAABwIFAQFVAAECZE3/Zg",      // the standard alphabet
        "OVCH-AQAABwIFAQFVAAECZE3_Zh",      // leftover bits that are not zero
        "OVCH-AQAABwIFAQFVAAECZE3_Z",       // a length no encoder makes
        "OVCH-AQAABwIFAQFVAAECZE3_Zg!",     // outside the alphabet
        "OVCH-OVCH-AQAABwIFAQFVAAECZE3_Zg", // the prefix twice
        code_of(fifteen),                   // 15 bytes
        code_of(seventeen),                 // 17 bytes
        code_of(with(0, 0)),                // version 0
        code_of(with(0, 2)),                // version 2
        code_of(with(1, 6)),                // no style 6
        code_of(with(1, 255)),
        code_of(with(2, 9)),                // no colour 9
        "OVCH-" + std::string(100000, 'A'), // far too long
    };
    // The snapshot is compared after each code, so a code that is refused halfway through must not
    // leave some of its settings behind. The signal count and the file are checked once for the
    // whole list.
    for (const std::string& code : refused) {
        EXPECT_FALSE(game->apply_crosshair_code(code)) << code;
        EXPECT_EQ(all_settings(), before) << code;
    }
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(saved());
    EXPECT_TRUE(game->apply_crosshair_code(" \t" + good + "\r\n")); // blanks around it are fine
}

TEST_F(CrosshairCodeTest, AmountsOutsideTheirRangesAreClampedWhenRead) {
    struct Case {
        size_t byte;
        uint8_t value;
        const char* setting;
        double expected;
    };
    // Opacity and spread travel as hundredths: 37 reads as 0.37, while 5 would be 0.05 and is
    // raised to 0.2, and 255 would be 2.55 and is lowered to 2.0. The other amounts are plain
    // whole numbers, such as a size of 40 lowered to 24.
    const Case cases[] = {
        {3, 40, "ch_size", 24},           {3, 0, "ch_size", 2},
        {4, 0, "ch_thickness", 1},        {4, 9, "ch_thickness", 6},
        {5, 200, "ch_gap", 24},           {8, 5, "ch_opacity", 0.2},
        {8, 250, "ch_opacity", 1.0},      {8, 37, "ch_opacity", 0.37},
        {10, 0, "ch_outline_size", 1},    {10, 9, "ch_outline_size", 3},
        {11, 0, "ch_dot_size", 1},        {11, 200, "ch_dot_size", 8},
        {12, 0, "ch_spread_scale", 0.25}, {12, 255, "ch_spread_scale", 2.0},
    };
    // Each code carries all the crosshair settings, so a case replaces what the one before it
    // left.
    for (const Case& c : cases) {
        ASSERT_TRUE(game->apply_crosshair_code(code_of(with(c.byte, c.value)))) << c.setting;
        EXPECT_DOUBLE_EQ(game->get_setting(c.setting).as_real(), c.expected)
            << c.setting << " " << int(c.value);
    }
    ASSERT_TRUE(game->apply_crosshair_code(code_of(with(6, 7))));
    EXPECT_TRUE(game->ch_dynamic); // any byte but 0 switches on
    ASSERT_TRUE(game->apply_crosshair_code(code_of(with(7, 0))));
    EXPECT_FALSE(game->ch_dot);
}

TEST_F(CrosshairCodeTest, SettingsOutsideTheirRangesAreClampedBeforeTheyBecomeBytes) {
    game->crosshair_style = 9;
    game->ch_color = -3;
    game->ch_size = 300;
    game->ch_thickness = -1;
    // NaN compares false with every number, so a clamp made of plain comparisons can let it
    // through, and it has no value as a byte. It must come out as 0 here.
    game->ch_gap = NAN;
    game->ch_opacity = 5.0;
    game->ch_spread_scale = 1e9;
    game->ch_custom = engine::Color(-1.0f, 2.0f, 0.5f);
    std::string code = game->crosshair_code();
    std::vector<uint8_t> b;
    // Skips the five characters of the prefix.
    ASSERT_TRUE(engine::base64url_decode(std::string_view(code).substr(5), b));
    // Clamping has to come before the narrowing to a byte: a size of 300 gives 24, where a bare
    // cast would wrap to 44. An opacity of 5.0 becomes 1.0 and then 100, the spread stops at 2.0
    // and gives 200, and a blue of 0.5 is 127.5, rounded to 128.
    EXPECT_EQ(b, (std::vector<uint8_t>{1, 5, 0, 24, 1, 0, 1, 1, 100, 0, 1, 2, 200, 0, 255, 128}));
    // What the writer makes must be accepted by the reader, even when the settings it began with
    // were out of range.
    EXPECT_TRUE(game->apply_crosshair_code(code));
}

TEST_F(CrosshairCodeTest, ColourLookupClampsTheIndex) {
    game->ch_custom = engine::Color(0.1f, 0.2f, 0.3f);
    struct Case {
        int index;
        engine::Color color;
    };
    // Index 8 reads the player's own colour and is the last one, so 99 ends there too, and -4 ends
    // at white.
    const Case cases[] = {
        {0, {1, 1, 1}},          {5, {1.0f, 0.3f, 0.3f}}, {7, {0.05f, 0.05f, 0.05f}},
        {8, {0.1f, 0.2f, 0.3f}}, {-4, {1, 1, 1}},         {99, {0.1f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases) {
        game->ch_color = c.index;
        EXPECT_EQ(game->crosshair_color(), c.color) << c.index;
    }
    EXPECT_EQ(Game::CROSSHAIR_COLORS.back().name, "Custom");
    EXPECT_EQ(Game::CROSSHAIR_STYLES[CrosshairStyle::CROSS_AND_CIRCLE], "Cross and circle");
}
