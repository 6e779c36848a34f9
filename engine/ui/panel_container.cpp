/*
 * Paints the "panel" style box over the whole control. The container also adds the box's minimum
 * size to that of its largest visible child and fits each visible child to the box's content
 * rectangle, so drawing, measuring and sorting all depend on the same box.
 */
#include "engine/ui/panel_container.h"

#include "engine/ui/style_box.h"

namespace engine {

void Panel::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("Panel");
    Control::append_theme_types(out);
}

void Panel::on_draw() {
    if (auto box = get_theme_stylebox("panel")) draw_style_box(*box, Rect2({0, 0}, size()));
}

PanelContainer::PanelContainer() : Container("PanelContainer") {
    set_mouse_filter(MouseFilter::Stop);
}
PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::Stop);
}

void PanelContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("PanelContainer");
    Container::append_theme_types(out);
}

glm::vec2 PanelContainer::get_minimum_size() const {
    glm::vec2 m{0, 0};
    for (Control* c : visible_children()) m = glm::max(m, c->get_combined_minimum_size());
    // A 100x40 child in a box with a 16x16 minimum gives 116x56.
    if (auto box = get_theme_stylebox("panel")) m += box->get_minimum_size();
    return m;
}

void PanelContainer::on_draw() {
    if (auto box = get_theme_stylebox("panel")) draw_style_box(*box, Rect2({0, 0}, size()));
}

void PanelContainer::sort() {
    Rect2 r({0, 0}, size());
    // With no style box the children get the full rectangle.
    if (auto box = get_theme_stylebox("panel")) r = box->content_rect(r);
    for (Control* c : visible_children()) fit_child_in_rect(c, r);
}

} // namespace engine
