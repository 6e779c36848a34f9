// RichLog: a scrolling log of coloured text. Text is always literal: nothing in it is parsed, so
// server or player text can never change the log's look.
//
// append_text() adds text in one colour to the last line; '\n' starts a new line. Lines wrap at
// the log's width. While following (the default) the newest line stays in view; scrolling up
// stops following until the view is back at the bottom. At most max_lines lines are kept.
// Theme (type "RichLog"): colour "default_color"; constant "line_separation"; font "font", size
// "font_size"; style "normal".
#pragma once

#include "engine/ui/control.h"
#include "engine/ui/text_layout.h"

#include <deque>
#include <string>
#include <vector>

namespace engine {

class RichLog : public Control {
public:
    static constexpr int DEFAULT_MAX_LINES = 500;

    RichLog();
    const char* type_name() const override { return "RichLog"; }

    // A colour with alpha 0 means the theme's "default_color".
    void append_text(std::string_view text, const Color& color = {0, 0, 0, 0});
    void clear();
    int line_count() const { return int(_lines.size()); }
    // The plain text of a line (tests).
    std::string line_text(int index) const;
    void set_max_lines(int n);
    void set_scroll_following(bool on);
    bool is_following() const { return _follow; }
    float scroll() const { return _scroll; }
    float max_scroll() const;
    float content_height() const;

protected:
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    void on_resized() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    struct Span {
        uint32_t begin; // byte offset in the line's text
        Color color;
    };
    struct Line {
        std::string text;
        std::vector<Span> spans;
        // Layout cache
        std::vector<TextLine> rows;
        float width = -1.0f;
        uint64_t style = 0;
        float height = 0.0f;
    };
    void _layout_line(Line& l) const;
    Rect2 _content() const;
    void _pin();

    std::deque<Line> _lines;
    int _max_lines = DEFAULT_MAX_LINES;
    bool _follow = true;
    float _scroll = 0.0f;
};

} // namespace engine
