// The match client's events: the rules at start-up, the spawn's and the inventory's loadout,
// health, money, clock, rounds, waves, kills, scores and the board, the match end; each as the
// server's messages in, the match state and the signals out. The world here is a bare World
// outside the tree: only its match state and signals are used.
#include "engine/text/translator.h"
#include "engine/ui/label_3d.h"
#include "game/core/game.h"
#include "game/world/world_hud.h"
#include "tests/game/online/match_fixture.h"

#include <cmath>

namespace match_test {
namespace {

using orvel::World;

// Ids of the other players. A test puts them in the roster itself, so without a `roster` call that
// names them they belong to nobody.
constexpr int64_t REMOTE = 8, OTHER = 9;
// An id that is never put in a roster. The client then shows it as a "Soldier" of team 1 in the
// kill feed and gives it no entry in the stats.
constexpr int64_t BOT = 2000000001;

// A HUD that counts its respawns.
class CountingHud : public engine::Node, public orvel::WorldHud {
public:
    // Stands in for the real HUD where only the calls matter. Binding and covering do nothing, so
    // a test can bind it without building any interface.
    CountingHud() : engine::Node("HUD") {}
    int respawns = 0;

protected:
    void _bind(World&, Player&) override {}
    void _cover(bool) override {}
    void _on_respawn() override { ++respawns; }
};

// Every signal ends up as one string in a single log, so a test compares one vector and checks the
// order between world and match client signals as well as their values.
class NetMatchEvents : public MatchFixture {
protected:
    // Owned here, while the base fixture holds only the raw pointer given to it in `SetUp`. It
    // lives for the whole test, so state carries over when a test starts several matches in turn.
    std::unique_ptr<World> state = std::make_unique<World>();
    std::vector<std::string> log; // the signals of the world and the match client, in order

    void SetUp() override {
        MatchFixture::SetUp();
        world_state = state.get();
        // A failed sign-in leaves `SetUp` here, and GoogleTest then skips the test body but still
        // runs `TearDown`.
        ASSERT_TRUE(sign_in());
        watch_world();
    }
    // The base goes first, because its objects still point to the world through `world_state`;
    // resetting the world before them would leave that pointer dangling.
    void TearDown() override {
        MatchFixture::TearDown();
        state.reset();
    }
    // Connected once per test, as the world outlives each match. The match client's own signals
    // are connected in `start`, since there is a new client for each match.
    void watch_world() {
        World& w = *state;
        // Format: killer, victim, killer's team, victim's team, then "|head" only for a headshot.
        // A kill without a killer reads "feed:|Remote|-1|0".
        w.kill_feed.connect([this](const std::string& k, const std::string& v, int kt, int vt, bool h) {
            log.push_back("feed:" + k + "|" + v + "|" + std::to_string(kt) + "|" + std::to_string(vt) +
                          (h ? "|head" : ""));
        });
        w.round_event.connect([this](const std::string& t) { log.push_back("round_event:" + t); });
        w.match_ended.connect([this](int r) { log.push_back("match_ended:" + std::to_string(r)); });
        w.stats_changed.connect(
            [this](int k, int h) { log.push_back("stats:" + std::to_string(k) + "," + std::to_string(h)); });
        w.wave_started.connect([this](int n) { log.push_back("wave_started:" + std::to_string(n)); });
        w.wave_cleared.connect([this](int n) { log.push_back("wave_cleared:" + std::to_string(n)); });
        w.enemies_changed.connect([this](int a, int r) {
            log.push_back("enemies:" + std::to_string(a) + "," + std::to_string(r));
        });
    }
    // Starts the match client in a mode (rules as given, the mode among them).
    void start(const std::string& mode, Json rules = Json::object()) {
        // The mode is written last, so it wins over a "mode" in the given rules. The rules are a
        // copy, and the caller's table stays as it was.
        rules["mode"] = mode;
        // `as_dict` gives a pointer that may be null, hence the test before the dereference and
        // the empty dictionary as fallback. The rules must be in place before `start_match`, which
        // applies them.
        game->net_rules = engine::variant_from_json(rules).as_dict()
                              ? *engine::variant_from_json(rules).as_dict()
                              : engine::Dictionary();
        start_match();
        // These connections come after the start-up, so whatever the match client signals while
        // starting is not in the log. Tests of the start-up look at the state instead.
        match->money_changed.connect([this](int64_t m, std::string why) {
            log.push_back("money:" + std::to_string(m) + (why.empty() ? "" : "|" + why));
        });
        match->announcement.connect([this](const std::string& t) { log.push_back("announce:" + t); });
        match->inventory_changed.connect([this](const Json&) { log.push_back("inventory"); });
        match->board_changed.connect([this] { log.push_back("board"); });
        match->round_started.connect([this](const Json&) { log.push_back("round_started"); });
        match->round_ended.connect([this](const Json&) { log.push_back("round_ended"); });
        // Logged as a whole percentage. Rounding matters, because a product such as 0.29 * 100
        // lands just below 29 and a plain cast would log 28.
        match->use_changed.connect([this](const std::string& k, double p) {
            log.push_back("use:" + k + "," + std::to_string(int(std::lround(p * 100))));
        });
        // A message without a state logs a bare "bomb:" instead of throwing.
        match->bomb_changed.connect([this](const Json& b) { log.push_back("bomb:" + b.value("state", "")); });
        player->picked_up.connect([this](const std::string& t) { log.push_back("notice:" + t); });
    }
    // The lobby's roster: the local player ("Tester") on `my_team` with the given others.
    void roster(std::vector<std::tuple<int64_t, std::string, int>> others, int my_team = 0) {
        // The local player is always the first entry, which the scoreboard test relies on for
        // ties. Only this entry has a ping.
        Json players =
            Json::array({{{"id", net->my_id()}, {"name", "Tester"}, {"team", my_team}, {"ping", 20}}});
        for (const auto& [id, name, team] : others)
            players.push_back({{"id", id}, {"name", name}, {"team", team}});
        server->send({{"t", "lobby"}, {"id", 1}, {"players", players}});
        // Waits until the lobby has been handled, so the names and teams hold for the next
        // message. A failed assertion in this helper returns from the helper only; the test itself
        // goes on.
        ASSERT_TRUE(until_pong());
    }
    // Messages from the server, handled before it returns; the log holds only what they caused.
    void send(std::initializer_list<Json> messages) {
        // Signals from earlier helpers such as `spawn` or `roster` are dropped here. The log then
        // stays readable until the next `send`.
        log.clear();
        // All messages go out before the single wait, so the log shows their effects one after the
        // other in the order given.
        for (const Json& m : messages) server->send(m);
        ASSERT_TRUE(until_pong());
    }
    int64_t me() const { return net->my_id(); }
    // Searches the stats by shown name, which is "YOU" for the local player and not "Tester". The
    // pointer leads into the world's own list, so use it before the next message changes that
    // list; null when there is no such name.
    const orvel::MatchStatsEntry* stats_of(std::string_view name) const {
        for (const auto& [n, e] : state->stats)
            if (n == name) return &e;
        return nullptr;
    }
};

// --- Start-up ------------------------------------------------------------------------------------

TEST_F(NetMatchEvents, StartUpAppliesTheRulesAndAQueuedSpawnBeforeLoaded) {
    // The HUD is set on the world but not bound yet, which is the state in which a spawn must not
    // reach it.
    auto hud = std::make_unique<CountingHud>();
    state->hud = hud.get();
    // The spawn arrives before the world exists: Net queues it.
    Json s = spawn_message(7, 99, {1.0f, 0.0f, 2.0f});
    server->send(s);
    ASSERT_TRUE(until_pong());
    game->map_id = "yard";
    // The mistyped `respawn_time` sits among good rules on purpose: it must not keep the others
    // from being applied.
    start("gungame",
          {{"speed_mult", 1.5}, {"fast_reload", true}, {"score_limit", 20}, {"respawn_time", "soon"}});
    EXPECT_TRUE(match->alive) << "applied inside the start-up";
    EXPECT_EQ(hud->respawns, 0) << "a HUD not yet bound is not told";
    EXPECT_NEAR(player->global_position().x, 1.0f, 1e-4f);
    ASSERT_TRUE(until_received("loaded"));

    // The mask holds the world layer alone, so the local player's movement is not stopped by
    // anything on another layer.
    EXPECT_EQ(player->collision_mask(), uint32_t(orvel::GameTables::LAYER_WORLD));
    EXPECT_DOUBLE_EQ(player->speed_mult, 1.5);
    // No rule names a jump multiplier, so the neutral 1.0 shows that a missing rule falls back to
    // its default.
    EXPECT_DOUBLE_EQ(player->jump_mult, 1.0);
    EXPECT_FALSE(player->regen_enabled);
    EXPECT_DOUBLE_EQ(player->weapon->reload_scale, NetMatch::FAST_RELOAD);
    EXPECT_TRUE(state->match_mode);
    EXPECT_EQ(state->match_kind, "gungame");
    EXPECT_TRUE(state->solo);
    EXPECT_EQ(state->score_limit, 20);
    EXPECT_EQ(game->lobby.get_string("map"), "yard");
    EXPECT_EQ(game->lobby.get_string("kind"), "gungame");
    EXPECT_TRUE(game->lobby.get_bool("solo"));
    EXPECT_EQ(match->mode_name(), "Gun Game");

    // Once bound, every spawn tells the HUD.
    hud->bind(*state, *player);
    ASSERT_TRUE(spawn(8));
    // One and not two: the queued spawn came before `bind` and is not made up for afterwards.
    EXPECT_EQ(hud->respawns, 1);
    // The HUD is a local and dies at the end of this test, while the world lives until `TearDown`.
    // Without this line the world would keep a dangling pointer.
    state->hud = nullptr;
}

// --- The spawn's and the inventory's loadout ------------------------------------------------------

TEST_F(NetMatchEvents, TheSpawnEquipsItsGunAndIgnoresASpawnWithoutARequiredField) {
    start("tdm");
    // `extra` is laid over a standard spawn message; the other fields are the loadout expected
    // afterwards, with `kind` as the item in hand. A sidearm as the gun takes the place of the
    // pistol and leaves the primaries empty.
    struct Case {
        const char* name;
        Json extra;
        std::string kind;
        std::vector<std::string> primaries;
        std::string sidearm;
        int grenades;
    } cases[] = {
        {"a primary, held by default", {{"gun", "smg"}}, "smg", {"smg"}, "pistol", 0},
        {"a sidearm gun", {{"gun", "mk45"}, {"grenades", 2}}, "mk45", {}, "mk45", 2},
        {"the held item named", {{"gun", "rifle"}, {"weapon", "pistol"}}, "pistol", {"rifle"}, "pistol", 0},
        {"wrong types take the defaults",
         {{"gun", "rifle"}, {"grenades", "two"}, {"weapon", 5}},
         "rifle",
         {"rifle"},
         "pistol",
         0},
        {"negative frags are none", {{"gun", "rifle"}, {"grenades", -3}}, "rifle", {"rifle"}, "pistol", 0},
    };
    // Each spawn gets its own, higher epoch: 1 to 5 for the table, then 20 and 30 below.
    int64_t epoch = 1;
    for (const Case& c : cases) {
        Json s = spawn_message(epoch++, 1);
        // Overwrites fields of the same name and adds the rest, so "gun" replaces the one from the
        // standard message.
        for (const auto& [k, v] : c.extra.items()) s[k] = v;
        send({s});
        EXPECT_EQ(player->weapon->kind, c.kind) << c.name;
        EXPECT_EQ(player->weapon->primaries, c.primaries) << c.name;
        EXPECT_EQ(player->weapon->sidearm, c.sidearm) << c.name;
        EXPECT_EQ(player->weapon->grenades, c.grenades) << c.name;
    }
    // Magazines are keyed by weapon and reserves by ammunition. The rifle in hand gets 25 rounds
    // and the 60 of "556", and the smg's "full", which is no number, must not disturb that.
    const Json with_mags = [] {
        Json s = spawn_message(20, 1);
        s["mags"] = {{"rifle", 25}, {"smg", "full"}};
        s["reserve"] = {{"556", 60}};
        return s;
    }();
    send({with_mags});
    EXPECT_EQ(player->weapon->mag(), 25);
    EXPECT_EQ(player->weapon->reserve(), 60);

    // Without a required field nothing of the spawn happens.
    for (const char* field : {"pos", "yaw", "epoch", "max_hp", "hp", "seed", "gun"}) {
        // The player is killed before each try. Otherwise `alive` would still be true from the
        // spawn before, and a refused spawn could not be told from an accepted one.
        send({{{"t", "killed"}, {"victim", me()}}});
        ASSERT_FALSE(match->alive);
        Json s = spawn_message(30, 1);
        s.erase(field);
        send({s});
        EXPECT_FALSE(match->alive) << "without " << field;
    }
}

TEST_F(NetMatchEvents, AnInventoryOnlySyncsRoundsUnlessTheCarriedItemsChange) {
    start("comp");
    // The full message that the later steps copy and change. No spawn comes before it, so the
    // carried items here come from the inventory alone.
    Json inv = {{"t", "inv"},
                {"money", 800},
                {"armor", 0},
                {"primaries", Json::array()},
                {"secondary", "pistol"},
                {"grenades", 0},
                {"melee", "knife_combat"},
                {"weapon", "pistol"},
                {"mags", {{"pistol", 12}}},
                {"reserve", {{"9mm", 24}}}};
    send({inv});
    EXPECT_EQ(player->weapon->kind, "pistol");
    EXPECT_EQ(match->money, 800);
    EXPECT_EQ(log, (std::vector<std::string>{"inventory", "money:800"}));

    // Same items: only the rounds change; money kept when absent.
    Json rounds = inv;
    // Without money the amount must stay at 800 and not fall to 0.
    rounds.erase("money");
    rounds["mags"] = {{"pistol", 5}};
    send({rounds});
    EXPECT_EQ(player->weapon->mag(), 5);
    EXPECT_EQ(match->money, 800);

    // A bought rifle: the pistol in hand stays held, because it is still carried.
    Json bought = inv;
    bought["primaries"] = Json::array({"rifle"});
    bought["weapon"] = "rifle";
    bought["armor"] = 100;
    // The armour has a field of its own on the match client, but the helmet is read from the
    // stored inventory message, so that message must be kept whole.
    bought["helmet"] = true;
    send({bought});
    EXPECT_EQ(player->weapon->primaries, (std::vector<std::string>{"rifle"}));
    EXPECT_EQ(player->weapon->kind, "pistol");
    EXPECT_EQ(match->armor, 100);
    EXPECT_TRUE(match->inventory.value("helmet", false));

    // The held pistol is gone: the named item is taken; a single "primary" stands for the list.
    Json swapped = inv;
    swapped.erase("primaries");
    swapped["primary"] = "smg";
    // The new sidearm drops the pistol that is in hand. Only because that item is no longer
    // carried does "weapon" decide; in the step before, it named the rifle and was passed over.
    swapped["secondary"] = "mk45";
    swapped["weapon"] = "smg";
    send({swapped});
    EXPECT_EQ(player->weapon->primaries, (std::vector<std::string>{"smg"}));
    EXPECT_EQ(player->weapon->kind, "smg");
}

TEST_F(NetMatchEvents, AGunGameLevelLocksTheGunAndNamesTheLevel) {
    start("gungame");
    ASSERT_TRUE(spawn(1));
    // Levels count from 0 in the message and from 1 on screen, so level 4 reads "Level 5".
    send({{{"t", "gun"}, {"gun", "smg"}, {"level", 4}, {"mags", {{"smg", 30}}}}});
    EXPECT_EQ(player->weapon->kind, "smg");
    EXPECT_EQ(player->weapon->grenades, 0);
    EXPECT_EQ(player->weapon->mag(), 30);
    // The notice uses the catalogue's display name, read here so that renaming the gun does not
    // break the test.
    const orvel::WeaponStats* smg = orvel::WeaponCatalogue::stats("smg");
    ASSERT_NE(smg, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"notice:Level 5: " + std::string(smg->name)}));
    // Level -2 is raised to 0 and reads "Level 1". The second message has no gun, so two messages
    // leave only one notice.
    send({{{"t", "gun"}, {"gun", "laser"}, {"level", -2}}, {{"t", "gun"}, {"level", 3}}});
    EXPECT_EQ(log, (std::vector<std::string>{"notice:Level 1: laser"}))
        << "an unknown gun by its id; no gun: nothing";
}

// --- Small messages ------------------------------------------------------------------------------

TEST_F(NetMatchEvents, SmallMessagesSetTheStateAndSignal) {
    start("survival");
    roster({});
    ASSERT_TRUE(spawn(1));
    // Health has its own counter because the log does not record it. It is connected after the
    // spawn, so the health set by the spawn is not counted.
    int health_events = 0;
    player->health_changed.connect([&](double, double) { ++health_events; });
    struct Case {
        const char* name;
        Json message;
        std::vector<std::string> signals;
    } cases[] = {
        {"hp", {{"t", "hp"}, {"hp", 40}, {"max_hp", 120}}, {}},
        {"hp of the wrong type", {{"t", "hp"}, {"hp", "lots"}}, {}},
        {"money with a reason",
         {{"t", "money"}, {"money", 3250}, {"why", "Round loss bonus"}},
         {"money:3250|Round loss bonus"}},
        {"money without money", {{"t", "money"}, {"why", "x"}}, {}},
        {"round live", {{"t", "round_live"}, {"left", 115}}, {"announce:GO"}},
        {"halftime", {{"t", "halftime"}}, {"announce:Halftime: switching sides"}},
        {"overtime", {{"t", "overtime"}, {"n", 2}}, {"announce:Overtime 2"}},
        {"round", {{"t", "round"}, {"n", 3}, {"scores", {1, 2}}}, {"round_event:Round 3"}},
        {"wave",
         {{"t", "wave"}, {"n", 2}, {"fighting", false}, {"break_left", 10}, {"left", 0}},
         {"enemies:0,0"}},
        {"wave without n", {{"t", "wave"}, {"fighting", true}}, {}},
        {"wave start", {{"t", "wave_start"}, {"n", 3}}, {"wave_started:3"}},
        {"wave clear", {{"t", "wave_clear"}, {"n", 3}}, {"wave_cleared:3"}},
        {"an unknown type", {{"t", "confetti"}}, {}},
    };
    // The cases build on each other and the state is checked only after the last one, so their
    // order matters: a case moved or added can change the values expected below.
    for (const Case& c : cases) {
        send({c.message});
        EXPECT_EQ(log, c.signals) << c.name;
    }
    EXPECT_DOUBLE_EQ(player->health, 40.0);
    EXPECT_DOUBLE_EQ(player->max_health, 120.0);
    EXPECT_EQ(health_events, 1) << "the bad hp changed nothing";
    EXPECT_EQ(match->money, 3250);
    // Set by "round live"; the messages after it in the table leave the stage alone.
    EXPECT_EQ(match->stage, "live");
    EXPECT_FALSE(player->frozen);
    EXPECT_EQ(match->round_left, 115);
    // The wave number comes from the "wave" message. "wave_start" with 3 only signals and does not
    // raise it.
    EXPECT_EQ(state->wave, 2);
    // Also proves that the wave message without a number was dropped as a whole, since its
    // `fighting` was true.
    EXPECT_FALSE(state->_in_wave);
    EXPECT_DOUBLE_EQ(state->_intermission, 10.0);
    EXPECT_EQ(state->scores, (std::array<int, 2>{1, 2}));

    // The hurt keeps the armour when it names none.
    send({{{"t", "hurt"}, {"hp", 30}, {"from", {0, 0, -5}}, {"armor", 40}}, {{"t", "hurt"}, {"hp", 20}}});
    EXPECT_DOUBLE_EQ(player->health, 20.0);
    EXPECT_EQ(match->armor, 40);
}

TEST_F(NetMatchEvents, TheClockSetsTheLivingAndTheStageOnlyWhenItNamesOne) {
    start("comp");
    // The "x" among the living is no id and is skipped without losing the ids before it.
    send({{{"t", "clock"}, {"left", 295}, {"round_left", 40}, {"alive", {me(), REMOTE, "x"}}}});
    EXPECT_EQ(match->alive_ids, (std::vector<int64_t>{me(), REMOTE}));
    EXPECT_DOUBLE_EQ(state->match_left, 295.0);
    EXPECT_EQ(match->round_left, 40);
    EXPECT_EQ(match->stage, "");
    send({{{"t", "clock"},
           {"left", -5},
           {"stage", "planted"},
           {"buy", true},
           {"buy_left", 12},
           {"round", 4}}});
    EXPECT_DOUBLE_EQ(state->match_left, 0.0);
    // A clock without `round_left` sets -1 on the match client, which marks that no round time is
    // known. The world gets 0 instead, as the next check shows.
    EXPECT_EQ(match->round_left, -1);
    EXPECT_DOUBLE_EQ(state->round_left, 0.0) << "the world's never below 0";
    EXPECT_EQ(match->stage, "planted");
    EXPECT_TRUE(match->buy_open);
    EXPECT_EQ(match->buy_left, 12);
    EXPECT_EQ(match->round_no, 4);
    send({{{"t", "clock"}, {"stage", "live"}}});
    // The buy window closes when the clock does not mention it, unlike the round number, which is
    // kept.
    EXPECT_FALSE(match->buy_open);
    EXPECT_EQ(match->round_no, 4) << "kept when absent";
}

// --- Kills ---------------------------------------------------------------------------------------

TEST_F(NetMatchEvents, TheLocalDeathSpectatesInRoundModesAndCountsDownElsewhere) {
    // The default countdown is 4 seconds and a `respawn_time` rule replaces it. In "comp" the same
    // rule has no effect, because a round mode makes the dead spectate until the next spawn.
    struct Case {
        const char* mode;
        Json rules;
        bool spectating;
        double respawn_left;
    } cases[] = {
        {"tdm", Json::object(), false, 4.0},     {"ffa", {{"respawn_time", 2.0}}, false, 2.0},
        {"elim", Json::object(), true, 0.0},     {"comp", {{"respawn_time", 2.0}}, true, 0.0},
        {"survival", Json::object(), true, 0.0},
    };
    for (const Case& c : cases) {
        start(c.mode, c.rules);
        ASSERT_TRUE(spawn(1));
        EXPECT_DOUBLE_EQ(state->respawn_left, 0.0);
        // Killer 0 stands for no player, so this is a death by the world.
        send({{{"t", "killed"}, {"victim", me()}, {"killer", 0}}});
        EXPECT_FALSE(match->alive) << c.mode;
        EXPECT_TRUE(player->dead) << c.mode;
        EXPECT_EQ(match->spectating, c.spectating) << c.mode;
        EXPECT_DOUBLE_EQ(state->respawn_left, c.respawn_left) << c.mode;
        ASSERT_TRUE(spawn(2));
        EXPECT_FALSE(match->spectating) << c.mode;
        // Frees this client before the next `start` makes another on the same world.
        match->free();
    }
}

TEST_F(NetMatchEvents, TheKillFeedNamesKillersAndTheSurvivalTallyCountsTheLocalPlayersBots) {
    start("survival");
    roster({{REMOTE, "Remote", 0}});
    ASSERT_TRUE(spawn(1));
    // Lists three of the living so that the kills below have something to remove. BOT + 1 is not
    // among them, and its death must not upset the list.
    send({{{"t", "clock"}, {"alive", {me(), REMOTE, BOT}}}});
    // Teams in the feed come from the roster, with 1 for bots and -1 for no killer. A suicide is
    // shown like a death by the world. The tally signal comes before the feed line.
    struct Case {
        const char* name;
        Json message;
        std::vector<std::string> signals;
    } cases[] = {
        {"the player's headshot on a bot",
         {{"t", "killed"}, {"victim", BOT}, {"killer", me()}, {"head", true}},
         {"stats:1,1", "feed:YOU|Soldier|0|1|head"}},
        {"a team-mate's kill counts nothing",
         {{"t", "killed"}, {"victim", BOT + 1}, {"killer", REMOTE}},
         {"feed:Remote|Soldier|0|1"}},
        {"a world kill", {{"t", "killed"}, {"victim", REMOTE}, {"killer", 0}}, {"feed:|Remote|-1|0"}},
        {"a suicide", {{"t", "killed"}, {"victim", me()}, {"killer", me()}}, {"feed:|YOU|-1|0"}},
        {"no victim", {{"t", "killed"}, {"killer", me()}}, {}},
    };
    for (const Case& c : cases) {
        send({c.message});
        EXPECT_EQ(log, c.signals) << c.name;
    }
    // Of the kills above only the local player's on a bot counts; neither the team-mate's kill nor
    // the suicide changes the tally.
    EXPECT_EQ(state->kills, 1);
    EXPECT_EQ(state->headshots, 1);
    EXPECT_TRUE(match->alive_ids.empty()) << "every victim left the living";
}

// --- Rounds and the bomb -------------------------------------------------------------------------

TEST_F(NetMatchEvents, AFullBombRoundFromFreezeToTheRoundEnd) {
    start("comp");
    roster({{REMOTE, "Remote", 1}});
    ASSERT_TRUE(spawn(1));
    const glm::vec3 site_a{10.0f, 0.0f, 0.0f}, site_b{-10.0f, 0.0f, 5.0f};
    send({{{"t", "round_start"},
           {"side", 1},
           {"round", 1},
           {"buy", 20},
           {"money", 800},
           {"scores", {0, 0}},
           {"sites", {vec(site_a), vec(site_b), "bad"}}}});
    // Side 1 plants and side 0 defends, which the round 2 text at the end confirms.
    EXPECT_EQ(log, (std::vector<std::string>{"round_started", "money:800",
                                             "round_event:Round 1  \u00b7  Plant the bomb"}));
    EXPECT_EQ(match->side, 1);
    EXPECT_EQ(match->stage, "freeze");
    EXPECT_TRUE(match->buy_open);
    EXPECT_EQ(match->buy_left, 20);
    // During the freeze the round clock shows the freeze time, not the 20 seconds of the buy
    // window; the two run separately.
    EXPECT_EQ(match->round_left, NetMatch::FREEZE_TIME);
    // The "bad" third site is no position and is left out, so the letters stop at B.
    ASSERT_EQ(match->sites.size(), 2u);
    auto* label_a = dynamic_cast<engine::Label3D*>(level->find_child("SiteA", false));
    ASSERT_NE(label_a, nullptr);
    EXPECT_EQ(label_a->text(), "A");
    // The letter floats 3.5 units above the site, clear of a player standing on it.
    EXPECT_NEAR(glm::length(label_a->global_position() - (site_a + glm::vec3(0, 3.5f, 0))), 0.0f, 1e-4f);
    EXPECT_NE(level->find_child("SiteB", false), nullptr);

    send({{{"t", "bomb"}, {"state", "carried"}, {"carrier", me()}, {"pos", vec(site_a)}}});
    EXPECT_TRUE(match->carrying_bomb());
    send({{{"t", "round_live"}, {"left", 115}},
          {{"t", "use"}, {"kind", "plant"}, {"progress", 0.5}},
          {{"t", "use"}, {"kind", "none"}},
          {{"t", "bomb"}, {"state", "planted"}, {"pos", vec(site_a)}, {"site", 5}}});
    // The kind "none" is turned into an empty kind with progress 0, which tells listeners to hide
    // the bar.
    EXPECT_EQ(log, (std::vector<std::string>{"announce:GO", "use:plant,50", "use:,0",
                                             "announce:Bomb planted at B", "bomb:planted"}))
        << "the site is clamped to B";
    EXPECT_FALSE(match->carrying_bomb());
    EXPECT_NEAR(glm::length(match->bomb_position() - site_a), 0.0f, 1e-4f);

    // The beeper runs once the snapshot clock is known: each beep sets the next interval.
    match->_offset_ms = 0.0;
    // The expected intervals fit `round_left` / 40 seconds, kept between 0.12 and 1.0: 30 / 40
    // gives 0.75, 2 / 40 would be 0.05 and is raised to 0.12, and 60 is cut to 1.0.
    struct Beep {
        int round_left;
        double interval;
    } beeps[] = {{40, 1.0}, {30, 0.75}, {20, 0.5}, {2, 0.12}, {60, 1.0}};
    for (const Beep& b : beeps) {
        send({{{"t", "clock"}, {"stage", "planted"}, {"round_left", b.round_left}}});
        // Makes a beep due at once. The step of 0 seconds then fires it without using up any of
        // the new interval, so the exact value can be compared.
        match->_beep_left = 0.0;
        tree.step(0.0);
        EXPECT_DOUBLE_EQ(match->_beep_left, b.interval) << b.round_left << " s left";
    }
    // Each beep flashes the lamp for a moment.
    auto* bomb_node = dynamic_cast<engine::Node3D*>(level->find_child("Bomb", false));
    ASSERT_NE(bomb_node, nullptr);
    auto* lamp = dynamic_cast<engine::Node3D*>(bomb_node->find_child("Lamp", false));
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->is_visible());
    // The clock counts milliseconds and the step seconds, so both move by the same tenth. The last
    // interval was 1.0, so no second beep falls into this step and lights the lamp again.
    clock.advance(100.0);
    tree.step(0.1);
    EXPECT_FALSE(lamp->is_visible()) << "dark again after the flash";

    // A defuse keeps the planted bomb; a defused one is gone.
    send({{{"t", "bomb"}, {"state", "defusing"}}, {{"t", "use"}, {"kind", "defuse"}, {"progress", 0.3}}});
    EXPECT_EQ(log, (std::vector<std::string>{"bomb:defusing", "use:defuse,30"}));
    // The signal passes on "defusing", but the stored bomb stays planted, so its place remains
    // known if the defuse is broken off.
    EXPECT_EQ(match->bomb.value("state", ""), "planted");
    send({{{"t", "bomb"}, {"state", "defused"}, {"pos", vec(site_a)}}});
    EXPECT_EQ(log, (std::vector<std::string>{"announce:Bomb defused", "bomb:defused"}));
    // The message does carry a position; once the bomb is defused it is ignored and the origin
    // stands for no bomb.
    EXPECT_EQ(match->bomb_position(), glm::vec3(0.0f));

    // The round's end: scores in the local player's order, the board, the use progress cleared.
    send({{{"t", "round_end"},
           {"scores", {0, 1}},
           {"board", {{me(), 1, 0, 0, 0, 1}, {REMOTE, 0, 1, 0}}},
           {"winner_team", 1},
           {"reason", "Target bombed"}},
          {{"t", "money"}, {"money", 3250}, {"why", "Round loss bonus"}}});
    // The result goes by team, not by side: the local player is on team 0 and loses to team 1,
    // although its side in this round was 1.
    EXPECT_EQ(log, (std::vector<std::string>{"board", "use:,0", "round_ended",
                                             "round_event:Round lost  \u00b7  Target bombed",
                                             "money:3250|Round loss bonus"}));
    EXPECT_EQ(match->stage, "ended");
    EXPECT_EQ(state->scores, (std::array<int, 2>{0, 1}));
    ASSERT_NE(stats_of("YOU"), nullptr);
    // A board row is id, kills, deaths, level, assists and MVPs; the last two may be left out, as
    // in the remote player's row.
    EXPECT_EQ(stats_of("YOU")->kills, 1);
    EXPECT_EQ(stats_of("Remote")->deaths, 1);
    // The next round frees what the last one showed, and keeps the site letters.
    send({{{"t", "round_start"}, {"side", 0}, {"round", 2}, {"sites", {vec(site_b)}}}});
    EXPECT_EQ(log.back(), "round_event:Round 2  \u00b7  Defend the sites");
    EXPECT_EQ(match->sites.size(), 2u) << "the first list stays";
}

TEST_F(NetMatchEvents, RoundEndTexts) {
    start("elim");
    roster({{REMOTE, "Remote", 1}});
    // A null winner or reason means that the field is left out of the message. A winner of -1 is a
    // draw on its own but a loss once a reason comes with it.
    struct Case {
        Json winner;
        Json reason;
        std::string text;
    } cases[] = {
        {0, nullptr, "Round won"},
        {1, nullptr, "Round lost"},
        {-1, nullptr, "Round drawn"},
        {nullptr, nullptr, "Round drawn"},
        {"zero", nullptr, "Round drawn"},
        {0, "Enemies eliminated", "Round won  \u00b7  Enemies eliminated"},
        {-1, "Time ran out", "Round lost  \u00b7  Time ran out"},
    };
    for (const Case& c : cases) {
        Json m = {{"t", "round_end"}};
        if (!c.winner.is_null()) m["winner_team"] = c.winner;
        if (!c.reason.is_null()) m["reason"] = c.reason;
        send({m});
        // Only the last entry is compared, because a round end sends other signals before its
        // text.
        EXPECT_EQ(log.back(), "round_event:" + c.text) << m.dump();
    }
}

// --- Scores, the board, names, the match end -----------------------------------------------------

TEST_F(NetMatchEvents, ScoresNeedAKnownTeamAndATwoNumberList) {
    start("tdm");
    roster({{REMOTE, "Remote", 0}}, 1);
    send({{{"t", "round"}, {"n", 1}, {"scores", {3, 5}}}});
    // The server lists team 0 first. The local player is on team 1, so 3 and 5 are swapped.
    EXPECT_EQ(state->scores, (std::array<int, 2>{5, 3})) << "own team first";
    for (const Json& bad : {Json::array({7}), Json("3:5"), Json::array({"a", 1})}) {
        send({{{"t", "round"}, {"n", 1}, {"scores", bad}}});
        EXPECT_EQ(state->scores, (std::array<int, 2>{5, 3})) << bad.dump();
    }
    // Out of the roster: no team, the scores stay.
    roster({{REMOTE, "Remote", 0}}, 7);
    // The local player is still listed but on team 7, which is neither of the two, so there is no
    // own score to put first and the message is dropped.
    send({{{"t", "round"}, {"n", 1}, {"scores", {9, 9}}}});
    EXPECT_EQ(state->scores, (std::array<int, 2>{5, 3}));
}

TEST_F(NetMatchEvents, PlayersOfOneNameAndARemoteYouStayApart) {
    start("ffa");
    roster({{REMOTE, "Bob", 0}, {OTHER, "Bob", 0}, {12, "YOU", 0}});
    send({{{"t", "killed"},
           {"victim", REMOTE},
           {"killer", 12},
           {"board",
            {{me(), 1, 0, 2},
             {REMOTE, 0, 1, 0},
             {OTHER, 4, 0, 1},
             {12, 9, 0, 3},
             {BOT, 5, 5, 5},
             {"x", 1, 1, 1}}}}});
    // Six rows go in and four come out: the bot and the row with "x" for an id are dropped.
    ASSERT_EQ(state->stats.size(), 4u) << "one entry per player, no bot";
    EXPECT_EQ(state->stats[0].first, "YOU");
    EXPECT_EQ(state->stats[0].second.kills, 1);
    EXPECT_EQ(state->stats[1].first, "Bob");
    EXPECT_EQ(state->stats[1].second.deaths, 1);
    // The first player of a name keeps it and a later one gets its id added. The local player
    // holds "YOU" from the start, so a remote player of that name turns into "YOU (12)".
    EXPECT_EQ(state->stats[2].first, "Bob (9)");
    EXPECT_EQ(state->stats[2].second.kills, 4);
    EXPECT_EQ(state->stats[3].first, "YOU (12)");
    EXPECT_EQ(state->stats[3].second.kills, 9);
    EXPECT_EQ(state->levels["YOU"], 2);
    EXPECT_EQ(state->levels["YOU (12)"], 3);
    // Without teams each player counts as a team of its own, 100 plus the id: 12 gives 112 and 8
    // gives 108.
    EXPECT_EQ(log.back(), "feed:YOU (12)|Bob|112|108");
    EXPECT_EQ(state->leader().first, "YOU (12)");

    // The remote "YOU" wins: a loss, and the winner is not the local player.
    send({{{"t", "match_end"}, {"winner", 12}}});
    EXPECT_EQ(state->winner, "YOU (12)");
    // The result must go by id. A comparison of roster names would take the remote "YOU" for the
    // local player and report a win.
    EXPECT_EQ(log.back(), "match_ended:-1");
}

TEST_F(NetMatchEvents, TheMatchEndsWithAResultForEachMode) {
    // Results are 1 for a win, 0 for a draw or none, and -1 for a loss. Team modes leave the
    // winner's name empty; the modes without teams fill it in, and a winner of 0 is nobody.
    struct Case {
        const char* mode;
        Json message;
        int result;
        std::string winner;
    } cases[] = {
        {"tdm", {{"winner_team", 0}, {"scores", {10, 4}}}, 1, ""},
        {"tdm", {{"winner_team", 1}}, -1, ""},
        {"comp", {{"winner_team", -1}}, 0, ""},
        {"wingman", Json::object(), 0, ""},
        {"ffa", {{"winner", "me"}}, 1, "YOU"},
        {"gungame", {{"winner", REMOTE}}, -1, "Remote"},
        {"sandbox", {{"winner", 0}}, 0, ""},
        {"survival", {{"survival", {{"wave", 2}, {"credits", 35}}}}, 0, ""},
    };
    for (const Case& c : cases) {
        start(c.mode);
        roster({{REMOTE, "Remote", 1}});
        ASSERT_TRUE(spawn(1, 1, {0, 0, 0}, false));
        Json m = c.message;
        m["t"] = "match_end";
        // "me" in the table is replaced by the local id before sending, as the server names
        // winners by number.
        if (m.value("winner", Json()) == "me") m["winner"] = me();
        send({m});
        EXPECT_EQ(log.back(), "match_ended:" + std::to_string(c.result)) << c.mode << " " << m.dump();
        EXPECT_EQ(state->winner, c.winner) << c.mode;
        EXPECT_TRUE(state->match_over);
        EXPECT_FALSE(match->alive);
        EXPECT_TRUE(player->frozen);
        // The world is shared by all cases, so a name left from one would show up in the next that
        // expects none.
        state->winner.clear();
        match->free();
    }
    // Written by the last case, whose survival result carries the wave reached.
    EXPECT_EQ(state->wave, 2);
}

TEST_F(NetMatchEvents, SurvivalResultAndScoreboardRows) {
    start("survival");
    roster({{REMOTE, "Remote", 0}, {OTHER, "Other", 0}});
    ASSERT_TRUE(spawn(1));
    // No list of the living: the local player counts by its own life, the others by a puppet.
    send({{{"t", "killed"},
           {"victim", BOT},
           {"killer", me()},
           {"board", {{me(), 2, 1, 0}, {REMOTE, 2, 1, 0, 3, 1}, {OTHER, 5, 0, 0}}}}});
    auto rows = match->scoreboard_rows();
    ASSERT_EQ(rows.size(), 3u);
    // Rows are sorted by kills, so the player with 5 comes before the two with 2.
    EXPECT_EQ(rows[0].id, OTHER);
    EXPECT_EQ(rows[1].id, me()) << "a tie keeps the roster order";
    EXPECT_EQ(rows[2].id, REMOTE);
    EXPECT_TRUE(rows[1].me);
    EXPECT_TRUE(rows[1].alive);
    // No puppet exists for this player, since no snapshot has shown it, so it counts as dead for
    // now.
    EXPECT_FALSE(rows[0].alive);
    EXPECT_EQ(rows[1].ping, 20);
    EXPECT_EQ(rows[2].assists, 3);
    EXPECT_EQ(rows[2].mvps, 1);
    // The scoreboard uses the roster name, while the stats list the same player as "YOU".
    EXPECT_EQ(rows[1].name, "Tester");
    send({{{"t", "clock"}, {"alive", {OTHER}}}});
    rows = match->scoreboard_rows();
    EXPECT_TRUE(rows[0].alive);
    // The local player has not died here, which shows that the list overrides its own life as
    // well.
    EXPECT_FALSE(rows[1].alive) << "the list decides once there is one";

    send({{{"t", "match_end"}, {"survival", {{"credits", 35}}}, {"board", "none"}}});
    ASSERT_TRUE(match->survival_result.has_value());
    EXPECT_EQ(match->survival_result->credits, 35);
    EXPECT_TRUE(match->board.empty()) << "a board that is not a list empties it";
    // The entry itself stays, because the stats follow the roster; only its numbers go back to 0
    // with the emptied board.
    EXPECT_EQ(stats_of("YOU")->kills, 0);
}

} // namespace
} // namespace match_test
