/*
 * Tests how icons are found by name, cached, sized and drawn. The ScratchRoot tests point the
 * resource root at a temporary folder and write small SVG files there, so they control exactly
 * what a lookup can find. The GameIcons tests use the project's own assets to check that the icons
 * listed here, and those of the catalogue, exist and can be tinted. The root, the log sink and the
 * icon caches are shared by the whole process, so both fixtures clear the caches on the way in and
 * out and put the old root back.
 */
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/texture.h"
#include "game/core/weapon_catalogue.h"
#include "game/interface/icons.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
using orvel::Icons;

namespace {

// Every icon the game asks for by name.
const std::string_view ICON_NAMES[] = {
    "rifle",    "pistol",  "smg",          "shotgun",        "sniper",        "mk45",   "hornet",  "marshal",
    "titan",    "thumper", "wasp",         "carbine",        "br9",           "falcon", "hammer",  "riot",
    "sawn",     "anvil",   "knife_combat", "knife_karambit", "knife_machete", "fists",  "grenade", "ammo_9",
    "ammo_556", "ammo_12", "ammo_762",     "health",         "skull",         "mag",    "fire",    "aim",
    "jump",     "crouch",  "lean_left",    "lean_right",     "sprint",        "pause",
};

// Twice as wide as high, so that a swap of width and height shows up in the size checks.
const char* SMALL_SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16" viewBox="0 0 32 16">
<rect x="4" y="4" width="24" height="8" fill="#fff"/></svg>)";

// Points the resource root at a scratch folder for one test, and back afterwards.
class ScratchRoot : public ::testing::Test {
protected:
    void SetUp() override {
        saved = engine::resource_root();
        // The test's name keeps the folders of different tests apart. The seed can be the same
        // from run to run, so the folder may already exist and is emptied before use.
        dir = fs::temp_directory_path() /
              ("orvel_icons_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "assets" / "icons");
        engine::set_resource_root(dir.string());
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        engine::set_log_sink(
            [this](engine::LogLevel, std::string_view text) { warnings.emplace_back(text); });
        // Hits and misses left by an earlier test belong to another root and would answer for the
        // files of this one.
        Icons::clear_caches();
    }
    void TearDown() override {
        Icons::clear_caches();
        engine::set_log_sink({});
        engine::set_resource_root(saved);
        fs::remove_all(dir);
    }
    // The path is relative to the scratch root. The stream is a temporary that closes at the end
    // of its statement, so the file is complete when the caller goes on to load it.
    void write(const fs::path& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }

    std::string saved;
    fs::path dir;
    std::vector<std::string> warnings;
};

TEST(IconNames, OnlyLowerCaseDigitsAndUnderscore) {
    for (std::string_view ok : {"rifle", "ammo_556", "a", "9", "_", "knife_karambit"})
        EXPECT_TRUE(Icons::is_valid_name(ok)) << ok;
    // The last entry gives its length because a plain literal would end at the zero byte and
    // become the valid name "rifle".
    const std::string_view refused[] = {
        "",   "../x", "A",       "Rifle", "gear.svg", "a/b", "a\\b", "/etc/passwd",
        "..", "a b",  "rifle\n", "é",     "ammo-556", "%s",  "~",    std::string_view("rifle\0x", 7),
    };
    for (std::string_view bad : refused) EXPECT_FALSE(Icons::is_valid_name(bad)) << bad;
    // The longest name allowed is 64 characters; 65 is refused although each character is fine.
    EXPECT_TRUE(Icons::is_valid_name(std::string(64, 'a')));
    EXPECT_FALSE(Icons::is_valid_name(std::string(65, 'a')));
}

TEST_F(ScratchRoot, RefusedNamesNeverReachTheDisk) {
    // Files a path built from these names would find.
    write("assets/x.svg", SMALL_SVG);
    // "Gear" would lead to this file, and "gear.svg" to the one below once the extension is added.
    // With the files in place, a null result has to come from the name check and not from a
    // missing file.
    write("assets/icons/Gear.svg", SMALL_SVG);
    write("assets/icons/gear.svg.svg", SMALL_SVG);
    for (std::string_view bad : {"../x", "Gear", "gear.svg", ""}) {
        EXPECT_EQ(Icons::get_icon(bad), nullptr) << bad;
        EXPECT_EQ(Icons::for_kind(bad), nullptr) << bad;
    }
}

TEST_F(ScratchRoot, MissesAreCachedUntilTheCachesAreCleared) {
    EXPECT_EQ(Icons::get_icon("late"), nullptr);
    write("assets/icons/late.svg", SMALL_SVG);
    EXPECT_EQ(Icons::get_icon("late"), nullptr); // the miss is remembered: no second look at the disk
    EXPECT_EQ(warnings.size(), 1u);              // one complaint for the one read

    Icons::clear_caches();
    auto icon = Icons::get_icon("late");
    ASSERT_NE(icon, nullptr);
    // Compares pointers, so a second load of the same picture would fail here. Deleting the file
    // afterwards shows that a hit does not go back to the disk either.
    EXPECT_EQ(Icons::get_icon("late"), icon); // loaded once, the same texture after
    fs::remove(dir / "assets/icons/late.svg");
    EXPECT_EQ(Icons::get_icon("late"), icon);
}

TEST_F(ScratchRoot, BrokenFileIsAMissNotACrash) {
    write("assets/icons/bad.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    // Well-formed, unlike the file above, but its bitmap would need 40 GB at four bytes a pixel.
    write("assets/icons/huge.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"/>)");
    EXPECT_EQ(Icons::get_icon("bad"), nullptr);
    EXPECT_EQ(Icons::get_icon("huge"), nullptr);
}

TEST_F(ScratchRoot, DrawSizeSpansOneCellPerGridUnit) {
    write("assets/icons/bar.svg", SMALL_SVG);
    auto icon = Icons::get_icon("bar");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), 32);
    EXPECT_EQ(icon->height(), 16);
    // The 32 x 16 picture counts as 8 x 4 grid units, and the second argument is the size of one
    // unit: 2 gives 16 x 8, and 2.5 gives 20 x 10.
    EXPECT_EQ(Icons::draw_size(icon, 2.0f), glm::vec2(16, 8));
    EXPECT_EQ(Icons::draw_size(icon, 4.0f), glm::vec2(32, 16));
    EXPECT_EQ(Icons::draw_size(icon, 2.5f), glm::vec2(20, 10));
    // A missing icon takes no room, so a caller can pass on a failed lookup without a check of its
    // own.
    EXPECT_EQ(Icons::draw_size(nullptr, 2.0f), glm::vec2(0, 0));
}

class GameIcons : public ::testing::Test {
protected:
    void SetUp() override {
        saved = engine::resource_root();
        // The real assets, read from the source tree, so the result does not depend on the folder
        // the tests are started from.
        engine::set_resource_root(ORVEL_SOURCE_DIR);
        Icons::clear_caches();
    }
    void TearDown() override {
        Icons::clear_caches();
        engine::set_resource_root(saved);
    }
    std::string saved;
};

TEST_F(GameIcons, EveryIconLoadsOnTheGridAsAWhiteDrawing) {
    for (std::string_view name : ICON_NAMES) {
        SCOPED_TRACE(std::string(name));
        auto icon = Icons::get_icon(name);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width() % Icons::CELL_PX, 0);
        EXPECT_EQ(icon->height() % Icons::CELL_PX, 0);
        EXPECT_GE(icon->width(), 16);
        EXPECT_GE(icon->height(), 16);

        // Callers tint icons through the draw colour, so every drawn pixel must be white.
        const engine::Image& img = *icon->image();
        int covered = 0, off_white = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Alpha is the lowest byte and the colour the three above it: 0xffffff80 is white
                // at about half cover, which counts as covered and not as off-white.
                uint32_t p = img.get_pixel_rgba8(x, y);
                // A fully transparent pixel shows no colour, so its colour bytes do not matter.
                if ((p & 0xff) == 0) continue;
                ++covered;
                if ((p >> 8) != 0xffffff) ++off_white;
            }
        // More than a tenth must be drawn: a 32 x 16 icon has 512 pixels, 512 / 10 is cut to 51,
        // so it needs at least 52.
        EXPECT_GT(covered, img.width() * img.height() / 10) << "almost empty";
        EXPECT_EQ(off_white, 0);
    }
}

TEST_F(GameIcons, EveryCatalogueItemAndCalibreHasItsIcon) {
    for (const orvel::WeaponStats& row : orvel::WeaponCatalogue::all_stats()) {
        auto icon = Icons::for_kind(row.id);
        EXPECT_NE(icon, nullptr) << row.id;
        // Asking by kind must give the very texture that asking by name gives, not a second copy.
        EXPECT_EQ(icon, Icons::get_icon(row.id));
    }
    for (const orvel::AmmoInfo& a : orvel::WeaponCatalogue::AMMO)
        EXPECT_NE(Icons::get_icon(a.icon), nullptr) << a.key;
}

} // namespace
