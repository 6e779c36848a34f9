// The match client's objects: visual grenades and their explosions, the drops on the ground, the
// pick-up prompt against the pick-up request, and a picked drop's flight.
#include "game/player/ammo_pickup.h"
#include "game/player/grenade.h"
#include "game/player/weapon_pickup.h"
#include "tests/game/online/match_fixture.h"

namespace match_test {
namespace {

// Plays scripted server messages to a signed-in match client and checks what it makes of them. A
// test picks a mode with start(), spawns the player and passes messages to send(), which waits for
// a pong so that their effects can be checked straight after. Objects are then read in two ways:
// all() searches the level's direct children by type, while shown() looks up the client's own drop
// list by id. Both hand out raw pointers, so a node that a later message may free has to be
// fetched again or held in a WeakRef.
class NetMatchObjects : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        ASSERT_TRUE(sign_in());
    }
    // The mode goes into the game's rules before start_match(), so that the match begins under it.
    void start(const std::string& mode) {
        engine::Dictionary rules;
        rules.set("mode", mode);
        game->net_rules = rules;
        start_match();
    }
    // Messages go out in the order given. A failed wait leaves only this helper, since a fatal
    // assertion returns from the function it stands in; the calling test runs on.
    void send(std::initializer_list<Json> messages) {
        for (const Json& m : messages) server->send(m);
        ASSERT_TRUE(until_pong());
    }
    // Nodes already queued for deletion are skipped, so a removed object does not count even while
    // it still hangs in the tree.
    template <class T> std::vector<T*> all() const {
        std::vector<T*> out;
        for (const auto& c : level->children())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->is_queued_for_deletion()) out.push_back(t);
        return out;
    }
    engine::Node3D* shown(int64_t id) const {
        for (const auto& d : match->_drops)
            if (d.id == id) return d.node.get();
        return nullptr;
    }
    static Json drop(int64_t id, const std::string& label, glm::vec3 at) {
        return Json::array({id, label, at.x, at.y, at.z});
    }
};

TEST_F(NetMatchObjects, GrenadesFlyAsTheServerThrowsThemAndGoAtTheirBlastOrTheRoundStart) {
    start("tdm");
    ASSERT_TRUE(spawn(1));
    // Thrower 8 has had no snapshot, so no puppet exists to link to. The fuse sent for grenade 5
    // is 1.5 s, but the object is expected to hold 2.0, longer than the server's.
    send({{{"t", "throw"}, {"gid", 5}, {"id", 8}, {"fuse", 1.5}, {"pos", {0, 2, 0}}, {"vel", {0, 3, -6}}},
          {{"t", "throw"},
           {"gid", 6},
           {"id", net->my_id()},
           {"fuse", 2.0},
           {"pos", {1, 2, 0}},
           {"vel", {0, 0, 0}}},
          {{"t", "throw"}, {"gid", 7}, {"pos", {0, 1, 0}}}}); // no velocity: nothing
    auto grenades = all<orvel::Grenade>();
    ASSERT_EQ(grenades.size(), 2u);
    EXPECT_TRUE(grenades[0]->visual_only);
    EXPECT_EQ(grenades[0]->net_id, 5);
    EXPECT_DOUBLE_EQ(grenades[0]->fuse, 2.0);
    EXPECT_EQ(grenades[0]->velocity, glm::vec3(0, 3, -6));
    EXPECT_EQ(grenades[0]->thrower.get(), nullptr) << "a thrower without a puppet";
    EXPECT_EQ(grenades[1]->thrower.get(), player);

    // A known grenade blasts where the server says and goes; an unknown id or a second blast of
    // the same one still shows a blast, and breaks nothing.
    send({{{"t", "explode"}, {"gid", 5}, {"pos", {0, 0.1, -3}}},
          {{"t", "explode"}, {"gid", 5}, {"pos", {0, 0.1, -3}}},
          {{"t", "explode"}, {"gid", 99}, {"pos", {3, 0.1, 0}}},
          {{"t", "explode"}, {"bomb", true}, {"pos", {0, 0, -20}}},
          {{"t", "explode"}, {"gid", 6}}});
    step();
    // Fetched afresh, because the old list still points at grenade 5, which has blasted.
    grenades = all<orvel::Grenade>();
    ASSERT_EQ(grenades.size(), 1u);
    EXPECT_EQ(grenades[0]->net_id, 6) << "an explosion without a position is ignored";
    EXPECT_EQ(match->_grenades.size(), 1u);
    // Grenade 6 is still in flight, so the round start has both a node and a map entry to clear.
    send({{{"t", "round_start"}, {"side", 0}, {"round", 2}}});
    step();
    EXPECT_TRUE(all<orvel::Grenade>().empty());
    EXPECT_TRUE(match->_grenades.empty());
}

TEST_F(NetMatchObjects, DropsFollowTheListAndAreNotRebuilt) {
    start("tdm");
    ASSERT_TRUE(spawn(1));
    // Five entries give three drops: 104 has no coordinates and "junk" is no array, so both are
    // passed over, while the unknown label of 103 still takes a place.
    send({{{"t", "drops"},
           {"list",
            {drop(101, "rifle", {1, 0, 0}), drop(102, "smg", {0, 0, 1}), drop(103, "nothing", {0, 0, 2}),
             Json::array({104, "rifle"}), "junk"}}}});
    ASSERT_EQ(match->_drops.size(), 3u) << "an id without a model shows an empty node";
    engine::Node3D* rifle = shown(101);
    ASSERT_NE(rifle, nullptr);
    ASSERT_EQ(rifle->child_count(), 1u);
    EXPECT_EQ(rifle->children()[0]->get_meta("gun", "").as_string(), "rifle");
    EXPECT_EQ(shown(103)->child_count(), 0u);
    engine::Node3D* smg = shown(102);
    // The raw pointer could not tell whether the node still exists after the next list; the weak
    // reference turns null.
    engine::WeakRef<engine::Node3D> gone(rifle);

    // Each list is the whole state, not an addition: 101 and 103 go because they are missing, 102
    // stays and 105 is new.
    send({{{"t", "drops"}, {"list", {drop(102, "smg", {0, 0, 1}), drop(105, "rifle", {5, 0, 0})}}}});
    step();
    EXPECT_EQ(shown(101), nullptr);
    EXPECT_EQ(shown(103), nullptr);
    ASSERT_EQ(match->_drops.size(), 2u);
    EXPECT_EQ(match->_drops[0].id, 102) << "listing order kept";
    EXPECT_EQ(match->_drops[1].id, 105);
    EXPECT_EQ(shown(102), smg) << "a drop already shown is not made again";
    EXPECT_EQ(gone.get(), nullptr) << "a drop no longer listed is freed";
}

TEST_F(NetMatchObjects, SurvivalLootShowsOnlyWhatItCanShow) {
    start("survival");
    ASSERT_TRUE(spawn(1));
    // Here an unknown label gets no entry at all, unlike 103 in the tdm test: "ammo:laser" and
    // "fists" drop out, leaving 1, 2 and 4.
    send({{{"t", "drops"},
           {"list",
            {drop(1, "grenade", {0, 0, 1}), drop(2, "ammo:9mm", {0, 0, 2}), drop(3, "ammo:laser", {0, 0, 3}),
             drop(4, "smg", {0, 0, 4}), drop(5, "fists", {0, 0, 5})}}}});
    ASSERT_EQ(match->_drops.size(), 3u);
    auto* frag = dynamic_cast<orvel::AmmoPickup*>(shown(1));
    auto* box = dynamic_cast<orvel::AmmoPickup*>(shown(2));
    auto* gun = dynamic_cast<orvel::WeaponPickup*>(shown(4));
    // A cast gives null for a missing drop and for one of the wrong class, so this checks both.
    ASSERT_TRUE(frag && box && gun);
    EXPECT_EQ(frag->item, "grenade");
    EXPECT_EQ(box->ammo_type, "9mm");
    EXPECT_EQ(gun->gun, "smg");
    EXPECT_TRUE(frag->display_only && box->display_only && gun->display_only);
}

TEST_F(NetMatchObjects, ThePromptNamesTheFirstListedWhileThePickUpTakesTheNearest) {
    start("tdm");
    ASSERT_TRUE(spawn(1));
    send({{{"t", "drops"},
           {"list",
            {drop(201, "smg", {0, 0, 1.8f}), drop(202, "rifle", {0, 0, 0.5f}),
             drop(203, "sniper", {0, 0, 2.1f})}}}});
    // Despite its name, this gives the first listed drop within reach: the smg at 1.8 m, although
    // the rifle lies at 0.5 m. The request sent by interact() names the rifle, 202.
    EXPECT_EQ(match->nearest_drop_gun(), "smg");
    match->interact();
    ASSERT_TRUE(until_received("pickup"));
    EXPECT_EQ(server->last_of("pickup")->json["id"], 202);
    // In 3D: a drop 2 m above is out of reach.
    send({{{"t", "drops"}, {"list", {drop(203, "sniper", {0, 2.1f, 0})}}}});
    // The drop is straight overhead, so a distance measured only along the ground would be 0 and
    // would still prompt.
    EXPECT_EQ(match->nearest_drop_gun(), "");

    // A pick-up notice flies the one drop within 0.3 m of its position to the player.
    send({{{"t", "drops"}, {"list", {drop(301, "rifle", {0, 0, 1}), drop(302, "rifle", {0, 0, 1.1f})}}}});
    std::vector<std::string> notices;
    player->picked_up.connect([&](const std::string& t) { notices.push_back(t); });
    // Only the first notice carries a position, so the other four can take no drop from the list.
    send({{{"t", "picked"}, {"item", "gun"}, {"gun", "rifle"}, {"amount", 0}, {"pos", {0, 0, 1.05}}},
          {{"t", "picked"}, {"item", "gun"}, {"gun", "laser"}, {"amount", 30}},
          {{"t", "picked"}, {"item", "ammo"}, {"ammo", "9mm"}, {"amount", 24}},
          {{"t", "picked"}, {"item", "grenade"}},
          {{"t", "picked"}, {"item", "hat"}}});
    ASSERT_EQ(match->_drops.size(), 1u);
    EXPECT_EQ(match->_drops[0].id, 302);
    const orvel::WeaponStats* rifle = orvel::WeaponCatalogue::stats("rifle");
    const orvel::AmmoInfo* nine = orvel::WeaponCatalogue::ammo_info("9mm");
    ASSERT_TRUE(rifle && nine);
    // A gun with amount 0 gives its name alone, and an unknown gun falls back to its raw label.
    // The unknown item "hat" still emits the signal, with an empty text.
    EXPECT_EQ(notices, (std::vector<std::string>{std::string(rifle->name), "laser ammo +30",
                                                 std::string(nine->name) + " ammo +24", "Frag grenade", ""}));
    engine::Node3D* flying = nullptr;
    // The picked drop has left the list, so shown() cannot find it. It is recognised by its single
    // child with "gun" metadata; 302 looks the same and must be excluded.
    for (auto* n : all<engine::Node3D>())
        if (n->child_count() == 1 && n != shown(302) && n->children()[0]->has_meta("gun")) flying = n;
    ASSERT_NE(flying, nullptr);
    engine::WeakRef<engine::Node3D> weak(flying);
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(weak.get(), nullptr) << "freed at the end of its flight";
}

} // namespace
} // namespace match_test
