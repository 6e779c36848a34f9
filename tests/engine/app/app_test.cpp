#include "engine/app/app.h"
#include "engine/core/input_event.h"
#include "engine/scene/scene_tree.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace engine;

// Needs a display (the test command starts Xvfb); skips without one.
class AppTest : public ::testing::TestWithParam<GlProfile> {};

TEST_P(AppTest, OpensRunsFramesAndClears) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    App app;
    AppConfig cfg;
    cfg.hidden = true;
    cfg.size = {64, 48};
    cfg.vsync = false;
    cfg.profile = GetParam();
    if (!app.open(cfg)) GTEST_SKIP() << "no GL context for this profile here";
    SceneTree tree;
    int frames = 0;
    tree.process_frame.connect([&] { ++frames; });
    for (int i = 0; i < 3; ++i) app.iterate(tree, 1.0 / 60);
    EXPECT_EQ(frames, 3);
    std::vector<unsigned char> px;
    glm::ivec2 size;
    ASSERT_TRUE(app.read_pixels(px, size));
    ASSERT_GT(size.x, 0);
    // The default draw clears to the near-black background.
    EXPECT_LE(px[0], 8);
    EXPECT_EQ(px[3], 255);
    app.close();
    EXPECT_FALSE(app.is_open());
}

INSTANTIATE_TEST_SUITE_P(Profiles, AppTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile));
