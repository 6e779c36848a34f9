/*
 * Draws text inside a styled box and reports the room it needs. Measuring and drawing both go
 * through lines(), which lays the text out once and keeps the result until one of its inputs
 * changes. Setters that affect the lines or the size request go through _text_changed, which drops
 * that cache, queues a redraw and announces a new minimum size; the alignment setters only redraw.
 */
#include "engine/ui/label.h"

#include "engine/ui/font.h"
#include "engine/ui/style_box.h"
#include "engine/ui/style_generation.h"

#include <cmath>

namespace engine {

Label::Label() : Control("Label") {
    set_mouse_filter(MouseFilter::Ignore);
}

Label::Label(std::string text) : Control("Label"), _text(std::move(text)) {
    set_mouse_filter(MouseFilter::Ignore);
}

void Label::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("Label");
    Control::append_theme_types(out);
}

void Label::_text_changed() {
    _lines_valid = false;
    queue_redraw();
    update_minimum_size();
}

void Label::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    _text_changed();
}

void Label::set_horizontal_alignment(HorizontalAlignment a) {
    _align_h = a;
    queue_redraw();
}

void Label::set_vertical_alignment(VerticalAlignment a) {
    _align_v = a;
    queue_redraw();
}

void Label::set_autowrap(bool on) {
    if (on == _wrap) return;
    _wrap = on;
    _text_changed();
}

// Clipping leaves the lines as they are but cuts the height request to one line, so a redraw alone
// would not be enough.
void Label::set_clip_text(bool on) {
    if (on == _clip) return;
    _clip = on;
    _text_changed();
}

void Label::set_text_overrun(TextOverrun o) {
    if (o == _overrun) return;
    _overrun = o;
    _text_changed();
}

// Width left for text once the style's own minimum is taken off: a label 100 wide with a style
// needing 16 gives 84. A label narrower than its style gives 0, which lines() treats as having no
// width yet.
float Label::_content_width() const {
    float w = size().x;
    if (auto box = get_theme_stylebox("normal")) w -= box->get_minimum_size().x;
    return std::max(0.0f, w);
}

const std::vector<TextLine>& Label::lines() const {
    auto font = get_theme_font("font");
    int fsize = get_theme_font_size("font_size");
    bool needs_width = _wrap || _overrun == TextOverrun::Ellipsis;
    // Width joins the cache key only when it shapes the lines. For other labels it stays 0, so a
    // resize does not force a new layout.
    float width = needs_width ? _content_width() : 0.0f;
    // Text, wrap and overrun are not compared here: their setters must clear _lines_valid, and so
    // must a new setting that affects layout. The returned reference is the cache itself, so its
    // contents change at the next rebuild.
    if (_lines_valid && _lines_font == font.get() && _lines_size == fsize && _lines_width == width &&
        _lines_style == style_generation())
        return _lines;
    _lines.clear();
    if (font) {
        TextLayoutOptions opt;
        opt.max_width = width;
        // A label not laid out yet (width 0) keeps its text on one line until it gets a width.
        opt.wrap = _wrap && width > 0.0f;
        opt.ellipsis = _overrun == TextOverrun::Ellipsis && width > 0.0f;
        _lines = layout_text(*font, fsize, _text, opt);
    }
    _lines_font = font.get();
    _lines_size = fsize;
    _lines_width = width;
    _lines_style = style_generation();
    _lines_valid = true;
    return _lines;
}

int Label::line_count() const {
    return int(lines().size());
}

float Label::line_height() const {
    auto font = get_theme_font("font");
    return font ? font->height(get_theme_font_size("font_size")) : 0.0f;
}

glm::vec2 Label::get_minimum_size() const {
    glm::vec2 style{0, 0};
    if (auto box = get_theme_stylebox("normal")) style = box->get_minimum_size();
    const auto& ls = lines();
    float spacing = float(get_theme_constant("line_spacing"));
    float w = 0.0f, h = 0.0f;
    // Spacing goes between lines only: three lines of height 20 with spacing 4 need 68.
    for (size_t i = 0; i < ls.size(); ++i) {
        w = std::max(w, ls[i].width);
        h += ls[i].height() + (i > 0 ? spacing : 0.0f);
    }
    // Asking for the width of the present lines would stop a wrapping label from ever being made
    // narrower.
    if (_wrap) w = 0.0f;
    // Tested last, so clipping or ellipsis overrides the height of a wrapped text as well.
    if (_clip || _overrun == TextOverrun::Ellipsis) {
        w = 0.0f;
        h = ls.empty() ? line_height() : ls[0].height();
    }
    return glm::vec2(std::ceil(w), std::ceil(h)) + style;
}

void Label::on_resized() {
    if (_wrap) {
        // The height needed follows the width.
        glm::vec2 before = get_combined_minimum_size();
        // The old size is read before the lines are dropped and measured at the new width.
        // Announcing only a real difference keeps a resize that leaves the height alone from
        // asking for another layout.
        _lines_valid = false;
        glm::vec2 now = glm::max(custom_minimum_size(), get_minimum_size());
        if (now != before) update_minimum_size();
    }
}

void Label::on_draw() {
    auto font = get_theme_font("font");
    if (!font) return;
    Rect2 area({0, 0}, size());
    if (auto box = get_theme_stylebox("normal")) {
        box->draw(canvas(), area);
        area = box->content_rect(area);
    }
    const auto& ls = lines();
    float spacing = float(get_theme_constant("line_spacing"));
    float total = 0.0f;
    for (size_t i = 0; i < ls.size(); ++i) total += ls[i].height() + (i > 0 ? spacing : 0.0f);
    // With 50 units of height and 21 of text, centring starts 14 down (14.5 floored). Text taller
    // than the area gets a negative offset and sticks out at the top.
    float y = area.position.y;
    if (_align_v == VerticalAlignment::Center)
        y += std::floor((area.size.y - total) * 0.5f);
    else if (_align_v == VerticalAlignment::Bottom)
        y += area.size.y - total;

    TextDrawStyle style;
    style.color = get_theme_color("font_color");
    style.outline_size = get_theme_constant("outline_size");
    style.outline_color = get_theme_color("font_outline_color");
    style.shadow_color = get_theme_color("font_shadow_color");
    style.shadow_offset = {float(get_theme_constant("shadow_offset_x")),
                           float(get_theme_constant("shadow_offset_y"))};

    // The clip covers the whole label, margins included. It has to be popped after the loop, so
    // leave the loop with break, not return.
    if (_clip) canvas().push_clip(Rect2({0, 0}, size()));
    for (const TextLine& line : ls) {
        float x = area.position.x;
        if (_align_h == HorizontalAlignment::Center)
            x += std::round((area.size.x - line.width) * 0.5f);
        else if (_align_h == HorizontalAlignment::Right)
            x += area.size.x - line.width;
        if (_clip && y > size().y) break;
        // Here y is the top of the line; adding the ascent gives the baseline to draw on.
        draw_text_line(canvas(), *font, line, {x, y + line.ascent}, style);
        y += line.height() + spacing;
    }
    if (_clip) canvas().pop_clip();
}

} // namespace engine
