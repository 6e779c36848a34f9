// The GL canvas renderer: a few commands drawn into a target and checked by their pixels.
#include "engine/core/math.h"
#include "engine/render/canvas.h"
#include "engine/render/material.h"
#include "gl_test_util.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace render_test;

namespace {

constexpr int W = 320, H = 200;

class GlCanvasTest : public ::testing::TestWithParam<GlProfile> {};

TEST_P(GlCanvasTest, CommandsReachThePixels) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    auto* r = gl.renderer.get();

    // A 2x2 texture: nearest filtering keeps its four quarters crisp when stretched.
    auto img = Image::create(2, 2, ImageFormat::RGBA8);
    img->set_pixel(0, 0, Color(1, 0, 0));
    img->set_pixel(1, 0, Color(0, 1, 0));
    img->set_pixel(0, 1, Color(0, 0, 1));
    img->set_pixel(1, 1, Color(1, 1, 1));
    auto tex = Texture::create(img, TextureFilter::Linear, false);

    Canvas c;
    c.draw_rect({0, 0, W, H}, Color(0.1f, 0.1f, 0.1f));
    c.draw_rect({10.5f, 10.5f, 40, 30}, Color(1, 1, 0)); // fractional coordinates
    c.draw_texture_rect(tex, {60, 10, 40, 40}, Color(1, 1, 1), {0, 0, 1, 1}, CanvasFilter::Nearest);
    c.draw_circle({150, 30}, 20, Color(0, 1, 1), true);
    // A ring far wider than its radius: the hole closes, the disc is solid.
    c.draw_arc({220, 30}, 10, 0, TAU, 64, Color(1, 0, 1), 40.0f, true);
    const GradientStop stops[] = {{0.0f, Color(1, 1, 1, 0)}, {1.0f, Color(1, 1, 1, 1)}};
    c.draw_gradient_rect({10, 60, 200, 20}, stops);
    // Clipped: only the left half of this rect shows.
    c.push_clip({10, 100, 50, 40});
    c.draw_rect({10, 100, 100, 40}, Color(0, 0, 1));
    c.pop_clip();
    // Rotated 90 degrees about its own origin: the line runs down, not right.
    c.set_transform(Transform2D::translation({280, 100}) * Transform2D::rotation(PI / 2));
    c.draw_line({0, 0}, {60, 0}, Color(0, 1, 0), 6.0f);
    c.set_transform({});
    auto vignette = ShaderMaterial::create(Shader::load("tests/engine/render/data/test_vignette.glsl"));
    ASSERT_TRUE(vignette->shader());
    vignette->set_parameter("vignette", 1.0f);
    c.draw_fullscreen_shader(vignette);

    RenderTarget target({W, H});
    r->begin_frame();
    r->draw_canvas(c, &target);
    auto out = r->read_pixels(&target);
    ASSERT_TRUE(out);
    EXPECT_TRUE(
        out->save_png(output_path(std::string("render_canvas_") + profile_name(GetParam()) + ".png")));
    EXPECT_GT(r->stats().canvas_draw_calls, 0u);
    EXPECT_LT(r->stats().canvas_draw_calls, 8u) << "commands with one state should share a batch";

    auto px = [&](int x, int y) { return sample(*out, x, y, 0); };
    auto near = [](Rgb a, Rgb b, float tol) {
        return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
    };
    // The vignette leaves the middle alone; colours are checked loosely for the profiles' rounding.
    EXPECT_TRUE(near(px(30, 25), {1, 1, 0}, 0.3f));
    EXPECT_GT(px(70, 20).r, 0.5f); // red quarter
    EXPECT_GT(px(90, 20).g, 0.5f); // green quarter
    EXPECT_GT(px(70, 45).b, 0.5f); // blue quarter
    EXPECT_LT(px(90, 20).r, 0.2f); // nearest: no bleeding across the middle
    EXPECT_GT(px(150, 30).g, 0.6f);
    EXPECT_GT(px(150, 30).b, 0.6f);
    EXPECT_TRUE(near(px(150, 5), {0.1f, 0.1f, 0.1f}, 0.1f)) << "outside the circle";
    EXPECT_GT(px(220, 30).r, 0.6f) << "the ring's centre is covered";
    EXPECT_GT(px(220, 30).b, 0.6f);
    EXPECT_LT(px(20, 70).r, px(200, 70).r - 0.4f) << "gradient runs from clear to opaque";
    EXPECT_GT(px(30, 120).b, 0.5f);
    EXPECT_LT(px(90, 120).b, 0.3f) << "clipped away";
    EXPECT_GT(px(280, 140).g, 0.5f) << "rotated line";
    EXPECT_LT(px(310, 100).g, 0.3f);
    // Corners are darkened by the full-screen shader.
    EXPECT_LT(luma(px(1, H - 2)), 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GlCanvasTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile),
                         [](const auto& info) { return std::string(profile_name(info.param)); });

} // namespace
