/*
 * Edits one line of UTF-8 text with a caret. The caret and the length limit count code points
 * while the string is indexed in bytes, so edits convert through _byte_of_column. Typing, deleting
 * and clear() end in _changed, which redraws and emits text_changed; set_text only redraws.
 * Drawing also updates the horizontal scroll, which mouse clicks then use to find the column under
 * the pointer.
 */
#include "engine/ui/line_edit.h"

#include "engine/core/utf8.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_layout.h"

#include <cmath>

namespace engine {

namespace {

bool is_editing_key(Key k) {
    switch (k) {
    case Key::Backspace:
    case Key::Delete:
    case Key::Left:
    case Key::Right:
    case Key::Home:
    case Key::End:
    case Key::Enter:
    case Key::KpEnter:
        return true;
    default:
        return false;
    }
}

// Text with control characters removed (a pasted or set text stays on one line).
std::string printable(std::string_view s) {
    // Control characters are dropped, not replaced by spaces: "a", newline, "b" becomes "ab".
    std::string out;
    for (const CodePoint& c : utf8_decode(s))
        if (c.cp >= 0x20 && c.cp != 0x7F) utf8_append(out, c.cp);
    return out;
}

} // namespace

LineEdit::LineEdit() : Control("LineEdit") {
    // Keys are routed to the focused control first, so the field must be able to take focus to be
    // typed in.
    set_focus_mode(FocusMode::All);
}

void LineEdit::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("LineEdit");
    Control::append_theme_types(out);
}

int LineEdit::_length() const {
    return int(utf8_length(_text));
}

// Walks from the start because code points differ in length: in "aéb" column 2 is byte 3, as é
// takes two bytes. A column past the end gives the size of the string.
size_t LineEdit::_byte_of_column(int column) const {
    size_t i = 0;
    for (int c = 0; c < column && i < _text.size(); ++c) i += utf8_decode_at(_text, i).length;
    return i;
}

// Filters, cuts to the maximum length, then pulls the caret back if the new text is shorter. It
// does not emit text_changed, so a handler of that signal can call it without setting itself off
// again.
void LineEdit::set_text(std::string text) {
    text = printable(text);
    if (_max_length > 0 && int(utf8_length(text)) > _max_length) {
        std::string cut;
        int n = 0;
        for (const CodePoint& c : utf8_decode(text)) {
            if (n++ >= _max_length) break;
            utf8_append(cut, c.cp);
        }
        text = std::move(cut);
    }
    _text = std::move(text);
    _caret = std::min(_caret, _length());
    queue_redraw();
}

void LineEdit::set_placeholder(std::string text) {
    _placeholder = std::move(text);
    queue_redraw();
}

void LineEdit::set_max_length(int code_points) {
    _max_length = std::max(0, code_points);
    // Sending the present text through set_text cuts it to the new limit at once. A limit of 0
    // means none.
    set_text(_text);
}

void LineEdit::set_secret(bool secret) {
    _secret = secret;
    queue_redraw();
}

void LineEdit::set_secret_character(uint32_t cp) {
    _secret_char = cp;
    queue_redraw();
}

void LineEdit::set_editable(bool editable) {
    _editable = editable;
    queue_redraw();
}

void LineEdit::set_caret_column(int column) {
    _caret = std::clamp(column, 0, _length());
    queue_redraw();
}

void LineEdit::clear() {
    if (_text.empty()) return;
    _text.clear();
    _caret = 0;
    _changed();
}

void LineEdit::_changed() {
    queue_redraw();
    text_changed.emit(_text);
}

void LineEdit::insert_text_at_caret(std::string_view text) {
    std::string add = printable(text);
    if (_max_length > 0) {
        // With a limit of 5 and 3 code points present, only the first 2 of the new text go in. A
        // full field returns early and emits nothing.
        int room = _max_length - _length();
        if (room <= 0) return;
        std::string cut;
        int n = 0;
        for (const CodePoint& c : utf8_decode(add)) {
            if (n++ >= room) break;
            utf8_append(cut, c.cp);
        }
        add = std::move(cut);
    }
    if (add.empty()) return;
    _text.insert(_byte_of_column(_caret), add);
    _caret += int(utf8_length(add));
    _changed();
}

// One mask character stands for each code point, so columns agree between the shown and the real
// text even though byte offsets may not.
std::string LineEdit::_shown_text() const {
    if (!_secret) return _text;
    std::string out;
    for (int i = 0, n = _length(); i < n; ++i) utf8_append(out, _secret_char);
    return out;
}

// Asks for one line of height but only the caret's width: long text scrolls and does not widen the
// field.
glm::vec2 LineEdit::get_minimum_size() const {
    glm::vec2 m{0, 0};
    if (auto font = get_theme_font("font")) m.y = font->height(get_theme_font_size("font_size"));
    m.x = float(get_theme_constant("caret_width"));
    if (auto box = get_theme_stylebox("normal")) m += box->get_minimum_size();
    return m;
}

// Decides which keys belong to the field. Codes below 0x20 are left out, so Tab and Escape remain
// free for navigation; Ctrl blocks characters but not the editing keys, so Ctrl+Left still counts.
// A read-only field claims none.
bool LineEdit::captures_key(const InputEvent& ev) const {
    if (!_editable || ev.type != InputEventType::Key) return false;
    if (ev.modifiers & (MOD_ALT | MOD_META)) return false; // Alt+Enter and such stay global
    if (is_editing_key(ev.physical)) return true;
    return ev.unicode >= 0x20 && !(ev.modifiers & MOD_CTRL);
}

int LineEdit::_column_at(float x) const {
    auto font = get_theme_font("font");
    if (!font) return 0;
    auto shaped = font->shape(_shown_text(), get_theme_font_size("font_size"));
    float pen = 0.0f;
    int col = 0;
    std::string shown = _shown_text();
    for (const ShapedGlyph& g : shaped->glyphs) {
        // The boundary is the middle of a glyph, so a click lands on the nearer side. With
        // advances of 10, x = 14 gives column 1 and x = 16 gives column 2.
        if (x < pen + g.advance * 0.5f) break;
        pen += g.advance;
        // Columns count code points: the glyph's cluster tells how far we got.
        col = int(utf8_length(std::string_view(shown).substr(0, g.cluster))) + 1;
    }
    return std::min(col, _length());
}

void LineEdit::on_gui_input(InputEvent& ev) {
    if (ev.type == InputEventType::MouseButton && ev.button == MOUSE_LEFT) {
        accept_event();
        if (ev.pressed) {
            float left = 0.0f;
            if (auto box = get_theme_stylebox("normal")) left = box->get_margin(SIDE_LEFT);
            // Undoes the margin and the scroll: a press at 30 with margin 8 and scroll 50 is 72
            // into the text. This comes before the _editable test, so a click moves the caret in a
            // read-only field too.
            set_caret_column(_column_at(ev.position.x - left + _scroll_x));
        }
        return;
    }
    if (ev.type != InputEventType::Key || !ev.pressed) {
        if (ev.type == InputEventType::Key && captures_key(ev)) accept_event(); // its release too
        return;
    }
    if (!_editable) return;
    switch (ev.physical) {
    case Key::Backspace:
        if (_caret > 0) {
            // Removes one code point, so a letter followed by a combining accent loses only the
            // accent. The caret moves before _changed, so a handler already sees text and caret in
            // agreement.
            size_t b = _byte_of_column(_caret - 1), e = _byte_of_column(_caret);
            _text.erase(b, e - b);
            --_caret;
            _changed();
        }
        accept_event();
        return;
    case Key::Delete:
        if (_caret < _length()) {
            size_t b = _byte_of_column(_caret), e = _byte_of_column(_caret + 1);
            _text.erase(b, e - b);
            _changed();
        }
        accept_event();
        return;
    case Key::Left:
        // Stepping past either end is harmless, as set_caret_column clamps: -1 becomes 0.
        set_caret_column(_caret - 1);
        accept_event();
        return;
    case Key::Right:
        set_caret_column(_caret + 1);
        accept_event();
        return;
    case Key::Home:
        set_caret_column(0);
        accept_event();
        return;
    case Key::End:
        set_caret_column(_length());
        accept_event();
        return;
    case Key::Enter:
    case Key::KpEnter:
        accept_event();
        // Holding Enter submits once; its repeats are accepted but ignored.
        if (!ev.echo) text_submitted.emit(_text);
        return;
    default:
        break;
    }
    // The key is accepted even when the length limit refuses the character, so a full field still
    // consumes typing.
    if (captures_key(ev)) {
        std::string s;
        utf8_append(s, ev.unicode);
        insert_text_at_caret(s);
        accept_event();
    }
}

void LineEdit::on_draw() {
    Rect2 r({0, 0}, size());
    auto normal = get_theme_stylebox(_editable ? "normal" : "read_only");
    if (!normal) normal = get_theme_stylebox("normal");
    Rect2 content = r;
    if (normal) {
        normal->draw(canvas(), r);
        content = normal->content_rect(r);
    }
    auto font = get_theme_font("font");
    if (!font) return;
    int fsize = get_theme_font_size("font_size");
    bool show_placeholder = _text.empty() && !_placeholder.empty();
    std::string shown = show_placeholder ? _placeholder : _shown_text();
    auto shaped = font->shape(shown, fsize);

    // Caret x in the text and a scroll that keeps it in view.
    float caret_x = 0.0f;
    if (!show_placeholder) {
        // The byte offset is counted in the shown text, because glyph clusters refer to that
        // string and a mask character may have another length than the one it hides.
        size_t caret_byte = 0;
        for (int c = 0; c < _caret && caret_byte < shown.size(); ++c)
            caret_byte += utf8_decode_at(shown, caret_byte).length;
        for (const ShapedGlyph& g : shaped->glyphs)
            if (g.cluster < caret_byte) caret_x += g.advance;
    }
    // At least 1, so a theme value of 0 still leaves a visible caret.
    float cw = float(std::max(1, get_theme_constant("caret_width")));
    // Three steps, in this order. With content 100 wide and a caret of 1, a caret at 150 scrolls
    // to 51, its right edge on the border. Moving it back to 20 scrolls to 20. If deletion then
    // leaves text 120 wide under a scroll of 51, the last step pulls it back to 21, so no empty
    // gap stays at the right.
    if (caret_x - _scroll_x > content.size.x - cw) _scroll_x = caret_x - content.size.x + cw;
    if (caret_x - _scroll_x < 0.0f) _scroll_x = caret_x;
    if (shaped->width - _scroll_x < content.size.x - cw)
        _scroll_x = std::max(0.0f, shaped->width - content.size.x + cw);

    float h = font->height(fsize);
    float top = std::round(content.position.y + (content.size.y - h) * 0.5f);
    TextDrawStyle style;
    style.color = get_theme_color(show_placeholder ? "font_placeholder_color"
                                                   : (_editable ? "font_color" : "font_uneditable_color"));
    canvas().push_clip(content);
    draw_glyph_run(canvas(), *font, fsize, shaped->glyphs,
                   {content.position.x - _scroll_x, top + font->ascent(fsize)}, style);
    if (has_focus() && _editable)
        draw_rect(Rect2(std::round(content.position.x + caret_x - _scroll_x), top, cw, h),
                  get_theme_color("caret_color"));
    canvas().pop_clip();
    // Drawn after the clip is popped, since the focus style covers the whole field and the clip
    // would cut it to the content area.
    if (has_focus())
        if (auto f = get_theme_stylebox("focus")) f->draw(canvas(), r);
}

} // namespace engine
