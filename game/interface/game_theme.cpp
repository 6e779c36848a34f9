// Sections: style-box helpers, shape images, fonts, then the theme by kind of control and its
// installation on Game.
#include "game/interface/game_theme.h"

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/font.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "game/core/game.h"
#include "game/core/game_colors.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace orvel {

using engine::Color;
using engine::StyleBoxEmpty;
using engine::StyleBoxFlat;
using engine::Theme;
using namespace colors;

// --- Style boxes ---

std::shared_ptr<StyleBoxFlat> make_box(Color bg, Color border, float width) {
    auto b = StyleBoxFlat::create(bg);
    b->border_color = border;
    b->set_border_width_all(width);
    b->set_corner_radius_all(3);
    b->set_content_margin(engine::SIDE_LEFT, 18);
    b->set_content_margin(engine::SIDE_RIGHT, 18);
    b->set_content_margin(engine::SIDE_TOP, 10);
    b->set_content_margin(engine::SIDE_BOTTOM, 10);
    return b;
}

std::shared_ptr<StyleBoxFlat> make_edged(Color bg, Color edge, engine::Side side, float width) {
    auto b = make_box(bg, edge, 0);
    // The range check keeps a side outside the four from indexing past border_width. The other
    // three widths stay at the 0 that make_box gave them.
    if (side >= engine::SIDE_LEFT && side <= engine::SIDE_BOTTOM) b->border_width[size_t(side)] = width;
    return b;
}

// --- Shape images ---

std::shared_ptr<engine::Image> shape_image(int w, int h, Color color, IconShape shape, Color knob,
                                           bool knob_right) {
    // Negative sizes are raised to 0, which gives an empty image and the early return below.
    auto img = engine::Image::create(std::max(w, 0), std::max(h, 0), engine::ImageFormat::RGBA8);
    if (img->is_empty()) return img;
    const float fw = float(w), fh = float(h);
    // For a 38 x 20 switch r is 10 and knob_r is 7, and the knob's centre lies at x = 28 on the
    // right or x = 10 on the left. That leaves 3 px of track around the knob.
    const float r = fh / 2;
    const float knob_r = fh / 2 - 3;
    const glm::vec2 knob_c = knob_right ? glm::vec2(fw - r, fh / 2) : glm::vec2(r, fh / 2);
    const glm::vec2 centre{fw / 2, fh / 2};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distances are measured from the middle of the pixel, which keeps the shape symmetric
            // within the image.
            glm::vec2 p{float(x) + 0.5f, float(y) + 0.5f};
            float d; // signed distance to the outline, negative inside
            if (shape == IconShape::Disc) {
                d = glm::length(p - centre) - std::min(fw, fh) / 2;
            } else {
                // qx and qy are distances beyond the straight core of the pill. At 38 x 20 the
                // core reaches 9 px to either side of the centre and has no height, so rounding it
                // by r = 10 makes the two ends.
                float qx = std::fabs(p.x - centre.x) - (fw / 2 - r);
                float qy = std::fabs(p.y - centre.y) - (fh / 2 - r);
                d = glm::length(glm::vec2(std::max(qx, 0.0f), std::max(qy, 0.0f))) +
                    std::min(std::max(qx, qy), 0.0f) - r;
            }
            // Turns distance into coverage over one pixel: d = -0.5 is fully covered, 0 is half
            // and 0.5 is clear. Pixel (0, 9) of a 38 x 20 pill has d of about -0.49 and so is
            // almost solid.
            Color c = color.with_alpha(color.a * std::clamp(0.5f - d, 0.0f, 1.0f));
            if (knob.a > 0) {
                float k = std::clamp(0.5f - (glm::length(p - knob_c) - knob_r), 0.0f, 1.0f);
                // Over a visible track the knob is blended in by its coverage k. Where the track
                // is fully transparent the knob's own colour is used with scaled alpha, so the
                // invisible track colour cannot tint its edge.
                c = c.a > 0 ? c.lerp(knob, k) : knob.with_alpha(knob.a * k);
            }
            img->set_pixel(x, y, c);
        }
    return img;
}

std::shared_ptr<engine::Texture> shape_icon(int w, int h, Color color, IconShape shape, Color knob,
                                            bool knob_right) {
    return engine::Texture::create(shape_image(w, h, color, shape, knob, knob_right),
                                   engine::TextureFilter::Linear, false);
}

// --- Fonts ---

std::shared_ptr<engine::Font> make_ui_font(std::shared_ptr<engine::Font> base) {
    return engine::Font::create_variation(std::move(base), {.embolden = 0.3f, .glyph_spacing = 0.0f});
}

std::shared_ptr<engine::Font> make_title_font(std::shared_ptr<engine::Font> base) {
    return engine::Font::create_variation(std::move(base), {.embolden = 1.0f, .glyph_spacing = 5.0f});
}

// --- The theme ---

namespace {

constexpr Color WHITE{1, 1, 1, 1};
constexpr Color CLEAR{0, 0, 0, 0};
constexpr Color PRESSED_BG{0.13f, 0.145f, 0.175f, 0.98f};
constexpr Color ROW_BG{0.07f, 0.078f, 0.094f, 0.92f};
constexpr Color DISABLED_BG{0.05f, 0.055f, 0.065f, 0.6f};

// The order is left, top, right, bottom, so {18, 10, 18, 10} means 18 at the sides and 10 above
// and below.
void set_margins(engine::StyleBox& b, float left, float top, float right, float bottom) {
    b.set_content_margin(engine::SIDE_LEFT, left);
    b.set_content_margin(engine::SIDE_TOP, top);
    b.set_content_margin(engine::SIDE_RIGHT, right);
    b.set_content_margin(engine::SIDE_BOTTOM, bottom);
}

// Text colours of a button kind; the focus colour shows over the normal state only.
struct ButtonText {
    // Callers fill this by position, so a change in the order of the fields silently moves colours
    // between states.
    Color normal, hover, pressed, focus, disabled;
};

// Leaves font_hover_pressed_color alone: a caller that wants it sets it separately, and a
// variation that does not takes it from its base.
void set_button_text(Theme& t, const char* type, const ButtonText& c) {
    t.set_color("font_color", type, c.normal);
    t.set_color("font_hover_color", type, c.hover);
    t.set_color("font_pressed_color", type, c.pressed);
    t.set_color("font_focus_color", type, c.focus);
    t.set_color("font_disabled_color", type, c.disabled);
}

// Must run before add_fields, which looks up the base button's boxes to hand them to the
// drop-down.
void add_buttons(Theme& t) {
    t.set_stylebox("normal", "Button", make_box({0.075f, 0.084f, 0.1f, 0.9f}, LINE, 1));
    t.set_stylebox("hover", "Button", make_edged(RAISED, ACCENT, engine::SIDE_LEFT, 3));
    // One box serves both pressed states, so an edit to it through this pointer shows in both.
    auto pressed = make_edged(PRESSED_BG, ACCENT, engine::SIDE_LEFT, 4);
    t.set_stylebox("pressed", "Button", pressed);
    t.set_stylebox("hover_pressed", "Button", pressed);
    // The fill is clear, so focus adds just a thin accent frame and leaves the button's own
    // background visible.
    t.set_stylebox("focus", "Button", make_box(CLEAR, ACCENT.darkened(0.15f), 1));
    t.set_stylebox("disabled", "Button", make_box(DISABLED_BG, {0.13f, 0.14f, 0.16f}, 1));
    set_button_text(t, "Button", {INK, WHITE, WHITE, WHITE, FAINT});
    t.set_color("font_hover_pressed_color", "Button", WHITE);

    // Hovered while pressed stays the base button's, style and white text alike.
    t.set_type_variation("PrimaryButton", "Button");
    // With width 0 no border is drawn on these boxes, so the fill alone tells the states apart.
    t.set_stylebox("normal", "PrimaryButton", make_box(ACCENT.darkened(0.08f), ACCENT.lightened(0.15f), 0));
    t.set_stylebox("hover", "PrimaryButton", make_box(ACCENT.lightened(0.08f), ACCENT.lightened(0.3f), 0));
    t.set_stylebox("pressed", "PrimaryButton", make_box(ACCENT.darkened(0.3f), ACCENT, 0));
    // White and 2 px wide: the base button's accent frame would hardly stand out against a fill
    // that is itself a shade of ACCENT.
    t.set_stylebox("focus", "PrimaryButton", make_box(CLEAR, WHITE, 2));
    t.set_stylebox("disabled", "PrimaryButton", make_box({0.2f, 0.15f, 0.1f, 0.6f}, CLEAR, 0));
    const Color dark = Color::hex(0x140d06);
    // The fill is bright here, so the text is dark in every enabled state instead of the base
    // button's light colours.
    set_button_text(t, "PrimaryButton", {dark, dark, dark, dark, {0.5f, 0.42f, 0.34f}});
    t.set_font_size("font_size", "PrimaryButton", 20);

    // Navigation bars: a bottom line only, square corners; disabled is the base button's.
    t.set_type_variation("NavButton", "Button");
    // Built without make_box, which would round the corners, so the margins of 18 and 10 have to
    // be set again here.
    auto nav = [](Color bg, Color line) {
        auto b = StyleBoxFlat::create(bg);
        b->border_color = line;
        b->border_width[engine::SIDE_BOTTOM] = 3;
        set_margins(*b, 18, 10, 18, 10);
        return b;
    };
    // The normal state has the same 3 px line, but clear. Border widths therefore match in all
    // four states and just the colour changes.
    t.set_stylebox("normal", "NavButton", nav(CLEAR, CLEAR));
    t.set_stylebox("hover", "NavButton", nav({1, 1, 1, 0.04f}, {1, 1, 1, 0.25f}));
    t.set_stylebox("pressed", "NavButton", nav({1, 1, 1, 0.06f}, ACCENT));
    t.set_stylebox("hover_pressed", "NavButton", nav({1, 1, 1, 0.08f}, ACCENT));
    // An empty box has to be set explicitly; with none, the lookup would reach the base button's
    // accent frame.
    t.set_stylebox("focus", "NavButton", StyleBoxEmpty::create());
    // Focus and disabled text are not set and come from the base button, so a focused bar button
    // shows WHITE where an unfocused one shows MUTED.
    t.set_color("font_color", "NavButton", MUTED);
    t.set_color("font_hover_color", "NavButton", INK);
    t.set_color("font_pressed_color", "NavButton", WHITE);
    t.set_color("font_hover_pressed_color", "NavButton", WHITE);
    t.set_font_size("font_size", "NavButton", 17);

    t.set_type_variation("CardButton", "Button");
    auto card = make_box(ROW_BG, LINE, 1);
    // Replaces the uneven 18 and 10 margins of make_box. The lit box below needs the same 16, or
    // the content margins would change on hover.
    card->set_content_margin_all(16);
    t.set_stylebox("normal", "CardButton", card);
    auto card_lit = make_edged(RAISED, ACCENT, engine::SIDE_BOTTOM, 3);
    card_lit->set_content_margin_all(16);
    // Hover and press share one box, and the base button's text is WHITE in both, so a card looks
    // the same in either.
    for (const char* s : {"hover", "pressed", "hover_pressed"}) t.set_stylebox(s, "CardButton", card_lit);
    t.set_stylebox("focus", "CardButton", make_box(CLEAR, ACCENT.darkened(0.1f), 1));
    t.set_stylebox("disabled", "CardButton",
                   make_box({0.05f, 0.055f, 0.065f, 0.7f}, {0.12f, 0.13f, 0.15f}, 1));

    t.set_type_variation("ListRow", "Button");
    t.set_stylebox("normal", "ListRow", make_box(ROW_BG, LINE, 1));
    t.set_stylebox("hover", "ListRow", make_box(RAISED, {0.26f, 0.28f, 0.32f}, 1));
    auto row_pressed = make_edged(PRESSED_BG, ACCENT, engine::SIDE_LEFT, 4);
    t.set_stylebox("pressed", "ListRow", row_pressed);
    t.set_stylebox("hover_pressed", "ListRow", row_pressed);
    // Hides the base button's focus frame, as for NavButton; the disabled box is left to the base.
    t.set_stylebox("focus", "ListRow", StyleBoxEmpty::create());
}

void add_panels(Theme& t) {
    t.set_stylebox("panel", "PanelContainer", make_box(SURFACE, LINE, 1));

    t.set_type_variation("CardPanel", "PanelContainer");
    auto card = make_box({0.075f, 0.084f, 0.1f, 0.92f}, LINE, 1);
    card->set_content_margin_all(16);
    t.set_stylebox("panel", "CardPanel", card);

    t.set_type_variation("BarPanel", "PanelContainer");
    // LINE is drawn along the bottom only. The top and bottom margins are cleared below, while the
    // 18 px at the sides stay.
    auto bar = make_edged({0.04f, 0.045f, 0.055f, 0.92f}, LINE, engine::SIDE_BOTTOM, 1);
    bar->set_corner_radius_all(0);
    bar->set_content_margin(engine::SIDE_TOP, 0);
    bar->set_content_margin(engine::SIDE_BOTTOM, 0);
    t.set_stylebox("panel", "BarPanel", bar);

    t.set_type_variation("Chip", "PanelContainer");
    auto chip = make_box({1, 1, 1, 0.06f}, CLEAR, 0);
    // Much tighter than make_box's margins, so the chip stays close around its content.
    set_margins(*chip, 8, 2, 8, 2);
    chip->set_corner_radius_all(2);
    t.set_stylebox("panel", "Chip", chip);
}

void add_labels(Theme& t, const std::shared_ptr<engine::Font>& title_font) {
    t.set_color("font_color", "Label", INK);
    t.set_type_variation("HeaderLabel", "Label");
    t.set_color("font_color", "HeaderLabel", MUTED);
    t.set_font_size("font_size", "HeaderLabel", 13);
    t.set_type_variation("TitleLabel", "Label");
    // With no title font nothing is stored, and the label's font is found through the usual
    // fallback instead of being a null entry.
    if (title_font) t.set_font("font", "TitleLabel", title_font);
    t.set_font_size("font_size", "TitleLabel", 30);
    t.set_color("font_color", "TitleLabel", WHITE);
    t.set_type_variation("MutedLabel", "Label");
    t.set_color("font_color", "MutedLabel", MUTED);
    t.set_font_size("font_size", "MutedLabel", 14);
    t.set_type_variation("AccentLabel", "Label");
    t.set_color("font_color", "AccentLabel", ACCENT);
    t.set_font_size("font_size", "AccentLabel", 13);
}

void add_fields(Theme& t) {
    const Color field_bg{0.035f, 0.04f, 0.05f, 0.95f};
    // Only the side margins are narrowed to 12; the 10 px above and below stay from make_box.
    auto field = make_box(field_bg, LINE, 1);
    field->set_content_margin(engine::SIDE_LEFT, 12);
    field->set_content_margin(engine::SIDE_RIGHT, 12);
    t.set_stylebox("normal", "LineEdit", field);
    // The field draws its focus box over the text, so this one keeps the background colour
    // without filling: the look is the same background with an accent border.
    auto focus = make_box(field_bg, ACCENT, 1);
    focus->draw_center = false;
    t.set_stylebox("focus", "LineEdit", focus);
    t.set_stylebox("read_only", "LineEdit", make_box(DISABLED_BG, LINE, 1));
    t.set_color("font_color", "LineEdit", INK);
    t.set_color("font_placeholder_color", "LineEdit", FAINT);
    t.set_color("caret_color", "LineEdit", ACCENT);
    t.set_color("selection_color", "LineEdit", ACCENT.darkened(0.4f));

    // The drop-down shares the very boxes of the base button.
    for (const char* s : {"normal", "hover", "pressed", "focus"})
        if (const auto* b = t.find_stylebox(s, "Button")) t.set_stylebox(s, "OptionButton", *b);
    t.set_stylebox("panel", "PopupMenu", make_box(RAISED, LINE, 1));
    // The highlighted entry is marked by its dark accent fill alone, since width 0 draws no
    // border.
    t.set_stylebox("hover", "PopupMenu", make_box(ACCENT.darkened(0.5f), CLEAR, 0));
    t.set_color("font_color", "PopupMenu", INK);
    t.set_color("font_hover_color", "PopupMenu", WHITE);
}

void add_toggles(Theme& t) {
    // plain and lit have equal margins, so hovering adds a faint background without changing the
    // space around the content.
    auto plain = StyleBoxEmpty::create();
    set_margins(*plain, 2, 6, 2, 6);
    auto lit = StyleBoxFlat::create({1, 1, 1, 0.03f});
    set_margins(*lit, 2, 6, 2, 6);
    for (const char* type : {"CheckBox", "CheckButton"}) {
        // Both control types and all three states share the one plain box, so it must not be
        // altered for a single one of them later.
        for (const char* s : {"normal", "pressed", "disabled"}) t.set_stylebox(s, type, plain);
        t.set_stylebox("hover", type, lit);
        t.set_stylebox("hover_pressed", type, lit);
        t.set_stylebox("focus", type, StyleBoxEmpty::create());
        // The focus colour equals the normal one and the focus box is empty, so focus by itself
        // does not change how a toggle looks.
        set_button_text(t, type, {INK, WHITE, WHITE, INK, MUTED});
        t.set_color("font_hover_pressed_color", type, WHITE);
    }

    struct SwitchImage {
        const char* name;
        Color track, knob;
        // Puts the knob at the right end when true, at the left when false.
        bool on;
    };
    const SwitchImage switches[] = {
        {"checked", ACCENT, WHITE, true},
        {"unchecked", {0.22f, 0.24f, 0.28f}, {0.72f, 0.75f, 0.8f}, false},
        {"checked_disabled", ACCENT.darkened(0.55f), {0.7f, 0.7f, 0.7f}, true},
        {"unchecked_disabled", {0.15f, 0.16f, 0.19f}, {0.4f, 0.42f, 0.46f}, false},
    };
    for (const SwitchImage& s : switches) {
        // The track is a 38 x 20 pill with a knob of radius 7. A new texture is made for each of
        // the four states.
        auto icon = shape_icon(38, 20, s.track, IconShape::Pill, s.knob, s.on);
        t.set_icon(s.name, "CheckButton", icon);
        // Right-to-left layouts show the same images.
        t.set_icon(std::string(s.name) + "_mirrored", "CheckButton", icon);
    }
    // At equal sides the pill is a disc of radius 9, and the knob's left and right positions
    // coincide at its centre. Checked is thus a white dot of radius 6 on ACCENT; unchecked passes
    // no knob, and the default alpha of 0 draws none.
    t.set_icon("checked", "CheckBox", shape_icon(18, 18, ACCENT, IconShape::Pill, WHITE));
    t.set_icon("unchecked", "CheckBox", shape_icon(18, 18, {0.22f, 0.24f, 0.28f}, IconShape::Pill));
}

void add_tabs(Theme& t) {
    auto tab = [](Color bg, Color line) {
        auto b = make_box(bg, line, 0);
        // All tab states carry this 3 px line, so selecting or hovering a tab recolours it without
        // changing the border widths.
        b->border_width[engine::SIDE_BOTTOM] = 3;
        b->set_content_margin(engine::SIDE_TOP, 8);
        b->set_content_margin(engine::SIDE_BOTTOM, 8);
        return b;
    };
    const Color tab_line{0.18f, 0.19f, 0.22f};
    t.set_stylebox("tab_unselected", "TabBar", tab({0.06f, 0.065f, 0.075f, 0.9f}, tab_line));
    t.set_stylebox("tab_selected", "TabBar", tab({0.12f, 0.13f, 0.15f}, ACCENT));
    t.set_stylebox("tab_hovered", "TabBar", tab({0.1f, 0.105f, 0.12f}, tab_line));
    // Tabs show no focus mark of their own; selection is told by the accent line and the white
    // text.
    t.set_stylebox("tab_focus", "TabBar", StyleBoxEmpty::create());
    t.set_color("font_selected_color", "TabBar", WHITE);
    t.set_color("font_unselected_color", "TabBar", MUTED);
    t.set_color("font_hovered_color", "TabBar", INK);
    // Invisible, and there just for its margins: 18 separates the page from the tabs, 4 is kept at
    // the sides, and the bottom keeps make_box's 10.
    auto page = make_box(CLEAR, CLEAR, 0);
    page->set_content_margin(engine::SIDE_TOP, 18);
    page->set_content_margin(engine::SIDE_LEFT, 4);
    page->set_content_margin(engine::SIDE_RIGHT, 4);
    t.set_stylebox("panel", "TabContainer", page);
}

void add_ranges(Theme& t) {
    // A slider's track is as thick as its top and bottom margins together (3 + 3 px).
    auto bar = [](Color c) {
        auto b = StyleBoxFlat::create(c);
        b->set_corner_radius_all(2);
        b->set_content_margin(engine::SIDE_TOP, 3);
        b->set_content_margin(engine::SIDE_BOTTOM, 3);
        return b;
    };
    // The same box fills the slider, its highlight and the progress bar, so all three change
    // together.
    auto fill = bar(ACCENT);
    t.set_stylebox("slider", "HSlider", bar({0.16f, 0.175f, 0.2f}));
    t.set_stylebox("grabber_area", "HSlider", fill);
    t.set_stylebox("grabber_area_highlight", "HSlider", fill);
    // The three sizes make the handle grow from 16 to 18 px when highlighted and shrink to 14 when
    // disabled.
    t.set_icon("grabber", "HSlider", shape_icon(16, 16, WHITE, IconShape::Disc));
    t.set_icon("grabber_highlight", "HSlider", shape_icon(18, 18, ACCENT.lightened(0.35f), IconShape::Disc));
    t.set_icon("grabber_disabled", "HSlider", shape_icon(14, 14, {0.45f, 0.47f, 0.52f}, IconShape::Disc));

    t.set_stylebox("background", "ProgressBar", bar({0, 0, 0, 0.55f}));
    t.set_stylebox("fill", "ProgressBar", fill);
    t.set_color("font_color", "ProgressBar", WHITE);

    // The bar is as wide as the track's side margins (2 + 2 px): no width of its own.
    auto track = StyleBoxEmpty::create();
    track->set_content_margin(engine::SIDE_LEFT, 2);
    track->set_content_margin(engine::SIDE_RIGHT, 2);
    t.set_stylebox("scroll", "VScrollBar", track);
    t.set_constant("bar_width", "VScrollBar", 0);
    // Side margins of 2 + 2 match the track's, so the handle is as wide as the track. The white
    // fill differs between states by alpha alone.
    auto grabber = [](float alpha) {
        auto b = StyleBoxFlat::create({1, 1, 1, alpha});
        b->set_corner_radius_all(2);
        b->set_content_margin(engine::SIDE_LEFT, 2);
        b->set_content_margin(engine::SIDE_RIGHT, 2);
        return b;
    };
    t.set_stylebox("grabber", "VScrollBar", grabber(0.09f));
    auto lit = grabber(0.22f);
    t.set_stylebox("grabber_highlight", "VScrollBar", lit);
    t.set_stylebox("grabber_pressed", "VScrollBar", lit);
}

} // namespace

std::shared_ptr<Theme> build_theme(std::shared_ptr<engine::Font> ui_font,
                                   std::shared_ptr<engine::Font> title_font) {
    // Each add_ function writes its own entries into this one theme. The order matters in one
    // place: add_buttons has to come before add_fields, whose OptionButton boxes are looked up
    // from Button and would be skipped if not yet set.
    auto t = Theme::create();
    if (ui_font) t->set_default_font(std::move(ui_font));
    t->set_default_font_size(THEME_FONT_SIZE);
    add_buttons(*t);
    add_panels(*t);
    add_labels(*t, title_font);
    add_fields(*t);
    add_toggles(*t);
    add_tabs(*t);
    add_ranges(*t);
    return t;
}

void install_theme(Game& game) {
    // Both fonts are made from this one object, which is why a fallback face added to it later
    // reaches each of them.
    std::shared_ptr<engine::Font> base = engine::default_font();
    // Has to be set before the next line, which reads it. Game and the theme's TitleLabel then use
    // the same title font object.
    game.title_font = make_title_font(base);
    game.theme = build_theme(make_ui_font(base), game.title_font);
}

} // namespace orvel
