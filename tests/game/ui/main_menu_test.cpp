// The main menu's start-up duties, headless: the unpause, the logo, the backdrop that lifts the
// cover and the cover it lifts itself when nothing else did.
#include "engine/core/log.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/texture_rect.h"
#include "game/interface/scaled_view.h"
#include "game/scenes.h"
#include "game/ui/main_menu.h"
#include "game/world/world.h"
#include "tests/game/core/fake_platform.h"

#include <gtest/gtest.h>
#include <set>

using namespace orvel;

namespace {

constexpr double FRAME = 1.0 / 60.0;

class MainMenuTest : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    engine::SceneTree tree;
    Game* game = nullptr;

    void SetUp() override {
        dev.dir = tmp.path;
        engine::set_log_sink([](engine::LogLevel, std::string_view) {});
        game = tree.root()->add(make_game(dev));
    }
    void TearDown() override { engine::set_log_sink({}); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(FRAME);
    }
};

} // namespace

TEST_F(MainMenuTest, StartsToTheOrbitingBackdropWhichLiftsTheCover) {
    engine::register_physics_types();
    register_scene_types();
    tree.set_current_scene(std::make_unique<MainMenu>(), std::string(Game::MENU_SCENE));
    auto* menu = dynamic_cast<MainMenu*>(tree.current_scene());
    ASSERT_NE(menu, nullptr);
    ScaledView* view = menu->backdrop_view();
    World* world = menu->backdrop();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(menu->child(0), view); // under the logo and everything else
    EXPECT_EQ(view->camera(), nullptr);
    EXPECT_TRUE(view->viewport()->has_own_world_3d());
    EXPECT_EQ(world->parent(), view->viewport());
    EXPECT_TRUE(world->attract);
    EXPECT_TRUE(Game::map_exists(world->attract_map));
    ASSERT_NE(world->backdrop_camera(), nullptr);
    EXPECT_EQ(view->viewport()->current_camera(), world->backdrop_camera());
    // The orbit's fade lifts the cover in a second, not the menu's fallback at 3 s.
    frames(30);
    EXPECT_LT(game->fade_opacity(), 0.7f);
    frames(32);
    EXPECT_LT(game->fade_opacity(), 0.01f);
    std::set<std::string> maps;
    for (int i = 0; i < 60; ++i) maps.insert(MainMenu::random_map());
    EXPECT_GT(maps.size(), 4u); // drawn at random, not one map every start
}

TEST_F(MainMenuTest, LiftsTheCoverAfterThreeSecondsUnlessSomethingDid) {
    tree.set_pause(true);
    tree.set_current_scene(std::make_unique<MainMenu>(), std::string(Game::MENU_SCENE));
    // Whatever the backdrop does, a fade that never gets anywhere leaves the cover up.
    game->fade_in(1e9);
    EXPECT_FALSE(tree.is_paused()); // the menu unpauses
    EXPECT_EQ(dev.calls.back(), "show_mouse");
    EXPECT_GT(game->fade_opacity(), 0.99f);
    frames(int(MainMenu::FADE_FALLBACK * 60) - 6); // not yet
    EXPECT_GT(game->fade_opacity(), 0.99f);
    frames(12 + int(Game::FADE_TIME * 60));
    EXPECT_LT(game->fade_opacity(), 0.01f);
    EXPECT_TRUE(tree.current_scene()->find_child("Logo") != nullptr);

    // A cover someone already lifted is left alone: the fallback does not restart a fade.
    tree.set_current_scene(std::make_unique<MainMenu>(), std::string(Game::MENU_SCENE));
    game->fade_rect()->set_modulate(engine::Color(1, 1, 1, 1));
    frames(1);
    game->fade_in(0.1);
    frames(12);
    EXPECT_LT(game->fade_opacity(), 0.01f);
    frames(int(MainMenu::FADE_FALLBACK * 60) + 6);
    EXPECT_LT(game->fade_opacity(), 0.01f);
}
