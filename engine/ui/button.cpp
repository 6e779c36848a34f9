/*
 * Measures and draws a button made of a style box, an optional icon and a line of text. on_draw()
 * picks the style box for the current draw_mode(), works out the content rectangle inside it and
 * passes that to draw_label(). Setters that affect the size also call update_minimum_size(), while
 * purely visual ones only queue a redraw.
 */
#include "engine/ui/button.h"

#include "engine/ui/font.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_layout.h"

#include <cmath>

namespace engine {

Button::Button() : BaseButton("Button") {}
Button::Button(std::string text) : BaseButton("Button"), _text(std::move(text)) {}

void Button::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("Button");
    BaseButton::append_theme_types(out);
}

void Button::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void Button::set_icon(std::shared_ptr<Texture> icon) {
    _icon = std::move(icon);
    queue_redraw();
    update_minimum_size();
}

void Button::set_flat(bool flat) {
    _flat = flat;
    queue_redraw();
}

void Button::set_text_alignment(HorizontalAlignment a) {
    _align = a;
    queue_redraw();
}

void Button::set_clip_text(bool clip) {
    _clip = clip;
    queue_redraw();
    update_minimum_size();
}

const char* Button::style_name() const {
    switch (draw_mode()) {
    case DrawMode::Hover:
        return "hover";
    case DrawMode::Pressed:
        return "pressed";
    case DrawMode::HoverPressed:
        // Themes may leave out the combined state; the plain pressed style then stands in, and
        // text_color() does the same for its colour.
        return has_theme_stylebox("hover_pressed") ? "hover_pressed" : "pressed";
    case DrawMode::Disabled:
        return "disabled";
    default:
        return "normal";
    }
}

Color Button::text_color() const {
    switch (draw_mode()) {
    case DrawMode::Disabled:
        return get_theme_color("font_disabled_color");
    case DrawMode::HoverPressed:
        return has_theme_color("font_hover_pressed_color") ? get_theme_color("font_hover_pressed_color")
                                                           : get_theme_color("font_pressed_color");
    case DrawMode::Pressed:
        return get_theme_color("font_pressed_color");
    case DrawMode::Hover:
        return get_theme_color("font_hover_color");
    default:
        // The focus colour applies only in the normal state; hover, pressed and disabled colours
        // take precedence over it.
        return has_focus() && has_theme_color("font_focus_color") ? get_theme_color("font_focus_color")
                                                                  : get_theme_color("font_color");
    }
}

glm::vec2 Button::get_minimum_size() const {
    glm::vec2 m{0, 0};
    auto font = get_theme_font("font");
    int fsize = get_theme_font_size("font_size");
    if (font) {
        float w = _text.empty() ? 0.0f : font->shape(_text, fsize)->width;
        // Clipped text asks for no width but keeps its line height. The height counts even when
        // the text is empty, so a button with a font does not collapse.
        m = {_clip ? 0.0f : std::ceil(w), font->height(fsize)};
    }
    if (_icon) {
        glm::vec2 is{float(_icon->width()), float(_icon->height())};
        // The gap is counted only when there is text to separate from the icon.
        m.x += is.x + (_text.empty() ? 0.0f : float(get_theme_constant("h_separation")));
        m.y = std::max(m.y, is.y);
    }
    // Uses the normal style in every state, so hovering or pressing does not change the minimum
    // size.
    if (auto box = get_theme_stylebox("normal")) m += box->get_minimum_size();
    return m;
}

// Aligns icon, gap and text as one block. With content 100 wide from x = 0, icon 16, gap 4 and
// text 40, the total is 60 and centring starts at 20: icon at 20, text at 40. With icon_right the
// text starts at 20 and the icon goes to the far edge, at 84. If the block is wider than the
// content, centring overhangs both sides.
void Button::draw_label(const Rect2& content, const std::shared_ptr<Texture>& icon, bool icon_right) {
    auto font = get_theme_font("font");
    int fsize = get_theme_font_size("font_size");
    float sep = float(get_theme_constant("h_separation"));
    glm::vec2 is = icon ? glm::vec2(float(icon->width()), float(icon->height())) : glm::vec2(0.0f);
    std::shared_ptr<const ShapedText> shaped = (font && !_text.empty()) ? font->shape(_text, fsize) : nullptr;
    float tw = shaped ? shaped->width : 0.0f;
    float gap = (icon && shaped) ? sep : 0.0f;
    float total = is.x + gap + tw;
    float x = content.position.x;
    if (_align == HorizontalAlignment::Center)
        x += std::round((content.size.x - total) * 0.5f);
    else if (_align == HorizontalAlignment::Right)
        x += content.size.x - total;
    float text_x = icon_right ? x : x + is.x + gap;
    float icon_x = icon_right ? content.end().x - is.x : x;
    if (icon) {
        Color ic = get_theme_color(is_disabled() ? "icon_disabled_color" : "icon_normal_color");
        float iy = std::round(content.position.y + (content.size.y - is.y) * 0.5f);
        draw_texture_rect(icon, Rect2(icon_x, iy, is.x, is.y), ic);
    }
    if (shaped) {
        TextDrawStyle style;
        style.color = text_color();
        style.outline_size = get_theme_constant("outline_size");
        style.outline_color = get_theme_color("font_outline_color");
        float h = font->height(fsize);
        // Centres the line height, then adds the ascent, because glyphs are placed by their
        // baseline and not by their top.
        float baseline = std::round(content.position.y + (content.size.y - h) * 0.5f) + font->ascent(fsize);
        // Only the text is clipped; the icon is already drawn. The push needs the matching pop
        // below, or later drawing would stay clipped.
        if (_clip) canvas().push_clip(content);
        draw_glyph_run(canvas(), *font, fsize, shaped->glyphs, {text_x, baseline}, style);
        if (_clip) canvas().pop_clip();
    }
}

void Button::on_draw() {
    Rect2 r({0, 0}, size());
    Rect2 content = r;
    auto normal = get_theme_stylebox("normal");
    // Starting value for a flat button or a state without a style box, so the label keeps the
    // normal padding even with no background.
    if (normal) content = normal->content_rect(r);
    if (!_flat)
        if (auto box = get_theme_stylebox(style_name())) {
            box->draw(canvas(), r);
            // The style box in use decides the padding, so the label can shift between states if
            // their margins differ.
            content = box->content_rect(r);
        }
    draw_label(content, _icon, false);
    // Drawn last so that the focus style lies over the background and label, and drawn for flat
    // buttons too.
    if (has_focus())
        if (auto f = get_theme_stylebox("focus")) f->draw(canvas(), r);
}

} // namespace engine
