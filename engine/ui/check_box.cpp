/*
 * Draws a toggle button as a state icon beside a label, for both the tick box and the switch.
 * CheckBox::on_draw does the layout for both; CheckButton changes only the fallback shape, its
 * size, the icon's side and the theme types. Measuring and drawing both take the icon from
 * state_icon, or default_icon_size without one, and must use the same separation rule for the
 * label to fit.
 */
#include "engine/ui/check_box.h"

#include "engine/core/math.h"
#include "engine/ui/font.h"
#include "engine/ui/style_box.h"

#include <cmath>

namespace engine {

CheckBox::CheckBox() : Button() {
    set_name("CheckBox");
    set_toggle_mode(true);
    set_text_alignment(HorizontalAlignment::Left);
}

CheckBox::CheckBox(std::string text) : CheckBox() {
    set_text(std::move(text));
}

void CheckBox::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("CheckBox");
    Button::append_theme_types(out);
}

std::shared_ptr<Texture> CheckBox::state_icon() const {
    const char* name = is_pressed() ? (is_disabled() ? "checked_disabled" : "checked")
                                    : (is_disabled() ? "unchecked_disabled" : "unchecked");
    auto icon = get_theme_icon(name);
    // A theme without disabled icons falls back to the enabled ones. Null after that makes the
    // callers use the drawn shape.
    if (!icon && is_disabled()) icon = get_theme_icon(is_pressed() ? "checked" : "unchecked");
    return icon;
}

glm::vec2 CheckBox::get_minimum_size() const {
    glm::vec2 m = Button::get_minimum_size();
    auto icon = state_icon();
    glm::vec2 is = icon ? glm::vec2(float(icon->width()), float(icon->height())) : default_icon_size();
    // The separation counts only when there is text: a 16 wide icon with a separation of 4 adds
    // 20, or 16 alone without text.
    m.x += is.x + (text().empty() ? 0.0f : float(get_theme_constant("h_separation")));
    float style_h = 0.0f;
    if (auto box = get_theme_stylebox("normal")) style_h = box->get_minimum_size().y;
    m.y = std::max(m.y, is.y + style_h);
    return m;
}

void CheckBox::draw_default_icon(const Rect2& r) {
    Color c = get_theme_color("font_color");
    draw_rect(r, c, false, 2.0f);
    // The tick is a filled square inset by 4 on each side, 8 x 8 in the default 16 x 16 box.
    if (is_pressed()) draw_rect(Rect2(r.position + glm::vec2(4), r.size - glm::vec2(8)), c);
}

void CheckButton::draw_default_icon(const Rect2& r) {
    // The track is two end circles joined by a rectangle. At the default 38 x 20 the radius is 10,
    // the middle part is 18 wide and the knob has radius 7, at the right end when pressed.
    float rad = r.size.y * 0.5f;
    Color track = is_pressed() ? Color(0.44f, 0.73f, 0.98f) : Color(0.3f, 0.3f, 0.3f);
    if (is_disabled()) track = track.darkened(0.5f);
    draw_circle(r.position + glm::vec2(rad, rad), rad, track);
    draw_circle(r.end() - glm::vec2(rad, rad), rad, track);
    draw_rect(Rect2(r.position.x + rad, r.position.y, r.size.x - 2 * rad, r.size.y), track);
    glm::vec2 knob = is_pressed() ? r.end() - glm::vec2(rad, rad) : r.position + glm::vec2(rad, rad);
    draw_circle(knob, rad - 3.0f, Color(0.9f, 0.9f, 0.9f));
}

void CheckBox::on_draw() {
    Rect2 r({0, 0}, size());
    Rect2 content = r;
    if (auto box = get_theme_stylebox(style_name())) {
        box->draw(canvas(), r);
        content = box->content_rect(r);
    }
    auto icon = state_icon();
    glm::vec2 is = icon ? glm::vec2(float(icon->width()), float(icon->height())) : default_icon_size();
    float sep = text().empty() ? 0.0f : float(get_theme_constant("h_separation"));
    // Rounded so the icon starts on a whole unit: 16 high in a content height of 29 gives
    // round(6.5) = 7.
    float iy = std::round(content.position.y + (content.size.y - is.y) * 0.5f);
    Rect2 icon_rect(icon_after_text() ? content.end().x - is.x : content.position.x, iy, is.x, is.y);
    Rect2 text_rect = content;
    if (icon_after_text()) {
        text_rect.size.x -= is.x + sep;
    } else {
        text_rect.position.x += is.x + sep;
        text_rect.size.x -= is.x + sep;
    }
    if (icon)
        draw_texture_rect(icon, icon_rect);
    else
        draw_default_icon(icon_rect);
    // The state icon is already drawn and its space taken out of text_rect, so the label gets no
    // icon.
    draw_label(text_rect, nullptr, false);
    if (has_focus())
        if (auto f = get_theme_stylebox("focus")) f->draw(canvas(), r);
}

CheckButton::CheckButton() : CheckBox() {
    set_name("CheckButton");
}
CheckButton::CheckButton(std::string text) : CheckButton() {
    set_text(std::move(text));
}

void CheckButton::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("CheckButton");
    // Goes straight to Button, so "CheckBox" is not added to the switch's theme types.
    Button::append_theme_types(out);
}

} // namespace engine
