// The fixture of the match client's tests: Net signed in to the scripted test server (NetFixture),
// a level with a floor, the local player and an Enemies node, and the NetMatch the world would
// add. The engine's clock follows the fixture's fake clock, so the client's clock, the server's
// and the match client's (snapshots, flags) are one.
//
// tick() is one physics step of the match rate and a server poll; step() (NetFixture's) one
// display frame of 1/60 s. The player stands frozen unless a test moves it, so a prediction is
// simply where it stands.
#pragma once

#include "engine/input/input.h"
#include "engine/os/os.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "game/core/game_tables.h"
#include "game/online/net_match.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/scenes.h"
#include "game/world/world.h"
#include "tests/game/online/net_fixture.h"

#include <glm/geometric.hpp>
#include <memory>

namespace match_test {

using engine::Json;
using orvel::Enemy;
using orvel::NetMatch;
using orvel::Player;
using test_server::Bytes;
using test_server::Channel;

inline Json vec(const glm::vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

// A "spawn" with every required field.
inline Json spawn_message(int64_t epoch, int64_t seed, glm::vec3 pos = {0.0f, 0.0f, 0.0f},
                          bool frozen = true) {
    return {{"t", "spawn"}, {"pos", vec(pos)}, {"yaw", 0.0},     {"epoch", epoch},   {"max_hp", 100},
            {"hp", 100},    {"seed", seed},    {"gun", "rifle"}, {"frozen", frozen}, {"shield", 0}};
}

class MatchFixture : public net_test::NetFixture {
protected:
    engine::Input input{tree};
    engine::Node3D* level = nullptr;
    engine::Node3D* enemies = nullptr;
    Player* player = nullptr;
    NetMatch* match = nullptr;
    orvel::World* world_state = nullptr; // the match state the client writes, when a test gives one

    void SetUp() override {
        NetFixture::SetUp();
        input.map() = dev.map; // Game's bindings drive the player
        engine::set_clock_override([this] { return uint64_t(clock.now() * 1000.0); });
        engine::register_physics_types();
        orvel::register_scene_types();
        tree.set_physics_ticks_per_second(60);
        level =
            static_cast<engine::Node3D*>(tree.set_current_scene(std::make_unique<engine::Node3D>("Level")));
        wall({200.0f, 1.0f, 200.0f}, {0.0f, -0.5f, 0.0f});
        player = level->add(std::make_unique<Player>());
        enemies = level->add_new<engine::Node3D>("Enemies");
        step(); // the player's deferred start-up
    }
    void TearDown() override {
        tree.set_current_scene(std::make_unique<engine::Node>("Empty")); // the match leaves first
        engine::set_clock_override({});
        NetFixture::TearDown();
    }

    // A solid box of the level.
    engine::StaticBody3D* wall(const glm::vec3& size, const glm::vec3& centre) {
        auto* b = level->add_new<engine::StaticBody3D>("Wall");
        b->set_position(centre);
        b->set_collision_layer(orvel::GameTables::LAYER_WORLD);
        b->set_collision_mask(0);
        b->add_new<engine::CollisionShape3D>(engine::BoxShape::make(size));
        return b;
    }

    // Signs in (when not yet) and adds the match client as the world adds it.
    NetMatch* start_match() {
        if (!net->is_online()) {
            EXPECT_TRUE(sign_in());
        }
        match = level->add(std::make_unique<NetMatch>(
            orvel::NetMatchDesc{.level = level, .player = player, .enemies = enemies, .world = world_state}));
        return match;
    }
    // Sends a spawn and waits until it is applied.
    bool spawn(int64_t epoch, int64_t seed = 12345, glm::vec3 pos = {0.0f, 0.0f, 0.0f}, bool frozen = true) {
        server->send(spawn_message(epoch, seed, pos, frozen));
        return until_pong();
    }
    // Waits until everything the server sent on the message channel before now has been handled.
    // The waits step display updates only: no physics step moves the player or records a command.
    bool until_pong() {
        const std::string ts = "mark" + std::to_string(++_marks);
        server->send({{"t", "ping"}, {"ts", ts}});
        return updates_until([&] {
            const auto* p = server->last_of("pong");
            return p && p->json.value("ts", "") == ts;
        });
    }
    // Waits until every datagram the server sealed before now has been opened by the client.
    bool until_datagrams_read() {
        const uint64_t sent = peer().udp_next_out - 1;
        return updates_until([&] { return net->udp().last_in() >= sent; });
    }
    template <class Done> bool updates_until(Done&& done) {
        return test_server::pump_until(
            [&] {
                tree.step(0.0);
                server->poll();
            },
            done);
    }

    int rate() const { return tree.physics_ticks_per_second(); }
    // n physics steps at the match rate, each followed by a server poll.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            tree.step(1.0 / rate());
            server->poll();
        }
    }
    // Polls the server alone (the client stands still) until it holds n input datagrams.
    bool until_inputs(size_t n) {
        return test_server::pump_until([&] { server->poll(); }, [&] { return inputs().size() >= n; });
    }
    std::vector<const test_server::ClientDatagram*> inputs() {
        return server->opened_datagrams(&peer(), test_server::CLIENT_INPUT);
    }

private:
    int _marks = 0;
};

} // namespace match_test
