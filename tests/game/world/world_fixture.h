// The world scene in a headless tree: a Game on a fake device, the scene types registered, and a
// map of the test's own put in place of every map id for the test's length.
#pragma once

#include "engine/core/log.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/player/player.h"
#include "game/scenes.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/map_registry.h"
#include "game/world/world.h"
#include "game/world/world_hud.h"
#include "tests/game/core/fake_platform.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace world_test {

using orvel::MapBase;
using orvel::MapEnvironment;
using orvel::World;

constexpr double FRAME = 1.0 / 60.0;

// A map made of the test's lambdas.
struct TestMap : MapBase {
    using MapBase::MapBase;
    std::function<void(TestMap&)> on_build, on_build_outside;
    MapEnvironment look;
    engine::Transform3D start{glm::vec3(0.0f, 0.1f, 0.0f)};
    void build() override {
        if (on_build) on_build(*this);
    }
    void build_outside() override {
        if (on_build_outside) on_build_outside(*this);
    }
    engine::Transform3D player_spawn() const override { return start; }
    MapEnvironment environment() const override { return look; }
};

// A HUD that writes down what the world asked of it.
struct RecordingHud : engine::Node, orvel::WorldHud {
    explicit RecordingHud(std::vector<std::string>* log) : engine::Node("HUD"), log(log) {}
    std::vector<std::string>* log;
    bool covered = false;
    int respawns = 0;
    void _bind(World& w, orvel::Player&) override {
        log->push_back("hud.bind online=" + std::to_string(w.online) + " net=" + std::to_string(bool(w.net)));
    }
    void _cover(bool on) override {
        covered = on;
        log->push_back(on ? "hud.cover on" : "hud.cover off");
    }
    void _on_respawn() override {
        ++respawns;
        log->push_back("hud.on_respawn");
    }
};

// The fake device, with the shader warm-up going to a real renderer when there is one.
class WarmingPlatform : public FakePlatform {
public:
    WarmingPlatform(FakeDevice& d, engine::Renderer* r) : FakePlatform(d), _renderer(r) {}
    uint32_t warm_up_shaders(engine::Viewport& view) override {
        return _renderer ? _renderer->warm_up(view) : 0;
    }

private:
    engine::Renderer* _renderer;
};

struct WorldFixture {
    TempDir tmp;
    FakeDevice dev;
    engine::SceneTree tree;
    orvel::Game* game = nullptr;
    // What the next load builds; the test sets its lambdas before loading.
    std::function<void(TestMap&)> setup_map;

    explicit WorldFixture(bool install_map = true, engine::Renderer* renderer = nullptr) {
        engine::set_log_sink([](engine::LogLevel, std::string_view) {});
        engine::register_physics_types();
        orvel::register_scene_types();
        dev.dir = tmp.path;
        game =
            tree.root()->add(std::make_unique<orvel::Game>(std::make_unique<WarmingPlatform>(dev, renderer)));
        if (install_map)
            orvel::MapRegistry::set_override(
                [this](World& w) {
                    auto m = std::make_unique<TestMap>(w);
                    if (setup_map) setup_map(*m);
                    return m;
                },
                "test");
    }
    ~WorldFixture() {
        orvel::MapRegistry::set_override({});
        World::set_match_client_factory({});
        engine::set_log_sink({});
    }

    // Builds the world scene, lets `prepare` change it before it enters, and makes it the current
    // scene (the load runs inside).
    World* load(const std::function<void(World&)>& prepare = {}) {
        std::unique_ptr<engine::Node> scene =
            engine::SceneLoader::get().instantiate(std::string(orvel::Game::WORLD_SCENE));
        auto* w = dynamic_cast<World*>(scene.get());
        EXPECT_NE(w, nullptr) << "the world scene did not build";
        if (!w) return nullptr;
        if (prepare) prepare(*w);
        tree.set_current_scene(std::move(scene), std::string(orvel::Game::WORLD_SCENE));
        return w;
    }
    // Puts a recording HUD in the scene's "HUD" place.
    static RecordingHud* replace_hud(World& w, std::vector<std::string>* log) {
        if (engine::Node* old = w.find_child("HUD", false)) w.remove_child(old);
        return w.add(std::make_unique<RecordingHud>(log));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(FRAME);
    }
    TestMap* map_of(World* w) const { return w ? dynamic_cast<TestMap*>(w->map.get()) : nullptr; }
};

} // namespace world_test
