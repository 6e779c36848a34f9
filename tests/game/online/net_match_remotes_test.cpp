// The match client's remote soldiers: the clock estimate, samples at a time, snapshots through
// both channels, the puppets made, shown, hidden, posed and freed, and the remote effects.
#include "engine/text/translator.h"
#include "tests/game/online/match_fixture.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace match_test {
namespace {

using Sample = NetMatch::Sample;
using test_server::SoldierState;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr float PI = float(std::numbers::pi);

// --- The clock estimate --------------------------------------------------------------------------

TEST(NetMatchClock, FollowsFastRisesSlowFallsAndJumps) {
    struct Case {
        double estimate, offset, expected;
    } cases[] = {
        {NaN, 5000.0, 5000.0},                              // the first snapshot sets it
        {5000.0, 5500.0, 5100.0},                           // a rise: 0.2 of the way
        {5000.0, 4500.0, 4995.0},                           // a fall: 0.01 of the way
        {5000.0, 5000.0, 5000.0}, {5000.0, 6000.0, 5200.0}, // exactly 1000 ms: still followed
        {5000.0, 6000.5, 6000.5},                           // more than 1000 ms: reset
        {5000.0, 3999.0, 3999.0}, {-2000.0, -2500.0, -2005.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NetMatch::next_clock_estimate(c.estimate, c.offset), c.expected)
            << c.estimate << " " << c.offset;
}

// --- Samples at a time ---------------------------------------------------------------------------

Sample sample(double ms, glm::vec3 pos, float yaw = 0.0f, glm::vec3 vel = glm::vec3(0.0f)) {
    return Sample{.server_ms = ms, .pos = pos, .yaw = yaw, .vel = vel};
}

TEST(NetMatchSamples, InterpolatedBetweenAndRunOnPastTheNewest) {
    const std::deque<Sample> two = {
        sample(1000, {0, 0, 0}, PI - 0.1f),
        Sample{.server_ms = 1100,
               .pos = {2, 0, -4},
               .yaw = -PI + 0.1f,
               .pitch = 0.4f,
               .crouch = 1.0f,
               .vel = {4, 0, 0},
               .weapon = 7,
               .flags = 4,
               .lean = 0.2f,
               .back_weapon = 3},
    };
    struct Case {
        const char* name;
        double t;
        glm::vec3 pos;
        float yaw;
        float crouch;
        uint8_t weapon;
    } cases[] = {
        {"before the oldest", 900, {0, 0, 0}, PI - 0.1f, 0.0f, 0},
        {"at the oldest", 1000, {0, 0, 0}, PI - 0.1f, 0.0f, 0},
        {"a quarter", 1025, {0.5f, 0, -1}, PI - 0.05f, 0.25f, 7},
        {"half: the yaw crosses pi the short way", 1050, {1, 0, -2}, -PI, 0.5f, 7},
        {"at the newest", 1100, {2, 0, -4}, -PI + 0.1f, 1.0f, 7},
        {"50 ms past", 1150, {2.2f, 0, -4}, -PI + 0.1f, 1.0f, 7},
        {"500 ms past: 0.12 s at most", 1600, {2.48f, 0, -4}, -PI + 0.1f, 1.0f, 7},
    };
    for (const Case& c : cases) {
        const Sample s = NetMatch::sample_at(two, c.t);
        EXPECT_NEAR(glm::length(s.pos - c.pos), 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(std::remainder(s.yaw - c.yaw, 2.0f * PI), 0.0f, 1e-5f) << c.name;
        EXPECT_GE(s.yaw, -PI) << c.name;
        EXPECT_LT(s.yaw, PI) << c.name;
        EXPECT_NEAR(s.crouch, c.crouch, 1e-6f) << c.name;
        EXPECT_EQ(s.weapon, c.weapon) << c.name << ": weapons and flags are the later sample's";
    }
    // One sample is shown as it is, whatever the time.
    const std::deque<Sample> one = {sample(1000, {1, 2, 3}, 0.5f, {8, 0, 0})};
    EXPECT_EQ(NetMatch::sample_at(one, 5000).pos, glm::vec3(1, 2, 3));
    // Two samples of one time: the later one from its time on, never a division by zero.
    const std::deque<Sample> same = {sample(1000, {0, 0, 0}), sample(1000, {1, 0, 0})};
    EXPECT_EQ(NetMatch::sample_at(same, 1000).pos, glm::vec3(0, 0, 0));
    EXPECT_FALSE(std::isnan(NetMatch::sample_at(same, 1000.0005).pos.x));
}

// --- Through the node ----------------------------------------------------------------------------

constexpr uint32_t REMOTE = 8, MATE = 9, STRANGER = 12;
constexpr uint32_t BOT = 2000000001, HEAVY_BOT = 2000000002;

class NetMatchRemotes : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        ASSERT_TRUE(sign_in());
    }
    // The lobby's roster: the local player on team 0 with the given others.
    void roster(std::vector<std::tuple<int64_t, std::string, int>> others) {
        Json players = Json::array({{{"id", net->my_id()}, {"name", "Tester"}, {"team", 0}}});
        for (const auto& [id, name, team] : others)
            players.push_back(
                {{"id", id}, {"name", name}, {"team", team}, {"look", {{"knife_skin", "standard"}}}});
        server->send({{"t", "lobby"}, {"id", 1}, {"players", players}});
        ASSERT_TRUE(until_pong());
    }
    static SoldierState at(uint32_t id, glm::vec3 pos, uint8_t flags = 0, double vel_x = 0.0) {
        return SoldierState{.id = id, .pos = {pos.x, pos.y, pos.z}, .vel_x = vel_x, .flags = flags};
    }
    // One snapshot at server time ms, read (and drawn) by the client.
    void snapshot(uint32_t ms, std::vector<SoldierState> soldiers, Channel via = Channel::Udp) {
        ASSERT_TRUE(server->send_snapshot(ms, soldiers, via));
        if (via == Channel::Udp)
            ASSERT_TRUE(until_datagrams_read());
        else
            ASSERT_TRUE(until_pong());
    }
    void body(const Bytes& b) {
        ASSERT_TRUE(server->send_body(b, Channel::Ws));
        ASSERT_TRUE(until_pong());
    }
    // Moves the clock on and draws once.
    void later(double ms) {
        clock.advance(ms);
        tree.step(0.0);
    }
    Enemy* puppet(int64_t id) const { return match->remote(id); }
    size_t puppets() const { return enemies->child_count(); }
};

TEST_F(NetMatchRemotes, SoldiersAreDrawnATenthOfASecondBehindTheServer) {
    roster({{REMOTE, "Remote", 1}});
    start_match();
    tree.step(0.0);
    EXPECT_EQ(puppets(), 0u) << "nothing before the first snapshot";
    EXPECT_TRUE(std::isnan(match->_offset_ms));

    const double t0 = clock.now();
    snapshot(100000, {at(REMOTE, {0, 0, 0})});
    EXPECT_DOUBLE_EQ(match->_offset_ms, 100000 - t0) << "the first snapshot sets the estimate";
    ASSERT_NE(puppet(REMOTE), nullptr);
    later(50);
    snapshot(100050, {at(REMOTE, {1, 0, 0})});
    later(50);
    snapshot(100100, {at(REMOTE, {2, 0, 0})});
    EXPECT_DOUBLE_EQ(match->_offset_ms, 100000 - t0) << "snapshots on time keep it";
    // Drawn at server time 100000 now, 100025 a little later.
    EXPECT_NEAR(puppet(REMOTE)->global_position().x, 0.0f, 1e-5f);
    later(25);
    EXPECT_NEAR(puppet(REMOTE)->global_position().x, 0.5f, 1e-5f);
    EXPECT_TRUE(puppet(REMOTE)->is_visible());
    EXPECT_EQ(puppet(REMOTE)->collision_layer(), uint32_t(orvel::GameTables::LAYER_ENEMY));

    // Silent for 300 ms: hidden and not solid, the same puppet kept.
    Enemy* same = puppet(REMOTE);
    later(300);
    EXPECT_FALSE(same->is_visible());
    EXPECT_EQ(same->collision_layer(), 0u);
    // Back: a fresh list, shown as its one sample until the render time passes it.
    snapshot(100600, {at(REMOTE, {10, 0, 0})});
    EXPECT_EQ(puppet(REMOTE), same);
    EXPECT_TRUE(same->is_visible());
    EXPECT_EQ(match->_remotes[REMOTE].samples.size(), 1u);
    EXPECT_NEAR(same->global_position().x, 10.0f, 1e-5f);
}

TEST_F(NetMatchRemotes, ExtrapolationStopsAfterAnEighthOfASecond) {
    roster({{REMOTE, "Remote", 1}});
    start_match();
    snapshot(950, {at(REMOTE, {-0.2f, 0, 0}, 0, 4.0)});
    snapshot(1000, {at(REMOTE, {0, 0, 0}, 0, 4.0)});
    // Another soldier's snapshot 1.6 s later resets the estimate: REMOTE's newest sample is now
    // 1.5 s behind the render time, yet it was seen just now.
    snapshot(2600, {at(BOT, {5, 0, 5})});
    tree.step(0.0);
    EXPECT_NEAR(puppet(REMOTE)->global_position().x, 0.48f, 1e-4f) << "0.12 s at 4 m/s";
}

TEST_F(NetMatchRemotes, ShortOversizedAndFullSnapshots) {
    roster({});
    start_match();
    std::vector<SoldierState> bots;
    for (uint32_t i = 0; i < test_server::MAX_ENTRIES_PER_DATAGRAM; ++i)
        bots.push_back(at(BOT + i, {float(i), 0, -10}));

    // Fewer bytes than the count promises: the clock moves, no soldier.
    Bytes cut = test_server::encode_snapshot(50000, bots);
    cut.resize(cut.size() - 1);
    body(cut);
    EXPECT_DOUBLE_EQ(match->_offset_ms, 50000 - clock.now());
    EXPECT_TRUE(match->_remotes.empty());
    EXPECT_EQ(puppets(), 0u);

    // Trailing bytes beyond the count are not read.
    Bytes longer = test_server::encode_snapshot(50010, {bots.data(), 2});
    longer.insert(longer.end(), 21, 0xEE);
    body(longer);
    EXPECT_EQ(match->_remotes.size(), 2u);

    // A full datagram: 63 soldiers, each a puppet at its place.
    snapshot(50020, bots);
    ASSERT_EQ(match->_remotes.size(), bots.size());
    EXPECT_EQ(puppets(), bots.size());
    for (uint32_t i = 0; i < bots.size(); ++i) {
        ASSERT_NE(puppet(BOT + i), nullptr) << i;
        EXPECT_NEAR(puppet(BOT + i)->global_position().x, float(i), 1e-5f) << i;
    }
    // Not a snapshot at all: ignored.
    body(Bytes{1, 0, 0, 0});
    body(Bytes{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(match->_remotes.size(), bots.size());
}

TEST_F(NetMatchRemotes, WhoGetsAPuppet) {
    roster({{REMOTE, "Remote", 1}});
    start_match();
    snapshot(1000, {at(net->my_id(), {0, 0, 0}), at(STRANGER, {1, 0, 0}), at(REMOTE, {2, 0, 0}),
                    at(HEAVY_BOT, {3, 0, 0}, NetMatch::FLAG_HEAVY | NetMatch::ENTRY_RADAR_ONLY)});
    EXPECT_EQ(puppet(net->my_id()), nullptr) << "never the local player";
    EXPECT_EQ(puppet(STRANGER), nullptr) << "not in the roster yet";
    ASSERT_NE(puppet(REMOTE), nullptr);
    EXPECT_EQ(match->_remotes.count(HEAVY_BOT), 0u) << "a radar-only entry makes no sample";
    EXPECT_EQ(match->name_of(HEAVY_BOT), engine::tr("Heavy")) << "but marks the bot heavy";
    EXPECT_EQ(match->name_of(BOT), engine::tr("Soldier"));
    EXPECT_EQ(match->name_of(net->my_id()), "YOU");
    EXPECT_EQ(match->name_of(REMOTE), "Remote");
    EXPECT_EQ(match->name_of(77), "?");
    EXPECT_EQ(puppets(), 1u);

    // The stranger appears once the roster has it; the heavy bot with its first full entry.
    roster({{REMOTE, "Remote", 1}, {STRANGER, "Late", 0}});
    later(20);
    snapshot(1020, {at(STRANGER, {1, 0, 0}), at(HEAVY_BOT, {3, 0, 0})});
    ASSERT_NE(puppet(STRANGER), nullptr);
    ASSERT_NE(puppet(HEAVY_BOT), nullptr);
    EXPECT_TRUE(puppet(HEAVY_BOT)->heavy);
    EXPECT_EQ(puppet(HEAVY_BOT)->team, 1);
    EXPECT_FALSE(puppet(HEAVY_BOT)->drops_gun);

    // A player who leaves the roster loses the puppet; bots stay.
    const engine::ObjectId gone = puppet(REMOTE)->object_id();
    roster({{STRANGER, "Late", 0}});
    step();
    EXPECT_EQ(puppet(REMOTE), nullptr);
    EXPECT_FALSE(engine::Object::is_alive(gone));
    EXPECT_NE(puppet(HEAVY_BOT), nullptr);
}

TEST_F(NetMatchRemotes, TeamsColoursAndNamesByMode) {
    struct Case {
        const char* mode;
        int remote_team, mate_team;
        bool colours;
        bool drops_gun;
    } cases[] = {
        {"tdm", 1, 0, true, true},
        {"comp", 1, 0, true, false},
        {"ffa", 100 + int(REMOTE), 100 + int(MATE), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        game->net_rules.set("mode", std::string(c.mode));
        roster({{REMOTE, "Remote", 1}, {MATE, "Mate", 0}});
        start_match();
        snapshot(1000, {at(REMOTE, {0, 0, 0}), at(MATE, {1, 0, 0})});
        Enemy* remote = puppet(REMOTE);
        Enemy* mate = puppet(MATE);
        ASSERT_TRUE(remote && mate);
        EXPECT_EQ(remote->team, c.remote_team);
        EXPECT_EQ(mate->team, c.mate_team);
        EXPECT_EQ(mate->team_colors, c.colours);
        EXPECT_EQ(mate->callsign, "Mate");
        EXPECT_EQ(mate->drops_gun, c.drops_gun);
        EXPECT_TRUE(mate->networked);
        EXPECT_EQ(mate->get_meta("look").as_dict()->get("knife_skin").as_string(), "standard");
        EXPECT_EQ(match->local_team(0, net->my_id()), 0);
        EXPECT_EQ(match->team_of(BOT), 1);
        EXPECT_EQ(match->team_of(MATE), 0);
        EXPECT_EQ(match->team_of(77), -1);
        match->free();
        std::vector<engine::Node*> made;
        for (const auto& child : enemies->children()) made.push_back(child.get());
        for (engine::Node* n : made) n->free();
        step();
    }
}

TEST_F(NetMatchRemotes, SamplesStaySortedAndBounded) {
    roster({});
    start_match();
    snapshot(1000, {at(BOT, {0, 0, 0})});
    snapshot(1200, {at(BOT, {2, 0, 0})});
    snapshot(1100, {at(BOT, {1, 0, 0})}, Channel::Ws); // overtaken on the way
    const auto& list = match->_remotes[BOT].samples;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].server_ms, 1100.0);
    EXPECT_EQ(list[1].pos.x, 1.0f);

    // Only about a second of server time is kept, at least two samples...
    for (uint32_t ms = 1300; ms <= 3000; ms += 100) snapshot(ms, {at(BOT, {0, 0, 0})});
    EXPECT_EQ(list.front().server_ms, 2000.0);
    // ... and a server clock that stands still cannot make the list grow without end.
    for (size_t i = 0; i < NetMatch::SAMPLE_CAP + 20; ++i)
        ASSERT_TRUE(server->send_body(test_server::encode_snapshot(3000, std::vector{at(BOT, {0, 0, 0})}),
                                      Channel::Ws));
    ASSERT_TRUE(until_pong());
    EXPECT_EQ(list.size(), NetMatch::SAMPLE_CAP);
}

// A puppet killed by the server falls and frees itself, and nothing in the match client trips over
// it: not the roster, not the kill's own timer, not the world going away while a death runs.
TEST_F(NetMatchRemotes, ASoldierFreedWhileItsDeathRuns) {
    roster({{REMOTE, "Remote", 1}, {MATE, "Mate", 0}});
    start_match();
    snapshot(1000, {at(REMOTE, {0, 0, -5}), at(MATE, {3, 0, -5})});
    Enemy* remote = puppet(REMOTE);
    ASSERT_NE(remote, nullptr);
    const engine::ObjectId remote_id = remote->object_id();

    server->send({{"t", "killed"}, {"victim", REMOTE}, {"killer", net->my_id()}, {"head", true}});
    ASSERT_TRUE(until_pong());
    EXPECT_EQ(remote->state, Enemy::State::DEAD);
    EXPECT_EQ(puppet(REMOTE), nullptr) << "forgotten with its samples";
    EXPECT_EQ(match->_remotes.count(REMOTE), 0u);

    // The roster drops the dead player while the corpse falls: the corpse stays.
    roster({{MATE, "Mate", 0}});
    step();
    EXPECT_TRUE(engine::Object::is_alive(remote_id));
    // Its death runs out and frees it; the kill's timer then finds nothing.
    for (int i = 0; i < 60 * 13; ++i) {
        clock.advance(1000.0 / 60.0);
        step();
    }
    EXPECT_FALSE(engine::Object::is_alive(remote_id));

    // Another kill, and the level goes while that death runs.
    later(10);
    snapshot(20000, {at(MATE, {3, 0, -5})});
    Enemy* mate = puppet(MATE);
    ASSERT_NE(mate, nullptr);
    server->send({{"t", "killed"}, {"victim", MATE}, {"killer", 0}});
    ASSERT_TRUE(until_pong());
    EXPECT_EQ(mate->state, Enemy::State::DEAD);
    for (int i = 0; i < 30; ++i) step();
    tree.set_current_scene(std::make_unique<engine::Node>("Elsewhere"));
    for (int i = 0; i < 60 * 13; ++i) step();
}

TEST_F(NetMatchRemotes, RemoteShotsMarkTheLevelOnly) {
    roster({{REMOTE, "Remote", 1}});
    wall({1, 4, 4}, {5, 2, 0}); // its face toward the player at x = 4.5
    start_match();
    snapshot(1000, {at(REMOTE, {0, 0, 0})});
    Enemy* remote = puppet(REMOTE);
    ASSERT_NE(remote, nullptr);
    auto holes = [&] {
        size_t n = 0;
        for (const auto& c : level->children()) n += c->name().starts_with("BulletHole");
        return n;
    };
    struct Case {
        const char* name;
        Json from, to;
        size_t holes;
    } cases[] = {
        {"on the wall", {0, 1.5, 0}, {4.5, 1.5, 0}, 1},
        {"into the air", {0, 1.5, 0}, {0, 1.5, -30}, 0},
        {"no direction", {4.5, 1.5, 0}, {4.5, 1.5, 0}, 0},
        {"vectors that are no vectors", "here", {1, 2}, 0},
    };
    size_t expected = 0;
    for (const Case& c : cases) {
        remote->_kick = 0.0f;
        server->send({{"t", "fired"}, {"id", REMOTE}, {"w", "rifle"}, {"from", c.from}, {"to", c.to}});
        ASSERT_TRUE(until_pong());
        expected += c.holes;
        EXPECT_EQ(holes(), expected) << c.name;
        EXPECT_EQ(remote->_kick, 1.0f) << c.name << ": the shooter's muzzle kicks";
    }
    // A hidden shooter shows nothing itself; its shot still marks the wall.
    later(300);
    ASSERT_FALSE(remote->is_visible());
    remote->_kick = 0.0f;
    server->send(
        {{"t", "fired"}, {"id", REMOTE}, {"w", "nonsense"}, {"from", {0, 1, 0}}, {"to", {4.5, 1, 0}}});
    server->send({{"t", "swung"}, {"id", REMOTE}, {"heavy", true}});
    server->send({{"t", "sound"}, {"w", "rifle"}, {"pos", {1, 1, 1}}});
    server->send({{"t", "steps"}, {"pos", "nowhere"}});
    ASSERT_TRUE(until_pong());
    EXPECT_EQ(remote->_kick, 0.0f);
    EXPECT_EQ(holes(), expected + 1);
}

TEST_F(NetMatchRemotes, ASwingNeedsAShownKnife) {
    roster({{REMOTE, "Remote", 1}});
    start_match();
    SoldierState knifer = at(REMOTE, {0, 0, 0});
    knifer.weapon = uint8_t(net->weapon_index("knife_combat"));
    snapshot(1000, {knifer});
    Enemy* remote = puppet(REMOTE);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(remote->_knife_held);
    server->send({{"t", "swung"}, {"id", REMOTE}, {"heavy", true}});
    ASSERT_TRUE(until_pong());
    EXPECT_EQ(remote->_swing, 1.0f);
    EXPECT_TRUE(remote->_swing_heavy);
    server->send({{"t", "swung"}, {"id", REMOTE}});
    ASSERT_TRUE(until_pong());
    EXPECT_FALSE(remote->_swing_heavy) << "\"heavy\" is false when absent";
}

} // namespace
} // namespace match_test
