// The world scene drawn by the GL renderer, on both profiles: the sky shader (and on the phone its
// patched form) compiles and draws a sky, the vignette darkens the corners, and after the warm-up
// the frames of play build no shader program.
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/ui/gui.h"
#include "engine/ui/texture_rect.h"
#include "game/look/effects.h"
#include "tests/engine/render/gl_test_util.h"
#include "tools/walk/stand_in_map.h"
#include "world_fixture.h"

using namespace world_test;
using render_test::GlFixture;
using render_test::luma;
using render_test::sample;

namespace {

constexpr int W = 320, H = 180;

class WorldGl : public ::testing::TestWithParam<engine::GlProfile> {};

INSTANTIATE_TEST_SUITE_P(Profiles, WorldGl,
                         ::testing::Values(engine::GlProfile::Desktop, engine::GlProfile::Mobile),
                         [](const auto& info) { return std::string(render_test::profile_name(info.param)); });

struct Scene {
    GlFixture& gl;
    WorldFixture f;
    engine::Gui* gui;
    World* world = nullptr;

    Scene(GlFixture& g, bool phone) : gl(g), f(false, g.renderer.get()), gui(engine::Gui::install(f.tree)) {
        f.dev.mobile_renderer = phone;
        f.dev.mobile = phone;
        f.tree.root()->set_size({W, H});
        f.game->apply_settings();
        gl.renderer->settings() = f.game->last_pushed().render;
        orvel::MapRegistry::set_override(walk::make_stand_in_map, walk::StandInMap::NAME);
        world = f.load();
        // As when a match starts: the world hides its start behind the HUD's cover, not Game's.
        if (auto* cover = f.game->fade_rect()) cover->set_modulate(engine::Color(1, 1, 1, 0));
    }
    std::shared_ptr<engine::Image> draw() {
        f.tree.step(FRAME);
        gl.renderer->begin_frame();
        gl.renderer->render_frame(*f.tree.root(), gui->draw());
        return gl.renderer->read_pixels(nullptr);
    }
};

TEST_P(WorldGl, TheSkyCompilesAndDraws) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    const bool phone = GetParam() == engine::GlProfile::Mobile;
    Scene s(gl, phone);
    ASSERT_NE(s.world, nullptr);
    const auto& sky = s.world->environment_node()->environment()->sky_material;
    ASSERT_TRUE(sky);
    if (phone) {
        EXPECT_EQ(sky->shader(), World::phone_sky());
    }
    // Looking up: sky overhead, blue over red, neither black nor the missing-shader magenta.
    s.world->player->head->set_rotation({engine::deg_to_rad(60.0f), 0.0f, 0.0f});
    auto img = s.draw();
    s.draw();
    img = s.draw();
    ASSERT_TRUE(img);
    img->save_png(
        render_test::output_path(std::string("world_sky_") + render_test::profile_name(GetParam()) + ".png"));
    const auto top = sample(*img, W / 2, 10);
    EXPECT_GT(top.b, top.r) << top.r << " " << top.g << " " << top.b;
    EXPECT_GT(luma(top), 0.15f);
    EXPECT_LT(std::abs(top.r - top.b) + std::abs(top.g - top.b), 1.5f);
}

TEST_P(WorldGl, TheVignetteDarkensTheCornersOnlyOnTheDesktop) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    const bool phone = GetParam() == engine::GlProfile::Mobile;
    Scene s(gl, phone);
    ASSERT_NE(s.world, nullptr);
    auto corner_and_middle = [&](double vignette) {
        s.f.game->vignette = vignette;
        s.f.game->sharpness = 0.0;
        s.f.game->apply_settings();
        for (int i = 0; i < 6; ++i) s.draw(); // past the warm-up
        auto img = s.draw();
        return std::pair{luma(sample(*img, 4, H - 5)), luma(sample(*img, W / 2, H / 2))};
    };
    const auto [plain_corner, plain_middle] = corner_and_middle(0.0);
    const auto [veiled_corner, veiled_middle] = corner_and_middle(100.0);
    EXPECT_NEAR(veiled_middle, plain_middle, 0.02f);
    if (phone) {
        EXPECT_EQ(s.world->vignette_rect(), nullptr);
    } else {
        EXPECT_LT(veiled_corner, plain_corner * 0.5f) << plain_corner << " " << veiled_corner;
    }
}

TEST_P(WorldGl, AfterTheWarmUpPlayBuildsNoShaderProgram) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    Scene s(gl, GetParam() == engine::GlProfile::Mobile);
    ASSERT_NE(s.world, nullptr);
    s.draw(); // the level as loaded, before the warm-up's show
    // The show's soldiers, effects and weapon were built by the warm-up in the update: the frames
    // that draw them build nothing.
    uint32_t during = 0;
    for (int i = 0; i < 7; ++i) {
        s.draw();
        during += gl.renderer->stats().programs_compiled;
    }
    EXPECT_EQ(during, 0u);
    ASSERT_FALSE(s.world->warming_up());
    // What the warm-up showed, now in play: an explosion, sparks, a tracer and a stain.
    const glm::vec3 at = s.world->player->global_position() + glm::vec3(0.0f, 1.5f, -5.0f);
    orvel::Effects::explosion(s.world, at, 3.0f);
    orvel::Effects::sparks(s.world, at, {0, 1, 0});
    orvel::Effects::tracer(s.world, at + glm::vec3(1, 0, 0), at - glm::vec3(1, 0, 0));
    orvel::Effects::stain(s.world, at - glm::vec3(0, 1.5f, 0), 1.0f, engine::Color(0, 0, 0, 0.5f));
    uint32_t built = 0;
    for (int i = 0; i < 3; ++i) {
        s.draw();
        built += gl.renderer->stats().programs_compiled;
    }
    EXPECT_EQ(built, 0u);
}

} // namespace
