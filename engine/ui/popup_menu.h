// PopupMenu: a list of items shown above everything else until one is chosen or it is dismissed.
//
// It lives in the Gui's pop-up layer (Gui::popup_layer()) and is modal while open: focus stays
// in it, a click outside closes it (and is consumed), Up/Down move the highlight, accept chooses,
// cancel (Escape, "ui_cancel") closes. Theme (type "PopupMenu"): styles "panel" and "hover";
// colours "font_color", "font_hover_color"; constant "v_separation"; font "font", size "font_size".
#pragma once

#include "engine/ui/control.h"

#include <string>
#include <vector>

namespace engine {

class PopupMenu : public Control {
public:
    PopupMenu();
    const char* type_name() const override { return "PopupMenu"; }

    void add_item(std::string text);
    void clear_items();
    int item_count() const { return int(_items.size()); }
    const std::string& item_text(int index) const;
    // Opens below `anchor` (canvas units), or above it when there is no room below.
    void popup(const Rect2& anchor, float min_width, int highlighted = -1);
    void close();
    bool is_open() const { return is_visible(); }
    int highlighted() const { return _hover; }
    // The item list's rectangle in the pop-up (for tests and placement).
    Rect2 panel_rect() const { return _panel; }
    Rect2 item_rect(int index) const;

    Signal<int> index_pressed;
    Signal<> closed;

protected:
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    float _item_height() const;
    int _item_at(glm::vec2 p) const;
    void _choose(int index);

    std::vector<std::string> _items;
    Rect2 _panel;
    int _hover = -1;
};

} // namespace engine
