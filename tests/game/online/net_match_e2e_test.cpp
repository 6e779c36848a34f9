// The match client end to end: the game signs in to the scripted test server, the lobby's match
// starts, the world scene loads the yard (the stand-in level until the yard is built) and makes
// its match client, which attaches and says "loaded"; the player spawns and walks (its commands
// arrive three to a datagram and an acknowledgement corrects it), two scripted soldiers move and
// one is killed, and the player fires at the other (its tickets and "fire" arrive as the server
// reads them). And the player's movement is the server's movement: a walk recorded by the match
// client is replayed from the commands the server decoded off the wire, in a second world of the
// same map, and every replayed position equals the prediction kept for that command, bit for bit.
#include "engine/input/input.h"
#include "engine/os/os.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_loader.h"
#include "game/player/grenade.h"
#include "game/player/weapon.h"
#include "game/world/maps/map_registry.h"
#include "game/world/world.h"
#include "tests/game/online/match_fixture.h"
#include "tests/server/script.h"
#include "tools/walk/stand_in_map.h"
#include "tools/walk/stand_in_world.h"

#include <cmath>

namespace match_test {
namespace {

using orvel::World;

constexpr uint32_t REMOTE = 8;
constexpr uint32_t BOT = 2000000001;

class NetMatchEndToEnd : public net_test::NetFixture {
protected:
    engine::Input input{tree};

    void SetUp() override {
        NetFixture::SetUp();
        input.map() = dev.map;
        engine::set_clock_override([this] { return uint64_t(clock.now() * 1000.0); });
        engine::register_physics_types();
        orvel::register_scene_types();
        NetMatch::install_in_worlds();
        if (!orvel::MapRegistry::resolve("yard"))
            orvel::MapRegistry::set_override(walk::make_stand_in_map, walk::StandInMap::NAME);
    }
    void TearDown() override {
        tree.set_current_scene(std::make_unique<engine::Node>("Empty"));
        step();
        orvel::MapRegistry::set_override({});
        World::set_match_client_factory({});
        engine::set_clock_override({});
        NetFixture::TearDown();
    }

    World* world() const { return dynamic_cast<World*>(tree.current_scene()); }
    NetMatch* match() const {
        World* w = world();
        return w ? dynamic_cast<NetMatch*>(w->net.get()) : nullptr;
    }
    // One physics step of the match and a server poll.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            tree.step(1.0 / tree.physics_ticks_per_second());
            server->poll();
        }
    }
    std::vector<const test_server::ClientDatagram*> inputs() {
        return server->opened_datagrams(&peer(), test_server::CLIENT_INPUT);
    }
    // Signs in, opens a lobby and starts its match; the world's match client once it said "loaded".
    NetMatch* start_world_match() {
        EXPECT_TRUE(sign_in());
        net->create_lobby("Yard", "", true, {{"mode", "tdm"}, {"map", "yard"}});
        EXPECT_TRUE(pump([&] { return net->in_lobby(); }));
        net->start_match();
        EXPECT_TRUE(until_received("loaded"));
        return match();
    }
};

// A script of tests/server/scripts played by the test server.
class NetMatchScripted : public NetMatchEndToEnd {
protected:
    std::vector<std::string> log; // banners and results, in order
    double since_loaded = 0.0;    // seconds of the server's clock since "loaded"

    // Plays the script: the sign-in, the script's lobby and match, the world's load.
    NetMatch* play(const std::string& file) {
        std::string error;
        const auto script =
            test_server::load_script(std::string(ORVEL_SOURCE_DIR) + "/tests/server/scripts/" + file, error);
        EXPECT_TRUE(script) << error;
        if (!script) return nullptr;
        test_server::play_script(*server, *script);
        EXPECT_TRUE(sign_in());
        advance(500); // the script's lobby and match come 0.3 s after the sign-in
        EXPECT_TRUE(until_received("loaded"));
        NetMatch* m = match();
        World* w = world();
        if (!m || !w) return nullptr;
        w->round_event.connect([this](const std::string& t) { log.push_back("round:" + t); });
        w->match_ended.connect([this](int r) { log.push_back("ended:" + std::to_string(r)); });
        w->wave_started.connect([this](int n) { log.push_back("wave_started:" + std::to_string(n)); });
        w->wave_cleared.connect([this](int n) { log.push_back("wave_cleared:" + std::to_string(n)); });
        w->stats_changed.connect(
            [this](int k, int h) { log.push_back("stats:" + std::to_string(k) + "," + std::to_string(h)); });
        m->announcement.connect([this](const std::string& t) { log.push_back("announce:" + t); });
        return m;
    }
    // Runs the match on until `seconds` after "loaded", display frame by display frame, the
    // server's clock and the game's in step.
    void until(double seconds) {
        while (since_loaded < seconds) {
            clock.advance(1000.0 * net_test::FRAME);
            since_loaded += net_test::FRAME;
            step();
        }
    }
    bool logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    size_t grenades() const {
        size_t n = 0;
        for (const auto& c : world()->children())
            if (dynamic_cast<const orvel::Grenade*>(c.get()) && !c->is_queued_for_deletion()) ++n;
        return n;
    }
};

TEST_F(NetMatchScripted, TwoBombRoundsAPlantADefuseAndAnExplosion) {
    NetMatch* m = play("yard_bomb.json");
    ASSERT_NE(m, nullptr);
    orvel::Player* p = world()->player;
    until(0.5);
    EXPECT_TRUE(m->comp);
    EXPECT_EQ(m->side, 1);
    EXPECT_EQ(m->stage, "freeze");
    EXPECT_TRUE(m->buy_open);
    EXPECT_EQ(m->money, 800);
    EXPECT_TRUE(p->frozen);
    EXPECT_EQ(p->weapon->kind, "pistol");
    EXPECT_TRUE(m->carrying_bomb());
    EXPECT_EQ(m->sites.size(), 2u);
    EXPECT_EQ(m->round_no, 1);

    // A gun dropped, a grenade thrown by the remote player and its blast.
    until(1.5);
    ASSERT_EQ(m->_drops.size(), 1u);
    EXPECT_EQ(m->nearest_drop_gun(), "smg") << "within reach of the player";
    EXPECT_EQ(grenades(), 1u);
    until(3.2);
    EXPECT_EQ(grenades(), 0u);
    EXPECT_EQ(m->stage, "live");
    EXPECT_FALSE(p->frozen);

    // The plant: the bomb lies at site A and beeps, faster as the clock runs down.
    until(5.5);
    EXPECT_EQ(m->stage, "planted");
    EXPECT_TRUE(logged("announce:Bomb planted at A"));
    EXPECT_NEAR(glm::length(m->bomb_position() - glm::vec3(0.6f, 0.1f, -4.0f)), 0.0f, 1e-4f);
    EXPECT_GT(m->_beep_left, 0.0);
    EXPECT_LE(m->_beep_left, 1.0);
    until(7.0);
    EXPECT_LE(m->_beep_left, 0.75);

    // The defuse: the first round is lost.
    until(10.5);
    EXPECT_EQ(m->stage, "ended");
    EXPECT_EQ(m->bomb_position(), glm::vec3(0.0f));
    EXPECT_TRUE(logged("announce:Bomb defused"));
    EXPECT_TRUE(logged("round:Round lost  \u00b7  Bomb defused"));
    EXPECT_TRUE(logged("announce:Halftime: switching sides"));
    EXPECT_EQ(m->money, 2400);
    EXPECT_EQ(world()->scores, (std::array<int, 2>{0, 1}));

    // The second round: planted, two seconds left, the explosion; won.
    until(17.5);
    EXPECT_EQ(m->round_no, 2);
    EXPECT_LE(m->_beep_left, NetMatch::BEEP_SHORTEST + 1e-9);
    until(18.5);
    EXPECT_TRUE(logged("round:Round won  \u00b7  Target bombed"));
    EXPECT_EQ(m->bomb_position(), glm::vec3(0.0f));
    EXPECT_EQ(m->money, 5650);
    EXPECT_EQ(world()->scores, (std::array<int, 2>{1, 1}));

    until(20.5);
    EXPECT_EQ(log.back(), "ended:0");
    EXPECT_TRUE(world()->match_over);
    EXPECT_FALSE(m->alive);
    EXPECT_TRUE(p->frozen);
}

TEST_F(NetMatchScripted, SurvivalTwoWavesThenTheEnd) {
    NetMatch* m = play("yard_waves.json");
    ASSERT_NE(m, nullptr);
    World* w = world();
    until(1.0);
    EXPECT_TRUE(m->survival);
    EXPECT_FALSE(w->match_mode);
    EXPECT_EQ(w->wave, 1);
    EXPECT_TRUE(w->_in_wave);
    until(6.5);
    EXPECT_EQ(w->kills, 2);
    EXPECT_EQ(w->headshots, 1);
    EXPECT_EQ(w->wave, 2);
    EXPECT_FALSE(w->_in_wave);
    EXPECT_EQ(m->_drops.size(), 3u) << "an ammo box, a frag and a gun";
    until(9.5);
    EXPECT_TRUE(w->_in_wave);
    until(12.5);
    EXPECT_FALSE(m->alive);
    EXPECT_TRUE(m->spectating) << "out until the next wave";
    EXPECT_DOUBLE_EQ(w->respawn_left, 0.0);
    EXPECT_EQ(w->kills, 2) << "a world kill counts for nobody";
    until(14.5);
    EXPECT_EQ(log, (std::vector<std::string>{"wave_started:1", "stats:1,1", "stats:2,1", "wave_cleared:1",
                                             "wave_started:2", "wave_cleared:2", "ended:0"}));
    ASSERT_TRUE(m->survival_result.has_value());
    EXPECT_EQ(m->survival_result->wave, 2);
    EXPECT_EQ(m->survival_result->credits, 50);
    EXPECT_EQ(w->wave, 2);
    EXPECT_TRUE(w->match_over);
}

// Stands in for the server in the replay: keeps where each replayed command left the player.
class ReplayLink : public orvel::MatchLink {
public:
    engine::WeakRef<orvel::Player> player;
    std::vector<glm::vec3> positions;
    void record_tick(double, glm::vec2, int) override { positions.push_back(player->global_position()); }
    orvel::ShotTicket next_shot() override { return {}; }
    void send_fire(int64_t, const std::string&, glm::vec3, glm::vec3) override {}
    void send_melee(const std::string&, bool, glm::vec3, glm::vec3) override {}
    void send_throw(double, glm::vec3, glm::vec3) override {}
    void send_reload() override {}
    void interact() override {}
};

TEST_F(NetMatchEndToEnd, AScriptedMatchInTheYard) {
    ASSERT_TRUE(sign_in());
    net->create_lobby("Yard", "", true, {{"mode", "tdm"}, {"map", "yard"}});
    ASSERT_TRUE(pump([&] { return net->in_lobby(); }));
    // A remote player joins the other team.
    test_server::Lobby* lobby = server->state().lobby_of(net->my_id());
    ASSERT_NE(lobby, nullptr);
    lobby->players.push_back({.id = REMOTE, .name = "Remote", .team = 1});
    server->broadcast_lobby(*lobby);
    ASSERT_TRUE(pump([&] { return net->players().size() == 2; }));

    // The match starts; the world loads and its match client says so.
    net->start_match();
    ASSERT_TRUE(until_received("loaded"));
    World* w = world();
    ASSERT_NE(w, nullptr);
    NetMatch* m = match();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), "NetMatch");
    EXPECT_EQ(tree.physics_ticks_per_second(), 64) << "the welcome's tick rate";
    EXPECT_EQ(w->player->net.get(), m);
    EXPECT_EQ(w->player->weapon->net.get(), m);

    // The spawn at the map's start, the rifle of the spawn in hand.
    const glm::vec3 start = w->player->global_position();
    Json spawn = spawn_message(300, 12345, start, false);
    spawn["mags"] = {{"rifle", 30}};
    spawn["reserve"] = {{"556", 90}};
    server->send(spawn);
    ASSERT_TRUE(pump([&] { return m->alive; }));
    EXPECT_EQ(w->player->weapon->kind, "rifle");
    EXPECT_EQ(w->player->weapon->mag(), 30);

    // The player walks north for a second: commands three to a datagram, epoch 300 as 44.
    input.set_action_strength("move_forward", 1.0f);
    tick(64);
    input.set_action_strength("move_forward", 0.0f);
    tick(8);
    ASSERT_TRUE(test_server::pump_until(
        [&] { server->poll(); }, [&] { return server->commands(&peer()).size() >= size_t(m->_cmd_seq); }));
    const auto datagrams = inputs();
    ASSERT_GE(datagrams.size(), 3u);
    EXPECT_EQ(datagrams[0]->input->commands.size(), 1u);
    EXPECT_EQ(datagrams[1]->input->commands.size(), 2u);
    EXPECT_EQ(datagrams[2]->input->commands.size(), 3u);
    const auto commands = server->commands(&peer());
    for (size_t i = 0; i < commands.size(); ++i) {
        ASSERT_EQ(commands[i].seq, uint32_t(i + 1));
        ASSERT_EQ(commands[i].epoch, 44);
    }
    EXPECT_LT(commands[10].axis_y, 0) << "forward";
    EXPECT_LT(w->player->global_position().z, start.z - 3.0f) << "it walked";

    // The server disagrees by 0.5 m: a quarter of it at once.
    const glm::vec3 before = w->player->global_position();
    const int64_t n = m->_cmd_seq;
    const glm::dvec3 predicted = m->_predicted[size_t(n % NetMatch::COMMAND_HISTORY)] + m->_shift;
    server->send_ack({.epoch = 300,
                      .seq = uint32_t(n),
                      .pos = {float(predicted.x) + 0.5f, float(predicted.y), float(predicted.z)}});
    ASSERT_TRUE(pump([&] { return m->_acked == n; }));
    EXPECT_NEAR(w->player->global_position().x - before.x, 0.125f, 1e-3f);

    // Two soldiers walk toward the player, 10 m ahead; the remote player falls to a kill.
    const glm::vec3 me = w->player->global_position();
    const glm::vec3 ahead = me + glm::vec3(0.0f, 0.0f, -10.0f);
    const uint8_t rifle = uint8_t(net->weapon_index("rifle"));
    auto soldiers_at = [&](double t) {
        return std::vector<test_server::SoldierState>{
            {.id = REMOTE, .pos = {ahead.x - 3.0 + t, ahead.y, ahead.z}, .vel_x = 1.0, .weapon = rifle},
            {.id = BOT, .pos = {ahead.x + 3.0 - t, ahead.y, ahead.z}, .vel_x = -1.0, .weapon = rifle}};
    };
    for (int k = 0; k <= 20; ++k) {
        server->send_snapshot(uint32_t(200000 + 50 * k), soldiers_at(0.05 * k));
        clock.advance(50.0);
        tick(3);
    }
    ASSERT_TRUE(pump([&] { return m->remote(REMOTE) && m->remote(BOT); }));
    orvel::Enemy* remote = m->remote(REMOTE);
    orvel::Enemy* bot = m->remote(BOT);
    EXPECT_EQ(remote->team, 1);
    EXPECT_TRUE(remote->team_colors);
    EXPECT_EQ(remote->parent(), w->enemies);
    EXPECT_GT(remote->global_position().x, ahead.x - 3.0f + 0.5f) << "it walked east";
    EXPECT_LT(bot->global_position().x, ahead.x + 3.0f - 0.5f) << "it walked west";
    server->send({{"t", "killed"}, {"victim", REMOTE}, {"killer", net->my_id()}, {"head", true}});
    ASSERT_TRUE(pump([&] { return remote->state == orvel::Enemy::State::DEAD; }));
    EXPECT_EQ(m->remote(REMOTE), nullptr);

    // The player turns to the bot and fires a short burst.
    const glm::vec3 target = bot->global_position() + glm::vec3(0.0f, 1.2f, 0.0f);
    const glm::vec3 eye = w->player->camera->global_position();
    const glm::vec3 to = target - eye;
    w->player->set_rotation({0.0f, std::atan2(-to.x, -to.z), 0.0f});
    input.set_action_strength("fire", 1.0f);
    tick(48);
    input.set_action_strength("fire", 0.0f);
    ASSERT_TRUE(until_received("fire", 2));
    const auto fires = server->messages_of("fire");
    for (size_t i = 0; i < fires.size(); ++i) {
        const Json& f = fires[i]->json;
        EXPECT_EQ(f["seq"], int(i + 1)) << "shot numbers from 1 after the spawn";
        EXPECT_EQ(f["gun"], "rifle");
        EXPECT_EQ(f["w"], "rifle");
        EXPECT_EQ(f["fl"].get<int>() & NetMatch::FL_FIRED, NetMatch::FL_FIRED);
        EXPECT_LE(f["cmd"].get<int64_t>(), m->_cmd_seq);
        EXPECT_GT(f["cmd"].get<int64_t>(), n);
        ASSERT_TRUE(f["from"].is_array() && f["dir"].is_array());
        const glm::vec3 dir(f["dir"][0].get<float>(), f["dir"][1].get<float>(), f["dir"][2].get<float>());
        EXPECT_NEAR(glm::length(dir), 1.0f, 2e-3f);
        EXPECT_GT(glm::dot(dir, glm::normalize(to)), 0.99f) << "toward the bot";
    }
    EXPECT_EQ(m->_seq, int64_t(fires.size()));
}

TEST_F(NetMatchEndToEnd, AWalkReplayedFromTheDecodedCommandsEndsWhereItWasPredicted) {
    NetMatch* m = start_world_match();
    ASSERT_NE(m, nullptr);
    World* w = world();
    ASSERT_EQ(tree.physics_ticks_per_second(), 64);
    // In the stand-in level the walk starts at the foot of its 30-degree ramp; in a map of the game,
    // at the map's start.
    const glm::vec3 start = orvel::MapRegistry::has_override()
                                ? walk::StandInWorld::RAMP_30 + glm::vec3(0.0f, 0.1f, 0.0f)
                                : w->map->player_spawn().origin;
    tick(8); // the player settles at the map's start, as the server's does
    server->send(spawn_message(3, 1, start, false));
    ASSERT_TRUE(pump([&] { return m->alive; }));
    const int64_t first = m->_cmd_seq + 1;

    // Forward with a drifting stick, the mouse turning by odd amounts, a sprint, a jump and a
    // crouch to finish.
    constexpr int STEPS = 3 * 64;
    for (int i = 0; i < STEPS; ++i) {
        const float t = float(i) / 64.0f;
        input.set_action_strength("move_forward", 0.9f + 0.1f * std::sin(t * 2.9f));
        input.set_action_strength("move_right", 0.23f * std::cos(t * 1.3f));
        input.set_action_strength("sprint", t > 0.4f && t < 1.4f ? 1.0f : 0.0f);
        input.set_action_strength("jump", i == 100 ? 1.0f : 0.0f);
        input.set_action_strength("crouch", t > 2.5f ? 1.0f : 0.0f);
        tree.push_input(engine::InputEvent::mouse_motion({}, {0.73f * std::sin(t * 2.1f), 0.0f}));
        tick();
    }
    const int64_t last = m->_cmd_seq;
    ASSERT_EQ(last - first + 1, STEPS);
    ASSERT_LT(STEPS, NetMatch::COMMAND_HISTORY);
    ASSERT_TRUE(test_server::pump_until([&] { server->poll(); },
                                        [&] { return server->commands(&peer()).size() >= size_t(last); }));
    const std::vector<test_server::ClientCommand> wire = server->commands(&peer());
    if (orvel::MapRegistry::has_override()) {
        double highest = 0.0;
        for (int64_t seq = first; seq <= last; ++seq)
            highest = std::max(highest, m->_predicted[size_t(seq % NetMatch::COMMAND_HISTORY)].y);
        EXPECT_GT(highest, 1.5) << "the walk went over the ramp";
    }

    // The server's side: the same map in a world of its own, a player settled on the spawn and fed
    // only what the wire carried.
    engine::SceneTree server_tree;
    engine::Input server_input{server_tree};
    server_input.map() = dev.map;
    server_tree.set_physics_ticks_per_second(64);
    game->mode = "menu"; // this world makes no match client
    auto* replay_world = dynamic_cast<World*>(server_tree.set_current_scene(
        engine::SceneLoader::get().instantiate(std::string(orvel::Game::WORLD_SCENE)),
        std::string(orvel::Game::WORLD_SCENE)));
    ASSERT_TRUE(replay_world && replay_world->player);
    EXPECT_EQ(replay_world->map_id, w->map_id);
    orvel::Player* replayed = replay_world->player;
    ReplayLink* link = replay_world->add(std::make_unique<ReplayLink>());
    link->player = replayed;
    server_tree.step(0.0);
    for (int i = 0; i < 8; ++i) server_tree.step(1.0 / 64.0);
    replayed->respawn(engine::Transform3D(glm::mat3(1.0f), start));
    replayed->net = link;
    // The spawn's loadout, which sets the walking speed, and the match's collision with the level
    // alone.
    replayed->weapon->setup_online({"rifle"}, "pistol", "fists", 0, {}, {}, "rifle", false);
    replayed->set_collision_mask(w->player->collision_mask());

    using Cmd = orvel::InputCommand;
    for (int64_t seq = first; seq <= last; ++seq) {
        const test_server::ClientCommand& c = wire[size_t(seq - 1)];
        ASSERT_EQ(c.seq, uint32_t(seq));
        server_input.set_action_strength("move_forward", float(std::max(0.0, -c.move_y())));
        server_input.set_action_strength("move_back", float(std::max(0.0, c.move_y())));
        server_input.set_action_strength("move_right", float(std::max(0.0, c.move_x())));
        server_input.set_action_strength("move_left", float(std::max(0.0, -c.move_x())));
        server_input.set_action_strength("sprint", (c.buttons & Cmd::BTN_SPRINT) ? 1.0f : 0.0f);
        server_input.set_action_strength("jump", (c.buttons & Cmd::BTN_JUMP) ? 1.0f : 0.0f);
        server_input.set_action_strength("crouch", (c.buttons & Cmd::BTN_CROUCH) ? 1.0f : 0.0f);
        replayed->set_rotation({0.0f, float(c.yaw_rad()), 0.0f});
        server_tree.step(1.0 / 64.0);
    }
    ASSERT_EQ(link->positions.size(), size_t(STEPS));
    for (int64_t seq = first; seq <= last; ++seq) {
        const size_t slot = size_t(seq % NetMatch::COMMAND_HISTORY);
        ASSERT_EQ(m->_predicted_seq[slot], seq);
        const glm::dvec3 predicted = m->_predicted[slot] + m->_shift;
        ASSERT_EQ(glm::dvec3(link->positions[size_t(seq - first)]), predicted) << "command " << seq;
    }
    server_tree.set_current_scene(std::make_unique<engine::Node>("Empty"));
}

} // namespace
} // namespace match_test
