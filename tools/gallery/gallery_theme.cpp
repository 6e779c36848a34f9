/*
 * Builds the gallery's look in code: flat style boxes, colours, font sizes and icons computed
 * pixel by pixel, each stored in a theme under an item name and a widget type.
 * make_gallery_theme() does the assembling, with box() and edged() supplying frames and
 * shape_icon() supplying textures. Widgets find their items by these strings, and gallery.cpp
 * picks variations such as "CardPanel" the same way, so a misspelt name still compiles. Some style
 * boxes are registered under several names, and editing such a box changes every place that uses
 * it.
 */
#include "gallery_theme.h"

#include "engine/render/texture.h"
#include "engine/ui/default_fonts.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace gallery {

// The common starting point for frames: corner radius 3 and content margins of 18 at the sides and
// 10 above and below. Each call makes a new box, so callers can adjust the result without
// affecting others.
std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, float width) {
    auto b = StyleBoxFlat::create(bg);
    b->border_color = border;
    b->set_border_width_all(width);
    b->set_corner_radius_all(3);
    b->set_content_margin(SIDE_LEFT, 18);
    b->set_content_margin(SIDE_RIGHT, 18);
    b->set_content_margin(SIDE_TOP, 10);
    b->set_content_margin(SIDE_BOTTOM, 10);
    return b;
}

// Passes a width of 0 to box() to clear all four borders, then turns on a single side. The content
// margins stay those of box(), so a button's text keeps its place when hovering swaps one kind for
// the other.
std::shared_ptr<StyleBoxFlat> edged(Color bg, Color edge, Side side, float width) {
    auto b = box(bg, edge, 0);
    b->border_width[side] = width;
    return b;
}

// Works out for every pixel its signed distance to the outline, negative inside, and turns that
// into alpha. Shape 1 is a disc and any other value a pill, whose ends are half circles; the pill
// needs w to be at least h.
std::shared_ptr<Texture> shape_icon(int w, int h, Color color, int shape, Color knob, bool knob_right) {
    auto img = Image::create(w, h, ImageFormat::RGBA8);
    float r = float(h) / 2;
    // The knob sits 3 pixels inside the pill's end. For 38 x 20 the end radius is 10 and the knob
    // radius 7, centred at x = 10 on the left or x = 28 on the right.
    float kr = float(h) / 2 - 3;
    glm::vec2 kc = knob_right ? glm::vec2(float(w) - r, float(h) / 2) : glm::vec2(r, float(h) / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measured from the pixel's centre, which keeps the shape symmetrical.
            glm::vec2 p{float(x) + 0.5f, float(y) + 0.5f};
            float d;
            if (shape == 1) {
                d = glm::length(p - glm::vec2(w, h) * 0.5f) - float(std::min(w, h)) / 2;
            } else {
                // Rounded-box distance. As r is half the height, qy is never negative, and d comes
                // out as the distance to the pill's middle segment minus r. For 38 x 20, the
                // corner pixel has qx = qy = 9.5, a length of 13.4 and d = 3.4, so it stays
                // transparent.
                float qx = std::fabs(p.x - float(w) / 2) - (float(w) / 2 - r);
                float qy = std::fabs(p.y - float(h) / 2) - (float(h) / 2 - r);
                d = glm::length(glm::vec2(std::max(qx, 0.0f), std::max(qy, 0.0f))) +
                    std::min(std::max(qx, qy), 0.0f) - r;
            }
            // Coverage falls from 1 at half a pixel inside the outline to 0 at half a pixel
            // outside, with 0.5 right on it. That ramp is the soft edge, and it scales the
            // colour's own alpha.
            Color c = color.with_alpha(color.a * std::clamp(0.5f - d, 0.0f, 1.0f));
            // The default knob has zero alpha, which means no knob at all.
            if (knob.a > 0) {
                float k = std::clamp(0.5f - (glm::length(p - kc) - kr), 0.0f, 1.0f);
                // Over the shape the knob is blended in by its own coverage k. Where the shape is
                // fully transparent there is nothing to blend with, so the knob's colour is used
                // with its alpha scaled by k.
                c = c.a > 0 ? c.lerp(knob, k) : knob.with_alpha(knob.a * k);
            }
            img->set_pixel(x, y, c);
        }
    return Texture::create(img, TextureFilter::Linear, false);
}

GalleryLook make_gallery_theme() {
    GalleryLook look;
    auto base = default_font();
    look.ui_font = Font::create_variation(base, {.embolden = 0.3f, .glyph_spacing = 0.0f});
    look.title_font = Font::create_variation(base, {.embolden = 1.0f, .glyph_spacing = 5.0f});
    auto t = Theme::create();
    // Both pointers refer to the same theme, so everything set through t below is part of the
    // returned look.
    look.theme = t;
    // The default font and size 18 serve every type that has no entry of its own, such as "Label"
    // and "Button".
    t->set_default_font(look.ui_font);
    t->set_default_font_size(18);
    const Color white(1, 1, 1, 1);
    const Color clear(0, 0, 0, 0);

    // Push buttons
    t->set_stylebox("normal", "Button", box({0.075f, 0.084f, 0.1f, 0.9f}, LINE, 1));
    t->set_stylebox("hover", "Button", edged(RAISED, ACCENT, SIDE_LEFT, 3));
    t->set_stylebox("pressed", "Button", edged({0.13f, 0.145f, 0.175f, 0.98f}, ACCENT, SIDE_LEFT, 4));
    // Same look as "pressed", so a held toggle does not change when the pointer passes over it.
    t->set_stylebox("hover_pressed", "Button", edged({0.13f, 0.145f, 0.175f, 0.98f}, ACCENT, SIDE_LEFT, 4));
    // No fill, just an outline, so the style box for the button's current state stays visible
    // underneath.
    t->set_stylebox("focus", "Button", box(clear, ACCENT.darkened(0.15f), 1));
    t->set_stylebox("disabled", "Button", box({0.05f, 0.055f, 0.065f, 0.6f}, {0.13f, 0.14f, 0.16f}, 1));
    t->set_color("font_color", "Button", INK);
    t->set_color("font_hover_color", "Button", white);
    t->set_color("font_pressed_color", "Button", white);
    t->set_color("font_hover_pressed_color", "Button", white);
    t->set_color("font_focus_color", "Button", white);
    t->set_color("font_disabled_color", "Button", FAINT);

    // A variation takes whatever it does not set from its base type. "hover_pressed", for
    // instance, is not set for PrimaryButton and comes from Button.
    t->set_type_variation("PrimaryButton", "Button");
    // Near-black text for the bright orange fill, where the light ink of the other buttons would
    // be hard to read.
    const Color dark_ink = Color::hex(0x140d06);
    t->set_stylebox("normal", "PrimaryButton", box(ACCENT.darkened(0.08f), ACCENT.lightened(0.15f), 0));
    t->set_stylebox("hover", "PrimaryButton", box(ACCENT.lightened(0.08f), ACCENT.lightened(0.3f), 0));
    t->set_stylebox("pressed", "PrimaryButton", box(ACCENT.darkened(0.3f), ACCENT, 0));
    t->set_stylebox("focus", "PrimaryButton", box(clear, white, 2));
    t->set_stylebox("disabled", "PrimaryButton", box({0.2f, 0.15f, 0.1f, 0.6f}, clear, 0));
    for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
        t->set_color(c, "PrimaryButton", dark_ink);
    t->set_color("font_disabled_color", "PrimaryButton", {0.5f, 0.42f, 0.34f});
    t->set_font_size("font_size", "PrimaryButton", 20);

    t->set_type_variation("NavButton", "Button");
    // Square-cornered box with a 3-pixel line along the bottom. The line is present in every
    // state, even when its colour is clear, so the states share the same measurements.
    auto nav = [](Color bg, Color line) {
        auto b = StyleBoxFlat::create(bg);
        b->border_color = line;
        b->border_width[SIDE_BOTTOM] = 3;
        b->set_content_margin(SIDE_LEFT, 18);
        b->set_content_margin(SIDE_RIGHT, 18);
        b->set_content_margin(SIDE_TOP, 10);
        b->set_content_margin(SIDE_BOTTOM, 10);
        return b;
    };
    t->set_stylebox("normal", "NavButton", nav(clear, clear));
    t->set_stylebox("hover", "NavButton", nav({1, 1, 1, 0.04f}, {1, 1, 1, 0.25f}));
    t->set_stylebox("pressed", "NavButton", nav({1, 1, 1, 0.06f}, ACCENT));
    t->set_stylebox("hover_pressed", "NavButton", nav({1, 1, 1, 0.08f}, ACCENT));
    // Empty, so a focused navigation button shows no outline; ListRow does the same.
    t->set_stylebox("focus", "NavButton", StyleBoxEmpty::create());
    t->set_color("font_color", "NavButton", MUTED);
    t->set_color("font_hover_color", "NavButton", INK);
    t->set_font_size("font_size", "NavButton", 17);

    t->set_type_variation("ListRow", "Button");
    t->set_stylebox("normal", "ListRow", box({0.07f, 0.078f, 0.094f, 0.92f}, LINE, 1));
    t->set_stylebox("hover", "ListRow", box(RAISED, {0.26f, 0.28f, 0.32f}, 1));
    t->set_stylebox("pressed", "ListRow", edged({0.13f, 0.145f, 0.175f, 0.98f}, ACCENT, SIDE_LEFT, 4));
    t->set_stylebox("hover_pressed", "ListRow", edged({0.13f, 0.145f, 0.175f, 0.98f}, ACCENT, SIDE_LEFT, 4));
    t->set_stylebox("focus", "ListRow", StyleBoxEmpty::create());

    // Panels
    t->set_stylebox("panel", "PanelContainer", box(SURFACE, LINE, 1));
    t->set_type_variation("CardPanel", "PanelContainer");
    // One box serves both CardPanel and DialogPanel, so a change here alters cards and dialogs
    // alike. The even margin of 16 replaces the 18 and 10 from box().
    auto card = box({0.075f, 0.084f, 0.1f, 0.92f}, LINE, 1);
    card->set_content_margin_all(16);
    t->set_stylebox("panel", "CardPanel", card);
    t->set_type_variation("Chip", "PanelContainer");
    // Chips are small tags, so the margins shrink to 8 and 2 and the corners to 2.
    auto chip = box({1, 1, 1, 0.06f}, clear, 0);
    chip->set_content_margin(SIDE_LEFT, 8);
    chip->set_content_margin(SIDE_RIGHT, 8);
    chip->set_content_margin(SIDE_TOP, 2);
    chip->set_content_margin(SIDE_BOTTOM, 2);
    chip->set_corner_radius_all(2);
    t->set_stylebox("panel", "Chip", chip);
    t->set_type_variation("DialogPanel", "PanelContainer");
    t->set_stylebox("panel", "DialogPanel", card);

    // Labels
    t->set_color("font_color", "Label", INK);
    t->set_type_variation("HeaderLabel", "Label");
    t->set_color("font_color", "HeaderLabel", MUTED);
    t->set_font_size("font_size", "HeaderLabel", 13);
    t->set_type_variation("TitleLabel", "Label");
    // The wide-spaced, bolder font is used by this variation; the other labels keep the default
    // font.
    t->set_font("font", "TitleLabel", look.title_font);
    t->set_font_size("font_size", "TitleLabel", 30);
    t->set_color("font_color", "TitleLabel", white);
    t->set_type_variation("MutedLabel", "Label");
    t->set_color("font_color", "MutedLabel", MUTED);
    t->set_font_size("font_size", "MutedLabel", 14);
    t->set_type_variation("AccentLabel", "Label");
    t->set_color("font_color", "AccentLabel", ACCENT);
    t->set_font_size("font_size", "AccentLabel", 13);

    // Line edit
    auto field = box({0.035f, 0.04f, 0.05f, 0.95f}, LINE, 1);
    field->set_content_margin(SIDE_LEFT, 12);
    field->set_content_margin(SIDE_RIGHT, 12);
    t->set_stylebox("normal", "LineEdit", field);
    // Transparent inside, so the field's own background and text are not covered when it has the
    // focus.
    auto field_focus = box(clear, ACCENT, 1);
    t->set_stylebox("focus", "LineEdit", field_focus);
    t->set_stylebox("read_only", "LineEdit", box({0.05f, 0.055f, 0.065f, 0.6f}, LINE, 1));
    t->set_color("font_color", "LineEdit", INK);
    t->set_color("font_placeholder_color", "LineEdit", FAINT);
    t->set_color("caret_color", "LineEdit", ACCENT);
    t->set_constant("caret_width", "LineEdit", 2);

    // Option button and pop-up
    for (const char* s : {"normal", "hover", "pressed", "focus"})
        if (auto* b = t->find_stylebox(s, "Button")) t->set_stylebox(s, "OptionButton", *b);
    t->set_stylebox("panel", "PopupMenu", box(RAISED, LINE, 1));
    // Margins of 6 above and below instead of 10 keep the highlighted menu row compact.
    auto hover = box(ACCENT.darkened(0.5f), clear, 0);
    hover->set_content_margin(SIDE_TOP, 6);
    hover->set_content_margin(SIDE_BOTTOM, 6);
    t->set_stylebox("hover", "PopupMenu", hover);
    t->set_color("font_color", "PopupMenu", INK);
    t->set_color("font_hover_color", "PopupMenu", white);

    // Switches and check boxes
    auto plain = StyleBoxEmpty::create();
    plain->set_content_margin(SIDE_LEFT, 2);
    plain->set_content_margin(SIDE_RIGHT, 2);
    plain->set_content_margin(SIDE_TOP, 6);
    plain->set_content_margin(SIDE_BOTTOM, 6);
    // Has the same margins as the plain box, so the row does not shift when the pointer enters it.
    // Change the two together.
    auto lit = box({1, 1, 1, 0.03f}, clear, 0);
    lit->set_content_margin(SIDE_LEFT, 2);
    lit->set_content_margin(SIDE_RIGHT, 2);
    lit->set_content_margin(SIDE_TOP, 6);
    lit->set_content_margin(SIDE_BOTTOM, 6);
    for (const char* type : {"CheckBox", "CheckButton"}) {
        t->set_stylebox("normal", type, plain);
        t->set_stylebox("pressed", type, plain);
        t->set_stylebox("disabled", type, plain);
        t->set_stylebox("hover", type, lit);
        t->set_stylebox("hover_pressed", type, lit);
        t->set_stylebox("focus", type, StyleBoxEmpty::create());
        t->set_color("font_disabled_color", type, MUTED);
        t->set_constant("h_separation", type, 10);
    }
    // State is shown twice, by colour and by knob position: accent with the knob on the right for
    // on, grey with the knob on the left for off. The disabled pair below keeps the positions and
    // dims the colours.
    t->set_icon("checked", "CheckButton", shape_icon(38, 20, ACCENT, 0, white, true));
    t->set_icon("unchecked", "CheckButton",
                shape_icon(38, 20, {0.22f, 0.24f, 0.28f}, 0, {0.72f, 0.75f, 0.8f}, false));
    t->set_icon("checked_disabled", "CheckButton",
                shape_icon(38, 20, ACCENT.darkened(0.55f), 0, {0.7f, 0.7f, 0.7f}, true));
    t->set_icon("unchecked_disabled", "CheckButton",
                shape_icon(38, 20, {0.15f, 0.16f, 0.19f}, 0, {0.4f, 0.42f, 0.46f}, false));
    // At 18 x 18 the pill has no straight part and becomes a disc of radius 9 with a knob of
    // radius 6. Both knob positions fall on x = 9, so the last argument makes no difference here.
    t->set_icon("checked", "CheckBox", shape_icon(18, 18, ACCENT, 0, white, false));
    // No knob is passed, so the unchecked box is a plain grey disc.
    t->set_icon("unchecked", "CheckBox", shape_icon(18, 18, {0.22f, 0.24f, 0.28f}, 0));

    // Tabs
    auto tab = [&](Color bg, Color line) {
        auto b = box(bg, line, 0);
        b->border_width[SIDE_BOTTOM] = 3;
        b->set_content_margin(SIDE_TOP, 8);
        b->set_content_margin(SIDE_BOTTOM, 8);
        return b;
    };
    t->set_stylebox("tab_unselected", "TabBar", tab({0.06f, 0.065f, 0.075f, 0.9f}, {0.18f, 0.19f, 0.22f}));
    t->set_stylebox("tab_selected", "TabBar", tab({0.12f, 0.13f, 0.15f, 1}, ACCENT));
    t->set_stylebox("tab_hovered", "TabBar", tab({0.1f, 0.105f, 0.12f, 1}, {0.18f, 0.19f, 0.22f}));
    t->set_stylebox("tab_focus", "TabBar", StyleBoxEmpty::create());
    t->set_color("font_selected_color", "TabBar", white);
    t->set_color("font_unselected_color", "TabBar", MUTED);
    t->set_color("font_hovered_color", "TabBar", INK);
    // Draws nothing and serves for its margins alone, which set the page 18 below the tabs and 4
    // in from the sides.
    auto page = StyleBoxEmpty::create();
    page->set_content_margin(SIDE_TOP, 18);
    page->set_content_margin(SIDE_LEFT, 4);
    page->set_content_margin(SIDE_RIGHT, 4);
    t->set_stylebox("panel", "TabContainer", page);

    // Slider and progress bar
    auto track = StyleBoxFlat::create({0.16f, 0.175f, 0.2f});
    track->set_corner_radius_all(2);
    track->set_content_margin(SIDE_TOP, 3);
    track->set_content_margin(SIDE_BOTTOM, 3);
    // Shared by the slider's filled part, its highlighted state and the progress bar. It has the
    // same radius and margins as the track, so the filled part lines up with the rest.
    auto fill = StyleBoxFlat::create(ACCENT);
    fill->set_corner_radius_all(2);
    fill->set_content_margin(SIDE_TOP, 3);
    fill->set_content_margin(SIDE_BOTTOM, 3);
    t->set_stylebox("slider", "HSlider", track);
    t->set_stylebox("grabber_area", "HSlider", fill);
    t->set_stylebox("grabber_area_highlight", "HSlider", fill);
    // Shape 1 gives discs. The handle grows from 16 to 18 pixels when highlighted and shrinks to
    // 14 when disabled.
    t->set_icon("grabber", "HSlider", shape_icon(16, 16, white, 1));
    t->set_icon("grabber_highlight", "HSlider", shape_icon(18, 18, ACCENT.lightened(0.35f), 1));
    t->set_icon("grabber_disabled", "HSlider", shape_icon(14, 14, {0.45f, 0.47f, 0.52f}, 1));
    auto bar_bg = StyleBoxFlat::create({0, 0, 0, 0.55f});
    bar_bg->set_corner_radius_all(2);
    bar_bg->set_content_margin(SIDE_TOP, 3);
    bar_bg->set_content_margin(SIDE_BOTTOM, 3);
    t->set_stylebox("background", "ProgressBar", bar_bg);
    t->set_stylebox("fill", "ProgressBar", fill);

    // Scroll bar
    auto bar_track = StyleBoxEmpty::create();
    bar_track->set_content_margin(SIDE_LEFT, 2);
    bar_track->set_content_margin(SIDE_RIGHT, 2);
    t->set_stylebox("scroll", "VScrollBar", bar_track);
    auto grab = StyleBoxFlat::create({1, 1, 1, 0.09f});
    grab->set_corner_radius_all(2);
    t->set_stylebox("grabber", "VScrollBar", grab);
    // Used for both the highlighted and the pressed grabber, so pressing it brings no further
    // change.
    auto grab_hi = StyleBoxFlat::create({1, 1, 1, 0.22f});
    grab_hi->set_corner_radius_all(2);
    t->set_stylebox("grabber_highlight", "VScrollBar", grab_hi);
    t->set_stylebox("grabber_pressed", "VScrollBar", grab_hi);
    t->set_constant("bar_width", "VScrollBar", 8);

    // The colour of log text appended without one of its own.
    t->set_color("default_color", "RichLog", INK);
    t->set_font_size("font_size", "RichLog", 15);
    // Applies to boxes without their own override; those made by card() and row() set 8 on the
    // node instead.
    t->set_constant("separation", "BoxContainer", 10);
    t->set_constant("h_separation", "GridContainer", 8);
    t->set_constant("v_separation", "GridContainer", 8);
    t->set_constant("h_separation", "FlowContainer", 6);
    t->set_constant("v_separation", "FlowContainer", 6);
    t->set_color("separator_color", "HSeparator", LINE);
    return look;
}

} // namespace gallery
