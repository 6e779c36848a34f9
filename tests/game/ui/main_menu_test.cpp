// The main menu's start-up duties, headless: the unpause, the logo and the cover it lifts itself
// when nothing else did.
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/texture_rect.h"
#include "game/ui/main_menu.h"
#include "tests/game/core/fake_platform.h"

#include <gtest/gtest.h>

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

TEST_F(MainMenuTest, LiftsTheCoverAfterThreeSecondsUnlessSomethingDid) {
    tree.set_pause(true);
    tree.set_current_scene(std::make_unique<MainMenu>(), std::string(Game::MENU_SCENE));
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
