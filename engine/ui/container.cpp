/*
 * Gives containers their layout pass: layout_children runs the subclass's sort(), which places
 * children through fit_child_in_rect, and then emits sort_children, so listeners see the final
 * places.
 */
#include "engine/ui/container.h"

#include <cmath>

namespace engine {

Container::Container() : Control("Container") {
    set_mouse_filter(MouseFilter::Pass);
}
Container::Container(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::Pass);
}

void Container::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("Container");
    Control::append_theme_types(out);
}

std::vector<Control*> Container::visible_children() const {
    std::vector<Control*> out;
    for (const auto& c : children())
        if (auto* ctl = dynamic_cast<Control*>(c.get()); ctl && ctl->is_visible()) out.push_back(ctl);
    return out;
}

void Container::fit_child_in_rect(Control* child, const Rect2& rect) {
    if (!child) return;
    glm::vec2 min = child->get_combined_minimum_size();
    glm::vec2 pos = rect.position, size = rect.size;
    // Settles one axis, changing position and size in place. With 100 available and a minimum of
    // 30, centre moves the child by 35 and end by 70; with neither flag it stays at the start.
    auto axis = [](uint32_t flags, float& p, float& s, float m, float avail) {
        if (flags & SIZE_FILL) return;
        s = m;
        if (flags & SIZE_SHRINK_CENTER)
            p += std::floor((avail - m) * 0.5f);
        else if (flags & SIZE_SHRINK_END)
            p += avail - m;
    };
    axis(child->h_size_flags(), pos.x, size.x, min.x, rect.size.x);
    axis(child->v_size_flags(), pos.y, size.y, min.y, rect.size.y);
    // A rectangle below the child's minimum is exceeded, not obeyed, so a filling child may
    // overflow it.
    child->_set_layout_rect(pos, glm::max(size, min));
}

void Container::layout_children() {
    sort();
    sort_children.emit();
}

void Container::sort() {
    Control::layout_children();
}

} // namespace engine
