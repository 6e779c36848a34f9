/*
 * Keeps a bounded list of text lines with coloured spans and shows the part at the scroll offset.
 * Appending splits the text into lines and marks the changed one for layout. The layout is cached
 * per line and redone when the width or the style generation changes. Measuring needs it too, so
 * asking for the scroll limit can lay out lines. While following is on, _pin() holds the view at
 * the bottom; the wheel turns following off and on.
 */
#include "engine/ui/rich_log.h"

#include "engine/ui/font.h"
#include "engine/ui/style_box.h"
#include "engine/ui/style_generation.h"

#include <cmath>

namespace engine {

RichLog::RichLog() : Control("RichLog") {}

void RichLog::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("RichLog");
    Control::append_theme_types(out);
}

void RichLog::append_text(std::string_view text, const Color& color) {
    // Text continues the last line, so there must be one to continue.
    if (_lines.empty()) _lines.emplace_back();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view part =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        Line& l = _lines.back();
        if (!part.empty()) {
            // The span starts at the byte offset where the new text will begin, so it is stored
            // before the text grows. "ab" and then "cd" give spans at 0 and 2.
            l.spans.push_back({uint32_t(l.text.size()), color});
            l.text += part;
            // Marks the cached layout as stale, so _layout_line() rebuilds it.
            l.width = -1.0f;
        }
        if (nl == std::string_view::npos) break;
        // A trailing newline leaves an empty last line, so the next append starts there; "a\n"
        // makes two lines.
        _lines.emplace_back();
        pos = nl + 1;
    }
    while (int(_lines.size()) > _max_lines) _lines.pop_front();
    _pin();
    queue_redraw();
}

void RichLog::clear() {
    _lines.clear();
    _scroll = 0.0f;
    _follow = true;
    queue_redraw();
}

std::string RichLog::line_text(int index) const {
    return index >= 0 && index < line_count() ? _lines[size_t(index)].text : std::string();
}

void RichLog::set_max_lines(int n) {
    // At least one line is kept, whatever the caller passes.
    _max_lines = std::max(1, n);
    while (int(_lines.size()) > _max_lines) _lines.pop_front();
    queue_redraw();
}

void RichLog::set_scroll_following(bool on) {
    _follow = on;
    _pin();
    queue_redraw();
}

Rect2 RichLog::_content() const {
    Rect2 r({0, 0}, size());
    if (auto box = get_theme_stylebox("normal")) r = box->content_rect(r);
    return r;
}

void RichLog::_layout_line(Line& l) const {
    float w = _content().size.x;
    // Both the wrap width and the theme affect the rows, so either one changing forces a new
    // layout.
    if (l.width == w && l.style == style_generation()) return;
    auto font = get_theme_font("font");
    int fsize = get_theme_font_size("font_size");
    l.rows.clear();
    // With no font the line has no rows and a height of 0, and that result is cached as well.
    l.height = 0.0f;
    if (font) {
        TextLayoutOptions opt;
        opt.max_width = w;
        opt.wrap = w > 0.0f;
        l.rows = layout_text(*font, fsize, l.text, opt);
        for (const TextLine& r : l.rows) l.height += r.height();
    }
    l.width = w;
    l.style = style_generation();
}

float RichLog::content_height() const {
    float sep = float(get_theme_constant("line_separation"));
    float h = 0.0f;
    for (size_t i = 0; i < _lines.size(); ++i) {
        // Only the cached layout is written through the cast; the text and spans stay as they are.
        auto& l = const_cast<Line&>(_lines[i]);
        _layout_line(l);
        // The separation counts between lines only: three lines of 20 with a separation of 2 give
        // 64.
        h += l.height + (i > 0 ? sep : 0.0f);
    }
    return h;
}

float RichLog::max_scroll() const {
    return std::max(0.0f, content_height() - _content().size.y);
}

void RichLog::_pin() {
    if (_follow) _scroll = max_scroll();
    // Also needed when not following, since a wider control or dropped lines can lower the limit
    // below the current offset.
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
}

void RichLog::on_resized() {
    _pin();
    queue_redraw();
}

void RichLog::on_gui_input(InputEvent& ev) {
    if (ev.type != InputEventType::MouseButton || !ev.pressed) return;
    if (ev.button != MOUSE_WHEEL_UP && ev.button != MOUSE_WHEEL_DOWN) return;
    float step = 3.0f * float(get_theme_font_size("font_size"));
    // One notch moves three font sizes, 48 px at size 16. From 80 with a limit of 100, down stops
    // at 100 and up goes to 32.
    _scroll = std::clamp(_scroll + (ev.button == MOUSE_WHEEL_UP ? -step : step), 0.0f, max_scroll());
    // The half pixel of tolerance absorbs rounding in the summed heights.
    _follow = _scroll >= max_scroll() - 0.5f; // back at the bottom: follow again
    queue_redraw();
    accept_event();
}

void RichLog::on_draw() {
    Rect2 r({0, 0}, size());
    if (auto box = get_theme_stylebox("normal")) box->draw(canvas(), r);
    auto font = get_theme_font("font");
    if (!font) return;
    _pin();
    Rect2 content = _content();
    Color def = get_theme_color("default_color");
    float sep = float(get_theme_constant("line_separation"));
    canvas().push_clip(content);
    float y = content.position.y - _scroll;
    for (Line& l : _lines) {
        _layout_line(l);
        // Lines are stacked downwards, so the rest lie below the view too. Lines wholly above it
        // are skipped but still advance y.
        if (y > content.end().y) break;
        if (y + l.height >= content.position.y) {
            float ry = y;
            for (const TextLine& row : l.rows) {
                // Split the row's glyphs where the colour changes.
                auto glyphs = row.glyphs();
                float x = content.position.x;
                size_t i = 0;
                while (i < glyphs.size()) {
                    size_t span = 0;
                    for (size_t s = 0; s < l.spans.size(); ++s)
                        if (l.spans[s].begin <= glyphs[i].cluster) span = s;
                    // Glyph clusters are compared with the spans' byte offsets, and the last span
                    // that starts at or before the glyph wins.
                    uint32_t next_begin = span + 1 < l.spans.size() ? l.spans[span + 1].begin : UINT32_MAX;
                    // The glyph at i lies before next_begin, so j moves at least one step and the
                    // loop ends.
                    size_t j = i;
                    while (j < glyphs.size() && glyphs[j].cluster < next_begin) ++j;
                    TextDrawStyle style;
                    // A colour with zero alpha stands for the theme's default colour.
                    style.color =
                        l.spans.empty() || l.spans[span].color.a <= 0.0f ? def : l.spans[span].color;
                    // The returned x is where the next run of the same row starts.
                    x = draw_glyph_run(canvas(), *font, row.shaped->size, glyphs.subspan(i, j - i),
                                       {x, ry + row.ascent}, style);
                    i = j;
                }
                ry += row.height();
            }
        }
        y += l.height + sep;
    }
    canvas().pop_clip();
}

} // namespace engine
