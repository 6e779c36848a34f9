// Button: a push button with text and an optional icon.
//
// Theme (type "Button"): styles "normal", "hover", "pressed", "hover_pressed", "disabled" by draw
// mode, and "focus" drawn on top while focused; colours "font_color", "font_hover_color",
// "font_pressed_color", "font_hover_pressed_color", "font_focus_color", "font_disabled_color",
// "font_outline_color", "icon_normal_color", "icon_disabled_color"; font "font", size
// "font_size"; constants "h_separation" (icon to text), "outline_size".
// A flat button draws no style box (only the focus one). Children (card content) are laid out by
// their anchors; give them MouseFilter::Ignore so the button gets the clicks.
#pragma once

#include "engine/ui/base_button.h"

#include <string>

namespace engine {

class Button : public BaseButton {
public:
    Button();
    explicit Button(std::string text);
    const char* type_name() const override { return "Button"; }

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    void set_icon(std::shared_ptr<Texture> icon);
    const std::shared_ptr<Texture>& icon() const { return _icon; }
    void set_flat(bool flat);
    bool is_flat() const { return _flat; }
    void set_text_alignment(HorizontalAlignment a);
    HorizontalAlignment text_alignment() const { return _align; }
    // Text that does not fit is cut (and the button may be narrower than its text).
    void set_clip_text(bool clip);

    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;
    // The style box name for the current draw mode.
    const char* style_name() const;
    Color text_color() const;
    // Draws the text (and icon) inside `content`; `icon_right` puts the icon after the text.
    void draw_label(const Rect2& content, const std::shared_ptr<Texture>& icon, bool icon_right);

private:
    std::string _text;
    std::shared_ptr<Texture> _icon;
    bool _flat = false;
    bool _clip = false;
    HorizontalAlignment _align = HorizontalAlignment::Center;
};

} // namespace engine
