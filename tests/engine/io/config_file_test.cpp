/*
 * Checks that settings written by ConfigFile read back with the same values, types and order, and
 * that damaged, truncated or binary input costs lines rather than the whole load. The round-trip,
 * truncation and save tests all start from sample(), so a value kind added there is exercised by
 * the three of them. Single values go through config_value_to_text and config_value_from_text,
 * whole files through parse, to_text, save and load.
 */
#include "engine/core/log.h"
#include "engine/io/config_file.h"
#include "temp_dir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace engine;

namespace {

// Discards log messages while in scope. The sink is replaced again in the destructor, so this also
// happens when a failing ASSERT returns early from the test.
struct QuietLog {
    QuietLog() {
        set_log_sink([](LogLevel, std::string_view) {});
    }
    ~QuietLog() { set_log_sink({}); }
};

// One value of every kind the settings file stores, in the caller's order.
ConfigFile sample() {
    ConfigFile cfg;
    cfg.set("input", "sensitivity", 1.0);
    cfg.set("input", "invert_y", false);
    cfg.set("video", "fov", 90.5);
    cfg.set("video", "pixel_size", 3);
    cfg.set("video", "fps_limit", -1);
    // Too small to write sensibly without an exponent, so this covers exponent notation inside a
    // file.
    cfg.set("video", "tiny", 1e-300);
    cfg.set("video", "third", 1.0 / 3.0);
    // This is 2^53 + 1; a reader that went through a double would give back 9007199254740992.
    cfg.set("video", "big_int", int64_t(9007199254740993)); // not exact as a double
    cfg.set("gameplay", "map_id", "yard");
    // Mixes characters that need escaping (quotes, backslash, tab, line break, a control byte)
    // with multi-byte UTF-8. A raw line break here would split the entry over two lines of the
    // file.
    cfg.set("online", "net_name", "Zoë \"the\" \\ tab\tline\nend\x01 Русский 日本");
    cfg.set("crosshair", "ch_custom", Color(0.3f, 1.0f, 0.4f, 1.0f));
    cfg.set("touch", "stick", glm::vec2(0.15f, -0.7f));
    cfg.set("touch", "where", glm::vec3(1.5f, 2.0f, -3.25f));
    cfg.set("touch", "empty_layout", Dictionary{});
    // The name "a, b: {c}" holds the separators of the notation itself, so the reader must not
    // split inside quotes. The list nests an empty array, mixed types and a nil.
    cfg.set("touch", "touch_layout",
            Dictionary{{"fire", Array{0.9, 0.7}},
                       {"jump", Dictionary{{"size", 1.2}, {"hidden", true}, {"name", "a, b: {c}"}}},
                       {"list", Array{Array{}, Array{1, "two", Color(0, 0, 0, 0.5f)}, Variant()}}});
    cfg.set("bindings", "map",
            Dictionary{{"jump", Dictionary{{"key", 32}}}, {"fire", Dictionary{{"mouse", 1}}}});
    // A stored nil differs from an absent key only in keys(), because get() returns nil for both.
    cfg.set("misc", "nothing", Variant());
    return cfg;
}

} // namespace

TEST(ConfigFile, EveryValueTypeRoundTripsWithOrderKept) {
    ConfigFile cfg = sample();
    std::string text = cfg.to_text();
    ConfigFile back;
    ConfigFile::ParseReport r = back.parse(text);
    EXPECT_EQ(r.dropped_lines, 0u) << text;
    // Sections and keys are compared as vectors, so a changed order fails as well as a missing
    // name.
    EXPECT_EQ(back.sections(), cfg.sections());
    for (const std::string& s : cfg.sections()) {
        EXPECT_EQ(back.keys(s), cfg.keys(s)) << s;
        for (const std::string& k : cfg.keys(s)) {
            const Variant& a = cfg.get(s, k);
            const Variant& b = back.get(s, k);
            // The type is checked on its own, so the test does not depend on == telling an integer
            // from a real.
            EXPECT_EQ(a.type(), b.type()) << s << "/" << k;
            EXPECT_TRUE(a == b) << s << "/" << k << ": " << a.to_debug_string() << " vs "
                                << b.to_debug_string();
        }
    }
    EXPECT_EQ(back.to_text(), text) << "writing what was read gives the same text";
}

// The text of a real must keep a mark that it is one: 1.0 is written "1.0", since a plain "3"
// reads back as an integer, as the last check shows.
TEST(ConfigFile, RealsStayRealsAndReadBackExactly) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},     {0.0, "0.0"},    {-2.0, "-2.0"}, {0.1, "0.1"},
        {100.0, "100.0"}, {1e20, "1e+20"}, {0.85, "0.85"}, {-0.0, "-0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(config_value_to_text(c.value), c.text);
    // Includes the smallest subnormal and the largest finite double, where a writer with too few
    // digits would round to zero or overflow.
    for (double d : {1.0 / 3.0, 2.5e-308, 4.9e-324, 1.7976931348623157e308, 123456789.123456789}) {
        Variant v;
        ASSERT_TRUE(config_value_from_text(config_value_to_text(d), v));
        ASSERT_TRUE(v.is_real());
        // Exact equality is intended: the text must carry enough digits to restore the same
        // double.
        EXPECT_EQ(v.as_real(), d);
    }
    Variant v;
    ASSERT_TRUE(config_value_from_text(config_value_to_text(std::numeric_limits<double>::infinity()), v));
    EXPECT_EQ(v.as_real(), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(config_value_from_text(config_value_to_text(std::nan("")), v));
    // NaN is unequal even to itself, so it is tested with isnan instead of a comparison.
    EXPECT_TRUE(v.is_real() && std::isnan(v.as_real()));
    ASSERT_TRUE(config_value_from_text("3", v));
    EXPECT_TRUE(v.is_int());
}

TEST(ConfigFile, ValueNotation) {
    struct Case {
        const char* text;
        Variant expected;
    };
    const Case good[] = {
        {"true", true},
        {"false", false},
        {"null", Variant()},
        {"-17", -17},
        {"+5", 5},
        {"9223372036854775807", int64_t(INT64_MAX)},
        {"2.5e3", 2500.0},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"\"\"", ""},
        {"\"\\u00e9\\ud83d\\ude00\"", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"Color(1, 0.5, 0)", Color(1, 0.5f, 0, 1)},
        {"Color( 1 , 0.5 , 0 , 0.25 )", Color(1, 0.5f, 0, 0.25f)},
        {"Vector2(1,2)", glm::vec2(1, 2)},
        {"[ ]", Array{}},
        {"[1, [2, [3]]]", Array{1, Array{2, Array{3}}}},
        {"{\"a\": {\"b\": []}}", Dictionary{{"a", Dictionary{{"b", Array{}}}}}},
        {"7 ; a hand-written note", 7},
    };
    for (const Case& c : good) {
        Variant v;
        EXPECT_TRUE(config_value_from_text(c.text, v)) << c.text;
        EXPECT_TRUE(v == c.expected) << c.text << " gave " << v.to_debug_string();
    }
    // Near misses of the notation: a lone surrogate, wrong component counts, a trailing comma,
    // unquoted words and keys. 92233720368547758070 is ten times the largest int64_t and must be
    // refused, not wrapped or turned into a real.
    const char* bad[] = {
        "",
        "tru",
        "truex",
        "\"open",
        "\"bad \\q escape\"",
        "\"\\ud83d\"",
        "1 2",
        "1.2.3",
        "--1",
        "0x10",
        "92233720368547758070",
        "Color(1, 2)",
        "Color(1, 2, 3, 4, 5)",
        "Vector3(1, 2)",
        "[1, 2",
        "[1,, 2]",
        "{\"a\" 1}",
        "{a: 1}",
        "{\"a\": 1,}",
        "yard",
        "Vector2(1, x)",
    };
    for (const char* t : bad) {
        // Preset so that the check below can show that a failed parse leaves the output variable
        // alone.
        Variant v = "untouched";
        EXPECT_FALSE(config_value_from_text(t, v)) << t;
        EXPECT_EQ(v.as_string(), "untouched") << t;
    }
    // 65 nested arrays are one too many. Taking 128 characters from index 1 drops the first '['
    // and the last ']', which leaves 64 balanced levels, and those are accepted.
    std::string deep(65, '[');
    deep += std::string(65, ']');
    Variant v;
    EXPECT_FALSE(config_value_from_text(deep, v));
    EXPECT_TRUE(config_value_from_text(deep.substr(1, 128), v));
}

TEST(ConfigFile, DamagedLinesCostOnlyThemselves) {
    const char* text = "; written by hand\n"
                       "stray = 1\n" // 2: before any section
                       "[video]\n"
                       "fov = 90.0\n"
                       "broken line without equals\n" // 5
                       "pixel_size = 3\n"
                       "vsync = \"unterminated\n" // 7
                       "bad key = 1\n"            // 8
                       "\r\n"
                       "  fullscreen   =   true  \r\n"
                       "[audio\n"       // 11: bad header, its keys are lost with it
                       "volume = 0.5\n" // 12
                       "[bad name]\n"   // 13
                       "volume = 0.6\n" // 14
                       "[audio]\n"
                       "volume = 0.8\n"
                       "= 3\n"         // 17
                       "fov = \n"      // 18
                       "volume = 0.9"; // 19: no line break, so cut short
    ConfigFile cfg;
    ConfigFile::ParseReport r = cfg.parse(text);
    EXPECT_EQ(r.dropped_lines, 11u);
    // Line numbers in the report start at 1.
    EXPECT_EQ(r.first_dropped_line, 2u);
    EXPECT_EQ(cfg.sections(), (std::vector<std::string>{"video", "audio"}));
    EXPECT_EQ(cfg.keys("video"), (std::vector<std::string>{"fov", "pixel_size", "fullscreen"}));
    EXPECT_EQ(cfg.get("video", "pixel_size").as_int(), 3);
    EXPECT_EQ(cfg.get("video", "fullscreen").as_bool(), true);
    EXPECT_EQ(cfg.keys("audio"), (std::vector<std::string>{"volume"}));
    EXPECT_EQ(cfg.get("audio", "volume").as_real(), 0.8);
}

// A file cut at any byte keeps every line that was complete before the cut, and invents nothing.
TEST(ConfigFile, TruncatedFileKeepsWhatCameBefore) {
    std::string text = sample().to_text();
    ConfigFile full;
    full.parse(text);
    // The bound is inclusive, so the uncut text is tried too. Cuts fall on bytes, so some land
    // inside a multi-byte character or an escape.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        std::string part = text.substr(0, cut);
        ConfigFile cfg;
        cfg.parse(part);
        size_t complete = part.rfind('\n');
        // The part up to and including the last line break. For "[a]\nx = 12" this is "[a]\n", so
        // x must not appear: its value might be the start of a longer number.
        std::string whole_lines = complete == std::string::npos ? "" : part.substr(0, complete + 1);
        ConfigFile expected;
        expected.parse(whole_lines);
        for (const std::string& s : expected.sections())
            for (const std::string& k : expected.keys(s))
                ASSERT_TRUE(cfg.get(s, k) == full.get(s, k)) << "cut " << cut << " lost " << s << "/" << k;
        // The reverse direction: a key found in the cut file must come from a complete line.
        for (const std::string& s : cfg.sections())
            for (const std::string& k : cfg.keys(s))
                ASSERT_TRUE(expected.has_key(s, k)) << "cut " << cut << " invented " << s << "/" << k;
    }
}

TEST(ConfigFile, GettersSettersAndNames) {
    QuietLog quiet;
    ConfigFile cfg;
    EXPECT_TRUE(cfg.set("video", "fov", 90.0));
    EXPECT_TRUE(cfg.set("audio", "volume", 0.8));
    EXPECT_TRUE(cfg.set("video", "fov", 75.0)); // replaced in place
    // Setting an existing key again adds no second entry.
    EXPECT_EQ(cfg.keys("video"), std::vector<std::string>{"fov"});
    EXPECT_EQ(cfg.get("video", "fov").as_real(), 75.0);
    EXPECT_TRUE(cfg.get("video", "missing").is_nil());
    EXPECT_TRUE(cfg.get("missing", "fov").is_nil());
    EXPECT_EQ(cfg.get_value("video", "missing", 7).as_int(), 7);
    // The fallback is used only for a missing key; its integer type does not convert the stored
    // real.
    EXPECT_TRUE(cfg.get_value("video", "fov", 7).is_real());
    // Names holding a space, the file's own punctuation or non-ASCII letters are refused as key
    // and as section alike, so they cannot produce a line that reads back differently.
    for (const char* bad : {"", "with space", "a=b", "[x]", "semi;colon", "quote\"", "ключ"}) {
        EXPECT_FALSE(cfg.set("video", bad, 1)) << bad;
        EXPECT_FALSE(cfg.set(bad, "key", 1)) << bad;
    }
    EXPECT_FALSE(cfg.set("video", std::string(129, 'k'), 1));
    EXPECT_TRUE(cfg.erase("video", "fov"));
    EXPECT_FALSE(cfg.erase("video", "fov"));
    EXPECT_TRUE(cfg.erase_section("audio"));
    // "video" lost its last key above but is still listed: erasing keys does not remove their
    // section.
    EXPECT_EQ(cfg.sections(), std::vector<std::string>{"video"});
}

TEST(ConfigFile, SaveAndLoad) {
    QuietLog quiet;
    TempDir dir;
    std::string path = dir.file("settings.cfg");
    ConfigFile cfg = sample();
    ASSERT_TRUE(cfg.save(path));
    ConfigFile back;
    // Present before the load, to show that load replaces the old contents and does not merge into
    // them.
    back.set("stale", "key", 1);
    ConfigFile::ParseReport r;
    ASSERT_EQ(back.load(path, &r), FileStatus::Ok);
    EXPECT_EQ(r.dropped_lines, 0u);
    EXPECT_FALSE(back.has_section("stale"));
    EXPECT_EQ(back.to_text(), cfg.to_text());

    EXPECT_EQ(back.load(dir.file("missing.cfg"), &r), FileStatus::NotFound);
    // A load that finds no file also clears what the object held before.
    EXPECT_TRUE(back.sections().empty());

    // Binary garbage loads as an empty file, not as a crash.
    std::string garbage;
    // 7919 is odd, so its low byte steps through all 256 byte values in every 256 rounds. The
    // garbage therefore contains line breaks, nuls and invalid UTF-8, and is the same on every
    // run.
    for (int i = 0; i < 4096; ++i) garbage += char((i * 7919) & 0xff);
    ASSERT_TRUE(write_file_atomic(path, garbage));
    EXPECT_EQ(back.load(path, &r), FileStatus::Ok);
    EXPECT_GT(r.dropped_lines, 0u);
}
