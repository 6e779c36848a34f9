/*
 * Lays children out in wrapped rows with one routine that serves both measuring and placing. The
 * minimum size runs it without an output list to learn the height for a width; sort() runs it with
 * one and fits the children into the resulting rectangles.
 */
#include "engine/ui/flow_container.h"

#include <cmath>

namespace engine {

void FlowContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("FlowContainer");
    Container::append_theme_types(out);
}

float FlowContainer::_flow(float width, std::vector<Placement>* out, int* lines) const {
    std::vector<Control*> kids = visible_children();
    float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
    float y = 0.0f;
    int n_lines = 0;
    size_t i = 0;
    while (i < kids.size()) {
        // One row: as many children as fit (at least one).
        size_t begin = i;
        float w = 0.0f, h = 0.0f;
        int expanders = 0;
        while (i < kids.size()) {
            glm::vec2 m = kids[i]->get_combined_minimum_size();
            // The gap counts from a row's second child on. With width 100, gap 4 and three
            // children of 40, the row grows to 40, then 84; the third would make 128 and wraps.
            float need = (i > begin ? hs : 0.0f) + m.x;
            // A row's first child is taken even when too wide, otherwise the outer loop would
            // never advance.
            if (i > begin && w + need > width) break;
            w += need;
            h = std::max(h, m.y);
            if (kids[i]->h_size_flags() & SIZE_EXPAND) ++expanders;
            ++i;
        }
        if (out) {
            float spare = std::max(0.0f, width - w);
            float x = 0.0f;
            for (size_t k = begin; k < i; ++k) {
                glm::vec2 m = kids[k]->get_combined_minimum_size();
                // In that example the spare width is 16, so a single expander becomes 56 wide.
                float cw = m.x + ((expanders > 0 && (kids[k]->h_size_flags() & SIZE_EXPAND))
                                      ? spare / float(expanders)
                                      : 0.0f);
                out->push_back({kids[k], Rect2(std::round(x), std::round(y), std::round(cw), h)});
                x += cw + hs;
            }
        }
        y += h + vs;
        ++n_lines;
    }
    if (lines) *lines = n_lines;
    // Takes off the gap added after the last row.
    return n_lines > 0 ? y - vs : 0.0f;
}

glm::vec2 FlowContainer::get_minimum_size() const {
    float widest = 0.0f;
    for (Control* c : visible_children()) widest = std::max(widest, c->get_combined_minimum_size().x);
    // Before a first layout the width may be 0; the widest child is then the measuring width.
    float width = std::max(size().x, widest);
    return {widest, _flow(width, nullptr, nullptr)};
}

void FlowContainer::sort() {
    std::vector<Placement> places;
    float old_min_h = get_combined_minimum_size().y;
    _flow(size().x, &places, &_lines);
    for (const Placement& p : places) fit_child_in_rect(p.child, p.rect);
    // The height needed depends on the width just given: tell the parents when it moved.
    if (std::max(custom_minimum_size().y, get_minimum_size().y) != old_min_h) update_minimum_size();
}

} // namespace engine
