// The reduced-resolution view, headless: its size rule, and how window resizes and applied
// settings reach its size, sampling and post material.
#include "engine/render/camera_3d.h"
#include "engine/render/canvas.h"
#include "engine/render/material.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "game/core/game.h"
#include "game/interface/scaled_view.h"
#include "tests/game/core/fake_platform.h"

#include <gtest/gtest.h>

using namespace engine;
using orvel::Game;
using orvel::ScaledView;

namespace {

// Each side is multiplied by the scale, cut to whole pixels and kept at 64 or more. For 100 x 100
// at 0.4 the product is 40, so 64 wins on both sides.
TEST(ScaledView, SizeRule) {
    struct Case {
        glm::ivec2 window;
        float scale;
        glm::ivec2 want;
    };
    // The scale arrives within 0.4..1 (Game's view_scale).
    const Case cases[] = {
        {{1920, 1080}, 0.5f, {960, 540}},   {{1920, 1080}, 1.0f, {1920, 1080}},
        {{100, 100}, 0.4f, {64, 64}},      // never under 64
        {{1366, 768}, 0.75f, {1024, 576}}, // 1024.5 is cut to whole pixels
        {{2400, 1080}, 0.55f, {1320, 594}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaledView::view_size(c.window, c.scale), c.want)
            << c.window.x << "x" << c.window.y << " at " << c.scale;
}

// Members are built from top to bottom and destroyed in reverse. The device comes first because
// the game's platform refers to it, and the tree comes after the game, so the views in it are gone
// before the game is.
struct Fixture : ::testing::Test {
    FakeDevice device;
    std::unique_ptr<Game> game = make_game(device); // running, outside the tree: no settings file
    SceneTree tree;
    Gui* gui = Gui::install(tree);

    // A known start for each test: a 1920 x 1080 window, half resolution, smooth sampling and no
    // post effects. It is applied before any view exists, so a new view has to pick these values
    // up by itself.
    void SetUp() override {
        tree.root()->set_size({1920, 1080});
        game->render_scale = 0.5;
        game->sharpness = 0;
        game->vignette = 0;
        game->sharp_upscale = false;
        game->apply_settings();
    }

    ScaledView* make(bool with_camera = true) {
        // The tree owns the view; the pointer is borrowed and stays good while the view is in the
        // tree.
        return tree.root()->add(std::make_unique<ScaledView>(with_camera));
    }
    // What the control draws, after it redrew.
    static const CanvasCommand& picture(ScaledView* v) {
        // Redraws first, since the recorded commands could date from before the last change of
        // settings. The reference returned points into that recording, so use it before the next
        // redraw.
        v->update_drawing();
        EXPECT_EQ(v->recorded().commands().size(), 1u);
        return v->recorded().commands().front();
    }
};

using ScaledViewTest = Fixture;

TEST_F(ScaledViewTest, FollowsWindowResizesAndRenderScale) {
    ScaledView* v = make();
    SubViewport* vp = v->viewport();
    ASSERT_TRUE(vp);
    EXPECT_EQ(vp->size(), glm::ivec2(960, 540)) << "sized on entering the tree";

    // No apply_settings here: the resize alone has to reach the view, and 1280 x 720 at 0.5 is 640
    // x 360.
    tree.root()->set_size({1280, 720});
    EXPECT_EQ(vp->size(), glm::ivec2(640, 360));

    // The scale is raised to 0.4, so the view is 1280 x 0.4 = 512 by 720 x 0.4 = 288; an unlimited
    // 0.3 would give 384 x 216.
    game->render_scale = 0.3; // below the view's 0.4
    game->apply_settings();
    EXPECT_EQ(vp->size(), glm::ivec2(512, 288));
    EXPECT_EQ(vp, v->viewport()) << "the same view throughout";

    // The control fills the screen and stretches the picture over all of it.
    gui->update_layout();
    EXPECT_EQ(v->size(), glm::vec2(1280, 720));
    const CanvasCommand& c = picture(v);
    EXPECT_EQ(c.rect, Rect2(0, 0, 1280, 720));
    EXPECT_EQ(c.texture, vp->texture());
}

TEST_F(ScaledViewTest, PostMaterialOnlyWhileSharpeningOrVignetteIsOn) {
    ScaledView* v = make();
    EXPECT_FALSE(v->post_applied());
    EXPECT_EQ(picture(v).type, CanvasCommandType::TextureRect);
    EXPECT_EQ(picture(v).material, nullptr);

    struct Case {
        double sharpness, vignette;
        bool applied;
    };
    // Either effect alone is enough to bring in the material. The case with both at zero comes
    // last, so it also proves that the view goes back to the plain picture after the material was
    // in use.
    for (const Case& c : {Case{0, 10, true}, Case{25, 0, true}, Case{100, 100, true}, Case{0, 0, false}}) {
        game->sharpness = c.sharpness;
        game->vignette = c.vignette;
        game->apply_settings();
        EXPECT_EQ(v->post_applied(), c.applied) << c.sharpness << " " << c.vignette;
        const CanvasCommand& cmd = picture(v);
        if (c.applied) {
            EXPECT_EQ(cmd.type, CanvasCommandType::ShaderRect);
            EXPECT_EQ(cmd.material, v->post_material());
            EXPECT_EQ(cmd.texture, v->viewport()->texture());
            // Settings run in percent and the shader takes fractions, so 25 arrives as 0.25. The
            // fallback of -1 matches none of the cases, so a parameter that was never set fails
            // here.
            EXPECT_FLOAT_EQ(v->post_material()->parameter_float("sharpness", -1), float(c.sharpness / 100));
            EXPECT_FLOAT_EQ(v->post_material()->parameter_float("vignette", -1), float(c.vignette / 100));
        } else {
            EXPECT_EQ(cmd.type, CanvasCommandType::TextureRect);
            EXPECT_EQ(cmd.material, nullptr);
        }
    }
    // Both effects are off again by now, yet the material and its shader are still there to
    // inspect.
    ASSERT_TRUE(v->post_material()->shader()) << "shaders/post_view.glsl loads";
    // Parameters are matched to uniforms by name, so renaming one in the shader alone would leave
    // its setting without effect.
    EXPECT_TRUE(v->post_material()->shader()->find_uniform("sharpness"));
    EXPECT_TRUE(v->post_material()->shader()->find_uniform("vignette"));
    EXPECT_TRUE(v->post_material()->shader()->has_function("fragment"));
}

TEST_F(ScaledViewTest, UpscaleSamplingSwitchesAtOnce) {
    ScaledView* v = make();
    const auto tex = v->viewport()->texture();
    // The fixture starts with smooth sampling, so each of the three steps is a real change, and
    // both directions are covered.
    for (bool sharp : {true, false, true}) {
        game->sharp_upscale = sharp;
        game->apply_settings();
        const CanvasFilter want = sharp ? CanvasFilter::Nearest : CanvasFilter::Linear;
        EXPECT_EQ(v->sampling(), want);
        EXPECT_EQ(picture(v).filter, want);
        // The post shader samples the texture as it says: it carries the choice too.
        EXPECT_EQ(tex->filter(), sharp ? TextureFilter::Nearest : TextureFilter::Linear);
        // The filter changes on the existing texture; anything that already holds the texture
        // stays valid.
        EXPECT_EQ(v->viewport()->texture(), tex);
    }
    // With the vignette on, the picture is drawn through the shader, and the sharp choice from the
    // last step of the loop must survive that switch.
    game->vignette = 15;
    game->apply_settings();
    EXPECT_EQ(picture(v).type, CanvasCommandType::ShaderRect);
    EXPECT_EQ(picture(v).texture->filter(), TextureFilter::Nearest);
}

TEST_F(ScaledViewTest, TakesTheWindowsAntiAliasingOnEachApply) {
    ScaledView* v = make();
    struct Case {
        int aa;
        int msaa;
        bool fxaa;
    };
    // MSAA and FXAA exclude each other, so each step must also clear what the one before it set:
    // FXAA brings the sample count from 4 to 0, and OFF follows 2X to show that nothing stays
    // behind.
    for (const Case& c : {Case{orvel::AA::MSAA_4X, 4, false}, Case{orvel::AA::FXAA, 0, true},
                          Case{orvel::AA::MSAA_2X, 2, false}, Case{orvel::AA::OFF, 0, false}}) {
        game->aa = c.aa;
        game->apply_settings();
        EXPECT_EQ(v->msaa(), c.msaa) << c.aa;
        EXPECT_EQ(v->fxaa(), c.fxaa) << c.aa;
        EXPECT_EQ(v->viewport()->antialiasing.msaa, c.msaa) << c.aa << ": the view draws with them";
        EXPECT_EQ(v->viewport()->antialiasing.fxaa, c.fxaa) << c.aa;
    }
}

TEST_F(ScaledViewTest, CameraAndWorld) {
    ScaledView* with = make(true);
    ScaledView* without = make(false);
    ASSERT_TRUE(with->camera());
    EXPECT_EQ(with->viewport()->current_camera(), with->camera());
    EXPECT_EQ(without->camera(), nullptr);
    EXPECT_EQ(without->viewport()->current_camera(), nullptr);
    // Searches the viewport's children as well, since a camera could be present without being the
    // current one.
    EXPECT_EQ(without->viewport()->find_child_of_type<Camera3D>(), nullptr);
    // The window's world by default; the menu gives its backdrop one of its own.
    EXPECT_EQ(with->viewport()->world_3d(), tree.root()->world_3d());
    // Only this view is given a world of its own, so it must now differ from the window's.
    without->viewport()->set_own_world_3d(true);
    EXPECT_NE(without->viewport()->world_3d(), tree.root()->world_3d());
    EXPECT_EQ(with->viewport()->update_mode, SubViewportUpdate::Always);
}

TEST_F(ScaledViewTest, PointerEventsPassThrough) {
    auto* button = tree.root()->add_new<Button>("Below");
    button->set_position({100, 100});
    button->set_size({200, 80});
    int presses = 0;
    button->pressed.connect([&] { ++presses; });
    // Added after the button, so it lies above it and would be the first to take the pointer if it
    // accepted events.
    make(); // on top of the button, covering the whole screen
    gui->update_layout();
    for (bool down : {true, false}) {
        // The point lies inside the button, which spans 100 to 300 across and 100 to 180 down.
        // Down and up together make one press, hence the count of 1.
        InputEvent ev = InputEvent::mouse_button(MOUSE_LEFT, down, {150, 130});
        tree.dispatch_input(ev);
    }
    EXPECT_EQ(presses, 1);
}

// Uses no fixture, so no game exists; the first line makes sure that none is left over from
// another test. The view must then fall back to the full window size, smooth sampling and no post
// material.
TEST(ScaledViewNoGame, FullSizeSmoothAndPlain) {
    ASSERT_EQ(Game::current(), nullptr);
    SceneTree tree;
    tree.root()->set_size({800, 600});
    auto* v = tree.root()->add(std::make_unique<ScaledView>());
    EXPECT_EQ(v->viewport()->size(), glm::ivec2(800, 600));
    EXPECT_EQ(v->sampling(), CanvasFilter::Linear);
    EXPECT_FALSE(v->post_applied());
}

} // namespace
