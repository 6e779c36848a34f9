/*
 * Tests the settings from the table that describes them to the file they are kept in. Most tests
 * write or save settings.cfg in a temporary folder, load it into a fresh Game and compare members,
 * so two games stand for two runs of the program. Loading repairs what it reads: wrong kinds and
 * unknown choices keep the start value, numbers are clamped, and old revisions are migrated. The
 * phone tests set up the fake device before the game is made, because start values and migrations
 * depend on it.
 */
#include "engine/core/log.h"
#include "engine/io/config_file.h"
#include "engine/io/file_io.h"
#include "fake_platform.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace orvel;
using engine::Variant;

// Every game made from dev uses the same settings.cfg, so a file stays in place for the next game
// until something overwrites it.
class SettingsTest : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    void SetUp() override {
        dev.dir = tmp.path;
        engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    }
    void TearDown() override { engine::set_log_sink({}); }
    // Replaces the whole file. The stream is a temporary and closes at the end of the statement,
    // so the text is on disk before a game loads it.
    void write_file(const std::string& text) { std::ofstream(dev.dir + "/settings.cfg") << text; }
    // A missing file reads as an empty text.
    std::string read_file() {
        std::ifstream f(dev.dir + "/settings.cfg");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(SettingsTest, TableHasEverySettingOnceInFileOrder) {
    auto saved = Game::saved();
    EXPECT_EQ(saved.size(), 84u);
    const char* order[] = {"input",     "gameplay", "video", "audio", "graphics", "touch",
                           "crosshair", "aim",      "view",  "match", "online",   "interface"};
    // Only moves forward. A setting that comes after its section has passed, such as an "audio"
    // one behind "graphics", drives it to the end of the list and fails the assertion.
    size_t section = 0;
    std::set<std::string_view> names;
    for (const SettingInfo& s : saved) {
        while (section < std::size(order) && s.section != order[section]) ++section;
        ASSERT_LT(section, std::size(order)) << s.name << " is out of section order";
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
    }
    EXPECT_EQ(Game::defaults_keys().size(), 30u);
    for (auto k : Game::defaults_keys()) EXPECT_NE(Game::find_setting(k), nullptr) << k;
}

TEST_F(SettingsTest, FirstStartThenSaveThenReloadReproducesEveryMember) {
    auto game = make_game(dev);
    game->load_settings(); // no file yet
    // Without a file the stamps are the current ones, so nothing saved from here is migrated on
    // the next load.
    EXPECT_EQ(game->graphics_rev, 5);
    EXPECT_EQ(game->touch_layout_rev, 3);
    game->fov = 101.5;
    // Quotes and a backslash must be escaped in the file to come back unchanged.
    game->net_name = "Ana \"quoted\" \\ name";
    game->ch_custom = engine::Color(0.1f, 0.2f, 0.3f, 0.4f);
    game->touch_layout.set("fire", engine::Array{0.9, 0.7, 1.0, false, 1.0, 0});
    game->rebind("jump", Binding::key(engine::Key::J));
    game->save_settings();

    std::string text = read_file();
    size_t input = text.find("[input]"), bindings = text.find("[bindings]"), iface = text.find("[interface]");
    ASSERT_NE(input, std::string::npos);
    EXPECT_LT(input, iface);
    EXPECT_LT(iface, bindings);
    // "ads_sensitivity" contains the shorter name. If it came first, the search for "sensitivity"
    // would stop four characters inside it and the comparison would fail.
    EXPECT_LT(text.find("sensitivity"), text.find("ads_sensitivity"));

    auto again = make_game(dev);
    again->load_settings();
    // Walks the table, so a setting added to it is compared without a change here.
    for (const SettingInfo& s : Game::saved())
        EXPECT_EQ(again->get_setting(s.name), game->get_setting(s.name)) << s.name;
    EXPECT_EQ(again->bindings, game->bindings);
    EXPECT_EQ(again->binding_of("jump"), Binding::key(engine::Key::J));
}

TEST_F(SettingsTest, DamagedAndOutOfRangeFilesLoadWhatTheyCan) {
    write_file("[video]\n"
               "fov = 80.0\n"
               "pixel_size = \"three\"\n" // wrong kind: ignored, stays an int
               "fullscreen = 1\n"         // a number is not a truth value
               "ui_scale = 0.9\n"         // not one of the choices
               "fps_limit = 60\n"
               "this line is junk\n"
               "[graphics]\n"
               "shadows = 7\n" // clamped into 0..3
               "details = -4\n"
               "texture_quality = 1.5\n" // not a whole number
               "volumetric = false\n"
               "[audio]\n"
               "volume = 3.5\n"
               "[match]\n"
               "match_size = 5\n"
               "[mystery]\n"
               "unknown_key = 1\n"
               "[crosshair]\n"
               "ch_size = 11.0"); // cut off: the last line has no line break
    auto g = make_game(dev);
    g->load_settings();
    EXPECT_EQ(g->fov, 80.0);
    EXPECT_EQ(g->pixel_size, 3);
    EXPECT_FALSE(g->fullscreen);
    EXPECT_EQ(g->ui_scale, 0.0);
    EXPECT_EQ(g->fps_limit, 60);
    EXPECT_EQ(g->shadows, 3);
    EXPECT_EQ(g->details, 0);
    // 1.5 is neither rounded nor cut to 1; the start value stays.
    EXPECT_EQ(g->texture_quality, 2);
    EXPECT_FALSE(g->volumetric);
    EXPECT_EQ(g->volume, 1.0);
    // 5 is not clamped but converted from an older meaning; Migrations below has the other values.
    EXPECT_EQ(g->match_size, 1);
    // 11 is within range, but a last line without a line break may have lost part of its value, so
    // the start value stays.
    EXPECT_EQ(g->ch_size, 7.0);
    g->save_settings();
    EXPECT_EQ(read_file().find("mystery"), std::string::npos); // unknown keys vanish on save
}

TEST_F(SettingsTest, NumbersOutsideWhatTheirControlsOfferAreClampedOnLoad) {
    struct Case {
        const char* section;
        const char* key;
        const char* stored;
        double want;
    };
    // Each stored value lies beyond one end of its range and comes back as that end. The
    // pixel_size does not fit in 32 bits, so it has to be clamped before it is narrowed: cut to 32
    // bits it would be -727379968 and land at the low end instead of 6.
    const Case cases[] = {
        {"input", "sensitivity", "0.0", 0.1},
        {"input", "ads_sensitivity", "9.0", 1.5},
        {"video", "fov", "1e9", 120},
        {"video", "pixel_size", "1000000000000", 6},
        {"video", "brightness", "10.0", 1.5},
        {"video", "contrast", "0.0", 0.5},
        {"video", "saturation", "-1.0", 0.0},
        {"graphics", "render_scale", "0.1", 0.4},
        {"graphics", "draw_distance", "1e6", 500},
        {"touch", "touch_scale", "100.0", 2.5},
        {"touch", "touch_opacity", "0.0", 0.2},
        {"touch", "touch_look", "50.0", 3.0},
        {"touch", "gyro_sensitivity", "-2.0", 0.2},
        {"crosshair", "ch_size", "1000.0", 24},
        {"crosshair", "ch_thickness", "0.0", 1},
        {"crosshair", "ch_gap", "-5.0", 0},
        {"crosshair", "ch_opacity", "0.0", 0.2},
        {"crosshair", "hit_marker_size", "9.0", 2.0},
        {"crosshair", "ch_dot_size", "99.0", 8},
        {"crosshair", "ch_outline_size", "9.0", 3},
        {"crosshair", "ch_spread_scale", "0.0", 0.25},
        {"aim", "ads_zoom", "0.1", 0.5},
        {"aim", "ads_speed", "10.0", 2.0},
        {"view", "head_bob", "5.0", 2.0},
        {"view", "weapon_bob", "-1.0", 0.0},
        {"view", "weapon_sway", "3.0", 2.0},
        {"view", "camera_shake", "9.0", 1.5},
    };
    std::string file;
    // Each case writes its own header, so the file opens [video] and others several times and the
    // loader has to accept that.
    for (const Case& c : cases)
        file += std::string("[") + c.section + "]\n" + c.key + " = " + c.stored + "\n";
    write_file(file + "[online]\nnet_name = \"Ana\"\n");
    std::vector<std::string> warnings;
    engine::set_log_sink([&](engine::LogLevel, std::string_view t) { warnings.emplace_back(t); });
    auto g = make_game(dev);
    g->load_settings();
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(g->get_setting(c.key).as_real(), c.want) << c.key;
    EXPECT_EQ(g->net_name, "Ana") << "the rest of the file is kept";
    // An exact count, so nothing else in the file may cause a line either.
    EXPECT_EQ(warnings.size(), std::size(cases)) << "one line per clamped setting";
    g->save_settings();
    engine::ConfigFile back;
    ASSERT_EQ(back.load(dev.dir + "/settings.cfg"), engine::FileStatus::Ok);
    // The next load then has nothing left to clamp.
    EXPECT_EQ(back.get("video", "fov").as_real(), 120.0) << "written back within range";
}

TEST_F(SettingsTest, EveryPresetValueSurvivesASaveAndALoad) {
    for (bool phone : {false, true}) {
        dev.mobile = phone;
        for (int q : {Quality::LOW, Quality::MEDIUM, Quality::HIGH}) {
            auto g = make_game(dev);
            // Without the current stamps a phone would take the saved graphics for stale and put
            // its tier's preset over them.
            g->load_settings(); // the stamps of a current file
            g->apply_preset(q);
            g->save_settings();
            auto again = make_game(dev);
            again->load_settings();
            // Loading clamps and rejects values, so a preset with a number outside its range or
            // choices shows up as a difference here.
            for (const SettingInfo& s : Game::saved())
                EXPECT_EQ(again->get_setting(s.name), g->get_setting(s.name))
                    << phone << " " << q << " " << s.name;
        }
    }
}

TEST_F(SettingsTest, AValueOutsideTheChoicesIsReportedAsSuch) {
    write_file("[video]\nui_scale = -5.0\nfps_limit = 45\npixel_size = \"big\"\n");
    std::vector<std::string> warnings;
    engine::set_log_sink([&](engine::LogLevel, std::string_view t) { warnings.emplace_back(t); });
    auto g = make_game(dev);
    g->load_settings();
    EXPECT_EQ(g->ui_scale, 0.0);
    // 45 does not move to the nearest choice as a number with a range would; the start value
    // stays.
    EXPECT_EQ(g->fps_limit, 0);
    ASSERT_EQ(warnings.size(), 3u);
    auto said = [&](std::string_view part) {
        return std::any_of(warnings.begin(), warnings.end(),
                           [&](const std::string& w) { return w.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(said("'ui_scale' = -5 is not one of its choices; keeping 0"));
    EXPECT_TRUE(said("'fps_limit' = 45 is not one of its choices; keeping 0"));
    EXPECT_TRUE(said("'pixel_size' has a value of the wrong kind; keeping 3"));
}

TEST_F(SettingsTest, Migrations) {
    struct Case {
        const char* stored;
        int want;
    };
    // This is a conversion, not a clamp to 0..1: a clamp would turn 2 and 4 into 1, but they
    // become 0.
    for (Case c : {Case{"5", 1}, Case{"9", 1}, Case{"2", 0}, Case{"4", 0}, Case{"-3", 0}, Case{"0", 0},
                   Case{"1", 1}}) {
        write_file(std::string("[match]\nmatch_size = ") + c.stored + "\n");
        auto g = make_game(dev);
        g->load_settings();
        EXPECT_EQ(g->match_size, c.want) << c.stored;
    }
    // An old touch layout is dropped; a current one survives.
    write_file("[touch]\ntouch_layout = {\"fire\": [1, 2]}\ntouch_layout_rev = 2\n");
    auto old_layout = make_game(dev);
    old_layout->load_settings();
    EXPECT_TRUE(old_layout->touch_layout.empty());
    // The stamp is raised as the layout is dropped, so a layout made from now on is kept. The same
    // row with stamp 3 survives below: the stamp decides, not the content.
    EXPECT_EQ(old_layout->touch_layout_rev, 3);
    write_file("[touch]\ntouch_layout = {\"fire\": [1, 2]}\ntouch_layout_rev = 3\n");
    auto new_layout = make_game(dev);
    new_layout->load_settings();
    EXPECT_TRUE(new_layout->touch_layout.has("fire"));

    // On a phone, stale graphics are replaced by the tier's preset; a desktop keeps them.
    write_file("[graphics]\nshadows = 3\nrender_scale = 1.0\n");
    dev.mobile = true;
    dev.adapter = "Adreno (TM) 430"; // LOW tier
    auto phone = make_game(dev);
    phone->load_settings();
    EXPECT_EQ(phone->quality, Quality::LOW);
    // The file has no graphics_rev and so counts as old; its 1.0 gives way to the LOW preset.
    EXPECT_EQ(phone->render_scale, 0.4);
    EXPECT_EQ(phone->graphics_rev, 5);
    dev.mobile = false;
    // Reads the same file again, which also shows that the phone's load did not write its preset
    // into it.
    auto desk = make_game(dev);
    desk->load_settings();
    EXPECT_EQ(desk->shadows, 3);
    EXPECT_EQ(desk->render_scale, 1.0);
}

TEST_F(SettingsTest, ResetKeysTouchesOnlyItsGroupAndSavesOnce) {
    auto g = make_game(dev);
    g->ch_size = 20;
    g->crosshair_style = 4;
    g->fov = 70;
    g->reset_keys({"ch_size", "crosshair_style", "fov"}); // fov has no reset value: skipped
    EXPECT_EQ(g->ch_size, 7.0);
    EXPECT_EQ(g->crosshair_style, 0);
    EXPECT_EQ(g->fov, 70);
    // One push for the whole group, not one for each key.
    EXPECT_EQ(dev.pushes.size(), 1u);
    engine::ConfigFile cfg;
    ASSERT_EQ(cfg.load(dev.dir + "/settings.cfg"), engine::FileStatus::Ok);
    // The save after a reset writes every setting, so the fov changed above reaches the file
    // although it was not reset.
    EXPECT_EQ(cfg.get("video", "fov").as_real(), 70.0);
}

TEST_F(SettingsTest, AFailedWriteKeepsTheOldFile) {
    auto g = make_game(dev);
    g->fov = 75;
    g->save_settings();
    std::string before = read_file();
    // Covers a failure while writing the new file and one while putting it in the place of the
    // old.
    for (auto fault : {engine::WriteFault::Write, engine::WriteFault::Rename}) {
        engine::set_write_fault_for_tests(fault);
        g->fov = 60;
        g->save_settings(); // silent
        // The fault holds for the whole program, so it is switched off before anything else
        // writes.
        engine::set_write_fault_for_tests(engine::WriteFault::None);
        EXPECT_EQ(read_file(), before);
    }
}

TEST_F(SettingsTest, PhoneStartValues) {
    // Must come before make_game: no settings are loaded here, so these values are chosen as the
    // game is made.
    dev.mobile = true;
    auto g = make_game(dev);
    EXPECT_EQ(g->quality, Quality::MEDIUM);
    EXPECT_EQ(g->render_scale, 0.5);
    EXPECT_EQ(g->aa, AA::OFF);
    EXPECT_EQ(g->draw_distance, 120.0);
    EXPECT_EQ(g->sharpness, 60.0);
    EXPECT_EQ(g->details, 1);
}
