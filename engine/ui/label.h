// Label: plain text (never markup), one or more lines.
//
// Theme (type "Label"): font "font", size "font_size", colours "font_color",
// "font_shadow_color", "font_outline_color"; constants "outline_size", "shadow_offset_x",
// "shadow_offset_y", "line_spacing"; style "normal" (background and margins).
//
// Minimum size: the text's size, except that a wrapping label asks only for the height of its
// lines at its current width, and a clipping or ellipsis label only for one line's height.
// Labels let the pointer through by default (mouse filter Ignore).
#pragma once

#include "engine/ui/control.h"
#include "engine/ui/text_layout.h"

#include <string>

namespace engine {

enum class TextOverrun : uint8_t { None, Ellipsis };

class Label : public Control {
public:
    Label();
    explicit Label(std::string text);
    const char* type_name() const override { return "Label"; }

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    void set_horizontal_alignment(HorizontalAlignment a);
    HorizontalAlignment horizontal_alignment() const { return _align_h; }
    void set_vertical_alignment(VerticalAlignment a);
    VerticalAlignment vertical_alignment() const { return _align_v; }
    // Word wrap at the label's width.
    void set_autowrap(bool on);
    bool autowrap() const { return _wrap; }
    // Cut what does not fit the label's rectangle.
    void set_clip_text(bool on);
    bool clip_text() const { return _clip; }
    // Ellipsis ends lines that are too wide (implies one-line minimum width like clipping).
    void set_text_overrun(TextOverrun o);
    TextOverrun text_overrun() const { return _overrun; }

    int line_count() const;
    // Height of one line with the current font and size.
    float line_height() const;
    // The laid-out lines (for tests and custom drawing).
    const std::vector<TextLine>& lines() const;

    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;
    void on_resized() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    void _text_changed();
    float _content_width() const;

    std::string _text;
    HorizontalAlignment _align_h = HorizontalAlignment::Left;
    VerticalAlignment _align_v = VerticalAlignment::Top;
    bool _wrap = false;
    bool _clip = false;
    TextOverrun _overrun = TextOverrun::None;

    // Lines cached for one set of inputs.
    mutable std::vector<TextLine> _lines;
    mutable const Font* _lines_font = nullptr;
    mutable int _lines_size = 0;
    mutable float _lines_width = -1.0f;
    mutable uint64_t _lines_style = 0;
    mutable bool _lines_valid = false;
};

} // namespace engine
