/*
 * Runs the interface animations on a scene tree without a window, moving time forward by hand and
 * comparing opacity and scale with values worked out from the easing curve. The fixture builds the
 * tree, installs the interface on it and adds a full-size screen that holds each test's controls.
 * Animations only advance when a test steps the tree, so results do not depend on real time.
 * LiftTest adds a focusable button that already has the hover effect attached.
 */
#include "engine/core/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "game/interface/ui_fx.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using engine::Control;
using orvel::UiFx;

namespace {

// Fast at first, then slowing: halfway through the time it gives 1 - 0.5³ = 0.875. The clamp makes
// times before the start count as 0 and times past the end as 1, so callers can pass a raw ratio.
float cubic_out(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return float(1.0 - std::pow(1.0 - t, 3.0));
}

// A windowless 800 x 600 interface whose time the test moves.
class UiFxTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<engine::SceneTree>();
        tree->root()->set_size({800, 600});
        gui = engine::Gui::install(*tree);
        screen = tree->root()->add_new<Control>("Screen");
        screen->set_anchors_preset(engine::LayoutPreset::FullRect);
    }
    // The tree owns the controls, so screen and the pointers handed out by box are invalid from
    // here on.
    void TearDown() override { tree.reset(); }

    Control* box(glm::vec2 pos, glm::vec2 size, Control* parent = nullptr) {
        Control* c = (parent ? parent : screen)->add_new<Control>();
        c->set_position(pos);
        c->set_size(size);
        return c;
    }
    // Advances by `seconds` in display frames of at most 10 ms, so tweens see many updates.
    void run(double seconds) {
        // The small threshold stops the loop when repeated subtraction leaves a rounding remainder
        // instead of exactly 0.
        while (seconds > 1e-9) {
            double dt = std::min(0.01, seconds);
            tree->step(dt);
            seconds -= dt;
        }
    }
    void pointer_to(glm::vec2 p) {
        // Positions may have just changed, so layout is brought up to date before the event is
        // matched to a control.
        gui->update_layout();
        engine::InputEvent ev = engine::InputEvent::mouse_motion(p, {0, 0});
        tree->dispatch_input(ev);
    }
    static float alpha(const Control* c) { return c->modulate().a; }

    std::unique_ptr<engine::SceneTree> tree;
    engine::Gui* gui = nullptr;
    Control* screen = nullptr;
};

// The fade lasts 0.18 s and the growth 0.23 s, both counted from the end of the delay. The pivot
// is half the size, (200, 120) / 2, so the page grows evenly to all sides.
TEST_F(UiFxTest, AppearWaitsForItsDelayThenFadesAndGrowsAboutTheCentre) {
    Control* page = box({100, 50}, {200, 120});
    UiFx::appear(page, 0.2);
    EXPECT_EQ(page->pivot_offset(), glm::vec2(100, 60));
    // Already hidden before the first step; otherwise the page would flash at full opacity during
    // its delay.
    EXPECT_EQ(alpha(page), 0.0f);
    EXPECT_EQ(page->scale(), glm::vec2(0.985f));

    tree->step(0.2); // the delay: nothing moves yet
    EXPECT_EQ(alpha(page), 0.0f);
    EXPECT_EQ(page->scale(), glm::vec2(0.985f));

    tree->step(0.09); // half the fade
    EXPECT_NEAR(alpha(page), cubic_out(0.5), 1e-4);
    EXPECT_NEAR(page->scale().x, 0.985f + 0.015f * cubic_out(0.09 / 0.23), 1e-5);

    tree->step(0.09); // 0.38 s: fully opaque, still growing
    EXPECT_FLOAT_EQ(alpha(page), 1.0f);
    EXPECT_LT(page->scale().x, 1.0f);
    EXPECT_NEAR(page->scale().x, 0.985f + 0.015f * cubic_out(0.18 / 0.23), 1e-5);

    tree->step(0.05); // 0.43 s: full size
    EXPECT_FLOAT_EQ(page->scale().x, 1.0f);
    EXPECT_FLOAT_EQ(page->scale().y, 1.0f);
    EXPECT_EQ(page->position(), glm::vec2(100, 50)); // scaling never touches the layout
    EXPECT_EQ(page->size(), glm::vec2(200, 120));
}

TEST_F(UiFxTest, StaggerCountsOnlyVisibleControlChildren) {
    Control* list = box({0, 0}, {400, 400});
    Control* rows[5];
    for (int i = 0; i < 5; ++i) rows[i] = box({0, float(i) * 40}, {400, 36}, list);
    rows[1]->hide();
    // Between the rows: a node that is not a control takes no place either.
    list->add_child_at(std::make_unique<engine::Node>("NotAControl"), 2);

    UiFx::stagger(list);
    EXPECT_EQ(alpha(rows[1]), 1.0f); // the hidden row is left alone
    EXPECT_EQ(rows[1]->scale(), glm::vec2(1.0f));
    for (int i : {0, 2, 3, 4}) {
        EXPECT_EQ(alpha(rows[i]), 0.0f);
        EXPECT_EQ(rows[i]->scale(), glm::vec2(0.98f));
        EXPECT_EQ(rows[i]->pivot_offset(), glm::vec2(200, 18));
    }

    // A single step runs past several delays, so each tween must spend the time left over on its
    // fade. Row 0 has had 0.12 of 0.18 s and stands near 0.96; row 4 has had 0.03 s and stands
    // near 0.42.
    tree->step(0.12);
    const double delays[] = {0.0, 0.03, 0.06, 0.09}; // rows 0, 2, 3, 4
    const int shown[] = {0, 2, 3, 4};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(alpha(rows[shown[k]]), cubic_out((0.12 - delays[k]) / 0.18), 1e-4) << "row " << shown[k];

    run(0.3);
    for (int i : {0, 2, 3, 4}) {
        EXPECT_FLOAT_EQ(alpha(rows[i]), 1.0f);
        EXPECT_FLOAT_EQ(rows[i]->scale().x, 1.0f);
    }
}

TEST_F(UiFxTest, StaggerStepIsTheCallersChoice) {
    Control* grid = box({0, 0}, {400, 400});
    Control* a = box({0, 0}, {10, 10}, grid);
    Control* b = box({20, 0}, {10, 10}, grid);
    UiFx::stagger(grid, 0.015);
    tree->step(0.015);
    EXPECT_GT(alpha(a), 0.0f);
    EXPECT_EQ(alpha(b), 0.0f); // starts exactly one step later
    tree->step(0.01);
    EXPECT_NEAR(alpha(b), cubic_out(0.01 / 0.18), 1e-4);
}

// The backdrop fades evenly over 0.14 s, so half that time gives exactly half the opacity, unlike
// the cubic fades above.
TEST_F(UiFxTest, PopFadesTheBackdropLinearlyAndSpringsThePanel) {
    Control* shade = box({0, 0}, {800, 600});
    Control* panel = box({200, 150}, {400, 300}, shade);
    UiFx::pop(shade, panel);
    EXPECT_EQ(alpha(shade), 0.0f);
    EXPECT_EQ(panel->scale(), glm::vec2(0.94f));
    EXPECT_EQ(panel->pivot_offset(), glm::vec2(200, 150));
    EXPECT_EQ(alpha(panel), 1.0f); // only the backdrop fades

    tree->step(0.07);
    EXPECT_NEAR(alpha(shade), 0.5f, 1e-4);
    tree->step(0.07);
    EXPECT_FLOAT_EQ(alpha(shade), 1.0f);

    float peak = 0.0f;
    // Samples every 10 ms, since the overshoot is brief and one long step could pass over it.
    for (int i = 0; i < 8; ++i) {
        tree->step(0.01);
        peak = std::max(peak, panel->scale().x);
    }
    EXPECT_GT(peak, 1.0f); // overshoots before settling
    run(0.1);
    EXPECT_FLOAT_EQ(panel->scale().x, 1.0f);
}

class LiftTest : public UiFxTest {
protected:
    void SetUp() override {
        UiFxTest::SetUp();
        button = box({100, 100}, {120, 40});
        // Lets the button take keyboard focus, which the focus test below relies on.
        button->set_focus_mode(engine::FocusMode::All);
        UiFx::lift(button);
    }
    float scale() const { return button->scale().x; }
    Control* button = nullptr;
};

TEST_F(LiftTest, HoverGrowsAndLeavingShrinks) {
    pointer_to({150, 120});
    EXPECT_EQ(button->pivot_offset(), glm::vec2(60, 20));
    tree->step(0.06);
    // Half of the 0.12 s growth: 1 + 0.025 * 0.875, about 1.0219.
    EXPECT_NEAR(scale(), 1.0f + 0.025f * cubic_out(0.5), 1e-5);
    run(0.1);
    EXPECT_FLOAT_EQ(scale(), UiFx::HOVER_SCALE);

    pointer_to({500, 500});
    run(0.12);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
}

// Hover and focus each hold the button up, so it may only shrink once both are gone.
TEST_F(LiftTest, FocusHoldsTheLiftUntilItLeaves) {
    pointer_to({150, 120});
    button->grab_focus();
    run(0.2);
    pointer_to({500, 500}); // focused: stays lifted
    run(0.2);
    EXPECT_FLOAT_EQ(scale(), UiFx::HOVER_SCALE);
    button->release_focus();
    run(0.2);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
}

// Reversing must start from the scale on screen. Restarting from the full hover scale would make
// the button jump up before it shrinks.
TEST_F(LiftTest, LatestChangeWinsFromTheCurrentScale) {
    pointer_to({150, 120});
    tree->step(0.06);
    float mid = scale();
    pointer_to({500, 500});
    tree->step(0.01);
    EXPECT_LT(scale(), mid); // heads back down at once, from where it was
    EXPECT_GT(scale(), 1.0f);
    run(0.2);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
}

// The lift would finish at about 0.17 s but the appear's growth only at 0.23 s, so a growth left
// running would pull the scale back to 1.
TEST_F(LiftTest, HoverDuringAppearEndsLifted) {
    UiFx::appear(button);
    tree->step(0.05);
    pointer_to({150, 120}); // the appear's longer growth must not overwrite the lift afterwards
    run(0.4);
    EXPECT_FLOAT_EQ(scale(), UiFx::HOVER_SCALE);
    EXPECT_FLOAT_EQ(alpha(button), 1.0f); // the fade is not disturbed by the lift
}

TEST_F(LiftTest, ResizeRecentresThePivot) {
    button->set_size({200, 60});
    gui->update_layout();
    EXPECT_EQ(button->pivot_offset(), glm::vec2(100, 30));
}

// The page is freed during the appear's delay, with its tween still waiting. Later steps must not
// touch the freed control, and no tween may remain in the tree.
TEST_F(UiFxTest, AnimationsEndWithTheirControl) {
    Control* page = box({0, 0}, {100, 100});
    UiFx::appear(page, 0.05);
    UiFx::lift(page);
    tree->step(0.01);
    page->free();
    EXPECT_NO_FATAL_FAILURE(run(0.5));
    EXPECT_EQ(tree->tween_count(), 0u);
}

} // namespace
