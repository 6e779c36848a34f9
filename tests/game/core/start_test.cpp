#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/slider.h"
#include "engine/ui/texture_rect.h"
#include "game/scenes.h"
#include "tests/game/core/fake_platform.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace orvel;
using engine::InputEvent;
using engine::Notification;

namespace {

constexpr double FRAME = 1.0 / 60.0;

class StartTest : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    engine::SceneTree tree;
    Game* game = nullptr;
    engine::HSlider* early_slider = nullptr;

    void SetUp() override {
        dev.dir = tmp.path;
        engine::set_log_sink([](engine::LogLevel, std::string_view) {});
        register_scene_types();
    }
    void TearDown() override { engine::set_log_sink({}); }

    // Adds Game to the tree, which runs its start-up. While settings are applied a slider enters
    // the tree, to show which sliders the wheel rule reaches.
    void start() {
        auto g = make_game(dev);
        Game* raw = g.get();
        raw->settings_changed.connect([this, raw] {
            dev.calls.push_back(raw->fade_rect() ? "settings_changed, fade built" : "settings_changed");
            if (!early_slider) early_slider = tree.root()->add(std::make_unique<engine::HSlider>());
        });
        game = tree.root()->add(std::move(g));
    }
    bool saved() const { return std::filesystem::exists(dev.dir + "/settings.cfg"); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(FRAME);
    }
};

struct BackScene : engine::Node, BackHandler {
    bool answer = true;
    int asked = 0;
    bool go_back() override {
        ++asked;
        return answer;
    }
};

} // namespace

TEST_F(StartTest, DesktopStartUpRunsInOrder) {
    start();
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"settings_path", "load_translations", "fonts zh ja ko",
                                                   "input_map", "push", "input_map", "settings_changed"}));
    // The cover: on its own layer above everything, black, opaque, letting the pointer through.
    engine::ColorRect* cover = game->fade_rect();
    ASSERT_NE(cover, nullptr);
    auto* layer = dynamic_cast<engine::CanvasLayer*>(cover->parent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer(), Game::FADE_LAYER);
    EXPECT_EQ(cover->color(), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(cover->mouse_filter(), engine::MouseFilter::Ignore);
    EXPECT_FLOAT_EQ(game->fade_opacity(), 1.0f);
    // Sliders that enter from now on leave the wheel alone; the one from before keeps it.
    ASSERT_NE(early_slider, nullptr);
    EXPECT_TRUE(early_slider->is_scrollable());
    auto* late = tree.root()->add(std::make_unique<engine::HSlider>());
    EXPECT_FALSE(late->is_scrollable());
    auto holder = std::make_unique<engine::Node>("Holder");
    auto* nested = holder->add(std::make_unique<engine::HSlider>());
    tree.root()->add(std::move(holder));
    EXPECT_FALSE(nested->is_scrollable());
    // Desktops keep the tree's own physics timing; Game runs while paused.
    EXPECT_EQ(tree.physics_ticks_per_second(), 60);
    EXPECT_EQ(tree.max_physics_steps_per_frame(), 8);
    tree.set_pause(true);
    EXPECT_TRUE(game->can_process());
    EXPECT_TRUE(cover->can_process());
}

TEST_F(StartTest, PhonesStartFromTheirTierAndStepPhysicsForIt) {
    struct Case {
        const char* adapter;
        double render_scale; // of the tier's phone preset (no settings file yet)
        int rate;
    };
    const Case cases[] = {
        {"Adreno (TM) 650", 0.85, 60}, {"Mali-T830", 0.4, 30}, {"Adreno (TM) 530", 0.5, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        engine::SceneTree phone_tree;
        FakeDevice phone;
        phone.dir = tmp.path;
        phone.mobile = true;
        phone.adapter = c.adapter;
        Game* g = phone_tree.root()->add(make_game(phone));
        ASSERT_GE(phone.calls.size(), 3u);
        EXPECT_EQ(phone.calls.front(), "adapter_name"); // the tier's preset comes before the file
        EXPECT_EQ(phone.calls[1], "settings_path");
        EXPECT_EQ(phone.calls.back(), "adapter_name"); // and decides the physics rate at the end
        EXPECT_DOUBLE_EQ(g->render_scale, c.render_scale);
        EXPECT_EQ(phone_tree.physics_ticks_per_second(), c.rate);
        EXPECT_EQ(phone_tree.max_physics_steps_per_frame(), 2);
        EXPECT_TRUE(phone_tree.is_physics_interpolation_enabled());
    }
}

TEST_F(StartTest, FadeInTakesTimeInProportionToTheOpacityLeft) {
    start();
    size_t tweens = tree.tween_count();
    game->fade_rect()->set_modulate(engine::Color(1, 1, 1, 0.5f));
    game->fade_in(0.6); // half covered: 0.3 s
    tree.step(0.15);
    EXPECT_NEAR(game->fade_opacity(), 0.25f, 1e-4);
    game->fade_in(0.6);   // restarts from 0.25: 0.15 s
    tree.set_pause(true); // the fade runs while paused
    tree.step(0.075);
    EXPECT_NEAR(game->fade_opacity(), 0.125f, 1e-4);
    tree.step(0.075);
    EXPECT_NEAR(game->fade_opacity(), 0.0f, 1e-6);
    frames(2);
    EXPECT_EQ(tree.tween_count(), tweens);
    game->fade_in(); // already clear: nothing starts
    EXPECT_EQ(tree.tween_count(), tweens);

    game->fade_rect()->set_modulate(engine::Color(1, 1, 1, 1));
    game->fade_in();
    tree.step(0.3);
    EXPECT_NEAR(game->fade_opacity(), 0.5f, 1e-4);
    tree.step(0.3);
    EXPECT_NEAR(game->fade_opacity(), 0.0f, 1e-6);
}

TEST_F(StartTest, SceneChangesSetTheCoverAndStopARunningFade) {
    start();
    tree.set_pause(true);
    game->fade_in();
    tree.step(0.3);
    game->go_to_menu(); // a fade still running must not uncover the menu while it loads
    frames(1);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_EQ(dev.calls.back(), "show_mouse");
    // Covered as the menu loads; from then on only the menu's backdrop lifts it, over 1 s.
    EXPECT_GT(game->fade_opacity(), 0.97f);
    frames(29);
    EXPECT_GT(game->fade_opacity(), 0.45f);
    ASSERT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.current_scene()->name(), "MainMenu");
    EXPECT_EQ(tree.current_scene_path(), Game::MENU_SCENE);

    game->fade_in();
    tree.step(0.3);
    tree.set_pause(true);
    game->start_online();
    frames(30);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_FLOAT_EQ(game->fade_opacity(), 0.0f);
    EXPECT_EQ(tree.current_scene()->name(), "World");
    EXPECT_EQ(tree.current_scene_path(), Game::WORLD_SCENE);
}

TEST_F(StartTest, TwoSceneChangesInOneFrameBuildOnlyTheLastScene) {
    start();
    int built = 0;
    // Scenes only: the menu's backdrop is a world too.
    tree.node_added.connect([&](engine::Node* n) {
        built += n->parent() == tree.root() && (n->name() == "MainMenu" || n->name() == "World");
    });
    game->go_to_menu();
    game->go_to_menu();
    tree.step(FRAME);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(tree.current_scene()->name(), "MainMenu");

    built = 0;
    game->go_to_menu();
    game->start_online();
    tree.step(FRAME);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(tree.current_scene()->name(), "World");
    EXPECT_FLOAT_EQ(game->fade_opacity(), 0.0f); // the cover as the last request left it
    size_t roots = 0;
    for (const auto& c : tree.root()->children()) roots += c->name() == "MainMenu" || c->name() == "World";
    EXPECT_EQ(roots, 1u);
}

TEST_F(StartTest, CloseAndBackgroundSaveButQuittingDoesNot) {
    start();
    game->quit();
    EXPECT_TRUE(tree.is_quit_requested());
    EXPECT_FALSE(saved());

    for (Notification n : {Notification::CloseRequest, Notification::Paused}) {
        std::filesystem::remove(dev.dir + "/settings.cfg");
        tree.push_input(InputEvent::notify(n));
        tree.step(FRAME);
        EXPECT_TRUE(saved()) << int(n);
    }
}

TEST_F(StartTest, BackRequestGoesToTheSceneOrBecomesAPausePress) {
    start();
    // A scene that answers: consumed, or the end of the program.
    auto* scene = static_cast<BackScene*>(tree.set_current_scene(std::make_unique<BackScene>()));
    tree.push_input(InputEvent::notify(Notification::GoBack));
    tree.step(FRAME);
    EXPECT_EQ(scene->asked, 1);
    EXPECT_FALSE(tree.is_quit_requested());
    scene->answer = false;
    tree.push_input(InputEvent::notify(Notification::GoBack));
    tree.step(FRAME);
    EXPECT_EQ(scene->asked, 2);
    EXPECT_TRUE(tree.is_quit_requested());

    // A scene without an answer (the world): a "pause" press, then its release a frame later.
    engine::SceneTree world_tree;
    FakeDevice d2;
    d2.dir = tmp.path;
    world_tree.root()->add(make_game(d2));
    world_tree.set_current_scene(std::make_unique<engine::Node>("World"));
    std::vector<std::pair<uint64_t, bool>> pauses; // frame, pressed
    world_tree.add_input_observer(nullptr, [&](const InputEvent& ev) {
        if (ev.type == engine::InputEventType::Action && ev.action == "pause")
            pauses.emplace_back(world_tree.process_frames(), ev.pressed);
    });
    world_tree.push_input(InputEvent::notify(Notification::GoBack));
    for (int i = 0; i < 5; ++i) world_tree.step(FRAME);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_TRUE(pauses[0].second);
    EXPECT_FALSE(pauses[1].second);
    EXPECT_EQ(pauses[0].first, 2u); // the frame after the request
    EXPECT_EQ(pauses[1].first, 3u);
    EXPECT_FALSE(world_tree.is_quit_requested());
}

TEST_F(StartTest, CoverFillsTheWholeScreenAndFollowsItsSize) {
    engine::Gui* gui = engine::Gui::install(tree);
    start();
    auto cover_rect = [&]() -> std::optional<engine::CanvasCommand> {
        gui->draw();
        const engine::Canvas* c = gui->layer_canvas(Game::FADE_LAYER);
        if (!c) return std::nullopt;
        for (const engine::CanvasCommand& cmd : c->commands())
            if (cmd.type == engine::CanvasCommandType::Rect) return cmd;
        return std::nullopt;
    };
    tree.root()->set_size({1280, 720});
    auto r = cover_rect();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->transform.xform_rect(r->rect), engine::Rect2(0, 0, 1280, 720));
    EXPECT_EQ(r->color, engine::Color(0, 0, 0, 1));

    tree.root()->set_size({800, 1700});
    game->fade_rect()->set_modulate(engine::Color(1, 1, 1, 0.25f));
    r = cover_rect();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->transform.xform_rect(r->rect), engine::Rect2(0, 0, 800, 1700));
    EXPECT_FLOAT_EQ(r->color.a, 0.25f);
    // The pointer goes through the cover to whatever lies below.
    EXPECT_EQ(gui->control_at({400, 400}), nullptr);
}
