/*
 * Checks the game's interface theme, the helpers that build its style boxes and the shape images
 * behind its icons against expected values written out by hand. The first tests call the helpers
 * directly. The ThemeTest cases build a whole theme from the default font, set it on the root and
 * mostly look values up through controls placed below it, so inheritance and fallback between
 * theme types are exercised as well. Expected boxes are assembled by small functions and compared
 * field by field in one place, while icons are checked by sampling single pixels.
 */
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/style_box.h"
#include "engine/ui/tab_bar.h"
#include "engine/ui/theme.h"
#include "game/core/game_colors.h"
#include "game/interface/game_theme.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/game/core/fake_platform.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace orvel;
using namespace orvel::colors;
using engine::Color;
using engine::StyleBox;
using engine::StyleBoxEmpty;
using engine::StyleBoxFlat;

namespace {

constexpr Color WHITE{1, 1, 1, 1};
constexpr Color CLEAR{0, 0, 0, 0};
// Shared by the pressed and hover_pressed rows of both Button and ListRow, so a change to that
// colour in the theme needs one edit here.
constexpr Color PRESSED_BG{0.13f, 0.145f, 0.175f, 0.98f};
// Expected resting background of CardButton and ListRow alike.
constexpr Color ROW_BG{0.07f, 0.078f, 0.094f, 0.92f};

// Alpha sits in the low byte of the packed value, so shifting it out leaves 0xRRGGBB; ACCENT gives
// 0xee8226. This lets a test check the hue of a half-transparent edge pixel apart from its
// coverage.
uint32_t rgb(const Color& c) {
    return c.to_rgba8() >> 8;
}
// The low byte alone, 0 for fully clear and 255 for fully opaque. Eight bits absorb small float
// errors that an exact comparison of the float alpha would report.
int alpha(const Color& c) {
    return int(c.to_rgba8() & 0xff);
}

// What a flat box should be; margins and widths in Side order (left, top, right, bottom).
struct Box {
    Color bg, border;
    std::array<float, 4> width;
    std::array<float, 4> margin;
    float radius;
};

// The common shape in this theme: equal borders, margins of 18 at the sides and 10 above and
// below, radius 3. The margins do not grow with the border width, so a 2 px border still expects
// 18 and 10.
Box boxed(Color bg, Color border, float w) {
    return {bg, border, {w, w, w, w}, {18, 10, 18, 10}, 3};
}
// Starts from a borderless box and widens one side. The side is used directly as an array index,
// so it must be 0 to 3; out-of-range sides are tested with boxed(..., 0) instead.
Box edged(Color bg, Color edge, engine::Side side, float w) {
    Box b = boxed(bg, edge, 0);
    b.width[side] = w;
    return b;
}
// Takes the box by value, so it can wrap a temporary from boxed or edged inside a table row.
Box with_margins(Box b, float m) {
    b.margin = {m, m, m, m};
    return b;
}

// Compares every field exactly, colours included, so a derived shade must be computed with
// darkened or lightened and not typed as a rounded value. The border colour is compared even where
// all widths are 0, which is why invisible borders still have a colour in the tables. The trace
// names the failing box, since all failures point at the same few lines.
void expect_box(const std::shared_ptr<StyleBox>& got, const Box& want, const std::string& what) {
    SCOPED_TRACE(what);
    auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(got);
    // Leaves only this helper, not the calling test: the dereferences below are skipped, and the
    // caller goes on to its next check.
    ASSERT_TRUE(flat) << "not a flat box";
    EXPECT_EQ(flat->bg_color, want.bg);
    EXPECT_EQ(flat->border_color, want.border);
    // One index serves both sides and corners, as there are four of each; the expected radius is
    // the same for all corners.
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(flat->border_width[size_t(s)], want.width[size_t(s)]) << "side " << s;
        EXPECT_EQ(flat->get_margin(engine::Side(s)), want.margin[size_t(s)]) << "side " << s;
        EXPECT_EQ(flat->corner_radius[size_t(s)], want.radius) << "corner " << s;
    }
}

// Tells a deliberately blank box from a missing one: a null pointer gives false here, as does a
// flat box with clear colours.
bool is_empty_box(const std::shared_ptr<StyleBox>& b) {
    return std::dynamic_pointer_cast<StyleBoxEmpty>(b) != nullptr;
}

// A button that shows which state style and text colour it draws.
struct ProbeButton : engine::Button {
    using engine::Button::Button;
    using engine::Button::style_name;
    using engine::Button::text_color;
};

} // namespace

// --- Style-box helpers ---

TEST(ThemeBoxes, MakeBoxMapsItsParametersToTheStyleBox) {
    const Color bg{0.1f, 0.2f, 0.3f, 0.4f};
    const Color border{0.9f, 0.5f, 0.1f, 1.0f};
    // Leaving the width out must mean 2, not the 1 that most boxes in the theme use.
    expect_box(make_box(bg, border), boxed(bg, border, 2), "width omitted");
    expect_box(make_box(bg, border, 1), boxed(bg, border, 1), "width 1");
    // Width 0: nothing of the border colour is drawn, the margins and radius stay.
    auto none = make_box(bg, border, 0);
    expect_box(none, boxed(bg, border, 0), "width 0");
    // With no border the minimum size comes from the margins alone: 18 + 18 = 36 across and 10 +
    // 10 = 20 down.
    EXPECT_EQ(none->get_minimum_size(), glm::vec2(36, 20));
}

TEST(ThemeBoxes, MakeEdgedBordersOneSideOnly) {
    const Color bg{0.1f, 0.1f, 0.1f, 0.9f};
    // Runs through all four sides with a width of 4, which differs from the default of 3, so a
    // helper that ignored its width argument would fail.
    for (int s = 0; s < 4; ++s) {
        auto side = engine::Side(s);
        expect_box(make_edged(bg, ACCENT, side, 4), edged(bg, ACCENT, side, 4), "side " + std::to_string(s));
    }
    expect_box(make_edged(bg, ACCENT, engine::SIDE_BOTTOM), edged(bg, ACCENT, engine::SIDE_BOTTOM, 3),
               "width omitted");
    // A side from nowhere borders nothing (and writes nothing out of place).
    expect_box(make_edged(bg, ACCENT, engine::Side(7)), boxed(bg, ACCENT, 0), "side 7");
    expect_box(make_edged(bg, ACCENT, engine::Side(-1)), boxed(bg, ACCENT, 0), "side -1");
}

// Fixes the arithmetic behind the shades: darkening scales a channel towards 0, lightening moves
// it towards 255. For red 238, darkened(0.08) gives 238 * 0.92 = 218.96, listed as 0xdb (219), and
// lightened(0.08) gives 238 + 17 * 0.08 = 239.36, listed as 0xef (239).
TEST(ThemeColours, AccentShadesRoundToTheListedBytes) {
    struct Case {
        float p;
        bool lighten;
        uint32_t want;
    };
    const Case cases[] = {
        {0.08f, false, 0xdb7823}, {0.10f, false, 0xd67522}, {0.15f, false, 0xca6e20},
        {0.30f, false, 0xa75b1b}, {0.40f, false, 0x8f4e17}, {0.50f, false, 0x774113},
        {0.55f, false, 0x6b3a11}, {0.08f, true, 0xef8c37},  {0.15f, true, 0xf19547},
        {0.30f, true, 0xf3a867},  {0.35f, true, 0xf4ae72},
    };
    for (const Case& c : cases) {
        // Some shades land exactly on half a step (130 * 0.85 = 110.5), where single precision
        // may round either way: each channel must lie within half a step of the listed byte.
        Color shade = c.lighten ? ACCENT.lightened(c.p) : ACCENT.darkened(c.p);
        const float got[3] = {shade.r, shade.g, shade.b};
        for (int ch = 0; ch < 3; ++ch) {
            // Picks red, green, then blue out of the packed value. For 0xdb7823, channel 1 shifts
            // by 8 and leaves 0x78, which is 120.
            float want = float((c.want >> (16 - 8 * ch)) & 0xff);
            // The extra 0.001 leaves room for float error in the exact half-step cases, where the
            // distance to the listed byte is already 0.5.
            EXPECT_NEAR(got[ch] * 255.0f, want, 0.5f + 1e-3f)
                << (c.lighten ? "lightened " : "darkened ") << c.p << " channel " << ch;
        }
        EXPECT_EQ(shade.a, 1.0f);
    }
    // ACCENT is opaque, so the loop alone could not tell a kept alpha from one reset to 1; SURFACE
    // checks that the alpha is carried over from the source colour.
    EXPECT_EQ(SURFACE.darkened(0.5f).a, SURFACE.a);
}

// --- Shape images ---

TEST(ThemeShapes, OnSwitchIsAnAccentPillWithAWhiteKnobAtTheRight) {
    auto img = shape_image(38, 20, ACCENT, IconShape::Pill, WHITE, true);
    ASSERT_EQ(img->width(), 38);
    ASSERT_EQ(img->height(), 20);
    // The corners of the image lie outside the rounded ends and must stay fully clear, or the
    // switch would show a square outline.
    for (auto [x, y] : {std::pair{0, 0}, {37, 0}, {0, 19}, {37, 19}})
        EXPECT_EQ(alpha(img->get_pixel(x, y)), 0);
    // The middle is the accent at full alpha, well left of the knob.
    for (int x = 10; x <= 19; ++x) {
        EXPECT_EQ(rgb(img->get_pixel(x, 10)), 0xee8226u) << x;
        EXPECT_EQ(alpha(img->get_pixel(x, 10)), 255) << x;
    }
    // The knob: radius 7 around (28, 10), i.e. 10 px in from the right end.
    EXPECT_EQ(img->get_pixel(27, 9), WHITE);
    EXPECT_EQ(img->get_pixel(28, 10), WHITE);
    Color rim = img->get_pixel(34, 9); // 6.5 px out: nearly all knob
    EXPECT_GT(rim.g, 0.95f);
    EXPECT_EQ(alpha(rim), 255);
    // The centre of pixel 35 is 7.5 px to the right of the knob's centre, half a pixel past its
    // radius of 7, so no white may be mixed in.
    EXPECT_EQ(rgb(img->get_pixel(35, 9)), 0xee8226u) << "outside the rim";
    EXPECT_EQ(rgb(img->get_pixel(28, 2)), 0xee8226u) << "above the knob";
    // One pixel of soft edge on the rounded end.
    Color edge = img->get_pixel(2, 3);
    EXPECT_GT(edge.a, 0.5f);
    EXPECT_LT(edge.a, 0.65f);
    // Only the alpha fades at the rim. If the colour faded towards black as well, the switch would
    // get a dark fringe.
    EXPECT_EQ(rgb(edge), 0xee8226u);
}

// With the last argument false the two sample points swap roles: (10, 10) is knob and (28, 10) is
// track. Comparing packed bytes keeps the rounding of the image out of the check.
TEST(ThemeShapes, OffSwitchHasItsKnobAtTheLeft) {
    const Color track{0.22f, 0.24f, 0.28f};
    const Color knob{0.72f, 0.75f, 0.8f};
    auto img = shape_image(38, 20, track, IconShape::Pill, knob, false);
    EXPECT_EQ(img->get_pixel(10, 10).to_rgba8(), knob.to_rgba8());
    EXPECT_EQ(img->get_pixel(28, 10).to_rgba8(), track.to_rgba8());
}

// On a square image a pill has no straight part and becomes a disc, so the check box needs no
// shape of its own. With no side given, the knob sits in the centre both ways round.
TEST(ThemeShapes, CheckBoxesAndGrabbersAreDiscs) {
    // Ticked: an 18 x 18 accent disc with a white dot of radius 6 in the middle.
    auto ticked = shape_image(18, 18, ACCENT, IconShape::Pill, WHITE);
    EXPECT_EQ(ticked->get_pixel(8, 8), WHITE);
    EXPECT_EQ(ticked->get_pixel(13, 8), WHITE);          // 5 px out
    EXPECT_EQ(rgb(ticked->get_pixel(16, 8)), 0xee8226u); // 7.5 px out: past the dot
    EXPECT_EQ(alpha(ticked->get_pixel(16, 8)), 255);     // still inside the disc of radius 9
    EXPECT_EQ(alpha(ticked->get_pixel(0, 0)), 0);
    // Without a knob colour there is no dot.
    auto unticked = shape_image(18, 18, {0.22f, 0.24f, 0.28f}, IconShape::Pill);
    EXPECT_EQ(unticked->get_pixel(8, 8).to_rgba8(), Color(0.22f, 0.24f, 0.28f).to_rgba8());

    // A disc fits the smaller side, centred.
    auto wide = shape_image(30, 16, WHITE, IconShape::Disc);
    EXPECT_EQ(alpha(wide->get_pixel(15, 8)), 255);
    EXPECT_EQ(alpha(wide->get_pixel(2, 8)), 0);
    EXPECT_EQ(alpha(wide->get_pixel(27, 8)), 0);
    EXPECT_EQ(alpha(wide->get_pixel(8, 8)), 255);

    // No size, no pixels (and no crash).
    EXPECT_TRUE(shape_image(0, 20, ACCENT, IconShape::Pill)->is_empty());
    // A negative size is handled like zero, and asking for a knob as well must not lead to any
    // drawing.
    EXPECT_TRUE(shape_image(-3, -3, ACCENT, IconShape::Disc, WHITE, true)->is_empty());
    auto icon = shape_icon(16, 16, WHITE, IconShape::Disc);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 16);
    // An icon is drawn once and not tiled, so its texture must not wrap round at the edges.
    EXPECT_FALSE(icon->repeat());
}

// --- The theme ---

class ThemeTest : public engine::test::UiFixture {
protected:
    std::shared_ptr<engine::Font> base, ui, title;
    std::shared_ptr<engine::Theme> theme;

    void SetUp() override {
        // The base fixture goes first, because root is used at the end of this function.
        UiFixture::SetUp();
        base = engine::default_font();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a null font.
        ASSERT_TRUE(base) << "the default interface font is missing";
        ui = make_ui_font(base);
        title = make_title_font(base);
        theme = build_theme(ui, title);
        root->set_theme(theme);
    }
    // Adds a control of the given type two levels below the root. A null variation leaves the
    // plain type in place, which lets tables use nullptr for the row that checks the type itself.
    template <class T> T* under_root(const char* variation = nullptr) {
        // One container between the themed root and the control: the theme is inherited.
        auto* holder = root->add_new<engine::Control>();
        T* c = holder->add_new<T>();
        if (variation) c->set_theme_type_variation(variation);
        return c;
    }
};

TEST_F(ThemeTest, FontsAreVariationsOfTheOneDefaultFont) {
    EXPECT_EQ(ui->variation().embolden, 0.3f);
    EXPECT_EQ(ui->variation().glyph_spacing, 0.0f);
    EXPECT_EQ(title->variation().embolden, 1.0f);
    EXPECT_EQ(title->variation().glyph_spacing, 5.0f);
    // Both fonts must refer to the very same base object; comparing addresses catches a second
    // load of the font that would otherwise look identical.
    EXPECT_EQ(ui->base(), base.get());
    EXPECT_EQ(title->base(), base.get());
    EXPECT_EQ(theme->default_font(), ui);
    EXPECT_EQ(theme->default_font_size(), 18);
    // A missing font yields a missing variation, which build_theme in turn accepts, as the last
    // test in this group shows.
    EXPECT_EQ(make_title_font(nullptr), nullptr);
}

// install_theme makes its own fonts and theme, so their addresses differ from the fixture's. Only
// the underlying base font can be compared by address; the rest is compared by its variation
// values.
TEST_F(ThemeTest, InstalledOnGameAtStart) {
    FakeDevice dev;
    auto game = make_game(dev);
    // Has to fill in both the title font and the theme on the game object.
    install_theme(*game);
    ASSERT_TRUE(game->title_font);
    ASSERT_TRUE(game->theme);
    EXPECT_EQ(game->title_font->base(), base.get());
    EXPECT_EQ(game->title_font->variation().embolden, 1.0f);
    ASSERT_TRUE(game->theme->default_font());
    EXPECT_EQ(game->theme->default_font()->base(), base.get());
    EXPECT_EQ(game->theme->default_font()->variation().embolden, 0.3f);
}

// Each variation overrides colour and size, but only TitleLabel overrides the font; the others
// have to end up with the theme's default font, ui.
TEST_F(ThemeTest, LabelsTakeColourSizeAndFontByVariation) {
    struct Case {
        const char* variation;
        Color color;
        int size;
        bool title_font;
    };
    const Case cases[] = {
        {nullptr, INK, 18, false},        {"HeaderLabel", MUTED, 13, false},  {"TitleLabel", WHITE, 30, true},
        {"MutedLabel", MUTED, 14, false}, {"AccentLabel", ACCENT, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variation ? c.variation : "plain label");
        auto* l = under_root<engine::Label>(c.variation);
        EXPECT_EQ(l->get_theme_color("font_color"), c.color);
        EXPECT_EQ(l->get_theme_font_size("font_size"), c.size);
        EXPECT_EQ(l->get_theme_font("font"), c.title_font ? title : ui);
        if (c.variation) {
            // The link to Label is what lets a variation inherit the entries it does not set
            // itself.
            EXPECT_EQ(theme->variation_base(c.variation), "Label");
        }
    }
}

// Checks every button kind in every state, and whether the box belongs to the kind or is taken
// over from Button.
TEST_F(ThemeTest, ButtonKindsDrawTheirOwnStylesAndFallBackToTheBaseButton) {
    // OWN is a box the type sets itself, BASE is the plain button's box reached by fallback, and
    // EMPTY is a blank box set on purpose. EMPTY matters for focus: without an entry the lookup
    // would fall back and draw the Button's focus frame.
    enum Kind { OWN, BASE, EMPTY };
    struct Case {
        const char* variation;
        const char* state;
        Kind kind;
        Box box;
    };
    const Color dis_bg{0.05f, 0.055f, 0.065f, 0.6f};
    // The box is only read for OWN rows, so the other kinds leave it blank. NavButton rows are
    // written out in full because they have radius 0, while boxed always gives 3. CardButton's
    // focus and disabled boxes keep the usual 18 and 10 margins; only its other four states use
    // 16.
    const Case cases[] = {
        {"Button", "normal", OWN, boxed({0.075f, 0.084f, 0.1f, 0.9f}, LINE, 1)},
        {"Button", "hover", OWN, edged(RAISED, ACCENT, engine::SIDE_LEFT, 3)},
        {"Button", "pressed", OWN, edged(PRESSED_BG, ACCENT, engine::SIDE_LEFT, 4)},
        {"Button", "hover_pressed", OWN, edged(PRESSED_BG, ACCENT, engine::SIDE_LEFT, 4)},
        {"Button", "focus", OWN, boxed(CLEAR, ACCENT.darkened(0.15f), 1)},
        {"Button", "disabled", OWN, boxed(dis_bg, {0.13f, 0.14f, 0.16f}, 1)},

        {"PrimaryButton", "normal", OWN, boxed(ACCENT.darkened(0.08f), ACCENT.lightened(0.15f), 0)},
        {"PrimaryButton", "hover", OWN, boxed(ACCENT.lightened(0.08f), ACCENT.lightened(0.3f), 0)},
        {"PrimaryButton", "pressed", OWN, boxed(ACCENT.darkened(0.3f), ACCENT, 0)},
        {"PrimaryButton", "hover_pressed", BASE, {}},
        {"PrimaryButton", "focus", OWN, boxed(CLEAR, WHITE, 2)},
        {"PrimaryButton", "disabled", OWN, boxed({0.2f, 0.15f, 0.1f, 0.6f}, CLEAR, 0)},

        {"NavButton", "normal", OWN, {CLEAR, CLEAR, {0, 0, 0, 3}, {18, 10, 18, 10}, 0}},
        {"NavButton", "hover", OWN, {{1, 1, 1, 0.04f}, {1, 1, 1, 0.25f}, {0, 0, 0, 3}, {18, 10, 18, 10}, 0}},
        {"NavButton", "pressed", OWN, {{1, 1, 1, 0.06f}, ACCENT, {0, 0, 0, 3}, {18, 10, 18, 10}, 0}},
        {"NavButton", "hover_pressed", OWN, {{1, 1, 1, 0.08f}, ACCENT, {0, 0, 0, 3}, {18, 10, 18, 10}, 0}},
        {"NavButton", "focus", EMPTY, {}},
        {"NavButton", "disabled", BASE, {}},

        {"CardButton", "normal", OWN, with_margins(boxed(ROW_BG, LINE, 1), 16)},
        {"CardButton", "hover", OWN, with_margins(edged(RAISED, ACCENT, engine::SIDE_BOTTOM, 3), 16)},
        {"CardButton", "pressed", OWN, with_margins(edged(RAISED, ACCENT, engine::SIDE_BOTTOM, 3), 16)},
        {"CardButton", "hover_pressed", OWN, with_margins(edged(RAISED, ACCENT, engine::SIDE_BOTTOM, 3), 16)},
        {"CardButton", "focus", OWN, boxed(CLEAR, ACCENT.darkened(0.1f), 1)},
        {"CardButton", "disabled", OWN, boxed({0.05f, 0.055f, 0.065f, 0.7f}, {0.12f, 0.13f, 0.15f}, 1)},

        {"ListRow", "normal", OWN, boxed(ROW_BG, LINE, 1)},
        {"ListRow", "hover", OWN, boxed(RAISED, {0.26f, 0.28f, 0.32f}, 1)},
        {"ListRow", "pressed", OWN, edged(PRESSED_BG, ACCENT, engine::SIDE_LEFT, 4)},
        {"ListRow", "hover_pressed", OWN, edged(PRESSED_BG, ACCENT, engine::SIDE_LEFT, 4)},
        {"ListRow", "focus", EMPTY, {}},
        {"ListRow", "disabled", BASE, {}},
    };
    // The reference for fallback: boxes are compared with this button's by address, so sharing is
    // told apart from an equal copy.
    auto* plain = under_root<engine::Button>();
    for (const Case& c : cases) {
        std::string what = std::string(c.variation) + " " + c.state;
        bool is_base = std::string(c.variation) == "Button";
        // "Button" is the type itself and not a variation, so it is passed on as null.
        auto* b = under_root<engine::Button>(is_base ? nullptr : c.variation);
        auto got = b->get_theme_stylebox(c.state);
        ASSERT_TRUE(got) << what;
        if (c.kind == OWN) expect_box(got, c.box, what);
        if (c.kind == BASE) {
            EXPECT_EQ(got, plain->get_theme_stylebox(c.state)) << what;
        }
        if (c.kind == EMPTY) {
            EXPECT_TRUE(is_empty_box(got)) << what;
        }
        if (!is_base) {
            EXPECT_EQ(theme->variation_base(c.variation), "Button") << what;
            // An OWN box must be a separate object, even if its values happened to match the
            // Button's.
            if (c.kind == OWN) {
                EXPECT_NE(got, plain->get_theme_stylebox(c.state)) << what;
            }
        }
    }
}

// PrimaryButton is the odd one out: dark text on its accent background, except in hover_pressed,
// where its box comes from the plain Button and is nearly black, so the text has to be white.
TEST_F(ThemeTest, ButtonKindsTextColoursAndSizes) {
    const Color dark = Color::hex(0x140d06);
    struct Case {
        const char* variation;
        Color normal, hover, pressed, hover_pressed, focus, disabled;
        int size;
    };
    const Case cases[] = {
        {nullptr, INK, WHITE, WHITE, WHITE, WHITE, FAINT, 18},
        {"PrimaryButton", dark, dark, dark, WHITE, dark, {0.5f, 0.42f, 0.34f}, 20},
        {"NavButton", MUTED, INK, WHITE, WHITE, WHITE, FAINT, 17},
        {"CardButton", INK, WHITE, WHITE, WHITE, WHITE, FAINT, 18},
        {"ListRow", INK, WHITE, WHITE, WHITE, WHITE, FAINT, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variation ? c.variation : "Button");
        auto* b = under_root<engine::Button>(c.variation);
        EXPECT_EQ(b->get_theme_color("font_color"), c.normal);
        EXPECT_EQ(b->get_theme_color("font_hover_color"), c.hover);
        EXPECT_EQ(b->get_theme_color("font_pressed_color"), c.pressed);
        EXPECT_EQ(b->get_theme_color("font_hover_pressed_color"), c.hover_pressed);
        EXPECT_EQ(b->get_theme_color("font_focus_color"), c.focus);
        EXPECT_EQ(b->get_theme_color("font_disabled_color"), c.disabled);
        EXPECT_EQ(b->get_theme_font_size("font_size"), c.size);
        EXPECT_EQ(b->get_theme_font("font"), ui);
    }
}

// Follows the fallback through a live button, from pointer position to draw mode to style and text
// colour, where the tables above only query the theme.
TEST_F(ThemeTest, PrimaryButtonHoveredWhilePressedShowsTheBaseLook) {
    auto* plain = under_root<engine::Button>();
    auto* b = under_root<ProbeButton>("PrimaryButton");
    b->set_text("DEPLOY");
    b->set_toggle_mode(true);
    // Being toggled on keeps the button pressed without a held mouse button, so the pointer
    // position alone decides between HoverPressed and Pressed.
    b->set_pressed_no_signal(true);
    b->set_position({100, 100});
    b->set_size({200, 50});
    // The button covers x 100 to 300 and y 100 to 150. Layout runs before the first event so the
    // hit test sees that rectangle; (200, 125) is its centre.
    layout();
    send(engine::InputEvent::mouse_motion({200, 125}, {0, 0}));
    ASSERT_EQ(b->draw_mode(), engine::BaseButton::DrawMode::HoverPressed);
    EXPECT_EQ(b->get_theme_stylebox(b->style_name()), plain->get_theme_stylebox("hover_pressed"));
    EXPECT_EQ(b->text_color(), WHITE);

    // Outside the button: the toggle still holds, so the mode drops to Pressed and the kind's own
    // box and dark text return.
    send(engine::InputEvent::mouse_motion({600, 500}, {0, 0}));
    ASSERT_EQ(b->draw_mode(), engine::BaseButton::DrawMode::Pressed);
    expect_box(b->get_theme_stylebox(b->style_name()), boxed(ACCENT.darkened(0.3f), ACCENT, 0), "pressed");
    EXPECT_EQ(b->text_color(), Color::hex(0x140d06));
}

// BarPanel and Chip are spelled out because their margins and radii differ from the common box.
// BarPanel has a line at the bottom only and no vertical margins, so it adds no height of its own
// around its content.
TEST_F(ThemeTest, PanelsByVariation) {
    struct Case {
        const char* variation;
        Box box;
    };
    const Case cases[] = {
        {nullptr, boxed(SURFACE, LINE, 1)},
        {"CardPanel", with_margins(boxed({0.075f, 0.084f, 0.1f, 0.92f}, LINE, 1), 16)},
        {"BarPanel", {{0.04f, 0.045f, 0.055f, 0.92f}, LINE, {0, 0, 0, 1}, {18, 0, 18, 0}, 0}},
        {"Chip", {{1, 1, 1, 0.06f}, CLEAR, {0, 0, 0, 0}, {8, 2, 8, 2}, 2}},
    };
    for (const Case& c : cases) {
        std::string what = c.variation ? c.variation : "PanelContainer";
        auto* p = under_root<engine::PanelContainer>(c.variation);
        expect_box(p->get_theme_stylebox("panel"), c.box, what);
        if (c.variation) {
            EXPECT_EQ(theme->variation_base(c.variation), "PanelContainer") << what;
        }
    }
}

TEST_F(ThemeTest, TextFieldsDropDownsAndPopUps) {
    const Color field_bg{0.035f, 0.04f, 0.05f, 0.95f};
    auto* field = under_root<engine::LineEdit>();
    Box normal = boxed(field_bg, LINE, 1);
    // Only the resting box has the narrower side margins of 12; the focus and read-only boxes
    // below expect the common 18.
    normal.margin = {12, 10, 12, 10};
    expect_box(field->get_theme_stylebox("normal"), normal, "normal");
    expect_box(field->get_theme_stylebox("focus"), boxed(field_bg, ACCENT, 1), "focus");
    // The field draws its focus box last: filling it would hide the text.
    EXPECT_FALSE(std::dynamic_pointer_cast<StyleBoxFlat>(field->get_theme_stylebox("focus"))->draw_center);
    expect_box(field->get_theme_stylebox("read_only"), boxed({0.05f, 0.055f, 0.065f, 0.6f}, LINE, 1),
               "read-only");
    EXPECT_EQ(field->get_theme_color("font_color"), INK);
    EXPECT_EQ(field->get_theme_color("font_placeholder_color"), FAINT);
    EXPECT_EQ(field->get_theme_color("caret_color"), ACCENT);
    EXPECT_EQ(field->get_theme_color("selection_color"), ACCENT.darkened(0.4f));

    auto* plain = under_root<engine::Button>();
    auto* choice = under_root<engine::OptionButton>();
    // The drop-down must share the plain button's boxes, not own equal ones, so that a change to
    // the Button style reaches it too.
    for (const char* s : {"normal", "hover", "pressed", "focus"})
        EXPECT_EQ(choice->get_theme_stylebox(s), plain->get_theme_stylebox(s)) << s;

    // The second argument names the theme type to look up, so the pop-up's entries can be read
    // from the root without creating or opening a menu.
    expect_box(root->get_theme_stylebox("panel", "PopupMenu"), boxed(RAISED, LINE, 1), "pop-up panel");
    expect_box(root->get_theme_stylebox("hover", "PopupMenu"), boxed(ACCENT.darkened(0.5f), CLEAR, 0),
               "pop-up item");
    EXPECT_EQ(root->get_theme_color("font_color", "PopupMenu"), INK);
    EXPECT_EQ(root->get_theme_color("font_hover_color", "PopupMenu"), WHITE);
}

// Both kinds share boxes and text colours and differ only in their icons, so one loop covers the
// pair.
TEST_F(ThemeTest, SwitchesAndCheckBoxes) {
    auto* sw = under_root<engine::CheckButton>();
    auto* cb = under_root<engine::CheckBox>();
    // The casts give the list a single element type; two different pointer types could not be
    // deduced as one.
    for (engine::Button* b : {static_cast<engine::Button*>(sw), static_cast<engine::Button*>(cb)}) {
        SCOPED_TRACE(b->type_name());
        // The margins must match in all five states, or the text and icon would shift when the
        // pointer enters or leaves.
        for (const char* s : {"normal", "pressed", "disabled", "hover", "hover_pressed"}) {
            auto box = b->get_theme_stylebox(s);
            ASSERT_TRUE(box) << s;
            EXPECT_EQ(box->get_margin(engine::SIDE_LEFT), 2) << s;
            EXPECT_EQ(box->get_margin(engine::SIDE_RIGHT), 2) << s;
            EXPECT_EQ(box->get_margin(engine::SIDE_TOP), 6) << s;
            EXPECT_EQ(box->get_margin(engine::SIDE_BOTTOM), 6) << s;
            // Covers both hover and hover_pressed, the two states with a faint white wash; the
            // rest are blank boxes that carry margins only.
            bool lit = std::string(s).starts_with("hover");
            if (lit) {
                auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(box);
                ASSERT_TRUE(flat) << s;
                EXPECT_EQ(flat->bg_color, Color(1, 1, 1, 0.03f)) << s;
            } else {
                EXPECT_TRUE(is_empty_box(box)) << s;
            }
        }
        EXPECT_TRUE(is_empty_box(b->get_theme_stylebox("focus")));
        EXPECT_EQ(b->get_theme_color("font_color"), INK);
        // Stays INK, unlike the plain button, whose focused text is white.
        EXPECT_EQ(b->get_theme_color("font_focus_color"), INK);
        EXPECT_EQ(b->get_theme_color("font_hover_color"), WHITE);
        EXPECT_EQ(b->get_theme_color("font_pressed_color"), WHITE);
        EXPECT_EQ(b->get_theme_color("font_hover_pressed_color"), WHITE);
        EXPECT_EQ(b->get_theme_color("font_disabled_color"), MUTED);
    }

    // Switch images: 38 x 20 pills; the mirrored names give the very same images.
    for (const char* name : {"checked", "unchecked", "checked_disabled", "unchecked_disabled"}) {
        auto icon = sw->get_theme_icon(name);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(icon->width(), 38) << name;
        EXPECT_EQ(icon->height(), 20) << name;
        // Comparing the pointers shows that one icon serves both names, so the mirrored switch
        // needs no second image.
        EXPECT_EQ(sw->get_theme_icon(std::string(name) + "_mirrored"), icon) << name;
    }
    auto on_disabled = sw->get_theme_icon("checked_disabled")->image();
    // The knob position tells on from off: when checked, (10, 10) is track and (28, 10) is knob,
    // and for the unchecked image below it is the reverse. The colours alone are only dimmed.
    EXPECT_EQ(on_disabled->get_pixel(10, 10).to_rgba8(), ACCENT.darkened(0.55f).to_rgba8());
    EXPECT_EQ(on_disabled->get_pixel(28, 10).to_rgba8(), Color(0.7f, 0.7f, 0.7f).to_rgba8());
    auto off_disabled = sw->get_theme_icon("unchecked_disabled")->image();
    EXPECT_EQ(off_disabled->get_pixel(10, 10).to_rgba8(), Color(0.4f, 0.42f, 0.46f).to_rgba8());
    EXPECT_EQ(off_disabled->get_pixel(28, 10).to_rgba8(), Color(0.15f, 0.16f, 0.19f).to_rgba8());

    auto ticked = cb->get_theme_icon("checked");
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->width(), 18);
    EXPECT_EQ(ticked->image()->get_pixel(9, 9), WHITE);
    auto unticked = cb->get_theme_icon("unchecked");
    ASSERT_TRUE(unticked);
    EXPECT_EQ(unticked->image()->get_pixel(9, 9).to_rgba8(), Color(0.22f, 0.24f, 0.28f).to_rgba8());
}

TEST_F(ThemeTest, TabsSlidersProgressAndScrollBars) {
    // Builds the expected tab: a 3 px line along the bottom, and 8 px above and below instead of
    // the common 10. The states differ only in background and line colour.
    auto tab = [](Color bg, Color line) {
        Box b = boxed(bg, line, 0);
        b.width[engine::SIDE_BOTTOM] = 3;
        b.margin = {18, 8, 18, 8};
        return b;
    };
    auto* tabs = under_root<engine::TabBar>();
    const Color tab_line{0.18f, 0.19f, 0.22f};
    expect_box(tabs->get_theme_stylebox("tab_unselected"), tab({0.06f, 0.065f, 0.075f, 0.9f}, tab_line),
               "unselected");
    expect_box(tabs->get_theme_stylebox("tab_selected"), tab({0.12f, 0.13f, 0.15f}, ACCENT), "selected");
    expect_box(tabs->get_theme_stylebox("tab_hovered"), tab({0.1f, 0.105f, 0.12f}, tab_line), "hovered");
    EXPECT_TRUE(is_empty_box(tabs->get_theme_stylebox("tab_focus")));
    EXPECT_EQ(tabs->get_theme_color("font_selected_color"), WHITE);
    EXPECT_EQ(tabs->get_theme_color("font_unselected_color"), MUTED);
    EXPECT_EQ(tabs->get_theme_color("font_hovered_color"), INK);
    auto* pages = under_root<engine::TabContainer>();
    // The page has no visible box, only margins: 4 at the sides, 18 above and 10 below.
    expect_box(pages->get_theme_stylebox("panel"), {CLEAR, CLEAR, {0, 0, 0, 0}, {4, 18, 4, 10}, 3}, "page");

    // The track is 3 + 3 px thick; the part before the grabber is the same box in the accent.
    auto* slider = under_root<engine::HSlider>();
    // The light border colour is never drawn, as all widths are 0; it is listed because expect_box
    // compares it anyway.
    Box track{{0.16f, 0.175f, 0.2f}, {0.8f, 0.8f, 0.8f}, {0, 0, 0, 0}, {0, 3, 0, 3}, 2};
    expect_box(slider->get_theme_stylebox("slider"), track, "track");
    EXPECT_EQ(slider->get_theme_stylebox("slider")->get_minimum_size().y, 6);
    // Copied from the track, so both must have the same thickness and radius and the filled part
    // lines up with the rest.
    Box fill = track;
    fill.bg = ACCENT;
    expect_box(slider->get_theme_stylebox("grabber_area"), fill, "fill");
    expect_box(slider->get_theme_stylebox("grabber_area_highlight"), fill, "fill, highlighted");
    struct Grabber {
        const char* name;
        int size;
        Color color;
    };
    for (const Grabber& g :
         {Grabber{"grabber", 16, WHITE}, Grabber{"grabber_highlight", 18, ACCENT.lightened(0.35f)},
          Grabber{"grabber_disabled", 14, {0.45f, 0.47f, 0.52f}}}) {
        auto icon = slider->get_theme_icon(g.name);
        ASSERT_TRUE(icon) << g.name;
        EXPECT_EQ(icon->width(), g.size) << g.name;
        EXPECT_EQ(icon->height(), g.size) << g.name;
        // The middle pixel shows the colour and the corner below must be clear, which together
        // tell a disc from a filled square.
        EXPECT_EQ(icon->image()->get_pixel(g.size / 2, g.size / 2).to_rgba8(), g.color.to_rgba8()) << g.name;
        EXPECT_EQ(alpha(icon->image()->get_pixel(0, 0)), 0) << g.name;
    }

    auto* bar = under_root<engine::ProgressBar>();
    // The progress bar reuses the slider's geometry; only the background changes, and the fill is
    // the very same expectation.
    Box bar_bg = track;
    bar_bg.bg = {0, 0, 0, 0.55f};
    expect_box(bar->get_theme_stylebox("background"), bar_bg, "progress background");
    expect_box(bar->get_theme_stylebox("fill"), fill, "progress fill");
    EXPECT_EQ(bar->get_theme_color("font_color"), WHITE);

    // The scroll bar is as wide as its track's side margins.
    auto* scroll = under_root<engine::ScrollContainer>();
    auto bar_track = scroll->get_theme_stylebox("scroll", "VScrollBar");
    ASSERT_TRUE(bar_track);
    EXPECT_TRUE(is_empty_box(bar_track));
    // The two side margins of 2 add up to the width of 4. The bar_width constant is 0, so the
    // margins alone set the width.
    EXPECT_EQ(bar_track->get_minimum_size().x, 4);
    EXPECT_EQ(scroll->get_theme_constant("bar_width", "VScrollBar"), 0);
    // Side margins of 2 + 2 make the grabber exactly as wide as the track.
    Box grab{{1, 1, 1, 0.09f}, {0.8f, 0.8f, 0.8f}, {0, 0, 0, 0}, {2, 0, 2, 0}, 2};
    expect_box(scroll->get_theme_stylebox("grabber", "VScrollBar"), grab, "grabber");
    // Highlighted and pressed share the brighter fill, so one changed expectation serves both
    // checks.
    grab.bg = {1, 1, 1, 0.22f};
    expect_box(scroll->get_theme_stylebox("grabber_highlight", "VScrollBar"), grab, "grabber, highlighted");
    expect_box(scroll->get_theme_stylebox("grabber_pressed", "VScrollBar"), grab, "grabber, pressed");
}

TEST_F(ThemeTest, WithoutFontsTheEngineDefaultFontIsUsed) {
    // Replaces the fixture's theme on the root before any control is made. Only the fonts fall
    // back to the engine's; the sizes 30 and 18 still come from the game theme.
    root->set_theme(build_theme(nullptr, nullptr));
    auto* t = under_root<engine::Label>("TitleLabel");
    auto* plain = under_root<engine::Label>();
    EXPECT_EQ(t->get_theme_font("font"), engine::Theme::default_theme()->default_font());
    EXPECT_EQ(plain->get_theme_font("font"), engine::Theme::default_theme()->default_font());
    EXPECT_EQ(t->get_theme_font_size("font_size"), 30);
    EXPECT_EQ(plain->get_theme_font_size("font_size"), 18);
}
