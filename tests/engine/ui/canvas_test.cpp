/*
 * Follows drawing from a control's own recording to the canvas of its layer, and SVG data to
 * pixels. A control records commands when its drawing is updated; gui->draw() then replays the
 * recordings, parents before children, adding transform, tint, clip and filter on the way. Most
 * checks read these command lists, either from a layer's canvas after gui->draw() or from
 * recorded() after update_drawing() on a single control. A layer's revision tells whether its
 * drawing changed between two draws. The SVG tests need no fixture and look at the finished image
 * or the logged warnings.
 */
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_compose.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/rich_log.h"
#include "engine/ui/slider.h"
#include "engine/ui/style_box.h"
#include "engine/ui/svg_image.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/theme.h"
#include "ui_fixture.h"

#include <cstdio>
#include <fstream>
#include <functional>

namespace engine::test {
namespace {

// Custom drawing through the draw signal, as game code does without a subclass.
Control* painter(Node* parent, Rect2 r, Color c) {
    auto* p = parent->add_new<Control>("Painter");
    p->set_position(r.position);
    p->set_size(r.size);
    // The rect starts at (0, 0) because a control draws in its own coordinates; its position is
    // added when the recording is replayed. size() is read when the handler runs, so a later
    // resize shows at the next recording, while the colour is fixed here.
    p->draw.connect(p, [p, c] { p->draw_rect(Rect2({0, 0}, p->size()), c); });
    return p;
}

using CanvasTest = UiFixture;

TEST_F(CanvasTest, ComposesTransformsModulateOrderAndLayers) {
    Control* a = painter(root, {10, 20, 30, 40}, Color(1, 0, 0, 1));
    Control* child = painter(a, {5, 5, 10, 10}, Color(0, 1, 0, 1));
    painter(root, {0, 0, 1, 1}, Color(0, 0, 1, 1)); // later sibling: drawn after a's subtree
    a->set_modulate(Color(1, 1, 1, 0.5f));
    // The child's green (0, 1, 0, 1) is multiplied by its own tint of 0.5 and by the parent's
    // alpha of 0.5, which gives the (0, 0.5, 0, 0.5) checked below.
    child->set_self_modulate(Color(0.5f, 0.5f, 0.5f, 1));
    auto* layer = tree->root()->add_new<CanvasLayer>("Hud", -5);
    // The offset moves everything on the layer: the white square at (1, 1) ends up at (101, 1).
    layer->set_offset({100, 0});
    painter(layer, {1, 1, 2, 2}, Color(1, 1, 1, 1));

    auto layers = gui->draw();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].order, -5); // ascending
    EXPECT_EQ(layers[1].order, 0);

    const auto& cmds = gui->layer_canvas(0)->commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(cmds[0].transform.xform({0, 0}), glm::vec2(10, 20));
    EXPECT_EQ(cmds[1].color, Color(0, 0.5f, 0, 0.5f)); // inherited alpha, own tint
    // Positions add up along the tree: (10, 20) from the parent plus (5, 5) of its own.
    EXPECT_EQ(cmds[1].transform.xform({0, 0}), glm::vec2(15, 25));
    EXPECT_EQ(cmds[2].color, Color(0, 0, 1, 1));
    EXPECT_EQ(gui->layer_canvas(-5)->commands()[0].transform.xform({0, 0}), glm::vec2(101, 1));

    // Hidden items are skipped with their children; content scale multiplies everything.
    a->hide();
    gui->set_content_scale(2.0f);
    gui->draw();
    const auto& after = gui->layer_canvas(0)->commands();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].transform.xform({1, 1}), glm::vec2(2, 2));
}

TEST_F(CanvasTest, RedrawOnlyWhenAsked) {
    int draws = 0;
    auto* p = add<Control>(root);
    p->draw.connect(p, [&] { ++draws; });
    gui->draw();
    // Nothing asked for a redraw, so this draw reuses the recording and does not call the handler.
    gui->draw();
    EXPECT_EQ(draws, 1);
    p->queue_redraw();
    gui->draw();
    EXPECT_EQ(draws, 2);
    // Another control's own override does not redraw this one; a theme change reaches every item.
    root->add_theme_color_override("x", Color());
    gui->draw();
    EXPECT_EQ(draws, 2);
    root->set_theme(Theme::create());
    gui->draw();
    EXPECT_EQ(draws, 3);
}

// A layer keeps its canvas and revision while nothing drawn changes (the renderer then draws it
// from its picture); every change that shows gives it a new revision on the next draw.
TEST_F(CanvasTest, ALayerKeepsItsRevisionUntilItsDrawingChanges) {
    auto theme = Theme::create();
    auto box = StyleBoxFlat::create(Color(0.2f, 0.2f, 0.2f, 0.9f));
    theme->set_stylebox("panel", "PanelContainer", box);
    root->set_theme(theme);
    auto* panel = add<PanelContainer>(root);
    // The panel has to fill the window, or the change of window size further down would not show
    // in the drawing.
    panel->set_anchors_preset(LayoutPreset::FullRect);
    auto* label = add<Label>(panel, "Volume");
    auto* slider = add<HSlider>(root);
    slider->set_size({100, 20});
    auto* hud = tree->root()->add_new<CanvasLayer>("Hud", 5);
    Control* mark = painter(hud, {0, 0, 8, 8}, Color(1, 1, 1, 1));

    gui->draw();
    // The pointer is kept across draws so that the loop can check the layer still uses this same
    // canvas object.
    const Canvas* screen = gui->layer_canvas(0);
    ASSERT_NE(screen, nullptr);
    uint64_t revision = screen->revision();
    const uint64_t hud_revision = gui->layer_canvas(5)->revision();
    gui->draw();
    EXPECT_EQ(screen->revision(), revision) << "nothing changed";

    // The changes build up, each on top of those before it, so their order matters: the slider is
    // hidden only after the cases that need it visible. The content scale comes last because it
    // also reaches the Hud layer.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"a slider's value", [&] { slider->set_value(40); }},
        {"a label's text", [&] { label->set_text("Volume 2"); }},
        {"a control moved",
         [&] {
             slider->set_position({3, 50});
         }},
        {"a modulate", [&] { slider->set_modulate(Color(1, 1, 1, 0.5f)); }},
        {"a control hidden", [&] { slider->hide(); }},
        {"the theme's box", [&] { theme->set_stylebox("panel", "PanelContainer", StyleBoxFlat::create()); }},
        {"the window's size",
         [&] {
             tree->root()->set_size({640, 480});
         }},
        {"the content scale", [&] { gui->set_content_scale(1.5f); }},
    };
    for (const Change& c : changes) {
        c.apply();
        gui->draw();
        ASSERT_EQ(gui->layer_canvas(0), screen) << "the layer's canvas stays where it is";
        EXPECT_NE(screen->revision(), revision) << c.what;
        // The new revision becomes the base for the next change. Compared with the first revision,
        // every later change would pass even if it had no effect.
        revision = screen->revision();
        gui->draw();
        EXPECT_EQ(screen->revision(), revision) << c.what << ", drawn again unchanged";
    }
    // The other layer's drawing changed only with the scale.
    EXPECT_NE(gui->layer_canvas(5)->revision(), hud_revision);
    gui->draw();
    const uint64_t scaled_hud = gui->layer_canvas(5)->revision();
    // The handler runs again here, but the revision follows the recorded commands and not the act
    // of recording.
    mark->queue_redraw(); // re-recorded the same: still the same picture
    gui->draw();
    EXPECT_EQ(gui->layer_canvas(5)->revision(), scaled_hud);
}

// The Gui stacks recordings by replaying them: with no transform or tint of its own, the replay is
// the recording, command for command.
TEST_F(CanvasTest, ReplayingARecordingKeepsEveryCommand) {
    auto tex = Texture::create(Image::create(2, 2, ImageFormat::RGBA8));
    auto shader = ShaderMaterial::create(Shader::from_source("void fragment() {}"));
    // The loop at the end proves only the commands that src holds, so a new kind of command
    // belongs in this list too.
    Canvas src;
    // The recorded commands carry this transform, and a replay under the identity must hand it on
    // unchanged.
    src.set_transform(Transform2D::translation({3, 4}));
    src.draw_rect({0, 0, 5, 5}, Color(1, 0, 0, 0.5f));
    src.draw_rect_outline({0, 0, 5, 5}, Color(0, 1, 0), 2);
    src.draw_line({0, 0}, {5, 5}, Color(1, 1, 1), 3, true);
    const glm::vec2 pts[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    src.draw_polyline(pts, Color(0, 0, 1), 1, false, true);
    src.draw_circle({4, 4}, 3, Color(1, 1, 0));
    src.draw_arc({4, 4}, 3, 0, 2, 8, Color(0, 1, 1), 2);
    const Color per_point[] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 1)};
    src.draw_polygon(pts, per_point);
    // One colour serves all four points here, against one for each point above, so both lengths of
    // colour list are replayed.
    src.draw_polygon(pts, std::span<const Color>(per_point, 1), pts, tex);
    src.draw_quads(pts, Color(0.5f, 0.5f, 0.5f));
    // The clip has commands inside it, so the replay must keep the push and the pop in their
    // places around them.
    src.push_clip({0, 0, 6, 6});
    src.draw_texture_rect(tex, {1, 1, 2, 2}, Color(1, 1, 1), {0, 0, 0.5f, 0.5f}, CanvasFilter::Nearest);
    const CanvasGlyph glyphs[] = {{{0, 0, 1, 1}, {0, 0, 0.5f, 0.5f}}};
    src.draw_glyphs(tex, glyphs, Color(1, 1, 1));
    src.pop_clip();
    const GradientStop stops[] = {{0.0f, Color(0, 0, 0)}, {1.0f, Color(1, 1, 1)}};
    src.draw_gradient_rect({0, 0, 9, 2}, stops);
    src.draw_shader_rect({0, 0, 4, 4}, shader, Color(1, 1, 1), tex);
    src.draw_fullscreen_shader(shader);

    Canvas dst;
    append_canvas(dst, src, Transform2D(), Color(1, 1, 1, 1));
    // This has to stop the test on a mismatch, since the loop indexes dst by the count of src.
    ASSERT_EQ(dst.commands().size(), src.commands().size());
    for (size_t i = 0; i < src.commands().size(); ++i)
        EXPECT_TRUE(dst.commands()[i] == src.commands()[i])
            << "command " << i << " of type " << int(src.commands()[i].type);
}

TEST_F(CanvasTest, ClipChildrenAndNearestFilterInheritance) {
    auto* clip = add<Control>(root);
    clip->set_size({50, 50});
    clip->set_clip_children(true);
    clip->set_texture_filter(CanvasFilter::Nearest);
    auto tex = Texture::create(Image::create(4, 4, ImageFormat::RGBA8, Color(1, 1, 1, 1)));
    auto* pic = add<TextureRect>(clip);
    pic->set_texture(tex);
    gui->draw();
    const auto& cmds = gui->layer_canvas(0)->commands();
    // The clipping control draws nothing itself, so the picture stands alone between the push and
    // the pop.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].type, CanvasCommandType::PushClip);
    EXPECT_EQ(cmds[1].type, CanvasCommandType::TextureRect);
    // The picture sets no filter of its own; Nearest comes down from its parent.
    EXPECT_EQ(cmds[1].filter, CanvasFilter::Nearest);
    EXPECT_EQ(cmds[2].type, CanvasCommandType::PopClip);
    // Clipping also limits hit tests.
    pic->set_position({40, 40});
    pic->set_mouse_filter(MouseFilter::Stop);
    layout();
    // The point lies inside both the picture, now at (40, 40), and the 50 by 50 clip.
    EXPECT_EQ(gui->control_at({42, 42}), pic);
    EXPECT_EQ(gui->control_at({43, 52}), root); // the clipped part is not there: the screen below gets it
}

TEST_F(CanvasTest, TextureRectStretchModes) {
    auto tex = Texture::create(Image::create(200, 100, ImageFormat::RGBA8));
    auto* t = add<TextureRect>(root);
    t->set_texture(tex);
    t->set_ignore_texture_size(true);
    t->set_size({100, 100});
    // The texture is 200 by 100 and the control 100 by 100. KeepAspectCentered scales by 0.5 to
    // 100 by 50, which leaves (100 - 50) / 2 = 25 above. KeepAspectCovered fills the control and
    // shows only the middle half of the width, so u starts at 0.25 and spans 0.5. KeepCentered
    // does not scale, so x is (100 - 200) / 2 = -50.
    struct Case {
        TextureRect::Stretch mode;
        Rect2 rect, uv;
    } cases[] = {
        {TextureRect::Stretch::Scale, {0, 0, 100, 100}, {0, 0, 1, 1}},
        {TextureRect::Stretch::KeepAspectCentered, {0, 25, 100, 50}, {0, 0, 1, 1}},
        {TextureRect::Stretch::KeepAspectCovered, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},
        {TextureRect::Stretch::KeepCentered, {-50, 0, 200, 100}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        t->set_stretch_mode(c.mode);
        Rect2 r, uv;
        t->get_draw_rects(r, uv);
        EXPECT_TRUE(RectEq(r, c.rect)) << int(c.mode);
        EXPECT_TRUE(RectEq(uv, c.uv)) << int(c.mode);
    }
    t->set_texture(nullptr); // no texture is allowed and draws nothing
    // Records this one control without a gui->draw(), so recorded() can be read straight away.
    t->update_drawing();
    EXPECT_TRUE(t->recorded().is_empty());
}

TEST_F(CanvasTest, LabelWrapsClipsAndDrawsOutlineBeforeFill) {
    auto* l = add<Label>(root, "one two three four five six");
    l->set_autowrap(true);
    // Only the width is given. The height of 0 has to be raised by layout to what the wrapped
    // lines need.
    l->set_size({90, 0});
    l->add_theme_constant_override("outline_size", 4);
    l->add_theme_color_override("font_outline_color", Color(0, 0, 0, 1));
    l->add_theme_color_override("font_color", Color(1, 1, 0, 1));
    layout();
    EXPECT_GT(l->line_count(), 2);
    EXPECT_GE(l->size().y, float(l->line_count()) * l->line_height()); // min height follows the width
    l->update_drawing();
    const auto& cmds = l->recorded().commands();
    ASSERT_GE(cmds.size(), 2u);
    // Commands are drawn in list order, so the black outline must come first to lie under the
    // yellow fill.
    EXPECT_EQ(cmds[0].type, CanvasCommandType::Glyphs);
    EXPECT_EQ(cmds[0].color, Color(0, 0, 0, 1));
    EXPECT_EQ(cmds[1].color, Color(1, 1, 0, 1));

    // Markup is text: brackets come out as glyphs.
    l->set_autowrap(false);
    l->set_text("[b]x[/b]");
    l->update_drawing();
    // Only the yellow fill is counted, because the outline draws the same letters again in black.
    // The text has 3 + 1 + 4 = 8 characters, so 8 quads mean that no bracket was taken as markup.
    size_t quads = 0;
    for (const auto& c : l->recorded().commands())
        if (c.color == Color(1, 1, 0, 1)) quads += c.glyphs.size();
    EXPECT_EQ(quads, 8u);
}

TEST_F(CanvasTest, LabelsFollowFallbacksSetLater) {
    // The language switch installs fallbacks on the base font after the screens exist.
    auto base = Font::create(FontFace::load(find_font_file("DejaVuSans.ttf")));
    // The label uses this variation, while the fallback is later set on base, so the change has to
    // reach the label through the font it derives from.
    auto ui = Font::create_variation(base, {.embolden = 0.3f, .glyph_spacing = 0.0f});
    auto theme = Theme::create();
    theme->set_default_font(ui);
    root->set_theme(theme);
    auto* l = add<Label>(root, "\u65E5\u672C\u8A9E");
    layout();
    ASSERT_EQ(l->lines().size(), 1u);
    // The glyphs must be missing at first, or finding them at the end would prove nothing about
    // the fallback.
    EXPECT_TRUE(l->lines()[0].glyphs()[0].missing);
    auto jp = load_system_cjk_face(CjkFace::Japanese);
    // The checks above have already run; only the part that needs the CJK font is skipped.
    if (!jp) GTEST_SKIP() << "Noto Sans CJK is not installed";
    float before = l->size().x;
    base->set_fallbacks({jp});
    layout();
    EXPECT_FALSE(l->lines()[0].glyphs()[0].missing);
    // Real glyphs replace the missing ones, so an unchanged width would mean that the label kept
    // its old layout.
    EXPECT_NE(l->size().x, before);
}

TEST_F(CanvasTest, RichLogKeepsLiteralColouredTextAndFollows) {
    auto* log = add<RichLog>(root);
    log->set_size({300, 60});
    log->set_max_lines(50);
    for (int i = 0; i < 100; ++i) {
        // Text joins the open line until a newline ends it, so these two appends form one line in
        // two colours. The tag is plain text and must come out as written.
        log->append_text("[color=red]" + std::to_string(i), Color(1, 0, 0, 1));
        log->append_text(" ok\n", Color(0, 1, 0, 1));
    }
    EXPECT_EQ(log->line_count(), 50);
    // The last newline opens an empty line, so 101 lines were made and the last 50 are kept:
    // numbers 51 to 99 at indexes 0 to 48, and the empty line at 49.
    EXPECT_EQ(log->line_text(48), "[color=red]99 ok");
    EXPECT_TRUE(log->is_following());
    EXPECT_FLOAT_EQ(log->scroll(), log->max_scroll());
    // Two colours on one line become two glyph runs.
    log->update_drawing();
    bool red = false, green = false;
    for (const auto& c : log->recorded().commands()) {
        red |= c.type == CanvasCommandType::Glyphs && c.color == Color(1, 0, 0, 1);
        green |= c.type == CanvasCommandType::Glyphs && c.color == Color(0, 1, 0, 1);
    }
    EXPECT_TRUE(red && green);
    log->clear();
    EXPECT_EQ(log->line_count(), 0);
}

TEST_F(CanvasTest, ShaderRectAndDrawApi) {
    auto shader =
        Shader::from_source("uniform float vignette = 0.4;\nvoid fragment() { COLOR = vec4(vignette); }");
    ASSERT_TRUE(shader);
    auto* c = add<Control>(root);
    c->set_size({10, 10});
    c->draw.connect(c, [c] {
        // The points and the stops below live only while the handler runs, but the commands are
        // read after it returns, so the recording has to copy them.
        glm::vec2 pts[3] = {{0, 0}, {10, 0}, {0, 10}};
        Color col(1, 1, 1, 1);
        c->draw_polyline(pts, col, 2.0f, true);
        c->draw_arc({5, 5}, 4, 0, 6.2831853f, 32, col, 3.0f, true);
        GradientStop stops[2] = {{0, Color(1, 1, 1, 0)}, {1, Color(1, 1, 1, 1)}};
        c->draw_gradient_rect(Rect2(0, 0, 10, 10), stops);
        // The false asks for an outline instead of a fill, so this is recorded as RectOutline.
        c->draw_rect(Rect2(0, 0, 10, 10), col, false, 2.0f);
    });
    c->update_drawing();
    const auto& cmds = c->recorded().commands();
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[1].type, CanvasCommandType::Arc);
    EXPECT_EQ(cmds[1].point_count, 32);
    EXPECT_EQ(cmds[2].stops.size(), 2u);
    EXPECT_EQ(cmds[3].type, CanvasCommandType::RectOutline);
}

TEST(SvgTest, RasterisesToStraightRgba) {
    const char* svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
                      "<rect x='0' y='0' width='4' height='4' fill='#ff8000'/>"
                      "<rect x='4' y='0' width='4' height='4' fill='#0000ff' fill-opacity='0.5'/></svg>";
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(svg), strlen(svg));
    auto img = rasterize_svg_data(bytes);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 8);
    // The pixel is packed with red in the top byte and alpha in the lowest, so opaque #ff8000
    // reads as 0xFF8000FF.
    EXPECT_EQ(img->get_pixel_rgba8(1, 1), 0xFF8000FFu);
    // Half-covered blue is straight blue at half alpha, not premultiplied.
    uint32_t p = img->get_pixel_rgba8(6, 2);
    // Shifting out the alpha leaves the colour. Premultiplied blue would be about 0x000080 here.
    EXPECT_EQ(p >> 8, 0x0000FFu);
    // Half of 255 is 127.5, so the tolerance of 1 lets the rounding go either way.
    EXPECT_NEAR(double(p & 0xff), 128, 1);

    // Scaled to a chosen size.
    auto big = rasterize_svg_data(bytes, {32, 16});
    ASSERT_TRUE(big);
    // The picture is scaled by 4, so the orange half now covers x from 0 to 15.
    EXPECT_EQ(big->get_pixel_rgba8(2, 2), 0xFF8000FFu);

    // Broken input and silly sizes are refused without a crash.
    const char* broken = "<svg";
    // The length of 4 leaves out the terminating zero; the data is a span and need not end in one.
    EXPECT_FALSE(rasterize_svg_data({reinterpret_cast<const uint8_t*>(broken), 4}));
    EXPECT_FALSE(rasterize_svg_data(bytes, {100000, 10}));
    EXPECT_FALSE(rasterize_svg_file("/nonexistent/icon.svg"));

    // Without a width and height the view box gives the size.
    const char* boxed = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 12 6'/>";
    auto from_box = rasterize_svg_data({reinterpret_cast<const uint8_t*>(boxed), strlen(boxed)});
    ASSERT_TRUE(from_box);
    EXPECT_EQ(from_box->width(), 12);
    EXPECT_EQ(from_box->height(), 6);
}

TEST(SvgTest, TheFilesOwnSizeIsCheckedBeforeItBecomesPixels) {
    struct Case {
        const char* width;
        const char* height;
        const char* logged; // part of the warning; empty when the file loads
    };
    // 4096 is the largest width accepted and 4097 is refused. 3e9 does not fit an int, and
    // converting such a float is undefined, so the size has to be checked before the conversion.
    // Zero and negative sizes share one message.
    const Case cases[] = {
        {"3e9", "10", "3e+09 x 10"}, // past the range of int
        {"10", "-3e9", "unusable size"},
        {"4097", "1", "4097 x 1"},
        {"0", "5", "unusable size"},
        {"4096", "2", ""},
        {"0.5", "0.5", ""}, // rounded up to one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        const std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + c.width +
                                "\" height=\"" + c.height + "\"/>";
        std::vector<std::string> warnings;
        set_log_sink([&](LogLevel level, std::string_view text) {
            // text is a view, so it is copied into a string that can be read after the call has
            // ended.
            if (level >= LogLevel::Warn) warnings.emplace_back(text);
        });
        auto img = rasterize_svg_data({reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
        // The sink refers to warnings, which ends with this round, so it is removed before an
        // ASSERT below can leave the test.
        set_log_sink({});
        if (*c.logged) {
            EXPECT_FALSE(img);
            // Exactly one warning is expected, and the test must stop otherwise, since the next
            // line reads warnings[0].
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(img);
            EXPECT_TRUE(warnings.empty());
        }
    }
}

} // namespace
} // namespace engine::test
