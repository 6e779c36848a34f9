// Label3D: text from the interface's text engine shown in the 3D world through a sprite.
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/render_frontend.h"
#include "engine/render/render_scene.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/label_3d.h"
#include "gl_test_util.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace render_test;

namespace {

// Bounds of the pixels whose alpha is above `a`, and how many there are.
struct Ink {
    int count = 0;
    int dark = 0; // opaque pixels darker than mid grey (the outline)
    // The scalar fills both components, so lo starts above every pixel and hi below, and the first
    // inked pixel replaces both. With no ink they keep these values and hi stays less than lo.
    glm::ivec2 lo{1 << 30}, hi{-1};
};

Ink ink(const Image& img, float a = 0.5f) {
    Ink k;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Color c = img.get_pixel(x, y);
            // Strictly above the threshold: soft glyph edges at half alpha or less are left out,
            // so counts compare solid glyph bodies.
            if (c.a <= a) continue;
            ++k.count;
            // Red alone is enough here because the label's image is untinted: white glyphs and a
            // dark rim.
            if (c.r < 0.5f) ++k.dark;
            k.lo = glm::min(k.lo, glm::ivec2(x, y));
            k.hi = glm::max(k.hi, glm::ivec2(x, y));
        }
    return k;
}

// Every step is measured against a plain "A" at size 40, so font size and text are put back before
// the next setting is changed.
TEST(Label3D, RasterisesLinesSizesAndOutline) {
    if (!default_font()) GTEST_SKIP() << "no default font installed";
    Label3D label;
    EXPECT_FALSE(label.image()) << "no text, no image";
    EXPECT_FALSE(label.texture());
    label.set_outline_size(0);
    label.set_font_size(40);
    label.set_text("A");
    ASSERT_TRUE(label.image());
    // Kept as the baseline for the later checks, which need each setter to lead to another image
    // instead of a redraw of this one.
    const auto one = label.image();
    const Ink plain = ink(*one);
    EXPECT_GT(plain.count, 50);
    EXPECT_EQ(plain.dark, 0) << "glyphs are white; the tint comes from modulate";

    label.set_font_size(80);
    // Doubling the font should about double the height; half as much again leaves room for fixed
    // margins. With a baseline of 50 pixels the new image must exceed 75.
    EXPECT_GT(label.image()->height(), one->height() * 3 / 2) << "a bigger font, a bigger image";
    label.set_font_size(40);

    label.set_text("A\nA");
    const Ink two = ink(*label.image());
    EXPECT_GT(label.image()->height(), one->height() * 3 / 2) << "two lines stack";
    // Two glyphs must hold twice the ink, give or take a tenth of one glyph: 400 pixels for one
    // allows 760 to 840 for two.
    EXPECT_NEAR(float(two.count), 2.0f * float(plain.count), float(plain.count) * 0.1f);

    label.set_text("A");
    label.set_outline_size(12);
    const Ink outlined = ink(*label.image());
    EXPECT_GT(label.image()->width(), one->width()) << "room for the outline";
    EXPECT_GT(outlined.dark, 30) << "a dark rim around the glyph";
    // The rim must add opaque pixels outside the glyph, not merely darken those it already had.
    EXPECT_GT(outlined.count, plain.count + 30);

    // The quad is the image's size in pixels times pixel_size metres.
    label.set_pixel_size(0.01f);
    const Aabb box = label.aabb();
    EXPECT_NEAR(box.size.x, float(label.image()->width()) * 0.01f, 1e-4f);
    EXPECT_NEAR(box.size.y, float(label.image()->height()) * 0.01f, 1e-4f);
    label.set_text("");
    EXPECT_FALSE(label.texture());
}

TEST(Label3D, DrawsOverWallsInItsTintFacingTheCameraUpright) {
    if (!default_font()) GTEST_SKIP() << "no default font installed";
    GlFixture gl;
    constexpr int W = 240, H = 160;
    if (!gl.open(GlProfile::Desktop, W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    SceneTree tree;
    tree.root()->set_size({W, H});
    auto env = Environment::create();
    env->background = BackgroundMode::Color;
    env->background_color = Color(0.1f, 0.1f, 0.1f);
    tree.root()->add_new<WorldEnvironment>()->set_environment(env);
    auto* wall = tree.root()->add_new<MeshInstance3D>();
    wall->set_mesh(BoxMesh::create({6, 4, 0.2f}));
    auto grey = StandardMaterial3D::create();
    // Without shading the wall stays at 0.5 grey with no light in the scene, which neither the red
    // test (above 0.6) nor the dark test (below 0.15) accepts.
    grey->shading = ShadingMode::Unshaded;
    grey->albedo_color = Color(0.5f, 0.5f, 0.5f);
    wall->set_material_override(grey);
    wall->set_position({0, 0, -2});
    auto* label = tree.root()->add_new<Label3D>();
    label->set_text("HI\nHI");
    label->set_font_size(48);
    label->set_outline_size(8);
    label->set_pixel_size(0.04f);
    label->set_position({0, 0, -4}); // behind the wall
    label->set_modulate(Color(1, 0.1f, 0.1f, 1));
    label->set_no_depth_test(true);
    label->set_billboard_mode(BillboardMode::FixedY);
    auto* cam = tree.root()->add_new<Camera3D>();
    cam->set_position({2, 0.5f, 3});
    cam->look_at({0, 0, -4});
    cam->make_current();

    // The frontend turns the label about the vertical toward the camera.
    FrameData frame;
    RenderSettings rs;
    // The frame is built directly first, so the label's orientation can be read from its matrix
    // before any pixels are drawn.
    build_frame(tree.root()->world_3d()->find_ext<RenderScene>(), cam, {W, H}, rs, frame);
    // The opaque wall does not belong in this list, so the single entry is the label and index 0
    // below is certain to be it.
    ASSERT_EQ(frame.transparent.size(), 1u);
    const glm::mat3 b(frame.transparent[0].model);
    EXPECT_NEAR(glm::normalize(b[1]).y, 1.0f, 1e-4f) << "upright";
    // A camera looks along its -z, so its +z column points back at the viewer, as the label's
    // front should. The label ignores the camera's slight downward pitch, which makes the product
    // about 0.998 here instead of exactly 1.
    EXPECT_GT(glm::dot(glm::normalize(b[2]), cam->global_transform().basis[2]), 0.9f) << "faces the camera";

    auto* r = gl.renderer.get();
    RenderTarget target({W, H});
    r->begin_frame();
    r->render_viewport(*tree.root(), &target);
    auto img = r->read_pixels(&target);
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->save_png(output_path("render_label3d.png")));
    int red = 0, dark = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color c = img->get_pixel(x, y);
            if (c.r > 0.6f && c.g < 0.35f) ++red;
            // The background colour of 0.1 is under the same threshold, so the count is limited to
            // columns 61 to 179, the middle half of the picture.
            if (c.r < 0.15f && c.g < 0.15f && x > W / 4 && x < 3 * W / 4) ++dark;
        }
    EXPECT_GT(red, 100) << "the tinted text shows through the wall in front of it";
    EXPECT_GT(dark, 50) << "its outline too";
    // Nothing but the depth flag changes between the two renders, so the loss of the red pixels
    // can be put down to the wall.
    label->set_no_depth_test(false);
    r->begin_frame();
    r->render_viewport(*tree.root(), &target);
    auto hidden = r->read_pixels(&target);
    int red_hidden = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color c = hidden->get_pixel(x, y);
            if (c.r > 0.6f && c.g < 0.35f) ++red_hidden;
        }
    EXPECT_EQ(red_hidden, 0) << "with the depth test the wall hides it";
}

} // namespace
