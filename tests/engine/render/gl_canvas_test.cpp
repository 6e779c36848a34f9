// The GL canvas renderer: a few commands drawn into a target and checked by their pixels.
#include "engine/core/math.h"
#include "engine/render/canvas.h"
#include "engine/render/material.h"
#include "gl_test_util.h"

#include <functional>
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

// A canvas drawn again unchanged comes from the picture kept of it: the same pixels (to the
// rounding of one blend step), a handful of triangles instead of the commands'.
TEST_P(GlCanvasTest, AnUnchangedCanvasIsDrawnFromItsPicture) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    auto* r = gl.renderer.get();
    auto img = Image::create(2, 2, ImageFormat::RGBA8);
    img->fill(Color(1, 0.5f, 0));
    auto tex = Texture::create(img, TextureFilter::Nearest, false);

    // Translucent shapes over each other and over what the target already holds.
    Canvas below, layer;
    const GradientStop stops[] = {{0.0f, Color(0.2f, 0.3f, 0.9f)}, {1.0f, Color(0.9f, 0.2f, 0.1f)}};
    below.draw_gradient_rect({0, 0, W, H}, stops);
    layer.draw_rect({20, 20, 200, 120}, Color(0.1f, 0.1f, 0.1f, 0.7f));
    layer.draw_circle({150, 100}, 60, Color(0.9f, 0.9f, 0.2f, 0.5f), true);
    layer.draw_texture_rect(tex, {40, 40, 30, 30}, Color(1, 1, 1, 0.8f));
    layer.push_clip({200, 0, 60, 200});
    layer.draw_rect({180, 150, 120, 40}, Color(0, 1, 0, 0.6f));
    layer.pop_clip();

    RenderTarget target({W, H});
    auto frame = [&] {
        r->begin_frame();
        r->draw_canvas(below, &target);
        r->draw_canvas(layer, &target);
        return r->read_pixels(&target);
    };
    auto first = frame();
    const uint32_t drawn_triangles = r->stats().triangles;
    frame();
    auto kept = frame(); // the third draw of the same revision makes its picture and shows it
    EXPECT_LT(r->stats().triangles * 4, drawn_triangles);
    kept = frame(); // and then only shows it
    ASSERT_TRUE(first && kept);
    EXPECT_LT(r->stats().triangles * 4, drawn_triangles);
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color a = first->get_pixel(x, y), b = kept->get_pixel(x, y);
            for (float d : {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a})
                worst = std::max(worst, int(std::lround(std::fabs(d) * 255.0f)));
        }
    EXPECT_LE(worst, 2) << "levels of 255 between the commands and their picture";
}

// What changes under a kept picture shows the next frame: new commands, pixels edited in a
// texture, a view drawn anew, a material's parameter, another target size.
TEST_P(GlCanvasTest, WhatChangesUnderAPictureShowsTheNextFrame) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    auto* r = gl.renderer.get();
    auto img = Image::create(1, 1, ImageFormat::RGBA8);
    img->fill(Color(1, 0, 0));
    auto tex = Texture::create(img, TextureFilter::Nearest, false);
    RenderTarget view({16, 16}); // a sub-viewport's picture, shown by a command that never changes
    Canvas view_content;
    auto vignette = ShaderMaterial::create(Shader::load("tests/engine/render/data/test_vignette.glsl"));
    ASSERT_TRUE(vignette->shader());
    vignette->set_parameter("vignette", 0.0f);

    Canvas c;
    auto record = [&](Color box) {
        c.clear();
        c.draw_rect({0, 0, W, H}, Color(0.5f, 0.5f, 0.5f));
        c.draw_rect({10, 10, 40, 40}, box);
        c.draw_texture_rect(tex, {60, 10, 40, 40});
    };
    record(Color(0, 0, 1));
    Canvas shows_view; // never kept: the view is drawn anew under it
    shows_view.draw_texture_rect(view.texture(), {110, 10, 40, 40});
    Canvas shaded; // a material's canvas: never kept (its shader reads the time and parameters)
    shaded.draw_fullscreen_shader(vignette);

    RenderTarget big({W, H}), small({W / 2, H / 2});
    auto frame = [&](RenderTarget& target, Color view_colour) {
        view_content.clear();
        view_content.draw_rect({0, 0, 16, 16}, view_colour);
        r->begin_frame();
        r->draw_canvas(view_content, &view);
        r->draw_canvas(c, &target);
        r->draw_canvas(shows_view, &target);
        r->draw_canvas(shaded, &target);
        return r->read_pixels(&target);
    };
    auto colour = [](const std::shared_ptr<Image>& im, int x, int y) { return sample(*im, x, y, 0); };
    for (int i = 0; i < 3; ++i) frame(big, Color(0, 1, 0));

    struct Step {
        const char* what;
        std::function<void()> change;
        int x, y;
        Rgb want;
    };
    Color view_colour(0, 1, 0);
    RenderTarget* target = &big;
    const Step steps[] = {
        {"re-recorded box", [&] { record(Color(1, 1, 0)); }, 30, 30, {1, 1, 0}},
        {"texture edited in place", [&] { img->fill(Color(0, 1, 1)); }, 80, 30, {0, 1, 1}},
        {"view drawn anew", [&] { view_colour = Color(1, 0, 1); }, 130, 30, {1, 0, 1}},
        {"material parameter", [&] { vignette->set_parameter("vignette", 1.0f); }, 1, H - 2, {0, 0, 0}},
    };
    for (const Step& s : steps) {
        for (int i = 0; i < 3; ++i) frame(*target, view_colour); // kept by now
        s.change();
        auto out = frame(*target, view_colour);
        ASSERT_TRUE(out);
        const Rgb got = colour(out, s.x, s.y);
        EXPECT_NEAR(got.r, s.want.r, 0.1f) << s.what;
        EXPECT_NEAR(got.g, s.want.g, 0.1f) << s.what;
        EXPECT_NEAR(got.b, s.want.b, 0.1f) << s.what;
    }
    // A picture is kept per target size: one made for a small target leaves most of a big one out.
    target = &small;
    record(Color(0, 1, 0));
    for (int i = 0; i < 3; ++i) frame(small, view_colour);
    RenderTarget fresh({W, H});
    auto out = frame(fresh, view_colour);
    ASSERT_TRUE(out);
    EXPECT_NEAR(colour(out, W - 10, H / 2).r, 0.5f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GlCanvasTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile),
                         [](const auto& info) { return std::string(profile_name(info.param)); });

} // namespace
