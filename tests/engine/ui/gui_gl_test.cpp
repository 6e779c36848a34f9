// The interface through the GL renderer: a screen that stops changing is drawn from the picture the
// renderer keeps of it, and every change shows on the very next frame.
#include "../render/gl_test_util.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/style_box.h"
#include "engine/ui/style_generation.h"
#include "engine/ui/theme.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using namespace render_test;

namespace {

constexpr int W = 320, H = 200;

class GuiGlTest : public ::testing::TestWithParam<GlProfile> {};

// Pixels that differ by more than a few levels of 255.
int pixels_apart(const Image& a, const Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
            n += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 6.0f / 255.0f;
        }
    return n;
}

TEST_P(GuiGlTest, EveryChangeShowsTheNextFrameThenComesFromThePicture) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    SceneTree tree;
    tree.root()->set_size({W, H});
    Gui* gui = Gui::install(tree);
    auto theme = Theme::create();
    auto box = StyleBoxFlat::create(Color(0.1f, 0.12f, 0.15f, 0.9f));
    box->set_border_width_all(2);
    box->set_corner_radius_all(6);
    theme->set_stylebox("panel", "PanelContainer", box);
    auto* screen = tree.root()->add_new<Control>("Screen");
    screen->set_anchors_preset(LayoutPreset::FullRect);
    screen->set_theme(theme);
    auto* panel = screen->add_new<PanelContainer>();
    panel->set_anchors_preset(LayoutPreset::FullRect);
    auto* slider = screen->add_new<HSlider>();
    slider->set_position({20, 80});
    slider->set_size({200, 24});

    auto frame = [&] {
        gl.renderer->begin_frame();
        gl.renderer->render_frame(*tree.root(), gui->draw());
        return gl.renderer->read_pixels(nullptr);
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"the slider moved", [&] { slider->set_value(90); }},
        {"the theme's panel",
         [&] { box->bg_color = Color(0.5f, 0.1f, 0.1f, 0.9f), bump_style_generation(); }},
        {"the window resized",
         [&] {
             tree.root()->set_size({W / 2, H});
             gl.renderer->set_window_size({W / 2, H});
         }},
    };
    std::shared_ptr<Image> shown = frame();
    for (const Change& c : changes) {
        for (int i = 0; i < 3; ++i) shown = frame(); // still: drawn from the picture by now
        const uint32_t still_triangles = gl.renderer->stats().triangles;
        c.apply();
        auto next = frame();
        ASSERT_TRUE(shown && next);
        EXPECT_GT(pixels_apart(*shown, *next), 100) << c.what << " shows the next frame";
        EXPECT_GT(gl.renderer->stats().triangles, still_triangles) << c.what << ": drawn anew";
        // Kept again, the picture shows the changed screen.
        frame();
        auto kept = frame();
        EXPECT_LT(gl.renderer->stats().triangles, 40u) << c.what;
        EXPECT_LT(pixels_apart(*next, *kept), 1) << c.what;
        shown = kept;
    }
    // The resized window's panel ends at its new edge: the border's colour there, not the clear.
    const Rgb edge = sample(*shown, W / 2 - 1, H / 2, 0);
    EXPECT_GT(luma(edge), 0.5f) << edge.r << " " << edge.g << " " << edge.b;
}

INSTANTIATE_TEST_SUITE_P(Profiles, GuiGlTest, ::testing::Values(GlProfile::Desktop, GlProfile::Mobile),
                         [](const auto& info) { return std::string(profile_name(info.param)); });

} // namespace
