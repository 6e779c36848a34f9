// The weapon's loadout: the starting loadout from the account, the server's loadout taken whole
// (fresh draw and keep-pose), count syncs, the gun-game lock, slot order, the pick-up rule, the
// held-item queries of every catalogue item, and the server values it must not trust. Headless.
#include "tests/game/player/weapon_action_fixture.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

using namespace orvel;
using namespace weapon_test;
using Counts = std::map<std::string, int>;
using Ids = std::vector<std::string>;

namespace {

// An account that owns these guns and equips this sidearm and starter.
std::function<void(Game&)> equipped(std::string sidearm, std::string starter, Ids owned) {
    return [=](Game& g) {
        g.owned_guns = owned;
        g.loadout_sidearm = sidearm;
        g.loadout_primary = starter;
    };
}

} // namespace

TEST(WeaponLoadout, TheStartingLoadoutComesFromTheAccount) {
    struct Case {
        std::string sidearm, starter;
        Ids owned;
        Counts mags, reserve;
        Ids slots;
    };
    const Case cases[] = {
        // Sidearm and starter share the 9 mm: three magazines of each, under the cap of 150.
        {"pistol", "smg", {"smg"}, {{"pistol", 12}, {"smg", 30}}, {{"9mm", 126}}, {"smg", "pistol", "fists"}},
        // 36 plus 120 is capped at 150.
        {"pistol",
         "wasp",
         {"wasp"},
         {{"pistol", 12}, {"wasp", 40}},
         {{"9mm", 150}},
         {"wasp", "pistol", "fists"}},
        // 18 plus 9 stays under the .50's cap of 28.
        {"titan",
         "anvil",
         {"titan", "anvil"},
         {{"titan", 6}, {"anvil", 3}},
         {{"50ae", 27}},
         {"anvil", "titan", "fists"}},
        // Two calibres, each with its own three magazines.
        {"mk45",
         "rifle",
         {"mk45", "rifle"},
         {{"mk45", 8}, {"rifle", 30}},
         {{"45", 24}, {"556", 90}},
         {"rifle", "mk45", "fists"}},
        // Equipped but not owned: the pistol and no starter.
        {"titan", "sniper", {}, {{"pistol", 12}}, {{"9mm", 36}}, {"pistol", "fists"}},
        // A starter that is no primary is none.
        {"pistol", "hornet", {"hornet"}, {{"pistol", 12}}, {{"9mm", 36}}, {"pistol", "fists"}},
    };
    for (const Case& c : cases) {
        Armed a(equipped(c.sidearm, c.starter, c.owned));
        const std::string what = c.sidearm + "+" + c.starter;
        EXPECT_EQ(a.rig().mags(), c.mags) << what;
        EXPECT_EQ(a.rig().reserves(), c.reserve) << what;
        EXPECT_EQ(a.weapon->slot_list(), c.slots) << what;
        EXPECT_EQ(a.weapon->kind, c.slots[c.slots.size() - 2]) << what; // the sidearm is held
        EXPECT_EQ(a.weapon->grenades, 0) << what;
    }
    // The account's melee item takes the melee slot; without a Game the defaults stand.
    Armed knife([](Game& g) {
        g.melee = "knife_combat";
        g.total_kills = 10;
    });
    EXPECT_EQ(knife.weapon->slot_list(), (Ids{"pistol", "knife_combat"}));
}

TEST(WeaponLoadout, TheServersLoadoutIsTakenWhole) {
    Armed a;
    Watch<> loadout(a.weapon->loadout_changed, a.clock);
    Watch<int, int> ammo(a.weapon->ammo_changed, a.clock);
    Watch<const std::string&> changed(a.weapon->weapon_changed, a.clock);
    a.weapon->setup_online({"rifle", "rifle", "pistol", "knife_combat", "smg", "sniper", "bogus"}, "",
                           "fists", 2, {{"rifle", 17}, {"smg", 4}}, {{"556", 60}}, "rifle", false);
    // Primaries in order without repeats, sidearms or knives, and not cut to two.
    EXPECT_EQ(a.weapon->primaries, (Ids{"rifle", "smg", "sniper"}));
    EXPECT_EQ(a.weapon->sidearm, "pistol");
    EXPECT_EQ(a.weapon->grenades, 2);
    EXPECT_EQ(a.rig().mags(), (Counts{{"rifle", 17}, {"smg", 4}})); // the pistol's entry is gone
    EXPECT_EQ(a.rig().reserves(), (Counts{{"556", 60}}));
    EXPECT_EQ(a.weapon->kind, "rifle");
    EXPECT_EQ(loadout.count(), 1u);
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.args[0]), "rifle");
    ASSERT_FALSE(ammo.args.empty());
    EXPECT_EQ(ammo.args.back(), std::make_tuple(17, 60));
    // Drawn up from the start: no switch-out, the draw from 0.
    EXPECT_EQ(a.rig().equip(), 0.0);
    EXPECT_EQ(a.rig().holster(), 0.0);
    EXPECT_EQ(a.weapon->slot_list(), (Ids{"rifle", "smg", "sniper", "pistol", "fists", "grenade"}));

    // What is held when the hold is not carried, or not an item at all.
    struct Hold {
        Ids primaries;
        std::string secondary, melee, hold;
        int frags;
        std::string held;
    };
    const Hold holds[] = {
        {{"smg", "rifle"}, "pistol", "fists", "sniper", 0, "smg"},
        {{}, "mk45", "fists", "sniper", 0, "mk45"},
        {{}, "bogus", "fists", "", 0, "pistol"},
        {{"smg"}, "pistol", "knife_machete", "knife_machete", 0, "knife_machete"},
        {{"smg"}, "pistol", "fists", "knife_machete", 0, "smg"},
        {{"smg"}, "pistol", "fists", "grenade", 0, "smg"},
        {{"smg"}, "pistol", "fists", "grenade", 1, "grenade"},
        {{"smg"}, "pistol", "fists", "no such gun", 1, "smg"},
    };
    for (const Hold& h : holds) {
        a.weapon->setup_online(h.primaries, h.secondary, h.melee, h.frags, {}, {}, h.hold, false);
        EXPECT_EQ(a.weapon->kind, h.held) << h.hold;
    }
}

TEST(WeaponLoadout, AFreshDrawStopsAReloadAndTheKeepPoseWayLeavesEverythingRunning) {
    Armed a;
    a.hold("rifle", 12, 100);
    a.weapon->grenades = 1;
    a.weapon->start_reload();
    a.run(0.5);
    ASSERT_TRUE(a.weapon->reloading);
    Watch<> loadout(a.weapon->loadout_changed, a.clock);
    Watch<int, int> ammo(a.weapon->ammo_changed, a.clock);
    Watch<const std::string&> changed(a.weapon->weapon_changed, a.clock);

    // An inventory that still carries the rifle: the reload runs on and ends as it would have.
    a.weapon->setup_online({"rifle", "smg"}, "pistol", "fists", 0, {{"rifle", 12}},
                           {{"556", 100}, {"9mm", 5}}, "rifle", true, /*keep_pose=*/true);
    EXPECT_TRUE(a.weapon->reloading);
    EXPECT_TRUE(a.weapon->locked_to.empty()); // the lock stays lifted
    EXPECT_EQ(changed.count(), 0u);
    EXPECT_EQ(loadout.count(), 1u);
    EXPECT_EQ(ammo.count(), 1u);
    a.run(1.2);
    EXPECT_FALSE(a.weapon->reloading);
    EXPECT_EQ(a.weapon->mag(), 30);
    EXPECT_EQ(a.weapon->reserve(), 82);

    // A fresh draw of the same item cancels the next reload and the grenade cooldown.
    a.weapon->setup_online({"rifle"}, "pistol", "fists", 0, {{"rifle", 10}}, {{"556", 100}}, "rifle", false);
    a.weapon->start_reload();
    a.weapon->grenade_cooldown = 2.0;
    a.weapon->busy = true;
    a.weapon->setup_online({"rifle"}, "pistol", "fists", 0, {{"rifle", 10}}, {{"556", 100}}, "rifle", false);
    EXPECT_FALSE(a.weapon->reloading);
    EXPECT_FALSE(a.weapon->busy);
    EXPECT_EQ(a.weapon->grenade_cooldown, 0.0);
    a.run(2.5);
    EXPECT_EQ(a.weapon->mag(), 10); // nothing was loaded
}

TEST(WeaponLoadout, AGunGameLevelLocksTheLoadoutToOneGun) {
    Armed a;
    a.weapon->setup_online({"smg"}, "pistol", "fists", 0, {{"smg", 30}}, {{"9mm", 90}}, "smg", true);
    a.settle();
    EXPECT_EQ(a.weapon->slot_list(), (Ids{"smg"}));
    for (const char* id : {"pistol", "fists", "grenade", "rifle"}) EXPECT_FALSE(a.weapon->owns(id)) << id;
    EXPECT_TRUE(a.weapon->owns("smg"));
    a.weapon->select("pistol");
    a.weapon->cycle(1);
    a.weapon->cycle(-1);
    a.weapon->select_primary();
    a.run(0.5);
    EXPECT_EQ(a.weapon->kind, "smg");
    EXPECT_FALSE(a.weapon->busy);

    // The next spawn lifts it.
    a.weapon->setup_online({"smg"}, "pistol", "fists", 0, {{"smg", 30}}, {{"9mm", 90}}, "smg", false);
    EXPECT_TRUE(a.weapon->owns("pistol"));
    a.weapon->select("pistol");
    a.run(0.3);
    EXPECT_EQ(a.weapon->kind, "pistol");
}

TEST(WeaponLoadout, SyncsOverwriteOnlyTheNamedCounts) {
    Armed a;
    a.weapon->setup_online({"smg", "rifle"}, "pistol", "fists", 0, {{"smg", 30}, {"pistol", 12}},
                           {{"9mm", 90}, {"556", 60}}, "smg", false);
    Watch<int, int> ammo(a.weapon->ammo_changed, a.clock);
    a.weapon->sync_ammo({{"smg", 7}, {"sniper", 3}}, {{"9mm", 11}});
    EXPECT_EQ(a.rig().mags(), (Counts{{"pistol", 12}, {"smg", 7}, {"sniper", 3}}));
    EXPECT_EQ(a.rig().reserves(), (Counts{{"556", 60}, {"9mm", 11}}));
    ASSERT_EQ(ammo.count(), 1u);
    EXPECT_EQ(ammo.args[0], std::make_tuple(7, 11));
    // A gun the player did not carry keeps its count until it is held.
    a.weapon->setup_online({"sniper"}, "pistol", "fists", 0, {{"sniper", 5}}, {}, "sniper", true);
    a.weapon->sync_ammo({{"rifle", 19}}, {});
    a.weapon->setup_online({"rifle"}, "pistol", "fists", 0, a.rig().mags(), {}, "rifle", false);
    EXPECT_EQ(a.weapon->mag(), 19);

    // Items without an entry, or without a calibre, read 0 and ignore writes.
    for (const char* id : {"fists", "knife_combat", "grenade"}) {
        a.weapon->setup_online({}, "pistol", std::string(id) == "grenade" ? "fists" : id, 1, {},
                               {{"9mm", 40}}, id, false);
        ASSERT_EQ(a.weapon->kind, id);
        EXPECT_EQ(a.weapon->mag(), 0) << id;
        EXPECT_EQ(a.weapon->reserve(), 0) << id;
        a.weapon->set_mag(5);
        a.weapon->set_reserve(5);
        EXPECT_EQ(a.weapon->mag(), 0) << id;
        EXPECT_EQ(a.rig().reserves().at("9mm"), 40) << id;
    }
}

TEST(WeaponLoadout, SlotsFollowTheCarriedItems) {
    Armed a;
    a.weapon->setup_online({"sniper", "smg"}, "titan", "knife_karambit", 2, {}, {}, "titan", false);
    EXPECT_EQ(a.weapon->slot_list(), (Ids{"sniper", "smg", "titan", "knife_karambit", "grenade"}));
    EXPECT_TRUE(a.weapon->owns("grenade"));
    a.weapon->setup_online({}, "titan", "", 0, {}, {}, "titan", false);
    // No frags, no frag slot; an empty melee id means the account's (the fists here).
    EXPECT_EQ(a.weapon->slot_list(), (Ids{"titan", "fists"}));
    EXPECT_FALSE(a.weapon->owns("grenade"));
    EXPECT_TRUE(a.weapon->owns("fists"));
    EXPECT_FALSE(a.weapon->owns("sniper"));
}

TEST(WeaponLoadout, WhichGunsArePickedUpWithoutTheSwapKey) {
    struct Case {
        Ids primaries;
        std::string sidearm, gun;
        bool takes;
    };
    const Case cases[] = {
        {{"smg", "rifle"}, "pistol", "carbine", false}, // tier 0 is not above the smg's 0
        {{"smg", "rifle"}, "pistol", "br9", true},      // tier 1 is above the worst, 0
        {{"smg", "rifle"}, "pistol", "rifle", true},    // already carried
        {{"rifle", "br9"}, "pistol", "smg", false},     // both slots full of tier 1
        {{"rifle", "br9"}, "pistol", "sniper", true},
        {{"smg"}, "pistol", "carbine", true}, // a free slot
        {{}, "pistol", "anvil", true},
        {{}, "pistol", "mk45", false}, // tier 0 is not above the pistol's
        {{}, "pistol", "hornet", true},
        {{}, "pistol", "pistol", true},
        {{}, "titan", "marshal", false},
        {{}, "pistol", "knife_combat", false}, // not a gun
        {{}, "pistol", "bogus", false},
    };
    Armed a;
    for (const Case& c : cases) {
        a.weapon->setup_online(c.primaries, c.sidearm, "fists", 0, {}, {}, c.sidearm, false);
        EXPECT_EQ(a.weapon->takes_automatically(c.gun), c.takes) << c.gun << " with " << c.primaries.size();
    }
    a.weapon->setup_online({}, "pistol", "fists", 0, {}, {}, "pistol", false);
    EXPECT_EQ(a.weapon->_worst_tier(), 99);
}

TEST(WeaponLoadout, HeldItemQueriesForEveryItem) {
    struct Row {
        const char* id;
        bool gun, knife, melee;
        int pellets;
        double kick, move, hip, ads;
        bool automatic;
        double zoom; // 0: the aim zoom setting
        double reach;
    };
    // clang-format off
    const Row rows[] = {
        {"pistol", true, false, false, 1, 1.5, 1.0, 1.4, 0.35, false, 0, 2.3},
        {"mk45", true, false, false, 1, 2.0, 1.0, 1.5, 0.3, false, 0, 2.3},
        {"hornet", true, false, false, 1, 0.7, 1.02, 3.4, 1.8, true, 0, 2.3},
        {"marshal", true, false, false, 1, 3.2, 1.0, 2.0, 0.2, false, 0, 2.3},
        {"titan", true, false, false, 1, 4.6, 0.97, 2.6, 0.15, false, 0, 2.3},
        {"smg", true, false, false, 1, 0.65, 0.98, 2.6, 0.9, true, 0, 2.3},
        {"thumper", true, false, false, 1, 0.85, 0.97, 2.4, 0.8, true, 0, 2.3},
        {"wasp", true, false, false, 1, 0.45, 1.0, 2.2, 0.7, true, 0, 2.3},
        {"carbine", true, false, false, 1, 0.8, 1.0, 1.8, 0.25, true, 0, 2.3},
        {"rifle", true, false, false, 1, 1.0, 0.95, 2.0, 0.2, true, 0, 2.3},
        {"br9", true, false, false, 1, 2.0, 0.92, 3.0, 0.12, false, 0, 2.3},
        {"falcon", true, false, false, 1, 2.2, 0.9, 4.0, 0.05, false, 0.5, 2.3},
        {"hammer", true, false, false, 1, 0.9, 0.8, 3.2, 1.2, true, 0, 2.3},
        {"shotgun", true, false, false, 8, 2.4, 0.94, 5.0, 3.2, false, 0, 2.3},
        {"riot", true, false, false, 7, 1.8, 0.93, 5.5, 3.6, true, 0, 2.3},
        {"sawn", true, false, false, 10, 3.4, 1.0, 7.0, 5.0, false, 0, 2.3},
        {"sniper", true, false, false, 1, 3.0, 0.88, 4.5, 0.04, false, 0.28, 2.3},
        {"anvil", true, false, false, 1, 4.5, 0.82, 5.5, 0.03, false, 0.2, 2.3},
        {"knife_combat", false, true, true, 1, 1.0, 1.08, 2.0, 2.0, false, 0, 2.3},
        {"knife_karambit", false, true, true, 1, 1.0, 1.1, 2.0, 2.0, false, 0, 2.0},
        {"knife_machete", false, true, true, 1, 1.0, 1.04, 2.0, 2.0, false, 0, 2.8},
        {"fists", false, false, true, 1, 1.0, 1.0, 2.0, 2.0, false, 0, 2.3},
        {"grenade", false, false, false, 1, 1.0, 1.0, 2.0, 2.0, false, 0, 2.3},
    };
    // clang-format on
    ASSERT_EQ(std::size(rows), Weapon::all_stats().size());
    Armed a;
    for (const Row& r : rows) {
        a.weapon->_apply_kind(r.id);
        ASSERT_EQ(a.weapon->kind, r.id);
        EXPECT_EQ(a.weapon->is_gun(), r.gun) << r.id;
        EXPECT_EQ(a.weapon->is_knife(), r.knife) << r.id;
        EXPECT_EQ(a.weapon->is_melee(), r.melee) << r.id;
        EXPECT_EQ(a.weapon->pellets(), r.pellets) << r.id;
        EXPECT_DOUBLE_EQ(a.weapon->kick_scale(), r.kick) << r.id;
        EXPECT_DOUBLE_EQ(a.weapon->move_factor(), r.move) << r.id;
        EXPECT_DOUBLE_EQ(a.weapon->hip_spread_deg, r.hip) << r.id;
        EXPECT_DOUBLE_EQ(a.weapon->ads_spread_deg, r.ads) << r.id;
        EXPECT_EQ(a.weapon->automatic, r.automatic) << r.id;
        EXPECT_EQ(a.weapon->is_scoped(), r.zoom > 0) << r.id;
        EXPECT_DOUBLE_EQ(a.weapon->zoom_sens(), r.zoom > 0 ? 0.55 : 1.0) << r.id;
        // Without a zoom of its own an item follows the setting as it is at the call.
        for (double setting : {0.72, 0.9}) {
            a.game->ads_zoom = setting;
            EXPECT_DOUBLE_EQ(a.weapon->zoom_factor(), r.zoom > 0 ? r.zoom : setting) << r.id;
        }
        a.weapon->last_melee_heavy = false;
        EXPECT_NEAR(a.weapon->melee_reach(), r.reach, 1e-12) << r.id;
        a.weapon->last_melee_heavy = true;
        EXPECT_NEAR(a.weapon->melee_reach(), r.reach + 0.35, 1e-12) << r.id;
        if (!r.gun) {
            EXPECT_EQ(a.weapon->damage_at(1.0), 0.0) << r.id;
        }
    }
    // Falloff: full within range, linear to "far" at three times the range, flat beyond.
    a.weapon->_apply_kind("rifle");
    for (auto [d, want] : {std::pair{10.0, 26.0}, {30.0, 26.0}, {60.0, 22.1}, {90.0, 18.2}, {500.0, 18.2}})
        EXPECT_NEAR(a.weapon->damage_at(d), want, 1e-9) << d;
    a.weapon->_apply_kind("shotgun");
    EXPECT_NEAR(a.weapon->damage_at(30.0), 2.4, 1e-9); // one pellet, far past its 8 m
}

TEST(WeaponLoadout, ServerValuesItMustNotTrust) {
    Armed a([](Game& g) {
        g.melee = "knife_karambit";
        g.total_kills = 60;
    });
    // A melee id that is no melee item of the catalogue: the account's own takes the slot, so no
    // gun, frag or unknown id is ever put in the hand by the melee key or the quick melee.
    for (const char* melee : {"bogus", "rifle", "grenade", "KNIFE_COMBAT"}) {
        a.weapon->setup_online({"smg"}, "pistol", melee, 0, {{"smg", 30}}, {}, "smg", false);
        EXPECT_EQ(a.weapon->melee_kind(), "knife_karambit") << melee;
        EXPECT_EQ(a.weapon->slot_list(), (Ids{"smg", "pistol", "knife_karambit"})) << melee;
        EXPECT_EQ(a.weapon->melee_override, melee); // kept as it came
    }
    a.settle();
    a.weapon->quick_melee();
    a.run(0.2);
    EXPECT_EQ(a.weapon->kind, "knife_karambit");
    a.run(1.0);
    EXPECT_EQ(a.weapon->kind, "smg");

    // Negative counts read as none: nothing can fire, reload from or draw on a count below zero.
    a.weapon->setup_online({"rifle"}, "pistol", "fists", -3, {{"rifle", -5}, {"smg", INT_MIN}},
                           {{"556", -40}}, "rifle", false);
    EXPECT_EQ(a.weapon->grenades, 0);
    EXPECT_EQ(a.weapon->mag(), 0);
    EXPECT_EQ(a.weapon->reserve(), 0);
    EXPECT_EQ(a.rig().mags().at("smg"), 0);
    a.weapon->sync_ammo({{"rifle", -1}}, {{"556", INT_MIN}});
    EXPECT_EQ(a.weapon->mag(), 0);
    EXPECT_EQ(a.weapon->reserve(), 0);
    a.settle();
    EXPECT_FALSE(a.weapon->can_fire());
    a.weapon->start_reload();
    EXPECT_FALSE(a.weapon->reloading);

    // Huge counts stay exact: a reload takes what fits and the rest stays loose.
    a.weapon->sync_ammo({{"rifle", 2}}, {{"556", INT_MAX}});
    a.weapon->start_reload();
    a.run(2.0);
    EXPECT_EQ(a.weapon->mag(), 30);
    EXPECT_EQ(a.weapon->reserve(), INT_MAX - 28);
    a.weapon->sync_ammo({{"rifle", INT_MAX}}, {});
    a.weapon->fire(false);
    EXPECT_EQ(a.weapon->mag(), INT_MAX - 1);
    a.weapon->start_reload(); // more than a magazine's worth in it: nothing to do
    EXPECT_FALSE(a.weapon->reloading);

    // An id outside the catalogue never becomes the held item.
    a.weapon->_apply_kind("bogus");
    a.weapon->select("bogus");
    a.run(0.3);
    EXPECT_EQ(a.weapon->kind, "rifle");
}

TEST(WeaponLoadout, WhatDeathCutShortIsNotFinishedOnTheNextLife) {
    // The weapon's clock stands still while the dead player stops animating it. A throw, a strike
    // or a quick melee caught in the middle must not play out on the loadout of the next spawn.
    struct Case {
        const char* what;
        std::string held;
        std::function<void(Armed&)> start;
    };
    const Case cases[] = {
        {"a throw", "grenade",
         [](Armed& a) {
             a.weapon->cook();
             a.run(0.5);
             a.weapon->release();
         }},
        {"a knife attack", "knife_combat", [](Armed& a) { a.weapon->melee(true); }},
        {"a quick melee", "rifle", [](Armed& a) { a.weapon->quick_melee(); }},
        {"a switch", "rifle", [](Armed& a) { a.weapon->select("pistol"); }},
    };
    for (const Case& c : cases) {
        Armed a;
        a.weapon->setup_online({"rifle"}, "pistol", "knife_combat", 2, {{"rifle", 30}}, {}, c.held, false);
        a.settle();
        Watch<double> released(a.weapon->grenade_released, a.clock);
        Watch<double> hits(a.weapon->melee_impact, a.clock);
        c.start(a);
        a.update();
        for (int i = 0; i < 300; ++i) a.tree.step(DT); // dead: the tree runs on, animate is not called
        a.weapon->setup_online({"smg"}, "pistol", "knife_combat", 3, {{"smg", 30}}, {}, "smg", false);
        a.run(2.0);
        EXPECT_EQ(a.weapon->kind, "smg") << c.what;
        EXPECT_EQ(a.weapon->grenades, 3) << c.what;
        EXPECT_EQ(released.count(), 0u) << c.what;
        EXPECT_EQ(hits.count(), 0u) << c.what;
        EXPECT_FALSE(a.weapon->busy) << c.what;
        EXPECT_EQ(a.rig().kpos(), glm::vec3(0.0f)) << c.what;
    }
    // Alive, a fresh draw lets a strike run to its end.
    Armed a;
    a.weapon->setup_online({"rifle"}, "pistol", "knife_combat", 0, {}, {}, "knife_combat", false);
    a.settle();
    Watch<double> hits(a.weapon->melee_impact, a.clock);
    a.weapon->melee(false);
    a.update();
    a.weapon->setup_online({"rifle"}, "pistol", "knife_combat", 0, {}, {}, "knife_combat", false);
    a.run(0.6);
    EXPECT_EQ(hits.count(), 1u);
}
