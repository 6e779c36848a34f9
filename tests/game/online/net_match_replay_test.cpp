// The player's movement is the server's movement: a walk over ramps and floors recorded by the
// match client is replayed from the commands the server decoded off the wire, in a second world
// of the same geometry, and every replayed position equals the prediction the match client kept
// for that command, bit for bit.
#include "tests/game/online/match_fixture.h"
#include "tools/walk/stand_in_world.h"

#include <cmath>

namespace match_test {
namespace {

using walk::StandInWorld;

// Stands in for the server: keeps where each replayed command left the player.
class ReplayLink : public orvel::MatchLink {
public:
    engine::WeakRef<Player> player;
    std::vector<glm::vec3> positions;
    void record_tick(double, glm::vec2, int) override { positions.push_back(player->global_position()); }
    orvel::ShotTicket next_shot() override { return {}; }
    void send_fire(int64_t, const std::string&, glm::vec3, glm::vec3) override {}
    void send_melee(const std::string&, bool, glm::vec3, glm::vec3) override {}
    void send_throw(double, glm::vec3, glm::vec3) override {}
    void send_reload() override {}
    void interact() override {}
};

constexpr glm::vec3 START = StandInWorld::RAMP_30;

class NetMatchReplay : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        level->add(std::make_unique<StandInWorld>());
    }
};

TEST_F(NetMatchReplay, AWalkReplayedFromTheDecodedCommandsEndsWhereItWasPredicted) {
    start_match();
    ASSERT_EQ(rate(), 64);
    // The player settles where it will spawn, as a server's player stands on its spawn.
    player->set_global_position(START);
    tick(8);
    ASSERT_TRUE(spawn(3, 1, START, false));
    const int64_t first = match->_cmd_seq + 1;

    // Forward up the 30-degree ramp with a drifting stick, the mouse turning by odd amounts, a
    // sprint, a jump near the top and a crouch to finish.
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
    const int64_t last = match->_cmd_seq;
    ASSERT_EQ(last - first + 1, STEPS);
    ASSERT_LT(STEPS, NetMatch::COMMAND_HISTORY);
    ASSERT_TRUE(test_server::pump_until([&] { server->poll(); },
                                        [&] { return server->commands(&peer()).size() >= size_t(last); }));
    const std::vector<test_server::ClientCommand> wire = server->commands(&peer());
    double highest = 0.0;
    for (int64_t seq = first; seq <= last; ++seq)
        highest = std::max(highest, match->_predicted[size_t(seq % NetMatch::COMMAND_HISTORY)].y);
    EXPECT_GT(highest, 1.5) << "the walk went over the ramp";
    EXPECT_LT(player->global_position().z, START.z - 10.0f);

    // The server's side: the same geometry, a player on the spawn, fed only what the wire carried.
    engine::SceneTree server_tree;
    engine::Input server_input{server_tree};
    server_input.map() = dev.map;
    server_tree.set_physics_ticks_per_second(64);
    auto* world = static_cast<engine::Node3D*>(
        server_tree.set_current_scene(std::make_unique<engine::Node3D>("Level")));
    {
        auto* floor = world->add_new<engine::StaticBody3D>("Wall");
        floor->set_position({0.0f, -0.5f, 0.0f});
        floor->set_collision_layer(orvel::GameTables::LAYER_WORLD);
        floor->set_collision_mask(0);
        floor->add_new<engine::CollisionShape3D>(engine::BoxShape::make({200.0f, 1.0f, 200.0f}));
    }
    world->add(std::make_unique<StandInWorld>());
    Player* replayed = world->add(std::make_unique<Player>());
    ReplayLink* link = world->add(std::make_unique<ReplayLink>());
    link->player = replayed;
    server_tree.step(0.0);
    replayed->set_global_position(START);
    for (int i = 0; i < 8; ++i) server_tree.step(1.0 / 64.0);
    replayed->respawn(engine::Transform3D(glm::mat3(1.0f), START));
    replayed->net = link;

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
        ASSERT_EQ(match->_predicted_seq[slot], seq);
        const glm::dvec3 predicted = match->_predicted[slot] + match->_shift;
        ASSERT_EQ(glm::dvec3(link->positions[size_t(seq - first)]), predicted) << "command " << seq;
    }
}

} // namespace
} // namespace match_test
