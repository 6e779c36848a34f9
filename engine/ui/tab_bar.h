// TabBar: a row of tab titles, one of them current. TabContainer: a TabBar over pages (its other
// control children), showing only the current page.
//
// Input: a click selects a tab; while focused, Left/Right (keys or ui_left / ui_right) move.
// tab_changed is emitted when the current tab changes by input or set_current_tab.
// Theme (type "TabBar"): styles "tab_selected", "tab_unselected", "tab_hovered", "tab_focus"
// (over the current tab while focused); colours "font_selected_color", "font_unselected_color",
// "font_hovered_color"; constant "h_separation"; font "font", size "font_size".
// TabContainer (type "TabContainer"): style "panel" behind the page area.
#pragma once

#include "engine/ui/container.h"

#include <string>
#include <vector>

namespace engine {

class TabBar : public Control {
public:
    TabBar();
    const char* type_name() const override { return "TabBar"; }

    void add_tab(std::string title);
    void clear_tabs();
    int tab_count() const { return int(_titles.size()); }
    void set_tab_title(int index, std::string title);
    const std::string& tab_title(int index) const;
    void set_current_tab(int index);
    int current_tab() const { return _current; }
    Rect2 tab_rect(int index) const;

    glm::vec2 get_minimum_size() const override;
    Signal<int> tab_changed;

protected:
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    void on_hover_changed() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    float _tab_width(int index) const;
    std::vector<std::string> _titles;
    int _current = -1;
    int _hover = -1;
};

class TabContainer : public Container {
public:
    TabContainer();
    const char* type_name() const override { return "TabContainer"; }

    TabBar* tab_bar() const { return _bar; }
    int current_tab() const { return _bar->current_tab(); }
    void set_current_tab(int index) { _bar->set_current_tab(index); }
    // Titles default to the pages' names (as they are at layout time).
    void set_tab_title(int index, std::string title);
    std::vector<Control*> pages() const;

    glm::vec2 get_minimum_size() const override;
    Signal<int> tab_changed;

protected:
    void sort() override;
    void on_draw() override;
    void on_children_changed() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    void _sync_tabs();
    TabBar* _bar = nullptr;
    std::vector<std::string> _titles; // set titles by page index; empty = the page's name
};

} // namespace engine
