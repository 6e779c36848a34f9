// The match client's shots and requests: the pellet spread pinned bit for bit (the server
// computes the same), hostile seeds, the two rounding rules, every request as the server reads
// it, and the server's answers.
#include "engine/core/random.h"
#include "game/core/game.h"
#include "game/player/input_command.h"
#include "tests/game/online/match_fixture.h"

#include <cmath>
#include <limits>

namespace match_test {
namespace {

// --- Pellet spread ---------------------------------------------------------------------------

// The hash before it becomes a unit, from an implementation of the rule written apart from the
// game's (exact integers, the rule's two-half multiplication).
TEST(NetMatchSpread, UnitValuesOfKnownShots) {
    // The expected column holds the raw 32-bit hash. The test divides it by 2^32, so 0x6D523710
    // stands for about 0.427036.
    struct Case {
        int64_t seed, seq, pellet, k;
        uint32_t bits;
    } cases[] = {
        {0, 0, 0, 0, 0u},
        {0, 1, 0, 0, 0x6D523710u},
        {0, 1, 0, 1, 0x13372D09u},
        {-1, 1, 0, 0, 0x4A2BD0AFu}, // a negative seed counts by its two's complement
        {0xFFFFFFFF, 1, 0, 0, 0x4A2BD0AFu},
        {-2, 1, 0, 0, 0x81AF2019u},
        {12345, 7, 3, 0, 0x8E992938u},
        {(int64_t(1) << 32) + 12345, 7, 3, 0, 0x8E992938u}, // only the low 32 bits count
        {12345, 7, 3, 1, 0x42ACB37Au},
        {0xDEADBEEF, 1000, 8, 1, 0xD1D10451u},
        {-(int64_t(1) << 40) + 5, 9, 11, 0, 0xC438A654u},
    };
    for (const Case& c : cases) {
        const double u = NetMatch::spread_unit(c.seed, c.seq, c.pellet, c.k);
        // Exact equality is fair here: a double holds each 32-bit integer without loss, and
        // dividing by a power of two changes only the exponent.
        EXPECT_EQ(u, double(c.bits) / 4294967296.0)
            << c.seed << " " << c.seq << " " << c.pellet << " " << c.k;
        EXPECT_GE(u, 0.0);
        // The bound is strict because the largest hash, 0xFFFFFFFF, still divides to just below 1.
        EXPECT_LT(u, 1.0);
    }
    EXPECT_NEAR(NetMatch::spread_unit(0, 1, 0, 0), 0.427036, 1e-6);
    EXPECT_NEAR(NetMatch::spread_unit(0, 1, 0, 1), 0.075061, 1e-6);
}

// The expected vectors are hexadecimal floats compared with EXPECT_EQ, so a change in the order of
// operations that moves one last bit fails. The first three rows fire the same shot along
// different axes: the magnitudes 0.024564, 0.012125 and 0.999625 stay and only change places and
// signs.
TEST(NetMatchSpread, PelletDirectionsBitForBit) {
    struct Case {
        glm::dvec3 dir;
        double cone;
        int64_t seed, seq, pellet;
        glm::dvec3 out;
    } cases[] = {
        {{0, 0, -1}, 0.1, 0, 1, 0, {0x1.927479c8687cap-6, 0x1.8d4bda6115636p-7, -0x1.ffced0318bd76p-1}},
        // Straight up or down: world x is the first axis.
        {{0, 1, 0}, 0.1, 0, 1, 0, {0x1.927479c8687cap-6, 0x1.ffced0318bd76p-1, 0x1.8d4bda6115636p-7}},
        {{0, -1, 0}, 0.1, 0, 1, 0, {0x1.927479c8687cap-6, -0x1.ffced0318bd76p-1, -0x1.8d4bda6115636p-7}},
        {{0.7071068, 0, -0.7071068},
         0.05,
         12345,
         7,
         3,
         {0x1.729236dbac9d6p-1, -0x1.2536a652c835ep-7, -0x1.61453f97610c2p-1}},
        {{0.6, -0.48, -0.64},
         0.3,
         -1,
         5,
         7,
         {0x1.c39957e0a5d77p-2, -0x1.76e69788c7066p-2, -0x1.a38c6a7609cfdp-1}},
        // No cone, or a negative one: the aim as it is.
        {{0.6, -0.48, -0.64}, 0.0, 1, 1, 1, {0.6, -0.48, -0.64}},
        {{0, 0, -1}, -0.2, 1, 1, 1, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        const glm::dvec3 got = NetMatch::spread_dir(c.dir, c.cone, c.seed, c.seq, c.pellet);
        EXPECT_EQ(got.x, c.out.x) << c.seed << "/" << c.seq << "/" << c.pellet;
        EXPECT_EQ(got.y, c.out.y) << c.seed << "/" << c.seq << "/" << c.pellet;
        EXPECT_EQ(got.z, c.out.z) << c.seed << "/" << c.seq << "/" << c.pellet;
    }
    // The readable form of the first case.
    const glm::dvec3 first = NetMatch::spread_dir({0, 0, -1}, 0.1, 0, 1, 0);
    // These rounded decimals repeat the first row so that a reader can check the size of the
    // deflection: a cone of 0.1 moves this pellet about 0.027 off the axis.
    EXPECT_NEAR(first.x, 0.024564, 1e-6);
    EXPECT_NEAR(first.y, 0.012125, 1e-6);
    EXPECT_NEAR(first.z, -0.999625, 1e-6);
}

// The rule's multiplication in two 16-bit halves with signed 64-bit arithmetic equals the exact
// unsigned product modulo 2^32, negative inputs included.
TEST(NetMatchSpread, Mul32IsTheRulesTwoHalfProduct) {
    auto two_halves = [](int64_t a, int64_t b) {
        // Masking a negative 64-bit value leaves its two's complement low half, so -1 becomes
        // 0xFFFFFFFF before it is multiplied.
        a &= 0xFFFFFFFF;
        // A 32-bit value times a 16-bit half stays below 2^48, so the signed 64-bit product cannot
        // overflow.
        const int64_t low = (a * (b & 0xFFFF)) & 0xFFFFFFFF;
        // Only the low 16 bits of this product matter, since the shift by 16 would push the others
        // past bit 31.
        const int64_t high = ((a * ((b >> 16) & 0xFFFF)) & 0xFFFF) << 16;
        return uint32_t((low + high) & 0xFFFFFFFF);
    };
    engine::Rng rng(41);
    for (int i = 0; i < 20000; ++i) {
        // Subtracting 2^31 moves the 32-bit draw into the signed range. The helper then gets the
        // signed value while _mul32 gets it already wrapped to uint32_t, so the comparison covers
        // the wrapping as well.
        const int64_t a = int64_t(rng.next_u32()) - (int64_t(1) << 31); // negative half the time
        const uint32_t b = uint32_t(rng.next_u32());
        ASSERT_EQ(NetMatch::_mul32(uint32_t(a), b), two_halves(a, b)) << a << " " << b;
    }
    // Both factors are -1 modulo 2^32, so the product is 1. In halves: low is 0xFFFF0001, high is
    // 0x00010000, and their sum loses its carry and leaves 1.
    EXPECT_EQ(NetMatch::_mul32(0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
}

// --- The two rounding rules ------------------------------------------------------------------

TEST(NetMatchRounding, HalvesUpForRequestsAwayFromZeroForDatagrams) {
    // The two rules part only on negative halves: -2.5 goes to -2 upward and to -3 away from zero.
    // The rows without a half guard against a rule that simply floors or truncates.
    struct Case {
        double v, up, away;
    } cases[] = {
        {2.5, 3, 3},    {-2.5, -2, -3}, {-0.5, 0, -1}, {0.5, 1, 1},     {-1.5, -1, -2},
        {-1.4, -1, -1}, {-1.6, -2, -2}, {7.0, 7, 7},   {-7.25, -7, -7}, {-7.75, -8, -8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orvel::round_half_up(c.v), c.up) << c.v;
        EXPECT_EQ(orvel::round_half_away(c.v), c.away) << c.v;
    }
    // The datagram's encoder rounds by the second rule: -0.03125 rad is -312.5 units of 1/10000.
    EXPECT_EQ(orvel::quantise({.pitch = -0.03125}).pitch, -313);
    // At +312.5 both rules give 313, so this line checks the sign symmetry; it is the negative
    // case above that tells the rules apart, since rounding upward would give -312.
    EXPECT_EQ(orvel::quantise({.pitch = 0.03125}).pitch, 313);
}

// --- Seeds -----------------------------------------------------------------------------------

TEST(NetMatchSeeds, AnyWholeNumberCountsByItsLow32Bits) {
    // An empty optional means the seed is refused, which differs from a seed of 0: the smallest
    // int64 has 32 zero low bits and is accepted as 0.
    struct Case {
        Json seed;
        std::optional<uint32_t> expected;
    } cases[] = {
        {12345, 12345u},
        {-1, 0xFFFFFFFFu},
        {int64_t(4294967296) + 12345, 12345u},
        {std::numeric_limits<uint64_t>::max(), 0xFFFFFFFFu},
        {std::numeric_limits<int64_t>::min(), 0u},
        {12345.9, 12345u},
        {-1.5, 0xFFFFFFFFu},
        {1e18, uint32_t(int64_t(1e18))},
        {1e30, std::nullopt}, // no 64-bit integer holds it
        {-1e30, std::nullopt},
        {"12345", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
    };
    // Fractions are cut toward zero before the low bits are taken: -1.5 becomes -1 and so
    // 0xFFFFFFFF, where flooring would give -2 and 0xFFFFFFFE.
    for (const Case& c : cases) EXPECT_EQ(orvel::net_seed({{"seed", c.seed}}, "seed"), c.expected) << c.seed;
}

// --- Through the node ------------------------------------------------------------------------

class NetMatchShots : public MatchFixture {
protected:
    // Starts the match but no life. A test that needs a living player spawns it itself, with the
    // epoch and seed it wants to check.
    void SetUp() override {
        MatchFixture::SetUp();
        start_match();
    }
    // The last message of a type the server received, waited for.
    Json received(std::string_view type, size_t n) {
        // n is a running total for the type, not a number of new messages. A test that sends the
        // same request again must pass a higher n, or the wait is already met by the earlier
        // message.
        EXPECT_TRUE(until_received(type, n)) << type;
        const auto* m = server->last_of(type);
        // ASSERT macros need a void function, so a failed wait is only recorded above and the code
        // goes on; the null check then returns an empty Json instead of dereferencing a missing
        // record.
        return m ? m->json : Json();
    }
};

TEST_F(NetMatchShots, HostileSeedsReachTheTicket) {
    struct Case {
        Json seed;
        bool applied;
        int64_t ticket_seed;
    } cases[] = {
        {-1, true, 0xFFFFFFFF},
        {int64_t(4294967296) + 7, true, 7},
        {std::numeric_limits<uint64_t>::max(), true, 0xFFFFFFFF},
        {1e30, false, 0},
        {"7", false, 0},
    };
    // Incremented before use, so the first spawn has epoch 2 and every case brings a newer one
    // than the case before it.
    int64_t epoch = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed.dump());
        // The player is killed before each spawn. Without this a refused spawn would leave the
        // previous life running, and alive would be true for the wrong reason.
        server->send({{"t", "killed"}, {"victim", net->my_id()}});
        Json spawn = spawn_message(++epoch, 0);
        spawn["seed"] = c.seed;
        server->send(spawn);
        ASSERT_TRUE(until_pong());
        EXPECT_EQ(match->alive, c.applied) << "a spawn without a usable seed is ignored whole";
        if (!c.applied) continue;
        const orvel::ShotTicket t = match->next_shot();
        EXPECT_EQ(t.seed, c.ticket_seed);
        // The spread computed from the ticket's reduced seed must equal the spread from the whole
        // number on the wire. For the largest uint64, read here as -1, both sides use the low bits
        // 0xFFFFFFFF.
        EXPECT_EQ(NetMatch::spread_dir({0, 0, -1}, 0.1, t.seed, 1, 0),
                  NetMatch::spread_dir({0, 0, -1}, 0.1,
                                       c.seed.is_number_integer() ? c.seed.get<int64_t>() : 0, 1, 0));
    }
}

TEST_F(NetMatchShots, EveryLifeNumbersItsShotsFromOne) {
    ASSERT_TRUE(spawn(1, 99));
    // Every call to next_shot() uses up a number, whether or not a request follows: three calls in
    // a row give 1, 2 and 3.
    EXPECT_EQ(match->next_shot().seq, 1);
    EXPECT_EQ(match->next_shot().seq, 2);
    const orvel::ShotTicket third = match->next_shot();
    EXPECT_EQ(third.seq, 3);
    EXPECT_EQ(third.seed, 99);
    // The new spawn must replace the seed and restart the count together; the next ticket is
    // checked for both, 1 with seed 100 rather than 4 with seed 99.
    ASSERT_TRUE(spawn(2, 100));
    const orvel::ShotTicket first = match->next_shot();
    EXPECT_EQ(first.seq, 1);
    EXPECT_EQ(first.seed, 100);
}

TEST_F(NetMatchShots, RequestsAsTheServerReadsThem) {
    ASSERT_TRUE(spawn(1));
    // The ticks make the match number some commands, so that the cmd field checked below is a real
    // number above 0.
    tick(5);
    // Exact halves in binary: -7.03125 rad is -70312.5 units of 1/10000, -0.0625 m is -62.5 mm.
    player->set_rotation({0.0f, -7.03125f, 0.0f}); // not wrapped on the way
    // The request takes its yaw from the player and its pitch from the head, so the two are set on
    // different nodes.
    player->head->set_rotation({-0.03125f, 0.0f, 0.0f});
    player->flash_until = int64_t(clock.now()) + 350;

    // Read before the request and with no tick in between, so it is the very command number that
    // the shot must carry.
    const int64_t cmd = match->_cmd_seq;
    match->send_fire(3, "rifle", {1.0625f, -0.0625f, 2.0f}, {0.0f, -0.70711f, -0.70711f});
    const Json fire = received("fire", 1);
    EXPECT_EQ(fire["seq"], 3);
    EXPECT_EQ(fire["gun"], "rifle");
    // 1.0625 m is 1062.5 mm and goes up to 1063; -62.5 mm goes up to -62. Rounding away from zero
    // would give -0.063.
    EXPECT_EQ(fire["from"], Json::array({1.063, -0.062, 2.0})) << "halves upward";
    EXPECT_EQ(fire["dir"], Json::array({0.0, -0.707, -0.707}));
    // -70312.5 units go up to -70312. The value is also more than a full turn, which shows that
    // the yaw is sent unwrapped.
    EXPECT_EQ(fire["yaw"], -7.0312);
    EXPECT_EQ(fire["pitch"], -0.0312);
    EXPECT_EQ(fire["w"], player->weapon->kind);
    // Only this bit is masked out, so other state flags may be set without failing the test;
    // StateFlagsOfTheView compares the whole value.
    EXPECT_EQ(fire["fl"].get<int>() & NetMatch::FL_FIRED, NetMatch::FL_FIRED);
    EXPECT_EQ(fire["cmd"], cmd);
    EXPECT_GT(cmd, 0);

    match->send_melee("knife_combat", true, {0, 1.6f, 0}, {0, 0, -1});
    const Json melee = received("melee", 1);
    EXPECT_EQ(melee["gun"], "knife_combat");
    EXPECT_EQ(melee["heavy"], true);
    EXPECT_EQ(melee["dir"], Json::array({0.0, 0.0, -1.0}));
    EXPECT_EQ(melee["w"], player->weapon->kind);

    match->send_throw(1.23456, {0, 1.6f, 0}, {0, 0.5f, -0.5f});
    const Json thrown = received("throw", 1);
    EXPECT_DOUBLE_EQ(thrown["held"].get<double>(), 1.23);
    // A throw names the grenade as its weapon, while fire and melee name the kind the player
    // holds.
    EXPECT_EQ(thrown["w"], "grenade");
    EXPECT_TRUE(thrown.contains("yaw") && thrown.contains("pitch") && thrown.contains("fl") &&
                thrown.contains("cmd"));

    match->send_reload();
    match->buy("kevlar");
    match->drop_weapon();
    // Whole objects are compared, so these requests may carry nothing beyond what is listed: no
    // view, flags or command number as the throw has.
    EXPECT_EQ(received("reload", 1), Json({{"t", "reload"}}));
    EXPECT_EQ(received("buy", 1), Json({{"t", "buy"}, {"item", "kevlar"}}));
    EXPECT_EQ(received("drop", 1), Json({{"t", "drop"}}));
}

TEST_F(NetMatchShots, StateFlagsOfTheView) {
    ASSERT_TRUE(spawn(1));
    tick(2);
    size_t fires = 0;
    auto flags = [&] {
        match->send_fire(1, "rifle", {}, {0, 0, -1});
        // The rising total makes each call wait for its own shot, so it cannot return the flags of
        // the one before.
        return received("fire", ++fires)["fl"].get<int>();
    };
    EXPECT_EQ(flags(), 0);
    player->flash_until = int64_t(clock.now()) + 350;
    EXPECT_EQ(flags(), NetMatch::FL_FIRED);
    // The flash was set to end 350 ms ahead. After 100 ms there are 250 ms left, and at that point
    // the shot flag must already be gone.
    clock.advance(100);
    EXPECT_EQ(flags(), 0) << "a shot counts for 100 ms";
    player->sliding = true;
    player->weapon->reloading = true;
    player->weapon->inspecting = true;
    input.set_action_strength("interact", 1.0f);
    game->touch_mode = orvel::TouchMode::ON;
    // The equality covers the whole value, so a stray bit fails too, FL_FIRED among them, since
    // the flash is no longer recent.
    EXPECT_EQ(flags(), NetMatch::FL_SLIDING | NetMatch::FL_RELOADING | NetMatch::FL_INSPECTING |
                           NetMatch::FL_INTERACT | NetMatch::FL_TOUCH);
}

TEST_F(NetMatchShots, APickUpNamesTheNearestDropInReach) {
    ASSERT_TRUE(spawn(1));
    const glm::vec3 me = player->global_position();
    // Puts a drop straight into the match's list, with its node placed relative to the player, so
    // that each offset in the table is the distance being tested.
    auto drop = [&](int64_t id, std::string label, glm::vec3 offset) {
        auto* n = level->add_new<engine::Node3D>("Drop");
        n->set_global_position(me + offset);
        match->_drops.push_back({.id = id, .label = std::move(label), .node = n});
    };
    // Height counts toward the reach: 1.5 m across and 1.5 m up is about 2.12 m, past the 2.1 m
    // limit, although the horizontal distance alone would be inside it.
    struct Case {
        const char* name;
        std::vector<std::tuple<int64_t, std::string, glm::vec3>> drops;
        int64_t expected; // 0: nothing sent
    } cases[] = {
        {"the nearer of two", {{101, "rifle", {1.5f, 0, 0}}, {102, "smg", {0, 0, 1.0f}}}, 102},
        {"ties keep the first listed", {{103, "rifle", {1, 0, 0}}, {104, "smg", {-1, 0, 0}}}, 103},
        {"exactly 2.1 m is out of reach", {{105, "rifle", {2.1f, 0, 0}}}, 0},
        {"in reach in 3D only", {{106, "rifle", {1.5f, 1.5f, 0}}}, 0},
        {"boxes are never asked for", {{107, "ammo:556", {0.2f, 0, 0}}, {108, "grenade", {0.3f, 0, 0}}}, 0},
        {"nor a drop with id 0", {{0, "rifle", {0.5f, 0, 0}}}, 0},
        {"a box nearer than a gun", {{109, "ammo:9mm", {0.5f, 0, 0}}, {110, "pistol", {2.0f, 0, 0}}}, 110},
    };
    // Shared by all cases as the running total of pickups. A case that must send nothing checks
    // that the total has not moved.
    size_t sent = 0;
    for (const Case& c : cases) {
        match->_drops.clear();
        for (const auto& [id, label, offset] : c.drops) drop(id, label, offset);
        match->interact();
        if (c.expected != 0) {
            EXPECT_EQ(received("pickup", ++sent)["id"], c.expected) << c.name;
        } else {
            // An absence can only be checked after waiting: a request sent by mistake needs time
            // to reach the server before the count is read.
            settle();
            EXPECT_EQ(server->count_of("pickup"), sent) << c.name;
        }
    }
    // The player's use input reaches it.
    match->_drops.clear();
    drop(111, "rifle", {0.5f, 0, 0});
    player->interact();
    EXPECT_EQ(received("pickup", ++sent)["id"], 111);
}

TEST_F(NetMatchShots, TheDropKeyOnlyInACompetitiveLife) {
    // The press and the release are each followed by a step, so the key is seen going down and
    // coming up in separate frames.
    auto press_h = [&] {
        tree.push_input(engine::InputEvent::key(engine::Key::H, true));
        step();
        tree.push_input(engine::InputEvent::key(engine::Key::H, false));
        step();
    };
    ASSERT_TRUE(spawn(1));
    press_h();
    settle();
    EXPECT_EQ(server->count_of("drop"), 0u) << "team deathmatch has no drops";

    // The mode is in the rules before start_match() runs, so the new match begins as a competitive
    // one.
    match->free();
    game->net_rules.set("mode", std::string("comp"));
    start_match();
    press_h();
    settle();
    EXPECT_EQ(server->count_of("drop"), 0u) << "not before a spawn";
    ASSERT_TRUE(spawn(1));
    press_h();
    EXPECT_TRUE(until_received("drop", 1));
}

TEST_F(NetMatchShots, RequestsWhileTheChannelIsClosedAreDropped) {
    ASSERT_TRUE(spawn(1));
    // The drop hangs on the player's own node, at distance zero, so interact() has something to
    // ask for. With an empty list the pickup check would pass without testing anything.
    match->_drops.push_back({.id = 5, .label = "rifle", .node = player});
    net->disconnect_from();
    const size_t before = server->messages().size();
    match->send_fire(1, "rifle", {}, {0, 0, -1});
    match->send_melee("fists", false, {}, {0, 0, -1});
    match->send_throw(0.5, {}, {0, 0, -1});
    match->send_reload();
    match->buy("kevlar");
    match->drop_weapon();
    match->interact();
    ASSERT_TRUE(sign_in());
    // Anything that had been kept for later would go out after the new sign-in; this wait gives it
    // time to arrive before the counts are read.
    settle();
    for (const char* type : {"fire", "melee", "throw", "reload", "buy", "drop", "pickup"})
        EXPECT_EQ(server->count_of(type), 0u) << type << ": nothing waits to be sent later";
    EXPECT_GT(server->messages().size(), before); // the new sign-in went through
}

TEST_F(NetMatchShots, AnswersOfTheServer) {
    ASSERT_TRUE(spawn(1));
    std::vector<std::tuple<bool, bool>> hits;
    player->hit_confirmed.connect([&](bool killed, bool head) { hits.emplace_back(killed, head); });
    std::vector<std::tuple<bool, std::string, std::string>> results;
    match->buy_result.connect(
        [&](bool ok, std::string item, std::string msg) { results.emplace_back(ok, item, msg); });
    std::vector<std::tuple<int64_t, std::string>> monies;
    match->money_changed.connect([&](int64_t money, std::string why) { monies.emplace_back(money, why); });

    server->send({{"t", "hit_confirm"}, {"killed", false}, {"head", true}});
    // The death falls between the two confirmations, so the second one reaches a dead player and
    // must still be reported. It has no "head", which counts as false.
    server->send({{"t", "killed"}, {"victim", net->my_id()}});
    server->send({{"t", "hit_confirm"}, {"killed", true}});
    server->send({{"t", "buy_ok"}, {"money", 150}, {"item", "kevlar"}});
    server->send({{"t", "buy_ok"}, {"item", "helmet"}}); // no money: ignored
    server->send({{"t", "buy_fail"}, {"item", "rifle"}, {"msg", "Not enough money"}});
    ASSERT_TRUE(until_pong());
    EXPECT_EQ(hits, (std::vector<std::tuple<bool, bool>>{{false, true}, {true, false}})) << "dead or alive";
    EXPECT_EQ(results, (std::vector<std::tuple<bool, std::string, std::string>>{
                           {true, "kevlar", ""}, {false, "rifle", "Not enough money"}}));
    EXPECT_EQ(monies, (std::vector<std::tuple<int64_t, std::string>>{{150, ""}}));
    EXPECT_EQ(match->money, 150);

    // The buy menu's questions.
    EXPECT_EQ(match->price("kevlar"), 650);
    EXPECT_EQ(match->price("nothing"), 0);
    // An ASSERT, because front() on an empty catalogue would be undefined behaviour.
    ASSERT_FALSE(match->catalogue().empty());
    EXPECT_EQ(match->catalogue().front().title, "Rifles");
    EXPECT_FALSE(match->can_buy()) << "team deathmatch";
    match->comp = true;
    match->buy_open = true;
    // The player is still dead from the "killed" message above. With comp and buy_open set, only
    // life is lacking, and the spawn below provides it.
    EXPECT_FALSE(match->can_buy()) << "dead";
    ASSERT_TRUE(spawn(2));
    EXPECT_TRUE(match->can_buy());
}

TEST_F(NetMatchShots, ACatalogueNeedsAShop) {
    // The catalogue is taken over at sign-in, so the change on the server shows only after the
    // reconnection below.
    server->state().catalogue.erase("shop");
    net->disconnect_from();
    ASSERT_TRUE(sign_in());
    EXPECT_TRUE(match->catalogue().empty());
}

} // namespace
} // namespace match_test
