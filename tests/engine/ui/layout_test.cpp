/*
 * Builds small trees of containers and bare controls, runs a layout pass and compares the
 * resulting rectangles with hand-computed ones on an 800 x 600 canvas. The containers read only
 * the minimum size, size flags and stretch ratio of their children, so plain controls stand in for
 * real widgets. Each test gets its own fixture, and so its own tree. Within a test, sizes and
 * positions are read after layout() has run, and it runs again after each change that should move
 * something.
 */
#include "engine/ui/aspect_ratio_container.h"
#include "engine/ui/box_container.h"
#include "engine/ui/center_container.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "ui_fixture.h"

namespace engine::test {
namespace {

// Makes an empty control whose layout inputs are all explicit, so an expected rectangle follows
// from the arguments alone. The defaults fill the slot a container gives without asking for spare
// room; the ratio matters where several children expand along the same axis.
Control* sized(Node* parent, glm::vec2 min, uint32_t hflags = SIZE_FILL, uint32_t vflags = SIZE_FILL,
               float ratio = 1.0f) {
    auto* c = parent->add_new<Control>();
    c->set_custom_minimum_size(min);
    c->set_h_size_flags(hflags);
    c->set_v_size_flags(vflags);
    c->set_stretch_ratio(ratio);
    return c;
}

using LayoutTest = UiFixture;

// Sizes are settled from the outside in. The margins leave 800 - 10 - 30 by 600 - 20 - 40, the
// column hands its spare height to the one expanding child, and the row hands its spare width to
// b.
TEST_F(LayoutTest, NestedMarginBoxesAndExpandingChildren) {
    auto* margin = add<MarginContainer>(root);
    margin->set_anchors_preset(LayoutPreset::FullRect);
    margin->set_margins(10, 20, 30, 40);
    auto* col = add<VBoxContainer>(margin);
    col->add_theme_constant_override("separation", 4);
    auto* row = add<HBoxContainer>(col);
    row->add_theme_constant_override("separation", 2);
    Control* a = sized(row, {50, 20});
    Control* b = sized(row, {10, 10}, SIZE_EXPAND_FILL);
    Control* c = sized(row, {30, 30}, SIZE_SHRINK_CENTER, SIZE_SHRINK_END);
    Control* tall = sized(col, {0, 40}, SIZE_FILL, SIZE_EXPAND_FILL);
    layout();

    // The margin leaves 760 x 540 at (10, 20); the row is as tall as its tallest child (30).
    EXPECT_TRUE(RectEq(rect(margin), {0, 0, 800, 600}));
    EXPECT_TRUE(RectEq(rect(row), {10, 20, 760, 30}));
    EXPECT_TRUE(RectEq(rect(a), {10, 20, 50, 30}));
    // b gets 676 of width, far above its minimum of 10, which puts c at 62 + 676 + 2 = 740. a and
    // b fill the row's height of 30 although their own minimums are lower.
    EXPECT_TRUE(RectEq(rect(b), {62, 20, 760 - 50 - 30 - 4, 30}));
    EXPECT_TRUE(RectEq(rect(c), {740, 20, 30, 30}));
    // The expanding child takes the rest of the column: 540 - 30 - 4.
    EXPECT_TRUE(RectEq(rect(tall), {10, 54, 760, 506}));
    // The minimum is summed from the children's minimums, 94 x 74, and does not grow with the
    // space the column was actually given.
    EXPECT_EQ(col->get_combined_minimum_size(), glm::vec2(50 + 10 + 30 + 4, 30 + 4 + 40));
}

// With no minimums the 300 px split 1:2.
TEST_F(LayoutTest, StretchRatiosAndChildrenThatOutgrowTheirShare) {
    auto* row = add<HBoxContainer>(root);
    row->add_theme_constant_override("separation", 0);
    row->set_size({300, 10});
    Control* one = sized(row, {0, 0}, SIZE_EXPAND_FILL, SIZE_FILL, 1.0f);
    Control* two = sized(row, {0, 0}, SIZE_EXPAND_FILL, SIZE_FILL, 2.0f);
    layout();
    EXPECT_FLOAT_EQ(one->size().x, 100);
    EXPECT_FLOAT_EQ(two->size().x, 200);

    // One child's minimum is above its share: it keeps the minimum and the rest is shared.
    one->set_custom_minimum_size({180, 0});
    // An even share for the first child would be 100, below its new minimum of 180, so it is fixed
    // at 180 and the other child gets the remaining 120 whatever its ratio.
    layout();
    EXPECT_FLOAT_EQ(one->size().x, 180);
    EXPECT_FLOAT_EQ(two->size().x, 120);
}

// Two 50 px children in 300 px leave 200 px that nobody claims; the alignment puts none, half or
// all of it before the first child.
TEST_F(LayoutTest, BoxAlignmentWithoutExpandingChildren) {
    struct Case {
        BoxAlignment align;
        float first_x;
    } cases[] = {{BoxAlignment::Begin, 0}, {BoxAlignment::Center, 100}, {BoxAlignment::End, 200}};
    for (const Case& k : cases) {
        auto* row = add<HBoxContainer>(root);
        row->add_theme_constant_override("separation", 0);
        row->set_size({300, 10});
        row->set_alignment(k.align);
        Control* a = sized(row, {50, 0});
        sized(row, {50, 0});
        layout();
        EXPECT_FLOAT_EQ(a->position().x, k.first_x) << int(k.align);
        row->free();
    }
}

TEST_F(LayoutTest, AnchorsOffsetsAndGrowDirections) {
    // Bottom-right corner, 20 px in: a 100 x 30 control grows toward the top-left.
    auto* c = add<Control>(root);
    c->set_custom_minimum_size({100, 30});
    c->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 20);
    layout();
    // The far edges sit at 800 - 20 = 780 and 600 - 20 = 580, and the control's size is subtracted
    // from them.
    EXPECT_TRUE(RectEq(rect(c), {680, 550, 100, 30}));

    // A bigger minimum keeps the bottom-right edge where the grow direction is Begin.
    c->set_custom_minimum_size({200, 60});
    layout();
    EXPECT_TRUE(RectEq(rect(c), {580, 520, 200, 60}));

    // Centred with Both: the centre stays.
    auto* m = add<Control>(root);
    m->set_custom_minimum_size({100, 50});
    m->set_anchors_and_offsets_preset(LayoutPreset::Center);
    layout();
    EXPECT_TRUE(RectEq(rect(m), {350, 275, 100, 50}));
    m->set_custom_minimum_size({200, 50});
    layout();
    // The extra 100 px of width is split evenly, so the left edge moves from 350 to 300 and the
    // centre stays at x = 400.
    EXPECT_TRUE(RectEq(rect(m), {300, 275, 200, 50}));

    // Anchored children follow a resize of the canvas.
    tree->root()->set_size({1000, 700});
    layout();
    // Both the inset of 20 and the enlarged minimum survive the resize: 1000 - 20 - 200 = 780 and
    // 700 - 20 - 60 = 620.
    EXPECT_TRUE(RectEq(rect(c), {780, 620, 200, 60}));
}

TEST_F(LayoutTest, GridColumnsTakeTheirWidestChild) {
    auto* grid = add<GridContainer>(root);
    grid->set_columns(3);
    grid->add_theme_constant_override("h_separation", 5);
    grid->add_theme_constant_override("v_separation", 7);
    grid->set_size({400, 0});
    std::vector<Control*> cells;
    glm::vec2 mins[] = {{10, 10}, {60, 10}, {20, 30}, {40, 5}, {10, 10}};
    for (glm::vec2 m : mins) cells.push_back(sized(grid, m));
    // This is the only cell in its column, as five cells leave the last row one short, so its flag
    // alone decides that the column expands.
    cells[2]->set_h_size_flags(SIZE_EXPAND_FILL); // the third column takes the spare width
    layout();
    // Columns 40, 60 and 400 - 40 - 60 - 10; rows 30 and 10.
    EXPECT_TRUE(RectEq(cells[0]->get_rect(), {0, 0, 40, 30}));
    EXPECT_TRUE(RectEq(cells[1]->get_rect(), {45, 0, 60, 30}));
    EXPECT_TRUE(RectEq(cells[2]->get_rect(), {110, 0, 290, 30}));
    EXPECT_TRUE(RectEq(cells[3]->get_rect(), {0, 37, 40, 10}));
    EXPECT_TRUE(RectEq(cells[4]->get_rect(), {45, 37, 60, 10}));
    // The expanding column counts here with its minimum of 20, not with the 290 it was laid out
    // to.
    EXPECT_EQ(grid->get_combined_minimum_size(), glm::vec2(40 + 60 + 20 + 10, 30 + 10 + 7));
}

TEST_F(LayoutTest, CenterAspectRatioAndFlow) {
    auto* center = add<CenterContainer>(root);
    center->set_anchors_preset(LayoutPreset::FullRect);
    Control* boxed = sized(center, {101, 51});
    layout();
    // The odd size would centre at 349.5, 274.5; the expected position is the whole pixel below.
    EXPECT_TRUE(RectEq(rect(boxed), {349, 274, 101, 51}));
    center->free();

    // 16:9 fitted into 800 x 600, at the start.
    auto* aspect = add<AspectRatioContainer>(root);
    aspect->set_anchors_preset(LayoutPreset::FullRect);
    aspect->set_ratio(16.0f / 9.0f);
    aspect->set_alignment(AspectRatioContainer::Align::Begin, AspectRatioContainer::Align::Begin);
    Control* view = sized(aspect, {0, 0});
    layout();
    // Width is the limit: 800 * 9 / 16 = 450 fits under 600, and Begin leaves the spare 150 px
    // below.
    EXPECT_TRUE(RectEq(rect(view), {0, 0, 800, 450}));
    aspect->free();

    auto* flow = add<FlowContainer>(root);
    flow->add_theme_constant_override("h_separation", 10);
    flow->add_theme_constant_override("v_separation", 5);
    flow->set_size({250, 0});
    std::vector<Control*> chips;
    for (int i = 0; i < 5; ++i) chips.push_back(sized(flow, {70, 20 + float(i)}));
    layout();
    // Three fit in 250 (70 * 3 + 20); the fourth wraps under the first.
    EXPECT_EQ(flow->line_count(), 2);
    EXPECT_TRUE(RectEq(chips[2]->get_rect(), {160, 0, 70, 22}));
    // The second line starts at 22 + 5, below the tallest chip of the first. This chip asks for 23
    // but fills its line's height of 24, set by the last chip.
    EXPECT_TRUE(RectEq(chips[3]->get_rect(), {0, 27, 70, 24}));
    EXPECT_FLOAT_EQ(flow->size().y, 22 + 5 + 24);
}

TEST_F(LayoutTest, PanelContainerUsesTheStyleMarginsAndHiddenChildrenTakeNoRoom) {
    auto box = StyleBoxFlat::create({0, 0, 0, 1});
    box->set_border_width_all(2);           // margins default to the borders...
    box->set_content_margin(SIDE_LEFT, 16); // ...unless set
    auto* panel = add<PanelContainer>(root);
    panel->add_theme_stylebox_override("panel", box);
    auto* col = add<VBoxContainer>(panel);
    col->add_theme_constant_override("separation", 3);
    Control* shown = sized(col, {40, 10});
    Control* hidden = sized(col, {500, 500});
    hidden->hide();
    layout();
    // The panel was given no size, so it takes its minimum. The hidden child adds neither its 500
    // px nor a separation; the 3 appears once it is shown.
    EXPECT_EQ(panel->size(), glm::vec2(16 + 40 + 2, 2 + 10 + 2));
    EXPECT_TRUE(RectEq(rect(shown), {16, 2, 40, 10}));
    hidden->show();
    layout();
    EXPECT_EQ(panel->size(), glm::vec2(16 + 500 + 2, 2 + 10 + 3 + 500 + 2));
}

TEST_F(LayoutTest, ScaleAboutThePivotChangesDrawingNotLayout) {
    auto* row = add<HBoxContainer>(root);
    row->add_theme_constant_override("separation", 0);
    Control* a = sized(row, {100, 50});
    Control* b = sized(row, {100, 50});
    a->set_pivot_offset({50, 25});
    a->set_scale({2, 2});
    layout();
    EXPECT_EQ(a->get_rect(), Rect2(0, 0, 100, 50));
    EXPECT_EQ(b->get_rect(), Rect2(100, 0, 100, 50));
    // Drawn (and hit) twice as large around its centre.
    EXPECT_TRUE(RectEq(a->get_global_rect(), {-50, -25, 200, 100}));
    // This point is outside the layout rectangle but inside the drawn one, so hit testing follows
    // the scale. The drawn right edge is at x = 150, which leaves x = 160 to b.
    EXPECT_EQ(gui->control_at({-40, -20}), a);
    // The scaled control draws over its right neighbour's left part only where it lies on top.
    EXPECT_EQ(gui->control_at({160, 10}), b);
}

TEST_F(LayoutTest, ContentScaleShrinksTheCanvas) {
    // Canvas units become two window pixels each, so the 800 x 600 window holds 400 x 300 units,
    // and the screen transform maps between the two.
    gui->set_content_scale(2.0f);
    auto* c = add<Control>(root);
    c->set_anchors_preset(LayoutPreset::FullRect);
    layout();
    EXPECT_EQ(gui->canvas_size(), glm::vec2(400, 300));
    EXPECT_EQ(c->size(), glm::vec2(400, 300));
    Transform2D s = c->get_screen_transform();
    EXPECT_EQ(s.xform({400, 300}), glm::vec2(800, 600));
    EXPECT_EQ(c->get_screen_transform_inverse().xform({800, 600}), glm::vec2(400, 300));
}

} // namespace
} // namespace engine::test
