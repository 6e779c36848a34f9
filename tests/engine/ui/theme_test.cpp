#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "ui_fixture.h"

namespace engine::test {
namespace {

std::shared_ptr<StyleBoxFlat> box(Color bg) {
    return StyleBoxFlat::create(bg);
}

using ThemeTest = UiFixture;

TEST_F(ThemeTest, VariationsFallBackToTheirBaseAndOverridesWin) {
    auto theme = Theme::create();
    theme->set_type_variation("PrimaryButton", "Button");
    theme->set_type_variation("HugeButton", "PrimaryButton");
    auto base_hp = box(Color::hex(0x111111));
    auto primary_pressed = box(Color::hex(0x222222));
    theme->set_stylebox("hover_pressed", "Button", base_hp);
    theme->set_stylebox("pressed", "Button", box(Color::hex(0x333333)));
    theme->set_stylebox("pressed", "PrimaryButton", primary_pressed);
    theme->set_color("font_color", "Button", Color::hex(0xe6e8eb));
    theme->set_font_size("font_size", "PrimaryButton", 20);
    theme->set_default_font_size(18);
    root->set_theme(theme);

    auto* plain = add<Button>(root);
    auto* primary = add<Button>(root);
    primary->set_theme_type_variation("PrimaryButton");
    auto* huge = add<Button>(root);
    huge->set_theme_type_variation("HugeButton");

    EXPECT_EQ(primary->get_theme_stylebox("pressed"), primary_pressed);
    EXPECT_EQ(primary->get_theme_stylebox("hover_pressed"), base_hp); // not set on the variation
    EXPECT_EQ(huge->get_theme_stylebox("pressed"), primary_pressed);  // two levels down
    EXPECT_EQ(plain->get_theme_font_size("font_size"), 18);           // the theme's default size
    EXPECT_EQ(primary->get_theme_font_size("font_size"), 20);
    EXPECT_EQ(huge->get_theme_color("font_color"), Color::hex(0xe6e8eb));

    // Per-control overrides win, and can be cleared again.
    primary->add_theme_font_size_override("font_size", 30);
    EXPECT_EQ(primary->get_theme_font_size("font_size"), 30);
    primary->remove_theme_font_size_override("font_size");
    EXPECT_EQ(primary->get_theme_font_size("font_size"), 20);

    // Items missing everywhere come from the built-in theme.
    EXPECT_TRUE(plain->get_theme_stylebox("focus"));
}

TEST_F(ThemeTest, OneThemePerSubtree) {
    auto outer = Theme::create();
    outer->set_color("font_color", "Label", Color::hex(0xff0000));
    auto inner = Theme::create();
    inner->set_color("font_color", "Label", Color::hex(0x00ff00));
    root->set_theme(outer);
    auto* a = add<Label>(root, "a");
    auto* panel = add<VBoxContainer>(root);
    panel->set_theme(inner);
    auto* b = add<Label>(panel, "b");
    EXPECT_EQ(a->get_theme_color("font_color"), Color::hex(0xff0000));
    EXPECT_EQ(b->get_theme_color("font_color"), Color::hex(0x00ff00));
    // The inner theme lacks sizes: they come from further up, then the built-in theme.
    outer->set_default_font_size(22);
    EXPECT_EQ(b->get_theme_font_size("font_size"), 22);
}

TEST_F(ThemeTest, ButtonStatesPickTheirStyles) {
    auto theme = Theme::create();
    const char* states[] = {"normal", "hover", "pressed", "hover_pressed", "disabled"};
    for (int i = 0; i < 5; ++i) theme->set_stylebox(states[i], "Button", box(Color(float(i) / 10, 0, 0)));
    root->set_theme(theme);
    auto* b = add<Button>(root, "B");
    b->set_size({100, 40});
    b->set_toggle_mode(true);
    layout();
    auto bg = [&] {
        b->update_drawing();
        return b->recorded().commands().at(0).color.r;
    };
    EXPECT_FLOAT_EQ(bg(), 0.0f);
    send(InputEvent::mouse_motion({10, 10}, {}));
    EXPECT_FLOAT_EQ(bg(), 0.1f); // hover
    b->set_pressed_no_signal(true);
    EXPECT_FLOAT_EQ(bg(), 0.3f); // hover while pressed
    send(InputEvent::mouse_motion({500, 500}, {}));
    EXPECT_FLOAT_EQ(bg(), 0.2f); // pressed
    b->set_disabled(true);
    EXPECT_FLOAT_EQ(bg(), 0.4f);
    // Flat buttons draw no box, but focus is drawn over everything.
    b->set_disabled(false);
    b->set_flat(true);
    b->grab_focus();
    b->update_drawing();
    const auto& cmds = b->recorded().commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_NE(cmds.front().type, CanvasCommandType::Rect);
}

TEST(StyleBoxTest, FlatBoxGeometryAndMargins) {
    // A border of width 0 draws no border whatever its colour, but keeps margins and radius.
    auto b = StyleBoxFlat::create(Color(0, 0, 1, 1));
    b->border_color = Color(1, 0, 0, 1);
    b->set_corner_radius_all(3);
    b->set_content_margin(SIDE_LEFT, 18);
    b->set_content_margin(SIDE_TOP, 10);
    Canvas c;
    b->draw(c, Rect2(0, 0, 100, 40));
    for (const CanvasCommand& cmd : c.commands()) EXPECT_EQ(cmd.color, Color(0, 0, 1, 1));
    ASSERT_EQ(c.commands().size(), 1u);
    EXPECT_EQ(c.commands()[0].type, CanvasCommandType::Polygon);
    EXPECT_EQ(b->get_margin(SIDE_LEFT), 18);
    EXPECT_EQ(b->get_margin(SIDE_RIGHT), 0); // default: the border width

    // Borders: margins default to them; the fill sits inside; square boxes are plain rects.
    auto sq = StyleBoxFlat::create(Color(0, 0, 0, 1));
    sq->border_width = {3, 0, 0, 1};
    EXPECT_EQ(sq->get_minimum_size(), glm::vec2(3, 1));
    Canvas c2;
    sq->draw(c2, Rect2(10, 10, 50, 20));
    ASSERT_EQ(c2.commands().size(), 3u);
    EXPECT_EQ(c2.commands()[0].rect, Rect2(13, 10, 47, 19));
    EXPECT_EQ(c2.commands()[1].rect, Rect2(10, 29, 50, 1));
    EXPECT_EQ(c2.commands()[2].rect, Rect2(10, 10, 3, 19));

    // A rounded box with one edge: the border quads stay within the rect and cover only that edge.
    auto edged = StyleBoxFlat::create(Color(0, 0, 0, 0));
    edged->border_width = {4, 0, 0, 0};
    edged->set_corner_radius_all(3);
    Canvas c3;
    edged->draw(c3, Rect2(0, 0, 60, 30));
    ASSERT_FALSE(c3.commands().empty());
    for (const CanvasCommand& cmd : c3.commands())
        for (glm::vec2 p : cmd.points) {
            EXPECT_GE(p.x, -0.001f);
            EXPECT_LE(p.x, 4.001f);
            EXPECT_GE(p.y, -0.001f);
            EXPECT_LE(p.y, 30.001f);
        }
    // Huge radii are scaled down so the corners do not overlap.
    auto pill = StyleBoxFlat::create(Color(1, 1, 1, 1));
    pill->set_corner_radius_all(100);
    Canvas c4;
    pill->draw(c4, Rect2(0, 0, 40, 20));
    for (glm::vec2 p : c4.commands().at(0).points) EXPECT_TRUE(Rect2(0, 0, 40.01f, 20.01f).has_point(p));
}

} // namespace
} // namespace engine::test
