// The built-in theme: a neutral dark look so that an unthemed interface is usable and legible.
#include "engine/ui/default_fonts.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"

namespace engine {

namespace {

// Builds a flat box from a fill, one border width and one corner radius for the whole box, and
// margins given per axis: margin_h goes to left and right, margin_v to top and bottom. Callers
// that pass just a fill get no border, radius 3 and margins 8 and 4.
std::shared_ptr<StyleBoxFlat> flat(Color bg, Color border = {0, 0, 0, 0}, float border_w = 0.0f,
                                   float radius = 3.0f, float margin_h = 8.0f, float margin_v = 4.0f) {
    auto b = StyleBoxFlat::create(bg);
    b->border_color = border;
    b->set_border_width_all(border_w);
    b->set_corner_radius_all(radius);
    b->set_content_margin(SIDE_LEFT, margin_h);
    b->set_content_margin(SIDE_RIGHT, margin_h);
    b->set_content_margin(SIDE_TOP, margin_v);
    b->set_content_margin(SIDE_BOTTOM, margin_v);
    return b;
}

std::shared_ptr<Theme> build_default_theme() {
    auto t = Theme::create();
    // default_font() returns null when its file is not found or cannot be loaded, and that null is
    // handed on unchanged.
    t->set_default_font(default_font());
    t->set_default_font_size(16);

    // Shared palette. The boxes and colours below derive their variants from it with lightened(),
    // darkened() and with_alpha(), so a change here shifts several controls at once.
    const Color text(0.875f, 0.875f, 0.875f);
    const Color text_hover(0.95f, 0.95f, 0.95f);
    const Color text_disabled(0.875f, 0.875f, 0.875f, 0.5f);
    const Color accent(0.44f, 0.73f, 0.98f);
    const Color panel(0.21f, 0.24f, 0.29f);
    const Color button(0.1f, 0.1f, 0.1f, 0.6f);

    // Labels
    t->set_color("font_color", "Label", {1, 1, 1, 1});
    // Alpha 0 keeps the shadow invisible whatever the offsets below say; they matter once the
    // colour is overridden.
    t->set_color("font_shadow_color", "Label", {0, 0, 0, 0});
    // The outline colour is opaque but outline_size is 0, so the size alone has to change to bring
    // an outline out.
    t->set_color("font_outline_color", "Label", {0, 0, 0, 1});
    t->set_constant("shadow_offset_x", "Label", 1);
    t->set_constant("shadow_offset_y", "Label", 1);
    t->set_constant("outline_size", "Label", 0);
    t->set_constant("line_spacing", "Label", 3);
    t->set_stylebox("normal", "Label", StyleBoxEmpty::create());

    // Buttons
    t->set_stylebox("normal", "Button", flat(button));
    t->set_stylebox("hover", "Button", flat(button.lightened(0.1f)));
    t->set_stylebox("pressed", "Button", flat({0, 0, 0, 0.6f}));
    t->set_stylebox("hover_pressed", "Button", flat({0, 0, 0, 0.5f}));
    t->set_stylebox("disabled", "Button", flat(button.with_alpha(0.3f)));
    // A transparent fill with a 2 px accent border: the box can lie over another state's box
    // without hiding it.
    t->set_stylebox("focus", "Button", flat({0, 0, 0, 0}, accent, 2.0f));
    t->set_color("font_color", "Button", text);
    t->set_color("font_hover_color", "Button", text_hover);
    t->set_color("font_pressed_color", "Button", accent);
    t->set_color("font_hover_pressed_color", "Button", accent);
    t->set_color("font_focus_color", "Button", text_hover);
    t->set_color("font_disabled_color", "Button", text_disabled);
    t->set_color("icon_normal_color", "Button", {1, 1, 1, 1});
    t->set_color("icon_disabled_color", "Button", {1, 1, 1, 0.4f});
    t->set_constant("h_separation", "Button", 4);
    t->set_constant("outline_size", "Button", 0);
    t->set_color("font_outline_color", "Button", {0, 0, 0, 1});

    // Check box and switch: no background, text after the icon.
    auto empty_margins = StyleBoxEmpty::create();
    empty_margins->set_content_margin(SIDE_LEFT, 2);
    empty_margins->set_content_margin(SIDE_RIGHT, 2);
    empty_margins->set_content_margin(SIDE_TOP, 4);
    empty_margins->set_content_margin(SIDE_BOTTOM, 4);
    for (const char* type : {"CheckBox", "CheckButton"}) {
        // No focus box or font colours are set here for these two types; the Button type they are
        // declared variations of has them.
        t->set_type_variation(type, "Button");
        for (const char* s : {"normal", "pressed", "hover", "hover_pressed", "disabled"})
            t->set_stylebox(s, type, empty_margins);
        t->set_constant("h_separation", type, 6);
    }

    // Panels
    t->set_stylebox("panel", "Panel", flat(panel, {0, 0, 0, 0}, 0, 0, 0, 0));
    t->set_stylebox("panel", "PanelContainer", flat(panel, {0, 0, 0, 0}, 0, 0, 0, 0));

    // Containers
    t->set_constant("separation", "BoxContainer", 4);
    t->set_constant("h_separation", "GridContainer", 4);
    t->set_constant("v_separation", "GridContainer", 4);
    t->set_constant("h_separation", "FlowContainer", 4);
    t->set_constant("v_separation", "FlowContainer", 4);
    for (const char* m : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        t->set_constant(m, "MarginContainer", 0);

    // Line edit
    t->set_stylebox("normal", "LineEdit", flat({0.1f, 0.1f, 0.1f, 0.6f}, {0, 0, 0, 0}, 0, 3, 8, 4));
    t->set_stylebox("focus", "LineEdit", flat({0, 0, 0, 0}, accent, 2.0f));
    // Same fill as "normal" at half its alpha, 0.3 against 0.6, which makes a read-only field look
    // fainter.
    t->set_stylebox("read_only", "LineEdit", flat({0.1f, 0.1f, 0.1f, 0.3f}));
    t->set_color("font_color", "LineEdit", text);
    t->set_color("font_placeholder_color", "LineEdit", text.with_alpha(0.6f));
    t->set_color("font_uneditable_color", "LineEdit", text_disabled);
    t->set_color("caret_color", "LineEdit", text);
    // The selection is translucent, so it tints what it overlaps instead of covering it.
    t->set_color("selection_color", "LineEdit", accent.with_alpha(0.4f));
    t->set_constant("caret_width", "LineEdit", 1);

    // Slider
    t->set_stylebox("slider", "HSlider", flat({0.2f, 0.2f, 0.2f}, {0, 0, 0, 0}, 0, 2, 0, 2));
    t->set_stylebox("grabber_area", "HSlider", flat(accent.darkened(0.3f), {0, 0, 0, 0}, 0, 2, 0, 2));
    // Darkened by 0.2 instead of 0.3, so the highlighted area is the brighter of the two.
    t->set_stylebox("grabber_area_highlight", "HSlider",
                    flat(accent.darkened(0.2f), {0, 0, 0, 0}, 0, 2, 0, 2));
    t->set_constant("grabber_size", "HSlider", 16);

    // Progress bar
    t->set_stylebox("background", "ProgressBar", flat({0.1f, 0.1f, 0.1f, 0.6f}, {0, 0, 0, 0}, 0, 3, 2, 2));
    t->set_stylebox("fill", "ProgressBar", flat(accent.darkened(0.2f), {0, 0, 0, 0}, 0, 3, 2, 2));

    // Option button and its pop-up
    t->set_type_variation("OptionButton", "Button");
    t->set_stylebox("panel", "PopupMenu", flat(panel.darkened(0.3f), {0, 0, 0, 0}, 0, 3, 4, 4));
    t->set_stylebox("hover", "PopupMenu", flat(accent.darkened(0.5f), {0, 0, 0, 0}, 0, 2, 8, 4));
    t->set_color("font_color", "PopupMenu", text);
    t->set_color("font_hover_color", "PopupMenu", {1, 1, 1, 1});
    t->set_constant("v_separation", "PopupMenu", 2);
    t->set_constant("arrow_margin", "OptionButton", 4);

    // Tabs
    t->set_stylebox("tab_selected", "TabBar", flat(panel, {0, 0, 0, 0}, 0, 3, 12, 6));
    t->set_stylebox("tab_unselected", "TabBar", flat(panel.darkened(0.4f), {0, 0, 0, 0}, 0, 3, 12, 6));
    t->set_stylebox("tab_hovered", "TabBar", flat(panel.darkened(0.2f), {0, 0, 0, 0}, 0, 3, 12, 6));
    t->set_stylebox("tab_focus", "TabBar", flat({0, 0, 0, 0}, accent, 2.0f));
    t->set_color("font_selected_color", "TabBar", text_hover);
    t->set_color("font_unselected_color", "TabBar", text.with_alpha(0.7f));
    t->set_color("font_hovered_color", "TabBar", text);
    t->set_constant("h_separation", "TabBar", 2);

    // Scroll bar of scroll containers
    auto track = StyleBoxEmpty::create();
    t->set_stylebox("scroll", "VScrollBar", track);
    // The grabber is white at a rising alpha, 0.2 at rest, 0.35 highlighted and 0.45 pressed, so
    // it brightens whatever lies behind it.
    t->set_stylebox("grabber", "VScrollBar", flat({1, 1, 1, 0.2f}, {0, 0, 0, 0}, 0, 2, 2, 2));
    t->set_stylebox("grabber_highlight", "VScrollBar", flat({1, 1, 1, 0.35f}, {0, 0, 0, 0}, 0, 2, 2, 2));
    t->set_stylebox("grabber_pressed", "VScrollBar", flat({1, 1, 1, 0.45f}, {0, 0, 0, 0}, 0, 2, 2, 2));
    t->set_constant("bar_width", "VScrollBar", 10);

    // Rich log and dialog
    t->set_color("default_color", "RichLog", text);
    t->set_constant("line_separation", "RichLog", 2);
    t->set_stylebox("normal", "RichLog", StyleBoxEmpty::create());
    // Dialog::on_draw fills its whole area with this colour; at alpha 0.6 the interface below is
    // dimmed but still visible.
    t->set_color("shade_color", "Dialog", {0, 0, 0, 0.6f});
    t->set_stylebox("panel", "Dialog", flat(panel, {0, 0, 0, 0}, 0, 4, 16, 16));

    t->set_color("separator_color", "HSeparator", {1, 1, 1, 0.15f});
    t->set_constant("separation", "HSeparator", 8);
    t->set_color("separator_color", "VSeparator", {1, 1, 1, 0.15f});
    t->set_constant("separation", "VSeparator", 8);
    return t;
}

} // namespace

// The theme is built on the first call, which also triggers the load of the default font. Callers
// get a reference to the one static pointer, so a change made through it is seen by all of them.
const std::shared_ptr<Theme>& Theme::default_theme() {
    static std::shared_ptr<Theme> theme = build_default_theme();
    return theme;
}

} // namespace engine
