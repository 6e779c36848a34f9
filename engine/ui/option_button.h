// OptionButton: a button that shows the chosen item and opens a PopupMenu of the others.
// Choosing emits item_selected (also when the same item is chosen again); select() does not.
// Theme: the Button styles and colours of type "OptionButton" (a variation of Button), constant
// "arrow_margin", icon "arrow" (a small triangle is drawn when there is none).
#pragma once

#include "engine/ui/button.h"

#include <string>
#include <vector>

namespace engine {

class PopupMenu;

class OptionButton : public Button {
public:
    OptionButton();
    ~OptionButton() override;
    const char* type_name() const override { return "OptionButton"; }

    void add_item(std::string text);
    void clear();
    int item_count() const { return int(_items.size()); }
    const std::string& item_text(int index) const;
    void select(int index); // -1 = none; no signal
    int selected() const { return _selected; }
    PopupMenu* popup() const;
    void show_popup();

    glm::vec2 get_minimum_size() const override;
    Signal<int> item_selected;

protected:
    void on_pressed() override;
    void on_draw() override;
    void engine_exit_tree() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    std::vector<std::string> _items;
    int _selected = -1;
    WeakRef<PopupMenu> _popup;
};

} // namespace engine
