/*
 * Checks GameTables by its answers: what a known id gives, and what an unknown one falls back to.
 * The shop, ladder and melee lists are held against the weapon catalogue and the map list against
 * the list of builders, so a row added to one may need a partner in the other. The last test loads
 * German texts to tell the plain name lookups from the translating ones.
 */
#include "game/core/game_tables.h"
#include "game/core/weapon_catalogue.h"
#include "tests/game/test_catalogue.h"

#include <gtest/gtest.h>
#include <set>

using namespace orvel;
using G = GameTables;

TEST(GameTables, LookupsAndTheirFallbacks) {
    EXPECT_TRUE(G::map_exists("yard"));
    EXPECT_FALSE(G::map_exists("../maps/yard"));
    EXPECT_EQ(G::map_name_source("quarry"), "Quarry");
    EXPECT_EQ(G::map_name_source("nowhere"), "nowhere");

    struct ModeCase {
        const char* kind;
        const char* id;
        const char* name;
        bool solo;
        bool empty_blurb;
    };
    // An unknown kind gets a whole mode, not its own id back as an unknown map does: "poker" comes
    // back with the id "tdm".
    const ModeCase modes[] = {
        {"ffa", "ffa", "Free For All", true, false},       {"survival", "survival", "Survival", false, true},
        {"sandbox", "sandbox", "Sandbox", true, true},     {"wingman", "wingman", "Wingman", false, true},
        {"poker", "tdm", "Team Deathmatch", false, false}, {"", "tdm", "Team Deathmatch", false, false},
    };
    for (const ModeCase& c : modes) {
        ModeInfo m = G::mode_info(c.kind);
        EXPECT_EQ(m.id, c.id) << c.kind;
        EXPECT_EQ(m.name, c.name) << c.kind;
        EXPECT_EQ(m.solo, c.solo) << c.kind;
        EXPECT_EQ(m.blurb.empty(), c.empty_blurb) << c.kind;
    }

    EXPECT_EQ(G::loadout_name_source("rifle"), "OV-7 rifle"); // the loadout name wins
    EXPECT_EQ(G::loadout_name_source("mk45"), "Mk45");        // the catalogue's name
    EXPECT_EQ(G::loadout_name_source("banana"), "banana");

    // The gilded knife skin is "gold": "gilded" falls back to the standard skin.
    EXPECT_EQ(G::knife_skin_by_id("gilded").id, "standard");
    EXPECT_EQ(G::knife_skin_by_id("gold").name, "Gilded");
    EXPECT_EQ(G::gun_skin_by_id("gold").id, "factory");
    EXPECT_FALSE(G::SKINS[0].has_parts);
    EXPECT_EQ(G::rarity_name(9), "Legendary");
    EXPECT_EQ(G::rarity_name(-2), "Common");
}

TEST(GameTables, ShopSectionsHoldEveryGunOnce) {
    // A multiset keeps repeats, so a gun sold in two sections counts 2 and fails below; a set
    // would hide it.
    std::multiset<std::string_view> guns;
    for (const ShopSection& s : G::SHOP_SECTIONS)
        for (auto id : s.guns) guns.insert(id);
    EXPECT_EQ(guns.size(), 18u);
    for (auto id : WeaponCatalogue::GUNS) EXPECT_EQ(guns.count(id), 1u) << id;
    for (auto id : G::LADDER) EXPECT_TRUE(WeaponCatalogue::has_stats(id)) << id;
    for (const MeleeInfo& m : G::MELEE) EXPECT_TRUE(WeaponCatalogue::has_stats(m.id)) << m.id;
}

TEST(GameTables, EveryMapHasABuilderAndOtherIdsGetTheDefaultMapsBuilder) {
    // The loop reads both tables with one index, so unequal sizes must end the test here.
    ASSERT_EQ(G::MAP_SCRIPTS.size(), G::MAPS.size());
    std::set<std::string_view> builders;
    for (size_t i = 0; i < G::MAPS.size(); ++i) {
        EXPECT_EQ(G::MAP_SCRIPTS[i].id, G::MAPS[i].id);
        EXPECT_EQ(G::map_script(G::MAPS[i].id), G::MAP_SCRIPTS[i].builder);
        // insert reports false for a builder already seen, so no two maps may share one.
        EXPECT_TRUE(builders.insert(G::MAP_SCRIPTS[i].builder).second) << G::MAP_SCRIPTS[i].builder;
    }
    EXPECT_EQ(G::map_script("docks"), "DocksMap");
    // The whole id has to match: another case, a trailing space or a path around a known id makes
    // it unknown.
    for (const char* id : {"", "nowhere", "../yard", "scripts/maps/docks", "Docks", "docks "})
        EXPECT_EQ(G::map_script(id), "YardMap") << id;
}

TEST(GameTables, DisplayNamesAreTranslatedButUnknownIdsAreNot) {
    // The entry for "nowhere" is there to be passed over: an unknown id comes back as it is, even
    // where a translation exists.
    ScopedCatalogue de("de", R"po(
msgid "Docks"
msgstr "Hafen"

msgid "OV-7 rifle"
msgstr "OV-7-Gewehr"

msgid "Mk45"
msgstr "Mk45 (de)"

msgid "nowhere"
msgstr "nirgendwo"
)po");
    EXPECT_EQ(G::map_name("docks"), "Hafen");
    EXPECT_EQ(G::map_name("quarry"), "Quarry"); // no translation: the English name
    EXPECT_EQ(G::map_name("nowhere"), "nowhere");
    EXPECT_EQ(G::loadout_name("rifle"), "OV-7-Gewehr");
    EXPECT_EQ(G::loadout_name("mk45"), "Mk45 (de)");
    EXPECT_EQ(G::loadout_name("nowhere"), "nowhere");
}
