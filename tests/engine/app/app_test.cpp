#include "engine/app/app.h"
#include "engine/core/input_event.h"
#include "engine/os/headless_os.h"
#include "engine/os/os.h"
#include "engine/scene/scene_tree.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

namespace {

// The main loop on a fake clock, without a window: each image costs `work` microseconds of
// display update, then the present hook moves the clock as the swap would; sleeps only move it.
struct PacedRun {
    uint64_t clock = 0;
    uint64_t slept = 0;
    int images = 0;

    // Runs the loop for `count` images and returns the fake seconds they took.
    double run(int count, const AppConfig& cfg, float refresh_hz, uint64_t work,
               const std::function<void(uint64_t&)>& swap) {
        HeadlessOsDesc display;
        display.refresh_rate = refresh_hz;
        set_os_backend(std::make_unique<HeadlessOs>(display));
        App app;
        app.set_frame_clock({.now_usec = [this] { return clock; },
                             .sleep_usec =
                                 [this](uint64_t us) {
                                     clock += us;
                                     slept += us;
                                 }});
        app.set_fps_cap(cfg.fps_cap);
        app.set_vsync(cfg.vsync);
        app.set_unlimited(cfg.unlimited);
        app.on_present = [&] { swap(clock); };
        SceneTree tree;
        tree.process_frame.connect([&] {
            clock += work;
            if (++images == count) tree.quit(0);
        });
        const uint64_t start = clock;
        app.run(tree);
        set_os_backend(nullptr);
        return double(clock - start) * 1e-6;
    }
};

} // namespace

TEST(AppPacing, VsyncKeepsToTheDisplayRefreshWhenTheSwapDoesNotWait) {
    struct Case {
        const char* what;
        bool vsync, unlimited;
        int fps_cap;
        float refresh_hz;
        double want_seconds; // for 120 images of 1 ms work and a 0.1 ms swap
    };
    const Case cases[] = {
        {"v-sync, refresh unknown: 60 Hz", true, false, 0, 0, 2.0},
        {"v-sync at 144 Hz", true, false, 0, 144, 120.0 / 144.0},
        {"v-sync with a cap of 30", true, false, 30, 60, 4.0},
        {"cap without v-sync", false, false, 90, 60, 120.0 / 90.0},
        {"no v-sync, no cap: as fast as it goes", false, false, 0, 60, 0.132},
        {"unlimited lifts the v-sync wait", true, true, 0, 60, 0.132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacedRun r;
        AppConfig cfg;
        cfg.vsync = c.vsync;
        cfg.unlimited = c.unlimited;
        cfg.fps_cap = c.fps_cap;
        const double took = r.run(120, cfg, c.refresh_hz, 1000, [](uint64_t& t) { t += 100; });
        EXPECT_EQ(r.images, 120);
        EXPECT_NEAR(took, c.want_seconds, c.want_seconds * 0.02);
    }
}

TEST(AppPacing, ASwapThatWaitsForTheDisplayIsNotWaitedOutAgain) {
    // The display really runs at 60.2 Hz while it reports 60: each swap blocks to its next
    // refresh, so an image takes a little less than the reported interval.
    constexpr uint64_t REFRESH_USEC = 16611;
    PacedRun r;
    const double took =
        r.run(60, AppConfig{}, 60, 2000, [](uint64_t& t) { t = (t / REFRESH_USEC + 1) * REFRESH_USEC; });
    EXPECT_EQ(r.slept, 0u) << "no sleep after a swap that already waited: it would miss refreshes";
    EXPECT_NEAR(took, 60 * REFRESH_USEC * 1e-6, 1e-6);
}
