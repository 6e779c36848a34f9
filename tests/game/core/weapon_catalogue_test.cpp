/*
 * Checks the weapon catalogue through its static lookups alone, with no game or device set up. The
 * first test looks at the table as a whole: its size, its unique ids, the gun rows and the null
 * that an unknown id gives. The second pins numbers of single rows, and what the accessors answer
 * for items that are not guns.
 */
#include "game/core/weapon_catalogue.h"

#include <gtest/gtest.h>
#include <set>

using namespace orvel;
using W = WeaponCatalogue;

TEST(WeaponCatalogue, IdsListsAndModels) {
    EXPECT_EQ(W::all_stats().size(), 23u);
    // A set drops duplicates, so 23 entries here as well as 23 rows prove that no two rows share
    // an id.
    std::set<std::string_view> ids;
    for (const WeaponStats& s : W::all_stats()) ids.insert(s.id);
    EXPECT_EQ(ids.size(), 23u);
    for (auto id : W::GUNS) {
        const WeaponStats* s = W::stats(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_TRUE(s->is_gun());
        EXPECT_NE(W::ammo_info(s->ammo), nullptr) << id;
        EXPECT_TRUE(s->interval.has_value()) << id;
    }
    // Every item but the fists has a model; only catalogue ids do.
    int models = 0;
    // Each non-empty path adds one, so 23 rows less the fists make 22.
    for (const WeaponStats& s : W::all_stats()) models += !W::model_path(s.id).empty();
    EXPECT_EQ(models, 22);
    EXPECT_TRUE(W::model_path("fists").empty());
    EXPECT_EQ(W::model_path("hammer"), "assets/weapons/arsenal/hammer.glb");
    EXPECT_EQ(W::stats("bazooka"), nullptr);
    EXPECT_EQ(W::stats("../../etc"), nullptr);
}

TEST(WeaponCatalogue, DamageFalloffAndDefaults) {
    const WeaponStats& rifle = *W::stats("rifle");
    struct Case {
        double distance, want;
    };
    // Damage is flat up to 30, falls in a straight line and stays at its floor from 90 on. At 60,
    // halfway, it is 0.85 x 26 = 22.1; the floor is 0.7 x 26 = 18.2.
    for (Case c : {Case{0, 26}, Case{30, 26}, Case{60, 22.1}, Case{90, 18.2}, Case{500, 18.2}})
        EXPECT_NEAR(rifle.damage_at(c.distance), c.want, 1e-9) << c.distance;

    EXPECT_EQ(W::style_of("fists"), "fists");
    EXPECT_EQ(W::style_of("grenade"), "grenade");
    EXPECT_EQ(W::style_of("knife_karambit"), "knife");
    EXPECT_EQ(W::stats("pistol")->price, 0);
    for (auto id : {"knife_combat", "fists", "grenade"}) {
        const WeaponStats& s = *W::stats(id);
        EXPECT_FALSE(s.is_gun()) << id;
        EXPECT_EQ(s.hip_deg(), 2.0) << id;
        EXPECT_EQ(s.ads_deg(), 2.0) << id;
    }
    EXPECT_EQ(W::stats("fists")->reach_or_default(), 2.3);
    EXPECT_NEAR(W::stats("knife_machete")->reach_or_default() + 0.35, 3.15, 1e-12);
    EXPECT_EQ(W::stats("shotgun")->pellets_or_one(), 8);
    EXPECT_EQ(W::stats("rifle")->pellets_or_one(), 1);
    EXPECT_TRUE(W::stats("riot")->shells);
    EXPECT_FALSE(W::stats("rifle")->zoom.has_value());
    EXPECT_EQ(*W::stats("sniper")->zoom, 0.28);
    EXPECT_EQ(W::ammo_type("knife_combat"), "");
    EXPECT_EQ(W::ammo_type("anvil"), "50ae");
    EXPECT_EQ(W::tier_name(7), "Rare");
    EXPECT_FLOAT_EQ(W::stats("sniper")->lh.z, -0.4f);
}
