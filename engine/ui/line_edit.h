// LineEdit: a one-line text field.
//
// While focused it takes typed characters and its editing keys (Backspace, Delete, Left, Right,
// Home, End, Enter) before any global key: Gui asks captures_key() from its priority-0 hook, so
// typing "P" never pauses the game. Enter emits text_submitted. Text is plain UTF-8; max_length
// counts code points (0 = unlimited); secret mode shows one mask character per code point.
// Theme (type "LineEdit"): styles "normal", "focus" (drawn over normal), "read_only"; colours
// "font_color", "font_placeholder_color", "font_uneditable_color", "caret_color"; constant
// "caret_width"; font "font", size "font_size".
#pragma once

#include "engine/ui/control.h"

#include <string>

namespace engine {

class LineEdit : public Control {
public:
    LineEdit();
    const char* type_name() const override { return "LineEdit"; }

    // Replaces the text (cut to max_length); no text_changed signal.
    void set_text(std::string text);
    const std::string& text() const { return _text; }
    void set_placeholder(std::string text);
    const std::string& placeholder() const { return _placeholder; }
    void set_max_length(int code_points);
    int max_length() const { return _max_length; }
    void set_secret(bool secret);
    bool is_secret() const { return _secret; }
    void set_secret_character(uint32_t cp); // default U+2022 bullet
    void set_editable(bool editable);
    bool is_editable() const { return _editable; }
    // Caret position in code points, 0..length.
    void set_caret_column(int column);
    int caret_column() const { return _caret; }
    // Inserts at the caret as if typed (max length applies); emits text_changed when it changed.
    void insert_text_at_caret(std::string_view text);
    void clear();

    glm::vec2 get_minimum_size() const override;
    bool captures_key(const InputEvent& ev) const override;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

protected:
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    void on_focus_changed() override { queue_redraw(); }
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    std::string _shown_text() const;
    size_t _byte_of_column(int column) const;
    int _length() const;
    int _column_at(float x) const;
    void _changed();

    std::string _text;
    std::string _placeholder;
    int _max_length = 0;
    bool _secret = false;
    uint32_t _secret_char = 0x2022;
    bool _editable = true;
    int _caret = 0;
    float _scroll_x = 0.0f; // px of text hidden to the left
};

} // namespace engine
