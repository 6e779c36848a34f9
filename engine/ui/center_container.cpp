/*
 * Stacks the visible children on one common centre, so the minimum size is the largest child
 * minimum per axis, not a sum.
 */
#include "engine/ui/center_container.h"

#include <cmath>

namespace engine {

void CenterContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("CenterContainer");
    Container::append_theme_types(out);
}

glm::vec2 CenterContainer::get_minimum_size() const {
    glm::vec2 m{0, 0};
    for (Control* c : visible_children()) m = glm::max(m, c->get_combined_minimum_size());
    return m;
}

void CenterContainer::sort() {
    for (Control* c : visible_children()) {
        glm::vec2 m = c->get_combined_minimum_size();
        // In a width of 100, a child 33 wide starts at floor(33.5) = 33. One larger than the
        // container gets a negative start and sticks out on both sides.
        glm::vec2 p = glm::floor((size() - m) * 0.5f);
        fit_child_in_rect(c, Rect2(p, m));
    }
}

} // namespace engine
