/*
 * Reserves the margins around the largest visible child, then gives each visible child the same
 * inset rectangle, so siblings lie on top of one another.
 */
#include "engine/ui/margin_container.h"

namespace engine {

void MarginContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("MarginContainer");
    Container::append_theme_types(out);
}

void MarginContainer::set_margins(float left, float top, float right, float bottom) {
    // The overrides take whole numbers, so the cast drops a fraction: 4.7 becomes 4.
    add_theme_constant_override("margin_left", int(left));
    add_theme_constant_override("margin_top", int(top));
    add_theme_constant_override("margin_right", int(right));
    add_theme_constant_override("margin_bottom", int(bottom));
}

glm::vec4 MarginContainer::_margins() const {
    return {float(get_theme_constant("margin_left")), float(get_theme_constant("margin_top")),
            float(get_theme_constant("margin_right")), float(get_theme_constant("margin_bottom"))};
}

glm::vec2 MarginContainer::get_minimum_size() const {
    glm::vec4 m = _margins();
    glm::vec2 inner{0, 0};
    for (Control* c : visible_children()) inner = glm::max(inner, c->get_combined_minimum_size());
    // Left and right margins of 10 around a widest child of 80 ask for a width of 100.
    return inner + glm::vec2(m.x + m.z, m.y + m.w);
}

void MarginContainer::sort() {
    glm::vec4 m = _margins();
    // Margins larger than the control leave a zero size, not a negative one.
    Rect2 r({m.x, m.y}, glm::max(size() - glm::vec2(m.x + m.z, m.y + m.w), glm::vec2(0.0f)));
    for (Control* c : visible_children()) fit_child_in_rect(c, r);
}

} // namespace engine
